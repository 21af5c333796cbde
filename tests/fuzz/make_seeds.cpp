// Writes small valid pictures of every format and variant into the folder given, as the
// fuzzer's starting corpus.
#include "tests/robustness/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The application object exists before any encoding, because the image plugins that the
    // builders write through are loaded via it.
    QGuiApplication application(argc, argv);
    // Exit codes: 2 for wrong usage, 1 when a seed cannot be written, and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    // The folder must already exist, because QFile does not create directories and opening would
    // fail.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Every seed derives from one 24 × 16 quadrant picture, so each is small and each format has
    // the same content.
    const QImage picture = hostile::quadrants(24, 16);
    const QList<QPair<const char*, QByteArray>> seeds = {
        {"plain.png", hostile::encoded(picture, "PNG")},
        {"deep.png", hostile::encoded(picture.convertToFormat(QImage::Format_RGBA64), "PNG")},
        {"palette.png", hostile::encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG")},
        {"black.png", hostile::blackPng(32, 8)},
        {"plain.jpg", hostile::encoded(picture, "JPEG")},
        {"progressive.jpg", hostile::encoded(picture, "JPEG", true)},
        {"gray.jpg", hostile::encoded(picture.convertToFormat(QImage::Format_Grayscale8), "JPEG")},
        {"cmyk.jpg", hostile::cmykJpeg(picture)},
        {"plain.bmp", hostile::encoded(picture, "BMP")},
        {"rle.bmp", hostile::rle8Bmp(picture)},
        {"topdown.bmp", hostile::topDownBmp(picture)},
        {"still.gif", hostile::gif({picture})},
        {"moving.gif", hostile::gif({picture, picture.mirrored(true, true)})},
        // The data bounds' edges: one byte under each (refused) and at it.
        {"bomb.jpg", hostile::jpegClaiming(64250, 64250, true)},
        {"under.jpg", hostile::jpegWithData(80, 9)},
        {"at.jpg", hostile::jpegWithData(80, 10)},
        {"under.png", hostile::pngWithData(100, 10, 2)},
        {"at.png", hostile::pngWithData(100, 10, 3)},
        {"dense.png", hostile::blackPng(64, 40)},
        {"dense-interlaced.png", hostile::blackPng(37, 29, true)},
        {"under.gif", hostile::gifWithData(256, 128, 2)},
        {"at.gif", hostile::gifWithData(256, 128, 3)},
        {"under.bmp", hostile::encoded(picture, "BMP").chopped(1)},
    };
    // The loop stops at the first failed write, so seeds already written stay in the folder.
    for (const auto& [name, bytes] : seeds) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
