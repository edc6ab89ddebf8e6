#pragma once
// The texts of the codec box and card dialogs: operator messages under their names and the
// forms' captions under "<form class>.<control>.Caption" keys, each with its built-in Chinese
// text and the English text the language files carry. The names are registered with the
// language manager on first use.

#include "foundation/lang/text_table.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <span>

namespace vx::codecs {

using BoxText = TranslatedText;

// Every text of the box dialogs, in registration order.
std::span<const BoxText> boxTexts();
// The current language's text of a name of boxTexts().
QString boxText(const char* name);
// boxText with "%s"/"%d" directives filled in order.
QString boxText(const char* name, std::initializer_list<QVariant> args);

}  // namespace vx::codecs
