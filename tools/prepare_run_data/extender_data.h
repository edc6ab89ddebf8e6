#pragma once
// The extender tool's settings for a rehearsal: discovery asks the extender emulator's hub
// address, the boxes' account and upgrade word are made once per data root (random) and kept,
// the TFTP service takes a port that needs no capability.

#include <QString>

namespace vx::run {

// `account` gets the boxes' account kept or made ("user:password").
bool writeExtenderSettings(const QString& hubAddress, int boxPort, int tftpPort,
                           QString* account = nullptr);

}  // namespace vx::run
