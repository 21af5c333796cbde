#pragma once

#include <QString>
#include <QStringList>

namespace pantilo {

// The extensions a typed list names, as the folder import's box and the command line's
// --extension take them: "jpg,png", "jpg png" and "*.jpg; *.png" all name jpg and png, ".jpg"
// names jpg; "*" (or "*.*") stands for every file and stays "*"; a wildcard inside an
// extension stays ("jp*"). Items are parted by commas, semicolons or blanks. Empty when the
// list names none or one item cannot be an extension (it holds a path separator).
QStringList extensionsOfList(const QString& text);

} // namespace pantilo
