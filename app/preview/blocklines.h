#pragma once

#include "engine/split/gridfields.h"

#include <QList>
#include <QRect>
#include <QString>

namespace pantilo {

// Where a lossless cut of a JPEG file puts its pieces (its grid's lines moved to the nearest
// lines of the file's blocks), and the preview's line about it.
struct BlockLines {
    QList<QRect> pieces; // in the picture as shown; none when the file is not cut so
    QString text;
};

// The pieces and line of the file at path cut losslessly by grid: "Lossless: lines on 16 ×
// 16 px blocks; …", or why the file cannot be cut so (not a JPEG file: cut as usual; a grid
// finer than its blocks allow).
BlockLines blockLinesOf(const QString& path, const GridCounts& grid);

} // namespace pantilo
