/*
 * Turns a device link into one line of text: the link type picks the serial name and speed or the
 * remote address and port, and types without a case, the default 0 included, get the loop-out
 * text.
 */
#include "foundation/settings/link_settings.h"

#include "foundation/lang/resource_texts.h"

namespace vx {

QString matrixComSetToStr(const MatrixComSet& comSet) {
    switch (comSet.comType) {
        case link_kind::kSerial:
            return QStringLiteral("%1,%2").arg(comSet.comName).arg(comSet.comBaund);
        case link_kind::kTcp:
            return QStringLiteral("TCP,%1:%2").arg(comSet.remoteIP).arg(comSet.remotePort);
        case link_kind::kUdp:
            return QStringLiteral("UDP,%1:%2").arg(comSet.remoteIP).arg(comSet.remotePort);
        default:
            return resText("SCtrlOutCom", QStringLiteral("控制器环出串口"));
    }
}

}  // namespace vx
