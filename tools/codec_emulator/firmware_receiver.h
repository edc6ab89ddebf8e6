#pragma once
// The firmware receiver of the emulated codecs: one TCP listener per codec address (port 6000
// in the program). It takes the announce, the data packets, the abort, finish and end
// commands, checks each header (magic, kind, lengths), the announced size and the MD5 of
// what arrived, and answers the announce and the finish. A finished upload ends with the
// codec restarting (onUpgraded). Every packet is logged.
//
// Faults: refuse (the announce is answered "ERR"), silentAfter (after that many data packets
// nothing more is read or answered; the connection stays open), wrongReply (the finish is
// answered with a text that does not end in "OK").

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vx::codecemu {

struct FirmwareFaults {
    bool refuse = false;
    int silentAfter = -1;  // >= 0: stop after that many data packets
    bool wrongReply = false;
};

// One upload as the receiver saw it.
struct FirmwareUploadRecord {
    QString address;
    qint64 announcedSize = -1;
    QByteArray announcedMd5;  // upper-case hex as announced
    qint64 receivedBytes = 0;
    int packets = 0;
    QList<int> packetSizes;
    bool md5Matches = false;
    bool aborted = false;
    bool finished = false;  // the finish came
    bool accepted = false;  // the finish was answered OK
    bool ended = false;     // the end came
    QString fault;          // a header or sequence fault that closed the connection
};

class FirmwareReceiver : public QObject {
    Q_OBJECT
public:
    explicit FirmwareReceiver(QObject* parent = nullptr);
    ~FirmwareReceiver() override;

    // 0 picks a free port (the first address's; the others follow it).
    bool listen(const QList<QHostAddress>& addresses, quint16 port);
    quint16 port() const { return port_; }
    QString error() const { return error_; }

    void setFaults(const FirmwareFaults& faults);
    std::vector<FirmwareUploadRecord> uploads() const;
    // Log lines not taken yet (the program prints them).
    QStringList takeLines();

    // Called on the receiver's thread when an accepted upload ended.
    std::function<void(const QString& address)> onUpgraded;

private:
    struct Connection;
    void onConnection(QTcpServer* server);
    void onReadable(Connection& c);
    // False when the connection is closed.
    bool handle(Connection& c, quint32 kind, const QByteArray& payload);
    void reply(Connection& c, const QByteArray& text);
    void line(const QString& text);

    std::vector<QTcpServer*> servers_;
    quint16 port_ = 0;
    QString error_;
    mutable QMutex mutex_;
    FirmwareFaults faults_;
    std::vector<FirmwareUploadRecord> uploads_;
    QStringList lines_;
};

// A receiver running in a thread of its own.
class RunningFirmwareReceiver {
public:
    RunningFirmwareReceiver(const QList<QHostAddress>& addresses, quint16 port = 0);
    ~RunningFirmwareReceiver();
    bool started() const { return started_; }
    QString error() const { return error_; }
    quint16 port() const { return port_; }
    FirmwareReceiver& receiver() { return *receiver_; }

private:
    QThread thread_;
    FirmwareReceiver* receiver_ = nullptr;
    bool started_ = false;
    QString error_;
    quint16 port_ = 0;
};

}  // namespace vx::codecemu
