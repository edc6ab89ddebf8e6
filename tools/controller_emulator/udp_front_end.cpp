#include "controller_emulator/udp_front_end.h"

#include "controller_emulator/frame_splitter.h"

#include <QNetworkDatagram>

namespace vx::emu {

UdpFrontEnd::UdpFrontEnd(EmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), socket_(this) {
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpFrontEnd::readPending);
}

bool UdpFrontEnd::bind(const QHostAddress& address, quint16 port, QString* error) {
    if (socket_.bind(address, port))
        return true;
    if (error)
        *error = QStringLiteral("UDP %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(socket_.errorString());
    return false;
}

void UdpFrontEnd::sendToPeers(const QByteArray& bytes) {
    for (auto& [peer, writer] : writers_)
        writer->sendNow(bytes);
}

void UdpFrontEnd::readPending() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        if (!datagram.isValid())
            continue;
        FrameSplitter splitter;  // a datagram stands alone
        const auto parts = splitter.feed(datagram.data());
        for (const QByteArray& body : parts.frames) {
            writerFor(datagram.senderAddress(), quint16(datagram.senderPort()))
                .send(core_.handleFrame(body));
        }
    }
}

ReplyWriter& UdpFrontEnd::writerFor(const QHostAddress& address, quint16 port) {
    const auto key = std::make_pair(address.toString(), port);
    auto it = writers_.find(key);
    if (it == writers_.end()) {
        auto* writer = new ReplyWriter(
            [this, address, port](const QByteArray& bytes) {
                socket_.writeDatagram(bytes, address, port);
            },
            this);
        it = writers_.emplace(key, writer).first;
    }
    return *it->second;
}

}  // namespace vx::emu
