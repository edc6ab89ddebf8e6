/*
 * Checks the rectangle ribbonLogoRect() computes for a logo that is placed by its distance from a
 * control's right edge.
 */
#include "main/shell/ribbon_logo.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct LogoCase {
    const char* name;
    QSize control;
    RibbonLogoPlacement placement;
    int left, top, right, bottom;  // exclusive right and bottom edges
};

class RibbonLogoTest : public ::testing::TestWithParam<LogoCase> {};

TEST_P(RibbonLogoTest, PlacesTheLogoFromTheRightEdge) {
    const LogoCase& c = GetParam();
    const QRect r = ribbonLogoRect(c.control, c.placement);
    EXPECT_EQ(r.left(), c.left);
    EXPECT_EQ(r.top(), c.top);
    // QRect's right() and bottom() name the last pixel inside, hence the + 1.
    EXPECT_EQ(r.right() + 1, c.right);
    EXPECT_EQ(r.bottom() + 1, c.bottom);
}

// The left edge is the control width less the right gap and the logo width: 1000 - 10 - 200 = 790.
INSTANTIATE_TEST_SUITE_P(
    Table, RibbonLogoTest,
    ::testing::Values(
        // Height 0: from Top down to Top pixels above the bottom edge.
        LogoCase{"HeightZeroReachesNearTheBottom", {1000, 100}, {10, 10, 200, 0}, 790, 10, 990, 90},
        LogoCase{"FixedHeight", {1000, 100}, {20, 5, 150, 40}, 830, 5, 980, 45},
        LogoCase{"FlushRight", {640, 92}, {0, 0, 64, 0}, 576, 0, 640, 92}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
