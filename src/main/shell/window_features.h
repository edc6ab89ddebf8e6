#pragma once
// The main window's features beyond the wall operations and source panels, composed in one
// place: rights and UI state, look and language, tray and about box, external tools and the
// controller list, settings launchers, window layout tools, screen labels and logos, the
// split video window, and the input periphery (name listener, screen-capture clients, custom
// source list editor, joystick). Made after the source panels and freed before them.

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace vx {
namespace codecs {
class NetworkServerHelper;
struct NetworkServer;
}

class DeviceMagr;
class MainWindow;
class MZVideoWindow;
class WindowCells;
class WindowConnection;
class WindowCtrlSetup;
class WindowDecoderCards;
class WindowDecoders;
class WindowLaunchers;
class WindowLocalVideo;
class WindowLayoutTools;
class WindowLook;
class WindowPeriphery;
class WindowSourcePanels;
class WindowTools;
class WindowUiState;
class WindowWallOps;
class ZoomBar;

// Whether the controller gives a hardware snapshot for a backup package ("rbp0"), asked on
// the device manager's worker: `done` runs later on the window's thread while `receiver`
// exists; the window's thread never waits for the answer.
void askSnapshotPossible(DeviceMagr& magr, QObject* receiver, std::function<void(bool)> done);

class WindowFeatures {
public:
    WindowFeatures(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                   WindowWallOps& wallOps, WindowSourcePanels* sources);
    ~WindowFeatures();
    WindowFeatures(const WindowFeatures&) = delete;
    WindowFeatures& operator=(const WindowFeatures&) = delete;

    WindowUiState& uiState() { return *uiState_; }
    WindowLook& look() { return *look_; }
    WindowTools& tools() { return *tools_; }
    WindowLaunchers& launchers() { return *launchers_; }
    WindowCtrlSetup& ctrlSetup() { return *ctrlSetup_; }
    WindowLayoutTools& layoutTools() { return *layoutTools_; }
    WindowCells& cells() { return *cells_; }
    ZoomBar& zoom() { return *zoom_; }
    WindowPeriphery& periphery() { return *periphery_; }
    WindowDecoders& decoders() { return *decoders_; }
    // After "网络服务器" closed with OK: the media servers found (the meeting sources follow).
    void setServersPicked(std::function<void(const std::vector<codecs::NetworkServer>&)> picked) {
        serversPicked_ = std::move(picked);
    }
    MZVideoWindow* videoWindow() const { return video_; }
    // The local live view and camera control; null in editions without local playback.
    WindowLocalVideo* localVideo() const { return localVideo_.get(); }

private:
    std::unique_ptr<ZoomBar> zoom_;
    std::unique_ptr<WindowUiState> uiState_;
    std::unique_ptr<WindowLook> look_;
    std::unique_ptr<WindowTools> tools_;
    std::unique_ptr<WindowLaunchers> launchers_;
    std::unique_ptr<WindowCtrlSetup> ctrlSetup_;
    std::unique_ptr<WindowLayoutTools> layoutTools_;
    std::unique_ptr<WindowCells> cells_;
    std::unique_ptr<WindowPeriphery> periphery_;
    std::unique_ptr<WindowDecoders> decoders_;
    // The media server discovery behind "网络服务器", made at its first use.
    std::unique_ptr<codecs::NetworkServerHelper> mediaServers_;
    std::function<void(const std::vector<codecs::NetworkServer>&)> serversPicked_;
    MainWindow* window_ = nullptr;
    std::unique_ptr<WindowDecoderCards> decoderCards_;
    MZVideoWindow* video_ = nullptr;  // child of the window
    std::unique_ptr<WindowLocalVideo> localVideo_;
};

}  // namespace vx
