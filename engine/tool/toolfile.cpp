#include "engine/tool/toolfile.h"

#include "engine/errors/runtimeerror.h"

#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace pantilo {

QString toolPath()
{
    QString folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder + QStringLiteral("/exiftool");
}

QByteArray loadToolImage()
{
    QFile resource(QStringLiteral(":/tool/exiftool"));
    if (!resource.open(QIODevice::ReadOnly))
        throw RuntimeError(FileNotFound);
    return resource.readAll();
}

ToolFileState examineToolFile(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return ToolFileState::Absent;
    const bool safe = S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                      && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    return safe ? ToolFileState::Trusted : ToolFileState::Untrusted;
}

} // namespace pantilo
