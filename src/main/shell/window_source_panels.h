#pragma once
// Binds the main window to its source panels: the controller-input and custom source groups
// of the navigation bar get their panels, the connection's steps and the wall window
// operations reach them, the window's timers, actions and canvases drive them, and a
// double-click on an input puts it on the wall. Made after the wall window operations and
// freed before them.

#include "codecs/preview/preview_card_ips.h"

#include <QObject>
#include <memory>

namespace vx {

class DeviceMagr;
class WallCanvasOwner;
class InputPreview;
class InputSourcePanels;
class MainWindow;
class WindowConnection;
class WindowWallOps;

class WindowSourcePanels {
public:
    WindowSourcePanels(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                       WindowWallOps& wallOps);
    ~WindowSourcePanels();
    WindowSourcePanels(const WindowSourcePanels&) = delete;
    WindowSourcePanels& operator=(const WindowSourcePanels&) = delete;

    InputSourcePanels& panels() { return *panels_; }
    InputPreview& preview() { return *preview_; }
    const codecs::PreviewCards& previewCards() const { return previewCards_; }

    // The codec card list was read: note the preview cards, read their addresses (on the
    // device manager's worker) and (re)start the input preview once they are read.
    void loadPreviewCardIPs(bool previewCard, const std::set<int>& cardSlots, int deviceKind);

private:
    void wire();
    void startInputPreview();
    void readPreviewCardIPs();
    // "输入预监": the preview card addresses (read and written on the worker) and how
    // previews are shown. Without preview cards it says the controller does not support it.
    void setupPreview();
    void editPreviewSettings(const QList<PreviewRecord>& read, int extra);

    MainWindow& window_;
    DeviceMagr& magr_;
    WindowConnection& connection_;
    WindowWallOps& wallOps_;
    std::unique_ptr<InputSourcePanels> panels_;
    std::unique_ptr<InputPreview> preview_;
    std::unique_ptr<WallCanvasOwner> wallTiles_;  // live tiles in the wall windows
    codecs::PreviewCards previewCards_;
    int deviceKind_ = 0;
    bool setupRunning_ = false;
    bool previewReadRunning_ = false;
    bool previewReadAgain_ = false;
    // Lives as long as this object: the receiver of the worker's completions.
    std::unique_ptr<QObject> alive_ = std::make_unique<QObject>();
};

}  // namespace vx
