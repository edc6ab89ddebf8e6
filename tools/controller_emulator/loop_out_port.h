#pragma once
// The controller's forward port (UDP and TCP on one port number): bytes that arrive there
// are meant for the devices behind the controller's loop-out serial port. They are
// recorded as they come; a device answer configured for exactly those bytes goes back to
// the sender (after the core's loop-out delay, as a device that was stopped a moment).

#include "controller_emulator/emulator_core.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>

#include <functional>

namespace vx::emu {

class LoopOutPort : public QObject {
    Q_OBJECT
public:
    LoopOutPort(EmulatorCore& core, QObject* parent = nullptr);

    // Port 0 picks a free number that both UDP and TCP can use.
    bool open(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return server_.serverPort(); }

private:
    void readDatagrams();
    void readDatagram(const QNetworkDatagram& datagram);
    void accept();
    // Runs `write` now or after the core's loop-out delay.
    void answerAfterDelay(std::function<void()> write);

    EmulatorCore& core_;
    QUdpSocket udp_;
    QTcpServer server_;
};

}  // namespace vx::emu
