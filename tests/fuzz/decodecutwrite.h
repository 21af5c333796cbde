#pragma once

#include <QByteArray>
#include <QString>

// One input through decode, cut and write, as a split run takes an entry: the bytes become
// a file in the folder, the file a picture, the picture a grid of cells, and every cell a
// BMP or JPEG piece. The grid (1 to 3 rows and columns), the format and the quality follow
// from the input's length, so that a saved input replays exactly.
//
// A run-time error is the expected end for a bad input and is swallowed; anything else (a
// crash, a hang, a sanitizer report) is a fault. Pictures whose header claims more than
// pictureByteLimit bytes are passed over, so that the fuzzer is not stopped by its own
// memory limit on pictures the machine could hold. Returns the number of pieces written.
int decodeCutWrite(const QByteArray& bytes, const QString& folder,
                   qint64 pictureByteLimit = 64LL * 1024 * 1024);
