/*
 * Checks both directions of the controller's text protocol: building a bracketed command, and
 * turning received bytes back into lines and fields. A builder gathers a word and its fields and
 * yields a frame only if nothing in them would break it. On the way in, the assembler cuts the
 * byte stream into lines, whose text and fields are then taken apart.
 */
#include "foundation/device/controller_frame.h"
#include "foundation/device/frame_assembler.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(FrameBuilder, BuildsFramesWithTheGroupSuffix) {
    // Group 0 adds nothing; the last 0 in the frame comes from add(0).
    EXPECT_EQ(FrameBuilder(u"open").add(3).add(5).add(0).groupSuffix(0).build(),
              QByteArray("<open,3,5,0>"));
    EXPECT_EQ(FrameBuilder(u"open").add(3).groupSuffix(2).build(), QByteArray("<open,3,2>"));
    EXPECT_EQ(FrameBuilder(u"rcis").build(), QByteArray("<rcis>"));
    EXPECT_EQ(ctrlIdSuffix(0), QString());
    EXPECT_EQ(ctrlIdSuffix(3), QStringLiteral(",3"));
}

TEST(FrameBuilder, RefusesFieldsThatWouldBreakTheFrame) {
    struct Case {
        const char16_t* text;
        bool asField;  // accepted by addText
        bool asList;   // accepted by addList
    };
    // A comma would split one field in two, so addText refuses it and addList takes it. Brackets,
    // line ends and control characters are refused by both.
    const Case cases[] = {
        {u"abc", true, true},     {u"a,b", false, true},   {u"a<b", false, false},
        {u"a>b", false, false},   {u"a\rb", false, false}, {u"a\nb", false, false},
        {u"a\x01", false, false}, {u"%41%42", true, true}, {u"", true, true},
        {u"中文", true, true},
    };
    for (const Case& c : cases) {
        const QString t = QString::fromUtf16(c.text);
        EXPECT_EQ(FrameBuilder(u"x").addText(t).build().has_value(), c.asField) << t.toStdString();
        EXPECT_EQ(FrameBuilder(u"x").addList(t).build().has_value(), c.asList) << t.toStdString();
    }
    EXPECT_FALSE(FrameBuilder(u"").build());
    EXPECT_FALSE(FrameBuilder(u"a,b").build());
    EXPECT_EQ(FrameBuilder::fromCommandText(u"open,1,2").groupSuffix(1).build(),
              QByteArray("<open,1,2,1>"));
    EXPECT_FALSE(FrameBuilder::fromCommandText(u"open>").build());
}

TEST(FrameBuilder, ConvertsToTheSystemCodePage) {
    // D6 D0 is this character in GBK, so the check depends on that code page.
    EXPECT_EQ(FrameBuilder(u"x").addText(u"中").build(), QByteArray("<x,\xD6\xD0>"));
}

TEST(ReplyKey, IsTheFirstFieldWithoutBrackets) {
    EXPECT_EQ(getReplyKey("<open,1,2>", false), QByteArray("open"));
    EXPECT_EQ(getReplyKey("<open,1,2>", true), QByteArray("open,OK"));
    EXPECT_EQ(getReplyKey("<rcis>", true), QByteArray("rcis,OK"));
    // An empty frame gives an empty key, without the ",OK".
    EXPECT_EQ(getReplyKey("", true), QByteArray());
}

TEST(ControllerLineText, TakesTheTextBetweenTheBrackets) {
    struct Case {
        const char* line;
        std::optional<QByteArray> text;
    };
    // The text starts at the last "<" before the closing bracket; a line without both brackets
    // gives none.
    const Case cases[] = {
        {"ERR", std::nullopt},
        {"<ERR>", QByteArray("ERR")},
        {"<a<REID,1>", QByteArray("REID,1")},
        {"<REID,1", std::nullopt},
        {"xx<ok,1>yy", QByteArray("ok,1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controllerLineText(c.line), c.text) << c.line;
}

TEST(ReplyFields, SplitsAsCommaTextAndCountsFromOne) {
    const ReplyFields f(QByteArrayView("RCOR,1, 255 ,x"));
    EXPECT_EQ(f.count(), 4);
    EXPECT_TRUE(f.wordIs(u"rcor"));
    EXPECT_EQ(f.number(2), 1);
    EXPECT_EQ(f.number(3), 255);
    // Field 4 is "x", not a number, so the default 7 comes back; field 9 does not exist and gives
    // its default too.
    EXPECT_EQ(f.number(4, 7), 7);
    EXPECT_EQ(f.number(9, -1), -1);
    EXPECT_EQ(f.text(9), QString());
    EXPECT_EQ(ReplyFields(QByteArrayView("a,,b")).count(), 3);
}

TEST(FrameAssembler, SplitsMergedAndJoinsSplitFrames) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, qint64>> chunks;  // bytes, time
        QList<QByteArray> lines;
    };
    // A pause decides whether pieces belong together: after 10 they are joined, after 500 the
    // first piece is dropped and the rest stands alone as "2,3>".
    const Case cases[] = {
        {"one frame", {{"<open,OK>", 0}}, {"<open,OK>"}},
        {"merged", {{"<a,OK><b,1,2>\r\n<b,OK>", 0}}, {"<a,OK>", "<b,1,2>", "<b,OK>"}},
        {"split", {{"<REID,1,", 0}, {"2,3,4>", 10}}, {"<REID,1,2,3,4>"}},
        {"split too late", {{"<REID,1,", 0}, {"2,3>", 500}}, {"2,3>"}},
        {"bare text", {{"ERR", 0}}, {"ERR"}},
        {"restart at <", {{"<ab<cd>", 0}}, {"<cd>"}},
        {"noise between", {{"<a>  \r\n<b>", 0}}, {"<a>", "<b>"}},
        {"stray text and frame", {{"xx<a>", 0}}, {"xx", "<a>"}},
    };
    for (const Case& c : cases) {
        FrameAssembler a;
        QList<QByteArray> got;
        for (const auto& [bytes, t] : c.chunks)
            got += a.feed(bytes, t);
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(FrameAssembler, BoundsAFrameThatNeverEnds) {
    FrameAssembler a;
    QByteArray huge(FrameAssembler::kMaxFrameBytes + 10, 'x');
    huge.prepend('<');
    EXPECT_TRUE(a.feed(huge, 0).isEmpty());
    EXPECT_FALSE(a.hasPending());
    // Comes only 1 after the oversized frame, so it is the size limit and not the pause that
    // cleared the buffer.
    EXPECT_EQ(a.feed("<ok>", 1), QList<QByteArray>{"<ok>"});
}
