/*
 * Gives one emulated panel wall its ways in: UDP sockets, a TCP server, a pseudo-terminal and an
 * HTTP route, opened by start() as the options ask. A UDP datagram is one frame, while TCP and
 * pseudo-terminal bytes are first cut up by PanelWall::splitStream. These frames meet in
 * process(), which heeds the stop gate, lets the wall act, logs, and hands an answer to a callback
 * that knows the way back. HTTP requests go straight to handleBarcoAction, so the stop gate, drop
 * count and reply delay do not touch them.
 */
#include "panel_emulator/panel_emulator.h"

#include "panel_emulator/panel_families.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vx::emu {
namespace {

QString hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

}  // namespace

// wall_ reads options_, not the parameter, which has been moved from by then; options_ must
// therefore stay declared before wall_ in the class.
PanelEmulator::PanelEmulator(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), wall_(options_.rows, options_.cols) {}

bool PanelEmulator::startHttp(QString* error) {
    http_ = std::make_unique<QHttpServer>();
    http_->route(
        QStringLiteral("/ol/wall/actions"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest& request) -> QHttpServerResponse {
            const QString from = QStringLiteral("http %1").arg(request.remoteAddress().toString());
            QString note;
            // With the silent fault the action is not run at all: the cells keep their state, the
            // note stays empty and the request ends in the 400 branch.
            const std::optional<QByteArray> answer =
                wall_.faults().silent ? std::nullopt
                                      : handleBarcoAction(wall_, request.body(), &note);
            // All four texts go into one arg() call, so a %1 inside the body is logged as it came
            // and not filled in by a later arg().
            addLog(QStringLiteral("rx %1 POST %2 %3 ; %4")
                       .arg(from, request.url().path(), QString::fromLatin1(request.body()), note));
            if (!answer) {
                addLog(QStringLiteral("tx %1 400").arg(from));
                return QHttpServerResponse(QHttpServerResponder::StatusCode::BadRequest);
            }
            addLog(QStringLiteral("tx %1 200 %2").arg(from, QString::fromLatin1(*answer)));
            return QHttpServerResponse(QByteArray("application/json"), *answer);
        });
    httpPort_ = http_->listen(options_.tcpAddress, static_cast<quint16>(options_.httpPort));
    if (httpPort_ == 0) {
        if (error)
            *error = QStringLiteral("HTTP: port %1 could not be opened").arg(options_.httpPort);
        return false;
    }
    return true;
}

PanelEmulator::~PanelEmulator() {
    // The notifier goes before the descriptor it watches, so the event loop does not poll a closed
    // or reused number.
    ptyNotifier_.reset();
    if (ptyMaster_ >= 0)
        ::close(ptyMaster_);
    if (ptySlave_ >= 0)
        ::close(ptySlave_);
}

bool PanelEmulator::start(QString* error) {
    // With udpPort 0 the first address gets a port from the system, say 40000, and each later
    // address has to bind 40000 too; if it is taken there, start() fails.
    quint16 port = options_.udpPort;
    for (const QHostAddress& address : options_.udpAddresses) {
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(address, port)) {
            if (error)
                *error = QStringLiteral("UDP %1:%2: %3")
                             .arg(address.toString())
                             .arg(port)
                             .arg(socket->errorString());
            return false;
        }
        port = socket->localPort();  // every address on the same port
        QUdpSocket* raw = socket.get();
        connect(raw, &QUdpSocket::readyRead, this, [this, raw] { onUdp(raw); });
        udp_.push_back(std::move(socket));
    }
    udpPort_ = port;
    if (options_.tcp) {
        tcp_ = std::make_unique<QTcpServer>();
        if (!tcp_->listen(options_.tcpAddress, options_.tcpPort)) {
            if (error)
                *error = QStringLiteral("TCP: %1").arg(tcp_->errorString());
            return false;
        }
        tcpPort_ = tcp_->serverPort();
        connect(tcp_.get(), &QTcpServer::newConnection, this, &PanelEmulator::onTcpConnection);
    }
    if (options_.httpPort >= 0 && !startHttp(error))
        return false;
    if (options_.pty) {
        char name[256] = {};
        if (::openpty(&ptyMaster_, &ptySlave_, name, nullptr, nullptr) != 0) {
            if (error)
                *error = QStringLiteral("pseudo-terminal could not be opened");
            return false;
        }
        // Raw mode lets bytes such as 03 or 0D through unchanged and stops the terminal echoing
        // answers back as input. The master is non-blocking because onPty() reads until nothing is
        // left. The slave stays open until destruction, so reads on the master do not fail when a
        // client closes its end.
        termios t{};
        ::tcgetattr(ptySlave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(ptySlave_, TCSANOW, &t);
        ::fcntl(ptyMaster_, F_SETFL, ::fcntl(ptyMaster_, F_GETFL) | O_NONBLOCK);
        ptyPath_ = QString::fromLocal8Bit(name);
        ptyNotifier_ = std::make_unique<QSocketNotifier>(ptyMaster_, QSocketNotifier::Read);
        connect(ptyNotifier_.get(), &QSocketNotifier::activated, this, &PanelEmulator::onPty);
    }
    return true;
}

quint16 PanelEmulator::tcpPort() const {
    return tcp_ ? tcpPort_ : 0;
}

