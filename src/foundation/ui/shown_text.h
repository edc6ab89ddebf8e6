#pragma once
// A status text cut to the room it has.

#include <QString>

class QFont;

namespace vx {

// The text a panel (or the status line) of `width` pixels shows: the whole text when it
// fits, else its start up to a word's end and "…", so that a cut text is seen to be cut (its
// tool tip is the whole text); a first word longer than the width is cut inside.
QString statusPanelShownText(const QString& text, const QFont& font, int width);

}  // namespace vx
