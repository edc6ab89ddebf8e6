// The picture map view's arithmetic and the move/resize regions of design controls.
#include "maps/design_frame.h"
#include "maps/map_geometry.h"

#include <gtest/gtest.h>

using namespace vx::maps;

namespace {

TEST(MapScale, ZoomStaysBetweenAFifthAndFullSize) {
    EXPECT_DOUBLE_EQ(zoomIn(1.0), 1.0);
    EXPECT_DOUBLE_EQ(zoomIn(0.5), 0.5 * 1.05);
    EXPECT_DOUBLE_EQ(zoomOut(0.5), 0.5 / 1.05);
    double f = 1.0;
    for (int i = 0; i < 100; ++i)
        f = zoomOut(f);
    EXPECT_DOUBLE_EQ(f, 0.2);
    EXPECT_DOUBLE_EQ(clampScale(0.2), 0.2);
    EXPECT_DOUBLE_EQ(clampScale(3.0), 1.0);
}

TEST(MapScale, FitFactorFollowsTheNarrowerSide) {
    struct Case {
        QSize picture, view;
        double fit;
    };
    const Case cases[] = {
        {{0, 0}, {800, 600}, 1.0},          // no picture
        {{2000, 1000}, {1010, 1010}, 0.5},  // wide picture: width decides
        {{1000, 2000}, {1010, 1010}, 0.5},  // tall picture: height decides
        {{400, 300}, {1010, 810}, 2.5},     // smaller than the view: above 1.0
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fitFactor(c.picture, c.view), c.fit) << c.picture.width();
    // Shown at 1.0 at most.
    EXPECT_DOUBLE_EQ(clampScale(fitFactor({400, 300}, {1010, 810})), 1.0);
}

TEST(MapScale, ButtonsAreStoredInPicturePixels) {
    // Dropped at (10, 20) on a map shown at 0.5 scrolled by (100, 40).
    EXPECT_EQ(storedPosition({10, 20}, 0.5, {100, 40}), QPoint(220, 120));
    EXPECT_EQ(viewPosition({220, 120}, 0.5, {100, 40}), QPoint(10, 20));
    // Halves go to the even neighbour: 5 × 0.5 = 2.5 -> 2, 7 × 0.5 = 3.5 -> 4.
    EXPECT_EQ(viewPosition({5, 7}, 0.5, {0, 0}), QPoint(2, 4));
    EXPECT_EQ(scaledSize({1001, 999}, 0.5), QSize(500, 500));
}

TEST(DesignFrame, HitRegionsCornersFirstThenEdges) {
    struct Case {
        int x, y;
        HitRegion region;
    };
    // A 75 × 25 control.
    const Case cases[] = {
        {0, 0, HitRegion::TopLeft},     {4, 4, HitRegion::TopLeft},
        {71, 0, HitRegion::TopRight},   {74, 24, HitRegion::BottomRight},
        {0, 24, HitRegion::BottomLeft}, {4, 21, HitRegion::BottomLeft},
        {4, 10, HitRegion::Left},       {30, 4, HitRegion::Top},
        {71, 10, HitRegion::Right},     {70, 10, HitRegion::Body},     {30, 20, HitRegion::Body},
        {30, 21, HitRegion::Bottom},    {5, 5, HitRegion::Body},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitRegion(c.x, c.y, 75, 25), c.region) << c.x << "," << c.y;
}

TEST(DesignFrame, DraggingMovesOrResizesOneSideAndKeepsTheMinimum) {
    const QRect start(100, 100, 75, 25);
    const QSize min(37, 25);
    EXPECT_EQ(dragBounds(HitRegion::Body, start, {10, -5}, min), QRect(110, 95, 75, 25));
    EXPECT_EQ(dragBounds(HitRegion::Right, start, {20, 50}, min), QRect(100, 100, 95, 25));
    EXPECT_EQ(dragBounds(HitRegion::BottomRight, start, {20, 50}, min), QRect(100, 100, 95, 75));
    EXPECT_EQ(dragBounds(HitRegion::TopLeft, start, {-10, -10}, min), QRect(90, 90, 85, 35));
    // The left edge dragged past the right one stops at the minimum width.
    EXPECT_EQ(dragBounds(HitRegion::Left, start, {200, 0}, min), QRect(138, 100, 37, 25));
    EXPECT_EQ(dragBounds(HitRegion::Top, start, {0, 40}, min), QRect(100, 100, 75, 25));
}

}  // namespace
