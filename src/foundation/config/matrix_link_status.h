#pragma once
// One entry "n=m" of a matrix's link list with the state the main window keeps for it.

#include <cstdint>

namespace vx {

struct MatrixLinkStatus {
    std::int32_t linkNo = 0;      // the number before the equals sign
    std::int32_t linkTarget = 0;  // the number after it
    std::int32_t linkState = 0;
};

}  // namespace vx
