#pragma once
// Window commands of the wall controller: open, move, resize, layer and close windows, and
// the batch brackets around a run of window commands. All are queued writes; the window
// commands are refused (-1, nothing queued) while the wall is in edit mode.

#include "foundation/delphi/rect.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vx {

class ControllerChannel;

// What a window command carries of a wall window.
struct WindowPlacement {
    int wndId = 0;
    int channel = 0;
    int subChannel = 0;
    Rect wndRect;  // wall pixels
    bool subValid = false;
    Rect subRect;  // the part of the input picture shown, when subValid
};

// What a window command frame does, to which device group (0 when it names none: one wall)
// and which window (0 for closing all); nullopt for a frame that is no window command.
enum class WindowFrameKind {
    Place,     // open, move or size: the frame carries the window's whole placement
    Layer,     // moves the window to another layer
    Close,     // closes one window
    CloseAll,  // closes every window of the wall
};
// How long a window command waits for its answer, per send.
constexpr int kWindowCommandTimeoutMs = 2000;

struct WindowFrameInfo {
    WindowFrameKind kind = WindowFrameKind::Place;
    int group = 0;
    int wndId = 0;
    bool operator==(const WindowFrameInfo&) const = default;
};
std::optional<WindowFrameInfo> windowFrameInfo(QByteArrayView frame);

// The device group a window command frame is for (0 when it names none: one wall); nullopt
// for a frame that is no window command (open, move, size and their crop and other
// editions' words, close, clear, layer).
std::optional<int> windowFrameGroup(QByteArrayView frame);

class WindowCommands {
public:
    explicit WindowCommands(ControllerChannel& channel) : ch_(channel) {}

    int closeWindow(int group, int wndId);
    int closeAllWindows(int group);
    int openWindow(int group, const WindowPlacement& window);
    int moveWindow(int group, const WindowPlacement& window);
    int sizeWindow(int group, const WindowPlacement& window);
    int setWindowZOrder(int group, int wndId, int layer);

    // "<PRSW>" before a batch of window commands, "<ENSW>" after it (the controller then
    // applies the batch). Not gated by the edit mode.
    int prepareSwitch();
    int executeSwitch();
    // Operator-typed command text with the group suffix; waits 100 ms after queuing. Text
    // that holds "<", ">" or control characters is refused (-1).
    int queueRawCommand(int group, const QString& text);

private:
    enum class Placement { Open, Move, Size };
    int placeWindow(Placement kind, int group, const WindowPlacement& window);

    ControllerChannel& ch_;
};

}  // namespace vx
