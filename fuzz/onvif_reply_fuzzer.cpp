// Feeds arbitrary bytes to the ONVIF readers: a probe match as a camera sends it over UDP,
// then a camera's SOAP answer (parted by a line "--8<--"). Every element of a read answer
// must lie within the bounds and inside its parent. Any crash, address fault, signed integer
// overflow, deep recursion or broken bound ends the run.

#include "codecs/sources/onvif_search.h"
#include "foundation/formats/bounded_xml.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx;
    using namespace vx::codecs;
    const QByteArrayList parts =
        fuzz::splitParts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), 2);
    const QStringList addresses = onvifProbeAddresses(parts[0]);
    if (addresses.size() > 64)
        std::abort();
    const OnvifReply reply = onvifReadReply(parts[1]);
    const XmlTree& doc = reply.doc;
    for (int i = 0; i < doc.size(); ++i) {
        const XmlTree::Element& e = doc.at(i);
        if (e.depth > 64 || e.end <= i || e.end > doc.size() ||
            (e.parent >= 0 && (e.parent >= i || doc.at(e.parent).end < e.end)))
            std::abort();
    }
    if (onvifProfileTokens(doc).size() > 16)
        std::abort();
    (void)onvifFirstText(doc, u"Manufacturer");
    (void)onvifFirstText(doc, u"Uri");
    return 0;
}
