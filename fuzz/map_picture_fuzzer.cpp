// Feeds arbitrary bytes to the picture map file reader ("VXMaps.dat": buttons and the
// background picture) and decodes the picture it holds under small limits; the same bytes are
// also decoded as a bare picture of each kind, as a picture file an operator chose reaches the
// decoder. Whatever loads must save and load again to the same bytes.

#include "foundation/config/picture.h"
#include "maps/picture_map.h"

#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace vx;
using namespace vx::maps;

// Small enough that one input never decodes a large picture.
constexpr PictureLimits kLimits{qint64{1} * 1024 * 1024, 2048, qint64{1} * 1000 * 1000};

void decode(const Picture& picture) {
    const DecodedPicture decoded = decodeMapPicture(picture, kLimits);
    if (!decoded.image.isNull() &&
        (decoded.image.width() > kLimits.maxSide || decoded.image.height() > kLimits.maxSide))
        std::abort();  // a picture beyond the limits was decoded
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vx::fuzz::startWidgetApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    MapMgr map;
    if (map.loadFromStream(input)) {
        decode(map.picture);
        map.hasMap();
        const QByteArray saved = map.saveToStream();
        MapMgr again;
        if (!again.loadFromStream(saved))
            std::abort();  // what was written does not load
        if (again.saveToStream() != saved || again.maps.count() != map.maps.count())
            std::abort();  // writing is not stable
    }

    // The bare bytes as the picture of a kind chosen by the first byte.
    if (!input.isEmpty()) {
        static constexpr Picture::Kind kKinds[] = {Picture::Kind::Bitmap, Picture::Kind::Jpeg,
                                                   Picture::Kind::Png, Picture::Kind::Icon,
                                                   Picture::Kind::Metafile};
        const auto kind = kKinds[static_cast<std::uint8_t>(input[0]) % std::size(kKinds)];
        decode(Picture(kind, input.mid(1)));
    }
    return 0;
}
