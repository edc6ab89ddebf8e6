/*
 * Converts bytes to and from a Base64 form whose alphabet comes from the keys header. The string
 * functions wrap the byte functions, which in turn run the stream functions over in-memory
 * buffers, so the coding rules live in one place. Encoding cuts the input into three-byte groups
 * and sends their characters through a line writer; decoding maps each character through a table
 * built at compile time and collects symbols into groups of four. Text passes through GBK bytes on
 * both ways.
 */
#include "foundation/util/base64_variant.h"

#include "foundation/text/gbk_codec.h"
#include "foundation/config/scramble_keys.h"

#include <QBuffer>
#include <array>

namespace vx {
namespace {

constexpr std::string_view kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// With the size fixed at 64, finding each standard character exactly once also rules out foreign
// characters, so every six-bit value has one character and decoding is unambiguous.
constexpr bool isPermutationOfStandard(std::string_view alphabet) {
    if (alphabet.size() != 64)
        return false;
    for (char c : kStandardAlphabet) {
        int seen = 0;
        for (char a : alphabet) {
            seen += (a == c) ? 1 : 0;
        }
        if (seen != 1)
            return false;
    }
    return true;
}
static_assert(isPermutationOfStandard(keys::kBase64VariantAlphabet),
              "the Base64 variant's alphabet must hold each standard character once");

constexpr int kLineLength = 76;
constexpr qint64 kEncodeBlock = 510;
constexpr int kNotInAlphabet = -1;
// Both markers are negative, so a test for >= 0 accepts alphabet values alone.
constexpr int kPad = -2;

constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (int& v : table) {
        v = kNotInAlphabet;
    }
    for (size_t i = 0; i < keys::kBase64VariantAlphabet.size(); ++i) {
        // The cast keeps the index within 0..255 where char is signed.
        table[static_cast<unsigned char>(keys::kBase64VariantAlphabet[i])] = static_cast<int>(i);
    }
    table[static_cast<unsigned char>('=')] = kPad;
    return table;
}
constexpr std::array<int, 256> kDecode = makeDecodeTable();

// Writes coded characters, breaking lines after every kLineLength characters.
class LineWriter {
public:
    explicit LineWriter(QIODevice& out) : out_(out) {}
    void put(char c) {
        buffer_.append(c);
        // 76 characters are 19 whole groups, so 57 input bytes fill one line exactly and a break
        // falls between groups.
        if (++column_ == kLineLength) {
            buffer_.append("\r\n");
            column_ = 0;
        }
        if (buffer_.size() >= 4096)
            flush();
    }
    void flush() {
        out_.write(buffer_);
        buffer_.clear();
    }

private:
    QIODevice& out_;
    QByteArray buffer_;
    int column_ = 0;
};

// The bytes 4D 61 6E (hex) give the alphabet indexes 19, 22, 5 and 46; 4D alone gives 19 and 16,
// then "==". n must be 1 to 3.
void encodeGroup(LineWriter& w, const unsigned char* b, int n) {
    const auto& a = keys::kBase64VariantAlphabet;
    const unsigned v =
        (unsigned{b[0]} << 16) | (n > 1 ? unsigned{b[1]} << 8 : 0u) | (n > 2 ? unsigned{b[2]} : 0u);
    w.put(a[(v >> 18) & 0x3F]);
    w.put(a[(v >> 12) & 0x3F]);
    w.put(n > 1 ? a[(v >> 6) & 0x3F] : '=');
    w.put(n > 2 ? a[v & 0x3F] : '=');
}

// Decodes one group of up to four symbols (alphabet values or kPad) into output.
void decodeGroup(const int* s, int count, QByteArray& out) {
    // Counting stops at the first pad, so symbols behind it in the same group are ignored.
    int data = 0;
    while (data < count && s[data] >= 0) {
        ++data;
    }
    // One symbol carries six bits, too few for a byte.
    if (data < 2)
        return;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        // Absent symbols count as zero, which keeps the first byte in bits 16 to 23 whatever the
        // group's length.
        v = (v << 6) | static_cast<unsigned>(i < data ? s[i] : 0);
    }
    out.append(static_cast<char>(v >> 16));
    if (data >= 3)
        out.append(static_cast<char>(v >> 8));
    if (data >= 4)
        out.append(static_cast<char>(v));
}

}  // namespace

void encodeStream2(QIODevice& input, QIODevice& output) {
    LineWriter writer(output);
    QByteArray pending;
    for (;;) {
        const QByteArray block = input.read(kEncodeBlock);
        if (block.isEmpty())
            break;
        pending.append(block);
        // A read may return fewer bytes than asked. After 100 bytes, 99 are coded and one waits
        // for the next block, so padding appears only at the end of the input.
        const qsizetype whole = pending.size() - pending.size() % 3;
        const auto* p = reinterpret_cast<const unsigned char*>(pending.constData());
        for (qsizetype i = 0; i < whole; i += 3) {
            encodeGroup(writer, p + i, 3);
        }
        pending.remove(0, whole);
    }
    if (!pending.isEmpty()) {
        encodeGroup(writer, reinterpret_cast<const unsigned char*>(pending.constData()),
                    static_cast<int>(pending.size()));
    }
    // The writer has no flushing destructor; without this call the last characters, fewer than
    // 4096, would be lost.
    writer.flush();
}

void decodeStream2(QIODevice& input, QIODevice& output) {
    // The group outlives a single read, because line breaks and skipped characters let a group
    // straddle two blocks.
    int group[4];
    int filled = 0;
    QByteArray out;
    for (;;) {
        const QByteArray block = input.read(kLineLength);
        if (block.isEmpty())
            break;
        for (char ch : block) {
            const int sym = kDecode[static_cast<unsigned char>(ch)];
            if (sym == kNotInAlphabet)
                continue;
            group[filled++] = sym;
            if (filled == 4) {
                decodeGroup(group, 4, out);
                filled = 0;
            }
        }
        if (out.size() >= 4096) {
            output.write(out);
            out.clear();
        }
    }
    if (filled > 0)
        decodeGroup(group, filled, out);
    output.write(out);
}

QByteArray encodeBytes2(QByteArrayView bytes) {
    QByteArray source = bytes.toByteArray();
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    encodeStream2(in, out);
    return result;
}

QByteArray decodeBytes2(QByteArrayView text) {
    QByteArray source = text.toByteArray();
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    decodeStream2(in, out);
    return result;
}

QString encodeString2(const QString& text) {
    return QString::fromLatin1(encodeBytes2(gbk::encode(text)));
}

QString decodeString2(const QString& text) {
    return gbk::decode(decodeBytes2(text.toLatin1()));
}

}  // namespace vx
