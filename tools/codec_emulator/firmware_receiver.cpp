/*
 * Accepts firmware uploads over TCP and plays the device's side of the exchange. For a new socket,
 * onConnection appends a record to uploads_ and ties the socket to its own Connection. From there
 * onReadable cuts the byte stream into packets and handle acts on them, writing answers through
 * reply. A sender has to get START accepted before it sends data, and onUpgraded runs only when
 * END follows an accepted FINISH. The faults, records and log lines are guarded by mutex_, because
 * other threads may set or read them while the sockets work on the receiver's own thread.
 */
#include "firmware_receiver.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <memory>

namespace vx::codecemu {
namespace {

constexpr int kHeaderBytes = 32;
constexpr quint32 kMaxDataBytes = 524288;
constexpr quint32 kMaxCommandBytes = 1024;

// Builds an answer as a kind 1 packet with little-endian lengths. "CMD\tUPDATE\tSTART\tOK" has 19
// bytes, so offset 12 holds 19 and offset 24 holds 51, the text plus the 32 header bytes;
// onReadable demands the same relation from incoming packets.
QByteArray packet(const QByteArray& text) {
    QByteArray h(kHeaderBytes, '\0');
    h.replace(0, 4, "PKGH");
    qToLittleEndian<quint32>(1, h.data() + 8);
    qToLittleEndian<quint32>(quint32(text.size()), h.data() + 12);
    qToLittleEndian<quint32>(quint32(text.size() + kHeaderBytes), h.data() + 24);
    return h + text;
}

}  // namespace

struct FirmwareReceiver::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    qsizetype used = 0;  // bytes of buffer already handled
    bool started = false;
    bool silent = false;
    std::size_t record = 0;  // index into uploads_
    // Fed packet by packet, so the image itself need not be kept to check its sum at FINISH.
    QCryptographicHash md5{QCryptographicHash::Md5};
};

FirmwareReceiver::FirmwareReceiver(QObject* parent) : QObject(parent) {}

FirmwareReceiver::~FirmwareReceiver() = default;

bool FirmwareReceiver::listen(const QList<QHostAddress>& addresses, quint16 port) {
    for (const QHostAddress& a : addresses) {
        auto* server = new QTcpServer(this);
        if (!server->listen(a, port)) {
            error_ =
                QStringLiteral("%1:%2: %3").arg(a.toString()).arg(port).arg(server->errorString());
            return false;
        }
        // Carries the bound port over to the remaining addresses. With port 0 the first server
        // gets a free port, say 49200, and the next ones must then bind 49200 too or listen fails.
        port = server->serverPort();
        port_ = port;
        servers_.push_back(server);
        connect(server, &QTcpServer::newConnection, this, [this, server] { onConnection(server); });
    }
    return true;
}

void FirmwareReceiver::setFaults(const FirmwareFaults& faults) {
    QMutexLocker lock(&mutex_);
    faults_ = faults;
}

std::vector<FirmwareUploadRecord> FirmwareReceiver::uploads() const {
    QMutexLocker lock(&mutex_);
    return uploads_;
}

QStringList FirmwareReceiver::takeLines() {
    QMutexLocker lock(&mutex_);
    // Hands the lines over and empties the list under one lock, so a line logged meanwhile from
    // another thread is neither lost nor returned twice.
    return std::exchange(lines_, {});
}

void FirmwareReceiver::line(const QString& text) {
    QMutexLocker lock(&mutex_);
    lines_ << text;
}

