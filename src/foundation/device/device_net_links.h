#pragma once
// Devices on their own network links: one UDP socket shared by every device with a UDP
// link, and one TCP client per device index for devices with a TCP link. Replies on these
// links are never read as replies; received datagrams are only recorded.

#include "foundation/device/link_settings.h"
#include "foundation/settings/link_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <memory>

class QUdpSocket;

namespace vx {

class CnTCP;
class MonotonicClock;

class DeviceNetLinks : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLongConnectionIdleMs = 30000;

    // Binds the device socket to the first free local port from basePort (at most 101 ports
    // tried; 0 takes any free port).
    DeviceNetLinks(const MonotonicClock& clock, int basePort, QObject* parent = nullptr);
    ~DeviceNetLinks() override;

    quint16 udpLocalPort() const;

    // Sends over the device's own UDP link; records the frame with `kindText`.
    bool sendUdp(int device, const QByteArray& frame, const QByteArray& monitorData,
                 const MatrixComSet& link, const QString& kindText);
    // Sends over the device's own TCP link. With a long connection the client is kept
    // between frames less than 30 s apart; otherwise every frame uses a new connection.
    // Clients that are let go are destroyed on the disposal thread.
    bool sendTcp(int device, const QByteArray& frame, QByteArrayView monitorData,
                 const MatrixComSet& link, const QString& kindText);

    QString lastTarget() const { return lastTarget_; }
    int lastUdpDevice() const { return lastUdpDevice_; }
    // Whether a TCP client is held for the device (for tests of the long connection).
    bool holdsTcpClient(int device) const;

Q_SIGNALS:
    // A datagram that came back on the device socket, with the sender "address:port".
    void datagramReceived(int device, const QByteArray& data, const QString& peer);

private:
    void releaseTcp(int device);

    const MonotonicClock& clock_;
    QUdpSocket* udp_;  // child
    std::array<std::unique_ptr<CnTCP>, kDeviceCount> tcp_;
    std::array<qint64, kDeviceCount> tcpLastSend_{};
    QString lastTarget_;
    int lastUdpDevice_ = 0;
};

}  // namespace vx
