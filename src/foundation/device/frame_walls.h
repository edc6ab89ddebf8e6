#pragma once
// What a controller frame acts on, for the rights of a line typed by an administrator into a
// plan or sent by hand: one wall (the window, scene and test-pattern commands, which carry
// their device group as an optional last field), nothing of a wall on its own (the batch
// brackets "<PRSW>" and "<ENSW>", which apply what the frames between them did), or the
// controller as a whole (every other frame: its settings, its inputs, words the console does
// not know).

#include <QByteArrayView>

namespace vx {

enum class FrameReach {
    Wall,        // one wall: FrameWall::deviceGroup
    Brackets,    // no wall of its own
    Controller,  // the controller as a whole
};

struct FrameWall {
    FrameReach reach = FrameReach::Controller;
    // The device group the frame names (0 when it names none: the first wall).
    int deviceGroup = 0;
    bool operator==(const FrameWall&) const = default;
};

// The frame as text ("<word,fields>", the brackets optional, blanks around it ignored).
FrameWall controllerFrameWall(QByteArrayView frame);

// The wall group (0..3) a frame of one wall acts on: the first wall for a frame that names no
// device group, group n - 1 for device group n.
inline int wallGroupOfDeviceGroup(int deviceGroup) {
    return deviceGroup > 0 ? deviceGroup - 1 : 0;
}

}  // namespace vx
