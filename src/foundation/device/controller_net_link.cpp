/*
 * Carries frames to the controller as UDP datagrams or over two TCP connections, one for commands
 * and one for forwarded traffic, and hands what comes back on through linesReceived. A send first
 * waits, in order, while a host name it needs is being looked up; then sendUpToBroadcast picks
 * target and port and does everything except a broadcast, which broadcastStep spreads over the
 * adapters. Received datagrams are filtered by sender in onDatagram, TCP bytes go through a frame
 * assembler per connection. Sending and receiving share the peer address, its ports and
 * anySender_: an ordinary datagram send sets whose answers are accepted.
 */
#include "foundation/device/controller_net_link.h"

#include "foundation/device/monotonic_clock.h"
#include "foundation/device/standby_copy_rule.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/monitor_text.h"
#include "foundation/net/tcp_client.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <utility>

namespace vx {

namespace {

QString peerText(const QString& host, int port) {
    return host + u':' + QString::number(port);
}

}  // namespace

// An adapter with two IPv4 addresses gives two entries, so each subnet later gets its own
// broadcast socket.
QList<BroadcastAdapter> localBroadcastAdapters() {
    QList<BroadcastAdapter> out;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanBroadcast) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull())
                out.append(BroadcastAdapter{e.ip(), e.broadcast()});
        }
    }
    return out;
}

ControllerNetLink::ControllerNetLink(const MonotonicClock& clock, Options options, QObject* parent)
    : QObject(parent),
      clock_(clock),
      options_(std::move(options)),
      resolver_(new HostResolver(clock, options_.lookup, this)),
      ctrlSocket_(new QUdpSocket(this)),
      standbySocket_(new QUdpSocket(this)),
      ctrlTcp_(new CnTCP(this)),
      forwardTcp_(new CnTCP(this)),
      standbyExclusions_(defaultStandbyExclusions()) {
    ctrlDrain_.attach(ctrlSocket_, kMaxDatagram,
                      [this](const QNetworkDatagram& d) { onDatagram(d); });
    connect(ctrlTcp_, &CnTCP::dataReceived, this,
            [this](const QByteArray& data, const QString& ip, int port) {
                readStream(data, ip, port, ctrlTcpAssembler_, false);
            });
    connect(forwardTcp_, &CnTCP::dataReceived, this,
            [this](const QByteArray& data, const QString& ip, int port) {
                readStream(data, ip, port, forwardTcpAssembler_, true);
            });
    connect(ctrlTcp_, &CnTCP::connectionLost, this, [this] { ctrlTcpLost_ = true; });
    // Only a connection that follows a loss is told as restored. connectTcp clears the loss mark,
    // so the first connection of a new set-up is counted but not announced.
    connect(ctrlTcp_, &CnTCP::connectionMade, this, [this] {
        ++ctrlTcpConnections_;
        if (std::exchange(ctrlTcpLost_, false))
            Q_EMIT controllerTcpRestored();
    });
    for (CnTCP* client : {ctrlTcp_, forwardTcp_}) {
        // A failure of either connection is told with its host and port; only the command
        // connection also reports lost bytes.
        connect(client, &CnTCP::sendFailed, this, [this, client](qsizetype) {
            ++(client == ctrlTcp_ ? ctrlTcpDrops_ : forwardTcpDrops_);
            Q_EMIT tcpLinkFailed(client->remoteHost(), client->remotePort());
            if (client == ctrlTcp_)
                Q_EMIT controllerTcpBytesLost();
        });
    }
    // Answers of the standby controller are not read as replies.
    standbyDrain_.attach(standbySocket_, kMaxDatagram, [](const QNetworkDatagram&) {});
}

ControllerNetLink::~ControllerNetLink() = default;

// Closes first, as a bound socket cannot be bound again. A port of 0 or less lets the system
// choose; otherwise up to 101 ports are tried, 8000 to 8100 for 8000. The limit of 65535 keeps the
// cast to quint16 from wrapping round.
bool ControllerNetLink::bindCtrlSocket(int fromPort) {
    ctrlSocket_->close();
    if (fromPort <= 0)
        return ctrlSocket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    for (int port = fromPort; port <= fromPort + 100 && port <= 65535; ++port) {
        if (ctrlSocket_->bind(QHostAddress(QHostAddress::AnyIPv4), quint16(port)))
            return true;
    }
    return false;
}

