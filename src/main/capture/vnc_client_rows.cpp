/*
 * Turns the client list into editable rows and back. vncClientRows copies the clients out with the
 * port as text, firstInvalidFixedRow finds the first row whose address is not accepted, and
 * rebuildVNCClients replaces the whole list in row order.
 */
#include "main/capture/vnc_client_rows.h"

#include "foundation/delphi/number_text.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "foundation/util/guid_text.h"

namespace vx {

QString vncKindText(bool fixed) {
    return resText(fixed ? "SVNCFixed" : "SVNCAuto");
}

std::vector<VNCClientRow> vncClientRows(const VNCClientMgr& clients) {
    std::vector<VNCClientRow> rows;
    for (const VNCClient& c : clients.items())
        rows.push_back({c.ip, QString::number(c.port), c.isFixed(), c.displayName(), c.idStr,
                        c.name, c.vncType});
    return rows;
}

VNCClientRow newFixedClientRow() {
    VNCClientRow r;
    r.ip = QStringLiteral("0.0.0.0");
    r.port = QStringLiteral("0");
    r.fixed = true;
    // The prefix makes isFixed() true once the row becomes a client, and the fresh GUID keeps its
    // id distinct.
    r.idStr = QLatin1String(kFixedClientPrefix) + newGuidText();
    return r;
}

int firstInvalidFixedRow(const std::vector<VNCClientRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].fixed && !acceptsAddress(AddressField::CaptureClient, rows[i].ip))
            return int(i);
    }
    return -1;
}

void rebuildVNCClients(VNCClientMgr& clients, const std::vector<VNCClientRow>& rows) {
    clients.clear();
    for (const VNCClientRow& r : rows) {
        VNCClient c;
        c.idStr = r.idStr;
        c.ip = r.ip;
        // Text that is not a number becomes port 0.
        c.port = strToIntDef(r.port, 0);
        c.name = r.name;
        c.setDisplayName(r.displayName);
        // Decided by the id and not by the row's fixed flag. A fixed client's type follows from
        // its port: 5900 gives vtVNC, while 0 or 7000 gives vtQXDE.
        if (c.isFixed())
            c.vncType = c.port == kDefaultVNCPort ? VNCType::vtVNC : VNCType::vtQXDE;
        else
            c.vncType = r.vncType;
        clients.append(std::move(c));
    }
}

}  // namespace vx
