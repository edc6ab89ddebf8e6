#include "foundation/device/reply_lines.h"

#include <gtest/gtest.h>

#include <QByteArrayList>

namespace vx {
namespace {

QByteArrayList drain(ReplyLines& lines) {
    QByteArrayList out;
    while (!lines.empty())
        out << lines.pop();
    return out;
}

// A frame-sized answer amid a flood of large datagrams outlives the flood; what is kept stays
// within its bytes and in the order it came.
TEST(ReplyLines, AnAnswerAmidLargeDatagramsIsKeptWithinTheBytes) {
    ReplyLines lines(1024, 1024 * 1024);
    const QByteArray junk(65507, 'x');
    for (int i = 0; i < 3; ++i)
        lines.push(junk);
    lines.push("<RCOR,OK>");
    for (int i = 0; i < 40; ++i)
        lines.push(junk);
    EXPECT_LE(lines.bytes(), 1024 * 1024);
    const QByteArrayList kept = drain(lines);
    ASSERT_FALSE(kept.isEmpty());
    // The older datagrams went first; the answer leads what came after it.
    EXPECT_EQ(kept.first(), QByteArray("<RCOR,OK>"));
    EXPECT_EQ(kept.count(junk), kept.size() - 1);
    EXPECT_EQ(lines.bytes(), 0);
}

TEST(ReplyLines, BoundsDropTheRightLine) {
    struct Case {
        const char* what;
        int capacity;
        qsizetype maxBytes;
        QByteArrayList pushed;
        QByteArrayList kept;
    };
    const Case cases[] = {
        {"past the count the oldest goes", 3, 1000, {"<a>", "<b>", "<c>", "<d>"}, {"<b>", "<c>", "<d>"}},
        {"past the bytes the largest goes", 10, 12, {"<a>", "<bbbbbb>", "<c>", "<d>"}, {"<a>", "<c>", "<d>"}},
        {"of equal sizes the oldest goes", 10, 8, {"<a>", "<b>", "<c>"}, {"<b>", "<c>"}},
        {"one line over the bytes is kept", 10, 4, {"<long line>"}, {"<long line>"}},
    };
    for (const Case& c : cases) {
        ReplyLines lines(c.capacity, c.maxBytes);
        for (const QByteArray& line : c.pushed)
            lines.push(line);
        EXPECT_EQ(drain(lines), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace vx
