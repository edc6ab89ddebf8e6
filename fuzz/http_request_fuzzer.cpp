// Feeds arbitrary bytes to the HTTP request reader of the console's listeners, as one
// connection's stream: cut into pieces whose sizes the first bytes choose, the head read,
// the body read under a limit, and the requests after it (pipelined) read the same way.
// Any crash, address fault or signed integer overflow ends the run.

#include "foundation/net/http_request_parser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx::net;
    if (size < 2)
        return 0;
    const int piece = 1 + data[0] % 64;
    const qint64 bodyLimit = qint64(data[1]) * 64;
    const char* p = reinterpret_cast<const char*>(data) + 2;
    qsizetype left = qsizetype(size - 2);
    HttpParserLimits limits;
    limits.maxLineBytes = 512;
    limits.maxHeadBytes = 2048;
    limits.maxHeaders = 16;
    limits.maxBodyBytes = 8192;
    HttpRequestParser parser(limits);
    for (int guard = 0; guard < 100000 && left > 0; ++guard) {
        const qsizetype n = std::min<qsizetype>(piece, left);
        const qsizetype taken = parser.feed(p, n);
        p += taken;
        left -= taken;
        if (parser.headComplete()) {
            parser.head().keepAlive();
            parser.head().header("Host");
            // A head with a repeated Host, Content-Length or Transfer-Encoding is never taken.
            for (const char* name : {"Host", "Content-Length", "Transfer-Encoding"}) {
                int seen = 0;
                for (const auto& h : parser.head().headers)
                    seen += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
                if (seen > 1)
                    __builtin_trap();
            }
            parser.continueWithBody(bodyLimit);
        }
        if (parser.failed())
            break;
        if (parser.complete()) {
            const HttpRequest r = parser.takeRequest();
            if (r.body.size() > std::min(bodyLimit, limits.maxBodyBytes))
                __builtin_trap();  // a body beyond its limit was read
            parser.reset();
        } else if (taken == 0) {
            break;
        }
    }
    return 0;
}
