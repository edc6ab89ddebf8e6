// The window lines of a wall's scene as the controller lists them.

#include "foundation/device/window_lines.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

struct LineCase {
    const char* line;
    // No value means that the whole line must be rejected.
    std::optional<ReadBackWindow> expected;
};

class WindowLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(WindowLineTest, ParsesTheFieldsOfOneWindow) {
    const auto w = parseWindowLine(QString::fromLatin1(GetParam().line));
    const auto& e = GetParam().expected;
    // Both must hold a value or both be empty before the fields are compared, otherwise w would be
    // read while empty.
    ASSERT_EQ(w.has_value(), e.has_value());
    if (!e)
        return;
    EXPECT_EQ(w->wndId, e->wndId);
    EXPECT_EQ(w->channel, e->channel);
    EXPECT_EQ(w->subChannel, e->subChannel);
    EXPECT_EQ(w->rect, e->rect);
    // The flag and the rectangle are compared separately: a line whose crop is dropped must also
    // leave an empty rectangle.
    EXPECT_EQ(w->cropped, e->cropped);
    EXPECT_EQ(w->crop, e->crop);
}

// After the keyword come window, channel, left, top, right, bottom, then optionally the sub
// channel and the four crop numbers. 110,20,10,220 has its right edge before its left one and is
// rejected. Bad numbers weigh differently by place: a window rectangle beyond the limits rejects
// the line, while an oversized crop is dropped and the window kept. Blanks around a number are
// accepted, as in " 4 ".
INSTANTIATE_TEST_SUITE_P(
    Table, WindowLineTest,
    ::testing::Values(
        LineCase{"CALL,2,7,10,20,110,220", ReadBackWindow{2, 7, 0, {10, 20, 110, 220}, false, {}}},
        LineCase{"CALL,2,7,10,20,110,220,3",
                 ReadBackWindow{2, 7, 3, {10, 20, 110, 220}, false, {}}},
        LineCase{"CAL2,2,7,10,20,110,220,3,1,2,51,62",
                 ReadBackWindow{2, 7, 3, {10, 20, 110, 220}, true, {1, 2, 51, 62}}},
        // A crop without area is no crop.
        LineCase{"CAL2,2,7,10,20,110,220,3,0,0,0,0",
                 ReadBackWindow{2, 7, 3, {10, 20, 110, 220}, false, {}}},
        LineCase{"DYCJ2,1, 4 ,0,0,8,8,0", ReadBackWindow{1, 4, 0, {0, 0, 8, 8}, false, {}}},
        LineCase{"CALL,2,7,10,20,110", std::nullopt},        // too short
        LineCase{"CALL,x,7,10,20,110,220", std::nullopt},    // not a number
        LineCase{"CALL,0,7,10,20,110,220", std::nullopt},    // no window id
        LineCase{"CALL,2,256,10,20,110,220", std::nullopt},  // no such channel
        LineCase{"CALL,2,7,10,20,110,220,300", std::nullopt},
        LineCase{"CALL,2,7,110,20,10,220", std::nullopt},  // no area
        LineCase{"CALL,OK", std::nullopt},
        // Coordinates beyond any wall.
        LineCase{"CALL,2,7,-2147483648,0,2147483647,220", std::nullopt},
        LineCase{"CALL,2,7,0,0,1920,675001125", std::nullopt},
        LineCase{"CAL2,2,7,0,0,1920,1080,0,0,0,2147483647,2147483647",
                 ReadBackWindow{2, 7, 0, {0, 0, 1920, 1080}, false, {}}}));

}  // namespace
