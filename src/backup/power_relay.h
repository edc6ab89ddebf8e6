#pragma once
// The network power relay of a hot-standby pair: eight switched ports over TCP with fixed
// 8-byte frames "CST" <address> 00 <port> <command> AA. Every reply must hold the text "OK"
// (upper case); the address read answers the relay's address in byte 3, the state read the
// ports' states in byte 4 (bit i-1 = port i, 1 on).

#include "foundation/config/hot_standby_config.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

class QTcpSocket;

namespace vx::backup {

inline constexpr int kRelayPorts = HotStandbyConfig::kRelayPortCount;
inline constexpr int kRelayTimeoutMs = 5000;

QByteArray relayAddressFrame();
QByteArray relayStateFrame(quint8 address);
// Nothing for a port outside 1..8.
std::optional<QByteArray> relayPortFrame(quint8 address, int port, bool on);

// The reply holds "OK" (case matters).
bool relayReplyOk(const QByteArray& reply);
// Byte 3 of an "OK" reply; nothing when the reply is not "OK", too short or 0.
std::optional<quint8> relayAddressOf(const QByteArray& reply);
// The eight port states from byte 4 of an "OK" reply (index 0 = port 1); nothing when the
// reply is not "OK" or too short.
std::optional<std::array<bool, kRelayPorts>> relayStatesOf(const QByteArray& reply);

struct RelayReply {
    bool ok = false;  // an answer holding "OK" arrived in time
    QByteArray bytes;
    QString error;
};

// One connection to the relay; exchanges run one after another on the owning thread.
class RelayClient : public QObject {
    Q_OBJECT
public:
    explicit RelayClient(QObject* parent = nullptr);
    ~RelayClient() override;

    int timeoutMs = kRelayTimeoutMs;
    // How long further bytes of a reply are awaited after its first bytes.
    int settleMs = 50;

    void connectTo(const QString& host, quint16 port);
    bool isConnected() const;
    void close();
    // Queues one exchange; `done` runs once with its outcome (at once when not connected).
    void exchange(const QByteArray& frame, std::function<void(const RelayReply&)> done);

Q_SIGNALS:
    void connected();
    void connectFailed(const QString& error);

private:
    struct Pending {
        QByteArray frame;
        std::function<void(const RelayReply&)> done;
    };
    void startNext();
    void finishCurrent(RelayReply reply);
    QString target() const;

    QTcpSocket* socket_ = nullptr;
    QString host_;
    quint16 port_ = 0;
    QQueue<Pending> queue_;
    std::optional<Pending> current_;
    QByteArray received_;
    QTimer timeout_;
    QTimer settle_;
    bool connecting_ = false;
};

}  // namespace vx::backup