quint16 ControllerNetLink::ctrlLocalPort() const {
    return ctrlSocket_->localPort();
}

// Does not wait for a look-up: a name that is unknown or failed gives a null address, which
// callers must test.
QHostAddress ControllerNetLink::addressNow(const QString& host) const {
    const HostResolver::Result r = resolver_->known(host);
    return r.state == HostResolver::State::Known ? r.address : QHostAddress();
}

namespace {

// The forward port when datagrams from it can be told from the command port's; else 0.
quint16 forwardPortApart(int remotePort, int forwardPort) {
    // With equal ports the sender's port says nothing about the kind of traffic, so 0 switches the
    // forwarded mark off in onDatagram.
    return forwardPort > 0 && forwardPort <= 65535 && forwardPort != remotePort
               ? quint16(forwardPort)
               : 0;
}

}  // namespace

void ControllerNetLink::setControllerPeer(const QString& host, int remotePort, int forwardPort) {
    peerHost_ = host;
    peerAddress_ = addressNow(host);
    if (resolver_->known(host).state == HostResolver::State::Unknown) {
        // Taken once the name is looked up, unless another peer was set meanwhile.
        resolver_->resolve(host, [this, host](const HostResolver::Result& r) {
            if (peerHost_ == host && r.state == HostResolver::State::Known)
                peerAddress_ = r.address;
        });
    }
    // Both ports are accepted as senders, even when the forward port cannot be told apart.
    peerPorts_.clear();
    for (int port : {remotePort, forwardPort}) {
        if (port > 0 && port <= 65535)
            peerPorts_.append(quint16(port));
    }
    peerForwardPort_ = forwardPortApart(remotePort, forwardPort);
}

// With no peer address known, nothing is accepted unless anySender_ is on. sendUpToBroadcast sets
// that anew at each send: a broadcast or "<SNET" frame opens the filter, and the next ordinary
// frame closes it again.
bool ControllerNetLink::acceptsSender(const QHostAddress& address, quint16 port) const {
    if (anySender_)
        return true;
    return !peerAddress_.isNull() &&
           address.isEqual(peerAddress_, QHostAddress::TolerantConversion) &&
           peerPorts_.contains(port);
}

void ControllerNetLink::onDatagram(const QNetworkDatagram& d) {
    const QHostAddress sender(d.senderAddress().toIPv4Address());
    const quint16 port = quint16(d.senderPort());
    if (!acceptsSender(sender, port)) {
        // A datagram from elsewhere is counted and goes no further, so it cannot be read as a
        // reply.
        ++strangerDatagrams_;
        countStrangerDatagram(peerText(sender.toString(), port));
        return;
    }
    const QByteArray line = d.data().trimmed();
    // The address is compared again because, with anySender_ on, a different controller using the
    // same forward port gets this far.
    const bool forwarded = peerForwardPort_ != 0 && port == peerForwardPort_ &&
                           !peerAddress_.isNull() &&
                           sender.isEqual(peerAddress_, QHostAddress::TolerantConversion);
    // One datagram is taken as one line, without the assembler that the TCP streams need.
    if (!line.isEmpty())
        Q_EMIT linesReceived({line}, peerText(sender.toString(), port), forwarded);
}

void ControllerNetLink::pollDatagrams() {
    ctrlDrain_.drain();
    for (BroadcastSocket& b : broadcastSockets_)
        b.drain->drain();
}

void ControllerNetLink::pollReceived() {
    pollDatagrams();
    ctrlTcp_->readPending();
    forwardTcp_->readPending();
}

