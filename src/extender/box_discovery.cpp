/*
 * Finds boxes on the local network by UDP broadcast. A cycle sends one request to the IPv4
 * broadcast targets and opens an answer window, while replies come back on the same socket and are
 * parsed and announced one by one. start() has to bind the socket before a cycle can run; each
 * cycle then rearms the interval timer that brings the next, until stop().
 */
#include "extender/box_discovery.h"

#include "extender/box_client.h"
#include "extender/box_protocol.h"
#include "extender/extender_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

namespace vx::extender {

QStringList adapterBroadcastAddresses() {
    QStringList out;
    for (const QNetworkInterface& itf : QNetworkInterface::allInterfaces()) {
        const auto flags = itf.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanBroadcast) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : itf.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.broadcast().isNull())
                continue;
            const QString b = e.broadcast().toString();
            // Two adapters on one subnet share a broadcast address, which would otherwise get the
            // request twice per cycle.
            if (!out.contains(b))
                out.append(b);
        }
    }
    return out;
}

BoxDiscovery::BoxDiscovery(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    intervalTimer_.setInterval(options_.intervalMs);
    connect(&intervalTimer_, &QTimer::timeout, this, &BoxDiscovery::runCycle);
    windowTimer_.setSingleShot(true);
    connect(&windowTimer_, &QTimer::timeout, this, [this] { Q_EMIT cycleEnded(answered_); });
    connect(&socket_, &QUdpSocket::readyRead, this, &BoxDiscovery::onReadable);
}

bool BoxDiscovery::start() {
    // A repeated start() keeps the port already bound and just runs a cycle at once.
    if (socket_.state() != QAbstractSocket::BoundState &&
        bindFirstFree(socket_, options_.localPortBase) == 0) {
        error_ = delphiFormat(kmText("SKmNoFreePort"), {options_.localPortBase, kLocalPortLast});
        debugLog(QStringLiteral("tarnix"), error_);
        return false;
    }
    // Many boxes answer at once: room for their answers until the loop reads them.
    socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    debugLog(QStringLiteral("tarnix"),
             QStringLiteral("绑定本地端口：%1 ").arg(socket_.localPort()));
    runCycle();
    return true;
}

void BoxDiscovery::stop() {
    intervalTimer_.stop();
    // Cancels an open answer window too, so a cycle cut short here emits no cycleEnded.
    windowTimer_.stop();
    socket_.close();
}

void BoxDiscovery::runCycle() {
    if (socket_.state() != QAbstractSocket::BoundState)
        return;
    // Read anew each cycle, so an adapter that comes up later is included, unless the options fix
    // the list.
    targets_ = options_.broadcastAddresses.isEmpty() ? adapterBroadcastAddresses()
                                                     : options_.broadcastAddresses;
    answered_ = false;
    Q_EMIT cycleStarted();
    const QByteArray request = discoveryRequest();
    for (const QString& target : targets_) {
        const QHostAddress to(target);
        if (to.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        socket_.writeDatagram(request, to, quint16(options_.boxPort));
    }
    // Starting a running timer restarts it, so the window must be shorter than the interval: with
    // 3000 ms against 2000 ms, cycleEnded would never fire.
    windowTimer_.start(options_.answerWindowMs);
    intervalTimer_.start();
}

void BoxDiscovery::onReadable() {
    // Drains the queue, since one readyRead may stand for several datagrams.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        const auto box = parseDeviceInfo(fromWire(d.data()));
        if (!box)
            continue;
        const BoxInterface& itf = box->interfaces.first();
        debugLog(QStringLiteral("tarnix"), QStringLiteral("发现在线设备::: IP:::%1 Mac:::%2 name:::%3 "
                                                          "submask:::%4 gateway:::%5")
                                               .arg(itf.ip, itf.mac, itf.name, itf.netmask, itf.gateway));
        // Answers are not deduplicated, and one arriving after the window is still announced.
        answered_ = true;
        Q_EMIT boxFound(*box);
    }
}

}  // namespace vx::extender
