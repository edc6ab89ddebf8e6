#pragma once
// Link settings that point the console at test peers on loopback.

#include "foundation/device/link_settings.h"
#include "foundation/settings/link_settings.h"

#include <QString>

namespace vx::test {

// The controller link on a controller listening on loopback (its UDP port and the port it
// forwards device frames from), sent from any free local port.
inline void linkControllerOnLoopback(StaticLinkSettings& settings, quint16 udpPort,
                                     quint16 forwardPort) {
    settings.ctl.netIP = QStringLiteral("127.0.0.1");
    settings.ctl.localPort = 0;
    settings.ctl.remotePort = udpPort;
    settings.ctl.forwardPort = forwardPort;
}

// A matrix of `protocol` with `inputs` inputs and 16 outputs on a loopback UDP port, address 1,
// waiting 100 ms for each answer.
inline MatrixSet loopbackUdpMatrix(quint16 port, const QString& protocol, int inputs = 16) {
    MatrixSet set;
    set.valid = true;
    set.factory = protocol;
    set.inCount = inputs;
    set.outCount = 16;
    set.devAddr = 1;
    set.comSet.comType = link_kind::kUdp;
    set.comSet.remoteIP = QStringLiteral("127.0.0.1");
    set.comSet.remotePort = port;
    set.comSet.delay = 100;
    return set;
}

}  // namespace vx::test
