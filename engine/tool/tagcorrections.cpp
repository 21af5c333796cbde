/*
 * Works out which whole-picture tags a copied piece carries and how to mend them. probeArguments
 * asks the tool to print the thumbnail, orientation and size tags of a file; fromProbe turns that
 * printout into the groups that hold each tag; assignments and commandArguments then turn those
 * groups into writes for one piece. The order is: probe a tagged piece, read the printout, then
 * build each piece's command from its size.
 */
#include "engine/tool/tagcorrections.h"

#include <QImageReader>
#include <QRegularExpression>

namespace pantilo {

namespace {

// The places a copy writes these tags to; tags of the same name elsewhere (maker notes)
// belong to the camera's own records and are left as they are.
const QStringList orientationGroups = {QStringLiteral("IFD0"), QStringLiteral("XMP-tiff")};
const QStringList sizeGroups = {QStringLiteral("ExifIFD"), QStringLiteral("XMP-exif")};
const QString thumbnailTag = QStringLiteral("IFD1:ThumbnailImage");
constexpr int NormalOrientation = 1;

QString tagOf(const QString& group, const char* name)
{
    return group + u':' + QLatin1String(name);
}

} // namespace

// "-G1" puts the group name before each tag, which fromProbe needs in order to match the groups.
// "-n" prints orientation as a number, so it can be compared with NormalOrientation.
QStringList TagCorrections::probeArguments()
{
    QStringList arguments{QStringLiteral("-args"), QStringLiteral("-G1"), QStringLiteral("-n"),
                          u'-' + thumbnailTag};
    for (const QString& group : orientationGroups)
        arguments << u'-' + tagOf(group, "Orientation");
    for (const QString& group : sizeGroups)
        arguments << u'-' + tagOf(group, "ExifImageWidth")
                  << u'-' + tagOf(group, "ExifImageHeight");
    return arguments;
}

TagCorrections TagCorrections::fromProbe(const QByteArray& output)
{
    // Lines read "-Group:Tag=value".
    static const QRegularExpression line(QStringLiteral("^-([-\\w]+):(\\w+)=(.*)$"),
                                         QRegularExpression::MultilineOption);
    // Groups outside orientationGroups and sizeGroups, and lines that do not match the pattern,
    // are skipped.
    TagCorrections corrections;
    auto matches = line.globalMatch(QString::fromUtf8(output));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString group = match.captured(1);
        const QString tag = match.captured(2);
        const QString value = match.captured(3).trimmed();
        // The thumbnail counts as present whatever its value.
        if (group + u':' + tag == thumbnailTag)
            corrections.m_thumbnail = true;
        else if (tag == QLatin1String("Orientation") && orientationGroups.contains(group)
                 && value != QString::number(NormalOrientation))
            corrections.m_orientationGroups << group;
        else if (tag == QLatin1String("ExifImageWidth") && sizeGroups.contains(group))
            corrections.m_widthGroups << group;
        else if (tag == QLatin1String("ExifImageHeight") && sizeGroups.contains(group))
            corrections.m_heightGroups << group;
    }
    return corrections;
}

bool TagCorrections::isEmpty() const
{
    return !m_thumbnail && m_orientationGroups.isEmpty() && m_widthGroups.isEmpty()
           && m_heightGroups.isEmpty();
}

QStringList TagCorrections::assignments(const QSize& pieceSize) const
{
    QStringList result;
    if (m_thumbnail) // the whole of IFD1 goes with it
        result << u'-' + thumbnailTag + u'=';
    for (const QString& group : m_orientationGroups)
        result << QStringLiteral("-%1#=%2").arg(tagOf(group, "Orientation")).arg(NormalOrientation);
    // An unreadable piece still has its thumbnail and orientation mended.
    if (pieceSize.isValid()) {
        for (const QString& group : m_widthGroups)
            result << QStringLiteral("-%1=%2")
                          .arg(tagOf(group, "ExifImageWidth"))
                          .arg(pieceSize.width());
        for (const QString& group : m_heightGroups)
            result << QStringLiteral("-%1=%2")
                          .arg(tagOf(group, "ExifImageHeight"))
                          .arg(pieceSize.height());
    }
    return result;
}

QStringList TagCorrections::commandArguments(const QSize& pieceSize) const
{
    const QStringList tags = assignments(pieceSize);
    // With nothing to mend there is no command, so no tool run is needed.
    if (tags.isEmpty())
        return {};
    // "-wm w": a tag that is not there is never created.
    return QStringList{QStringLiteral("-wm"), QStringLiteral("w"),
                       QStringLiteral("-overwrite_original")}
           + tags;
}

QSize pieceSize(const QString& piecePath)
{
    // QImageReader reads only the header here and does not decode the picture; it returns an
    // invalid QSize when it cannot read the file.
    return QImageReader(piecePath).size();
}

} // namespace pantilo
