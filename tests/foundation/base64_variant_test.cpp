/*
 * Checks a Base64 coder that uses a permuted alphabet and breaks its text into lines of 76
 * characters, through its byte, stream and string forms. Encoded text is translated to the
 * standard alphabet and compared with Qt's own coder, so grouping and padding are tested apart
 * from the permutation. Decoding is tested by round trips and with texts that carry blanks, lack
 * their padding or have it in the middle.
 */
#include "foundation/util/base64_variant.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/config/scramble_keys.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace vx;

namespace {

// The same text in the standard alphabet, for comparing with Qt's coder.
QByteArray toStandard(QByteArray variant) {
    static const QByteArray standard =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (char& c : variant) {
        // Characters outside the alphabet, such as "=", are left as they are, so the padding can
        // still be compared.
        const auto i = keys::kBase64VariantAlphabet.find(c);
        if (i != std::string_view::npos)
            c = standard[static_cast<qsizetype>(i)];
    }
    return variant;
}

QByteArray sampleBytes(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i) {
        // 37 is odd, so 256 bytes in a row hold every value once; the first ones are 11, 48 and
        // 85.
        b.append(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    return b;
}

// A device that hands out at most `step` bytes per read, as a pipe or socket may.
class TrickleDevice : public QIODevice {
public:
    TrickleDevice(QByteArray data, qint64 step) : data_(std::move(data)), step_(step) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min({max, step_, qint64(data_.size() - pos_)});
        std::memcpy(out, data_.constData() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 step_;
    qint64 pos_ = 0;
};

}  // namespace

TEST(Base64Variant, FiftySevenAndFiftyEightBytes) {
    // 57 bytes make 19 groups of four symbols, one full line of 76, plus CR LF: 78. One more byte
    // adds a padded group of four with no line break after it: 82.
    const QByteArray e57 = encodeBytes2(sampleBytes(57));
    EXPECT_EQ(e57.size(), 78);
    EXPECT_TRUE(e57.endsWith("\r\n"));
    EXPECT_FALSE(e57.left(76).contains('\r'));

    const QByteArray e58 = encodeBytes2(sampleBytes(58));
    EXPECT_EQ(e58.size(), 82);
    EXPECT_EQ(e58.mid(76, 2), QByteArray("\r\n"));
    EXPECT_TRUE(e58.endsWith("=="));
}

TEST(Base64Variant, GroupingAndLinesAcrossBlockBoundaries) {
    for (int n : {0, 1, 2, 3, 4, 56, 57, 58, 113, 114, 509, 510, 511, 512, 1020, 1021, 3000}) {
        const QByteArray bytes = sampleBytes(n);
        const QByteArray coded = encodeBytes2(bytes);
        // Standard Base64 grouping and padding under the permuted alphabet.
        QByteArray joined = coded;
        joined.replace("\r\n", "");
        EXPECT_EQ(toStandard(joined), bytes.toBase64()) << n;
        // A CR LF after every 76 characters, none elsewhere.
        const QList<QByteArray> lines = coded.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), 77) << n << " line " << i;
            EXPECT_TRUE(lines[i].endsWith('\r')) << n;
        }
        // After a full last line the text ends in CR LF and the last piece is empty: 57 bytes give
        // 76 % 76 = 0, while 58 bytes give 80 % 76 = 4.
        EXPECT_EQ(lines.back().size(), joined.size() % 76) << n;
        EXPECT_EQ(decodeBytes2(coded), bytes) << n;
    }
}

TEST(Base64Variant, ShortReadsGiveTheSameText) {
    const QByteArray bytes = sampleBytes(1000);
    // 7 is no multiple of 3, nor is the 5 used below one of 4, so groups straddle the reads. A
    // coder that took a short read for the end would pad in mid-text.
    TrickleDevice in(bytes, 7);
    QByteArray out;
    QBuffer outDev(&out);
    outDev.open(QIODevice::WriteOnly);
    encodeStream2(in, outDev);
    EXPECT_EQ(out, encodeBytes2(bytes));

    TrickleDevice codedIn(out, 5);
    QByteArray back;
    QBuffer backDev(&back);
    backDev.open(QIODevice::WriteOnly);
    decodeStream2(codedIn, backDev);
    EXPECT_EQ(back, bytes);
}

TEST(Base64Variant, DecodingIgnoresBlanksAndLineBreaks) {
    const QByteArray bytes = sampleBytes(200);
    QByteArray plain = encodeBytes2(bytes);
    plain.replace("\r\n", "");
    QByteArray spaced;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        spaced.append(plain[i]);
        // 5 and 31 share no factor with 4, so the breaks fall at every position inside a group of
        // four symbols.
        if (i % 5 == 2)
            spaced.append(" ");
        if (i % 31 == 0)
            spaced.append("\r\n\t");
    }
    const QByteArray decoded = decodeBytes2(plain);
    EXPECT_EQ(decoded, bytes);
    EXPECT_EQ(decodeBytes2(spaced), decoded);
    EXPECT_EQ(decodeBytes2(QByteArray("\r\n  \x01" + plain + "\r\n")),
              decoded);  // leading junk skipped
    EXPECT_EQ(decodeBytes2(""), QByteArray());
    EXPECT_EQ(decodeBytes2(" \r\n "), QByteArray());
}

TEST(Base64Variant, PaddingAndUnfinishedGroups) {
    const QByteArray one = encodeBytes2("A");   // two symbols and "=="
    const QByteArray two = encodeBytes2("AB");  // three symbols and "="
    ASSERT_TRUE(one.endsWith("==") && two.endsWith("=") && !two.endsWith("=="));
    EXPECT_EQ(decodeBytes2(one), QByteArray("A"));
    EXPECT_EQ(decodeBytes2(two), QByteArray("AB"));
    // Two symbols carry 12 bits, enough for one byte, and three carry 18, enough for two; a lone
    // symbol has only 6.
    EXPECT_EQ(decodeBytes2(one.left(2)), QByteArray("A"));  // padding left off
    EXPECT_EQ(decodeBytes2(two.left(3)), QByteArray("AB"));
    EXPECT_EQ(decodeBytes2(one.left(1)), QByteArray());                 // one symbol is no byte
    EXPECT_EQ(decodeBytes2(QByteArray(one + two)), QByteArray("AAB"));  // a padded group mid-text
}

TEST(Base64Variant, TextsGoThroughTheSystemCodePage) {
    for (const QString& text : {QStringLiteral("admin"), QStringLiteral("管理员"), QString(),
                                QStringLiteral("p@ss word:1")}) {
        const QString coded = encodeString2(text);
        EXPECT_EQ(decodeString2(coded), text) << text.toStdString();
        // The bytes under the coding have to be GBK, two for each Chinese character: 管理员 is 6
        // bytes and so 8 symbols.
        EXPECT_EQ(decodeBytes2(coded.toLatin1()), gbk::encode(text));
    }
}
