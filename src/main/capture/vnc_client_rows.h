#pragma once
// The rows of the screen-capture client dialog, apart from its widgets: one row per client
// with its address, port, kind ("固定" fixed, "自动" automatic), display name, id and
// announced name. OK rebuilds the client list from the rows after every fixed row's address
// was checked.

#include "main/capture/vnc_client.h"

#include <QString>
#include <vector>

namespace vx {

struct VNCClientRow {
    QString ip;
    QString port;
    bool fixed = false;
    QString displayName;
    QString idStr;
    QString name;
    VNCType vncType = VNCType::vtVNC;  // what an automatic client announced

    bool operator==(const VNCClientRow&) const = default;
};

QString vncKindText(bool fixed);

std::vector<VNCClientRow> vncClientRows(const VNCClientMgr& clients);
// "增加": "0.0.0.0", port "0", fixed, no name, id "_VFX_" and a new braced GUID.
VNCClientRow newFixedClientRow();
// The first fixed row whose address is not valid (isValidIP), -1 when all are.
int firstInvalidFixedRow(const std::vector<VNCClientRow>& rows);
// The list made anew from the rows, in row order: offline, no tick time, port 0 when its text
// is no number. A fixed client is a plain VNC server on port 5900 and a streaming client on
// any other port; an automatic client keeps the kind it announced.
void rebuildVNCClients(VNCClientMgr& clients, const std::vector<VNCClientRow>& rows);

}  // namespace vx
