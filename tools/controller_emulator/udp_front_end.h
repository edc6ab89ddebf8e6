#pragma once
// The controller's UDP port: every datagram is read as frames; each answer goes back to
// the address and port the datagram came from, one frame per datagram (a burst fault may
// put many unrelated frames into one). The stranger fault answers from a second socket on
// another port instead.

#include "controller_emulator/emulator_core.h"
#include "controller_emulator/reply_writer.h"
#include "emulator_links/emulator_links.h"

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
    quint16 port() const { return port_.port(); }
    // Sends bytes to every peer that has sent a frame so far.
    void sendToPeers(const QByteArray& bytes);
    // The stranger's port (0 before the stranger fault was first used).
    quint16 strangerPort() const;

private:
    void read(const QByteArray& data, const QHostAddress& address, quint16 port);
    void sendFromStranger(const ReplyPlan& plan, const QHostAddress& address, quint16 port);
    ReplyWriter& writerFor(const QHostAddress& address, quint16 port);

    EmulatorCore& core_;
    emulinks::UdpPort port_;
    QUdpSocket& socket_;              // the port's socket
    QUdpSocket* stranger_ = nullptr;  // child
    std::map<std::pair<QString, quint16>, ReplyWriter*> writers_;
};

}  // namespace vx::emu
