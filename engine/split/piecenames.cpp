#include "engine/split/piecenames.h"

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

QString unclaimedBaseName(const QString& outputFolder, const QString& baseName,
                          const QSet<QString>& stemsWritten)
{
    QString candidate = baseName;
    for (qint64 copy = 2; stemsWritten.contains(pieceStem(outputFolder, candidate)); ++copy)
        candidate = QStringLiteral("%1 (%2)").arg(baseName).arg(copy);
    return candidate;
}

} // namespace pantilo