QString PanelEmulator::readyLine() const {
    QStringList udp;
    for (const auto& s : udp_)
        udp << s->localAddress().toString() + u':' + QString::number(s->localPort());
    QString line = QStringLiteral("panel-emulator ready udp=%1").arg(udp.join(u','));
    if (tcp_)
        line += QStringLiteral(" tcp=%1:%2").arg(options_.tcpAddress.toString()).arg(tcpPort());
    if (!ptyPath_.isEmpty())
        line += QStringLiteral(" pty=") + ptyPath_;
    if (http_)
        line += QStringLiteral(" http=%1:%2").arg(options_.tcpAddress.toString()).arg(httpPort_);
    return line;
}

void PanelEmulator::addLog(const QString& line) {
    log_ << line;
    if (log_.size() > 100000)
        log_.removeFirst();
    Q_EMIT logged(line);
}

void PanelEmulator::process(const QByteArray& frame, const QString& from,
                            const std::function<void(const QByteArray&)>& answer) {
    // While stopped, nothing reaches the wall: the call is repeated later with copies of the
    // frame, sender and callback, since the caller's references may be gone by then.
    if (stopGate_.stopped()) {
        stopGate_.whenRunning([this, frame, from, answer] { process(frame, from, answer); });
        return;
    }
    QString note;
    const std::optional<QByteArray> reply = wall_.handle(frame, &note);
    // Logged after handle() because the note is filled in there; a dropped or unknown frame gets
    // its rx line too.
    addLog(QStringLiteral("rx %1 %2 ; %3").arg(from, hex(frame), note));
    if (!reply)
        return;
    // Only the answer waits. The cells changed in handle() already, so a delayed status answer
    // tells the state at arrival. As `this` is the timer's context, a pending answer is dropped
    // when the emulator is destroyed.
    const int delay = wall_.faults().replyDelayMs;
    auto send = [this, from, reply = *reply, answer] {
        addLog(QStringLiteral("tx %1 %2").arg(from, hex(reply)));
        answer(reply);
    };
    if (delay > 0)
        QTimer::singleShot(delay, this, send);
    else
        send();
}

void PanelEmulator::onUdp(QUdpSocket* socket) {
    // Bounded by what is queued now.
    for (int n = 0; n < 1000 && socket->hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = socket->receiveDatagram();
        const QHostAddress sender = d.senderAddress();
        const quint16 port = static_cast<quint16>(d.senderPort());
        const QString from = QStringLiteral("udp %1:%2>%3")
                                 .arg(sender.toString())
                                 .arg(port)
                                 .arg(socket->localAddress().toString());
        // The callback may run long after this loop, held by the stop gate or the reply delay, so
        // it checks that the socket still exists. Using the receiving socket makes the reply come
        // from the address that was asked.
        QPointer<QUdpSocket> guard(socket);
        process(d.data(), from, [guard, sender, port](const QByteArray& bytes) {
            if (guard)
                guard->writeDatagram(bytes, sender, port);
        });
    }
}

void PanelEmulator::onTcpConnection() {
    while (QTcpSocket* client = tcp_->nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        if (options_.oneTcpConnection) {
            // A refused client is turned away before it is counted and before the handler that
            // counts down is connected, so its closing does not reopen the port.
            if (tcpConnections_ > 0) {
                client->abort();  // came in with the one taken: refused as well
                continue;
            }
            ++tcpConnections_;
            tcp_->close();
            addLog(QStringLiteral("tcp %1:%2 taken: no other connection until it closes")
                       .arg(client->peerAddress().toString())
                       .arg(client->peerPort()));
            // The server is the context: nothing is told while it is being torn down.
            connect(client, &QTcpSocket::disconnected, tcp_.get(), [this] {
                if (--tcpConnections_ > 0)
                    return;
                const bool listening = tcp_->listen(options_.tcpAddress, tcpPort_);
                addLog(listening ? QStringLiteral("tcp closed: listening again")
                                 : QStringLiteral("tcp closed: cannot listen again: %1")
                                       .arg(tcp_->errorString()));
            });
        }
        // One buffer per connection, kept alive by the lambda: half a frame waits there for the
        // next read, and bytes of two clients do not mix.
        auto buffer = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
            *buffer += client->readAll();
            const QString from = QStringLiteral("tcp %1:%2")
                                     .arg(client->peerAddress().toString())
                                     .arg(client->peerPort());
            QPointer<QTcpSocket> guard(client);
            for (const QByteArray& frame : PanelWall::splitStream(*buffer))
                process(frame, from, [guard](const QByteArray& bytes) {
                    if (guard)
                        guard->write(bytes);
                });
        });
    }
}

void PanelEmulator::onPty() {
    char chunk[512];
    // At most 64 x 512 = 32768 bytes are taken per wake-up; what is left wakes the notifier again.
    // No data yet and a read error both end the loop, and the bytes gathered so far are still cut
    // into frames.
    for (int n = 0; n < 64; ++n) {
        const ssize_t got = ::read(ptyMaster_, chunk, sizeof chunk);
        if (got <= 0)
            break;
        ptyBuffer_.append(chunk, static_cast<int>(got));
    }
    for (const QByteArray& frame : PanelWall::splitStream(ptyBuffer_))
        process(frame, QStringLiteral("pty"), [this](const QByteArray& bytes) {
            if (ptyMaster_ >= 0)
                (void)!::write(ptyMaster_, bytes.constData(), static_cast<size_t>(bytes.size()));
        });
}

}  // namespace vx::emu
