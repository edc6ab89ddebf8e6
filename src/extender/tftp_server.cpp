/*
 * Serves files over TFTP from a worker object that lives on its own thread. A request read from
 * the listening socket is parsed, checked against the limits and the folder, and either refused or
 * turned into a Transfer with its own socket and timer. From there acknowledgements push the
 * transfer forward one block at a time, and the timer repeats a block that stays unanswered.
 * Transfers of the same file share its bytes through files_, counted by `users`. TftpServer binds
 * the socket before handing the worker to the thread, and takes it down again in stop().
 */
#include "extender/tftp_server.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx::extender {
namespace {

// A data packet with fewer bytes than this tells the receiver that the file is complete.
constexpr int kBlockSize = 512;
constexpr quint16 kRrq = 1, kWrq = 2, kData = 3, kAck = 4, kError = 5;
// The largest file 16-bit block numbers can carry.
constexpr qint64 kMaxServedSize = qint64(0xFFFF) * kBlockSize - 1;

// TFTP numbers travel in network byte order: 3 becomes the bytes 00 03.
QByteArray tftpWord(quint16 v) {
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

void logTftp(const QString& text) {
    debugLog(QStringLiteral("tftp"), text);
}

QString peerText(const QHostAddress& address, quint16 port) {
    return address.toString() + u':' + QString::number(port);
}

// The receive queue the kernel granted `fd`, in bytes it counts against the queue (Linux
// reports twice the size asked for, the room its bookkeeping takes included); 0 when unknown.
int grantedReceiveBuffer(int fd) {
    int granted = 0;
    socklen_t size = sizeof granted;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &size) != 0)
        return 0;
    return granted;
}

// Asks for a receive queue of `wanted` bytes; what was granted. A process allowed to
// (CAP_NET_ADMIN) goes past the system's cap, others get at most that cap.
int sizeReceiveBuffer(int fd, int wanted) {
    // A queue that is already large enough is left alone, so it is never made smaller.
    if (grantedReceiveBuffer(fd) >= wanted)
        return grantedReceiveBuffer(fd);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    // The results of setsockopt are not looked at; reading the size back shows what was really
    // granted, whichever call achieved it.
    if (grantedReceiveBuffer(fd) < wanted)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted);
    return grantedReceiveBuffer(fd);
}

}  // namespace

// With no box count given, 256 * 4096 = 1,048,576 bytes; 300 boxes give 1,228,800; from 8192 boxes
// on it stays at 33,554,432.
int TftpServer::receiveBufferFor(int boxes) {
    return std::clamp(boxes, kMinReceiveBoxes, kMaxReceiveBoxes) * kReceiveBytesPerBox;
}

// Code 1 with "File not found" gives 00 05 00 01, the text and a closing NUL.
QByteArray tftpError(int code, const QString& text) {
    return tftpWord(kError) + tftpWord(quint16(code)) + text.toUtf8() + '\0';
}

// False means malformed. For an opcode other than read or write it returns true with `file` and
// `mode` untouched, so the caller must look at the opcode before using them.
bool parseTftpRequest(const QByteArray& packet, int* opcode, QString* file, QString* mode) {
    if (packet.size() < 4)
        return false;
    *opcode = qFromBigEndian<quint16>(packet.constData());
    if (*opcode != kRrq && *opcode != kWrq)
        return true;
    const int nameEnd = packet.indexOf('\0', 2);
    if (nameEnd < 0)
        return false;
    // For 00 01 "a.bin" 00 "octet" 00 the name ends at 7 and the mode at 13. Whatever follows the
    // mode, such as options, is ignored.
    const int modeEnd = packet.indexOf('\0', nameEnd + 1);
    if (modeEnd < 0)
        return false;
    *file = QString::fromUtf8(packet.mid(2, nameEnd - 2));
    *mode = QString::fromLatin1(packet.mid(nameEnd + 1, modeEnd - nameEnd - 1));
    return true;
}

