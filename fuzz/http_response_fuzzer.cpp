// Feeds arbitrary bytes to the HTTP answer reader of the console's outgoing requests (the
// geocoder's lookups), as one connection's stream cut into pieces whose size the first byte
// chooses, then ends the connection. Any crash, address fault or signed integer overflow ends
// the run; so does a body read beyond its limit.

#include "foundation/net/raw_http_get.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using vx::net::HttpResponseReader;
    if (size < 2)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const qsizetype maxBody = qsizetype(data[1]) * 32;
    const char* p = reinterpret_cast<const char*>(data) + 2;
    qsizetype left = qsizetype(size - 2);
    HttpResponseReader reader(maxBody);
    while (left > 0 && reader.state() == HttpResponseReader::State::NeedMore) {
        const qsizetype n = std::min(piece, left);
        reader.feed(QByteArrayView(p, n));
        p += n;
        left -= n;
    }
    reader.finish();
    if (reader.response().body.size() > maxBody)
        __builtin_trap();
    return 0;
}