// Each connection passes its own assembler, so a partial frame of one is not joined with bytes of
// the other. A chunk that yields no line emits nothing.
void ControllerNetLink::readStream(const QByteArray& data, const QString& fromIp, int port,
                                   FrameAssembler& assembler, bool forwarded) {
    const QList<QByteArray> lines = assembler.feed(data, clock_.nowMs());
    if (!lines.isEmpty())
        Q_EMIT linesReceived(lines, peerText(fromIp, port), forwarded);
}

bool ControllerNetLink::tcpFramesWaiting(bool forwarded) const {
    return (forwarded ? forwardTcp_ : ctrlTcp_)->waitingBytes() > 0;
}

bool ControllerNetLink::forwardTcpUp() const {
    return forwardTcp_->isActive();
}

bool ControllerNetLink::controllerTcpUp() const {
    return ctrlTcp_->isActive();
}

bool ControllerNetLink::connectTcp(const QString& host, int remotePort, int forwardPort) {
    // What the earlier connections left, the loss mark and half-received frames, must not reach
    // the new ones.
    ctrlTcpLost_ = false;
    ctrlTcpAssembler_.reset();
    forwardTcpAssembler_.reset();
    // Both connections are started here and stand later: frames sent meanwhile wait for them
    // in order (CnTCP::sendBufferLater); one that cannot be made is told by tcpLinkFailed.
    for (const auto& link : {std::pair{ctrlTcp_, remotePort}, std::pair{forwardTcp_, forwardPort}}) {
        CnTCP* client = link.first;
        const int port = link.second;
        client->setRemoteHost(host);
        client->setRemotePort(port);
        // The answer may come after this object is gone; the guarded pointer is null then and
        // nothing is emitted.
        QPointer<ControllerNetLink> self(this);
        client->connectLater([self, host, port](bool connected) {
            if (self && !connected)
                Q_EMIT self->tcpLinkFailed(host, port);
        });
    }
    // Tells only that a host was given. Whether the connections stand is known later, from
    // tcpLinkFailed or controllerTcpUp().
    return !host.trimmed().isEmpty();
}

// The names whose addresses the send will need. Demo and TCP frames need none here, and a
// broadcast needs one only for "<SNET". In hot standby both controllers are listed, since the
// frame may also be copied to the one out of service.
QStringList ControllerNetLink::hostsOf(const NetSendRequest& r) const {
    if (r.demo || r.ctl.netUsetcp)
        return {};
    const bool isSnet = r.frame.contains("<SNET");
    if (r.broadcast)
        return isSnet ? QStringList{r.broadcastTarget} : QStringList{};
    QStringList out;
    if (r.standby.enabled) {
        out << r.standby.masterIp << r.standby.slaveIp;
    } else {
        out << (isSnet ? r.broadcastTarget : r.ctl.netIP);
    }
    return out;
}

bool ControllerNetLink::mustAwaitLookup(const NetSendRequest& r) const {
    // This holds for a demo or TCP frame too, though it needs no look-up itself: sent at once, it
    // would overtake the earlier frames.
    if (!awaitingLookup_.empty())
        return true;  // behind the frames that wait already
    for (const QString& host : hostsOf(r)) {
        if (resolver_->known(host).state == HostResolver::State::Unknown)
            return true;
    }
    return false;
}

void ControllerNetLink::awaitLookup(AwaitingLookup waiting) {
    // The hosts are read before the request is moved into the queue, and the frame is queued
    // before the look-up is asked for, so an answer finds it there.
    const QStringList hosts = hostsOf(waiting.request);
    awaitingLookup_.push_back(std::move(waiting));
    for (const QString& host : hosts) {
        if (resolver_->known(host).state == HostResolver::State::Unknown)
            resolver_->resolve(host, [this](const HostResolver::Result&) { sendAwaiting(); });
    }
}

