/*
 * Reads the headers of an ELF image through a range reader and decides whether it may go to the
 * loader. checkElfImage builds an ElfWalk with the size, the reader and the result; walkElf then
 * goes through the identification bytes, file header, program headers, section table and dynamic
 * entries in that order. The first step that fails stores its kind in the result and false travels
 * back up, so the result names the first problem met. elfCheckText turns that result into a
 * message.
 */
#include "foundation/plugins/elf_check.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <elf.h>
#include <link.h>
#include <vector>

namespace vx {
namespace {

using ElfHeader = ElfW(Ehdr);
using ElfSegment = ElfW(Phdr);
using ElfSection = ElfW(Shdr);
using ElfDynamic = ElfW(Dyn);

constexpr unsigned char kElfHostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kElfHostData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr int kElfHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kElfHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kElfHostMachine = EM_386;
#elif defined(__arm__)
constexpr int kElfHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kElfHostMachine = EM_RISCV;
#else
#error "the machine of this build has no ELF machine code here"
#endif

// The dynamic entries that point into the loaded image, each with the entry giving its size
// (DT_NULL: a pointer whose size the entry does not give).
struct ElfPointerTag {
    std::int64_t tag;
    std::int64_t sizeTag;
};
constexpr ElfPointerTag kElfPointerTags[] = {
    {DT_STRTAB, DT_STRSZ},       {DT_SYMTAB, DT_NULL},          {DT_HASH, DT_NULL},
    {DT_GNU_HASH, DT_NULL},      {DT_RELA, DT_RELASZ},          {DT_REL, DT_RELSZ},
    {DT_JMPREL, DT_PLTRELSZ},    {DT_INIT, DT_NULL},            {DT_FINI, DT_NULL},
    {DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
    {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}, {DT_VERSYM, DT_NULL}, {DT_VERNEED, DT_NULL},
    {DT_VERDEF, DT_NULL},        {DT_PLTGOT, DT_NULL},
};

// The end of [offset, offset + length); false when it overflows.
bool rangeEnd(std::uint64_t offset, std::uint64_t length, std::uint64_t& end) {
    // Unsigned addition wraps: an offset of 2^64 - 8 with a length of 16 gives an end of 8, which
    // is below the offset.
    end = offset + length;
    return end >= offset;
}

// The state of one check, passed by reference through its steps. read is itself a reference, so
// the reader must outlive the walk. result stays Ok until a step calls fail.
struct ElfWalk {
    std::uint64_t size;
    const ElfRangeReader& read;
    ElfCheck result;

    // Returns false in every case, so a step can record the reason and stop in one return
    // statement.
    bool fail(ElfCheck::Kind kind, std::uint64_t needed = 0) {
        result.kind = kind;
        result.needed = needed;
        return false;
    }
    // The range must lie inside the file.
    bool inside(std::uint64_t offset, std::uint64_t length) {
        std::uint64_t end = 0;
        if (!rangeEnd(offset, length, end))
            return fail(ElfCheck::Malformed);
        // An end equal to the size passes. In a file of 1000 bytes, offset 900 with length 200
        // fails as CutShort with needed 1100.
        return end <= size || fail(ElfCheck::CutShort, end);
    }
    // `count` records of `T` at `offset`, read after the range was checked.
    template <typename T>
    bool table(std::uint64_t offset, std::uint64_t count, std::vector<T>& out) {
        // The limit must come before the multiplication: it keeps the byte count from overflowing,
        // makes it fit the 32-bit length of the reader and bounds the memory taken by resize.
        if (count > std::uint64_t(kMaxElfHeaders))
            return fail(ElfCheck::Malformed);
        const std::uint64_t bytes = count * sizeof(T);
        if (!inside(offset, bytes))
            return false;
        out.resize(std::size_t(count));
        // An empty table needs no read. A read that fails inside the checked range is reported as
        // NotElf, not as CutShort.
        if (count > 0 && !read(offset, std::uint32_t(bytes), reinterpret_cast<char*>(out.data())))
            return fail(ElfCheck::NotElf);
        return true;
    }
};

// Whether [address, address + length) lies in the memory of one loadable segment.
bool inLoadedImage(const std::vector<ElfSegment>& segments, std::uint64_t address,
                   std::uint64_t length) {
    std::uint64_t end = 0;
    if (!rangeEnd(address, length, end))
        return false;
    // The range must fit in a single segment; one that runs across two neighbouring segments is
    // refused. The memory size counts, not the file size, so the zero-filled tail is included. For
    // a segment at 0x1000 of size 0x500, address 0x1400 with length 0x100 ends at 0x1500 and
    // passes; length 0x101 does not.
    for (const ElfSegment& s : segments) {
        std::uint64_t segmentEnd = 0;
        if (s.p_type == PT_LOAD && rangeEnd(s.p_vaddr, s.p_memsz, segmentEnd) &&
            address >= s.p_vaddr && end <= segmentEnd)
            return true;
    }
    return false;
}

// Checks that the dynamic entries holding addresses point into the loaded image. The entries are
// read from the file at the segment's offset, while their values are virtual addresses, so they
// are compared with the segments' address ranges and not with the file size.
bool checkDynamicPart(ElfWalk& walk, const std::vector<ElfSegment>& segments,
                      const ElfSegment& dynamic) {
    std::vector<ElfDynamic> entries;
    if (!walk.table(dynamic.p_offset, dynamic.p_filesz / sizeof(ElfDynamic), entries))
        return false;
    // DT_NULL ends the list, so entries behind it are ignored. value is left untouched when the
    // tag is missing, which the default length below relies on.
    auto valueOf = [&entries](std::int64_t tag, std::uint64_t& value) {
        for (const ElfDynamic& d : entries) {
            if (d.d_tag == DT_NULL)
                return false;
            if (d.d_tag == tag) {
                value = d.d_un.d_val;
                return true;
            }
        }
        return false;
    };
    for (const ElfPointerTag& t : kElfPointerTags) {
        std::uint64_t address = 0;
        // One byte is the least that must be inside the image. It stands when the table gives no
        // size tag or the file lacks that entry.
        std::uint64_t length = 1;
        if (!valueOf(t.tag, address))
            continue;
        if (t.sizeTag != DT_NULL)
            valueOf(t.sizeTag, length);
        if (!inLoadedImage(segments, address, length))
            return walk.fail(ElfCheck::Malformed);
    }
    return true;
}

bool walkElf(ElfWalk& walk) {
    const std::uint64_t size = walk.size;
    unsigned char ident[EI_NIDENT] = {};
    // A short file is read as far as it goes and the rest of ident stays zero. Ten bytes that
    // begin with the magic are therefore reported as CutShort, three bytes as NotElf.
    const std::uint64_t identBytes = std::min<std::uint64_t>(size, EI_NIDENT);
    if (identBytes > 0 && !walk.read(0, std::uint32_t(identBytes), reinterpret_cast<char*>(ident)))
        return walk.fail(ElfCheck::NotElf);
    // A file that starts as an ELF file and ends before its header is cut short.
    if (identBytes < SELFMAG || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return walk.fail(ElfCheck::NotElf);
    if (size < sizeof(ElfHeader))
        return walk.fail(ElfCheck::CutShort, sizeof(ElfHeader));
    ElfHeader header{};
    if (!walk.read(0, sizeof header, reinterpret_cast<char*>(&header)))
        return walk.fail(ElfCheck::NotElf);
    // Tested before any offset or count is used: ElfHeader has this build's field widths and byte
    // order, so those fields of a foreign file would be misread.
    if (header.e_ident[EI_CLASS] != kElfHostClass || header.e_ident[EI_DATA] != kElfHostData ||
        header.e_type != ET_DYN || header.e_machine != kElfHostMachine)
        return walk.fail(ElfCheck::OtherMachine);
    // The entry size must match exactly because table() reads the entries as a plain array of
    // ElfSegment. PN_XNUM means that the real count is kept in the first section header; such a
    // file is refused.
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_ehsize < sizeof(ElfHeader) ||
        header.e_phentsize != sizeof(ElfSegment) || header.e_phnum == 0 ||
        header.e_phnum == PN_XNUM)
        return walk.fail(ElfCheck::Malformed);

    std::vector<ElfSegment> segments;
    if (!walk.table(header.e_phoff, header.e_phnum, segments))
        return false;
    bool loads = false;
    // Points into segments, which must not be resized or changed from here on.
    const ElfSegment* dynamic = nullptr;
    for (const ElfSegment& s : segments) {
        if (s.p_type == PT_LOAD) {
            loads = true;
            // Memory beyond the file part is filled with zeros, so p_memsz may be larger than
            // p_filesz but not smaller.
            if (s.p_filesz > s.p_memsz)
                return walk.fail(ElfCheck::Malformed);
        }
        if (s.p_type == PT_DYNAMIC)
            dynamic = &s;
        // Every part of the file a segment names is read or mapped from the file; a loadable
        // segment starts inside it even when it takes no bytes from it.
        if ((s.p_filesz > 0 || s.p_type == PT_LOAD) && !walk.inside(s.p_offset, s.p_filesz))
            return false;
    }
    if (!loads)
        return walk.fail(ElfCheck::Malformed);

    // An offset of zero means that the file has no section table, which a library does not need
    // for loading.
    if (header.e_shoff != 0) {
        if (header.e_shentsize != sizeof(ElfSection))
            return walk.fail(ElfCheck::Malformed);
        std::uint64_t count = header.e_shnum;
        if (count == 0) {
            // Many sections: the first section's size field holds their count.
            std::vector<ElfSection> first;
            if (!walk.table(header.e_shoff, 1, first))
                return false;
            // This count goes through the limit in table() like any other, so a value above 4096
            // ends as Malformed.
            count = first[0].sh_size;
        }
        std::vector<ElfSection> sections;
        if (!walk.table(header.e_shoff, count, sections))
            return false;
        // SHT_NOBITS sections such as .bss have a size but take no bytes from the file, so their
        // size must not be held against its end.
        for (const ElfSection& s : sections) {
            if (s.sh_type != SHT_NOBITS && s.sh_type != SHT_NULL && s.sh_size > 0 &&
                !walk.inside(s.sh_offset, s.sh_size))
                return false;
        }
    }
    // The dynamic part comes last because its addresses are compared with segments already
    // checked.
    return !dynamic || checkDynamicPart(walk, segments, *dynamic);
}

constexpr TranslatedText kElfCheckTexts[] = {
    {"sPlugin_ElfNotLibrary", u"它不是共享库", "it is not a shared library"},
    {"sPlugin_ElfOtherMachine", u"它不是本机可用的共享库（其他类型的计算机或程序）",
     "it is not a shared library for this computer (another kind of computer or program)"},
    {"sPlugin_ElfMalformed", u"它的库文件头已损坏", "its library headers are damaged"},
    {"sPlugin_ElfCutShort", u"文件不完整：只有 %d 字节，而它的文件头需要 %d 字节",
     "the file is cut short: it holds %d bytes and its headers need %d"},
};
std::once_flag gElfCheckTextsRegistered;

}  // namespace

ElfCheck checkElfImage(std::uint64_t size, const ElfRangeReader& read) {
    ElfWalk walk{size, read, {}};
    walk.result.size = size;
    // The returned bool is not needed: fail() has stored the reason, and an untouched result means
    // Ok.
    walkElf(walk);
    return walk.result;
}

ElfCheck checkElfImage(const QByteArray& bytes) {
    return checkElfImage(std::uint64_t(bytes.size()),
                         [&bytes](std::uint64_t offset, std::uint32_t length, char* into) {
                             // No bounds test is needed here, because the walk compares each range
                             // with the size before it asks for it.
                             std::memcpy(into, bytes.constData() + offset, length);
                             return true;
                         });
}

ElfCheck checkElfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {ElfCheck::NotElf, 0, 0};
    return checkElfImage(std::uint64_t(file.size()),
                         [&file](std::uint64_t offset, std::uint32_t length, char* into) {
                             // A short read counts as a failure, so a file that shrinks after its
                             // size was taken ends as NotElf.
                             return file.seek(qint64(offset)) &&
                                    file.read(into, length) == qint64(length);
                         });
}

QString elfCheckText(const ElfCheck& check) {
    auto text = [](const char* name) {
        return tableText(kElfCheckTexts, gElfCheckTextsRegistered, name);
    };
    switch (check.kind) {
        case ElfCheck::Ok:
            return {};
        case ElfCheck::NotElf:
            return text("sPlugin_ElfNotLibrary");
        case ElfCheck::OtherMachine:
            return text("sPlugin_ElfOtherMachine");
        case ElfCheck::Malformed:
            return text("sPlugin_ElfMalformed");
        case ElfCheck::CutShort:
            // The order follows the text: the bytes present first, then the bytes needed. Both are
            // passed as 64-bit values because a damaged header can name a very large end.
            return delphiFormat(text("sPlugin_ElfCutShort"),
                                {qint64(check.size), qint64(check.needed)});
    }
    return {};
}

}  // namespace vx
