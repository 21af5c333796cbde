#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ftw.h>

SandBox::SandBox() = default;

// Files whose names are not UTF-8 (which tests make) are removed by their bytes: Qt's own
// removal would look for the names with U+FFFD in them, and leave the folder behind.
SandBox::~SandBox()
{
    if (!m_dir.isValid())
        return;
    const auto removeOne = [](const char* path, const struct stat*, int, FTW*) {
        std::remove(path);
        return 0;
    };
    ::nftw(QFile::encodeName(m_dir.path()).constData(), removeOne, 16,
           FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

void SandBox::fill(const QStringList& relativePaths)
{
    for (const QString& relative : relativePaths) {
        if (relative.endsWith(u'/'))
            QDir().mkpath(path(relative));
        else
            writeFile(relative, {});
    }
}

QString SandBox::writeImage(const QString& relative, int width, int height, const char* format)
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    gradientImage(width, height).save(file, format);
    return file;
}

void SandBox::writeFile(const QString& relative, const QByteArray& bytes)
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
}

QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 + y / 256 * 7) % 256));
    return image;
}
