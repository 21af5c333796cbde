#pragma once

#include "splithost.h"

#include <QObject>
#include <QWidget>

namespace pantilo {

// Applies the skin file <programFolder>/x/o.cjs to the window when it is there.
// Raises RuntimeError when the file cannot be applied.
void ApplySkin(QWidget& window, const QString& programFolder);

// The hover rule: moving the pointer over a watched widget sets the window's pointer to
// that widget's value, unless the window shows the hourglass.
class PointerHover : public QObject {
    Q_OBJECT
public:
    explicit PointerHover(MainWindowPointer& pointer, QObject* parent = nullptr);
    void watch(QWidget* widget, int pointerValue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindowPointer& m_pointer;
};

} // namespace pantilo
