#pragma once
// A read-only TFTP server (RFC 1350 read requests, octet mode) inside the console, serving
// the firmware folder to the boxes. Write requests are refused; a requested name is served
// only when it is a bare file name of a regular file directly in the folder that the
// offer check accepts (firmware files only). Each transfer has a socket of its own, takes
// acknowledgements only from its peer and sends a block again when its acknowledgement is
// late (bounded).
//
// Everything runs on a worker thread of its own: the window's thread only starts and stops
// the service and gets its reports (queued). Bursts are bounded: at most `maxTransfers`
// transfers at once and `maxPerAddress` to one address; a request beyond that is refused
// with a TFTP error. So that every box of a burst is served or refused, none lost unread,
// the request socket's receive queue holds a request from each box the installation has
// (`boxes`, at least kMinReceiveBoxes) twice over, and the worker reads it until it is empty
// on each wake-up. Where the system caps the queue lower (net.core.rmem_max), the start says
// so in the debug log. A request sent again by a peer whose transfer runs (same address and
// port) is the same request, not a new transfer. A file is read once for all the transfers
// that send it at the same time, and read again only when it changed or nobody sends it.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace vx::extender {

class TftpServer : public QObject {
    Q_OBJECT
public:
    // The receive queue is sized for at least this many boxes, and at most for kMaxReceiveBoxes.
    static constexpr int kMinReceiveBoxes = 256;
    static constexpr int kMaxReceiveBoxes = 8192;
    // What one box's requests (one, and one sent again) take in the kernel's queue.
    static constexpr int kReceiveBytesPerBox = 4096;
    // The receive queue wanted for `boxes` boxes, in bytes.
    static int receiveBufferFor(int boxes);

    struct Options {
        int port = 69;
        QHostAddress address = QHostAddress::AnyIPv4;
        QString folder;
        int retransmitMs = 1000;
        int maxRetries = 5;
        int maxTransfers = 16;
        int maxPerAddress = 2;
        // The boxes the installation has: the request queue is sized for a burst of them.
        int boxes = 0;
        // Whether a file's bytes may be offered (the firmware check; called on the service's
        // thread); unset: every file.
        std::function<bool(const QByteArray&)> offer;
    };

    // Counts kept by the service's thread, readable from any thread.
    struct Counters {
        std::atomic<int> active{0};       // transfers running now
        std::atomic<int> started{0};      // transfers started
        std::atomic<int> refused{0};      // requests answered with an error
        std::atomic<int> repeated{0};     // requests sent again during their transfer
        std::atomic<int> filesRead{0};    // files read from the disk
    };

    explicit TftpServer(Options options, QObject* parent = nullptr);
    ~TftpServer() override;

    // Binds the port and starts the service's thread; false with errorText() when the port
    // cannot be bound (a port below 1024 needs the capability CAP_NET_BIND_SERVICE).
    bool start();
    // Ends every transfer and the service's thread.
    void stop();
    bool isListening() const { return worker_ != nullptr; }
    int port() const { return port_; }
    // The request socket's receive queue as the system granted it (bytes; 0 when stopped).
    int receiveBufferBytes() const { return receiveBuffer_; }
    QString errorText() const { return error_; }
    int activeTransfers() const { return counters_->active.load(); }
    const Counters& counters() const { return *counters_; }

Q_SIGNALS:
    void transferStarted(const QString& file, const QString& peer);
    void transferFinished(const QString& file, const QString& peer, bool ok);
    void requestRefused(const QString& file, const QString& peer, const QString& reason);

private:
    class Worker;
    Options options_;
    QThread thread_;
    Worker* worker_ = nullptr;  // lives on thread_
    std::shared_ptr<Counters> counters_;
    QString error_;
    int port_ = 0;
    int receiveBuffer_ = 0;
};

// A TFTP error packet; and whether the bytes are a read request (file and mode out).
QByteArray tftpError(int code, const QString& text);
bool parseTftpRequest(const QByteArray& packet, int* opcode, QString* file, QString* mode);

}  // namespace vx::extender
