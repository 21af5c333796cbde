#pragma once

#include "engine/errors/runtimeerror.h"

#include <functional>

// The number of the run-time error the statement raises; 0 when it raises none.
inline int errorNumberOf(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const pantilo::RuntimeError& error) {
        return error.number();
    }
    return 0;
}
