/*
 * Turns wall window operations into controller commands and writes the operation-log records that
 * go with them. Opening, moving and sizing first pass the area check, then build the command from
 * the window's placement. open() and move() join a send step and a record step in that order, and
 * a failed send ends them before anything is logged. The send and record steps also exist
 * separately, for callers that need one without the other.
 */
#include "main/wallops/window_sender.h"

#include "foundation/device/window_commands.h"
#include "main/context/operation_log_writer.h"
#include "main/oplog/operation_log_texts.h"
#include "main/wallops/window_rules.h"
#include "wall/wall_items.h"

namespace vx {

bool WindowSender::open(int deviceGroup, const WndObj& wnd) {
    if (!sendOpen(deviceGroup, wnd))
        return false;
    logWindow(oplog::kWindowCreate, deviceGroup, wnd);
    return true;
}

bool WindowSender::move(int deviceGroup, const WndObj& wnd) {
    if (!sendMove(deviceGroup, wnd))
        return false;
    logMove(deviceGroup, wnd);
    return true;
}

bool WindowSender::sendOpen(int deviceGroup, const WndObj& wnd) {
    if (!isSendableRect(wnd.wndRect))
        return false;
    // A negative result means refused; zero still counts as sent, so the test must stay >= 0.
    return WindowCommands(controller_).openWindow(deviceGroup, windowPlacement(wnd)) >= 0;
}

bool WindowSender::sendMove(int deviceGroup, const WndObj& wnd) {
    if (!isSendableRect(wnd.wndRect))
        return false;
    return WindowCommands(controller_).moveWindow(deviceGroup, windowPlacement(wnd)) >= 0;
}

bool WindowSender::sendSize(int deviceGroup, const WndObj& wnd) {
    if (!isSendableRect(wnd.wndRect))
        return false;
    return WindowCommands(controller_).sizeWindow(deviceGroup, windowPlacement(wnd)) >= 0;
}

void WindowSender::logMove(int deviceGroup, const WndObj& wnd) {
    logWindow(oplog::kWindowMove, deviceGroup, wnd);
}

void WindowSender::logWindow(const char* action, int deviceGroup, const WndObj& wnd) {
    log_().addOperationLog(QString::fromLatin1(action),
                           oplog::windowText(windowLogValues(deviceGroup, wnd)));
}

// Needs no area check, unlike opening and moving: the command names the window by its id and
// carries no rectangle.
void WindowSender::close(int deviceGroup, int wndId) {
    if (WindowCommands(controller_).closeWindow(deviceGroup, wndId) < 0)
        return;
    log_().addOperationLog(QString::fromLatin1(oplog::kWindowClose),
                           oplog::windowCloseText(deviceGroup, wndId));
}

void WindowSender::closeAll(int deviceGroup) {
    if (WindowCommands(controller_).closeAllWindows(deviceGroup) < 0)
        return;
    log_().addOperationLog(QString::fromLatin1(oplog::kWindowCloseAll),
                           oplog::windowCloseAllText(deviceGroup));
}

void WindowSender::setZOrder(int deviceGroup, int wndId, int layer) {
    WindowCommands(controller_).setWindowZOrder(deviceGroup, wndId, layer);
}

}  // namespace vx
