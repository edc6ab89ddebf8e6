/*
 * Sends one firmware file to a box over TCP and turns the outcome into an operator message. The
 * upload checks its input, connects, hashes the file and announces it; only after an OK reply do
 * the data packets follow, then the finish command with its reply and the end command. Link does
 * the socket work, and its failures travel up as Broken values that become the result. The
 * worker-thread wrapper shares just the abort and stop flags with the running upload; progress and
 * the result are posted back to the owner.
 */
#include "codecs/boxes/firmware_upload.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_texts.h"
#include "codecs/job_thread.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QtEndian>
#include <variant>

namespace vx::codecs {
namespace {

// Longest single wait for bytes to be written or to arrive. The loops look at the stop flag
// between slices, so a stop is noticed after about 50 ms instead of at the end of the I/O limit.
constexpr int kSliceMs = 50;

// Bytes not written below stay zero. A 14-byte command gives 14 at offset 12 and 46 at offset 24.
QByteArray header(FirmwareKind kind, quint32 payloadLength) {
    QByteArray h(kFirmwareHeaderBytes, '\0');
    h.replace(0, 4, "PKGH");
    qToLittleEndian<quint32>(static_cast<quint32>(kind), h.data() + 8);
    qToLittleEndian<quint32>(payloadLength, h.data() + 12);
    qToLittleEndian<quint32>(payloadLength + kFirmwareHeaderBytes, h.data() + 24);
    return h;
}

// Why an exchange broke off.
struct Broken {
    // Goes unchanged to the log and to FirmwareResult::detail.
    QString why;
};

// The connection of one upload with its waits: each wait ends at its limit, when the peer
// goes, or when the stop flag is set.
class Link {
public:
    Link(const std::atomic<bool>* stop, int ioTimeoutMs) : stop_(stop), ioTimeoutMs_(ioTimeoutMs) {}
    // Every return from uploadFirmware after the Link exists closes the connection through this
    // destructor.
    ~Link() { close(); }

    std::optional<QString> connect(const QString& host, quint16 port, int timeoutMs) {
        socket_.connectToHost(host, port);
        QElapsedTimer t;
        t.start();
        while (socket_.state() != QAbstractSocket::ConnectedState) {
            if (stopped())
                return QStringLiteral("stopped");
            if (socket_.state() == QAbstractSocket::UnconnectedState)
                return socket_.errorString();
            if (t.elapsed() >= timeoutMs)
                return QStringLiteral("connection timed out");
            socket_.waitForConnected(kSliceMs);
        }
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return std::nullopt;
    }

    // Writes everything; waits while the box takes the bytes.
    std::optional<Broken> write(const QByteArray& header, const char* data, qint64 size) {
        if (socket_.write(header) != header.size() ||
            (size > 0 && socket_.write(data, size) != size))
            return Broken{socket_.errorString()};
        // Measures the time since the box last took bytes, not the whole write: a slow line may
        // need longer than ioTimeoutMs_ for a packet as long as the queue keeps shrinking.
        QElapsedTimer idle;
        idle.start();
        // The socket has queued the bytes by now. Waiting until the queue is empty keeps no more
        // than one packet in memory, however large the file is.
        qint64 left = socket_.bytesToWrite();
        while (left > 0) {
            if (stopped())
                return Broken{QStringLiteral("stopped")};
            if (socket_.state() != QAbstractSocket::ConnectedState)
                return Broken{socket_.errorString()};
            socket_.waitForBytesWritten(kSliceMs);
            const qint64 now = socket_.bytesToWrite();
            if (now < left)
                idle.restart();
            else if (idle.elapsed() >= ioTimeoutMs_)
                return Broken{QStringLiteral("the box takes no more data")};
            left = now;
        }
        return std::nullopt;
    }

    // One reply: its header, then the payload it announces (at most 64 KiB).
    std::variant<QString, Broken> readReply() {
        QByteArray h;
        if (auto b = readExactly(kFirmwareHeaderBytes, h))
            return *b;
        const quint32 length = qFromLittleEndian<quint32>(h.constData() + 12);
        // The limit is checked before anything is read, which also keeps the cast to int below in
        // range.
        if (length > kFirmwareMaxReplyBytes)
            return Broken{QStringLiteral("reply of %1 bytes refused").arg(length)};
        QByteArray payload;
        // A length of 0 returns at once with an empty payload, which firmwareReplyOk does not
        // count as success.
        if (auto b = readExactly(int(length), payload))
            return *b;
        return QString::fromLatin1(payload);
    }

