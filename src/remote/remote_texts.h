#pragma once
// The texts the web control page and the "后台服务" dialog show, registered with the language
// manager under their names (the keys of the language files), with the built-in Chinese text
// and the English text the language files carry.

#include "foundation/lang/resource_texts.h"
#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx::remote {

using RemoteText = TranslatedText;

// Every text of the remote control, in registration order.
std::span<const RemoteText> remoteTexts();
// The current language's text of one of them (the table is registered on first use).
QString remoteText(const char* name);

}  // namespace vx::remote