void FirmwareReceiver::onConnection(QTcpServer* server) {
    const QString address = server->serverAddress().toString();
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        socket->setParent(this);
        {
            QMutexLocker lock(&mutex_);
            // An index stays valid when a later connection makes uploads_ reallocate; a reference
            // or pointer kept in the Connection would not. Records are never removed, so the index
            // keeps meaning the same upload.
            c->record = uploads_.size();
            uploads_.push_back({});
            uploads_.back().address = address;
        }
        line(QStringLiteral("%1 firmware connection").arg(address));
        // The lambda's shared_ptr is what keeps the Connection alive. It goes when the socket is
        // destroyed, and deleteLater puts that off until a handler that closed the socket has
        // returned.
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadable(*c); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FirmwareReceiver::reply(Connection& c, const QByteArray& text) {
    c.socket->write(packet(text));
    line(QStringLiteral("-> %1").arg(QString::fromLatin1(text).replace(u'\t', u' ')));
}

void FirmwareReceiver::onReadable(Connection& c) {
    if (c.silent)
        return;
    c.buffer += c.socket->readAll();
    // One read may bring several packets or a fraction of one, so the loop goes on while a full
    // header is waiting. The header is checked before its payload has arrived, which stops an
    // oversized length from making the buffer grow.
    while (c.buffer.size() - c.used >= kHeaderBytes) {
        const char* h = c.buffer.constData() + c.used;
        const quint32 kind = qFromLittleEndian<quint32>(h + 8);
        const quint32 length = qFromLittleEndian<quint32>(h + 12);
        const quint32 total = qFromLittleEndian<quint32>(h + 24);
        QString fault;
        if (QByteArray(h, 4) != "PKGH")
            fault = QStringLiteral("bad magic");
        else if (kind != 1 && kind != 2)
            fault = QStringLiteral("bad kind %1").arg(kind);
        else if (total != length + kHeaderBytes)
            fault = QStringLiteral("total length %1 for payload %2").arg(total).arg(length);
        else if (length > (kind == 1 ? kMaxCommandBytes : kMaxDataBytes))
            fault = QStringLiteral("payload of %1 bytes").arg(length);
        if (!fault.isEmpty()) {
            {
                QMutexLocker lock(&mutex_);
                uploads_[c.record].fault = fault;
            }
            line(QStringLiteral("fault: %1").arg(fault));
            c.socket->abort();
            return;
        }
        // Leaves the header in the buffer when the payload is incomplete. With length 1000 and 500
        // payload bytes here, the next readyRead parses the same header again.
        if (c.buffer.size() - c.used < qsizetype(kHeaderBytes + length))
            break;
        const QByteArray payload = c.buffer.mid(c.used + kHeaderBytes, length);
        c.used += kHeaderBytes + length;
        if (!handle(c, kind, payload))
            return;
        if (c.silent)
            break;
    }
    // Drops the handled packets in one go after the loop, rather than shifting the remaining bytes
    // once per packet.
    c.buffer.remove(0, c.used);
    c.used = 0;
}

bool FirmwareReceiver::handle(Connection& c, quint32 kind, const QByteArray& payload) {
    FirmwareFaults faults;
    {
        QMutexLocker lock(&mutex_);
        // Works on a copy, so one packet sees one set of faults and the mutex is free again for
        // line and fail, which lock it themselves.
        faults = faults_;
    }
    const auto fail = [this, &c](const QString& why) {
        {
            QMutexLocker lock(&mutex_);
            uploads_[c.record].fault = why;
        }
        line(QStringLiteral("fault: %1").arg(why));
        c.socket->abort();
        return false;
    };
    if (kind == 2) {
        if (!c.started)
            return fail(QStringLiteral("data before the announce"));
        c.md5.addData(payload);
        int packets = 0;
        {
            QMutexLocker lock(&mutex_);
            FirmwareUploadRecord& r = uploads_[c.record];
            r.receivedBytes += payload.size();
            r.packetSizes << int(payload.size());
            packets = ++r.packets;
            if (r.receivedBytes > r.announcedSize) {
                // fail locks mutex_ again and the mutex is not recursive, so holding it here would
                // deadlock.
                lock.unlock();
                return fail(QStringLiteral("more data than announced"));
            }
        }
        line(QStringLiteral("data packet %1 (%2 bytes)").arg(packets).arg(payload.size()));
        if (faults.silentAfter >= 0 && packets >= faults.silentAfter) {
            // The box stops taking data: the sender's writes back up.
            c.silent = true;
            // With onReadable returning early, Qt holds at most one more byte and the rest stays
            // in the system's receive buffer. Once that is full, TCP flow control stalls the
            // sender.
            c.socket->setReadBufferSize(1);
            line(QStringLiteral("silent from now on"));
        }
        return true;
    }
    const QList<QByteArray> words = payload.split('\t');
    line(QStringLiteral("<- %1").arg(QString::fromLatin1(payload).replace(u'\t', u' ')));
    if (words.size() < 3 || words[0] != "CMD" || words[1] != "UPDATE")
        return fail(QStringLiteral("unknown command"));
    const QByteArray verb = words[2];
    if (verb == "START") {
        bool ok = false;
        const qint64 size = words.size() == 5 ? words[3].toLongLong(&ok) : -1;
        // fromHex skips characters that are not hex digits, so converting there and back gives the
        // same text only for 32 upper-case hex digits. Lower-case sums are refused as well.
        const bool md5ok = words.size() == 5 && words[4].size() == 32 &&
                           QByteArray::fromHex(words[4]).toHex().toUpper() == words[4];
        {
            QMutexLocker lock(&mutex_);
            uploads_[c.record].announcedSize = size;
            uploads_[c.record].announcedMd5 = words.value(4);
        }
        // A refused announce leaves the connection open, so the sender can announce again.
        if (faults.refuse || !ok || size < 0 || !md5ok) {
            reply(c, "CMD\tUPDATE\tSTART\tERR");
            return true;
        }
        c.started = true;
        c.md5.reset();
        reply(c, "CMD\tUPDATE\tSTART\tOK");
        return true;
    }
    if (verb == "ABORT") {
        QMutexLocker lock(&mutex_);
        uploads_[c.record].aborted = true;
        return true;
    }
    if (verb == "FINISH") {
        bool good = false;
        {
            QMutexLocker lock(&mutex_);
            FirmwareUploadRecord& r = uploads_[c.record];
            r.finished = true;
            r.md5Matches = c.md5.result().toHex().toUpper() == r.announcedMd5;
            // The started test matters even when sum and size agree: with refuse set, an announce
            // of 0 bytes and the MD5 of no data would pass the other two.
            good = c.started && r.md5Matches && r.receivedBytes == r.announcedSize;
            // A spoiled reply also keeps accepted false, so the END that follows does not report
            // an upgrade.
            r.accepted = good && !faults.wrongReply;
        }
        if (faults.wrongReply)
            reply(c, "CMD\tUPDATE\tFINISH\tOK.");
        else
            reply(c, good ? QByteArray("CMD\tUPDATE\tFINISH\tOK")
                          : QByteArray("CMD\tUPDATE\tFINISH\tERR"));
        return true;
    }
    if (verb == "END") {
        bool accepted = false;
        QString address;
        {
            QMutexLocker lock(&mutex_);
            uploads_[c.record].ended = true;
            accepted = uploads_[c.record].accepted;
            address = uploads_[c.record].address;
        }
        // Closes after pending writes have gone out, unlike the abort used for faults, which
        // discards them. The callback then runs without the mutex, so it may call uploads or
        // setFaults.
        c.socket->disconnectFromHost();
        if (accepted && onUpgraded)
            onUpgraded(address);
        return false;
    }
    return fail(QStringLiteral("unknown command"));
}

RunningFirmwareReceiver::RunningFirmwareReceiver(const QList<QHostAddress>& addresses,
                                                 quint16 port) {
    thread_.start();
    receiver_ = new FirmwareReceiver();
    // Possible only because the receiver was created without a parent. The call below then runs
    // listen on the new thread, which makes the servers and their sockets belong there.
    receiver_->moveToThread(&thread_);
    // Blocks until listen is done, so the arguments captured by reference are still alive and
    // started, error and port can be read as soon as the constructor returns.
    QMetaObject::invokeMethod(
        receiver_,
        [&] {
            started_ = receiver_->listen(addresses, port);
            error_ = receiver_->error();
            port_ = receiver_->port();
        },
        Qt::BlockingQueuedConnection);
}

RunningFirmwareReceiver::~RunningFirmwareReceiver() {
    // The receiver has to be deleted on the thread its sockets live on, and that needs a running
    // event loop, so this comes before quit. The wait then keeps thread_ from being destroyed
    // while it still runs.
    QMetaObject::invokeMethod(
        receiver_, [this] { delete receiver_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

}  // namespace vx::codecemu
