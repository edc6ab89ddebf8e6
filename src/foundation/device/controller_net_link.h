#pragma once
// The wall controller's network link: the UDP socket for the controller (and the devices
// behind it, through its forward port), the copy socket for the hot-standby controller and
// the per-adapter broadcast sockets. Each received datagram is one reply line, as it came
// (frames are never joined across datagrams nor split inside one); the TCP links are streams
// and are cut into lines, one per frame. Lines go on with the sender's address.
//
// Datagrams are taken only from the controller the link sends to (its address, from its
// command or forward port); datagrams from any other sender are dropped and counted. While
// a broadcast or a network-settings frame is out, answers from any address are taken, as a
// search expects answers from every controller on the network.

#include "foundation/device/frame_assembler.h"
#include "foundation/device/host_resolver.h"
#include "foundation/device/link_settings.h"
#include "foundation/net/datagram_drain.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

namespace vx {

class CnTCP;
class MonotonicClock;

// One local network adapter that can broadcast.
struct BroadcastAdapter {
    QHostAddress address;
    QHostAddress directedBroadcast;  // the address with all host bits set
    bool operator==(const BroadcastAdapter&) const = default;
};

// Local IPv4 adapters that are up, can broadcast and are not loopback.
QList<BroadcastAdapter> localBroadcastAdapters();

// One frame for the controller's network link.
struct NetSendRequest {
    QByteArray frame;
    QByteArray monitorData;  // what the monitor records (the frame, passwords masked)
    QString kindText;        // "->" and the device's display name
    bool viaCtrl = false;
    bool broadcast = false;
    bool demo = false;  // count as sent without writing (demo mode, controller frames)
    CtlSet ctl;
    StandbyLinkSettings standby;
    QString broadcastTarget;
};

class ControllerNetLink : public QObject {
    Q_OBJECT
public:
    // The largest payload of a UDP datagram: lines up to it are read.
    static constexpr qint64 kMaxDatagram = 65507;
    struct Options {
        int broadcastBasePort = 7001;
        std::function<QList<BroadcastAdapter>()> adapters = localBroadcastAdapters;
        QHostAddress limitedBroadcast = QHostAddress(QHostAddress::Broadcast);
        // How host names are looked up (empty: the system's resolver, in the background).
        HostResolver::Lookup lookup;
    };

    ControllerNetLink(const MonotonicClock& clock, Options options, QObject* parent = nullptr);
    ~ControllerNetLink() override;

    // Binds the controller socket to the first free local port from `fromPort` (at most
    // 101 ports tried). Port 0 takes any free port.
    bool bindCtrlSocket(int fromPort);
    quint16 ctrlLocalPort() const;

    // Starts connecting the two TCP clients (the controller's own frames, and frames for the
    // devices behind it on the forward port) without waiting: frames sent before a connection
    // stands wait for it; a connection that cannot be made is told by tcpLinkFailed (its
    // waiting frames are dropped). False only for an empty host.
    bool connectTcp(const QString& host, int remotePort, int forwardPort);

    // Sends one frame on the controller's link (UDP or TCP as the settings say); records it
    // for the monitor. False when nothing could be written, and for a broadcast on UDP (its
    // datagrams need pauses between them: sendLater sends it). A frame for a host name not
    // looked up yet waits for the look-up (and frames sent after it wait behind it, in
    // order): it counts as sent, and a look-up that fails is told by sendFailed.
    bool send(const NetSendRequest& request);
    // The same, with the pauses between broadcast datagrams taken through `pauseLater` (which
    // runs its continuation after the milliseconds given): `done` gets whether anything was
    // written. Sends that need no pause complete before this returns.
    using PauseLater = std::function<void(int ms, std::function<void()> then)>;
    void sendLater(const NetSendRequest& request, const PauseLater& pauseLater,
                   std::function<void(bool)> done);

    QString lastTarget() const { return lastTarget_; }
    // The TCP connection for the controller's own frames stands.
    bool controllerTcpUp() const;
    // Of the TCP client for the controller's own frames, or (`forwarded`) for the frames of
    // the devices behind it: the frames it dropped so far (no connection could be made), and
    // whether frames wait for its connection now.
    quint64 tcpDrops(bool forwarded) const { return forwarded ? forwardTcpDrops_ : ctrlTcpDrops_; }
    bool tcpFramesWaiting(bool forwarded) const;
    // The forward client's connection stands.
    bool forwardTcpUp() const;
    // Connections made to the controller's command port so far (one more each time one
    // stands).
    int controllerTcpConnections() const { return ctrlTcpConnections_; }
    QByteArrayList& standbyExclusions() { return standbyExclusions_; }

    // The host names of the link, looked up in the background and kept for a while.
    HostResolver& resolver() { return *resolver_; }
    // Frames that may wait for a host name's look-up; more fail at once.
    static constexpr qsizetype kMaxAwaitingLookup = 4096;
    // Frames waiting for a host name's look-up.
    int framesAwaitingLookup() const { return int(awaitingLookup_.size()); }