    void close() {
        if (socket_.state() != QAbstractSocket::UnconnectedState) {
            socket_.disconnectFromHost();
            // A socket that is still connecting or has unsent bytes does not close at once;
            // abort() drops it instead of waiting.
            if (socket_.state() != QAbstractSocket::UnconnectedState)
                socket_.abort();
        }
    }

private:
    // A null flag means that the upload cannot be stopped from outside.
    bool stopped() const { return stop_ && stop_->load(); }

    // Appends to out until it holds n bytes; out has to come in empty. The limit restarts with
    // every piece that arrives.
    std::optional<Broken> readExactly(int n, QByteArray& out) {
        QElapsedTimer idle;
        idle.start();
        while (out.size() < n) {
            // Buffered bytes are taken before the stop flag and the connection state are looked
            // at, so a reply that came just before the box closed is still read in full.
            if (socket_.bytesAvailable() > 0) {
                out += socket_.read(n - out.size());
                idle.restart();
                continue;
            }
            if (stopped())
                return Broken{QStringLiteral("stopped")};
            if (socket_.state() != QAbstractSocket::ConnectedState)
                return Broken{QStringLiteral("the box closed the connection")};
            if (idle.elapsed() >= ioTimeoutMs_)
                return Broken{QStringLiteral("no reply from the box")};
            socket_.waitForReadyRead(kSliceMs);
        }
        return std::nullopt;
    }

    QTcpSocket socket_;
    // Not owned; it must outlive the Link.
    const std::atomic<bool>* stop_;
    int ioTimeoutMs_;
};

// Hashes the file in pieces of the buffer's size and leaves the file at its end, so the caller has
// to seek back before it streams. Nothing is returned when seeking or reading fails.
std::optional<QByteArray> fileMd5(QFile& file, QByteArray& buffer) {
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!file.seek(0))
        return std::nullopt;
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        md5.addData(QByteArrayView(buffer.constData(), n));
    }
    return md5.result();
}

}  // namespace

QByteArray firmwarePacketHeader(FirmwareKind kind, quint32 payloadLength) {
    return header(kind, payloadLength);
}

QByteArray firmwareCommandPacket(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    // The length is taken after the conversion to Latin-1, so it counts the bytes that are really
    // sent.
    return header(FirmwareKind::Command, quint32(bytes.size())) + bytes;
}

// Copies the fields without judging them; comparing the magic and the lengths is left to the
// caller. Bytes after the first 32 are ignored.
std::optional<FirmwareHeader> parseFirmwareHeader(const QByteArray& bytes) {
    if (bytes.size() < kFirmwareHeaderBytes)
        return std::nullopt;
    FirmwareHeader h;
    h.magic = bytes.left(4);
    h.kind = qFromLittleEndian<quint32>(bytes.constData() + 8);
    h.payloadLength = qFromLittleEndian<quint32>(bytes.constData() + 12);
    h.totalLength = qFromLittleEndian<quint32>(bytes.constData() + 24);
    return h;
}

bool firmwareReplyOk(const QString& reply) {
    // The match is at the very end: "update ok" passes, "OK." does not, because its last two
    // characters are "K.".
    return reply.size() >= 2 && reply.right(2).toUpper() == u"OK";
}

int firmwarePacketCount(qint64 fileSize) {
    // 1,200,000 bytes give (1,200,000 + 524,287) / 524,288 = 3 packets; exactly 524,288 bytes give
    // 1, and an empty file gives 0.
    return int((fileSize + kFirmwarePacketBytes - 1) / kFirmwarePacketBytes);
}

// Expects the raw 16-byte digest; the hex conversion happens here.
QString firmwareAnnounceText(qint64 fileSize, const QByteArray& md5) {
    return QStringLiteral("CMD\tUPDATE\tSTART\t%1\t%2")
        .arg(fileSize)
        .arg(QString::fromLatin1(md5.toHex().toUpper()));
}

