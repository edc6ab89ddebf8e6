/*
 * Serves the emulator core over UDP, cutting each datagram into frames and answering its sender.
 * Normal answers go through one lasting ReplyWriter per peer, and the same table of writers is the
 * list sendToPeers walks. Plans that ask for a stranger bypass it and leave from a second socket,
 * once or on a timer.
 */
#include "controller_emulator/udp_front_end.h"

#include "controller_emulator/frame_splitter.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vx::emu {

UdpFrontEnd::UdpFrontEnd(EmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), port_(this), socket_(port_.socket()) {
    port_.received = [this](const QByteArray& data, const QHostAddress& address, quint16 port) {
        // The callback may run later, so it copies the data and sender and checks that this object
        // still exists.
        core_.whenRunning([self = QPointer(this), data, address, port] {
            if (self)
                self->read(data, address, port);
        });
    };
}

bool UdpFrontEnd::bind(const QHostAddress& address, quint16 port, QString* error) {
    return port_.bind(address, port, error);
}

void UdpFrontEnd::sendToPeers(const QByteArray& bytes) {
    for (auto& [peer, writer] : writers_)
        writer->sendNow(bytes);
}

namespace {

QString peerText(const QHostAddress& address, quint16 port) {
    return QHostAddress(address.toIPv4Address()).toString() + u':' + QString::number(port);
}

}  // namespace

void UdpFrontEnd::read(const QByteArray& data, const QHostAddress& address, quint16 port) {
    // A frame cut off at the end of a datagram is lost with this splitter; the next datagram does
    // not complete it.
    FrameSplitter splitter;  // a datagram stands alone
    const auto parts = splitter.feed(data);
    for (const QByteArray& body : parts.frames) {
        core_.logFrame(u"rx", u"udp", peerText(address, port), QByteArray('<' + body + '>'));
        const ReplyPlan plan = core_.handleFrame(body, Transport::Udp);
        // A negative value means a normal answer, 0 one stranger answer, and a positive value a
        // repeat interval in milliseconds.
        if (plan.strangerEveryMs >= 0)
            sendFromStranger(plan, address, port);
        else
            writerFor(address, port).send(plan);
    }
}

void UdpFrontEnd::sendFromStranger(const ReplyPlan& plan, const QHostAddress& address,
                                   quint16 port) {
    if (!stranger_) {
        stranger_ = new QUdpSocket(this);
        // Port 0 lets the system choose a free port. The socket is made once, so later stranger
        // answers come from the same port.
        stranger_->bind(socket_.localAddress(), 0);
    }
    QByteArrayList datagrams;
    for (const OutgoingWrite& w : plan.writes)
        datagrams.append(w.bytes);
    // Captures copies, because the timer calls it after the plan and the address references are
    // gone.
    auto send = [this, datagrams, address, port] {
        for (const QByteArray& d : datagrams) {
            core_.logFrame(u"tx", u"stranger", peerText(address, port), d);
            stranger_->writeDatagram(d, address, port);
        }
    };
    send();
    if (plan.strangerEveryMs <= 0)
        return;
    auto* timer = new QTimer(this);
    timer->setInterval(plan.strangerEveryMs);
    // One send has already happened, so the timer does the rest: a total of 5 would leave 4 ticks.
    // The count is shared because the slot's lambda cannot change its own copies.
    auto left = std::make_shared<int>(FaultRule::kStrangerRepeats - 1);
    connect(timer, &QTimer::timeout, this, [timer, left, send] {
        send();
        // deleteLater, since the timer is still emitting its signal here.
        if (--*left <= 0)
            timer->deleteLater();
    });
    timer->start();
}

quint16 UdpFrontEnd::strangerPort() const {
    return stranger_ ? stranger_->localPort() : 0;
}

// Finds the writer by address text and port, or makes it on first use. Two ports on one host are
// two peers, each with its own writer.
ReplyWriter& UdpFrontEnd::writerFor(const QHostAddress& address, quint16 port) {
    const auto key = std::make_pair(address.toString(), port);
    auto it = writers_.find(key);
    if (it == writers_.end()) {
        auto* writer = new ReplyWriter(
            [this, address, port](const QByteArray& bytes) {
                core_.logFrame(u"tx", u"udp", peerText(address, port), bytes);
                socket_.writeDatagram(bytes, address, port);
            },
            this);
        it = writers_.emplace(key, writer).first;
    }
    return *it->second;
}

}  // namespace vx::emu
