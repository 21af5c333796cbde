#include "app/window/settingsstore.h"

#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace pantilo {

namespace {

const QString section()
{
    return QStringLiteral("Pantilo Software");
}

QString keyPath(const QString& key)
{
    return section() + u'/' + key;
}

// The text a stored value stands for. The program only ever writes strings, which QSettings
// reads back as strings; a hand-edited file may hold "a,b" without quotes (read as a list
// of at least two parts) or a serialised value of another type, which is no text.
std::optional<QString> storedText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        if (value.toStringList().size() < 2)
            return std::nullopt;
        return value.toStringList().join(u',');
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return std::nullopt;
    }
}

} // namespace

// QSettings would name an INI file of the user scope Vendrik.ini; the store keeps the
// platform's usual name for a per-user configuration file.
SettingsStore::SettingsStore()
    : m_store(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/Vendrik/Vendrik.conf"),
              QSettings::IniFormat)
{
}

SettingsStore::SettingsStore(const QString& filePath) : m_store(filePath, QSettings::IniFormat) {}

QString SettingsStore::value(const QString& key, const QString& defaultValue) const
{
    try {
        const QVariant value = m_store.value(keyPath(key));
        if (!value.isValid())
            return defaultValue;
        return storedText(value).value_or(defaultValue);
    } catch (const std::exception&) {
        // A value that decodes into something absurd (a serialised list of billions of
        // items) reads as absent rather than ending the program.
        return defaultValue;
    }
}

void SettingsStore::setValue(const QString& key, const QString& value)
{
    m_store.setValue(keyPath(key), value);
    m_store.sync();
}

} // namespace pantilo
