// Feeds arbitrary bytes to the channel-name listener's reader as one datagram. Every line it
// takes must name a channel by plain numbers and carry clean text, and the name a channel
// would store from it (cleanChannelName) must be clean text of at most the stored length.
// Any crash, address fault or signed integer overflow ends the run, and so does a name the
// reader should have refused.

#include "foundation/text/clean_text.h"
#include "main/channels/channel_names.h"
#include "main/names/channel_name_datagram.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const ChannelNameLine& line : parseChannelNameDatagram(input)) {
        if (line.channel < 0 || line.subChannel < 0 || !isCleanText(line.value))
            std::abort();
        const QString stored = cleanChannelName(line.value);
        if (!isCleanText(stored) || stored.size() > kMaxChannelNameLength)
            std::abort();
    }
    return 0;
}
