#pragma once
// The console's matrix layer without widgets: which matrix kinds are in use, their port
// names and cascade links, manual switching, batch switching, the keypad of a matrix that
// is driven by its own keys, and renaming ports. The panels show it; the main window hands
// it the settings, the device file and the link to the devices.

#include "drivers/matrix/matrix_state.h"
#include "drivers/matrix/remote_keys.h"
#include "foundation/services/matrix_driver.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vx {
class CmdList;
class DeviceMagr;
class EncryptIniFile;
struct RegisteredText;
}  // namespace vx

namespace vx::matrix {

class MatrixDriver;

// The texts the matrix layer tells the operator.
std::span<const RegisteredText> matrixConsoleTexts();
// A switch the matrix left unanswered and answered later: that input is on that output
// (`made`), or the matrix refused it and the output kept what it showed.
QString lateSwitchText(const QString& input, const QString& output, bool made = true);

// What the matrix layer uses of the device manager. Every send is a queued exchange: the
// call returns at once and its completion runs later (never inside the call for the device
// manager; a stand-in may run it at once). Once `receiver` is gone nothing more is sent for
// that call and its completion does not run.
class MatrixPort {
public:
    virtual ~MatrixPort() = default;
    // Switches a route through the kind's driver; `done(0)` when sent. The input is raised by
    // the link's first input port here. False, `why` told and `done` never run, when nothing
    // goes out (no driver, the driver refused the route).
    virtual bool switchMatrix(ComType kind, quint8 code, const MatrixRoute& route,
                              QObject* receiver, std::function<void(int)> done, QString* why) = 0;
    // Sends commands to the kind's link, one after another, each waiting for the device's
    // answer; `done(outcome)`: 0 when every command went out, -1 when one did not,
    // DeviceMagr::kDeviceUnanswered when a matrix that answers its commands left one
    // unanswered.
    virtual void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                                    std::function<void(int)> done) = 0;
    // The commands of matrix switches, as sendDeviceCommands; `routes` are what they make
    // (input as the operator numbers it, output). A port that can match a matrix's late
    // answer to them tells it as the device manager's matrixSwitchAnsweredLate.
    virtual void sendSwitchCommands(const QByteArrayList& commands, ComType kind,
                                    std::vector<std::pair<int, int>> /*routes*/,
                                    QObject* receiver, std::function<void(int)> done) {
        sendDeviceCommands(commands, kind, receiver, std::move(done));
    }
    // Sends a line of hexadecimal text to a device's link; `done(0)` when sent.
    virtual void sendHex(const QByteArray& hexText, ComType device, QObject* receiver,
                         std::function<void(int)> done) = 0;
    // Runs `done` after `ms` milliseconds, the window's events running meanwhile.
    virtual void pause(int ms, QObject* receiver, std::function<void()> done) = 0;
    virtual bool isBusy() const = 0;
    // The most bytes one send to the device's link can carry; 0 when none is known.
    virtual int sendLimit(ComType /*device*/) const { return 0; }
};

// The device manager as the matrix layer's port.
class DeviceMagrMatrixPort final : public MatrixPort {
public:
    explicit DeviceMagrMatrixPort(DeviceMagr& magr) : magr_(magr) {}
    bool switchMatrix(ComType kind, quint8 code, const MatrixRoute& route, QObject* receiver,
                      std::function<void(int)> done, QString* why) override;
    void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                            std::function<void(int)> done) override;
    void sendSwitchCommands(const QByteArrayList& commands, ComType kind,
                            std::vector<std::pair<int, int>> routes, QObject* receiver,
                            std::function<void(int)> done) override;
    void sendHex(const QByteArray& hexText, ComType device, QObject* receiver,
                 std::function<void(int)> done) override;
    void pause(int ms, QObject* receiver, std::function<void()> done) override;
    bool isBusy() const override;

private:
    DeviceMagr& magr_;
};

class MatrixConsole : public QObject {
    Q_OBJECT
public:
    struct Environment {
        MatrixSettingsOf settings;
        // The connected controller's device file (port names, link states); null offline.
        std::function<EncryptIniFile*()> deviceFile;
        // The main settings file (keypad parameter values).
        std::function<EncryptIniFile*()> configFile;
        // Operator messages (error boxes).
        std::function<void(const QString&)> showError;
        // Whether the current user may rename ports (administrators).
        std::function<bool()> mayRename;
        // The edition's SupportMatrixDirect option (keypad and manual switching).
        std::function<bool()> supportDirect;
    };

    MatrixConsole(Environment env, MatrixPort& port, QObject* parent = nullptr);
    ~MatrixConsole() override;

    // Re-reads names and links (after a connection, the settings dialog, a rename).
    void reload();
    // Re-creates the driver objects; false when a valid kind got none (the operator is told
    // "矩阵信息配置错误，请与技术支持联系！").
    bool reloadDrivers();

