/*
 * Keeps the pointer value it was given and appends every value set to history, repeats included,
 * so a test can check the whole sequence of changes.
 */
#pragma once

#include "engine/host/splithost.h"

#include <QList>

// The main window's pointer setting, remembering every change.
class FakePointer : public pantilo::MainWindowPointer {
public:
    pantilo::MousePointer mousePointer() const override { return pointer; }
    void setMousePointer(pantilo::MousePointer value) override
    {
        pointer = value;
        history.append(value);
    }

    pantilo::MousePointer pointer = pantilo::MousePointer::Default;
    QList<pantilo::MousePointer> history;
};
