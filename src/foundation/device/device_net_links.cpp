#include "foundation/device/device_net_links.h"

#include "foundation/app/debug_log.h"

#include "foundation/device/controller_net_link.h"
#include "foundation/device/host_resolver.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/net/tcp_client.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <utility>

namespace vx {

DeviceNetLinks::DeviceNetLinks(const MonotonicClock& clock, int basePort, QObject* parent)
    : QObject(parent),
      clock_(clock),
      resolver_(new HostResolver(clock, {}, this)),
      udp_(new QUdpSocket(this)) {
    if (basePort <= 0) {
        udp_->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    } else {
        for (int port = basePort; port <= basePort + 100 && port <= 65535; ++port) {
            if (udp_->bind(QHostAddress(QHostAddress::AnyIPv4), quint16(port)))
                break;
        }
    }
    udpDrain_.attach(udp_, kMaxDatagram, [this](const QNetworkDatagram& d) { onDatagram(d); });
}

DeviceNetLinks::~DeviceNetLinks() {
    for (KeptTcp& kept : keptTcp_) {
        if (CnTCP* client = kept.client.data()) {
            QObject::disconnect(client, nullptr, this, nullptr);
            delete client;
        }
    }
    for (int d = 0; d < kDeviceCount; ++d)
        tcp_[size_t(d)].reset();
}

namespace {

QString senderText(const QHostAddress& address, quint16 port) {
    return QHostAddress(address.toIPv4Address()).toString() + u':' + QString::number(port);
}

}  // namespace

int DeviceNetLinks::deviceOfSender(const QHostAddress& address, quint16 port) const {
    // The earliest waiting command that has no answer yet, else the earliest waiting one
    // (more of a reply that came in parts), else the last command sent there.
    int waitingFresh = -1;
    int waiting = -1;
    int last = -1;
    const auto earlier = [this](int a, int b) {
        return b < 0 || udpSentOrder_[size_t(a)] < udpSentOrder_[size_t(b)];
    };
    for (int i = 0; i < kDeviceCount; ++i) {
        const std::optional<UdpPeer>& peer = udpPeer_[size_t(i)];
        if (!peer || peer->port != port ||
            !peer->address.isEqual(address, QHostAddress::TolerantConversion))
            continue;
        if (udpAwaiting_[size_t(i)]) {
            if (!received_[size_t(i)] && earlier(i, waitingFresh))
                waitingFresh = i;
            if (earlier(i, waiting))
                waiting = i;
        }
        if (last < 0 || udpSentOrder_[size_t(i)] > udpSentOrder_[size_t(last)])
            last = i;
    }
    return waitingFresh >= 0 ? waitingFresh : waiting >= 0 ? waiting : last;
}

void DeviceNetLinks::onDatagram(const QNetworkDatagram& d) {
    const quint16 port = quint16(d.senderPort());
    const int device = deviceOfSender(d.senderAddress(), port);
    if (device < 0) {
        ++strangerDatagrams_;
        countStrangerDatagram(senderText(d.senderAddress(), port));
        return;
    }
    received(device, d.data(), senderText(d.senderAddress(), port));
}

void DeviceNetLinks::pollDatagrams() {
    udpDrain_.drain();
}

void DeviceNetLinks::received(int device, const QByteArray& data, const QString& peer) {
    if (device < 0 || device >= kDeviceCount || data.isEmpty())
        return;
    std::optional<QByteArray>& slot = received_[size_t(device)];
    const qsizetype held = slot ? slot->size() : 0;
    const qsizetype room = kMaxReplyBytes - held;
    if (room < data.size())
        overflowBytes_ += data.size() - qMax<qsizetype>(room, 0);
    if (room <= 0)
        return;
    if (!slot)
        slot.emplace();
    slot->append(data.first(qMin(room, data.size())));
    Q_EMIT datagramReceived(device, data.first(qMin(room, data.size())), peer);
}

std::optional<QByteArray> DeviceNetLinks::takeReceived(int device) {
    if (device < 0 || device >= kDeviceCount)
        return std::nullopt;
    std::optional<QByteArray> taken = std::exchange(received_[size_t(device)], std::nullopt);
    if (taken)
        udpAwaiting_[size_t(device)] = false;
    return taken;
}

bool DeviceNetLinks::hasReceived(int device) const {
    return device >= 0 && device < kDeviceCount && received_[size_t(device)].has_value();
}

void DeviceNetLinks::dropReceived(int device) {
    if (device >= 0 && device < kDeviceCount)
        received_[size_t(device)].reset();
}

quint16 DeviceNetLinks::udpLocalPort() const {
    return udp_->localPort();
}

bool DeviceNetLinks::holdsTcpClient(int device) const {
    return device >= 0 && device < kDeviceCount && tcp_[size_t(device)] != nullptr;
}

bool DeviceNetLinks::tcpFramesWaiting(int device) const {
    if (device < 0 || device >= kDeviceCount)
        return false;
    const std::unique_ptr<CnTCP>& client = tcp_[size_t(device)];
    if (tcpRetrying_[size_t(device)] || (client && client->waitingBytes() > 0))
        return true;
    for (const auto& [owner, released] : releasedTcp_) {
        if (owner == device && released && released->waitingBytes() > 0)
            return true;
    }
    return false;
}

quint64 DeviceNetLinks::tcpDrops(int device) const {
    return device >= 0 && device < kDeviceCount ? tcpDrops_[size_t(device)] : 0;
}

bool DeviceNetLinks::sendUdp(int device, const QByteArray& frame, const QByteArray& monitorData,
                             const MatrixComSet& link, const QString& kindText) {
    lastUdpDevice_ = device;
    lastTarget_ = link.remoteIP;
    addMonitorData(kindText, link.remoteIP + u':' + QString::number(link.remotePort), monitorData);
    if (link.remotePort <= 0 || link.remotePort > 65535)
        return false;
    const quint16 port = quint16(link.remotePort);
    const HostResolver::Result now = resolver_->known(link.remoteIP);
    if (now.state == HostResolver::State::Unknown || !awaitingUdp_.empty()) {
        // After the look-up, behind the frames that wait already (a bounded number).
        if (qsizetype(awaitingUdp_.size()) >= ControllerNetLink::kMaxAwaitingLookup) {
            Q_EMIT udpSendFailed(device, QStringLiteral("too many frames wait for a look-up"));
            return false;
        }
        awaitingUdp_.push_back({device, frame, link.remoteIP, port});
        if (now.state == HostResolver::State::Unknown)
            resolver_->resolve(link.remoteIP, [this](const HostResolver::Result&) {
                sendAwaitingUdp();
            });
        return true;
    }
    if (now.state == HostResolver::State::Failed) {
        if (!link.remoteIP.trimmed().isEmpty())
            Q_EMIT udpSendFailed(device, now.error);
        return false;
    }
    return sendUdpNow(device, frame, now.address, port);
}

bool DeviceNetLinks::sendUdpNow(int device, const QByteArray& frame, const QHostAddress& address,
                                quint16 port) {
    if (device >= 0 && device < kDeviceCount) {
        udpPeer_[size_t(device)] = UdpPeer{address, port};
        udpSentOrder_[size_t(device)] = ++udpSends_;
        udpAwaiting_[size_t(device)] = true;
    }
    return udp_->writeDatagram(frame, address, port) == frame.size();
}

void DeviceNetLinks::sendAwaitingUdp() {
    if (sendingAwaitingUdp_)
        return;
    sendingAwaitingUdp_ = true;
    while (!awaitingUdp_.empty()) {
        const AwaitingUdp& next = awaitingUdp_.front();
        const HostResolver::Result r = resolver_->known(next.host);
        if (r.state == HostResolver::State::Unknown) {
            // Still being looked up, or its answer ran out meanwhile: asked (again).
            if (!resolver_->lookingUp(next.host))
                resolver_->resolve(next.host,
                                   [this](const HostResolver::Result&) { sendAwaitingUdp(); });
            break;
        }
        const AwaitingUdp sending = next;
        awaitingUdp_.pop_front();
        if (r.state == HostResolver::State::Failed) {
            Q_EMIT udpSendFailed(sending.device, r.error);
            continue;
        }
        if (!sendUdpNow(sending.device, sending.frame, r.address, sending.port))
            Q_EMIT udpSendFailed(sending.device,
                                 QStringLiteral("datagram to %1 not sent").arg(sending.host));
    }
    sendingAwaitingUdp_ = false;
}

quint64 DeviceNetLinks::tcpConnection(int device) const {
    return device >= 0 && device < kDeviceCount && tcp_[size_t(device)] ? tcpCurrent_[size_t(device)]
                                                                        : 0;
}

bool DeviceNetLinks::isKeptTcp(int device, quint64 connection) const {
    return std::any_of(keptTcp_.begin(), keptTcp_.end(), [&](const KeptTcp& k) {
        return k.device == device && k.connection == connection && k.client;
    });
}

bool DeviceNetLinks::keepTcpForLateAnswer(int device, quint64 connection) {
    if (device < 0 || device >= kDeviceCount || connection == 0)
        return false;
    if (tcp_[size_t(device)] && tcpCurrent_[size_t(device)] == connection) {
        tcpKeepCurrent_[size_t(device)] = true;
        return true;
    }
    return isKeptTcp(device, connection);
}

int DeviceNetLinks::keptTcpCount(int device) const {
    return int(std::count_if(keptTcp_.begin(), keptTcp_.end(), [device](const KeptTcp& k) {
        return k.device == device && k.client;
    }));
}

void DeviceNetLinks::keepOnlyTcp(int device, const std::vector<quint64>& connections) {
    std::vector<quint64> going;
    for (const KeptTcp& k : keptTcp_) {
        if (k.device == device &&
            std::find(connections.begin(), connections.end(), k.connection) == connections.end())
            going.push_back(k.connection);
    }
    for (const quint64 connection : going)
        letGoKeptTcp(device, connection, false);
    // A current connection no longer waited for is let go as any other once the next frame
    // comes.
    if (device >= 0 && device < kDeviceCount &&
        std::find(connections.begin(), connections.end(), tcpCurrent_[size_t(device)]) ==
            connections.end())
        tcpKeepCurrent_[size_t(device)] = false;
}

void DeviceNetLinks::letGoKeptTcp(int device, quint64 connection, bool tell) {
    const auto it = std::find_if(keptTcp_.begin(), keptTcp_.end(), [&](const KeptTcp& k) {
        return k.device == device && k.connection == connection;
    });
    if (it == keptTcp_.end())
        return;
    if (CnTCP* client = it->client.data()) {
        // Its frame went out long ago (a kept connection stood when it was let go); the peer
        // sees it close now, not once the client is freed.
        QObject::disconnect(client, nullptr, this, nullptr);
        client->dropConnection();
        client->deleteLater();
    }
    keptTcp_.erase(it);
    if (tell) {
        QTimer::singleShot(0, this, [this, device, connection] {
            Q_EMIT tcpKeptGone(device, connection);
        });
    }
}

void DeviceNetLinks::keepReleasedTcp(int device, quint64 connection, CnTCP* client) {
    std::erase_if(keptTcp_, [](const KeptTcp& k) { return k.client.isNull(); });
    // The oldest of the device's kept connections goes when there would be too many.
    if (keptTcpCount(device) >= kMaxKeptTcp) {
        const auto oldest = std::find_if(keptTcp_.begin(), keptTcp_.end(),
                                         [device](const KeptTcp& k) { return k.device == device; });
        letGoKeptTcp(device, oldest->connection, true);
    }
    client->setParent(this);
    keptTcp_.push_back({device, connection, QPointer<CnTCP>(client)});
    connect(client, &CnTCP::connectionLost, this, [this, device, connection] {
        letGoKeptTcp(device, connection, true);
    });
    QTimer::singleShot(kKeptTcpMs, this, [this, device, connection] {
        letGoKeptTcp(device, connection, true);
    });
}

void DeviceNetLinks::releaseTcp(int device) {
    std::unique_ptr<CnTCP>& slot = tcp_[size_t(device)];
    if (!slot)
        return;
    const quint64 connection = std::exchange(tcpCurrent_[size_t(device)], 0);
    const bool keep = std::exchange(tcpKeepCurrent_[size_t(device)], false);
    const bool idle = !slot->connecting() && slot->waitingBytes() == 0;
    if (keep && idle && slot->isActive()) {
        // Its frame went unanswered: the connection stays open for the frame's late answer.
        keepReleasedTcp(device, connection, slot.release());
        return;
    }
    if (idle) {
        // Let go on this thread: its socket may have data being delivered here, so it is not
        // handed to another thread to be freed there meanwhile. Nothing it reads later counts.
        // The peer sees it close now, before the next frame's connection is asked for (a box
        // that takes one connection at a time listens again only then).
        CnTCP* idle = slot.release();
        QObject::disconnect(idle, nullptr, this, nullptr);
        idle->dropConnection();
        idle->deleteLater();
        tcpLetGoPrevious_[size_t(device)] = true;
        return;
    }
    // A client still connecting keeps its frame: it is let go once its connection stood or
    // failed (within the connect bound) and the frame went out.
    // It stays on this thread (a child of this object) and is deleted here by the event loop.
    CnTCP* busy = slot.release();
    busy->setParent(this);
    QPointer<CnTCP> guard(busy);
    std::erase_if(releasedTcp_, [](const auto& held) { return held.second.isNull(); });
    releasedTcp_.emplace_back(device, guard);
    QTimer::singleShot(CnTCP::kConnectWaitMs + 100, this, [guard] {
        if (guard)
            guard->deleteLater();
    });
}

bool DeviceNetLinks::sendTcp(int device, const QByteArray& frame, QByteArrayView monitorData,
                             const MatrixComSet& link, const QString& kindText) {
    if (device < 0 || device >= kDeviceCount)
        return false;
    const qint64 now = clock_.nowMs();
    tcpLetGoPrevious_[size_t(device)] = false;
    if (!link.tcpLongConn || qAbs(now - tcpLastSend_[size_t(device)]) > kLongConnectionIdleMs)
        releaseTcp(device);
    std::unique_ptr<CnTCP>& client = tcp_[size_t(device)];
    if (!client) {
        client = std::make_unique<CnTCP>();
        const quint64 connection = ++tcpConnections_[size_t(device)];
        tcpCurrent_[size_t(device)] = connection;
        tcpKeepCurrent_[size_t(device)] = false;
        CnTCP* raw = client.get();
        connect(raw, &CnTCP::dataReceived, this,
                [this, device, raw, connection](const QByteArray& data, const QString& fromIP,
                                                int port) {
                    const QString peer = fromIP + u':' + QString::number(port);
                    // A kept connection carries only the late answer to its own frame.
                    if (tcp_[size_t(device)].get() != raw && isKeptTcp(device, connection))
                        Q_EMIT tcpLateReceived(device, connection, data, peer);
                    else
                        received(device, data, peer);
                });
        connect(raw, &CnTCP::sendFailed, this, [this, raw, device](qsizetype bytes) {
            if (tcp_[size_t(device)].get() == raw &&
                (keptTcpCount(device) > 0 || tcpLetGoPrevious_[size_t(device)]) &&
                !tcpRetrying_[size_t(device)]) {
                // Perhaps refused for the connections kept, or for the previous frame's that
                // was just closed and not yet seen closed by a peer that takes one connection
                // at a time: the kept ones go, and the frame once more.
                tcpLetGoPrevious_[size_t(device)] = false;
                std::vector<quint64> kept;
                for (const KeptTcp& k : keptTcp_) {
                    if (k.device == device)
                        kept.push_back(k.connection);
                }
                for (const quint64 connection : kept)
                    letGoKeptTcp(device, connection, true);
                tcpRetrying_[size_t(device)] = true;
                QPointer<CnTCP> guard(raw);
                const QByteArray frame = tcpFrame_[size_t(device)];
                QTimer::singleShot(kRetryAfterKeptMs, this, [this, guard, device, frame, bytes] {
                    tcpRetrying_[size_t(device)] = false;
                    // Unless a later frame took the link meanwhile: this one is not sent late.
                    if (guard && tcp_[size_t(device)].get() == guard && guard->sendBufferLater(frame))
                        return;
                    ++tcpDrops_[size_t(device)];
                    Q_EMIT tcpSendFailed(device, bytes);
                });
                return;
            }
            debugLog(QStringLiteral("Device"),
                     QStringLiteral("no TCP connection to %1:%2; %3 bytes not sent")
                         .arg(raw->remoteHost())
                         .arg(raw->remotePort())
                         .arg(bytes));
            ++tcpDrops_[size_t(device)];
            Q_EMIT tcpSendFailed(device, bytes);
        });
    }
    client->setRemoteHost(link.remoteIP);
    client->setRemotePort(link.remotePort);
    lastTarget_ = link.remoteIP;
    addMonitorData(kindText, link.remoteIP + u':' + QString::number(link.remotePort), monitorData);
    // Not connected, the frame waits for the connection started here: the window's thread
    // never waits for a connect. A connection that cannot be made drops it and is logged.
    tcpFrame_[size_t(device)] = frame;
    if (!client->sendBufferLater(frame))
        return false;
    tcpLastSend_[size_t(device)] = now;
    return true;
}

}  // namespace vx