    // The controller whose datagrams are taken: its address and its command and forward
    // ports. Set when the link is opened and by every datagram sent to a controller.
    void setControllerPeer(const QString& host, int remotePort, int forwardPort);
    // Datagrams dropped because they came from another sender.
    int strangerDatagrams() const { return strangerDatagrams_; }
    // Reads the datagrams that have arrived but were not yet handled (a caller about to
    // decide on a time-out takes what is already there first).
    void pollDatagrams();
    // pollDatagrams, and what the TCP links hold now.
    void pollReceived();

Q_SIGNALS:
    // Lines received from a controller, with the sender as "address:port". `forwarded`: they
    // came from its forward port, the answers of the devices behind it (told apart only where
    // that port differs from the command port, or on its own TCP connection).
    void linesReceived(const QByteArrayList& lines, const QString& peer, bool forwarded);
    // A frame went out on the controller's own TCP client.
    void controllerTcpSent();
    // The controller's TCP connection stands again after it was lost (not told for the
    // connection connectTcp starts).
    void controllerTcpRestored();
    // A TCP connection to the controller (its command or forward port) could not be made, or
    // frames waiting for it were dropped.
    void tcpLinkFailed(const QString& host, int port);
    // Bytes for the controller's command port were dropped: no connection could be made.
    void controllerTcpBytesLost();
    // A frame could not go out: its host name was not found (the message names the host).
    void sendFailed(const QString& message);
    // The frames that waited for a look-up have gone (or failed): none waits now.
    void lookupSendsDone();

private:
    struct AwaitingLookup {
        NetSendRequest request;
        bool later = false;  // from sendLater
        PauseLater pauseLater;
        std::function<void(bool)> done;
    };
    // The host names a request needs looked up before it can go.
    QStringList hostsOf(const NetSendRequest& request) const;
    bool mustAwaitLookup(const NetSendRequest& request) const;
    void awaitLookup(AwaitingLookup waiting);
    void sendAwaiting();
    // The address of a host now (null when it is not known or was not found).
    QHostAddress addressNow(const QString& host) const;
    bool sendNow(const NetSendRequest& request);
    void sendLaterNow(const NetSendRequest& request, const PauseLater& pauseLater,
                      std::function<void(bool)> done);
    void onDatagram(const QNetworkDatagram& d);
    bool acceptsSender(const QHostAddress& address, quint16 port) const;
    void readStream(const QByteArray& data, const QString& fromIp, int port,
                    FrameAssembler& assembler, bool forwarded);
    // Everything of send() up to the broadcast: the outcome, or nothing when the request is
    // a broadcast still to send on `port`.
    std::optional<bool> sendUpToBroadcast(const NetSendRequest& request, quint16* broadcastPort);
    // The broadcast's datagrams one after the other from `step`, pausing between them.
    void broadcastStep(std::shared_ptr<NetSendRequest> request, quint16 port, int step, bool any,
                       PauseLater pauseLater, std::function<void(bool)> done);
    void ensureBroadcastSockets(const QList<BroadcastAdapter>& adapters);

    const MonotonicClock& clock_;
    Options options_;
    HostResolver* resolver_;     // child
    std::deque<AwaitingLookup> awaitingLookup_;
    bool sendingAwaiting_ = false;
    QString peerHost_;  // the controller's host as set (see setControllerPeer)
    QUdpSocket* ctrlSocket_;     // child
    QUdpSocket* standbySocket_;  // child
    // Each socket is read in turns bounded in time, answered by a read on every
    // notification (see DatagramDrain).
    DatagramDrain ctrlDrain_;
    DatagramDrain standbyDrain_;
    CnTCP* ctrlTcp_;             // child
    bool ctrlTcpLost_ = false;   // the controller's connection broke since connectTcp
    int ctrlTcpConnections_ = 0;
    CnTCP* forwardTcp_;          // child
    quint64 ctrlTcpDrops_ = 0;
    quint64 forwardTcpDrops_ = 0;
    FrameAssembler ctrlTcpAssembler_;
    FrameAssembler forwardTcpAssembler_;
    struct BroadcastSocket {
        QUdpSocket* socket = nullptr;  // child
        std::unique_ptr<DatagramDrain> drain;
        BroadcastAdapter adapter;
    };
    std::vector<BroadcastSocket> broadcastSockets_;
    QString lastTarget_ = QStringLiteral("unkown");
    QHostAddress peerAddress_;
    QList<quint16> peerPorts_;
    quint16 peerForwardPort_ = 0;  // 0: not told apart from the command port
    bool anySender_ = false;  // a broadcast or network-settings frame is out
    int strangerDatagrams_ = 0;
    QByteArrayList standbyExclusions_;
};

}  // namespace vx