void ControllerNetLink::sendAwaiting() {
    // In the order they were sent; the first whose names are still being looked up stops
    // the rest. A send inside may ask for another look-up, which answers later.
    if (sendingAwaiting_)
        return;
    // While this is set, a nested call returns at once and leaves the queue to the loop already
    // running.
    sendingAwaiting_ = true;
    while (!awaitingLookup_.empty()) {
        bool ready = true;
        for (const QString& host : hostsOf(awaitingLookup_.front().request)) {
            // Only Unknown holds a frame back. A failed look-up lets it through, and
            // sendUpToBroadcast then reports the error, so one bad name does not block the queue.
            if (resolver_->known(host).state == HostResolver::State::Unknown) {
                ready = false;
                // A name whose answer ran out meanwhile is asked again.
                if (!resolver_->lookingUp(host))
                    resolver_->resolve(host,
                                       [this](const HostResolver::Result&) { sendAwaiting(); });
            }
        }
        if (!ready)
            break;
        // Taken out before it is sent. A send made from its done callback joins the back of the
        // queue while others still wait.
        AwaitingLookup next = std::move(awaitingLookup_.front());
        awaitingLookup_.pop_front();
        if (next.later) {
            sendLaterNow(next.request, next.pauseLater, std::move(next.done));
        } else {
            // The result is dropped: the caller of send() was already told true when the frame was
            // queued.
            sendNow(next.request);
        }
    }
    sendingAwaiting_ = false;
    if (awaitingLookup_.empty())
        Q_EMIT lookupSendsDone();
}

// True means sent or accepted for later, not that the frame has left. False with sendFailed comes
// when kMaxAwaitingLookup frames already wait.
bool ControllerNetLink::send(const NetSendRequest& r) {
    if (mustAwaitLookup(r)) {
        if (qsizetype(awaitingLookup_.size()) >= kMaxAwaitingLookup) {
            Q_EMIT sendFailed(QStringLiteral("%1 frames already wait for a host name's look-up")
                                  .arg(awaitingLookup_.size()));
            return false;
        }
        awaitLookup({r, false, {}, {}});
        return true;
    }
    return sendNow(r);
}

bool ControllerNetLink::sendNow(const NetSendRequest& r) {
    quint16 port = 0;
    if (const std::optional<bool> sent = sendUpToBroadcast(r, &port))
        return *sent;
    return false;  // a broadcast: sendLater
}

// done may run before this returns: at once with false when the queue is full, or with the result
// when the frame needs neither a look-up nor a broadcast.
void ControllerNetLink::sendLater(const NetSendRequest& r, const PauseLater& pauseLater,
                                  std::function<void(bool)> done) {
    if (mustAwaitLookup(r)) {
        if (qsizetype(awaitingLookup_.size()) >= kMaxAwaitingLookup) {
            Q_EMIT sendFailed(QStringLiteral("%1 frames already wait for a host name's look-up")
                                  .arg(awaitingLookup_.size()));
            done(false);
            return;
        }
        awaitLookup({r, true, pauseLater, std::move(done)});
        return;
    }
    sendLaterNow(r, pauseLater, std::move(done));
}

void ControllerNetLink::sendLaterNow(const NetSendRequest& r, const PauseLater& pauseLater,
                                     std::function<void(bool)> done) {
    quint16 port = 0;
    if (const std::optional<bool> sent = sendUpToBroadcast(r, &port)) {
        done(*sent);
        return;
    }
    const QList<BroadcastAdapter> adapters =
        options_.adapters ? options_.adapters() : QList<BroadcastAdapter>();
    ensureBroadcastSockets(adapters);
    // The request is copied to shared memory because the steps run on after the caller's own
    // request may be gone.
    broadcastStep(std::make_shared<NetSendRequest>(r), port, 0, false, pauseLater,
                  std::move(done));
}

