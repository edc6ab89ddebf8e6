/*
 * Turns the controller's window lines into windows on the canvas and finds the windows that lie
 * wholly off the wall. Each line is parsed, then checked for a known id and an available input,
 * and only then is a window created, so a rejected line leaves the canvas unchanged. The off-wall
 * test only reads the canvas.
 */
#include "wall/read_back_windows.h"

#include "wall/wnd_mgr.h"

#include <cstdint>

namespace vx {

WndObj& addReadBackWindow(WndMgr& canvas, const ReadBackWindow& line) {
    WndObj* wnd = canvas.addWnd();
    wnd->wndId = line.wndId;
    wnd->channel = std::uint8_t(line.channel);
    wnd->subChannel = std::uint8_t(line.subChannel);
    wnd->wndRect = line.rect;
    wnd->heldRect = line.rect;  // the controller reported it there
    wnd->subValid = line.cropped;
    wnd->subRect = line.crop;
    return *wnd;
}

std::vector<WndObj*> addReadBackWindows(WndMgr& canvas, const QStringList& lines,
                                        const ReadBackInputCheck& hasInput,
                                        const ReadBackSkipped& skipped) {
    std::vector<WndObj*> added;
    const auto skip = [&skipped](const QString& line, const char* reason) {
        if (skipped)
            skipped(line, QString::fromLatin1(reason));
    };
    for (const QString& text : lines) {
        // The id is looked up on the canvas itself, so a window that was there before this call
        // also counts as read twice.
        const std::optional<ReadBackWindow> line = parseWindowLine(text);
        if (!line)
            skip(text, "no window (id, channel or rectangle)");
        else if (canvas.findWnd(line->wndId))
            skip(text, "window id read twice");
        else if (hasInput && !hasInput(line->channel))
            skip(text, "input channel the controller does not have");
        else
            added.push_back(&addReadBackWindow(canvas, *line));
    }
    return added;
}

std::vector<int> wndIdsOffTheWall(const WndMgr& canvas) {
    std::vector<int> ids;
    const QSize wall = canvas.geometry().getWallExtent();
    if (wall.width() <= 0 || wall.height() <= 0)
        return ids;
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        const WndObj& w = *canvas.getWnd(i);
        const Rect& r = w.wndRect;
        // Touching an edge counts as off: on a wall 1920 wide, left 1920 or right 0 is listed,
        // while left 1919 alone is not.
        if (r.right <= 0 || r.bottom <= 0 || r.left >= wall.width() || r.top >= wall.height())
            ids.push_back(w.wndId);
    }
    return ids;
}

}  // namespace vx
