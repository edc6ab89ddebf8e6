#pragma once
// The extender tool's settings for a rehearsal: discovery asks the extender emulator's hub
// address, the boxes' account and upgrade word are made once per data root (random) and kept,
// the TFTP service takes a port that needs no capability.

#include <QString>

namespace vx::run {

bool writeExtenderSettings(const QString& hubAddress, int boxPort, int tftpPort);

}  // namespace vx::run
