#pragma once
// The rehearsal's hot-standby pair and data sync: the power relay emulator's port with two
// controllers on loopback in "Config/HSCtr.ldt" (hot standby itself stays as it was), and a
// sync secret in [Security] of "Config/Setting.ini" when none is set.

namespace vx::run {

bool writeStandbyAndSync(int relayPort);

}  // namespace vx::run
