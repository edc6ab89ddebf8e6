#pragma once
// The windows a wall shows, read back from the controller onto the wall's canvas. The
// controller lists the current windows of a wall as its scene 0: one line per window in the
// controller's order, then the closing line. Where the controller knows the second reply
// format (probed once per connection) the lines also carry the crop; a failed read in that
// format is tried once more, and a refusal falls back to the first format.
//
// The reads run as one sequence on the device manager's worker (the window's thread does not
// wait for the controller); the lines are put on the canvases later, on the window's thread.
// The busy counter is held from the start of the read to the end of the apply.
//
// The canvas takes the windows as they are, without sending anything back: no owner
// question is asked and no operation-log record is written. A read that brings no list
// leaves the canvas as it was.

#include "foundation/device/window_lines.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

class ControllerChannel;
class ControllerConnection;

// The controller lists windows with their crop (the second scene format): generation 3 and
// developer mode have it; other controllers are probed (one exchange). On the worker.
bool sceneFormat2Of(int deviceKind, ControllerChannel& ch);

// What one read-back brings from the controller (plain values, made on the worker).
struct WallWindowLines {
    int group = 0;    // the console's wall group
    int result = -1;  // 0: the lines came
    QStringList lines;
};
struct WallWindowsRead {
    std::optional<bool> sceneFormat2;  // as probed (or as it was known)
    std::vector<WallWindowLines> walls;
};
// A wall to read: the console's group and the controller's group number.
struct WallToRead {
    int group = 0;
    int deviceGroup = 0;
};
// Reads the lines of each wall's scene 0 in the reply format the controller knows.
WallWindowsRead readWallWindowLines(ControllerChannel& ch, int deviceKind,
                                    std::optional<bool> sceneFormat2,
                                    const std::vector<WallToRead>& walls);

class WindowReadback {
public:
    explicit WindowReadback(ControllerConnection& connection);

    // Reads the windows of every valid wall group onto its canvas; the canvas of a group
    // that is not valid is cleared. Nothing is read offline. `done` gets false when a read
    // failed (or nothing was read); it runs on the window's thread while the connection
    // exists, later (or at once offline).
    void readWallsFromDevice(std::function<void(bool allRead)> done = {});
    // Reads one group's windows onto its canvas; false (the canvas unchanged) when the
    // controller gave no list.
    void readWall(int group, std::function<void(bool read)> done = {});

private:
    void read(std::vector<WallToRead> walls, bool allRead, std::function<void(bool)> done);

    ControllerConnection& connection_;
};

}  // namespace vx
