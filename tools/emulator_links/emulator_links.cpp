/*
 * Carries bytes between the Qt event loop and three kinds of endpoint, and hands what arrives to
 * callbacks that the owner sets. The pseudo-terminal works on plain file descriptors watched by a
 * notifier, while TCP and UDP use Qt's own sockets. Each callback is tested when its event comes,
 * so input without a receiver is read and dropped. Opening, listening and binding return false on
 * failure and fill the error text only if the caller gave a place for it.
 */
#include "emulator_links/emulator_links.h"

#include <QNetworkDatagram>
#include <QTcpSocket>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vx::emulinks {

// --- Pseudo-terminal -------------------------------------------------------------------------

PtyPort::PtyPort(QObject* parent) : QObject(parent) {}

PtyPort::~PtyPort() {
    close();
}

std::optional<RawPty> openRawPty() {
    char name[256] = {};
    termios raw{};
    // Raw mode turns off echo, line editing and the translation of line ends, so binary frames
    // pass unchanged.
    cfmakeraw(&raw);
    RawPty pty;
    if (::openpty(&pty.master, &pty.slave, name, &raw, nullptr) != 0)
        return std::nullopt;
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    ::fcntl(pty.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(pty.slave, F_SETFD, FD_CLOEXEC);
    pty.slavePath = QString::fromLocal8Bit(name);
    return pty;
}

bool PtyPort::open(QString* error) {
    const std::optional<RawPty> pty = openRawPty();
    if (!pty) {
        if (error)
            *error = QStringLiteral("pseudo-terminal: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // With both at -1, a later write or close does nothing.
        master_ = slave_ = -1;
        return false;
    }
    master_ = pty->master;
    slave_ = pty->slave;
    slavePath_ = pty->slavePath;
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyPort::readMaster);
    return true;
}

// Reads until the terminal is empty, which needs the non-blocking master: otherwise the last read
// would hang the event loop. Data comes in pieces of at most 4096 bytes that need not match
// frames, so the receiver has to join them.
void PtyPort::readMaster() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            if (received)
                received(QByteArray(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;  // EAGAIN: all read; EIO or 0: no reader right now
    }
}

void PtyPort::write(const QByteArray& bytes) {
    qsizetype done = 0;
    // Each write call counts as a try, and a full terminal costs a sleep of 1 ms, so a side that
    // does not read holds the caller for roughly 100 ms. What is left then is dropped.
    for (int tries = 0; master_ >= 0 && done < bytes.size() && tries < 100; ++tries) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        else if (n < 0 && errno == EAGAIN)
            ::usleep(1000);
    }
}

void PtyPort::close() {
    // The notifier goes first, so that it never watches a descriptor that is closed or whose
    // number was given out again.
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

// --- TCP -------------------------------------------------------------------------------------

TcpPort::TcpPort(QObject* parent) : QObject(parent), server_(this) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpPort::accept);
}

bool TcpPort::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (server_.listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("TCP %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(server_.errorString());
    return false;
}

void TcpPort::accept() {
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        const QString peer =
            socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
        // Told before readyRead is connected, so the owner knows the socket before its first bytes
        // arrive.
        if (connected)
            connected(socket, peer);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->readAll();
            if (received)
                received(socket, bytes);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (closed)
                closed(socket);
            // Not deleted at once, because this runs inside a signal of that same socket.
            socket->deleteLater();
        });
    }
}

// --- UDP -------------------------------------------------------------------------------------

UdpPort::UdpPort(QObject* parent) : QObject(parent), socket_(this) {
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpPort::readPending);
}

bool UdpPort::bind(const QHostAddress& address, quint16 port, QString* error) {
    // With port 0 the system picks a free one, which port() then reports.
    if (socket_.bind(address, port))
        return true;
    if (error)
        *error = QStringLiteral("UDP %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(socket_.errorString());
    return false;
}

void UdpPort::send(const QByteArray& bytes, const QHostAddress& to, quint16 port) {
    socket_.writeDatagram(bytes, to, port);
}

void UdpPort::readPending() {
    // Reads all that wait: Qt does not signal readyRead again while an earlier datagram is still
    // unread. Each datagram is reported by itself, so its bounds are kept.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        if (received)
            received(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

}  // namespace vx::emulinks
