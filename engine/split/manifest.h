#pragma once

#include "engine/image/encode/pieceformat.h"
#include "engine/image/piecegrid.h"
#include "engine/split/piecenames.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <variant>

namespace pantilo {

// One piece as the record of a cut lists it.
struct ManifestPiece {
    QString fileName; // in the manifest's folder; empty for a skipped piece
    PiecePlace place; // its number, row, column and rectangle as named
    bool skipped = false;
    QRgb fill = 0xffffffff; // the one colour of a skipped piece, which the join paints there
    QByteArray pixelDigest; // pixelDigest() of the piece's pixels; empty when not known
    // For a piece cut from the source's blocks, blockDigest() of its blocks; empty when not
    // known.
    QByteArray blockDigest;
};

// The record of one picture's cut, written beside its pieces as "<base>.pieces.json": enough
// to find every piece, tell where it lies, and put the picture together again.
//
// Version 1 records pieces on the grid's lines: each piece's rectangle is its grid's piece.
// Version 2 records pieces cut from a JPEG source's blocks (blockAligned): their rectangles lie
// on the block lines nearest the grid's, so the grid only tells what was asked for. A record
// of pieces on the grid's lines is still written as version 1, which older readers take.
struct Manifest {
    static constexpr int Version = 2;

    QString sourcePath; // the picture cut, as the run read it
    QSize pictureSize;  // as shown: its orientation applied
    PieceGrid grid = PieceGrid(1, 1);
    PieceFormat format = PieceFormat::Jpeg;
    // JPEG pieces cut on the source's block lines from its own data, not encoded anew: they
    // can be put together block for block.
    bool blockAligned = false;
    QString nameTemplate;
    Numbering numbering;
    QVector<ManifestPiece> pieces; // in the grid's order, row by row

    // The source's file name.
    QString sourceName() const;
};

// The record of the cut the naming describes: every piece of the source named, none
// skipped yet.
Manifest manifestOf(const QString& sourcePath, const EntryNaming& naming, const SourceName& source,
                    PieceFormat format);

// "Holiday.pieces.json": the template's part of the source's name ({name} when the template
// holds it, else {base}), a copy's " (2)" included.
QString manifestFileName(const EntryNaming& naming, const SourceName& source);

// A digest of a picture's pixels, whatever their format in memory (gray, RGB or ARGB give
// the same digest for the same colours), by which the join tells a piece of the cut from
// another file of its name and size. For a JPEG piece it is of the file's decoded pixels.
QByteArray pixelDigest(const QImage& pixels);

// "jpeg", "png" or "bmp".
QString pieceFormatName(PieceFormat format);

QByteArray manifestJson(const Manifest& manifest);
// The manifest, or a plain message telling what is wrong with the text.
std::variant<Manifest, QString> manifestFromJson(const QByteArray& json);

// Writes the manifest to path in one step: the old file or none, never a partial one.
// Failures raise RuntimeError (70, 76, 61, 75).
void writeManifest(const Manifest& manifest, const QString& path);
// The manifest at path, or a plain message naming the file and what is wrong.
std::variant<Manifest, QString> readManifest(const QString& path);

} // namespace pantilo
