// Feeds arbitrary bytes to the plug-in host's library check as a whole library file. The
// check reads only inside the bytes it is given; when it passes them, every loadable segment
// and the section table it names lies inside them. Any crash, address fault or signed integer
// overflow ends the run, and so does a passed image with a range past its end.

#include "foundation/plugins/elf_check.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <link.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vx;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ElfCheck check = checkElfImage(input);
    if (check.kind == ElfCheck::CutShort && check.needed <= check.size)
        std::abort();
    if (!check.ok())
        return 0;
    ElfW(Ehdr) header{};
    std::memcpy(&header, data, sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        std::memcpy(&segment, data + header.e_phoff + std::size_t(i) * sizeof segment,
                    sizeof segment);
        const bool fromFile = segment.p_filesz > 0 || segment.p_type == PT_LOAD;
        if (fromFile && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            std::abort();
    }
    if (header.e_shoff != 0 && header.e_shoff + std::uint64_t(header.e_shnum) * sizeof(ElfW(Shdr)) > size)
        std::abort();
    return 0;
}
