#pragma once
// Where everything lies on a wall canvas: the mapping between wall units and client pixels
// and the rectangles of screens, LED screens, the wall, the content, windows, caption bars,
// caption buttons and panes. Read-only over the model.

#include "wall/wall_model.h"

#include <QPoint>
#include <QSize>

namespace vx {

struct GridCell {
    int row = -1;
    int col = -1;
};

struct ScreenAt {
    bool found = false;
    int row = -1;
    int col = -1;  // column, or LED screen index on an LED wall
};

struct SubWndLayout {
    bool split = false;     // false for the unsplit modes (pane and inner are then none)
    Rect pane = kNullRect;  // the asked pane, none when nothing of it is left
    Rect inner = kNullRect;
    int rows = 0;
    int cols = 0;
};

class WallGeometry {
public:
    explicit WallGeometry(const WallModel& model) : m_(model) {}

    // Zoom and scroll mapping (rounded halves to even).
    QPoint wallToClient(int x, int y) const;
    QPoint wallToClient(QPoint p) const { return wallToClient(p.x(), p.y()); }
    QPoint clientToWall(int x, int y) const;
    QPoint clientToWall(QPoint p) const { return clientToWall(p.x(), p.y()); }
    // Both corners mapped.
    Rect mapToClient(const Rect& wall) const;

    // Grid screens (row, column from 0), in wall units and client pixels.
    Rect getScreenRect(int row, int col) const;
    Rect getScreenPixelRect(int row, int col) const;
    bool isScreenMissing(int row, int col) const;

    // LED screens by list index: wall rectangle less the LED origin; client rectangle with
    // right and bottom one pixel further.
    Rect getLEDScreenRect(int index) const;
    Rect getLEDPixelRect(int index) const;

    // Full size of the wall, or (0, 2048) while a grid wall is hidden.
    QSize getWallExtent() const;
    Rect getWallClientRect() const;
    // The wall widened by the small-screen groups that are shown, in wall units; and the same
    // scaled to client pixels without the scroll offset.
    Rect getContentRect() const;
    Rect getContentClientRect() const;
    // The control less the visible scroll bars.
    QSize getViewSize() const;

    // Windows.
    bool canResize(const WndObj& wnd) const;
    Rect getWndClientRect(const WndObj& wnd) const;
    Rect getCaptionRect(const WndObj& wnd) const;
    Rect getCaptionButtonRect(const WndObj& wnd, int button) const;
    SubWndLayout getSubWndLayout(const WndObj& wnd, int pane) const;
    // False with none for unsplit windows.
    bool getSubWndRect(const WndObj& wnd, int pane, Rect& rect) const;

    ScreenAt screenAtPoint(QPoint client) const;
    // The screen under a client point, or the nearest one; never fails.
    GridCell cellAtPoint(QPoint client) const;

    const WallModel& model() const { return m_; }

private:
    const WallModel& m_;
};

}  // namespace vx
