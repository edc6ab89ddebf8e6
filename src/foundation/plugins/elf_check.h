#pragma once
// Checks a shared library file before the system loader maps it. The loader maps the file's
// loadable segments as they are: a segment that reaches past the end of a cut-short file is
// mapped all the same, and the first touch of it ends the whole process with SIGBUS. So every
// range the headers name (program headers, segments, the dynamic part, the section table and
// its sections) must lie inside the file, and the file must be a library for this machine
// (class, byte order, machine, shared object).
//
// The reader takes the file's size and a way to read a range of it; it reads headers only, at
// most kMaxElfHeaders of each kind, without recursion.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace vx {

inline constexpr int kMaxElfHeaders = 4096;

// Why the image cannot be loaded; kind Ok when it may be handed to the loader.
struct ElfCheck {
    enum Kind {
        Ok,
        NotElf,        // too short for an ELF header, or no ELF magic
        OtherMachine,  // another class, byte order or machine, or not a shared object
        Malformed,     // headers that contradict themselves
        CutShort,      // a range the headers name lies past the end of the file
    };
    Kind kind = Ok;
    std::uint64_t needed = 0;  // CutShort: the end of the range that lies past the end
    std::uint64_t size = 0;    // the file's size
    bool ok() const { return kind == Ok; }
};

// `read(offset, length, into)` fills `into` with exactly `length` bytes from `offset`; false
// when it cannot. Only offsets and lengths inside `size` are asked for.
using ElfRangeReader = std::function<bool(std::uint64_t offset, std::uint32_t length, char* into)>;

ElfCheck checkElfImage(std::uint64_t size, const ElfRangeReader& read);
// The same over bytes in memory.
ElfCheck checkElfImage(const QByteArray& bytes);
// The same over a file; NotElf when it cannot be opened or read.
ElfCheck checkElfFile(const QString& path);

// The reason of a failed check in the current language (empty for Ok).
QString elfCheckText(const ElfCheck& check);

}  // namespace vx
