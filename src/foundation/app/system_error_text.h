#pragma once
// Why the system refused a file or folder operation, told in the operator's language: the
// common errno values (no space, no rights, a read-only file system, not a folder, exists
// already) have registered texts; any other is the system's own text.

#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx {

QString systemErrorText(int error);
// The registered texts (for the language files).
std::span<const TranslatedText> systemErrorTexts();

}  // namespace vx
