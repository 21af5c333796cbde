/*
 * Feeds one fuzz input through decode, cut and write. The bytes are saved as a file, which is
 * rejected early if the data-bounds check throws or if its header claims a decoded size above the
 * limit. Otherwise the file is loaded into a PictureCutter whose grid is set from the input
 * length, and every cell is written on its own.
 */
#include "tests/fuzz/decodecutwrite.h"

#include "engine/errors/runtimeerror.h"
#include "engine/image/checks/databounds.h"
#include "engine/image/checks/imageguard.h"
#include "engine/image/encode/bmpwriter.h"
#include "engine/image/encode/jpegwriter.h"
#include "engine/image/picturecutter.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

namespace {

bool claimsTooMuch(const QString& path, qint64 limit)
{
    QImageReader reader(path);
    return pantilo::decodedPictureBytes(reader.size(), pantilo::headerFormat(reader)) > limit;
}

// A run-time error fails only this piece, so the other cells are still written.
bool writePiece(pantilo::PictureCutter& cutter, int index, const QString& base, bool jpeg,
                quint8 quality)
{
    try {
        if (jpeg)
            pantilo::savePictureAsJpeg(cutter.cell(index), base + QStringLiteral(".jpg"), quality);
        else
            pantilo::writeBmp(cutter.cell(index), base + QStringLiteral(".bmp"));
        return true;
    } catch (const pantilo::RuntimeError&) {
        return false;
    }
}

} // namespace

int decodeCutWrite(const QByteArray& bytes, const QString& folder, qint64 pictureByteLimit)
{
    const QString input = QDir(folder).filePath(QStringLiteral("input"));
    QFile file(input);
    // If the input cannot be written out whole, nothing is decoded and no piece is counted.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    try {
        pantilo::checkDataSuffices(input); // hostile headers and lengths meet the bounds here
    } catch (const pantilo::RuntimeError&) {
        return 0;
    }
    if (claimsTooMuch(input, pictureByteLimit))
        return 0;

    // Worked example: length 20 gives 3 rows (1 + 20 % 3), 1 column (1 + 6 % 3), BMP because 20 /
    // 9 = 2 is even, and quality 20.
    const auto length = quint32(bytes.size());
    pantilo::PictureCutter cutter;
    try {
        cutter.setRows(qint16(1 + length % 3));
        cutter.setColumns(qint16(1 + length / 3 % 3));
        cutter.loadPicture(input);
    } catch (const pantilo::RuntimeError&) {
        return 0;
    }
    const bool jpeg = length / 9 % 2 == 1;
    const auto quality = quint8(length % 101);
    int written = 0;
    // Pieces are numbered from 1, as piece_1 to piece_N.
    for (int index = 0; index < cutter.rows() * cutter.columns(); ++index) {
        const QString base = QDir(folder).filePath(QStringLiteral("piece_%1").arg(index + 1));
        written += writePiece(cutter, index, base, jpeg, quality) ? 1 : 0;
    }
    return written;
}
