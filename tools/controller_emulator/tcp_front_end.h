#pragma once
// The controller's TCP port: each connection is a byte stream cut into frames (several
// frames in one read, or one frame over several reads); answers go back on the same
// connection.

#include "controller_emulator/emulator_core.h"
#include "controller_emulator/frame_splitter.h"
#include "controller_emulator/reply_writer.h"
#include "emulator_links/emulator_links.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <memory>

namespace vx::emu {

class TcpFrontEnd : public QObject {
    Q_OBJECT
public:
    TcpFrontEnd(EmulatorCore& core, QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return port_.port(); }
    int connectionCount() const { return int(connections_.size()); }
    void sendToPeers(const QByteArray& bytes);

private:
    struct Connection {
        FrameSplitter splitter;
        ReplyWriter* writer = nullptr;
        QString peer;  // "address:port"
    };

    void read(QTcpSocket* socket, const QByteArray& bytes);

    EmulatorCore& core_;
    emulinks::TcpPort port_;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
};

}  // namespace vx::emu