// The service on its thread: the request socket, the transfers and the files they share.
class TftpServer::Worker : public QObject {
public:
    Worker(Options options, std::shared_ptr<Counters> counters, QPointer<TftpServer> owner)
        : options_(std::move(options)), counters_(std::move(counters)), owner_(std::move(owner)) {
        // As a child the socket moves along when the worker is moved to its thread; a plain member
        // would stay behind.
        socket.setParent(this);
        connect(&socket, &QUdpSocket::readyRead, this, &Worker::onRequests);
    }
    // Runs on the service's thread. Transfers cut off here send no transferFinished report, and
    // clean-ups still queued by finish() are dropped with the worker, so the active count is set
    // to 0 directly.
    ~Worker() override {
        for (Transfer* t : std::as_const(transfers_))
            delete t;
        counters_->active.store(0);
    }

    // Open to TftpServer::start(), which binds it before the worker changes threads.
    QUdpSocket socket;

private:
    // Size and modification time tell whether the bytes still match the file on disk.
    struct SharedFile {
        QByteArray data;
        qint64 size = -1;
        QDateTime modified;
        // Transfers holding this entry, finished ones included until they are deleted.
        int users = 0;
    };
    struct Transfer {
        QUdpSocket socket;
        QTimer timer;
        QHostAddress peer;
        quint16 peerPort = 0;
        QString file, path;
        QByteArray data;  // shares the bytes of the file's SharedFile
        // The block sent and not yet acknowledged, counted from 1.
        quint16 block = 1;
        // Timeouts of the current block only; an acknowledgement sets it back to 0.
        int retries = 0;
        // Set by finish(); the object lives on until the event loop deletes it, and lookups skip
        // it meanwhile.
        bool done = false;
    };

    // Reports reach the owner on its thread.
    template <class F>
    void report(F f) {
        // The call is queued, so the owner pointer is tested again at the moment it runs.
        QMetaObject::invokeMethod(
            owner_.data(), [owner = owner_, f] { if (owner) f(owner.data()); },
            Qt::QueuedConnection);
    }

    // Answers from the listening socket and creates no transfer, so nothing has to be undone
    // afterwards.
    void refuse(const QHostAddress& to, quint16 port, int code, const QString& text,
                const QString& file) {
        socket.writeDatagram(tftpError(code, text), to, port);
        const QString peer = peerText(to, port);
        logTftp(QStringLiteral("refused %1 to %2: %3").arg(file, peer, text));
        counters_->refused.fetch_add(1);
        report([file, peer, text](TftpServer* s) { Q_EMIT s->requestRefused(file, peer, text); });
    }

    // Finished transfers awaiting deletion do not count, so a box can ask for its next file at
    // once.
    int transfersTo(const QHostAddress& address) const {
        int n = 0;
        for (const Transfer* t : transfers_)
            n += t->peer == address && !t->done;
        return n;
    }

    Transfer* transferOf(const QHostAddress& address, quint16 port) const {
        for (Transfer* t : transfers_) {
            if (!t->done && t->peer == address && t->peerPort == port)
                return t;
        }
        return nullptr;
    }

