// Feeds arbitrary bytes to the scrambled settings reader, as a whole file and as the zlib
// stream inside a container, and through the scrambled INI file. Whatever decodes must
// encode and decode back to the same content.

#include "foundation/config/code_map.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/scrambled_stream.h"

#include <QtEndian>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vx;

void checkContent(const QByteArray& content) {
    const auto container = encryptStream(content);
    if (!container)
        std::abort();
    const auto back = decryptStream(*container, false);
    if (!back || *back != content)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto content = decryptStream(input, true))
        checkContent(*content);

    // The input as the zlib stream of a container, to reach the inflater directly.
    QByteArray container(4, Qt::Uninitialized);
    qToLittleEndian(kScrambledMagic, container.data());
    container += settingsCodeMap().encode(input);
    if (const auto content = decryptStream(container, false))
        checkContent(*content);

    // Text the system code page cannot hold changes once; after that, saving is stable.
    EncryptIniFile ini(QString(), false);
    if (ini.loadFromStream(input)) {
        const auto saved = ini.saveToStream();
        EncryptIniFile again(QString(), false);
        if (!saved || !again.loadFromStream(*saved))
            std::abort();
        const auto savedAgain = again.saveToStream();
        EncryptIniFile third(QString(), false);
        if (!savedAgain || !third.loadFromStream(*savedAgain) || third.saveToStream() != savedAgain)
            std::abort();
    }
    return 0;
}
