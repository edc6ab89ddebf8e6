#include "main/launch/controller_ips.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/link/ip_address.h"

namespace vx {

namespace {
const QString kSection = QStringLiteral("CtrlIPs");
}

std::vector<ControllerIp> readControllerIps(const EncryptIniFile& ini) {
    std::vector<ControllerIp> out;
    const int count =
        std::clamp(ini.readInteger(kSection, QStringLiteral("ic"), 0), 0, kMaxControllerIps);
    for (int b = 1; b <= count; ++b) {
        const QString n = QString::number(b);
        out.push_back({ini.readString(kSection, QStringLiteral("IP") + n),
                       ini.readString(kSection, QStringLiteral("Name") + n),
                       ini.readString(kSection, QStringLiteral("HotKey") + n)});
    }
    return out;
}

int writeControllerIps(EncryptIniFile& ini, const std::vector<ControllerIp>& rows) {
    ini.eraseSection(kSection);
    int i = 0;
    for (const ControllerIp& r : rows) {
        if (!isValidIP(r.ip) || r.name.trimmed().isEmpty())
            continue;
        ++i;
        const QString n = QString::number(i);
        ini.writeString(kSection, QStringLiteral("IP") + n, r.ip);
        ini.writeString(kSection, QStringLiteral("Name") + n, r.name);
        ini.writeString(kSection, QStringLiteral("HotKey") + n, r.hotKey);
    }
    ini.writeInteger(kSection, QStringLiteral("ic"), i);
    return i;
}

}  // namespace vx
