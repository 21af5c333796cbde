#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace pantilo {

// The tags that a copy from the whole picture leaves wrong on a piece: the picture's EXIF
// thumbnail, its stored size (EXIF and XMP) and its orientation (the pieces are cut from
// the picture as it is shown, so they are upright already). Only these are touched; every
// other copied tag stays as the copy left it.
//
// Which of them a piece carries is read back from the tool once per source, after the
// first piece's copy: the tool decides where copied tags land, so the plan is what it
// actually wrote, not a guess from the source.
class TagCorrections {
public:
    // The tool's arguments (before the piece's path) that print those tags of a file.
    static QStringList probeArguments();
    // Reads what the probe printed.
    static TagCorrections fromProbe(const QByteArray& output);

    bool isEmpty() const;
    // The assignments that mend a piece of the given size; empty when nothing needs it.
    // An invalid size leaves the size tags alone.
    QStringList assignments(const QSize& pieceSize) const;
    // As a command of its own: writes only tags that exist, leaves no backup.
    QStringList commandArguments(const QSize& pieceSize) const;

private:
    bool m_thumbnail = false;
    QStringList m_orientationGroups; // the groups whose orientation is not already normal
    QStringList m_widthGroups;
    QStringList m_heightGroups;
};

// The size of the picture in a piece file, read from its header; invalid when unreadable.
QSize pieceSize(const QString& piecePath);

} // namespace pantilo