FirmwareResult uploadFirmware(const FirmwareUploadOptions& o, const std::atomic<bool>& abort,
                              const std::atomic<bool>* stop, const FirmwareProgress& progress,
                              const FirmwareLog& log) {
    // Each line goes to the debug log even when the caller passed no log function.
    const auto say = [&log](const QString& line) {
        decoderDebugLog(line);
        if (log)
            log(line);
    };
    const auto show = [&progress](int value, int maximum) {
        if (progress)
            progress(value, maximum);
    };
    FirmwareResult r;
    if (o.host.trimmed().isEmpty()) {
        r.outcome = FirmwareOutcome::NoTarget;
        return r;
    }
    const QFileInfo info(o.file);
    if (o.file.isEmpty() || !info.exists() || !info.isFile()) {
        r.outcome = FirmwareOutcome::FileMissing;
        return r;
    }
    // With this limit the packet lengths and the count fit their 32-bit fields.
    if (info.size() > kFirmwareMaxFileBytes) {
        r.outcome = FirmwareOutcome::FileTooLarge;
        return r;
    }
    QFile file(o.file);
    if (!file.open(QIODevice::ReadOnly)) {
        r.outcome = FirmwareOutcome::FileUnreadable;
        r.detail = file.errorString();
        return r;
    }
    // Read once and used for the announcement, the packet count and the last packet's length, so
    // the three agree.
    const qint64 size = file.size();
    // Serves the hash first and the data packets afterwards, so the file is never held in memory
    // whole.
    QByteArray buffer(int(kFirmwarePacketBytes), Qt::Uninitialized);

    Link link(stop, o.ioTimeoutMs);
    if (const auto failed = link.connect(o.host, o.port, o.connectTimeoutMs)) {
        say(*failed);
        r.outcome = FirmwareOutcome::ConnectFailed;
        r.detail = *failed;
        return r;
    }
    // Returns a copy of r, so the packet counts reached so far stay in the result.
    const auto broken = [&r, &say](const Broken& b) {
        say(b.why);
        r.outcome = FirmwareOutcome::Broken;
        r.detail = b.why;
        return r;
    };
    // Link::write takes header and payload apart, so the finished packet is split again at byte
    // 32.
    const auto command = [&link](const QString& text) {
        const QByteArray packet = firmwareCommandPacket(text);
        return link.write(packet.left(kFirmwareHeaderBytes), packet.constData() + kFirmwareHeaderBytes,
                          packet.size() - kFirmwareHeaderBytes);
    };

    say(QStringLiteral("发送开始升级包..."));
    const std::optional<QByteArray> md5 = fileMd5(file, buffer);
    if (!md5) {
        r.outcome = FirmwareOutcome::FileUnreadable;
        r.detail = file.errorString();
        return r;
    }
    if (auto b = command(firmwareAnnounceText(size, *md5)))
        return broken(*b);
    auto reply = link.readReply();
    if (auto* b = std::get_if<Broken>(&reply))
        return broken(*b);
    r.detail = std::get<QString>(reply);
    say(QStringLiteral("响应消息：%1").arg(r.detail));
    // No data packet leaves before the box has accepted the announcement; its reply stays in
    // detail for the caller.
    if (!firmwareReplyOk(r.detail)) {
        r.outcome = FirmwareOutcome::NotReady;
        return r;
    }

    r.packetCount = firmwarePacketCount(size);
    // With 3 packets the maximum is 4 and the bar shows 0, 2, 3, 4; the closing call repeats 4.
    const int maximum = r.packetCount + 1;
    show(0, maximum);
    say(QStringLiteral("文件数据包, 合计: %1 包").arg(r.packetCount));
    // fileMd5 left the file at its end.
    if (!file.seek(0))
        return broken({file.errorString()});
    bool aborted = false;
    for (int i = 1; i <= r.packetCount; ++i) {
        // Looked at between packets only: a packet that has begun is sent whole, and an abort set
        // during the last one no longer has an effect.
        if (abort.load()) {
            say(QStringLiteral("发送取消包..."));
            if (auto b = command(QString::fromLatin1(kFirmwareAbortText)))
                return broken(*b);
            aborted = true;
            break;
        }
        say(QStringLiteral("发送 第%1个 包...").arg(i));
        // All packets but the last are full. For 1,200,000 bytes the third carries 1,200,000 - 2 *
        // 524,288 = 151,424.
        const qint64 n = i < r.packetCount ? kFirmwarePacketBytes
                                           : size - qint64(i - 1) * kFirmwarePacketBytes;
        if (file.read(buffer.data(), n) != n) {
            r.outcome = FirmwareOutcome::FileUnreadable;
            r.detail = file.errorString();
            return r;
        }
        if (auto b = link.write(firmwarePacketHeader(FirmwareKind::Data, quint32(n)),
                                buffer.constData(), n))
            return broken(*b);
        // Counted after the write has drained, so a packet that broke off is not included.
        r.packetsSent = i;
        show(i + 1, maximum);
    }
    bool accepted = false;
    // After an abort there is no finish command and no reply to wait for; the end command below
    // goes out either way.
    if (!aborted) {
        say(QStringLiteral("发送更新结束包..."));
        if (auto b = command(QString::fromLatin1(kFirmwareFinishText)))
            return broken(*b);
        reply = link.readReply();
        if (auto* b = std::get_if<Broken>(&reply))
            return broken(*b);
        r.detail = std::get<QString>(reply);
        say(r.detail);
        accepted = firmwareReplyOk(r.detail);
    }
    show(maximum, maximum);
    say(QStringLiteral("发送关闭连接包..."));
    if (auto b = command(QString::fromLatin1(kFirmwareEndText)))
        return broken(*b);
    // accepted is false after an abort too, so aborted decides between the two failures.
    r.outcome = accepted ? FirmwareOutcome::Done
                         : (aborted ? FirmwareOutcome::Aborted : FirmwareOutcome::Rejected);
    return r;
}

