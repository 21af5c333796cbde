#include "engine/split/piecenames.h"

#include "engine/platform/atomicfile.h"
#include "engine/platform/directorylisting.h"
#include "engine/platform/pathroutines.h"

namespace pantilo {

QString padWithZeros(qint32 n, qint32 width)
{
    QString text = QString::number(n);
    for (qint64 count = text.size(); count <= qint64(width) - 1; ++count)
        text.prepend(u'0');
    return text;
}

QStringList nameParts(const QString& fileName)
{
    return fileName.split(u'.');
}

QString pieceBase(const QString& outputFolder, const QString& baseName, qint32 pieceNumber)
{
    return pieceStem(outputFolder, baseName) + u'_' + padWithZeros(pieceNumber, 4);
}

QString pieceStem(const QString& outputFolder, const QString& baseName)
{
    return outputFolder + pathSeparator() + baseName;
}

PieceFormat pieceFormatOf(const SplitHost& host)
{
    if (host.saveAsBmp())
        return PieceFormat::Bmp;
    return host.saveAsPng() ? PieceFormat::Png : PieceFormat::Jpeg;
}

QString pieceExtension(PieceFormat format)
{
    return QString::fromLatin1(pieceFormatEntry(format).extension);
}

std::optional<KeptFiles> keptFiles(const SplitHost& host, qint64 pieceCount,
                                   const QSet<QString>& ownStems, StemClaims& claims)
{
    if (host.replacesExistingFiles())
        return std::nullopt;
    return KeptFiles{pieceExtension(pieceFormatOf(host)), pieceCount, ownStems, &claims};
}

namespace {

// Whether a candidate's pieces would take names already used, and by whom.
bool isClaimed(const QString& folder, const QString& candidate, const QSet<QString>& stemsWritten,
               const std::optional<KeptFiles>& kept)
{
    const QString stem = pieceStem(folder, candidate);
    if (stemsWritten.contains(stem))
        return true;
    if (!kept || kept->ownStems.contains(stem))
        return false;
    // The entry wrote under an earlier candidate's name: this one was passed over then.
    if (!kept->ownStems.isEmpty())
        return true;
    // Claimed first, then looked for: a run that held the claim before has its pieces in
    // the folder by the time it gives the claim up.
    if (kept->claims && !kept->claims->claim(stem))
        return true;
    if (!folderHoldsPiecesOf(folder, candidate, kept->extension, kept->pieceCount))
        return false;
    if (kept->claims)
        kept->claims->release(stem);
    return true;
}

} // namespace

QString unclaimedBaseName(const QString& outputFolder, const QString& baseName,
                          const QSet<QString>& stemsWritten, const std::optional<KeptFiles>& kept)
{
    QString candidate = baseName;
    for (qint64 copy = 2; isClaimed(outputFolder, candidate, stemsWritten, kept); ++copy)
        candidate = QStringLiteral("%1 (%2)").arg(baseName).arg(copy);
    return candidate;
}

bool folderHoldsPiecesOf(const QString& outputFolder, const QString& baseName,
                         const QString& extension, qint64 pieceCount)
{
    const QString prefix = baseName + u'_';
    for (const DirectoryEntry& entry : readDirectory(outputFolder).entries) {
        const QString name =
            entry.name.startsWith(u'.') ? finalNameOfWorkingName(entry.name) : entry.name;
        if (name.size() <= prefix.size() + extension.size() || !name.startsWith(prefix)
            || !name.endsWith(extension))
            continue;
        const QString number =
            name.mid(prefix.size(), name.size() - prefix.size() - extension.size());
        bool isNumber = false;
        const qint64 value = number.toLongLong(&isNumber);
        if (isNumber && value >= 1 && value <= pieceCount
            && number == padWithZeros(qint32(value), 4))
            return true;
    }
    return false;
}

} // namespace pantilo
