#pragma once

#include "engine/split/manifest.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <variant>

namespace pantilo {

// How the pieces a manifest lists make the picture again, checked against the files before
// anything is written. Each pixel is taken once, from the piece whose cell holds it (the last
// row and column also give the overlap beyond their cells), so overlaps count once.
struct JoinPlan {
    Manifest manifest;
    QString folder; // the manifest's, where its pieces lie
    QSize size;     // of the picture the pieces make: every piece's rectangle within it
    int rows = 1;
    int columns = 1;
    QVector<int> rowTops;     // where each row's own pixels begin; they end where the next begin
    QVector<int> columnLefts; // the same for the columns
    QImage::Format pixelFormat = QImage::Format_RGB32; // gray, RGB, or ARGB when a piece has alpha
    QByteArray iccProfile;                             // of the first piece

    const ManifestPiece& piece(int row, int column) const;
    QString piecePath(const ManifestPiece& piece) const;
    // Where the own pixels of a row or column end.
    int rowBottom(int row) const;
    int columnRight(int column) const;
};

// The plan for the manifest read from manifestPath, or a plain message naming every piece
// that is missing, of another size than its rectangle, or no file of the manifest's format
// (at most a few, and how many more), and a manifest whose pieces do not fit its grid.
std::variant<JoinPlan, QString> planJoin(const Manifest& manifest, const QString& manifestPath);

} // namespace pantilo
