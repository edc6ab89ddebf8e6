#pragma once
// A read-only TFTP server (RFC 1350 read requests, octet mode) inside the console, serving
// the firmware folder to the boxes. Write requests are refused; a requested name is served
// only when it is a bare file name of a regular file directly in the folder that the
// offer check accepts (firmware files only). Each transfer has a socket of its own, takes
// acknowledgements only from its peer and sends a block again when its acknowledgement is
// late (bounded).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>
#include <functional>
#include <memory>

namespace vx::extender {

class TftpServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        int port = 69;
        QHostAddress address = QHostAddress::AnyIPv4;
        QString folder;
        int retransmitMs = 1000;
        int maxRetries = 5;
        // Whether a file's bytes may be offered (the firmware check); unset: every file.
        std::function<bool(const QByteArray&)> offer;
    };

    explicit TftpServer(Options options, QObject* parent = nullptr);
    ~TftpServer() override;

    // Binds the port; false with errorText() when it cannot (a port below 1024 needs the
    // capability CAP_NET_BIND_SERVICE).
    bool start();
    void stop();
    bool isListening() const;
    int port() const;
    QString errorText() const { return error_; }
    int activeTransfers() const { return int(transfers_.size()); }

Q_SIGNALS:
    void transferStarted(const QString& file, const QString& peer);
    void transferFinished(const QString& file, const QString& peer, bool ok);
    void requestRefused(const QString& file, const QString& peer, const QString& reason);

private:
    struct Transfer;
    void onRequest();
    void refuse(const QHostAddress& to, quint16 port, int code, const QString& text,
                const QString& file);
    void startTransfer(const QHostAddress& peer, quint16 port, const QString& file,
                       QByteArray data);
    void sendBlock(Transfer* t);
    void onTransferReadable(Transfer* t);
    void finish(Transfer* t, bool ok);

    Options options_;
    QUdpSocket socket_;
    QString error_;
    QHash<Transfer*, std::shared_ptr<Transfer>> transfers_;
};

// A TFTP error packet; and whether the bytes are a read request (file and mode out).
QByteArray tftpError(int code, const QString& text);
bool parseTftpRequest(const QByteArray& packet, int* opcode, QString* file, QString* mode);

}  // namespace vx::extender
