#pragma once

#include "engine/image/decode/picturedecoder.h"
#include "engine/image/decode/previewdecoder.h"
#include "engine/image/encode/jpegencoder.h"
#include "engine/image/picturecutter.h"
#include "tests/engine/image/formatfixtures.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>

// The check of the program's own decoders: a file decodes to the same pixels whole, in the
// preview and in pieces of every format, whatever memory held before.
namespace decodedeverywhere {

using namespace pantilo;

// Leaves freed heap blocks of about that size full of a pattern, so that memory the
// decoder forgets to set shows.
inline void dirtyHeap(size_t bytes)
{
    void* blocks[16];
    for (void*& block : blocks) {
        block = std::malloc(bytes);
        if (block)
            std::memset(block, 0xA5, bytes);
    }
    for (void* block : blocks)
        std::free(block);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file decodes to expected, in the preview too, and its 2 × 2 pieces carry its cells.
inline void checkDecoded(const QByteArray& file, const char* name, const QImage& expected)
{
    SandBox box;
    QVERIFY(QDir().mkpath(box.path("out")));
    const QString path = box.path(name);
    box.writeFile(name, file);
    // Pixels, whatever the layout the decoder chose.
    const auto asExpected = [&expected](const QImage& image) {
        return image.convertToFormat(expected.format());
    };
    dirtyHeap(size_t(expected.sizeInBytes()));
    QCOMPARE(asExpected(decodePicture(path)), expected);
    dirtyHeap(size_t(expected.sizeInBytes()));
    QCOMPARE(asExpected(decodePreview(path, QSize(1000, 1000)).image), expected);

    PictureCutter cutter;
    cutter.setRows(2);
    cutter.setColumns(2);
    dirtyHeap(size_t(expected.sizeInBytes()));
    cutter.loadPicture(path);
    for (int index = 0; index < 4; ++index) {
        const QImage cell = expected.copy(cutter.cellRect(index, expected.size()));
        const QString piece = box.path(QStringLiteral("out/%1").arg(index));
        cutter.writeCell(index, piece + ".png", PieceFormat::Png, 0);
        cutter.writeCell(index, piece + ".bmp", PieceFormat::Bmp, 0);
        cutter.writeCell(index, piece + ".jpg", PieceFormat::Jpeg, 90);
        QCOMPARE(asExpected(QImage(piece + ".png")), cell);
        const QImage opaque = formatfixture::nearestEightBits(cell);
        const QImage bmp = QImage(piece + ".bmp").convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                QCOMPARE(bmp.pixel(x, y), opaque.pixel(x, y) | 0xFF000000);
        QCOMPARE(fileBytes(piece + ".jpg"), encodeJpegBytes(cell, 90));
    }
}

} // namespace decodedeverywhere
