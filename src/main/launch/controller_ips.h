#pragma once
// The operator's list of wall controllers reached by IP address: [CtrlIPs] of
// Config/Config.ini (ic; IP<n>, Name<n>, HotKey<n> for n = 1..ic). Each becomes a button of
// the ribbon bar "拼接控制器" with its hot key; pressing it points the controller link at
// that address and reconnects.

#include <QString>
#include <vector>

namespace vx {

class EncryptIniFile;

struct ControllerIp {
    QString ip;
    QString name;
    QString hotKey;  // shortcut text ("Ctrl+Alt+1"); empty for none
};

inline constexpr int kMaxControllerIps = 255;

std::vector<ControllerIp> readControllerIps(const EncryptIniFile& ini);
// Erases the section, then writes the rows whose IP is valid and whose trimmed name is not
// empty, renumbered from 1; the number written.
int writeControllerIps(EncryptIniFile& ini, const std::vector<ControllerIp>& rows);

}  // namespace vx
