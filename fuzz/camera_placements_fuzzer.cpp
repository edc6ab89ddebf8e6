// Feeds arbitrary bytes to the reader of the web map's camera placements file (its XML as
// the file holds it once unscrambled). A refused file keeps no camera and says where it
// stopped. Any crash, address fault, signed integer overflow or deep recursion ends the run.

#include "maps/web/camera_placements.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx::maps;
    const PlacementsRead r =
        parseCameraPlacements(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!r.valid() && !r.rows.isEmpty())
        std::abort();
    if (r.rows.size() > 100000)
        std::abort();
    return 0;
}
