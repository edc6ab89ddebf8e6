/*
 * Turns hot keys from text into 16-bit values and back, with the virtual key code as the link
 * between both sides. Reading lets QKeySequence parse the text, maps its Qt key to a virtual key
 * and adds the modifier bits; writing takes the value apart and goes the other way. Letters,
 * digits and function keys are converted by ranges, the remaining keys by one table that serves
 * both directions. A key that neither knows ends as 0 or an empty text, so callers must test for
 * that.
 */
#include "foundation/ui/short_cut.h"

#include <QKeySequence>
#include <optional>

namespace vx {

namespace {

// The table is searched by either field and the first match wins, so a code should stand only once
// in each column.
struct ShortCutKeyRow {
    int vk;
    int qtKey;
};

// Keys other than letters, digits and function keys.
constexpr ShortCutKeyRow kShortCutKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},      {0x0D, Qt::Key_Return},
    {0x13, Qt::Key_Pause},     {0x1B, Qt::Key_Escape},   {0x20, Qt::Key_Space},
    {0x21, Qt::Key_PageUp},    {0x22, Qt::Key_PageDown}, {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},     {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},     {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},
};

std::optional<ShortCutKeyRow> shortCutRowOfVk(int vk) {
    // Letters and digits have the same number in both codings, 'A' being 0x41 in each, so the row
    // is made here and needs no table entry.
    if (vk >= 'A' && vk <= 'Z')
        return ShortCutKeyRow{vk, vk};
    if (vk >= '0' && vk <= '9')
        return ShortCutKeyRow{vk, vk};
    // Both codings number the function keys without gaps: 0x74 is 4 above 0x70 and gives
    // Qt::Key_F1 + 4, which is F5.
    if (vk >= 0x70 && vk <= 0x87)  // F1..F24
        return ShortCutKeyRow{vk, Qt::Key_F1 + (vk - 0x70)};
    for (const ShortCutKeyRow& r : kShortCutKeys) {
        if (r.vk == vk)
            return r;
    }
    return std::nullopt;
}

}  // namespace

bool typesOrEditsText(ShortCut shortCut) {
    // Shift is not tested here: Shift+A (0x2041) goes on and is judged as 0x41, while Ctrl+A
    // (0x4041) is turned down at once. Function keys fall in none of the ranges below, so a bare
    // F5 gives false.
    if (shortCut == 0 || (shortCut & (kShortCutCtrl | kShortCutAlt)) != 0)
        return false;
    const int vk = shortCut & kShortCutKeyMask;
    return vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B ||
           (vk >= 0x20 && vk <= 0x28) ||  // Space, Page Up/Down, End, Home, the arrows
           vk == 0x2D || vk == 0x2E ||    // Insert, Delete
           (vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A) ||
           (vk >= 0x60 && vk <= 0x6F) ||  // the number pad
           (vk >= 0xBA && vk <= 0xC0) || (vk >= 0xDB && vk <= 0xDF) || vk == 0xE2;
}

int qtKeyOfVirtualKey(int vk) {
    const std::optional<ShortCutKeyRow> r = shortCutRowOfVk(vk);
    return r ? r->qtKey : 0;
}

int virtualKeyOfQtKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    // Qt tells the number pad's Enter from Return, but both share one virtual key. The way back
    // finds the table's Return.
    if (qtKey == Qt::Key_Enter)
        return 0x0D;
    for (const ShortCutKeyRow& r : kShortCutKeys) {
        if (r.qtKey == qtKey)
            return r.vk;
    }
    return 0;
}

ShortCut shortCutFromText(const QString& text) {
    const QKeySequence seq = QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    if (seq.isEmpty())
        return 0;
    // Only the first combination counts; a text with several, such as "Ctrl+K, Ctrl+C", is read as
    // Ctrl+K.
    const QKeyCombination k = seq[0];
    const int vk = virtualKeyOfQtKey(int(k.key()));
    if (vk == 0)
        return 0;
    // The key code lies below the modifier bits, so they can be joined by OR: "Ctrl+F5" becomes
    // 0x0074 | 0x4000 = 0x4074.
    ShortCut s = ShortCut(vk);
    if (k.keyboardModifiers() & Qt::ShiftModifier)
        s |= kShortCutShift;
    if (k.keyboardModifiers() & Qt::ControlModifier)
        s |= kShortCutCtrl;
    if (k.keyboardModifiers() & Qt::AltModifier)
        s |= kShortCutAlt;
    return s;
}

QString shortCutToText(ShortCut s) {
    // The mask strips the modifiers, 0x4074 leaving 0x74. A value holding modifiers alone leaves 0
    // and gives an empty text.
    const int key = qtKeyOfVirtualKey(s & kShortCutKeyMask);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers m;
    if (s & kShortCutShift)
        m |= Qt::ShiftModifier;
    if (s & kShortCutCtrl)
        m |= Qt::ControlModifier;
    if (s & kShortCutAlt)
        m |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key))).toString(QKeySequence::PortableText);
}

}  // namespace vx
