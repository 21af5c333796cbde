#pragma once

#include "engine/host/splitoptions.h"
#include "engine/image/encode/pieceformat.h"
#include "engine/platform/stemclaims.h"
#include "engine/split/nametemplate.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pantilo {

// The decimal text of n, preceded by "0"s up to width characters; never shortened.
QString padWithZeros(qint32 n, qint32 width);

// A file name split at every "."; the first part is the pieces' base name
// ("my.beach.photo.png" gives "my"; ".hidden.bmp" gives the empty text).
QStringList nameParts(const QString& fileName);

// output folder + separator + base name + "_" + the piece number padded to four digits.
// The separator is added even when the folder text already ends with one.
QString pieceBase(const QString& outputFolder, const QString& baseName, qint32 pieceNumber);

// What every piece path of a base name in a folder starts with: output folder + separator
// + base name (pieceBase without its "_" and number).
QString pieceStem(const QString& outputFolder, const QString& baseName);

// The piece files' extension with its dot: ".bmp", ".png" or ".jpg".
QString pieceExtension(PieceFormat format);

// Everything that names the pieces of one entry: the template, the numbering, the grid in
// the picture and the pieces' extension.
struct EntryNaming {
    NameTemplate nameTemplate;
    Numbering numbering;
    PieceGrid grid = PieceGrid(1, 1);
    QSize pictureSize;
    QString extension; // with its dot: ".jpg"

    qint64 pieceCount() const { return grid.pieceCount(pictureSize); }
    PiecePlace place(qint64 index) const;
    // The file name of piece index (from 0, row by row), extension included.
    QString pieceFileName(const SourceName& source, qint64 index) const;
};

// What every piece path of the source's pieces is known by: output folder + separator + the
// template's key of the source (the base name for the default template).
QString entryStem(const QString& outputFolder, const EntryNaming& naming, const SourceName& source);

// What a run that keeps the files already in the output folder must not replace.
struct KeptFiles {
    QString extension;      // of the pieces, with its dot: ".jpg"
    qint64 pieceCount = 0;  // of the entry, so pieces _0001 to _<pieceCount>
    QSet<QString> ownStems; // where this entry wrote already: its own pieces, not kept
    // The run's claims on the stems it writes under, against other runs that keep files
    // writing into the folder at the same time; none: no other run is reckoned with.
    StemClaims* claims = nullptr;
};

// What a run with those options keeps: nothing when it replaces the folder's files.
std::optional<KeptFiles> keptFiles(const SplitOptions& options, qint64 pieceCount,
                                   const QSet<QString>& ownStems, StemClaims& claims);

// The base name under which an entry's pieces replace none that an earlier entry of the
// same run wrote: baseName itself when no stem of stemsWritten is that folder's baseName,
// else the first free of "baseName (2)", "baseName (3)", ... Two cameras' IMG_0001.JPG
// give IMG_0001_0001.jpg ... and IMG_0001 (2)_0001.jpg ...
// With kept files, a base name is also passed over when the folder holds a file that one of
// the entry's pieces would replace ("IMG_0001_0003.jpg" for the 2 x 2 JPEG pieces of
// IMG_0001), unless the entry wrote there already, or when another run holds the claim on
// it. The folder is read only until the entry's first piece is written; the name chosen is
// then claimed for the run.
QString unclaimedBaseName(const QString& outputFolder, const QString& baseName,
                          const QSet<QString>& stemsWritten,
                          const std::optional<KeptFiles>& kept = std::nullopt);

// unclaimedBaseName for any template: the source itself, or its first copy (" (2)", " (3)",
// ...) whose pieces replace none that an earlier entry of the run wrote and, with kept
// files, none that the folder holds (kept's extension and count are the naming's here).
SourceName unclaimedSourceName(const QString& outputFolder, const SourceName& source,
                               const EntryNaming& naming, const QSet<QString>& stemsWritten,
                               const std::optional<KeptFiles>& kept = std::nullopt);

// True when the folder holds a file of a piece name the naming gives the source, or such a
// piece still under its working name.
bool folderHoldsPiecesOf(const QString& outputFolder, const EntryNaming& naming,
                         const SourceName& source);

// True when the folder holds a file of a piece name of baseName: baseName + "_" + a number
// from 1 to pieceCount padded as pieceBase pads it + extension, or such a piece still under
// its working name.
bool folderHoldsPiecesOf(const QString& outputFolder, const QString& baseName,
                         const QString& extension, qint64 pieceCount);

} // namespace pantilo
