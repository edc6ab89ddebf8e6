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
    wnd->subValid = line.cropped;
    wnd->subRect = line.crop;
    return *wnd;
}

}  // namespace vx
