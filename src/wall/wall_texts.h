#pragma once
// The texts the wall canvas draws, registered with the language manager under their names
// (the keys of the language files), with the built-in Chinese text and the English text the
// language files carry.

#include "foundation/lang/text_table.h"

#include <QStringList>
#include <span>

namespace vx {

struct Rect;

// Every text the canvas draws, in registration order.
std::span<const TranslatedText> wallTexts();

// The lines a window shows over itself when the canvas shows window information: its id,
// its place in the stacking order (from 1), its position and size on the wall.
QStringList windowInfoLines(int wndId, int order, const Rect& rect);

// What the caption of a window the controller did not confirm begins with.
QString unconfirmedWindowMark();

}  // namespace vx
