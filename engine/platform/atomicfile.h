#pragma once

#include <QByteArray>
#include <QString>

namespace pantilo {

// Writes encoded bytes to path through a temporary file in the same folder, renamed into
// place only when complete, replacing a file of that name. Failures raise RuntimeError
// (70, 76, 61, 75) and leave nothing behind.
void writeFileAtomically(const QByteArray& bytes, const QString& path);

} // namespace pantilo
