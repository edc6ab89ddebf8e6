#pragma once
// A codec emulator: several codecs, one per loopback address, each answering HTTP/1.0 POSTs
// of codec JSON on its web port from its own state. Every request is logged with its arrival
// time. The state, faults and log are guarded, so tests on another thread may read and change
// them while the emulator runs in its own thread (RunningCodecEmulator).

#include "codec_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vx::codecemu {

struct LoggedRequest {
    // Monotonic, from the emulator's start: when the request's last bytes reached the codec's
    // socket (the system's receive time), as a real codec on its own takes it; handledNs is
    // when the emulator, one thread for all codecs, came to it.
    qint64 arrivalNs = 0;
    qint64 handledNs = 0;
    QDateTime arrival;     // wall clock
    QString address;       // the codec addressed
    QString via;           // "http" or "pass-through"
    int msgType = -1;
    QByteArray headers;  // HTTP request line and headers
    QByteArray body;
};

class CodecEmulator : public QObject {
    Q_OBJECT
public:
    explicit CodecEmulator(QObject* parent = nullptr);
    ~CodecEmulator() override;

    // Listens on each address (one codec per address) on the same port; 0 picks a free port
    // (the first address's; the others follow it). False with error() on failure.
    bool listen(const QList<QHostAddress>& addresses, quint16 port);
    quint16 port() const { return port_; }
    QString error() const { return error_; }
    QStringList addresses() const;

    // The answer a codec gives to one JSON message (also used for the controller's
    // pass-through); nullopt when it stays silent.
    std::optional<QByteArray> answer(const QString& address, const QByteArray& json,
                                     const QString& via = QStringLiteral("pass-through"),
                                     const QByteArray& headers = QByteArray());

    // Guarded access to one codec's state (created with defaults on first use).
    void withState(const QString& address, const std::function<void(CodecState&)>& fn);
    CodecState state(const QString& address);
    // Faults for one codec, or for every codec with an empty address.
    void setFaults(const QString& address, const CodecFaults& faults);
    std::vector<LoggedRequest> requests() const;
    int requestCount(int msgType = -1) const;
    void clearRequests();

private:
    void onConnection(QTcpServer* server);
    void onReadable(QTcpSocket* socket, const QString& address);
    CodecFaults faultsOf(const QString& address) const;

    std::vector<QTcpServer*> servers_;
    quint16 port_ = 0;
    QString error_;
    mutable QMutex mutex_;
    std::map<QString, CodecState> states_;
    std::map<QString, CodecFaults> faults_;
    CodecFaults allFaults_;
    std::vector<LoggedRequest> log_;
    qint64 startNs_ = 0;
    qint64 receivedNs_ = -1;  // the system's receive time of the request being answered
};

// An emulator running in a thread of its own.
class RunningCodecEmulator {
public:
    RunningCodecEmulator(const QList<QHostAddress>& addresses, quint16 port = 0);
    ~RunningCodecEmulator();
    bool started() const { return started_; }
    QString error() const { return error_; }
    CodecEmulator& emulator() { return *emulator_; }
    quint16 port() const { return port_; }

private:
    QThread thread_;
    CodecEmulator* emulator_ = nullptr;
    bool started_ = false;
    QString error_;
    quint16 port_ = 0;
};

}  // namespace vx::codecemu
