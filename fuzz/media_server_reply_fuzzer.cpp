// Feeds arbitrary bytes to the readers of what stream media servers answer: a discovery
// reply frame (the server's addresses, terminal streams and MAC), a channel information
// block with the text the operator reads of it, an MCU list answer's body with the address
// of each entry, and a capture savefile of discovery replies. The input holds them in that
// order, parted by lines "--8<--". Any crash, address fault or signed integer overflow ends
// the run.

#include "codecs/cards/decoder_card_actions.h"
#include "codecs/media/network_server.h"
#include "codecs/media/strm_media_server.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx::codecs;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArrayList parts = vx::fuzz::splitParts(input, 4);

    if (const std::optional<NetworkServer> s = parseDiscoveryReply(parts[0])) {
        for (const TermInfo& t : s->terms)
            t.streamTypeName();
    }

    // A channel answer's block is its first 512 bytes.
    const StrmChannelInfo info = parseStrmChannelInfo(parts[1].left(kStrmChannelBlockSize));
    strmChannelInfoText(QStringLiteral("10.0.0.5"), 17378, 1, info);

    for (const QByteArray& entry : mcuListEntries(parts[2]))
        addressText(entry);

    static const QTemporaryDir dir;
    if (dir.isValid()) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("replies.pcap"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(parts[3]);
            file.close();
            NetworkServerHelper helper;
            helper.collectFromSavefile(path);
        }
    }
    return 0;
}
