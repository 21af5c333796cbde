/*
 * Keeps settings in a public map that value() reads. setValue() overwrites the key there and also
 * appends the pair to writes, so repeated writes of one key all stay visible.
 */
#pragma once

#include "engine/host/settings.h"

#include <QList>
#include <QMap>
#include <QPair>

// An in-memory settings store that remembers every write in order.
class MemorySettings : public pantilo::Settings {
public:
    QString value(const QString& key, const QString& defaultValue) const override
    {
        return values.value(key, defaultValue);
    }
    void setValue(const QString& key, const QString& value) override
    {
        values[key] = value;
        writes.append({key, value});
    }

    QMap<QString, QString> values;
    QList<QPair<QString, QString>> writes;
};
