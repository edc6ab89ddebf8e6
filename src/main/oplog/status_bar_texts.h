#pragma once
// The texts of the main window's status bar and how a panel's text is drawn: panel 0 the
// controller id, 1 the PTZ and joystick state, 2 the running plan or decoder scene cycle
// (the plans set it), 3 the hot-standby state, 4 the scene number typed for a
// scene hot key. Panel 5 holds the progress bar and 6 the zoom toolbar; they carry no text.

#include "foundation/ui/shown_text.h"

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
// Draws a panel's text 5 pixels right of and below the panel's corner on a transparent
// background (nothing for an empty text), cut with "…" where the panel ends.
void drawStatusPanelText(QPainter& painter, const QRect& panel, const QString& text,
                         const QFont& font, const QString& skinName);

}  // namespace vx
