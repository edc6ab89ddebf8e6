// The thumbnail drag: when a press becomes a drag or a scroll, where the floating picture
// goes, and when the release drops.

#include "main/wallops/thumbnail_drag.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

const QRect kClient(0, 0, 1000, 800);
const QSize kPicture(160, 90);

TEST(ThumbnailDrag, PressBecomesADragOrAScroll) {
    struct Case {
        QPoint to;
        ThumbnailDrag::State state;
        std::optional<QPoint> picture;
    };
    // A drag needs more than 20 pixels to the right and less movement up or down than across. The
    // picture first appears with its left edge at the cursor and centred on it vertically: cursor
    // y 100 less half of 90 gives 55.
    const Case cases[] = {
        {QPoint(120, 100), ThumbnailDrag::State::Pressed, std::nullopt},  // 20: not yet
        {QPoint(121, 100), ThumbnailDrag::State::Dragging, QPoint(121, 55)},
        {QPoint(150, 140), ThumbnailDrag::State::Dragging, QPoint(150, 95)},
        {QPoint(150, 150), ThumbnailDrag::State::Idle, std::nullopt},    // up or down as much
        {QPoint(80, 100), ThumbnailDrag::State::Pressed, std::nullopt},  // to the left
        {QPoint(100, 79), ThumbnailDrag::State::Idle, std::nullopt},     // a scroll
        {QPoint(105, 115), ThumbnailDrag::State::Pressed, std::nullopt},
    };
    for (const Case& c : cases) {
        ThumbnailDrag d;
        d.press(QPoint(100, 100));
        EXPECT_EQ(d.move(c.to, kPicture, kClient), c.picture) << c.to.x() << ',' << c.to.y();
        EXPECT_EQ(d.state(), c.state) << c.to.x() << ',' << c.to.y();
    }
}

TEST(ThumbnailDrag, PictureFollowsInsideTheClientArea) {
    struct Case {
        QPoint cursor;
        QPoint pos;
    };
    // Later positions are centred on the cursor in both directions, 500 - 80 = 420 and 400 - 45 =
    // 355, then held inside the client area, where the largest left is 1000 - 160 = 840 and the
    // largest top 800 - 90 = 710.
    const Case cases[] = {
        {QPoint(500, 400), QPoint(420, 355)},
        {QPoint(10, 10), QPoint(0, 0)},
        {QPoint(995, 795), QPoint(840, 710)},
        {QPoint(960, 30), QPoint(840, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(followingPosition(c.cursor, kPicture, kClient), c.pos)
            << c.cursor.x() << ',' << c.cursor.y();
}

TEST(ThumbnailDrag, OnlyTheReleaseOfADragDrops) {
    ThumbnailDrag d;
    EXPECT_FALSE(d.release());
    d.press(QPoint(0, 0));
    EXPECT_FALSE(d.release());
    d.press(QPoint(0, 0));
    // This move turns the press into a drag, so the next one expects the centred position, 300 -
    // 80 and 300 - 45.
    d.move(QPoint(50, 0), kPicture, kClient);
    EXPECT_EQ(d.move(QPoint(300, 300), kPicture, kClient), QPoint(220, 255));
    EXPECT_TRUE(d.release());
    EXPECT_EQ(d.state(), ThumbnailDrag::State::Idle);
    // The drop has ended the drag, so a move without a new press gives no picture.
    EXPECT_EQ(d.move(QPoint(400, 300), kPicture, kClient), std::nullopt);
}

}  // namespace
}  // namespace vx
