#pragma once

#include <QString>

namespace pantilo {

// The per-user settings store: one string per key, under the application "Vendrik",
// section "Pantilo Software". Reading never writes.
class Settings {
public:
    virtual ~Settings() = default;
    virtual QString value(const QString& key, const QString& defaultValue) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
};

} // namespace pantilo
