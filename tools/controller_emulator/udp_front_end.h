#pragma once
// The controller's UDP port: every datagram is read as frames; each answer goes back to
// the address and port the datagram came from, one frame per datagram unless a fault
// says otherwise.

#include "controller_emulator/emulator_core.h"
#include "controller_emulator/reply_writer.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <map>

namespace vx::emu {

class UdpFrontEnd : public QObject {
    Q_OBJECT
public:
    UdpFrontEnd(EmulatorCore& core, QObject* parent = nullptr);

    bool bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return socket_.localPort(); }
    // Sends bytes to every peer that has sent a frame so far.
    void sendToPeers(const QByteArray& bytes);

private:
    void readPending();
    ReplyWriter& writerFor(const QHostAddress& address, quint16 port);

    EmulatorCore& core_;
    QUdpSocket socket_;
    std::map<std::pair<QString, quint16>, ReplyWriter*> writers_;
};

}  // namespace vx::emu