    // The order of the checks matters. A repeated request is recognised before the limits are
    // tested, otherwise a box already at its limit would get an error for a transfer that is
    // running. The tests that touch the disk come last, after the cheap ones.
    void onRequests() {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            const QHostAddress from = d.senderAddress();
            const quint16 port = quint16(d.senderPort());
            int op = 0;
            QString file, mode;
            if (!parseTftpRequest(d.data(), &op, &file, &mode)) {
                refuse(from, port, 4, QStringLiteral("Illegal TFTP operation"), {});
                continue;
            }
            if (op == kWrq) {
                refuse(from, port, 2, QStringLiteral("Access violation: read only"), file);
                continue;
            }
            if (op != kRrq) {
                refuse(from, port, 4, QStringLiteral("Illegal TFTP operation"), file);
                continue;
            }
            if (Transfer* running = transferOf(from, port)) {
                // The peer sent its request again before the first block reached it: the
                // transfer answers it (its timer sends the block again if it is lost).
                counters_->repeated.fetch_add(1);
                // Once block 1 is acknowledged the repeat is merely a late packet and is only
                // counted.
                if (running->block == 1 && running->file == file)
                    sendBlock(running);
                continue;
            }
            if (mode.compare(QLatin1String("octet"), Qt::CaseInsensitive) != 0) {
                refuse(from, port, 0, QStringLiteral("Only octet mode"), file);
                continue;
            }
            // Unlike the limit per address, this one includes finished transfers not yet deleted,
            // as they still hold a socket.
            if (transfers_.size() >= options_.maxTransfers) {
                refuse(from, port, 0, QStringLiteral("Server busy: too many transfers"), file);
                continue;
            }
            if (transfersTo(from) >= options_.maxPerAddress) {
                refuse(from, port, 0,
                       QStringLiteral("Server busy: too many transfers to this address"), file);
                continue;
            }
            // Only a bare name of a regular file directly in the folder (links resolved).
            const QString folder = QFileInfo(options_.folder).canonicalFilePath();
            const QFileInfo info(QDir(options_.folder).filePath(file));
            // Comparing the resolved parent with the resolved folder refuses a link that leads
            // out: with the folder /srv/fw, an entry linked to /data/a.bin has the parent /data. A
            // link to another file in the folder is served.
            if (!isBareName(file) || folder.isEmpty() || !info.isFile() ||
                info.canonicalFilePath().isEmpty() ||
                QFileInfo(info.canonicalFilePath()).absolutePath() != folder) {
                refuse(from, port, 1, QStringLiteral("File not found"), file);
                continue;
            }
            // The limit is 65535 * 512 - 1 = 33,553,919 bytes. One byte more would fill block
            // 65535 completely and need an empty block 65536 to end the file, a number 16 bits
            // cannot hold.
            if (info.size() > kMaxServedSize) {
                refuse(from, port, 3, QStringLiteral("File too large for TFTP"), file);
                continue;
            }
            const QString path = info.canonicalFilePath();
            QString refusal;
            // The canonical path is the key, so a file and a link to it share one entry. Success
            // is judged by `refusal`, because an empty file also gives empty bytes.
            const QByteArray data = sharedData(path, info, &refusal);
            if (!refusal.isEmpty()) {
                refuse(from, port, 2, refusal, file);
                continue;
            }
            startTransfer(from, port, file, path, data);
        }
    }

    // The file's bytes, read once while transfers send it; "" with `refusal` set when it
    // cannot be read or offered.
    QByteArray sharedData(const QString& path, const QFileInfo& info, QString* refusal) {
        auto it = files_.find(path);
        // Both size and time must match; otherwise the file is read again.
        if (it != files_.end() && it->size == info.size() && it->modified == info.lastModified())
            return it->data;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *refusal = QStringLiteral("Access violation");
            return {};
        }
        QByteArray data = f.read(kMaxServedSize + 1);
        counters_->filesRead.fetch_add(1);
        // Runs before files_ is touched, so refused content never replaces an entry in use.
        if (options_.offer && !options_.offer(data)) {
            *refusal = QStringLiteral("Access violation: not a firmware file");
            return {};
        }
        if (it != files_.end() && it->users > 0) {
            // Changed while others send it: they keep the bytes they began with.
            logTftp(QStringLiteral("%1 changed during a transfer").arg(path));
        }
        // Assigning new bytes leaves running transfers with theirs, as QByteArray is shared until
        // changed. `users` is kept, since the older transfers will still count it down under this
        // path.
        SharedFile& shared = files_[path];
        shared.data = data;
        shared.size = info.size();
        shared.modified = info.lastModified();
        return data;
    }

    // Block 1 itself is the answer to the request. It leaves from a new port, which the box then
    // uses as the server's transfer ID.
    void startTransfer(const QHostAddress& peer, quint16 port, const QString& file,
                       const QString& path, const QByteArray& data) {
        auto* t = new Transfer;
        t->peer = peer;
        t->peerPort = port;
        t->file = file;
        t->path = path;
        t->data = data;
        // Port 0 lets the system pick a free one. On failure the entry sharedData() may just have
        // made is removed if no transfer uses it, or the bytes would stay in memory.
        if (!t->socket.bind(options_.address, 0)) {
            delete t;
            auto it = files_.find(path);
            if (it != files_.end() && it->users <= 0)
                files_.erase(it);
            refuse(peer, port, 0, QStringLiteral("No transfer port"), file);
            return;
        }
        transfers_.append(t);
        ++files_[path].users;
        counters_->active.fetch_add(1);
        counters_->started.fetch_add(1);
        t->timer.setSingleShot(true);
        connect(&t->timer, &QTimer::timeout, this, [this, t] {
            // With maxRetries at 5 and 1000 ms, an unanswered block is sent six times and the
            // transfer fails at the sixth timeout, after about 6 seconds.
            if (++t->retries > options_.maxRetries) {
                finish(t, false);
                return;
            }
            sendBlock(t);
        });
        connect(&t->socket, &QUdpSocket::readyRead, this, [this, t] { onTransferReadable(t); });
        const QString peerName = peerText(peer, port);
        logTftp(QStringLiteral("sending %1 (%2 bytes) to %3").arg(file).arg(t->data.size()).arg(peerName));
        report([file, peerName](TftpServer* s) { Q_EMIT s->transferStarted(file, peerName); });
        sendBlock(t);
    }

    void sendBlock(Transfer* t) {
        // Block 3 starts at byte 1024. For a file of exactly 1024 bytes mid() gives nothing there,
        // and the empty block is the required end mark.
        const qsizetype offset = qsizetype(t->block - 1) * kBlockSize;
        const QByteArray packet = tftpWord(kData) + tftpWord(t->block) + t->data.mid(offset, kBlockSize);
        t->socket.writeDatagram(packet, t->peer, t->peerPort);
        // Started whether or not the write succeeded, so a failed send is retried like a lost one.
        t->timer.start(options_.retransmitMs);
    }

    void onTransferReadable(Transfer* t) {
        while (t->socket.hasPendingDatagrams() && !t->done) {
            const QNetworkDatagram d = t->socket.receiveDatagram();
            // A stranger gets an error, while the transfer and its timer carry on undisturbed.
            if (d.senderAddress() != t->peer || d.senderPort() != t->peerPort) {
                t->socket.writeDatagram(tftpError(5, QStringLiteral("Unknown transfer ID")),
                                        d.senderAddress(), quint16(d.senderPort()));
                continue;
            }
            const QByteArray b = d.data();
            if (b.size() < 4)
                continue;
            const quint16 op = qFromBigEndian<quint16>(b.constData());
            const quint16 block = qFromBigEndian<quint16>(b.constData() + 2);
            // The peer gave up; an error packet is not answered.
            if (op == kError) {
                finish(t, false);
                return;
            }
            // Sending again on a duplicate would double each later block too, since every extra
            // block brings an extra acknowledgement.
            if (op != kAck || block != t->block)
                continue;  // a duplicate acknowledgement: the timer resends if needed
            const qsizetype sent = qsizetype(t->block) * kBlockSize;
            // For 1000 bytes the acknowledgement of block 2 gives 1024 > 1000 and ends it. For
            // 1024 bytes block 2 gives 1024, which is not greater, so the empty block 3 still goes
            // out.
            if (sent > t->data.size()) {  // the last block (shorter than 512) was acknowledged
                finish(t, true);
                return;
            }
            ++t->block;
            t->retries = 0;
            sendBlock(t);
        }
    }

    // Usually called from a signal of the transfer's own socket or timer, so deleting it here
    // would destroy the sender while its signal is being delivered.
    void finish(Transfer* t, bool ok) {
        if (t->done)
            return;
        t->done = true;
        t->timer.stop();
        const QString peer = peerText(t->peer, t->peerPort);
        const QString file = t->file;
        logTftp(QStringLiteral("%1 %2 to %3").arg(ok ? "sent" : "failed to send", file, peer));
        report([file, peer, ok](TftpServer* s) { Q_EMIT s->transferFinished(file, peer, ok); });
        // The transfer goes once this handler has returned; its file when nobody sends it.
        QTimer::singleShot(0, this, [this, t] {
            transfers_.removeOne(t);
            counters_->active.fetch_sub(1);
            auto it = files_.find(t->path);
            // The count falls only now, together with the deletion; the last transfer of a file
            // releases its bytes.
            if (it != files_.end() && --it->users <= 0)
                files_.erase(it);
            delete t;
        });
    }

    Options options_;
    std::shared_ptr<Counters> counters_;
    QPointer<TftpServer> owner_;
    // Owned here, and deleted by finish()'s queued step or the destructor.
    QList<Transfer*> transfers_;
    // Keyed by canonical path; touched only on the service's thread.
    QHash<QString, SharedFile> files_;
};

