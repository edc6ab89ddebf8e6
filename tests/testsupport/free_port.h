#pragma once
// A UDP port nobody holds at the moment, for a listener a test starts on it next.

#include <QHostAddress>
#include <QUdpSocket>

namespace vx::test {

inline quint16 freeUdpPort(const QHostAddress& at = QHostAddress(QHostAddress::AnyIPv4)) {
    QUdpSocket probe;
    probe.bind(at, 0);
    return probe.localPort();
}

}  // namespace vx::test
