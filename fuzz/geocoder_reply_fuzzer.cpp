// Feeds arbitrary bytes to the reader of the map provider's city lookup answers. A refused
// answer must say why and keep the default centre. Any crash, address fault, signed integer
// overflow or deep recursion ends the run.

#include "maps/web/geocoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx::maps;
    const GeocodeResult r =
        parseGeocodeReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!r.ok && (r.error.isEmpty() || !(r.position == defaultMapCentre())))
        std::abort();
    return 0;
}
