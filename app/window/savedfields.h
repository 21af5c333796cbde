#pragma once

#include "engine/host/settingkeys.h"

#include <QLineEdit>

namespace pantilo {

// Keeps the field's text under the key as the user edits it (not as the program sets it),
// then tells it through edited.
template <typename Edited>
void saveTextAsEdited(QLineEdit* field, Settings& settings, const SettingKey& key, Edited edited)
{
    const QString name = key.name;
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [&settings, name, edited](const QString& text) {
                         settings.setValue(name, text);
                         edited();
                     });
}

} // namespace pantilo
