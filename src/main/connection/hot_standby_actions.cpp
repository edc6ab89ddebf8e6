#include "main/connection/hot_standby_actions.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "main/connection/connection_host.h"
#include "main/connection/controller_connection.h"
#include "main/connection/link_supervision.h"

namespace vx {

bool hotStandbyConfig(ControllerConnection& connection) {
    ConnectionHost& host = connection.host();
    if (!host.isAdmin()) {
        showError(resText("SOpNeedMgr"));
        return false;
    }
    host.showHotStandbyConfig();
    return true;
}

bool hotStandbySwitch(ControllerConnection& connection, LinkSupervision& supervision) {
    ConnectionHost& host = connection.host();
    if (host.isBusy())
        return false;
    bool switched = false;
    {
        HostBusyScope busy(host);
        if (!host.isAdmin()) {
            showError(resText("SOpNeedMgr"));
            return false;
        }
        switched = host.showHotStandbySwitch();
    }
    if (switched) {
        connection.reconnectDevice();
        supervision.startIfTcp();
    }
    return switched;
}

}  // namespace vx
