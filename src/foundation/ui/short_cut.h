#pragma once
// Keyboard shortcuts as stored files and hot keys hold them: 16-bit values with the virtual key
// code in the low 13 bits, Shift 0x2000, Ctrl 0x4000, Alt 0x8000; 0 is no key. Stored hot key
// texts ("Ctrl+F5") convert to and from them.

#include <QString>
#include <cstdint>

namespace vx {

using ShortCut = std::uint16_t;
inline constexpr ShortCut kShortCutShift = 0x2000;
inline constexpr ShortCut kShortCutCtrl = 0x4000;
inline constexpr ShortCut kShortCutAlt = 0x8000;
inline constexpr ShortCut kShortCutKeyMask = 0x1FFF;

// 0 for an empty text or a key without virtual key code.
ShortCut shortCutFromText(const QString& text);
// "Ctrl+Shift+F5"; empty for 0 or an unknown key.
QString shortCutToText(ShortCut shortCut);
// Whether the shortcut is a key people type or edit text with, pressed without Ctrl or Alt
// (letters, digits, punctuation, the number pad, Space, Tab, Enter, Escape, Backspace,
// Delete, Insert, the arrows, Home, End, Page Up and Down; Shift does not change that): as a
// system-wide hot key it would take that key from every program.
bool typesOrEditsText(ShortCut shortCut);
// The Qt key of a virtual key code (0 when none) and back.
int qtKeyOfVirtualKey(int vk);
int virtualKeyOfQtKey(int qtKey);

}  // namespace vx
