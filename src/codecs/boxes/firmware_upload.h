#pragma once
// Firmware upload to a codec box (or a decoder card with an address of its own) over a plain
// TCP connection, port 6000. Every message in both directions is a 32-byte header and a
// payload; the header's integers are unsigned 32-bit little-endian:
//   0 "PKGH", 4 reserved, 8 kind (1 text command, 2 file data), 12 payload length,
//   16 reserved (8 bytes), 24 payload length + 32, 28 reserved.
// The console announces the file's size and MD5, streams the file in packets of 512 KiB without
// waiting for answers, then sends the finish and end commands. A reply counts as success when
// it ends in "OK" (any case).
//
// uploadFirmware runs one upload on the calling thread with blocking sockets; FirmwareUpload
// runs it on a worker thread of its own and reports progress and the outcome on the thread
// that owns it. No widgets here.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vx::codecs {

class JobThread;

inline constexpr quint16 kFirmwarePort = 6000;
inline constexpr int kFirmwareHeaderBytes = 32;
inline constexpr qint64 kFirmwarePacketBytes = 524288;
// The packet arithmetic is 32-bit: files of 2 GiB or more are refused before anything is sent.
inline constexpr qint64 kFirmwareMaxFileBytes = (qint64(1) << 31) - 1;
// A reply whose header announces more than this is refused instead of read.
inline constexpr quint32 kFirmwareMaxReplyBytes = 64 * 1024;

enum class FirmwareKind : quint32 { Command = 1, Data = 2 };

struct FirmwareHeader {
    QByteArray magic;
    quint32 kind = 0;
    quint32 payloadLength = 0;
    quint32 totalLength = 0;
};

QByteArray firmwarePacketHeader(FirmwareKind kind, quint32 payloadLength);
// The header and the command text (plain ASCII, no terminator).
QByteArray firmwareCommandPacket(const QString& text);
// The fields of a 32-byte header; nothing for fewer bytes.
std::optional<FirmwareHeader> parseFirmwareHeader(const QByteArray& bytes);
// Success: the reply's last two characters are "OK" in any case.
bool firmwareReplyOk(const QString& reply);
// Data packets of a file: its size divided by 512 KiB, rounded up.
int firmwarePacketCount(qint64 fileSize);
// "CMD\tUPDATE\tSTART\t<size>\t<MD5 in upper-case hex>".
QString firmwareAnnounceText(qint64 fileSize, const QByteArray& md5);
inline constexpr char kFirmwareAbortText[] = "CMD\tUPDATE\tABORT";
inline constexpr char kFirmwareFinishText[] = "CMD\tUPDATE\tFINISH";
inline constexpr char kFirmwareEndText[] = "CMD\tUPDATE\tEND";

enum class FirmwareOutcome {
    Done,           // the box accepted the file
    NoTarget,       // no address to upload to
    FileMissing,    // the file does not exist
    FileTooLarge,   // 2 GiB or more
    FileUnreadable, // it could not be opened or read
    ConnectFailed,  // no connection to the box
    NotReady,       // the announce was not accepted
    Aborted,        // the operator stopped it
    Rejected,       // the finish was not accepted
    Broken,         // the connection failed in the middle (time-out, closed, refused reply)
};

struct FirmwareResult {
    FirmwareOutcome outcome = FirmwareOutcome::Broken;
    QString detail;  // why a connection broke; the last reply text otherwise
    int packetsSent = 0;
    int packetCount = 0;
};

struct FirmwareUploadOptions {
    QString host;
    quint16 port = kFirmwarePort;
    QString file;
    int connectTimeoutMs = 10000;
    // Each read, and each write's wait for the box to take the bytes.
    int ioTimeoutMs = 50000;
};

// Progress as the bar shows it: `value` of `maximum` (packets + 1).
using FirmwareProgress = std::function<void(int value, int maximum)>;
// A line for the codec debug log.
using FirmwareLog = std::function<void(const QString& line)>;

// One upload on the calling thread. `abort` is looked at before each data packet; `stop`
// (optional) ends every wait at once, as a broken connection.
FirmwareResult uploadFirmware(const FirmwareUploadOptions& options, const std::atomic<bool>& abort,
                              const std::atomic<bool>* stop = nullptr,
                              const FirmwareProgress& progress = {}, const FirmwareLog& log = {});

// The operator's message for an outcome (the box's address and the file name fill it in).
QString firmwareOutcomeText(const FirmwareResult& result, const QString& host,
                            const QString& file);

// An upload on a worker thread owned by this object. Destroying it stops the upload (the
// connection is closed) and drops the result.
class FirmwareUpload : public QObject {
    Q_OBJECT
public:
    explicit FirmwareUpload(QObject* parent = nullptr);
    ~FirmwareUpload() override;

    // False when one is running already.
    bool start(const FirmwareUploadOptions& options);
    // The upload stops before its next data packet.
    void abort() { abort_.store(true); }
    bool running() const { return running_; }

Q_SIGNALS:
    void progress(int value, int maximum);
    void finished(const vx::codecs::FirmwareResult& result);

private:
    std::atomic<bool> abort_{false};
    bool running_ = false;
    std::unique_ptr<JobThread> thread_;
};

}  // namespace vx::codecs

Q_DECLARE_METATYPE(vx::codecs::FirmwareResult)
