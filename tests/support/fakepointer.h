#pragma once

#include "engine/host/splithost.h"

#include <QList>

// The main window's pointer setting, remembering every change.
class FakePointer : public pantilo::MainWindowPointer {
public:
    int mousePointer() const override { return pointer; }
    void setMousePointer(int value) override
    {
        pointer = value;
        history.append(value);
    }

    int pointer = pantilo::DefaultPointer;
    QList<int> history;
};
