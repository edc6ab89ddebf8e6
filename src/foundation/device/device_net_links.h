#pragma once
// Devices on their own network links: one UDP socket shared by every device with a UDP
// link, and one TCP client per device index for devices with a TCP link. What comes back is
// kept per device, in one bounded buffer each, until it is taken as a reply. A datagram
// belongs to a device whose command went to the address and port it came from: several
// devices may share that sender (two device kinds on one switcher), so it goes to the one
// whose command waits for it (sent, its reply not yet taken), the earliest such command
// first; with none waiting, to the device that sent there last. TCP data belongs to the
// device of its connection. A datagram from any other sender, and what would overflow a
// device's buffer, is dropped at once. On a TCP link without a long connection every frame
// goes on a connection of its own, which carries only that frame's answer: a connection whose
// frame went unanswered can be kept past the next frame for its late answer (what comes on it
// then is never a reply to a later frame).

#include "foundation/device/link_settings.h"
#include "foundation/net/datagram_drain.h"
#include "foundation/settings/link_settings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

namespace vx {

class CnTCP;
class HostResolver;
class MonotonicClock;

class DeviceNetLinks : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLongConnectionIdleMs = 30000;
    // What a device's reply buffer holds at most; what comes beyond it is dropped.
    static constexpr qsizetype kMaxReplyBytes = 64 * 1024;
    // The largest payload of a UDP datagram: answers up to it are read.
    static constexpr qint64 kMaxDatagram = 65507;

    // Binds the device socket to the first free local port from basePort (at most 101 ports
    // tried; 0 takes any free port).
    DeviceNetLinks(const MonotonicClock& clock, int basePort, QObject* parent = nullptr);
    ~DeviceNetLinks() override;

    quint16 udpLocalPort() const;

    // Sends over the device's own UDP link; records the frame with `kindText`. A frame for a
    // host name not looked up yet waits for the look-up, and frames sent after it wait behind
    // it, in order; it counts as sent, and a look-up that fails is told by udpSendFailed.
    bool sendUdp(int device, const QByteArray& frame, const QByteArray& monitorData,
                 const MatrixComSet& link, const QString& kindText);
    // Sends over the device's own TCP link without waiting for a connection: a frame sent
    // while its connection is being made waits for it, and one that cannot be made drops the
    // frame and says so (tcpSendFailed). With a long connection the client is kept between
    // frames less than 30 s apart; otherwise every frame uses a new connection. Clients that
    // are let go (after their frame went out) are freed by this thread's event loop. A peer
    // that takes one connection at a time refuses a new one while connections kept for late
    // answers stand: those are closed (told as gone) and the frame is sent once more, after
    // kRetryAfterKeptMs; the frame waits meanwhile. So is it when the previous frame's
    // connection was just closed for it (such a peer may not have seen that yet).
    bool sendTcp(int device, const QByteArray& frame, QByteArrayView monitorData,
                 const MatrixComSet& link, const QString& kindText);

    // Everything received from the device since the last take; nullopt when nothing came.
    // Taking a reply ends the device's wait.
    std::optional<QByteArray> takeReceived(int device);
    bool hasReceived(int device) const;
    // Drops what was received from the device (before a new request).
    void dropReceived(int device);

