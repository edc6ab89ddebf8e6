#pragma once
// What a rehearsal of the main window needs besides the controller link: two languages
// (Chinese and English) to switch between, and an operator account of the normal user
// level beside the administrator.

#include <QString>

namespace vx::run {

// Writes Lang/Chinese/Veltrix.txt and Lang/English/Veltrix.txt when they are missing; false
// when one cannot be written.
bool writeLanguages(const QString& dataRoot);
// Adds the account "Operator" (normal user, empty password) when there is none.
bool addOperatorAccount();
// Configures the main display wall of group 0 of controller deviceId on the panel emulator
// (the maker's LCD boards over UDP at address:port, DVI, HDMI, VGA and AV inputs, HDMI
// tiling); false when the configuration cannot be written.
bool configurePanelWall(const QString& deviceId, const QString& address, int port);

}  // namespace vx::run
