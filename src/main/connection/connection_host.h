#pragma once
// What the controller connection needs of the main window: the wall canvases, the main and
// the device-data configuration files, the busy counter, the status bar, the current user's
// rights, the dialogs it opens, and the steps of other parts of the window that run at
// fixed points of a connection. The main window implements it; tests implement it without
// a screen.
//
// The steps of other parts default to doing nothing; dialogs and answers the connection
// depends on have no default.

#include "main/oplog/status_bar_texts.h"
#include "wall/read_back_windows.h"

#include <functional>

namespace vx {

class EncryptIniFile;
class WndMgr;
struct ControllerInfo;

// What decides whether the screen-capture and decoder source groups are offered.
struct SourcePanelFacts {
    bool customSourceTreeInUse = false;
    bool vncInputs = false;      // the channel model found screen-capture inputs
    bool decoderInputs = false;  // ... and decoder inputs
    bool restrictedNormalUser = false;
};

class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;

    // --- Shared state ---------------------------------------------------------------------
    // The canvas of wall group 0..3; nullptr when there is none.
    virtual WndMgr* canvas(int group) = 0;
    virtual int currentGroup() const = 0;
    // Config/Config.ini.
    virtual EncryptIniFile& mainConfig() = 0;
    // "Config.ini" of the current device folder; nullptr before the first connection.
    virtual EncryptIniFile* deviceData() = 0;
    // Frees the device-data file (it writes its changes) and opens "Config.ini" of the
    // current device folder (scrambled, automatic save on).
    virtual EncryptIniFile& reopenDeviceData() = 0;
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;
    virtual bool isBusy() const = 0;
    virtual void setStatusText(StatusPanel panel, const QString& text) = 0;
    virtual void setWallsRead(bool read) = 0;
    // The connection set or cleared the offline and demo flags of the device manager.
    virtual void offlineModeChanged(bool offline, bool demoChosen) = 0;

    // --- The current user -----------------------------------------------------------------
    virtual bool isAdmin() const = 0;
    // Bit g set: the user may work on wall group g.
    virtual int userGroupMask() const = 0;

    // --- Dialogs --------------------------------------------------------------------------
    // The controller communication settings; true on OK (the settings changed and stored).
    virtual bool showIOSetting() = 0;
    // The hot-standby settings; true on OK.
    virtual bool showHotStandbyConfig() = 0;
    // The hot-standby switch; true after a successful switch.
    virtual bool showHotStandbySwitch() = 0;
    // Ends the process at once with the exit code (the operator refused to set up a link).
    virtual void terminateProcess(int exitCode) = 0;

    // --- Steps of other parts, in the order a connection runs them ------------------------
    // The codec card list of the controller (sets info.ipEncoderCards and the preview
    // cards).
    virtual void readCodecCards(ControllerInfo& /*info*/) {}
    // The same step without waiting: the list is read off the window's thread and `done`
    // runs on it once the list is applied (the connection goes on then). By default it is
    // the step above.
    virtual void readCodecCardsLater(ControllerInfo& info, std::function<void()> done) {
        readCodecCards(info);
        done();
    }
    // The custom source tree and its flags from the new device-data file.
    virtual void loadInputSources() {}
    // The plan tree, the plan cycle box and the current plan from the new device-data file.
    virtual void initPlans() {}
    // After the device folder changed: free the channel logos, reload the matrix scripts and
    // the maps, reopen the cell state file of every display-wall controller.
    virtual void reloadDeviceFolderData() {}
    // Applies and deletes the text files a data sync left behind.
    virtual void importSyncTextFiles() {}
    // The wall options were read again: refresh Config/Config2.ini.
    virtual void wallOptionsRead() {}
    virtual void loadCellTitles(int /*group*/) {}
    // Sets up the five display-wall controllers of the group without creating them again.
    virtual void setupLargeControls(int /*group*/) {}
    virtual void loadSceneList(int /*group*/) {}
    virtual void updateGroupTabs() {}
    virtual void setLogoActionChecked(bool /*checked*/) {}
    // Rebuilds the input channels from the card list.
    virtual void rebuildInputChannels(const ControllerInfo& /*info*/) {}
    // Whether the controller has an input channel, for the windows read back; an empty
    // check while the inputs are not known.
    virtual ReadBackInputCheck inputCheck() const { return {}; }
    // Tells the operator without a box and without waiting (the status bar and the log list).
    virtual void tellNotice(const QString& /*text*/) {}
    // Reloads the matrix port names, writes them back and refreshes the input panels.
    virtual void reloadMatrixPortNames() {}
    virtual void refreshInputPanels() {}
    virtual SourcePanelFacts sourcePanelFacts() const { return {}; }
    // Through the navigation group visibility rule, remembering the wish.
    virtual void setVncGroupWished(bool /*visible*/, bool /*timerRuns*/) {}
    virtual void setDecoderGroupWished(bool /*visible*/) {}
    // The new-window actions, the input tab captions and one input-status refresh.
    virtual void connectionFinished() {}
    virtual void setEncoderCardButtonVisible(bool /*visible*/) {}
    // The preview-card check timer starts over (counter 0, 1000 ms).
    virtual void resetPreviewCardCheck() {}
    // Reads the windows of every valid wall group back from the controller; `done` runs when
    // they are on the canvases (later, on the window's thread).
    virtual void readWallsFromDevice(std::function<void()> done) {
        if (done)
            done();
    }
};

// Holds the host's busy counter for a scope.
class HostBusyScope {
public:
    explicit HostBusyScope(ConnectionHost& host) : host_(host) { host_.beginBusy(); }
    ~HostBusyScope() { host_.endBusy(); }
    HostBusyScope(const HostBusyScope&) = delete;
    HostBusyScope& operator=(const HostBusyScope&) = delete;

private:
    ConnectionHost& host_;
};

}  // namespace vx