void ControllerNetLink::broadcastStep(std::shared_ptr<NetSendRequest> request, quint16 port,
                                      int step, bool any, PauseLater pauseLater,
                                      std::function<void(bool)> done) {
    // The steps of a broadcast: each adapter's broadcast socket, then (not for "SNET") the
    // directed broadcast of each adapter from the controller's socket; a pause after each.
    const NetSendRequest& r = *request;
    const bool isSnet = r.frame.contains("<SNET");
    const int sockets = int(broadcastSockets_.size());
    // With two adapters an ordinary frame takes four steps, 0 and 1 from the broadcast sockets, 2
    // and 3 from ctrlSocket_; an "<SNET" frame takes only the first two.
    const int steps = isSnet ? sockets : 2 * sockets;
    if (step >= steps) {
        // One datagram written whole is enough for success, and having no adapter at all counts as
        // success too.
        done(any || broadcastSockets_.empty());
        return;
    }
    if (step < sockets) {
        BroadcastSocket& b = broadcastSockets_[size_t(step)];
        const QHostAddress target = isSnet ? addressNow(r.broadcastTarget) : options_.limitedBroadcast;
        // A socket that found no free port stays in the list unbound; its step is passed over here
        // and the broadcast goes on.
        if (b.socket->state() == QAbstractSocket::BoundState && !target.isNull() &&
            b.socket->writeDatagram(r.frame, target, port) == r.frame.size())
            any = true;
    } else {
        const BroadcastSocket& b = broadcastSockets_[size_t(step - sockets)];
        if (ctrlSocket_->writeDatagram(r.frame, b.adapter.directedBroadcast, port) ==
            r.frame.size())
            any = true;
    }
    // any travels by value from step to step, so a success early on is still known at the end.
    auto next = [this, request, port, step, any, pauseLater, done = std::move(done)]() mutable {
        broadcastStep(std::move(request), port, step + 1, any, pauseLater, std::move(done));
    };
    // Without pauseLater the steps run one inside the other, and done is called before the first
    // step returns.
    if (pauseLater)
        pauseLater(100, std::move(next));
    else
        next();
}

// Gives the result of the send, or nothing for a broadcast still to be made; only then is
// broadcastPort written. The sender filter, lastTarget_ and the monitor record are set before the
// demo check, so a demo frame changes them as well.
std::optional<bool> ControllerNetLink::sendUpToBroadcast(const NetSendRequest& r,
                                                         quint16* broadcastPort) {
    const bool isSnet = r.frame.contains("<SNET");
    // 1. Targets.
    QString ctrlHost;
    QString standbyHost;
    // Hot standby comes first: even an "<SNET" frame goes to the controller in service here,
    // unless it is a broadcast, which broadcastStep sends to broadcastTarget.
    if (r.standby.enabled) {
        ctrlHost = r.standby.inService();
        standbyHost = r.standby.outOfService();
    } else if (isSnet) {
        ctrlHost = r.broadcastTarget;
    } else {
        ctrlHost = r.ctl.netIP;
    }
    // Answers to a search or to new network settings may come from any controller.
    anySender_ = r.broadcast || isSnet;
    // 2. Port, target text and the monitor record.
    const int port = r.viaCtrl ? r.ctl.forwardPort : r.ctl.remotePort;
    CnTCP* tcp = r.viaCtrl ? forwardTcp_ : ctrlTcp_;
    // In hot standby the connection goes to the controller in service: one standing to the
    // other controller (the pair switched over) is dropped, and the frame connects anew.
    const QString tcpHost = r.standby.enabled ? ctrlHost : r.ctl.netIP;
    // Must come before setRemoteHost below, which would hide the change of host. The assembler is
    // emptied so that half a frame from the old controller is not completed with bytes of the new
    // one. Demo frames leave a standing connection alone.
    if (r.ctl.netUsetcp && !r.demo && tcp->remoteHost() != tcpHost) {
        tcp->dropConnection();
        (tcp == ctrlTcp_ ? ctrlTcpAssembler_ : forwardTcpAssembler_).reset();
    }
    tcp->setRemoteHost(tcpHost);
    tcp->setRemotePort(port);
    lastTarget_ = ctrlHost;
    addMonitorData(r.kindText, peerText(ctrlHost, port), r.monitorData);
    // 3. Demo mode: counts as sent.
    if (r.demo)
        return true;
    // 4. TCP.
    if (r.ctl.netUsetcp) {
        // Told before the frame is handed over, whatever sendBufferLater then returns, and only
        // for the command connection.
        if (!r.viaCtrl)
            Q_EMIT controllerTcpSent();
        return tcp->sendBufferLater(r.frame);
    }
    // 5. Broadcast on every adapter.
    if (r.broadcast) {
        *broadcastPort = quint16(port);
        return std::nullopt;
    }
    // 6. Plain datagram, then the copy for the standby controller.
    const QHostAddress address = addressNow(ctrlHost);
    // Only a failed look-up of a real name is reported with its reason; an empty host or a name
    // not yet known just gives false.
    if (address.isNull()) {
        const HostResolver::Result why = resolver_->known(ctrlHost);
        if (why.state == HostResolver::State::Failed && !ctrlHost.trimmed().isEmpty())
            Q_EMIT sendFailed(why.error);
        return false;
    }
    // Checked before the casts below, where 65537 would turn into port 1.
    if (port <= 0 || port > 65535)
        return false;
    // A socket not bound yet gets a port of the system's choice, so a send does not depend on
    // bindCtrlSocket having been called.
    if (ctrlSocket_->state() != QAbstractSocket::BoundState)
        ctrlSocket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    // The accepted peer follows the frame before it is written, so the reply passes acceptsSender
    // even right after a standby switch. An "<SNET" frame leaves the peer as it was.
    if (!isSnet) {
        peerAddress_ = address;
        peerPorts_ = {quint16(port)};
        for (int p : {r.ctl.remotePort, r.ctl.forwardPort}) {
            if (p > 0 && p <= 65535 && !peerPorts_.contains(quint16(p)))
                peerPorts_.append(quint16(p));
        }
        peerForwardPort_ = forwardPortApart(r.ctl.remotePort, r.ctl.forwardPort);
    }
    if (ctrlSocket_->writeDatagram(r.frame, address, quint16(port)) != r.frame.size())
        return false;
    // Only command-port frames are copied, only while both controllers are marked as up, and only
    // if the exclusions let them pass. A copy that cannot be sent does not change the result,
    // which stands for the controller in service.
    if (!r.viaCtrl && r.standby.enabled && r.standby.masterState && r.standby.slaveState &&
        isCopiedToStandby(r.frame, standbyExclusions_)) {
        const QHostAddress standbyAddress = addressNow(standbyHost);
        const int standbyPort = r.ctl.remotePort;
        if (!standbyAddress.isNull() && standbyPort > 0 && standbyPort <= 65535) {
            standbySocket_->writeDatagram(r.frame, standbyAddress, quint16(standbyPort));
            addMonitorData(QStringLiteral("->") + standbyMonitorKind(r.kindText.mid(2)),
                           peerText(standbyHost, standbyPort), r.monitorData);
        }
    }
    return true;
}

