#pragma once

#include "engine/host/splithost.h"

#include <QHash>
#include <QObject>
#include <QWidget>

namespace pantilo {

// The skin file's path: <programFolder>/x/o.cjs.
QString skinFilePath(const QString& programFolder);

// True for a normal file, as a listing for normal files finds it: a regular file (a link
// to one included) that is neither hidden nor system. Folders, devices, pipes, sockets
// and dangling links are not normal files either.
bool isNormalFile(const QString& path);

// Gives the widget a background colour together with the colour of its text, so that no
// text is left in the system palette's colour on a background chosen here (white text on
// white under a dark colour scheme).
void setBackgroundAndText(QWidget& widget, const QColor& background, const QColor& text);

// Applies the skin file <programFolder>/x/o.cjs to the window when it is there: the
// window, its frames, option buttons, check boxes and labels take the button-face colour
// with the button text colour, then the file's style sheet is applied to the window.
// Raises RuntimeError when the file cannot be read; colours already changed stay changed.
void applySkin(QWidget& window, const QString& programFolder);

// The hover rule: moving the pointer over a watched widget sets the window's pointer to
// that widget's value, unless the window shows the hourglass.
class PointerHover : public QObject {
    Q_OBJECT
public:
    explicit PointerHover(MainWindowPointer& pointer, QObject* parent = nullptr);
    void watch(QWidget* widget, MousePointer pointerValue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool cameFromChild(QWidget* widget, QEvent* event) const;

    MainWindowPointer& m_pointer;
    QHash<QObject*, MousePointer> m_values;
};

} // namespace pantilo
