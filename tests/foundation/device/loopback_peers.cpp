/*
 * Plays the device end of a UDP, TCP or pseudo-terminal link for tests. Each peer records what
 * arrives, hands it to its script and sends back every answer the script returns; without a script
 * it only records. UDP passes on whole datagrams, while the other two cut their byte stream into
 * frames ending in '>'. All of it runs from Qt signals, so a test has to keep the event loop
 * turning, which waitFor does.
 */
#include "foundation/device/loopback_peers.h"

#include "emulator_links/emulator_links.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <fcntl.h>
#include <unistd.h>

namespace vx::test {

// Keeps the word between '<' and the first comma, or '>' if there is none: "<rpm1,1>" is answered
// with "<rpm1,OK>".
QByteArrayList answerOk(const QByteArray& frame) {
    QByteArray word = frame;
    word.remove(0, word.indexOf('<') + 1);
    const qsizetype end = word.indexOf(',') >= 0 ? word.indexOf(',') : word.indexOf('>');
    word.truncate(end);
    return {'<' + word + ",OK>"};
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that is already true succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

namespace {

// Cuts complete frames off the front of a byte stream.
QByteArrayList takeFrames(QByteArray& pending) {
    QByteArrayList out;
    // From "<a><b" this takes "<a>" and leaves "<b" in pending until its end arrives.
    for (qsizetype end = pending.indexOf('>'); end >= 0; end = pending.indexOf('>')) {
        out.append(pending.left(end + 1));
        pending.remove(0, end + 1);
    }
    return out;
}

}  // namespace

UdpPeer::UdpPeer(PeerScript script, const QHostAddress& address, quint16 port)
    : socket_(new QUdpSocket(this)), script_(std::move(script)) {
    socket_->bind(address, port);
    connect(socket_, &QUdpSocket::readyRead, this, [this] {
        // Drained completely, since Qt may not signal again while a datagram is left unread.
        while (socket_->hasPendingDatagrams()) {
            const QNetworkDatagram d = socket_->receiveDatagram();
            lastAddress_ = d.senderAddress();
            lastPort_ = quint16(d.senderPort());
            received.append(d.data());
            if (script_) {
                for (const QByteArray& answer : script_(d.data()))
                    socket_->writeDatagram(answer, lastAddress_, lastPort_);
            }
        }
    });
}

quint16 UdpPeer::port() const {
    return socket_->localPort();
}

// Needs a datagram to have arrived first, as only that sets the address and port used here.
void UdpPeer::sendToLast(const QByteArray& data) {
    socket_->writeDatagram(data, lastAddress_, lastPort_);
}

TcpPeer::TcpPeer(PeerScript script) : server_(new QTcpServer(this)), script_(std::move(script)) {
    // Port 0 lets the system pick a free one, so tests must ask port() for it.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            ++connections;
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                pending_ += s->readAll();
                for (const QByteArray& frame : takeFrames(pending_)) {
                    received.append(frame);
                    if (script_) {
                        for (const QByteArray& answer : script_(frame)) {
                            s->write(answer);
                            s->flush();
                        }
                    }
                }
            });
        }
    });
}

quint16 TcpPeer::port() const {
    return server_->serverPort();
}

PtyPeer::PtyPeer(PeerScript script) : script_(std::move(script)) {
    const std::optional<emulinks::RawPty> pty = emulinks::openRawPty();
    if (!pty)
        return;
    master_ = pty->master;
    slave_ = pty->slave;
    devicePath_ = pty->slavePath;
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyPeer::onReadable);
}

PtyPeer::~PtyPeer() {
    // The notifier is a child object and outlives this body, so it is switched off before its
    // descriptor is closed.
    if (notifier_)
        notifier_->setEnabled(false);
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

void PtyPeer::write(const QByteArray& data) {
    qsizetype done = 0;
    // A write may take only part of the data, so it goes on from there, pausing 1 ms when nothing
    // was taken; after 100 tries the rest is not sent.
    for (int tries = 0; done < data.size() && tries < 100; ++tries) {
        const ssize_t n = ::write(master_, data.constData() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else
            QThread::msleep(1);
    }
}

void PtyPeer::onReadable() {
    char buf[4096];
    // Reads until nothing is left, which relies on the master descriptor being non-blocking.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        bytes.append(buf, n);
        pending_.append(buf, n);
    }
    for (const QByteArray& frame : takeFrames(pending_)) {
        received.append(frame);
        if (script_) {
            for (const QByteArray& answer : script_(frame))
                write(answer);
        }
    }
}

}  // namespace vx::test
