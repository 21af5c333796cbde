#pragma once

#include "engine/image/encode/pieceformat.h"

#include <QByteArray>
#include <QImageIOHandler>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace pantilo {

// Where a map's pixels lie on the ground, as a world file beside the picture tells it: the
// pixel in column x and row y has its centre at
//   X = A*x + B*y + C,  Y = D*x + E*y + F
// (B and D are 0 for a map that is not rotated). The file holds A, D, B, E, C, F, one a line.
struct WorldFile {
    double a = 1, d = 0, b = 0, e = -1, c = 0, f = 0;

    // The world file of the part of the picture whose top left pixel is corner: its
    // corner moved, C' = C + A*x + B*y and F' = F + D*x + E*y; the pixel size and rotation
    // stay.
    WorldFile movedTo(const QPoint& corner) const;
    // The world file of the picture as shown, for one stored turned (its size as stored):
    // column and row count in the shown picture then, as its pieces' rectangles do.
    WorldFile shown(QImageIOHandler::Transformations turning, const QSize& storedSize) const;
    // The six numbers, one a line, in the shortest text that reads back the same.
    QByteArray text() const;
};

// The six numbers of a world file's text (blank lines and spaces aside); none when it holds
// anything else.
std::optional<WorldFile> parseWorldFile(const QByteArray& text);

// The world file beside a picture: the picture's name with its extension replaced by the
// first and last letters of the extension and "w" (".jgw" for ".jpg", ".tfw" for ".tif"), by
// the extension and "w" (".jpgw", ".tifw"), or by ".wld", in any letter case. Empty when
// there is none.
QString worldFileBeside(const QString& picturePath);

// The path of a piece's world file: the piece's with the world extension of its format
// (".jgw", ".pgw", ".bpw").
QString pieceWorldFilePath(const QString& piecePath, PieceFormat format);

// The world file of the source at sourcePath as shown (its orientation applied, shownSize the
// picture's size as shown); none when it has no readable world file beside it.
std::optional<WorldFile> sourceWorldFile(const QString& sourcePath, const QSize& shownSize);

// Writes the world file of the piece at piecePath, whose rectangle in the picture as shown
// is pieceRect, in one step. Failures raise RuntimeError (70, 76, 61, 75).
void writePieceWorldFile(const WorldFile& source, const QRect& pieceRect, const QString& piecePath,
                         PieceFormat format);

} // namespace pantilo
