#pragma once
// Binds the main window to the controller connection and to the operation-log glue: the
// window is the connection's host (canvases, files, busy counter, status bar, dialogs),
// the first show connects, the status and link-check timers tick the connection, the
// hot-standby and log actions run, the log list shows the posted records, and the
// operation-log records go to the log database.

#include "main/connection/connection_host.h"
#include "main/connection/connection_options.h"

#include <QObject>
#include <functional>
#include <memory>

namespace vx {

class ControllerConnection;
class DeviceMagr;
class WindowCommandWatch;
class InputSourcePanels;
class LinkSupervision;
class LogListModel;
class MainWindow;
class OperationLog;

// Made after the window and freed before it (the window's timers and actions lead here).
class WindowConnection : public QObject, public ConnectionHost {
    Q_OBJECT
public:
    WindowConnection(MainWindow& window, DeviceMagr& magr, ConnectionOptions options);
    ~WindowConnection() override;

    ControllerConnection& connection() { return *connection_; }
    LinkSupervision& supervision() { return *supervision_; }
    OperationLog& operationLog() { return *operationLog_; }
    LogListModel& logList() { return *logList_; }

    // ConnectionHost
    WndMgr* canvas(int group) override;
    int currentGroup() const override;
    EncryptIniFile& mainConfig() override;
    EncryptIniFile* deviceData() override;
    EncryptIniFile& reopenDeviceData() override;
    void beginBusy() override;
    void endBusy() override;
    bool isBusy() const override;
    void setStatusText(StatusPanel panel, const QString& text) override;
    void setWallsRead(bool read) override;
    void offlineModeChanged(bool offline, bool demoChosen) override;
    bool isAdmin() const override;
    int userGroupMask() const override;
    bool showIOSetting() override;
    bool showHotStandbyConfig() override;
    bool showHotStandbySwitch() override;
    void terminateProcess(int exitCode) override;
    void initPlans() override;
    void reloadDeviceFolderData() override;
    void setLogoActionChecked(bool checked) override;
    SourcePanelFacts sourcePanelFacts() const override;
    void setVncGroupWished(bool visible, bool timerRuns) override;
    void setDecoderGroupWished(bool visible) override;
    void setEncoderCardButtonVisible(bool visible) override;
    void resetPreviewCardCheck() override;
    void loadInputSources() override;
    void rebuildInputChannels(const ControllerInfo& info) override;
    ReadBackInputCheck inputCheck() const override;
    void tellNotice(const QString& text) override { tellLinkProblem(text); }
    void refreshInputPanels() override;
    void connectionFinished() override;
    void wallOptionsRead() override { Q_EMIT wallOptionsWereRead(); }
    void readWallsFromDevice(std::function<void()> done) override;
    // Shows the tabs of the valid groups only, with their names.
    void updateGroupTabs() override;
    // Selects the tab of the first group the current user may use (after a user switch).
    void selectFirstGroup();
    void readCodecCardsLater(ControllerInfo& info, std::function<void()> done) override;

    // The decoder feature's reader of the codec card list (unset: none is read): it reads the
    // list without waiting and calls `done` on the window's thread once it is applied.
    std::function<void(ControllerInfo&, std::function<void()> done)> codecCardReader;

    // "刷新": reads the current group's windows back from the controller.
    void refreshCurrentWall();

    // The source panels the connection steps above reach (not owned; null: none).
    void setSourcePanels(InputSourcePanels* panels) { sources_ = panels; }

Q_SIGNALS:
    // Windows were read back onto the canvases (their captions follow the inputs).
    void wallWindowsRead();
    // The input channels were built anew (the windows' captions follow their names).
    void inputChannelsRebuilt();
    // The wall options were read from the configuration (the link export follows them).
    void wallOptionsWereRead();
    // The wall tabs show the groups the controller has and the user may use.
    void groupTabsUpdated();

private:
    InputSourcePanels* sources_ = nullptr;
    void wireActions();
    void wireLogList();
    void watchWindowCommands();
    // A link problem on the status bar and in the log list, without a box (it comes from
    // the links, not from the operator's action).
    // `shortenable`, a part of the text such as a port's path, is shortened on the status line
    // when the whole text would not fit there.
    void tellLinkProblem(const QString& text, const QString& shortenable = {});
    bool rereadDeviceGroup(int deviceGroup, std::function<void(bool read)> done);
    // The controller answers again after a command went unanswered: what it carried out
    // meanwhile is read onto the canvases at once.
    void rereadWallsAfterAnswer();
    // Clears every window's not-confirmed mark (demo mode: no controller to confirm it).
    void dropUnconfirmedMarks();
    // The console's wall group a controller's group number stands for.
    int groupOfDeviceGroup(int deviceGroup) const;

    MainWindow& window_;
    std::unique_ptr<ControllerConnection> connection_;
    LinkSupervision* supervision_ = nullptr;  // child
    std::unique_ptr<OperationLog> operationLog_;
    LogListModel* logList_ = nullptr;  // child
    // Reads after an answer that failed in a row (see rereadWallsAfterAnswer).
    int answerRereadFailures_ = 0;
    int rereadsRunning_ = 0;  // reads after a failed window command (rereadDeviceGroup)
    int wallReadsRunning_ = 0;  // other reads of the walls (a refresh, the link restored)
    // The controller answered again while a read of the walls ran: that read's outcome is
    // the one after the return, told with it.
    bool answerReadPending_ = false;
    // A read of the walls other than the one after a failed command ended.
    void wallReadEnded(bool read);
    WindowCommandWatch* commandWatch_ = nullptr;  // child
};

}  // namespace vx
