#pragma once
// Applies the wall configuration to the four canvases: the stored wall options of every
// valid group, the combination the controller reports (a grid, or an irregular LED wall with
// its LED screens), and the rotation of the screens. The controller's values are stored back
// into the wall options.

namespace vx {

class ConnectionHost;
class DeviceMagr;
class IniSetting;
class WndMgr;
struct ConnectionOptions;
struct ControllerInfo;
struct WallGroupGeometry;

class WallReadback {
public:
    WallReadback(DeviceMagr& magr, ConnectionHost& host, const ConnectionOptions& options,
                 ControllerInfo& info);

    // Applies the wall configuration. False when an LED screen list came back short: the
    // remaining groups and the group tab update were skipped.
    bool applyDeviceConfig();

    bool isGroupValid(int group) const;
    int deviceGroupNo(int group) const;

private:
    // The irregular combination and the LED screens of a group; false for a short list.
    bool readLedWall(int group, WallGroupGeometry& geometry, WndMgr* canvas);
    void readGridCombination(int group, WallGroupGeometry& geometry, IniSetting& settings);
    void readRotation(IniSetting& settings);
    void setupCanvas(int group, const WallGroupGeometry& geometry, WndMgr& canvas,
                     const IniSetting& settings);

    DeviceMagr& magr_;
    ConnectionHost& host_;
    const ConnectionOptions& options_;
    ControllerInfo& info_;
};

}  // namespace vx
