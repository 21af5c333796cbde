#pragma once

#include <QString>
#include <QStringList>

namespace pantilo {

// The decimal text of n, preceded by "0"s up to width characters; never shortened.
QString padWithZeros(qint32 n, qint32 width);

// A file name split at every "."; the first part is the pieces' base name
// ("my.beach.photo.png" gives "my"; ".hidden.bmp" gives the empty text).
QStringList nameParts(const QString& fileName);

// output folder + separator + base name + "_" + the piece number padded to four digits.
// The separator is added even when the folder text already ends with one.
QString pieceBase(const QString& outputFolder, const QString& baseName, qint32 pieceNumber);

} // namespace pantilo
