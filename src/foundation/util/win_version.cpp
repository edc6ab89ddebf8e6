/*
 * Reports one fixed Windows version constant, without asking the system.
 */
#include "foundation/util/win_version.h"

namespace vx {

int getWinVersion() {
    return kWinVersionModernWorkstation;
}

}  // namespace vx
