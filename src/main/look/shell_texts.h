#pragma once
// The texts the main window's parts show in prompts, menus and lists (the wall tabs, the log
// list, the rename and property menus, switching and start-up failures), registered with the
// language manager under their names (the keys of the language files), with the built-in
// Chinese text and the English text the language files carry.

#include "foundation/lang/text_table.h"

#include <QString>
#include <functional>
#include <span>

class QAction;
class QObject;

namespace vx {

// Every text of the main window's parts, in registration order.
std::span<const TranslatedText> shellTexts();

// The current language's text of a name of shellTexts() (registered on first use).
QString shellText(const char* name);

// Calls `apply` now and again after every change of language while `owner` lives: for texts
// set once on a widget, a menu or an action that stays.
void followLanguage(QObject* owner, std::function<void()> apply);
// The action's text is `text()` now and after every change of language.
void followLanguage(QAction* action, std::function<QString()> text);

}  // namespace vx
