/*
 * Holds JSON text to a nesting depth and a byte count when it is read. jsonDepthWithin gives the
 * same answer for UTF-8 bytes and for a QString, and readBoundedJson returns either a document or
 * an empty result with the reason in an optional string. The tests feed both with text at, just
 * over and far over the bounds.
 */
#include "foundation/text/bounded_json.h"

#include <gtest/gtest.h>
#include <QJsonObject>

using namespace vx;

TEST(BoundedJson, DepthIsMeasuredWithoutRecursionAndStringsDoNotCount) {
    const struct {
        const char* text;
        int maxDepth;
        bool within;
    } cases[] = {
        {R"({"a":[1,{"b":2}]})", 3, true},
        {R"({"a":[1,{"b":2}]})", 2, false},
        {R"(["\\",["]"]])", 2, true},     // brackets inside strings are text
        {R"([[["\\"]]])", 2, false},
        {R"(["\"[[[[["])", 1, true},      // an escaped quote does not end the string
        {"]]][[[[", 2, false},             // closes what was never opened
        {"", 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonDepthWithin(QByteArrayView(c.text), c.maxDepth), c.within) << c.text;
        EXPECT_EQ(jsonDepthWithin(QString::fromUtf8(c.text), c.maxDepth), c.within) << c.text;
    }
    // Far deeper than any reader could walk by recursion: measured, refused.
    const QByteArray deep = QByteArray(QByteArray(200000, '[') + QByteArray(200000, ']'));
    EXPECT_FALSE(jsonDepthWithin(QByteArrayView(deep)));
    // The limit is inclusive: 200000 levels pass a limit of 200000, while the default limit
    // refuses the same bytes.
    EXPECT_TRUE(jsonDepthWithin(QByteArrayView(deep), 200000));
}

TEST(BoundedJson, OnlyTextsWithinTheBoundsReachTheReader) {
    QString why;
    const auto ok = readBoundedJson(R"({"MsgType":1,"Param":{"a":[1,2]}})", {}, &why);
    ASSERT_TRUE(ok) << why.toStdString();
    EXPECT_EQ(ok->object().value("MsgType").toInt(), 1);

    const QByteArray deep = QByteArray(QByteArray(65, '[') + QByteArray(65, ']'));
    EXPECT_FALSE(readBoundedJson(deep, {}, &why));
    EXPECT_TRUE(why.contains("64")) << why.toStdString();
    // 64 levels pass where 65 failed above, so the default depth bound is inclusive too.
    EXPECT_TRUE(readBoundedJson(QByteArray(QByteArray(64, '[') + QByteArray(64, ']'))));

    JsonBounds small;
    small.maxBytes = 10;
    // The text is 18 bytes against a limit of 10 and only one level deep, so its size alone
    // refuses it.
    EXPECT_FALSE(readBoundedJson(R"({"a":"0123456789"})", small, &why));
    EXPECT_TRUE(why.contains("10")) << why.toStdString();
    EXPECT_FALSE(readBoundedJson("{nope", {}, &why));
    EXPECT_FALSE(why.isEmpty());
}
