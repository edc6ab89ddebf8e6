#pragma once
// What a rehearsal of the main window needs besides the controller link: two languages
// (Chinese and English) to switch between, and an operator account of the normal user
// level beside the administrator.

#include <QString>
#include <QStringList>
#include <optional>

namespace vx::run {

// Writes Lang/Chinese/Veltrix.txt and Lang/English/Veltrix.txt when they are missing; false
// when one cannot be written.
bool writeLanguages(const QString& dataRoot);
// Adds the account "Operator" (normal user, empty password) when there is none.
bool addOperatorAccount();

// The edition's user permits: "none", "OrvaskUserPermit" (super and normal users restricted)
// or "MinUserPermit" (normal users restricted), and whether users are limited to their wall
// groups. False for another scheme or when the edition cannot be written.
bool setUserPermits(const QString& scheme, bool groupRights);

// An account to add or to bring to this level, wall groups and password:
// "NAME:KIND[:GROUPS[:PASSWORD]]", KIND "admin", "super" or "normal", GROUPS the wall group
// numbers 1..4 separated by commas or "all" (the default), the password empty unless given.
struct AccountSpec {
    QString name;
    int type = 2;
    int groupMask = 15;
    QString password;
};
std::optional<AccountSpec> parseAccountSpec(const QString& text);
bool writeAccount(const AccountSpec& account);

// The edition's user permits and every account as the files hold them, one line each, for
// the operator (the files are scrambled).
QStringList describeUsers();
// Where the panel emulator listens: UDP on address:udpPort, TCP and HTTP on 127.0.0.1.
struct PanelEmulatorPorts {
    QString address;
    int udpPort = 0;
    int tcpPort = 0;
    int httpPort = 0;
};

// Configures the main display wall of group 0 of controller deviceId on the panel emulator
// with the make `make`: "Korvane" (the maker's LCD boards over UDP; DVI, HDMI, VGA and AV,
// HDMI tiling), "Hisense" (Hisense frames over UDP; VGA tiling), "Konze" (text lines over
// TCP) or "BARCO" (HTTP power actions). False for another make or when the configuration
// cannot be written.
bool configurePanelWall(const QString& deviceId, const QString& make,
                        const PanelEmulatorPorts& ports);

}  // namespace vx::run