// The technical reason in detail is added only for an unreadable file and a broken connection.
QString firmwareOutcomeText(const FirmwareResult& r, const QString& host, const QString& file) {
    switch (r.outcome) {
        case FirmwareOutcome::Done:
            return boxText("SFwDone");
        case FirmwareOutcome::NoTarget:
            return boxText("SFwNoTarget");
        case FirmwareOutcome::FileMissing:
            return boxText("SFwFileMissing", {file});
        case FirmwareOutcome::FileTooLarge:
            return boxText("SFwFileTooLarge", {file});
        case FirmwareOutcome::FileUnreadable:
            return boxText("SFwFileUnreadable", {file}) + QStringLiteral("\r\n") + r.detail;
        case FirmwareOutcome::ConnectFailed:
            return host + QStringLiteral(":::") + boxText("SFwConnectFailed");
        case FirmwareOutcome::NotReady:
            return boxText("SFwNotReady");
        case FirmwareOutcome::Aborted:
        case FirmwareOutcome::Rejected:
            return boxText("SFwFailed");
        case FirmwareOutcome::Broken:
            return boxText("SFwFailed") + QStringLiteral("\r\n") + r.detail;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn about an enumerator without a case.
    return boxText("SFwFailed");
}

FirmwareUpload::FirmwareUpload(QObject* parent)
    : QObject(parent), thread_(std::make_unique<JobThread>()) {}

FirmwareUpload::~FirmwareUpload() {
    // The worker reads abort_ by reference, so the thread has to be gone before the members are
    // destroyed.
    abort_.store(true);
    thread_.reset();  // stops the waits, joins, drops what was not delivered
}

bool FirmwareUpload::start(const FirmwareUploadOptions& options) {
    if (running_)
        return false;
    running_ = true;
    // Clears an abort() left from an earlier upload, which would otherwise end this one before its
    // first packet.
    abort_.store(false);
    JobThread* thread = thread_.get();
    thread->run(
        [this, thread, options] {
            // options is a copy, so the caller may change or destroy its own while the upload
            // runs.
            return uploadFirmware(options, abort_, thread->stopFlag(),
                                  [this, thread](int value, int maximum) {
                                      // The numbers are captured by value, because the signal is
                                      // emitted later than this call.
                                      thread->postToOwner([this, value, maximum] {
                                          Q_EMIT progress(value, maximum);
                                      });
                                  });
        },
        [this](FirmwareResult result) {
            // Cleared before the signal, so a slot connected to finished can call start() again.
            running_ = false;
            Q_EMIT finished(result);
        });
    return true;
}

}  // namespace vx::codecs
