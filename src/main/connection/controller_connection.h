#pragma once
// Binds the console to one wall controller: opens the link from the settings, identifies the
// controller (card list, device kind, device id), switches to the controller's own data
// folder, reads its wall configuration back onto the canvases and decides whether the
// console works offline (demo).
//
// The window's thread never waits for the controller: the reads run as sequences on the
// device manager's worker (DeviceJobs), each returning plain values that are applied later
// on the window's thread, in the order the connection gives. The operator's questions (demo
// mode, the communication settings) come between sequences. A connection is asynchronous:
// connected() (or the completion given) tells when it finished; the busy counter is held from
// its start to its end, on every path. A connection asked for while one runs waits for it and
// runs next (two asked meanwhile run once).

#include "main/connection/connection_options.h"
#include "main/connection/controller_info.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

class ConnectionHost;
class ControllerChannel;
class ControllerConnection;
class DeviceMagr;

namespace backup {
class HotStandbyWatch;
}

// Holds the host's busy counter for a sequence that keeps this object: released by release()
// or when the object ends (a sequence dropped unfinished too); nothing once the connection
// itself is gone.
class ConnectionBusy {
public:
    explicit ConnectionBusy(ControllerConnection& connection);
    ~ConnectionBusy();
    ConnectionBusy(const ConnectionBusy&) = delete;
    ConnectionBusy& operator=(const ConnectionBusy&) = delete;
    void release();

private:
    QPointer<ControllerConnection> owner_;
};

class ControllerConnection : public QObject {
    Q_OBJECT
public:
    // How long after an unanswered read of the wall group set-up it is asked again.
    static constexpr int kGroupRetryMs = 5000;

    ControllerConnection(DeviceMagr& magr, ConnectionHost& host, ConnectionOptions options,
                         QObject* parent = nullptr);
    ~ControllerConnection() override;

    // Connects and reads back; `then` runs after connected(). With showSettings the operator
    // is offered the communication settings when no controller answers. Asked while a
    // connection runs, it runs after that one.
    void connectDevice(bool showSettings, std::function<void()> then = {});
    // Connects with the settings allowed, then reads the walls back; `then` after that.
    void reconnectDevice(std::function<void()> then = {});
    // Reads the windows of the walls back from the controller onto the canvases (nothing
    // offline); `then` after that.
    void readWallsBack(std::function<void()> then = {});
    // A connection runs (or waits to run).
    bool connecting() const { return running_; }
    // Opens the controller link from the settings; `done` gets the device manager's connected
    // flag (after the serial ports settled, for a serial link).
    void openControllerLink(std::function<void(bool)> done);
    // Reads the controller's wall configuration and applies it to the canvases; `done` gets
    // false when a short LED screen list cut it short.
    void applyDeviceConfig(std::function<void(bool)> done = {});
    // Reads the logo switch and whether channel logos are offered; `done` after it is applied.
    void readLogoState(std::function<void()> done = {});
    // The encoder-card button: shown for device kind 3 with IP encoder cards.
    void updateEncoderCardButton();
    // The status timer's tick: the hot-standby state in status panel 3, as the power relay
    // last reported it (read again now and then, without blocking).
    void statusTick();
    // The hot-standby state read from the relay at once (after the hot-standby dialogs).
    void readStandbyNow();
    // Reads of the relay for the status wait while a dialog talks to it.
    backup::HotStandbyWatch& standbyWatch() { return *standbyWatch_; }

    bool isGroupValid(int group) const;
    // Another user logged in: while the group set-up is unread he is told what he is shown.
    void userLoggedIn();
    // The wall groups the controller has, whoever is logged in (bit g: group g).
    int groupsPresent() const;
    int getDeviceGroupNo(int group) const;

    const ControllerInfo& info() const { return info_; }
    ControllerInfo& info() { return info_; }
    const ConnectionOptions& options() const { return options_; }
    DeviceMagr& deviceMagr() { return magr_; }
    ConnectionHost& host() { return host_; }

Q_SIGNALS:
    // A connection finished (online or offline).
    void connected();

private:
    struct Run;
    struct CardPass;
    using RunPtr = std::shared_ptr<Run>;
    struct Request {
        bool showSettings = false;
        std::vector<std::function<void()>> then;
    };

    // The card lists of one pass, then the device id when a list came (on the worker).
    static CardPass readCardPass(ControllerChannel& ch, CardPass pass);
    void start(Request request);
    // One pass of the card list loop: the link, the card lists and the device id.
    void startPass(const RunPtr& run);
    void readCardPassAfterOpen(const RunPtr& run);
    void passRead(const RunPtr& run, CardPass pass);
    // The rest of passRead, once the codec card list (read for an answering controller) is in.
    void passReadAfterCodecCards(const RunPtr& run, int result, bool showSettings);
    struct GroupsRead {
        bool unread = false;  // the controller did not answer the group set-up
        bool hasGroups = false;
        std::array<bool, kWallGroupCount> valid{};
        bool baseMaps = false;
    };
    // After the loop: the wall groups, the base maps, the LED wall flag.
    void readGroups(const RunPtr& run);
    // On the worker: the group set-up (what is `known` stays when it goes unanswered) and the
    // base maps.
    static GroupsRead readGroupSetup(ControllerChannel& ch, GroupsRead known, bool offline,
                                     int kind);
    // The groups read: the connection goes on with the walls.
    void groupsRead(const RunPtr& run, GroupsRead read, bool offline);
    // A line of a late answer: one to the group set-up read, while it is unread, sets the walls
    // up for the groups it tells.
    void groupSetupAnsweredLate(const QByteArray& text);
    // A read that got no answer takes what a late answer told, if one came.
    void takeLateGroups(GroupsRead& read) const;
    // Between connections: the walls and features are set up for the groups told.
    void setUpGroupsAgain(const GroupsRead& read);
    // Records whether the group set-up went unanswered, tells the operator when that changes
    // and asks again later while it does.
    void setGroupsUnread(bool unread);
    void tellGroupsUnread();
    void retryGroupSetup();
    void readWalls(const RunPtr& run);
    // The version, the logo switch, the scene format.
    void readFeatures(const RunPtr& run);
    // The output map and the input statuses; then the connection's end.
    void readStatus(const RunPtr& run);
    void finish(const RunPtr& run);
    void runEnded();
    // The operator chose demo mode.
    void enterDemoMode();
    void applySourceGroupWishes();
    void showStandbyStatus();
    // The controller's TCP connection stands again after it was lost.
    void linkRestored();

    DeviceMagr& magr_;
    ConnectionHost& host_;
    ConnectionOptions options_;
    ControllerInfo info_;
    backup::HotStandbyWatch* standbyWatch_ = nullptr;
    bool running_ = false;
    QTimer* groupRetry_ = nullptr;
    struct AnsweredGroups {
        bool hasGroups = false;
        std::array<bool, kWallGroupCount> valid{};
        QString controller;  // which controller told them (controllerIdentity())
    };
    // The controller the link settings name: its address and port or its serial port; a
    // hot-standby pair counts as one controller.
    QString controllerIdentity() const;
    std::optional<AnsweredGroups> answeredGroups_;  // as the controller last answered
    // The groups a late answer told while a connection ran (it goes on with them).
    std::optional<std::array<bool, kWallGroupCount>> lateGroups_;
    bool groupsUnreadTold_ = false;
    std::optional<Request> queued_;  // asked while a connection ran
    std::weak_ptr<Run> run_;
};

}  // namespace vx
