#pragma once

#include "engine/host/settings.h"

#include <QSettings>

namespace pantilo {

// The per-user settings store on an INI file: organisation and application "Vendrik",
// section "Pantilo Software"; the file is <user config>/Vendrik/Vendrik.conf with the
// section [Pantilo%20Software]. Every value is a string and comes back exactly as saved.
// A file that cannot be read, or a value in it that is no text, reads as absent: the
// caller's default is used and nothing is written until the next save.
class SettingsStore : public Settings {
public:
    // The user's store.
    SettingsStore();
    // A store in the given file (tests, portable set-ups).
    explicit SettingsStore(const QString& filePath);

    QString value(const QString& key, const QString& defaultValue) const override;
    // Writes the value and flushes the file at once, so nothing waits for the program's end.
    void setValue(const QString& key, const QString& value) override;

    QString fileName() const { return m_store.fileName(); }
    QSettings::Status status() const { return m_store.status(); }

private:
    mutable QSettings m_store;
};

} // namespace pantilo
