/*
 * Builds piece paths and picks the source name an entry's pieces are written under.
 * unclaimedSourceName raises the copy number from the source's own until isClaimed finds its stem
 * free. A free stem is one no earlier entry of the run wrote under and, when files are kept, that
 * no other run claims and no piece file in the folder matches. folderHoldsPiecesOf counts a
 * working file under its final name too. The base-name helpers go through the default template and
 * defaultNaming.
 */
#include "engine/split/piecenames.h"

#include "engine/platform/atomicfile.h"
#include "engine/platform/directorylisting.h"
#include "engine/platform/pathroutines.h"

#include <limits>

namespace pantilo {

QString padWithZeros(qint32 n, qint32 width)
{
    return zeroPadded(n, width);
}

QStringList nameParts(const QString& fileName)
{
    return fileName.split(u'.');
}

QString pieceBase(const QString& outputFolder, const QString& baseName, qint32 pieceNumber)
{
    // Only the number is set; the place's other fields keep their defaults of 1.
    PiecePlace place;
    place.number = pieceNumber;
    return outputFolder + pathSeparator()
           + NameTemplate().pieceName(SourceName{baseName, baseName, 1}, place);
}

QString pieceStem(const QString& outputFolder, const QString& baseName)
{
    return outputFolder + pathSeparator() + baseName;
}

QString pieceExtension(PieceFormat format)
{
    return QString::fromLatin1(pieceFormatEntry(format).extension);
}

PiecePlace EntryNaming::place(qint64 index) const
{
    return piecePlace(grid, pictureSize, index, numbering);
}

QString EntryNaming::pieceFileName(const SourceName& source, qint64 index) const
{
    return nameTemplate.pieceName(source, place(index)) + extension;
}

QString entryStem(const QString& outputFolder, const EntryNaming& naming, const SourceName& source)
{
    return pieceStem(outputFolder, naming.nameTemplate.sourceKey(source));
}

std::optional<KeptFiles> keptFiles(const SplitOptions& options, qint64 pieceCount,
                                   const QSet<QString>& ownStems, StemClaims& claims)
{
    // A run that replaces files keeps nothing, so only stems written earlier in the run can push a
    // source to a copy.
    if (options.replaceExisting)
        return std::nullopt;
    return KeptFiles{pieceExtension(options.format), pieceCount, ownStems, &claims};
}

namespace {

// The default names of pieces numbered 1 to pieceCount.
EntryNaming defaultNaming(const QString& extension, qint64 pieceCount)
{
    EntryNaming naming;
    // Clamped to 1..INT_MAX because PieceGrid and QSize take int; a count of 0 becomes 1.
    const int count = int(qBound(qint64(1), pieceCount, qint64(std::numeric_limits<int>::max())));
    naming.grid = PieceGrid(1, count);
    naming.pictureSize = QSize(count, 1);
    naming.extension = extension;
    return naming;
}

// Whether a candidate's pieces would take names already used, and by whom.
bool isClaimed(const QString& folder, const EntryNaming& naming, const SourceName& candidate,
               const QSet<QString>& stemsWritten, const std::optional<KeptFiles>& kept)
{
    const QString stem = entryStem(folder, naming, candidate);
    // An earlier entry of this run wrote under this stem: always passed over, kept files or not.
    if (stemsWritten.contains(stem))
        return true;
    // Without kept files neither the folder nor the claims are consulted; a stem the entry itself
    // already wrote under stays free for it.
    if (!kept || kept->ownStems.contains(stem))
        return false;
    // The entry wrote under an earlier candidate's name: this one was passed over then.
    if (!kept->ownStems.isEmpty())
        return true;
    // Claimed first, then looked for: a run that held the claim before has its pieces in
    // the folder by the time it gives the claim up.
    if (kept->claims && !kept->claims->claim(stem))
        return true;
    if (!folderHoldsPiecesOf(folder, naming, candidate))
        return false;
    // The folder already holds one of this candidate's pieces, so the claim just taken is given
    // back and the candidate passed over.
    if (kept->claims)
        kept->claims->release(stem);
    return true;
}

} // namespace

QString unclaimedBaseName(const QString& outputFolder, const QString& baseName,
                          const QSet<QString>& stemsWritten, const std::optional<KeptFiles>& kept)
{
    // Without kept files isClaimed never reads the folder, so an empty extension and a count of 1
    // serve.
    const EntryNaming naming =
        kept ? defaultNaming(kept->extension, kept->pieceCount) : defaultNaming({}, 1);
    const SourceName unclaimed = unclaimedSourceName(
        outputFolder, SourceName{baseName, baseName, 1}, naming, stemsWritten, kept);
    return unclaimed.base + unclaimed.copySuffix();
}

SourceName unclaimedSourceName(const QString& outputFolder, const SourceName& source,
                               const EntryNaming& naming, const QSet<QString>& stemsWritten,
                               const std::optional<KeptFiles>& kept)
{
    SourceName candidate = source;
    // Tries copy 1, 2, 3, ... in turn; each candidate's stem comes from the template's sourceKey,
    // copy suffix included.
    while (isClaimed(outputFolder, naming, candidate, stemsWritten, kept))
        ++candidate.copy;
    return candidate;
}

bool folderHoldsPiecesOf(const QString& outputFolder, const QString& baseName,
                         const QString& extension, qint64 pieceCount)
{
    // A count below 1 names no piece, so the folder is not read.
    if (pieceCount < 1)
        return false;
    return folderHoldsPiecesOf(outputFolder, defaultNaming(extension, pieceCount),
                               SourceName{baseName, baseName, 1});
}

bool folderHoldsPiecesOf(const QString& outputFolder, const EntryNaming& naming,
                         const SourceName& source)
{
    QSet<QString> names;
    for (const DirectoryEntry& entry : readDirectory(outputFolder).entries) {
        // Every entry is matched under its own name; a dot-prefixed one also under the name
        // finalNameOfWorkingName gives it.
        names.insert(entry.name);
        if (entry.name.startsWith(u'.')) // perhaps a piece under its working name
            names.insert(finalNameOfWorkingName(entry.name));
    }
    if (names.isEmpty())
        return false;
    const qint64 count = naming.pieceCount();
    // Checks the piece names in order and stops at the first one present; the cost grows with the
    // piece count.
    for (qint64 index = 0; index < count; ++index) {
        if (names.contains(naming.pieceFileName(source, index)))
            return true;
    }
    return false;
}

} // namespace pantilo
