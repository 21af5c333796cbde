/*
 * Colours a window and its option buttons, check boxes, frames and labels with the platform's
 * button-face and button-text colours, then applies a style sheet read from the skin file. All of
 * this happens only when that file is a normal file, meaning not hidden and not system.
 * PointerHover is an event filter that maps each watched widget to a pointer value. A mouse move
 * or enter on that widget sets the window's pointer to the value, unless the hourglass is showing.
 * Moves that Qt passes up from a child are left to the child, and an entry is dropped when its
 * widget is destroyed.
 */
#include "extras/appearance.h"

#include "engine/errors/runtimeerror.h"
#include "engine/platform/fileattributes.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

#include <cerrno>

namespace pantilo {

namespace {

// The platform's colour for the face of buttons and 3-D elements, and the text drawn on it.
QColor buttonFaceColour()
{
    // The Active group is read, so the colour taken does not depend on whether the window has
    // focus.
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

QColor buttonTextColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
}

// Only these four kinds of control take the skin colours; other controls, such as push buttons,
// keep their own palette.
bool takesSkinColour(const QWidget* widget)
{
    return qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget)
           || qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLabel*>(widget);
}

QString readStyleSheet(const QString& path)
{
    QFile file(path);
    // Cleared first so that a value left by an earlier call is not taken as this open's reason; an
    // open that sets no errno raises the generic access error.
    errno = 0;
    // Qt tells only that the open failed; the system's reason gives the error's number.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw RuntimeError(errno ? errorNumberForErrno(errno) : PathFileAccessError);
    const QByteArray bytes = file.readAll();
    // A read that fails part way raises instead of applying a truncated style sheet.
    if (file.error() != QFileDevice::NoError)
        throw RuntimeError(PathFileAccessError);
    return QString::fromUtf8(bytes);
}

} // namespace

// The colours go to the roles the widget itself paints with, so each kind of control gets them in
// its own slots. The palette is copied, changed and set back as a whole.
void setBackgroundAndText(QWidget& widget, const QColor& background, const QColor& text)
{
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), background);
    palette.setColor(widget.foregroundRole(), text);
    widget.setPalette(palette);
}

QString skinFilePath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/x/o.cjs");
}

bool isNormalFile(const QString& path)
{
    // isFile follows links, so a link to a regular file passes and a dangling link fails here.
    if (!QFileInfo(path).isFile())
        return false;
    try {
        return (FileAttributes(path) & (HiddenAttribute | SystemAttribute)) == 0;
    } catch (const RuntimeError&) {
        // Attributes that cannot be read, for example because the file went away after the first
        // check, count as not normal.
        return false;
    }
}

void applySkin(QWidget& window, const QString& programFolder)
{
    const QString skinFile = skinFilePath(programFolder);
    if (!isNormalFile(skinFile))
        return;
    const QColor buttonFace = buttonFaceColour();
    const QColor buttonText = buttonTextColour();
    setBackgroundAndText(window, buttonFace, buttonText);
    // findChildren searches the whole tree, so controls inside frames are coloured too.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (takesSkinColour(control))
            setBackgroundAndText(*control, buttonFace, buttonText);
    }
    window.setStyleSheet(readStyleSheet(skinFile));
}

PointerHover::PointerHover(MainWindowPointer& pointer, QObject* parent)
    : QObject(parent), m_pointer(pointer)
{
}

void PointerHover::watch(QWidget* widget, MousePointer pointerValue)
{
    // A second watch of the same widget replaces its value.
    m_values.insert(widget, pointerValue);
    // Without mouse tracking, moves would reach the filter only while a button is held.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    // Removing the entry on destruction keeps a later widget at the same address from inheriting
    // the value.
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { m_values.remove(gone); });
}

bool PointerHover::eventFilter(QObject* watched, QEvent* event)
{
    // Every other event type, and any object that was never watched, passes straight through.
    const bool isHover = event->type() == QEvent::MouseMove || event->type() == QEvent::Enter;
    const auto value = m_values.constFind(watched);
    if (!isHover || value == m_values.constEnd())
        return false;
    // The cast holds because watch() takes only widgets.
    if (cameFromChild(static_cast<QWidget*>(watched), event))
        return false;
    if (m_pointer.mousePointer() != MousePointer::Hourglass)
        m_pointer.setMousePointer(*value);
    // The filter never consumes an event, so the widget still handles every move and enter itself.
    return false;
}

// A move over a child widget reaches its parent when the child ignores it; it belongs to
// the child, whose own rule (or lack of one) decides, not to the parent.
bool PointerHover::cameFromChild(QWidget* widget, QEvent* event) const
{
    // An Enter event carries no position to test, so it always counts as the widget's own.
    if (event->type() != QEvent::MouseMove)
        return false;
    // The position is in the watched widget's coordinates. A move over a label inside a watched
    // frame finds that label here, and the frame's value is then not applied.
    const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
    return widget->childAt(position) != nullptr;
}

} // namespace pantilo
