#pragma once
// Every text of the console that follows the language, with its language-file key and its
// built-in Chinese text: the registered texts of every library (their lists are registered
// here when no use did so yet) and the main window's captions ("TFrmMain.<name>.Caption" of
// its actions, ribbon tabs, bars, bar widgets and navigation groups). The shipped language
// files must hold each of them; a prepared data root's files are written from this list.

#include "foundation/lang/text_inventory.h"

#include <vector>

namespace vx {

// The main window's captions only.
std::vector<TextEntry> mainWindowTextEntries();
// The registered texts and the main window's captions.
std::vector<TextEntry> consoleTextEntries();

}  // namespace vx
