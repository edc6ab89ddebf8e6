#pragma once
// The wall controller's network link: the UDP socket for the controller (and the devices
// behind it, through its forward port), the copy socket for the hot-standby controller and
// the per-adapter broadcast sockets. Received datagrams are cut into lines (one per frame)
// and handed on with the sender's address.

#include "foundation/device/frame_assembler.h"
#include "foundation/device/link_settings.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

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
    struct Options {
        int broadcastBasePort = 7001;
        std::function<QList<BroadcastAdapter>()> adapters = localBroadcastAdapters;
        QHostAddress limitedBroadcast = QHostAddress(QHostAddress::Broadcast);
        // The pause after each broadcast datagram (runs the event loop).
        std::function<void(int ms)> pause;
    };

    ControllerNetLink(const MonotonicClock& clock, Options options, QObject* parent = nullptr);
    ~ControllerNetLink() override;

    // Binds the controller socket to the first free local port from `fromPort` (at most
    // 101 ports tried). Port 0 takes any free port.
    bool bindCtrlSocket(int fromPort);
    quint16 ctrlLocalPort() const;

    // Connects the two TCP clients (the controller's own frames, and frames for the devices
    // behind it on the forward port). False when either connection fails.
    bool connectTcp(const QString& host, int remotePort, int forwardPort);

    // Sends one frame on the controller's link (UDP or TCP as the settings say); records it
    // for the monitor. False when nothing could be written.
    bool send(const NetSendRequest& request);

    QString lastTarget() const { return lastTarget_; }
    QByteArrayList& standbyExclusions() { return standbyExclusions_; }

    // Resolves a host text (a dotted address, else a name lookup).
    static QHostAddress resolve(const QString& host);

Q_SIGNALS:
    // Lines received from a controller, with the sender as "address:port".
    void linesReceived(const QByteArrayList& lines, const QString& peer);
    // A frame went out on the controller's own TCP client.
    void controllerTcpSent();

private:
    void readDatagrams(QUdpSocket* socket, FrameAssembler& assembler);
    void readStream(const QByteArray& data, const QString& fromIp, int port,
                    FrameAssembler& assembler);
    bool sendBroadcast(const NetSendRequest& request, quint16 port);
    void ensureBroadcastSockets(const QList<BroadcastAdapter>& adapters);

    const MonotonicClock& clock_;
    Options options_;
    QUdpSocket* ctrlSocket_;     // child
    QUdpSocket* standbySocket_;  // child
    CnTCP* ctrlTcp_;             // child
    CnTCP* forwardTcp_;          // child
    FrameAssembler ctrlAssembler_;
    FrameAssembler ctrlTcpAssembler_;
    FrameAssembler forwardTcpAssembler_;
    struct BroadcastSocket {
        QUdpSocket* socket = nullptr;  // child
        BroadcastAdapter adapter;
        std::unique_ptr<FrameAssembler> assembler;
    };
    std::vector<BroadcastSocket> broadcastSockets_;
    QString lastTarget_ = QStringLiteral("unkown");
    QByteArrayList standbyExclusions_;
};

}  // namespace vx
