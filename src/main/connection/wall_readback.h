#pragma once
// Applies the wall configuration to the four canvases: the stored wall options of every
// valid group, the combination the controller reports (a grid, or an irregular LED wall with
// its LED screens), and the rotation of the screens. The controller's values are stored back
// into the wall options.
//
// The controller is read in one sequence on the device manager's worker (readWallConfig, plain
// values); the canvases, the options and the host's steps are set afterwards on the window's
// thread, in the order of the groups.

#include "foundation/device/wall_layout_commands.h"

#include <QStringList>
#include <functional>
#include <vector>

class QObject;

namespace vx {

class ConnectionHost;
class ControllerChannel;
class DeviceMagr;
class IniSetting;
class WndMgr;
struct ConnectionOptions;
struct ControllerInfo;
struct WallGroupGeometry;

// What the wall read asks of the controller (copied in from the window's thread).
struct WallConfigAsk {
    struct Group {
        int group = 0;
        int deviceGroup = 0;
        Combination combination;  // as last known
        YxCombination yxCombination;
    };
    std::vector<Group> groups;  // the valid groups, in order
    bool yxMode = false;
    int outputChannelMode = 0;
    int rotation = 0;
};

// What the controller answered, per group in the order asked; the read stops after an LED
// screen list that came back short.
struct WallConfigRead {
    struct Group {
        int group = 0;
        // Grid walls.
        int combinationResult = -1;
        Combination combination;
        // LED walls.
        int yxResult = -1;
        YxCombination yxCombination;
        bool screensRead = false;
        int screensResult = -1;
        QStringList screenLines;
    };
    std::vector<Group> groups;
    bool rotationRead = false;
    int rotationResult = -1;
    int rotation = 0;
};

// The reads of the wall configuration, in the order the groups give (on the worker).
WallConfigRead readWallConfig(ControllerChannel& ch, const WallConfigAsk& ask);

class WallReadback {
public:
    WallReadback(DeviceMagr& magr, ConnectionHost& host, const ConnectionOptions& options,
                 ControllerInfo& info);

    // Reads the controller's wall configuration on the worker and applies it. `done` gets
    // false when an LED screen list came back short (the remaining groups and the group tab
    // update were skipped); it runs on the window's thread while `receiver` exists: at once
    // when nothing is read (offline, or an edition without wall controller).
    void applyDeviceConfig(QObject* receiver, std::function<void(bool)> done);

    bool isGroupValid(int group) const;
    int deviceGroupNo(int group) const;

private:
    WallConfigAsk ask() const;
    bool reads() const;
    // The wall options, then each valid group with what the controller answered.
    bool apply(const WallConfigRead& read);
    // The irregular combination and the LED screens of a group; false for a short list.
    bool applyLedWall(const WallConfigRead::Group& read, WallGroupGeometry& geometry,
                      WndMgr* canvas);
    void applyGridCombination(const WallConfigRead::Group& read, WallGroupGeometry& geometry,
                              IniSetting& settings);
    void applyRotation(const WallConfigRead& read, IniSetting& settings);
    void setupCanvas(int group, const WallGroupGeometry& geometry, WndMgr& canvas,
                     const IniSetting& settings);

    DeviceMagr& magr_;
    ConnectionHost& host_;
    const ConnectionOptions& options_;
    ControllerInfo& info_;
};

}  // namespace vx
