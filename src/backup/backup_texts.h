#pragma once
// The texts of backup, data sync, hot standby, the power sequencer dialog and the account
// dialogs, registered with the language manager under their names (the keys of the language
// files), with the built-in Chinese text and the English text the language files carry.

#include "foundation/lang/text_table.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <span>

namespace vx::backup {

using BackupText = TranslatedText;

std::span<const BackupText> backupTexts();
// The current language's text of a name of backupTexts() (registered on first use).
QString text(const char* name);
// The text with its "%s" and "%d" directives filled in order.
QString textf(const char* name, std::initializer_list<QVariant> args);

}  // namespace vx::backup
