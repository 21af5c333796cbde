#pragma once

#include "engine/errors/runtimeerror.h"

#include <optional>
#include <utility>

namespace pantilo {

// A value read from an option, or the run-time error that using it raises. An option that
// the window reads from a text field can fail only where the run uses it (a count of 40000
// raises overflow at the step that sets it, and the run goes on), so the failure travels
// with the option to that step.
template <typename T> class Checked {
public:
    Checked(T value) : m_value(std::move(value)) {}            // NOLINT: a plain value converts
    Checked(RuntimeError error) : m_error(std::move(error)) {} // NOLINT: so does an error

    // What the statement gives, or the run-time error it raises.
    template <typename Statement> static Checked of(Statement&& statement)
    {
        try {
            return Checked(statement());
        } catch (const RuntimeError& error) {
            return Checked(error);
        }
    }

    bool isValid() const { return m_value.has_value(); }
    // The value; raises the error when there is none.
    const T& value() const
    {
        if (!m_value)
            throw *m_error;
        return *m_value;
    }

private:
    std::optional<T> m_value;
    std::optional<RuntimeError> m_error;
};

} // namespace pantilo
