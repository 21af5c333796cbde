/*
 * Gives each source whose name holds a "%" a symbolic link with a numbered plain name, made once
 * and remembered, in a temporary folder made on first need inside the tool folder, or in the
 * system's temporary place when that fails.
 */
#include "engine/tool/sourcealiases.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace pantilo {

QString SourceAliases::plainName(const QString& source, const QString& toolFolder)
{
    return source.contains(u'%') ? aliasFor(source, toolFolder) : source;
}

QString SourceAliases::aliasFor(const QString& source, const QString& toolFolder)
{
    const auto known = m_aliases.constFind(source);
    if (known != m_aliases.cend())
        return *known;
    if (!m_folder && !toolFolder.isEmpty())
        m_folder = std::make_unique<QTemporaryDir>(toolFolder + QStringLiteral("/aliases-XXXXXX"));
    if (!m_folder || !m_folder->isValid())
        m_folder = std::make_unique<QTemporaryDir>();
    // A folder whose own path holds a "%" would bring the problem back, so the source goes as it
    // is.
    if (!m_folder->isValid() || m_folder->path().contains(u'%'))
        return source;
    // The tool may tell some formats by their extension: keep it, letters and digits only.
    QString suffix = QFileInfo(source).suffix();
    suffix.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    const QString alias =
        m_folder->filePath(QStringLiteral("source%1.%2").arg(m_aliases.size() + 1).arg(suffix));
    // A failed link is not remembered, so a later call for that source tries again.
    if (!QFile::link(QFileInfo(source).absoluteFilePath(), alias))
        return source;
    m_aliases.insert(source, alias);
    return alias;
}

} // namespace pantilo
