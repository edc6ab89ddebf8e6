#pragma once
// The texts of the web map windows (the live-view map and the camera placement setup),
// registered with the language manager under their names (the keys of the language files),
// with the built-in Chinese text and the English text the language files carry.

#include "foundation/lang/text_table.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <span>

namespace vx::maps {

std::span<const TranslatedText> webMapTexts();
// The current language's text of a name of webMapTexts() (registered on first use).
QString webText(const char* name);
// The text with its "%s" and "%d" directives filled in order.
QString webTextf(const char* name, std::initializer_list<QVariant> args);

// The city names the setup offers, in order. They are place names the geocoder looks up, so
// they are not translated.
std::span<const char16_t* const> webMapCities();

}  // namespace vx::maps
