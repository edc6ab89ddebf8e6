#include "foundation/lang/screen_dpi.h"

#include <atomic>

namespace vx {
namespace {

std::atomic<int> gOverride{0};

}  // namespace

int getScreenDPI(bool) {
    const int o = gOverride.load();
    return o > 0 ? o : 96;
}

void setScreenDPIOverride(int dpi) {
    gOverride.store(dpi);
}

}  // namespace vx