    bool isEnabled(ComType kind) const;
    // A kind whose driver exists and is in use.
    bool isReady(ComType kind) const;
    // Kinds 1..11 in use, in kind order (the input panel leaves the audio matrix out).
    QList<ComType> validKinds(bool withAudio) const;
    QStringList inputNames(ComType kind) const { return names_.inputs(kind); }
    QStringList outputNames(ComType kind) const { return names_.outputs(kind); }
    QList<MatrixLinkStatus> links(ComType kind) const { return links_.links(kind); }
    bool isPortListed(ComType kind, int port) const;

    // Routes a matrix input to an output (both 1-based) with the kind's code; the device
    // manager raises the input by the first input port. False (the operator told why) when
    // nothing goes out (no driver, the driver refused the route). True means the switch is
    // under way: its commands go out through the port as queued exchanges, in the order
    // asked, and the operator is told then if they could not be sent. busyChanged() tells
    // while switches are built or sent; nothing is sent for this console once it is gone.
    //
    // A driver that builds its commands later (a user-written protocol) is asked without
    // waiting, and true means the switch is under way: its commands go out when they come,
    // in the order asked, each route told through switched() once its commands went out, and
    // the operator is told of a failure then. busyChanged() tells while such switches wait.
    bool route(ComType kind, int input, int output, bool avSync = false, bool report = true);
    // Switches inputs[k] to outputs[k]: in commands of up to the driver's switches per
    // command when it takes several (inputs raised by the link's first input port, each
    // route told through switched() once its command went out), else one route at a time
    // through the port (which tells its own routes). With a driver that builds later, as
    // route() says; the operator hears of the first failure once, when every command went out
    // or failed. False when a route was refused at once.
    bool batchSwitch(ComType kind, std::span<const int> inputs, std::span<const int> outputs);
    // Switches or commands still being built or sent.
    bool isBusy() const { return waiting_ > 0; }
    // Selects output `port` on a matrix that needs it before it is switched (a matrix driven
    // by its own keys): its driver's commands go out one by one (true: under way). False,
    // with nothing sent,
    // for a kind without a driver, a driver that needs no selection or a port below 1.
    bool selectOutput(ComType kind, int port);
    // Records a switch the device manager made (front matrices keep their link states).
    void recordSwitch(ComType kind, int input, int output);

    // Renames a port (administrators only; others are told they may not); saves and reloads.
    bool renameInput(ComType kind, int input, const QString& name);
    bool renameOutput(ComType kind, int output, const QString& name);
    bool setInputNames(ComType kind, const QStringList& names);

    // --- Keypad ------------------------------------------------------------------------------
    // The first kind 1..11 whose driver has a keypad, when the edition switches matrices on.
    std::optional<ComType> keypadKind() const;
    // A new keypad of that kind's driver with the stored parameter values; null when none.
    std::unique_ptr<RemoteCtrl> buildKeypad() const;
    // Sends the driver's commands for a key: action 0 pressed, 1 released, 2 clicked. A key
    // that arrives while an earlier one is still being sent goes out after it, in order
    // (true: under way); false when the driver had no commands.
    bool sendKey(const RemoteCtrl& keypad, const RemoteKey& key, int action);
    // Stores a parameter's new value ("RemoteCtrlParams").
    void setParam(RemoteParam& param, int value);

Q_SIGNALS:
    // Names, links or kinds changed: the panels rebuild.
    void changed();
    // A front matrix's link now carries another input: captions follow.
    void linksChanged();
    // A route of a multi-switch command, or of a switch whose commands were built later, went
    // out to the matrix (input as numbered on the console).
    void switched(ComType kind, int input, int output);
    // Switches wait for their commands (true), or none does any more (false): the window
    // shows it is busy meanwhile.
    void busyChanged(bool busy);

private:
    bool mayRename() const;
    void saveNames();
    // Asks a driver that builds later for the switches inputs[k] -> outputs[k].
    void switchLater(MatrixDriver& driver, ComType kind, std::span<const int> inputs,
                     std::span<const int> outputs, bool avSync, bool report);
    void holdBusy(bool hold);
    // route() for a driver that builds at once; `done(error)` (empty: sent) runs once the
    // commands went out or failed, also at once when nothing goes out (then false).
    bool routeThen(ComType kind, int input, int output, bool avSync,
                   std::function<void(const QString&)> done);
    // Hands the commands to the port, busy until they went out; `done(every one sent)`.
    // `routes`: what the commands switch, when they are switches (see sendSwitchCommands).
    void sendCommands(const CmdList& list, ComType kind, std::function<void(int)> done,
                      std::vector<std::pair<int, int>> routes = {});

    Environment env_;
    MatrixPort& port_;
    MatrixPortNames names_;
    MatrixLinks links_;
    // Switches and commands being built or sent.
    int waiting_ = 0;
};

}  // namespace vx::matrix
