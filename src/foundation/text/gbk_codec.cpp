#include "foundation/text/gbk_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vx::gbk {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv descriptors carry conversion state, so each thread keeps its own pair. The pair is
// plain data, valid for the thread's whole life: clean-up that runs after the thread's
// thread-local objects are destroyed (the end steps of a process ended by exit(), on the main
// thread) still converts. The descriptors are closed with those objects; a conversion after
// that opens them again, and they are left to the end of the thread.
struct ThreadConverters {
    iconv_t toGbk = kNoConverter;
    iconv_t fromGbk = kNoConverter;
    bool closerMade = false;
};
thread_local ThreadConverters tConverters;

struct ConverterCloser {
    ~ConverterCloser() {
        for (iconv_t* cd : {&tConverters.toGbk, &tConverters.fromGbk}) {
            if (*cd != kNoConverter)
                iconv_close(*cd);
            *cd = kNoConverter;
        }
    }
};

// The thread's descriptor in `slot`, opened on first use, its shift state reset.
iconv_t converter(iconv_t& slot, const char* to, const char* from) {
    if (slot == kNoConverter) {
        slot = iconv_open(to, from);
        if (slot == kNoConverter) {
            throw std::runtime_error("iconv cannot convert between GBK and UTF-16");
        }
        if (!tConverters.closerMade) {
            tConverters.closerMade = true;
            thread_local ConverterCloser closer;
            (void)closer;
        }
    }
    iconv(slot, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return slot;
}

iconv_t toGbk() {
    return converter(tConverters.toGbk, "GBK", "UTF-16LE");
}

iconv_t fromGbk() {
    return converter(tConverters.fromGbk, "UTF-16LE", "GBK");
}

}  // namespace

QByteArray encode(QStringView text) {
    QByteArray out;
    if (text.isEmpty()) {
        return out;
    }
    out.reserve(text.size() * 2);
    iconv_t cd = toGbk();
    auto* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char buffer[1024];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(dst - buffer));
        if (r != static_cast<size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        // Unconvertible or lone surrogate: one '?' per character, as Windows does.
        out.append('?');
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                                (static_cast<unsigned char>(in[1]) << 8));
        size_t skip = 2;
        if (QChar::isHighSurrogate(unit) && inLeft >= 4) {
            const auto next = static_cast<char16_t>(static_cast<unsigned char>(in[2]) |
                                                    (static_cast<unsigned char>(in[3]) << 8));
            if (QChar::isLowSurrogate(next)) {
                skip = 4;
            }
        }
        in += skip;
        inLeft -= std::min(skip, inLeft);
        cd = toGbk();
    }
    return out;
}

QString decode(QByteArrayView bytes) {
    QString out;
    if (bytes.isEmpty()) {
        return out;
    }
    out.reserve(bytes.size());
    iconv_t cd = fromGbk();
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char16_t buffer[512];
    while (inLeft > 0) {
        auto* dst = reinterpret_cast<char*>(buffer);
        size_t dstLeft = sizeof(buffer);
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(reinterpret_cast<const QChar*>(buffer),
                   static_cast<qsizetype>((dst - reinterpret_cast<char*>(buffer)) / 2));
        if (r != static_cast<size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // Invalid (EILSEQ) or truncated (EINVAL) sequence: replace its first byte.
        out.append(QChar(QChar::ReplacementCharacter));
        ++in;
        --inLeft;
        cd = fromGbk();
    }
    return out;
}

}  // namespace vx::gbk
