#pragma once
// The texts of the main window's status bar and how a panel's text is drawn: panel 0 the
// controller id, 1 the PTZ and joystick state, 2 the running plan or decoder scene cycle
// (the plans set it), 3 the hot-standby state, 4 the scene number typed for a
// scene hot key. Panel 5 holds the progress bar and 6 the zoom toolbar; they carry no text.

#include <QString>

class QFont;
class QPainter;
class QRect;

namespace vx {

enum class StatusPanel : int { DeviceId = 0, Ptz = 1, Plan = 2, HotStandby = 3, SceneKey = 4 };
inline constexpr int kStatusTextPanelCount = 5;

// "ID: " + id; empty when there is no id.
QString deviceIdStatusText(const QString& id);

// The colour of a panel's text: white when the active skin's name contains "Black", else
// the status bar's own text colour.
bool statusTextIsWhite(const QString& skinName);
// The text a panel (or the status line) of `width` pixels shows: the whole text when it
// fits, else its start up to a word's end and "…", so that a cut text is seen to be cut (its
// tool tip is the whole text); a first word longer than the width is cut inside.
QString statusPanelShownText(const QString& text, const QFont& font, int width);
// Draws a panel's text 5 pixels right of and below the panel's corner on a transparent
// background (nothing for an empty text), cut with "…" where the panel ends.
void drawStatusPanelText(QPainter& painter, const QRect& panel, const QString& text,
                         const QFont& font, const QString& skinName);

}  // namespace vx
