#pragma once

#include "engine/image/encode/pieceformat.h"
#include "engine/image/piecegrid.h"
#include "tests/support/sandbox.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Pieces with their manifest, for the tests of the join: the cutter's pieces named by a
// template, as a split run writes them.

// The picture of the file at path (its name's bytes kept).
QImage decodedFile(const QString& path);

// The picture saved as PNG in the box under a name given as bytes; its path.
QString writeSource(const SandBox& box, const QByteArray& name, const QImage& picture);

// Cuts the source into folder "out" of the box, named by the template, and writes the
// manifest beside the pieces, with the digest of each piece's pixels; the manifest's path.
QString cutWithManifest(const SandBox& box, const QString& source, const pantilo::PieceGrid& grid,
                        pantilo::PieceFormat format,
                        const QString& text = QStringLiteral("{base}_{n:4}"));
