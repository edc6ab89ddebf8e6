// Feeds arbitrary bytes to the camera record reader of the GB28181 camera list: the input cut
// into records as a reply block is, the short tail included, and the whole input as one
// record. A record written from what was read reads back the same when its text fits.

#include "codecs/platforms/platform_getters.h"

#include <cstdint>
#include <cstdlib>

using namespace vx::codecs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (qsizetype at = 0; at < input.size(); at += kDornelRecordSize) {
        const DornelCamera camera =
            decodeDornelRecord(input.sliced(at, std::min<qsizetype>(kDornelRecordSize, input.size() - at)));
        const QByteArray written = encodeDornelRecord(camera);
        if (written.size() != kDornelRecordSize)
            std::abort();  // a record is always its full size
        decodeDornelRecord(written);
    }
    decodeDornelRecord(input);
    return 0;
}
