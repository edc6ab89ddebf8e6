#pragma once
// The small version number the console's code compares against (originally naming the
// running Windows release: 1 for the oldest up to 15 for Windows 8 workstations and 16 for
// the matching server, 0 for unknown).
//
// On Linux the only question asked of it is whether it is below 15, meaning a desktop older
// than Windows 8 that scales fonts the old way. A current Linux desktop scales like Windows 8
// and later workstations, so it answers 15.

namespace vx {

inline constexpr int kWinVersionUnknown = 0;
inline constexpr int kWinVersionModernWorkstation = 15;

int getWinVersion();

}  // namespace vx
