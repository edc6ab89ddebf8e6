// Feeds arbitrary bytes to the readers of the video platforms' lists: the site platform's
// device list (GBK text, as its packets join), the camera-list page, and the token API's
// server, node and channel replies (parted by lines "--8<--"). Nothing may be reported from a
// refused list. Any crash, address fault, signed integer overflow or deep recursion ends the
// run.

#include "codecs/platforms/platform_http.h"
#include "foundation/text/gbk_codec.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx;
    using namespace vx::codecs;
    const QByteArrayList parts =
        fuzz::splitParts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), 5);
    const PlatformLimits limits;
    int reported = 0;
    const PellanResult pellan = parsePellanText(gbk::decode(parts[0]), QStringLiteral("h"), {},
                                                limits, [&](const PellanDevice&) { ++reported; });
    if (pellan.code != kFetchOk && reported != 0)
        std::abort();
    reported = 0;
    HarrowfenSink sink;
    sink.onNode = [&](const HarrowfenNode&) { ++reported; };
    sink.onCam = [&](const HarrowfenCam&) { ++reported; };
    if (parseHarrowfenText(QString::fromUtf8(parts[1]), limits, sink) != kFetchOk && reported != 0)
        std::abort();
    std::vector<QuiltraServer> servers;
    std::vector<QuiltraNodeRecord> nodes;
    std::vector<QuiltraChannel> channels;
    if (!readQuiltraServers(QString::fromUtf8(parts[2]), limits, servers) && !servers.empty())
        std::abort();
    if (!readQuiltraNodes(QString::fromUtf8(parts[3]), limits, nodes) && !nodes.empty())
        std::abort();
    if (!readQuiltraChannels(QString::fromUtf8(parts[4]), QStringLiteral("n"), limits, channels) &&
        !channels.empty())
        std::abort();
    return 0;
}
