/*
 * Answers with the override while it is above zero, else 96; the atomic lets threads share it
 * without a lock.
 */
#include "foundation/lang/screen_dpi.h"

#include <atomic>

namespace vx {
namespace {

std::atomic<int> gDpiOverride{0};

}  // namespace

int getScreenDPI(bool) {
    const int o = gDpiOverride.load();
    return o > 0 ? o : 96;
}

void setScreenDPIOverride(int dpi) {
    gDpiOverride.store(dpi);
}

}  // namespace vx
