#pragma once
// Ports nobody holds at the moment: for a listener a test starts on it next, or for a peer that
// is gone (a TCP connection there is refused).

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

namespace vx::test {

inline quint16 freeUdpPort(const QHostAddress& at = QHostAddress(QHostAddress::AnyIPv4)) {
    QUdpSocket probe;
    probe.bind(at, 0);
    return probe.localPort();
}

// A TCP port at that address that was just free: nobody listens there (0 when none could be
// had).
inline quint16 freeTcpPort(const QHostAddress& at = QHostAddress(QHostAddress::LocalHost)) {
    QTcpServer probe;
    if (!probe.listen(at, 0))
        return 0;
    return probe.serverPort();
}

}  // namespace vx::test
