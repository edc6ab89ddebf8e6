#include "foundation/device/device_net_links.h"

#include "foundation/device/controller_net_link.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/net/deferred_disposal.h"
#include "foundation/net/tcp_client.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace vx {

DeviceNetLinks::DeviceNetLinks(const MonotonicClock& clock, int basePort, QObject* parent)
    : QObject(parent), clock_(clock), udp_(new QUdpSocket(this)) {
    if (basePort <= 0) {
        udp_->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    } else {
        for (int port = basePort; port <= basePort + 100 && port <= 65535; ++port) {
            if (udp_->bind(QHostAddress(QHostAddress::AnyIPv4), quint16(port)))
                break;
        }
    }
    connect(udp_, &QUdpSocket::readyRead, this, [this] {
        while (udp_->hasPendingDatagrams()) {
            const QNetworkDatagram d = udp_->receiveDatagram();
            Q_EMIT datagramReceived(lastUdpDevice_, d.data(),
                                    QHostAddress(d.senderAddress().toIPv4Address()).toString() +
                                        u':' + QString::number(d.senderPort()));
        }
    });
}

DeviceNetLinks::~DeviceNetLinks() {
    for (int d = 0; d < kDeviceCount; ++d)
        tcp_[size_t(d)].reset();
}

quint16 DeviceNetLinks::udpLocalPort() const {
    return udp_->localPort();
}

bool DeviceNetLinks::holdsTcpClient(int device) const {
    return device >= 0 && device < kDeviceCount && tcp_[size_t(device)] != nullptr;
}

bool DeviceNetLinks::sendUdp(int device, const QByteArray& frame, const QByteArray& monitorData,
                             const MatrixComSet& link, const QString& kindText) {
    lastUdpDevice_ = device;
    lastTarget_ = link.remoteIP;
    addMonitorData(kindText, link.remoteIP + u':' + QString::number(link.remotePort), monitorData);
    const QHostAddress address = ControllerNetLink::resolve(link.remoteIP);
    if (address.isNull() || link.remotePort <= 0 || link.remotePort > 65535)
        return false;
    return udp_->writeDatagram(frame, address, quint16(link.remotePort)) == frame.size();
}

void DeviceNetLinks::releaseTcp(int device) {
    std::unique_ptr<CnTCP>& slot = tcp_[size_t(device)];
    if (slot)
        getTCPMgrThread().deferFree(slot);
}

bool DeviceNetLinks::sendTcp(int device, const QByteArray& frame, QByteArrayView monitorData,
                             const MatrixComSet& link, const QString& kindText) {
    if (device < 0 || device >= kDeviceCount)
        return false;
    const qint64 now = clock_.nowMs();
    if (!link.tcpLongConn || qAbs(now - tcpLastSend_[size_t(device)]) > kLongConnectionIdleMs)
        releaseTcp(device);
    std::unique_ptr<CnTCP>& client = tcp_[size_t(device)];
    if (!client)
        client = std::make_unique<CnTCP>();
    client->setRemoteHost(link.remoteIP);
    client->setRemotePort(link.remotePort);
    lastTarget_ = link.remoteIP;
    addMonitorData(kindText, link.remoteIP + u':' + QString::number(link.remotePort), monitorData);
    if (!client->isActive()) {
        client->connect();
        if (!client->isActive())
            return false;
    }
    if (!client->sendBuffer(frame))
        return false;
    tcpLastSend_[size_t(device)] = now;
    return true;
}

}  // namespace vx
