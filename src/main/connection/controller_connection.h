#pragma once
// Binds the console to one wall controller: opens the link from the settings, identifies the
// controller (card list, device kind, device id), switches to the controller's own data
// folder, reads its wall configuration back onto the canvases and decides whether the
// console works offline (demo). Runs on the user-interface thread; the device reads block
// in the order the sequence gives while the device manager keeps the user interface alive,
// and the busy counter is held for the whole connection.

#include "main/connection/connection_options.h"
#include "main/connection/controller_info.h"

#include <QObject>
#include <QString>

namespace vx {

class ConnectionHost;
class DeviceMagr;

namespace backup {
class HotStandbyWatch;
}

class ControllerConnection : public QObject {
    Q_OBJECT
public:
    ControllerConnection(DeviceMagr& magr, ConnectionHost& host, ConnectionOptions options,
                         QObject* parent = nullptr);

    // Connects and reads back. With showSettings the operator is
    // offered the communication settings when no controller answers.
    void connectDevice(bool showSettings);
    // Connects with the settings allowed, then reads the walls back.
    void reconnectDevice();
    // Opens the controller link from the settings; the device manager's connected flag.
    bool openControllerLink();
    // Applies the wall configuration to the canvases; false when a short LED screen list
    // cut it short.
    bool applyDeviceConfig();
    // The logo switch and whether channel logos are offered.
    void readLogoState();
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
    // The card list read of one pass; 0 when no controller answered.
    int readCardLists();
    // After a card list was read: the device id, the device folder and the codec cards.
    void identifyDevice();
    // The operator chose demo mode.
    void enterDemoMode();
    void applySourceGroupWishes();
    void showStandbyStatus();

    DeviceMagr& magr_;
    ConnectionHost& host_;
    ConnectionOptions options_;
    ControllerInfo info_;
    backup::HotStandbyWatch* standbyWatch_ = nullptr;
};

}  // namespace vx
