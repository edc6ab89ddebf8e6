#pragma once
// Keeps the console's windows and menus inside the screen they open on. A window larger than
// the available area of its screen (what the desktop leaves free, title bar counted) is cut to
// it, its content scrolling where the content cannot shrink (the button row stays below the
// scroll area, so OK and Cancel can always be reached); it opens on the screen of its parent
// and keeps the size the operator gave it while the console runs. A menu opened near an edge
// moves so its last item stays on the screen.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QScreen;
class QWidget;

namespace vx {

// The frame the window system adds around a window: the one it has when it has been shown,
// else the one a shown window of the console has, else a title bar and thin borders.
QMargins windowFrameMargins(const QWidget* window);

// The screen a window opens on: its parent's, else the one it stands on, else the primary.
QScreen* screenForWindow(const QWidget* window);

// The client rectangle a window of client rectangle `client` and frame `frame` takes so that
// its frame lies inside `available`: as large as it was, at most what fits, moved inside.
QRect fitClientRect(const QRect& client, const QMargins& frame, const QRect& available);

// The position a popup of `size` asked at `pos` takes so that it lies inside `available`: it
// opens above or to the left of `pos` where there is no room below or to the right.
QPoint popupPositionInside(const QSize& size, const QPoint& pos, const QRect& available);

// Fits a top-level window into the available area of its screen (above). Called when it is
// about to show; a window that already fits is left as it is. Returns whether it fits now.
bool fitWindowToScreen(QWidget* window);

// Moves a shown window back inside the available area of the screen it is on, its frame as
// the window system gave it (a title bar and thin borders while none is known), cutting it
// where it is larger. The fitting below calls it when the window system has placed and
// framed a window it showed, and when a shown window's own code resized it. Returns whether
// it fits now.
bool keepFrameInside(QWidget* window);

// Shows a main window: maximised when its size with its frame does not fit the available area
// of its screen (its status bar would be cut), else as it is.
void showMainWindowOnScreen(QWidget* window);

// Opens `menu` at `globalPos`, moved into the available area of the screen there.
void popupMenuOnScreen(QMenu* menu, const QPoint& globalPos);

// Fits every top-level window the application shows from now on (dialogs, tool windows,
// message boxes), keeps its frame inside when the window system placed it or its own code
// resized it (keepFrameInside), and remembers, per window class, the size the operator left
// it at.
void installWindowFitting();

}  // namespace vx
