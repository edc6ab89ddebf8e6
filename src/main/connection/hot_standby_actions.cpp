#include "main/connection/hot_standby_actions.h"

#include "backup/hot_standby_watch.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "main/connection/connection_host.h"
#include "main/connection/connection_texts.h"
#include "main/connection/controller_connection.h"
#include "main/connection/link_supervision.h"

#include <QPointer>

namespace vx {

bool hotStandbyConfig(ControllerConnection& connection) {
    ConnectionHost& host = connection.host();
    if (!host.isAdmin()) {
        showError(resText("SOpNeedMgr"));
        return false;
    }
    host.showHotStandbyConfig();
    connection.readStandbyNow();  // the relay the settings name now
    return true;
}

bool hotStandbySwitch(ControllerConnection& connection, LinkSupervision& supervision) {
    ConnectionHost& host = connection.host();
    if (host.isBusy()) {
        showInformation(connection_text::standbySwitchBusy());
        return false;
    }
    bool switched = false;
    {
        HostBusyScope busy(host);
        if (!host.isAdmin()) {
            showError(resText("SOpNeedMgr"));
            return false;
        }
        // The dialog has the relay to itself; what it left is read when it closes.
        connection.standbyWatch().setPaused(true);
        switched = host.showHotStandbySwitch();
        connection.standbyWatch().setPaused(false);
    }
    connection.readStandbyNow();
    if (switched) {
        // The link supervision runs again once the console is connected to the other one.
        QPointer<LinkSupervision> watch(&supervision);
        connection.reconnectDevice([watch] {
            if (watch)
                watch->startIfTcp();
        });
    }
    return switched;
}

}  // namespace vx
