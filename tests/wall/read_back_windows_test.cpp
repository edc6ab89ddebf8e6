// Every read-back of the controller's windows (start-up, refresh, a stored scene) reads its
// lines one way.
#include "wall/read_back_windows.h"

#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The order of the rows matters: the repeated id 1 is refused only because the first row has
// already been added.
TEST(ReadBackWindows, LinesThatDescribeNoUsableWindowAreSkippedAndTold) {
    struct Row {
        const char* line;
        const char* skippedFor;  // null: the window is added
    };
    const Row rows[] = {
        {"CALL,1,3,0,0,960,540", nullptr},
        {"CAL2,2,4,960,0,1920,540,1,10,10,200,200", nullptr},
        {"CALL,0,3,0,0,960,540", "no window"},              // id 0
        {"CALL,-4,3,0,0,960,540", "no window"},             // negative id
        {"CALL,3,300,0,0,960,540", "no window"},            // no channel of a byte
        {"CALL,3,3,960,540,0,0", "no window"},              // inverted rectangle
        {"CALL,3,3,100,100,100,900", "no window"},          // no width
        {"CALL,x,3,0,0,960,540", "no window"},              // not a number
        {"CALL,3,3,0,0", "no window"},                      // too short
        {"CALL,1,5,0,0,960,540", "window id read twice"},   // id 1 again
        {"CALL,5,9,0,0,960,540", "input channel the controller does not have"},
        {"CALL,6,8,0,540,960,1080", nullptr},
    };
    QStringList lines;
    for (const Row& r : rows)
        lines << QString::fromLatin1(r.line);
    WndMgr canvas;
    QStringList told;
    // The channel test accepts 1 to 8, so input 9 is refused and input 8 is just allowed. The
    // callback puts the reason before the line, which lets the check below compare the start of
    // the text.
    const auto added = addReadBackWindows(
        canvas, lines, [](int channel) { return channel >= 1 && channel <= 8; },
        [&told](const QString& line, const QString& reason) { told << reason + u'|' + line; });

    QStringList expectedTold;
    for (const Row& r : rows) {
        if (r.skippedFor)
            expectedTold << QString::fromLatin1(r.skippedFor);
    }
    // This must stop the test on a mismatch, since the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(told.size(), expectedTold.size()) << told.join(u'\n').toStdString();
    for (qsizetype i = 0; i < told.size(); ++i)
        EXPECT_TRUE(told[i].startsWith(expectedTold[i])) << told[i].toStdString();

    // Three of the twelve rows are usable, and they are returned in the order of their lines.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(canvas.getWndCount(), 3);
    EXPECT_EQ(added[0]->wndId, 1);
    EXPECT_EQ(added[0]->channel, 3);
    // In the CAL2 row the field after the rectangle, 1, becomes the subChannel, and the last four
    // fields become the subRect.
    EXPECT_EQ(added[1]->subChannel, 1);
    EXPECT_TRUE(added[1]->subValid);
    EXPECT_EQ(added[1]->subRect, Rect(10, 10, 200, 200));
    EXPECT_EQ(added[2]->wndRect, Rect(0, 540, 960, 1080));
}

TEST(ReadBackWindows, UnknownInputsAreAcceptedUntilTheControllersInputsAreKnown) {
    WndMgr canvas;
    // With neither callback given, the channel is not checked against the controller's inputs and
    // skipped lines are told to nobody. Channel 200 still has to fit in a byte.
    const auto added = addReadBackWindows(canvas, {QStringLiteral("CALL,1,200,0,0,960,540")}, {}, {});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->channel, 200);
}

}  // namespace
}  // namespace vx
