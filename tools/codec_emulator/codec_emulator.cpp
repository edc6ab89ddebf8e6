/*
 * Takes HTTP requests on one listening server per codec address, gathers each until its body is
 * complete, and answers it from that address's own state. A request runs from onConnection through
 * onReadable to answer, which logs it, asks the state for a reply and bends that reply by the
 * faults set; the result goes back whole, late or byte by byte. One mutex guards states, faults
 * and log, so other threads may use the accessors meanwhile. The sockets belong to the thread the
 * emulator lives in, which RunningCodecEmulator provides.
 */
#include "codec_emulator.h"

#include "codec_messages.h"

#include "foundation/text/gbk_codec.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>

#include <sys/socket.h>

namespace vx::codecemu {

namespace {

// Limits headers and body together, as gathered for one request on one connection.
constexpr qsizetype kMaxRequestBytes = 1024 * 1024;

// The steady clock does not jump when the wall clock is set, so differences between these times
// stay true.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the bytes waiting on a socket reached it, on the steady clock; -1 when the system does
// not say.
qint64 receiveTimeNs(qintptr socket) {
    char data[1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    iovec io{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_PEEK leaves the byte queued for the normal read that follows, and MSG_DONTWAIT keeps an
    // empty socket from blocking the thread that serves all codecs.
    if (::recvmsg(static_cast<int>(socket), &msg, MSG_PEEK | MSG_DONTWAIT) <= 0)
        return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec at{};
            std::memcpy(&at, CMSG_DATA(c), sizeof at);
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            // The system stamps in wall-clock time, so the age is taken on that clock and then
            // subtracted from the steady one. Stamped at 10.9 s and read at 11.2 s: 1 s plus (0.2
            // - 0.9) s gives 0.3 s.
            const qint64 age = (qint64{now.tv_sec} - at.tv_sec) * 1000000000 +
                               (qint64{now.tv_nsec} - at.tv_nsec);
            // A wall clock set back in between would make the age negative; the floor of 0 keeps
            // the arrival from lying in the future.
            return nowNs() - std::max<qint64>(0, age);
        }
    }
    return -1;
}

// The answer as the codec sends it; `body` is in GBK and goes out in `charset` when another
// one is asked for (UTF-8 is the one the emulator knows besides GB2312).
QByteArray httpAnswer(const QByteArray& body, const QByteArray& charset) {
    const bool utf8 = charset.compare("utf-8", Qt::CaseInsensitive) == 0;
    // Only UTF-8 converts the body. Another charset name is declared as given while the bytes stay
    // GBK. Content-Length is taken from the converted bytes, as their number differs from the GBK
    // ones.
    const QByteArray sent = utf8 ? gbk::decode(body).toUtf8() : body;
    const QByteArray declared = charset.isEmpty() ? QByteArray("GB2312") : charset;
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=" + declared +
           "\r\nContent-Length: " + QByteArray::number(sent.size()) + "\r\n\r\n" + sent;
}

// Writes the answer one byte per tick, then closes; stops when the client goes first.
void trickle(QTcpSocket* socket, const QByteArray& data, int everyMs) {
    // As a child of the socket, the timer goes when the socket is deleted. The first byte waits
    // one interval: 100 bytes at 20 ms end at about 2000 ms, and the close follows at 2020 ms.
    auto* timer = new QTimer(socket);
    timer->setInterval(everyMs);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, data, sent] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        if (*sent >= data.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(data.mid(*sent, 1));
        ++*sent;
    });
    timer->start();
}

}  // namespace

CodecEmulator::CodecEmulator(QObject* parent) : QObject(parent), startNs_(nowNs()) {}

CodecEmulator::~CodecEmulator() = default;

bool CodecEmulator::listen(const QList<QHostAddress>& addresses, quint16 port) {
    for (const QHostAddress& a : addresses) {
        auto* server = new QTcpServer(this);
        if (!server->listen(a, port)) {
            error_ =
                QStringLiteral("%1:%2: %3").arg(a.toString()).arg(port).arg(server->errorString());
            return false;
        }
        // With port 0 the first server's port is carried to the remaining addresses, so all codecs
        // share one number.
        port = server->serverPort();
        port_ = port;
        servers_.push_back(server);
        connect(server, &QTcpServer::newConnection, this, [this, server] { onConnection(server); });
        QMutexLocker lock(&mutex_);
        // A state that withState made earlier for this address is kept, so a test can prepare a
        // codec before it listens.
        if (!states_.count(a.toString()))
            states_[a.toString()] = CodecState::withDefaults(a.toString());
    }
    return true;
}