    QString lastTarget() const { return lastTarget_; }
    int lastUdpDevice() const { return lastUdpDevice_; }
    // Datagrams dropped because no command went to their sender, and bytes dropped because
    // a device's buffer was full, since the start.
    int strangerDatagrams() const { return strangerDatagrams_; }
    qint64 overflowBytes() const { return overflowBytes_; }
    // Reads the datagrams that have arrived but were not yet handled.
    void pollDatagrams();
    // The host names of the devices' links, looked up in the background.
    HostResolver& resolver() { return *resolver_; }
    // Whether a TCP client is held for the device (for tests of the long connection).
    bool holdsTcpClient(int device) const;
    // Whether frames handed to the device's TCP link still wait for a connection (once none
    // does, each went out or was dropped).
    bool tcpFramesWaiting(int device) const;
    // How many times frames to the device over TCP were dropped (no connection) since the
    // start: a count taken before a send that grew after it tells the send was lost.
    quint64 tcpDrops(int device) const;
    // The number of the device's current TCP connection (counted from 1 for each device; 0
    // without one).
    quint64 tcpConnection(int device) const;
    // Keeps the device's connection `connection` open once a later frame lets it go, for the
    // late answer to its frame: what comes on it then is told by tcpLateReceived. A connection
    // is kept at most kKeptTcpMs, and at most kMaxKeptTcp for a device (the oldest goes
    // first). False when that connection is no longer held.
    static constexpr qint64 kKeptTcpMs = 120000;
    static constexpr int kMaxKeptTcp = 8;
    static constexpr int kRetryAfterKeptMs = 200;
    bool keepTcpForLateAnswer(int device, quint64 connection);
    // Closes the device's kept connections except `connections` (told by nothing).
    void keepOnlyTcp(int device, const std::vector<quint64>& connections);
    // The device's connections kept for late answers (let go by a later frame).
    int keptTcpCount(int device) const;

Q_SIGNALS:
    // Data that came back from a device (a datagram or TCP data), with the sender
    // "address:port".
    void datagramReceived(int device, const QByteArray& data, const QString& peer);
    // Bytes sent to the device over TCP were dropped: no connection could be made.
    void tcpSendFailed(int device, qsizetype bytes);
    // A UDP frame for the device could not go out (the message names the host).
    void udpSendFailed(int device, const QString& message);
    // Data on a kept TCP connection (see keepTcpForLateAnswer), with the sender.
    void tcpLateReceived(int device, quint64 connection, const QByteArray& data,
                         const QString& peer);
    // A kept connection went: its peer closed it, or its time or the count bound ran out.
    // Told later, from the event loop; connections closed by keepOnlyTcp are not told.
    void tcpKeptGone(int device, quint64 connection);

private:
    struct UdpPeer {
        QHostAddress address;
        quint16 port = 0;
    };

    struct AwaitingUdp {
        int device = 0;
        QByteArray frame;
        QString host;
        quint16 port = 0;
    };
    bool sendUdpNow(int device, const QByteArray& frame, const QHostAddress& address,
                    quint16 port);
    void sendAwaitingUdp();
    void onDatagram(const QNetworkDatagram& d);
    // The device a datagram from that sender is credited to (see above); -1 for none.
    int deviceOfSender(const QHostAddress& address, quint16 port) const;
    void releaseTcp(int device);
    struct KeptTcp {
        int device = 0;
        quint64 connection = 0;
        QPointer<CnTCP> client;
    };
    bool isKeptTcp(int device, quint64 connection) const;
    void keepReleasedTcp(int device, quint64 connection, CnTCP* client);
    // Closes the kept connection of `device` numbered `connection`; `tell`: tcpKeptGone.
    void letGoKeptTcp(int device, quint64 connection, bool tell);
    void received(int device, const QByteArray& data, const QString& peer);

    const MonotonicClock& clock_;
    HostResolver* resolver_;  // child
    std::deque<AwaitingUdp> awaitingUdp_;
    bool sendingAwaitingUdp_ = false;
    QUdpSocket* udp_;  // child
    DatagramDrain udpDrain_;  // reads udp_ in turns bounded in time
    std::array<std::unique_ptr<CnTCP>, kDeviceCount> tcp_;
    std::array<qint64, kDeviceCount> tcpLastSend_{};
    std::array<quint64, kDeviceCount> tcpDrops_{};
    std::array<quint64, kDeviceCount> tcpConnections_{};  // numbers given so far
    std::array<quint64, kDeviceCount> tcpCurrent_{};      // the number of tcp_[device]
    std::array<bool, kDeviceCount> tcpKeepCurrent_{};     // kept once let go
    std::vector<KeptTcp> keptTcp_;                        // oldest first
    std::array<QByteArray, kDeviceCount> tcpFrame_;       // the last frame sent
    std::array<bool, kDeviceCount> tcpRetrying_{};        // sent again after kept ones went
    // The frame being sent let the previous frame's connection go (see sendTcp).
    std::array<bool, kDeviceCount> tcpLetGoPrevious_{};
    // Clients let go while their frames still waited for a connection, with their device.
    std::vector<std::pair<int, QPointer<CnTCP>>> releasedTcp_;
    std::array<std::optional<UdpPeer>, kDeviceCount> udpPeer_;  // where each device's commands go
    // The order of each device's last UDP command (0: none) and whether its reply is awaited.
    std::array<quint64, kDeviceCount> udpSentOrder_{};
    std::array<bool, kDeviceCount> udpAwaiting_{};
    quint64 udpSends_ = 0;
    std::array<std::optional<QByteArray>, kDeviceCount> received_;
    QString lastTarget_;
    int lastUdpDevice_ = 0;
    int strangerDatagrams_ = 0;
    qint64 overflowBytes_ = 0;
};

}  // namespace vx
