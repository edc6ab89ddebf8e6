#include "matrix_emulator/front_ends.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vx::matrixemu {

void answerBytes(MatrixEmulatorCore& core, Framer& framer, const QByteArray& bytes,
                 const QString& via, const std::function<void(const QByteArray&)>& write,
                 QObject* context) {
    const Framer::Result parts = framer.feed(bytes);
    if (!parts.noise.isEmpty())
        core.logLine(
            QStringLiteral("%1 <- noise %2").arg(via, QString::fromLatin1(parts.noise.toHex(' '))));
    for (const QByteArray& frame : parts.frames) {
        const QByteArray answer = core.handleFrame(frame, via);
        if (answer.isEmpty())
            continue;
        const auto send = [answer, write, split = core.faults.splitReplies, context] {
            if (!split || answer.size() < 2) {
                write(answer);
                return;
            }
            write(answer.left(answer.size() / 2));
            const QByteArray rest = answer.mid(answer.size() / 2);
            QTimer::singleShot(20, context, [write, rest] { write(rest); });
        };
        if (core.faults.delayMs > 0)
            QTimer::singleShot(core.faults.delayMs, context, send);
        else
            send();
    }
}

// --- UDP -------------------------------------------------------------------------------------

UdpFrontEnd::UdpFrontEnd(MatrixEmulatorCore& core, QObject* parent)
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

void UdpFrontEnd::readPending() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        const QHostAddress to = d.senderAddress();
        const quint16 toPort = quint16(d.senderPort());
        Framer framer;  // a datagram holds whole frames
        QPointer<QUdpSocket> socket(&socket_);
        answerBytes(
            core_, framer, d.data(), QStringLiteral("udp %1:%2").arg(to.toString()).arg(toPort),
            [socket, to, toPort](const QByteArray& bytes) {
                if (socket)
                    socket->writeDatagram(bytes, to, toPort);
            },
            this);
        const QByteArray rest = framer.flush();
        if (!rest.isEmpty())
            core_.logLine(
                QStringLiteral("udp <- incomplete %1").arg(QString::fromLatin1(rest.toHex(' '))));
    }
}

// --- TCP -------------------------------------------------------------------------------------

TcpFrontEnd::TcpFrontEnd(MatrixEmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), server_(this) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpFrontEnd::accept);
}

bool TcpFrontEnd::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (server_.listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("TCP %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(server_.errorString());
    return false;
}

void TcpFrontEnd::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        framers_.emplace(socket, std::make_unique<Framer>());
        const QString via = QStringLiteral("tcp %1:%2")
                                .arg(socket->peerAddress().toString())
                                .arg(socket->peerPort());
        core_.logLine(via + QStringLiteral(" connected"));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, via] {
            auto it = framers_.find(socket);
            if (it == framers_.end())
                return;
            QPointer<QTcpSocket> guard(socket);
            answerBytes(
                core_, *it->second, socket->readAll(), via,
                [guard](const QByteArray& bytes) {
                    if (guard && guard->state() == QAbstractSocket::ConnectedState)
                        guard->write(bytes);
                },
                socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            framers_.erase(socket);
            socket->deleteLater();
        });
    }
}

// --- Pseudo-terminal -------------------------------------------------------------------------

PtyFrontEnd::PtyFrontEnd(MatrixEmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core) {}

PtyFrontEnd::~PtyFrontEnd() {
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

bool PtyFrontEnd::open(QString* error) {
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("pseudo-terminal: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        master_ = slave_ = -1;
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = QString::fromLocal8Bit(name);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyFrontEnd::readMaster);
    return true;
}

void PtyFrontEnd::readMaster() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            answerBytes(
                core_, framer_, QByteArray(buffer, n), QStringLiteral("pty"),
                [this](const QByteArray& bytes) { writeMaster(bytes); }, this);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;  // EAGAIN: all read; EIO or 0: no reader right now
    }
}

void PtyFrontEnd::writeMaster(const QByteArray& bytes) {
    qsizetype done = 0;
    for (int tries = 0; done < bytes.size() && tries < 100; ++tries) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        else if (n < 0 && errno == EAGAIN)
            ::usleep(1000);
    }
}

}  // namespace vx::matrixemu
