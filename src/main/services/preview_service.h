#pragma once
// The console's input preview over the codec library's preview set: streams decoded with
// FFmpeg and cut into input tiles.

namespace vx {

struct MainServices;

// Installs the preview service (before the unavailable stand-ins fill the rest).
void addPreviewService(MainServices& services);

}  // namespace vx
