#include "appearance.h"

namespace pantilo {

void ApplySkin(QWidget&, const QString&) {}

PointerHover::PointerHover(MainWindowPointer& pointer, QObject* parent)
    : QObject(parent), m_pointer(pointer)
{
}

void PointerHover::watch(QWidget*, int) {}

bool PointerHover::eventFilter(QObject*, QEvent*) { return false; }

} // namespace pantilo
