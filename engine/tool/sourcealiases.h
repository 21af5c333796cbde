#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pantilo {

// ExifTool reads "%d", "%f", "%e" and the like in a -tagsFromFile source name as parts of
// the target's name, and has no escape for a literal "%" ("%%d" still reads as "%" and
// "%d"). A source whose name holds a "%" is therefore handed over as a symbolic link with a
// plain name, in a folder of the run's own that goes with it: in the run's tool folder when
// it has one, so that a killed run's links go with that folder.
class SourceAliases {
public:
    // The source itself when its name holds no "%" (or no link can be made); toolFolder as
    // the tool reaches it, empty when the run has none.
    QString plainName(const QString& source, const QString& toolFolder);

private:
    QString aliasFor(const QString& source, const QString& toolFolder);

    std::unique_ptr<QTemporaryDir> m_folder;
    QHash<QString, QString> m_aliases; // source: its link
};

} // namespace pantilo
