#pragma once
// The last step of every wall window operation: the window command to the controller (queued
// in the device manager, not awaited) followed by the operation-log record. A window without
// area is never sent, and a command the device manager refuses (window commands held back
// while the wall is pre-edited) is not recorded: a record stands for a command sent.

#include <functional>

namespace vx {

class ControllerChannel;
class OperationLogWriter;
class WndObj;

class WindowSender {
public:
    // `log` gives the current operation-log writer (the window may replace it).
    WindowSender(ControllerChannel& controller, std::function<OperationLogWriter&()> log)
        : controller_(controller), log_(std::move(log)) {}

    // Open with "WindowCreate", move with "WindowMove": false when the window has no area or
    // the command was refused, and nothing was written.
    bool open(int deviceGroup, const WndObj& wnd);
    bool move(int deviceGroup, const WndObj& wnd);
    // The commands alone (false for a window without area or a refused command) and the
    // records alone.
    bool sendOpen(int deviceGroup, const WndObj& wnd);
    bool sendMove(int deviceGroup, const WndObj& wnd);
    bool sendSize(int deviceGroup, const WndObj& wnd);
    void logMove(int deviceGroup, const WndObj& wnd);
    // Close ("WindowClose"), clear the wall ("WindowCloseAll"), layer (no record); a refused
    // command writes no record.
    void close(int deviceGroup, int wndId);
    void closeAll(int deviceGroup);
    void setZOrder(int deviceGroup, int wndId, int layer);

private:
    void logWindow(const char* action, int deviceGroup, const WndObj& wnd);

    ControllerChannel& controller_;
    std::function<OperationLogWriter&()> log_;
};

}  // namespace vx
