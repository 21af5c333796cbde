#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary folder that tests fill from relative paths: "a/b.jpg" makes the folder a
// and an empty file b.jpg in it; a path ending with "/" makes a folder only.
class SandBox {
public:
    SandBox();
    ~SandBox();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    void fill(const QStringList& relativePaths);
    // Writes a small image (a colour gradient, so cells differ) and returns its path.
    QString writeImage(const QString& relative, int width, int height, const char* format = "PNG");
    void writeFile(const QString& relative, const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
};

// A picture whose every pixel tells its position, so that a cell can be checked exactly.
QImage gradientImage(int width, int height);
