#pragma once
// A TFTP read (RFC 1350, octet mode) as a box makes it: one request, an acknowledgement for
// every data block, done with the first block shorter than 512 bytes. The request is sent
// again when nothing came for a while (bounded), and an error packet or the time limit ends
// the fetch.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <functional>

namespace vx::tools {

class TftpFetch : public QObject {
    Q_OBJECT
public:
    // done(ok, data or error text as bytes)
    using Done = std::function<void(bool ok, const QByteArray& data, const QString& error)>;
    TftpFetch(QHostAddress server, int port, QString fileName, Done done,
              QObject* parent = nullptr);
    void start();
    // How often the request or an acknowledgement is sent again after 500 ms of silence
    // before the fetch gives up (6 unless set).
    void setRetries(int retries) { maxRetries_ = retries; }

private:
    void onReadable();
    void fail(const QString& error);
    void retry();

    QHostAddress server_;
    int port_;
    QString fileName_;
    Done done_;
    QUdpSocket socket_;
    QTimer timer_;
    QByteArray data_;
    quint16 expected_ = 1;
    quint16 peerPort_ = 0;
    QByteArray lastSent_;
    int retries_ = 0;
    int maxRetries_ = 6;
    bool finished_ = false;
};

}  // namespace vx::tools
