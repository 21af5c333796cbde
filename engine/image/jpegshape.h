#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace pantilo {

// What a walk over a JPEG file's markers found: the file ends with its end-of-image marker
// (Complete), stops before it (Truncated), or holds bytes no decoder accepts (Malformed).
enum class JpegShape { NotJpeg, Complete, Truncated, Malformed };

// Told, now and then, how far the walk has come: the bytes before it are not read again.
using JpegWalkProgress = std::function<void(qint64 position)>;

// Walks the markers and the entropy-coded data of the file's bytes without decoding them.
// The walk costs about one pass of memchr over the file.
JpegShape examineJpegShape(const uchar* data, qint64 size, const JpegWalkProgress& passed = {});
JpegShape examineJpegFile(const QString& path);

// True when the file starts like a JPEG file (its first three bytes FF D8 FF).
bool hasJpegSignature(const QString& path);

} // namespace pantilo
