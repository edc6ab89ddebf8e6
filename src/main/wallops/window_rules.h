#pragma once
// The small rules of the wall window operations, without canvas or controller: which wall
// group is current, which id a new window gets, whether a drop makes a new window, which
// drawn windows are too small, which rectangles may be sent at all, where the new-window
// actions and the screen windows put a window, what a window command and an operation-log
// record carry of a window, and the window colour by signal type.

#include "foundation/delphi/color.h"
#include "foundation/delphi/rect.h"
#include "foundation/device/window_commands.h"
#include "main/oplog/operation_log_texts.h"
#include "foundation/lang/resource_texts.h"
#include "wall/signal_type.h"

#include <QPoint>
#include <QSize>
#include <optional>
#include <span>

namespace vx {

class WallModel;
class WndObj;

// --- Wall groups ---------------------------------------------------------------------------

// The wall group the operator works on: the wall tab (0..3) on a controller with groups,
// else group 0 whatever tab is shown.
int currentWallGroup(bool hasGroups, int tabIndex);

// --- Window ids ----------------------------------------------------------------------------

// How a window comes about, for its id.
enum class WndIdSource {
    Free,          // drawn, dropped, the new-window action, split layouts
    ChannelMode,   // drawn for a controller input while windows are per input channel
    NewWndAction,  // the numbered new-window actions 1..8
    ScreenWindow,  // the screen window of screen N
    Remote,        // a remote create asking for an id
};

// The id of a new window: `value` is the input channel (ChannelMode), the action's number
// (NewWndAction), the screen number (ScreenWindow) or the wanted id (Remote); `freeId` is the
// smallest id not used on the canvas. A remote create without a wanted id (0 or less) takes
// the free id.
int chooseWndId(WndIdSource source, int value, int freeId);

// A window id already on the canvas cannot be given to a second window (in output-channel
// mode a window's id is its input channel; the numbered actions give their number). The text
// telling the operator why nothing was opened, in the current language.
QString wndIdTakenText(int wndId);
// Why a double-clicked input went nowhere: no window selected and no empty screen chosen; an
// entry without a signal; a network background asked into a window.
QString inputNeedsTargetText();
QString inputNoSignalText(const QString& caption);
QString netGroundNeedsCellText();
// The registered texts of the window rules (for the language files).
std::span<const RegisteredText> windowRuleTexts();

// First id of the screen windows: screen N shows in window kScreenWndIdBase + N.
inline constexpr int kScreenWndIdBase = 1000;

// --- Drops and drawn windows ----------------------------------------------------------------

// A drop makes a new window when the edition always does, Ctrl is held, or no window lies
// under the drop point; otherwise the window under the point gets the source.
bool isNewWndDrop(bool alwaysCreateNewWnd, bool ctrlHeld, bool windowUnderPoint);

// A drawn window narrower than 64 or lower than 32 wall units is discarded.
inline constexpr int kMinDrawnWidth = 64;
inline constexpr int kMinDrawnHeight = 32;
bool isTooSmallDrawn(const Rect& r);

// Only a window with area reaches the controller.
bool isSendableRect(const Rect& r);

// --- Placing new windows --------------------------------------------------------------------

// The new-window actions place a window at 100 + a random value 0..149 on both axes.
inline constexpr int kNewWndOffset = 100;
inline constexpr int kNewWndSpread = 150;
// The start position from two random values (each taken modulo the spread).
QPoint newWndOrigin(unsigned randomX, unsigned randomY);
// The numbered new-window actions make a window of 0.8 screens (rounded half to even).
QSize numberedNewWndSize(int combWidth, int combHeight);

// The rectangle of screen window N: the whole wall with `fullWall`, else the screen of
// number N counted row by row from 1; nullopt for N outside 1..rows x columns.
std::optional<Rect> screenWindowRect(const WallModel& model, int screenNo, bool fullWall);

// --- Commands and records ------------------------------------------------------------------

// What a window command carries of a window.
WindowPlacement windowPlacement(const WndObj& wnd);
// What a window record carries of a window (the group is the device group number).
oplog::WindowLogValues windowLogValues(int deviceGroup, const WndObj& wnd);

// --- Colours -------------------------------------------------------------------------------

// The window colour by signal type when the edition colours windows by type: a pastel hue
// for the common video types, grey for the others.
TColor wndTypeColor(SignalType type);

}  // namespace vx
