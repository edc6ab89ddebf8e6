/*
 * Runs one emulated controller behind up to four front ends: UDP, TCP, a forward port and a
 * pseudo-terminal. They are built on the same core_, so a change made through one shows in the
 * others. start creates those the options ask for, and a null pointer marks one that is not
 * running.
 */
#include "controller_emulator/controller_emulator.h"

#include "controller_emulator/loop_out_port.h"
#include "controller_emulator/pty_front_end.h"
#include "controller_emulator/tcp_front_end.h"
#include "controller_emulator/udp_front_end.h"

namespace vx::emu {

ControllerEmulator::ControllerEmulator(ControllerState state, QObject* parent)
    : QObject(parent), core_(std::move(state)) {}

ControllerEmulator::~ControllerEmulator() {
    // Deletes the front ends while core_, which they were given, still exists.
    stop();
}

bool ControllerEmulator::start(const EmulatorOptions& options, QString* error) {
    // Makes a second start replace the first instead of leaking its front ends.
    stop();
    bindAddress_ = options.bindAddress;
    bool ok = true;
    if (options.udpPort) {
        udp_ = new UdpFrontEnd(core_, this);
        ok = udp_->bind(options.bindAddress, *options.udpPort, error);
    }
    if (ok && options.tcpPort) {
        tcp_ = new TcpFrontEnd(core_, this);
        ok = tcp_->listen(options.bindAddress, *options.tcpPort, error);
    }
    if (ok && options.forwardPort) {
        forward_ = new LoopOutPort(core_, this);
        ok = forward_->open(options.bindAddress, *options.forwardPort, error);
    }
    if (ok && options.pty) {
        pty_ = new PtyFrontEnd(core_, this);
        ok = pty_->open(error);
    }
    // One failure undoes the whole start: if TCP cannot listen, the UDP front end already bound is
    // closed too.
    if (!ok)
        stop();
    return ok;
}

void ControllerEmulator::stop() {
    delete udp_;
    delete tcp_;
    delete forward_;
    delete pty_;
    // Cleared so that a repeated stop is harmless and the port getters return 0.
    udp_ = nullptr;
    tcp_ = nullptr;
    forward_ = nullptr;
    pty_ = nullptr;
}

quint16 ControllerEmulator::udpPort() const {
    return udp_ ? udp_->port() : 0;
}

quint16 ControllerEmulator::tcpPort() const {
    return tcp_ ? tcp_->port() : 0;
}

int ControllerEmulator::tcpConnections() const {
    return tcp_ ? tcp_->connectionCount() : 0;
}

quint16 ControllerEmulator::forwardPort() const {
    return forward_ ? forward_->port() : 0;
}

quint16 ControllerEmulator::strangerPort() const {
    return udp_ ? udp_->strangerPort() : 0;
}

QString ControllerEmulator::ptyPath() const {
    return pty_ ? pty_->slavePath() : QString();
}

QString ControllerEmulator::readyLine() const {
    QString line = QStringLiteral("controller-emulator ready");
    const QString host = bindAddress_.toString();
    if (udp_)
        line += QStringLiteral(" udp=%1:%2").arg(host).arg(udpPort());
    if (tcp_)
        line += QStringLiteral(" tcp=%1:%2").arg(host).arg(tcpPort());
    if (forward_)
        line += QStringLiteral(" forward=%1:%2").arg(host).arg(forwardPort());
    if (pty_)
        line += QStringLiteral(" pty=%1").arg(ptyPath());
    line += QStringLiteral(" id=%1").arg(state().id);
    return line;
}

void ControllerEmulator::sendUnsolicited(const QString& line) {
    // Framed once and sent unchanged through the three front ends below; the forward port gets
    // nothing.
    const QByteArray bytes = EmulatorCore::frame(line);
    if (udp_)
        udp_->sendToPeers(bytes);
    if (tcp_)
        tcp_->sendToPeers(bytes);
    if (pty_)
        pty_->sendToPeers(bytes);
}

}  // namespace vx::emu
