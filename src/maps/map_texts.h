#pragma once
// The texts of the picture map and the panel layouts, registered with the language manager
// under their names (the keys of the language files), with the built-in Chinese text and the
// English text the language files carry.

#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx::maps {

// Every text of the picture map and the panel layouts, in registration order.
std::span<const TranslatedText> mapTexts();

// The current language's text of a name of mapTexts() (registered on first use).
QString mapText(const char* name);

// Texts the console registers elsewhere and the map shows too: "设计模式", "确定要删除吗？",
// "<无效预案>" and "场景".
QString mapDesignCaption();
QString deleteQuery();
QString invalidPlanText();
QString sceneNameText();

}  // namespace vx::maps