QStringList CodecEmulator::addresses() const {
    QStringList out;
    for (const QTcpServer* s : servers_)
        out << s->serverAddress().toString();
    return out;
}

void CodecEmulator::onConnection(QTcpServer* server) {
    const QString address = server->serverAddress().toString();
    // One newConnection signal can stand for several waiting clients, so the queue is emptied each
    // time.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setParent(this);
        const int on = 1;
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_TIMESTAMPNS,
                     &on, sizeof on);
        // The first read takes one byte, so the system's receive time of the rest can be
        // asked before it is read.
        socket->setReadBufferSize(1);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket, address] { onReadable(socket, address); });
        // Deleting the socket also drops a delayed answer or a trickle still under way, as both
        // hang on it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CodecEmulator::onReadable(QTcpSocket* socket, const QString& address) {
    // A limit of 1 marks a connection not yet read from. The receive time must be asked now, while
    // the remaining bytes are still in the system's queue; then 0 lifts the limit so that readAll
    // takes everything.
    if (socket->readBufferSize() == 1) {
        socket->setProperty("receivedNs", receiveTimeNs(socket->socketDescriptor()));
        socket->setReadBufferSize(0);
    }
    const qint64 received = socket->property("receivedNs").toLongLong();
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QByteArray headers = buffer.left(headerEnd);
    // Stays 0 without a Content-Length header, so such a request is complete as soon as its
    // headers are.
    qsizetype length = 0;
    for (const QByteArray& raw : headers.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With headerEnd 120 and length 50 the request is
    // complete at 174 bytes; until then the buffer property keeps the pieces for the next
    // readyRead.
    if (buffer.size() - headerEnd - 4 < length)
        return;
    socket->setProperty("buffer", QByteArray());
    socket->setProperty("receivedNs", qint64{-1});
    const QByteArray body = buffer.mid(headerEnd + 4, length);
    // Hands the receive time to answer() beside its parameters. It is set back to -1 right after,
    // so a direct pass-through call falls back to its handling time.
    receivedNs_ = received;
    const auto reply = answer(address, body, QStringLiteral("http"), headers);
    receivedNs_ = -1;
    if (!reply)
        return;  // silent: the client's read time-out ends the exchange
    const CodecFaults faults = faultsOf(address);
    const int delay = faults.delayMs;
    // The answer's bytes and the trickle pace are fixed here, so faults changed during the delay
    // do not touch this answer.
    auto send = [socket, data = httpAnswer(*reply, faults.charset), every = faults.trickleMs] {
        if (every > 0) {
            trickle(socket, data, every);
            return;
        }
        socket->write(data);
        // Qt closes only after the pending bytes are written, so the answer still goes out whole.
        socket->disconnectFromHost();
    };
    if (delay > 0)
        QTimer::singleShot(delay, socket, send);
    else
        send();
}

CodecFaults CodecEmulator::faultsOf(const QString& address) const {
    QMutexLocker lock(&mutex_);
    const auto it = faults_.find(address);
    // An address with an entry of its own uses that entry alone; nothing is merged in from
    // allFaults_.
    return it != faults_.end() ? it->second : allFaults_;
}

