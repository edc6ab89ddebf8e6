#include "foundation/text/gbk_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vx::gbk {
namespace {

// iconv descriptors carry conversion state, so each thread keeps its own pair.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert between GBK and UTF-16");
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t handle() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        return cd_;
    }

private:
    iconv_t cd_;
};

Converter& toGbk() {
    thread_local Converter c("GBK", "UTF-16LE");
    return c;
}

Converter& fromGbk() {
    thread_local Converter c("UTF-16LE", "GBK");
    return c;
}

}  // namespace

QByteArray encode(QStringView text) {
    QByteArray out;
    if (text.isEmpty()) {
        return out;
    }
    out.reserve(text.size() * 2);
    iconv_t cd = toGbk().handle();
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
        cd = toGbk().handle();
    }
    return out;
}

QString decode(QByteArrayView bytes) {
    QString out;
    if (bytes.isEmpty()) {
        return out;
    }
    out.reserve(bytes.size());
    iconv_t cd = fromGbk().handle();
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
        cd = fromGbk().handle();
    }
    return out;
}

}  // namespace vx::gbk
