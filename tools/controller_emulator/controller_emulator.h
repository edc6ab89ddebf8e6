#pragma once
// The wall-controller emulator as one object: the core with its state, command table and
// faults, and the front ends it was started with (UDP, TCP, the forward port for devices
// behind the controller, a pseudo-terminal). Tests start it on 127.0.0.1 with port 0 and
// read the chosen ports back; the `controller-emulator` program wraps it.
//
// Everything runs on the thread that owns the object, through its event loop: a test that
// talks to it from the same thread must keep the event loop turning while it waits.

#include "controller_emulator/emulator_core.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <optional>

namespace vx::emu {

class UdpFrontEnd;
class TcpFrontEnd;
class PtyFrontEnd;
class LoopOutPort;

struct EmulatorOptions {
    QHostAddress bindAddress = QHostAddress::LocalHost;
    std::optional<quint16> udpPort;      // the controller's UDP port; 0 picks a free one
    std::optional<quint16> tcpPort;      // the controller's TCP port
    std::optional<quint16> forwardPort;  // UDP and TCP for devices behind the controller
    bool pty = false;                    // a pseudo-terminal as the controller's serial port
};

class ControllerEmulator : public QObject {
    Q_OBJECT
public:
    explicit ControllerEmulator(ControllerState state, QObject* parent = nullptr);
    ~ControllerEmulator() override;

    // Opens the front ends the options name; on failure none stays open and error says why.
    bool start(const EmulatorOptions& options, QString* error = nullptr);
    void stop();

    // Ports and path actually in use (0 or empty when not started).
    quint16 udpPort() const;
    quint16 tcpPort() const;
    quint16 forwardPort() const;
    // The port the stranger fault sends from (0 before it was used).
    quint16 strangerPort() const;
    // Connections open on the controller's TCP port now.
    int tcpConnections() const;
    QString ptyPath() const;
    QHostAddress bindAddress() const { return bindAddress_; }
    // "controller-emulator ready udp=127.0.0.1:5000 tcp=... forward=... pty=... id=...".
    QString readyLine() const;

    ControllerState& state() { return core_.state(); }
    const ControllerState& state() const { return core_.state(); }
    FaultPlan& faults() { return core_.faults(); }
    EmulatorCore& core() { return core_; }
    // Every frame received and sent, one line each (see EmulatorCore::setFrameLog).
    void setFrameLog(FrameLog log) { core_.setFrameLog(std::move(log)); }

    int frameCount(const QString& word) const { return core_.frameCount(word); }
    int totalFrames() const { return core_.totalFrames(); }
    QList<QByteArray> receivedFrames() const { return core_.receivedFrames(); }
    void resetCounters() { core_.resetCounters(); }
    QList<LoopOutRecord> loopOutTraffic() const { return core_.loopOutTraffic(); }

    // Sends an unsolicited frame (such as a card report) to every peer that has talked to
    // the controller: UDP senders, open TCP connections and the serial line.
    void sendUnsolicited(const QString& line);

private:
    EmulatorCore core_;
    QHostAddress bindAddress_;
    UdpFrontEnd* udp_ = nullptr;
    TcpFrontEnd* tcp_ = nullptr;
    LoopOutPort* forward_ = nullptr;
    PtyFrontEnd* pty_ = nullptr;
};

}  // namespace vx::emu