std::optional<QByteArray> CodecEmulator::answer(const QString& address, const QByteArray& json,
                                                const QString& via, const QByteArray& headers) {
    // Codec texts travel in the system code page (GBK), both ways.
    const QJsonDocument doc = QJsonDocument::fromJson(gbk::decode(json).toUtf8());
    const QJsonObject request = doc.object();
    LoggedRequest entry;
    entry.handledNs = nowNs() - startNs_;
    entry.arrivalNs = receivedNs_ >= 0 ? receivedNs_ - startNs_ : entry.handledNs;
    entry.arrival = QDateTime::currentDateTime();
    entry.address = address;
    entry.via = via;
    entry.msgType = request.value(QStringLiteral("MsgType")).toInt(-1);
    entry.headers = headers;
    entry.body = json;
    // Must come before the lock below: faultsOf takes the same mutex, which is not recursive, so
    // calling it with the lock held would deadlock.
    const CodecFaults faults = faultsOf(address);
    QMutexLocker lock(&mutex_);
    // Logged before any fault applies, so requests that get no answer, or were not valid JSON, can
    // still be found in the log.
    log_.push_back(entry);
    if (faults.silent)
        return std::nullopt;
    if (!doc.isObject())
        return QByteArray(R"({"MsgType":-1,"Param":1000})");
    auto it = states_.find(address);
    if (it == states_.end())
        it = states_.emplace(address, CodecState::withDefaults(address)).first;
    if (it->second.restarting())
        return std::nullopt;  // restarting: nothing answers for a while
    // The state handles the request even when a fault then spoils the reply. The faults apply in
    // the order below, and later ones win: noParam also removes the Param that errorCode has just
    // put in, and garbage discards the whole reply.
    QJsonObject reply = answerRequest(it->second, request);
    if (faults.errorCode > 0) {
        reply.remove(QStringLiteral("Params"));
        reply.insert(QStringLiteral("Param"), faults.errorCode);
    }
    // A request of type 10 is answered as type 13.
    if (faults.wrongMsgType)
        reply.insert(QStringLiteral("MsgType"), entry.msgType + 3);
    if (faults.noParam) {
        reply.remove(QStringLiteral("Param"));
        reply.remove(QStringLiteral("Params"));
    }
    if (faults.garbage)
        return QByteArray("<html>busy</html>");
    QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // Still valid JSON, but an array, for clients that expect an object at the top.
    if (faults.nonObject)
        text = '[' + text + ']';
    return gbk::encode(QString::fromUtf8(text));
}

void CodecEmulator::withState(const QString& address, const std::function<void(CodecState&)>& fn) {
    QMutexLocker lock(&mutex_);
    auto it = states_.find(address);
    if (it == states_.end())
        it = states_.emplace(address, CodecState::withDefaults(address)).first;
    // Runs with the mutex held, so fn must not call back into the emulator's guarded methods,
    // which would deadlock, and should be short, as answers wait for it. The reference must not be
    // kept after fn returns.
    fn(it->second);
}

CodecState CodecEmulator::state(const QString& address) {
    CodecState copy;
    withState(address, [&](CodecState& s) { copy = s; });
    return copy;
}

void CodecEmulator::setFaults(const QString& address, const CodecFaults& faults) {
    QMutexLocker lock(&mutex_);
    // An empty address also wipes the faults set for single codecs, so set the common ones first
    // and the exceptions after.
    if (address.isEmpty()) {
        allFaults_ = faults;
        faults_.clear();
    } else {
        faults_[address] = faults;
    }
}

std::vector<LoggedRequest> CodecEmulator::requests() const {
    QMutexLocker lock(&mutex_);
    return log_;
}

int CodecEmulator::requestCount(int msgType) const {
    QMutexLocker lock(&mutex_);
    int n = 0;
    for (const LoggedRequest& r : log_)
        n += (msgType < 0 || r.msgType == msgType) ? 1 : 0;
    return n;
}

void CodecEmulator::clearRequests() {
    QMutexLocker lock(&mutex_);
    log_.clear();
}

RunningCodecEmulator::RunningCodecEmulator(const QList<QHostAddress>& addresses, quint16 port) {
    thread_.start();
    emulator_ = new CodecEmulator();
    emulator_->moveToThread(&thread_);
    // Listening must happen on the emulator's thread, since the servers created there become its
    // children. The blocking call needs the thread already started, makes capturing the arguments
    // by reference sound, and has the results filled in before the constructor returns.
    QMetaObject::invokeMethod(
        emulator_,
        [&] {
            started_ = emulator_->listen(addresses, port);
            error_ = emulator_->error();
            port_ = emulator_->port();
        },
        Qt::BlockingQueuedConnection);
}

// The emulator is deleted on its own thread, where its sockets and timers live, and only then is
// the loop ended and joined. Destroying this object from the emulator's thread would deadlock on
// the blocking call.
RunningCodecEmulator::~RunningCodecEmulator() {
    QMetaObject::invokeMethod(
        emulator_, [this] { delete emulator_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

}  // namespace vx::codecemu