TftpServer::TftpServer(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), counters_(std::make_shared<Counters>()) {
    thread_.setObjectName(QStringLiteral("tftp"));
}

// A QThread must not be destroyed while it runs, so the service is stopped first.
TftpServer::~TftpServer() {
    stop();
}

bool TftpServer::start() {
    if (isListening())
        return true;
    auto worker = std::make_unique<Worker>(options_, counters_, QPointer<TftpServer>(this));
    // Binding on the caller's thread lets start() return the failure directly; the worker is then
    // simply discarded.
    if (!worker->socket.bind(options_.address, quint16(options_.port))) {
        error_ = worker->socket.errorString();
        logTftp(QStringLiteral("cannot listen on %1 port %2: %3")
                    .arg(options_.address.toString())
                    .arg(options_.port)
                    .arg(error_));
        return false;
    }
    port_ = worker->socket.localPort();
    error_.clear();
    const int wanted = receiveBufferFor(options_.boxes);
    // Only possible after the bind, as the socket has no descriptor before it.
    receiveBuffer_ = sizeReceiveBuffer(int(worker->socket.socketDescriptor()), wanted);
    // A smaller queue is only logged; the service starts all the same.
    if (receiveBuffer_ < wanted) {
        logTftp(QStringLiteral("the request queue holds %1 bytes, not the %2 a burst of %3 boxes "
                               "needs (raise net.core.rmem_max): requests beyond it are lost")
                    .arg(receiveBuffer_)
                    .arg(wanted)
                    .arg(std::max(options_.boxes, kMinReceiveBoxes)));
    }
    // Must come before the thread starts and from the thread that made the worker. Requests
    // arriving meanwhile wait in the kernel's queue.
    worker->moveToThread(&thread_);
    worker_ = worker.release();
    thread_.start();
    logTftp(QStringLiteral("listening on %1 port %2").arg(options_.address.toString()).arg(port_));
    return true;
}

// Blocks the caller until the thread has ended. Reports queued earlier can still arrive
// afterwards, and start() may be called again.
void TftpServer::stop() {
    if (!worker_)
        return;
    // The worker goes on its own thread, then the thread ends.
    Worker* worker = worker_;
    worker_ = nullptr;
    // Sockets and timers have to be destroyed on the thread they live on, hence the queued call.
    // quit() follows the deletion, so the event loop cannot end before the worker is gone.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            delete worker;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    thread_.wait();
    port_ = 0;
    receiveBuffer_ = 0;
}

}  // namespace vx::extender
