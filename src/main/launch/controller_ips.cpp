/*
 * Loads and stores the list of controllers as numbered keys of one ini section, with the row count
 * under its own key. Reading goes by that count, so writing numbers the kept rows from 1 without
 * gaps.
 */
#include "main/launch/controller_ips.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"

namespace vx {

namespace {
const QString kIpSection = QStringLiteral("CtrlIPs");
}

std::vector<ControllerIp> readControllerIps(const EncryptIniFile& ini) {
    std::vector<ControllerIp> out;
    // A negative count reads as no rows, and one above the limit is cut to it.
    const int count =
        std::clamp(ini.readInteger(kIpSection, QStringLiteral("ic"), 0), 0, kMaxControllerIps);
    for (int b = 1; b <= count; ++b) {
        const QString n = QString::number(b);
        out.push_back({ini.readString(kIpSection, QStringLiteral("IP") + n),
                       ini.readString(kIpSection, QStringLiteral("Name") + n),
                       ini.readString(kIpSection, QStringLiteral("HotKey") + n)});
    }
    return out;
}

int writeControllerIps(EncryptIniFile& ini, const std::vector<ControllerIp>& rows) {
    // Erasing first removes the higher-numbered keys that a longer old list would leave behind.
    ini.eraseSection(kIpSection);
    int i = 0;
    for (const ControllerIp& r : rows) {
        // Of three rows with the second unnamed, the first and third are stored as 1 and 2, and 2
        // is returned.
        if (!acceptsAddress(AddressField::ControllerList, r.ip) || r.name.trimmed().isEmpty())
            continue;
        ++i;
        const QString n = QString::number(i);
        ini.writeString(kIpSection, QStringLiteral("IP") + n, r.ip);
        ini.writeString(kIpSection, QStringLiteral("Name") + n, r.name);
        ini.writeString(kIpSection, QStringLiteral("HotKey") + n, r.hotKey);
    }
    ini.writeInteger(kIpSection, QStringLiteral("ic"), i);
    return i;
}

}  // namespace vx
