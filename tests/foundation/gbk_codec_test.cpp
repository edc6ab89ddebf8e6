#include "foundation/text/gbk_codec.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(GbkCodec, RoundTripsChineseAndAscii) {
    const QString text = QStringLiteral("拼接控制器 Wall-1");
    const QByteArray bytes = gbk::encode(text);
    // 拼 is C6 B4 in GBK.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC6);
    EXPECT_EQ(bytes.size(), 5 * 2 + 7);
    EXPECT_EQ(gbk::decode(bytes), text);
}

TEST(GbkCodec, UnmappableAndInvalidInput) {
    // An emoji (surrogate pair) has no GBK form: one '?'.
    EXPECT_EQ(gbk::encode(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                            "b")),
              QByteArray("a?b"));
    // A lone lead byte at the end is replaced, the rest decodes.
    const QString d = gbk::decode(QByteArray("ab\xC6"));
    EXPECT_EQ(d.left(2), "ab");
    EXPECT_EQ(d.size(), 3);
    EXPECT_TRUE(gbk::encode(QString()).isEmpty());
    EXPECT_TRUE(gbk::decode(QByteArray()).isEmpty());
}
