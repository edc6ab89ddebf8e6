#pragma once
// What a rehearsal of the main window needs besides the controller link: two languages
// (Chinese and English) to switch between, and an operator account of the normal user
// level beside the administrator.

#include <QString>

namespace vx::run {

// Writes Lang/Chinese/Veltrix.txt and Lang/English/Veltrix.txt when they are missing; false
// when one cannot be written.
bool writeLanguages(const QString& dataRoot);
// Adds the account "Operator" (normal user, empty password) when there is none.
bool addOperatorAccount();

}  // namespace vx::run
