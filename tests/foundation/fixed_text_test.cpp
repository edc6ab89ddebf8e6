// Texts in fixed-size binary fields are cut at whole characters.

#include "foundation/text/fixed_text.h"
#include "foundation/text/gbk_codec.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(FixedText, GbkFieldsCutBeforeACharacterThatDoesNotFit) {
    const struct {
        QString text;
        // Counts GBK bytes, not characters: a letter takes one and a Chinese character two. With
        // 5, "ab中" fills 4 bytes and 文 would end at byte 6, so it is left out whole.
        qsizetype max;
        QString kept;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {QStringLiteral("ab中文"), 4, QStringLiteral("ab中")},
        {QStringLiteral("ab中文"), 5, QStringLiteral("ab中")},  // never half of 文
        {QStringLiteral("a中"), 2, QStringLiteral("a")},
        {QStringLiteral("中文"), 40, QStringLiteral("中文")},
        {"", 3, ""},
    };
    for (const auto& c : cases) {
        const QByteArray b = gbkFieldBytes(c.text, c.max);
        EXPECT_LE(b.size(), c.max);
        EXPECT_EQ(gbk::decode(b), c.kept) << c.text.toStdString() << " " << c.max;
    }
    // The first zero byte ends the text and what lies behind it is ignored; a field without one is
    // read to its end.
    EXPECT_EQ(gbkFieldText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_EQ(gbkFieldText(QByteArray("abcd")), QStringLiteral("abcd"));
}

TEST(FixedText, GbkFieldsReadWithTheirWidthAreWrittenBackAlike) {
    // Fields of 5 bytes that hold at most 4 bytes of text, as stored files may hold them.
    const struct {
        QByteArray field;
        QString text;
    } cases[] = {
        {QByteArray("ab\0cd", 5), QStringLiteral("ab")},
        {QByteArray("abcd\0", 5), QStringLiteral("abcd")},
        {QByteArray("abcde", 5), QStringLiteral("abcd")},               // no terminator
        {gbk::encode(QStringLiteral("abc中")), QStringLiteral("abc")},  // 中 would end at byte 5
        {gbk::encode(QStringLiteral("a中文")), QStringLiteral("a中")},
    };
    for (const auto& c : cases) {
        // The reader gets the width of the text, not of the field, and cuts by the same rule as
        // the writer.
        const QString text = gbkFieldText(c.field, 4);
        EXPECT_EQ(text, c.text) << c.field.toHex().toStdString();
        EXPECT_EQ(gbkFieldText(gbkFieldBytes(text, 4), 4), text);
        // Equal to the uncut encoding: the writer finds nothing left to cut in a text that was
        // read with this width.
        EXPECT_EQ(gbkFieldBytes(text, 4), gbk::encode(text));
    }
}

TEST(FixedText, Utf16FieldsKeepSurrogatePairsWhole) {
    const QString smile = QString::fromUcs4(U"a\U0001F600b");
    // The limit counts UTF-16 units. The text has 1 + 2 + 1 of them, so 2 would split the pair and
    // keeps "a" alone, while 3 holds the pair whole.
    EXPECT_EQ(utf16FieldText(utf16FieldBytes(smile, 2)), QStringLiteral("a"));
    EXPECT_EQ(utf16FieldText(utf16FieldBytes(smile, 3)), QString::fromUcs4(U"a\U0001F600"));
    const QByteArray field = utf16FieldBytes(QStringLiteral("场景"), 10) + QByteArray(4, '\0');
    // Two characters make 4 bytes and the appended zeros 4 more: the writer itself neither pads
    // nor terminates.
    EXPECT_EQ(field.size(), 8);
    EXPECT_EQ(utf16FieldText(field), QStringLiteral("场景"));
}

}  // namespace
}  // namespace vx
