#pragma once
// The windows a wall shows, read back from the controller onto the wall's canvas. The
// controller lists the current windows of a wall as its scene 0: one line per window in the
// controller's order, then the closing line. Where the controller knows the second reply
// format (probed once per connection) the lines also carry the crop; a failed read in that
// format is tried once more, and a refusal falls back to the first format.
//
// The canvas takes the windows as they are, without sending anything back: no owner
// question is asked and no operation-log record is written. A read that brings no list
// leaves the canvas as it was.

#include "foundation/device/window_lines.h"

#include <QString>
#include <optional>

namespace vx {

class ConnectionHost;
class DeviceMagr;
class WndMgr;
struct ConnectionOptions;
struct ControllerInfo;

// The controller lists windows with their crop (the second scene format): generation 3 and
// developer mode have it; other controllers are probed (one exchange).
bool sceneFormat2Of(const ControllerInfo& info, DeviceMagr& magr);

class WindowReadback {
public:
    WindowReadback(DeviceMagr& magr, ConnectionHost& host, const ConnectionOptions& options,
                   ControllerInfo& info);

    // Reads the windows of every valid wall group onto its canvas; the canvas of a group
    // that is not valid is cleared. Nothing is read offline. False when a read failed.
    bool readWallsFromDevice();
    // Reads one group's windows onto its canvas; false (the canvas unchanged) when the
    // controller gave no list.
    bool readWall(int group);

private:
    // The lines of the wall's scene 0 in the reply format the controller knows.
    int readWallLines(int deviceGroup, QStringList& lines);
    void fillCanvas(WndMgr& canvas, const QStringList& lines);

    DeviceMagr& magr_;
    ConnectionHost& host_;
    const ConnectionOptions& options_;
    ControllerInfo& info_;
};

}  // namespace vx