void ControllerNetLink::ensureBroadcastSockets(const QList<BroadcastAdapter>& adapters) {
    // Compared by position, so the same adapters in another order also rebuild the sockets. An
    // unchanged list keeps them, with their ports.
    bool same = adapters.size() == qsizetype(broadcastSockets_.size());
    for (qsizetype i = 0; same && i < adapters.size(); ++i)
        same = broadcastSockets_[size_t(i)].adapter == adapters[i];
    if (same)
        return;
    for (BroadcastSocket& b : broadcastSockets_) {
        // The drain goes before the socket it is attached to.
        b.drain.reset();
        delete b.socket;
    }
    broadcastSockets_.clear();
    for (qsizetype i = 0; i < adapters.size(); ++i) {
        BroadcastSocket b;
        b.socket = new QUdpSocket(this);
        b.adapter = adapters[i];
        // Each adapter starts one port further on, so they do not compete for the same first port:
        // the third tries base + 2 up to base + 100.
        const int from = options_.broadcastBasePort + int(i);
        for (int port = from; port <= options_.broadcastBasePort + 100; ++port) {
            if (b.socket->bind(adapters[i].address, quint16(port)))
                break;
        }
        b.drain = std::make_unique<DatagramDrain>();
        // The handler captures this and not b, because b is moved into the vector right after.
        b.drain->attach(b.socket, kMaxDatagram,
                        [this](const QNetworkDatagram& d) { onDatagram(d); });
        broadcastSockets_.push_back(std::move(b));
    }
}

}  // namespace vx
