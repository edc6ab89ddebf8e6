/*
 * Exercises the split grid of the video window: how the client area is divided, which panes show,
 * which one is active and what the callbacks report. The tests call the pane handlers directly
 * instead of sending mouse or drag events, then read panels, indexes and colours. Pane indexes
 * start at 0, and a pane outside the current style still exists but is hidden. Clicks, right
 * presses and style changes can all move the active pane.
 */
#include "main/video/mz_video_window.h"

#include <gtest/gtest.h>
#include <QTest>

using namespace vx;

namespace {

// A window whose client area (inside the frame) is `client` pixels square.
void sizeClient(MZVideoWindow& w, int client) {
    // The frame takes its width on both sides: with a frame of 1, a client of 101 needs a widget
    // of 103.
    w.resize(client + 2 * w.frameWidth(), client + 2 * w.frameWidth());
}

TEST(MZVideoWindow, NineEqualPanesShareTheRemainderFromTheLeft) {
    // 100 is 3 * 33 + 1, and the spare pixel goes to the first part.
    EXPECT_EQ(splitSizes(100, 3), (std::vector<int>{34, 33, 33}));
    MZVideoWindow w;
    // Shown before the resize, because Qt holds back the resize event of a hidden widget until it
    // is shown.
    w.show();
    w.setSplitStyle(PaneStyle::Pane9);
    sizeClient(w, 101);
    ASSERT_EQ(w.contentsRect().width(), 101);
    EXPECT_EQ(w.getPanel(0)->width(), 34);
    EXPECT_EQ(w.getPanel(1)->width(), 33);
    EXPECT_EQ(w.getPanel(3)->height(), 33);
    // The panes cover 34 + 33 + 33 = 100 of the 101 pixels. QRect::right() is inclusive, so the
    // last one ends at left + 99 and one pixel stays free.
    EXPECT_EQ(w.getPanel(8)->geometry().right(), w.contentsRect().left() + 99);
    EXPECT_FALSE(w.getPanel(8)->isHidden());
    EXPECT_TRUE(w.getPanel(9)->isHidden());
    EXPECT_EQ(w.getPaneCount(), 9);
    // A number that is no split style gives -1 instead of a count.
    EXPECT_EQ(MZVideoWindow::paneCount(PaneStyle(7)), -1);
}

TEST(MZVideoWindow, DoubleClickMaximisesAndRestoresTheGrid) {
    MZVideoWindow w;
    w.show();
    w.setSplitStyle(PaneStyle::Pane16);
    w.resize(400, 400);
    // The double click names no pane and works on the active one, so pane 5 is clicked first.
    w.paneClicked(*w.getPanel(5));
    w.paneDoubleClicked();
    EXPECT_TRUE(w.maximized());
    // The single pane fills the whole contents rectangle.
    EXPECT_EQ(w.getPanel(5)->geometry(), w.contentsRect());
    EXPECT_TRUE(w.getPanel(0)->isHidden());
    w.paneDoubleClicked();
    EXPECT_FALSE(w.maximized());
    EXPECT_FALSE(w.getPanel(15)->isHidden());

    // A new style while maximised shows the grid at once; the next resize goes back to the
    // single pane: the active one, which is among the four panes now (pane 5 is not).
    w.paneDoubleClicked();
    w.setSplitStyle(PaneStyle::Pane4);
    EXPECT_FALSE(w.getPanel(3)->isHidden());
    w.resize(300, 300);
    EXPECT_TRUE(w.getPanel(3)->isHidden());
    EXPECT_EQ(w.activeIndex(), 0);
    EXPECT_FALSE(w.getPanel(0)->isHidden());
    EXPECT_TRUE(w.getPanel(5)->isHidden());
}

TEST(MZVideoWindow, ActiveBorderFollowsClicksAndSurvivesABorderColourChange) {
    MZVideoWindow w;
    w.resize(200, 200);
    // Pane 0 is active from the start, before any click.
    EXPECT_EQ(w.getPanel(0)->borderColor(), w.activePanelBorderColor());
    w.paneClicked(*w.getPanel(2));
    EXPECT_EQ(w.activeIndex(), 2);
    EXPECT_EQ(w.prevIndex(), 0);
    EXPECT_EQ(w.getPanel(0)->borderColor(), w.panelBorderColor());
    EXPECT_EQ(w.getPanel(2)->borderColor(), w.activePanelBorderColor());
    // This colour is for inactive panes; the active pane 2 must keep its own.
    w.setPanelBorderColor(0x123456);
    EXPECT_EQ(w.getPanel(1)->borderColor(), 0x123456);
    EXPECT_EQ(w.getPanel(2)->borderColor(), w.activePanelBorderColor());

    int selected = -1;
    w.onSelected = [&selected](VPanel*, int index) { selected = index; };
    // A right press selects the pane just as a click does. Pane 2 then falls back to the newly set
    // colour, not the one it had at the start.
    w.paneRightPressed(*w.getPanel(3));
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(w.activeIndex(), 3);
    EXPECT_EQ(w.getPanel(2)->borderColor(), 0x123456);
}

// Four panes have the indexes 0 to 3, so an active index from 4 upwards falls back to 0. A single
// pane is different: it shows the active pane whatever its number, so 9 stays 9.
TEST(MZVideoWindow, AFewerPanesSplitKeepsTheActivePaneAmongThoseShown) {
    struct Case {
        PaneStyle from;
        int active;
        PaneStyle to;
        int activeAfter;
    };
    const Case cases[] = {
        {PaneStyle::Pane49, 48, PaneStyle::Pane4, 0},
        {PaneStyle::Pane49, 4, PaneStyle::Pane4, 0},   // the first pane past the new count
        {PaneStyle::Pane49, 3, PaneStyle::Pane4, 3},   // still shown: stays
        {PaneStyle::Pane16, 9, PaneStyle::Pane1, 9},   // one pane shows the active one
        {PaneStyle::Pane4, 3, PaneStyle::Pane49, 3},   // more panes: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        MZVideoWindow w;
        w.show();
        w.resize(300, 300);
        w.setSplitStyle(c.from);
        w.paneClicked(*w.getPanel(c.active));
        // The callback is hooked up after the click, so -1 at the end means that the style change
        // itself reported nothing.
        int selected = -1;
        w.onSelected = [&selected](VPanel*, int index) { selected = index; };
        w.setSplitStyle(c.to);
        EXPECT_EQ(w.activeIndex(), c.activeAfter);
        EXPECT_FALSE(w.getActivePanel()->isHidden());
        EXPECT_EQ(w.getActivePanel()->borderColor(), w.activePanelBorderColor());
        // Those who follow the active pane hear of a move, and of nothing else.
        EXPECT_EQ(selected, c.activeAfter == c.active ? -1 : c.activeAfter);
        if (c.activeAfter != c.active) {
            // The pane left behind is hidden now, but with the active colour kept it would show up
            // as a second active pane in a larger split.
            EXPECT_EQ(w.getPanel(c.active)->borderColor(), w.panelBorderColor());
        }
    }
}

TEST(MZVideoWindow, CaptionsClearOnEveryPane) {
    MZVideoWindow w;
    // Captions count from 1 while indexes count from 0.
    EXPECT_EQ(w.getPanel(48)->caption(), QStringLiteral("49"));
    w.setShowWindowCaption(false);
    for (int i = 0; i < MZVideoWindow::kPaneCount; ++i)
        EXPECT_TRUE(w.getPanel(i)->caption().isEmpty()) << i;
    // The object name counts from 1 as well, and it stays when the captions are cleared.
    EXPECT_EQ(w.getPanel(7)->objectName(), QStringLiteral("VideoWnd8"));
}

TEST(MZVideoWindow, EdgeZonesAndNarrowPanes) {
    MZVideoWindow w;
    w.setSplitStyle(PaneStyle::Pane1);
    w.resize(402, 302);
    // The zones reach 60 pixels in from the edges. The point (10, 10) lies in both the left and
    // the top zone, while (200, 150) is more than 60 away from every side.
    w.setActiveBarWidth(60);
    std::vector<int> zones;
    int leaves = 0;
    w.onPaneEdge = [&zones](VPanel*, int zone, QPoint) { zones.push_back(zone); };
    w.onPaneLeave = [&leaves](VPanel*) { ++leaves; };
    VPanel& p = *w.getActivePanel();
    w.paneMouseMoved(p, QPoint(10, 10));    // corner: left wins
    w.paneMouseMoved(p, QPoint(390, 150));  // right
    w.paneMouseMoved(p, QPoint(200, 5));    // top
    w.paneMouseMoved(p, QPoint(200, 290));  // bottom
    w.paneMouseMoved(p, QPoint(200, 150));  // none
    // Zone 3 is left, 4 right, 1 top and 2 bottom, in the order of the moves above.
    EXPECT_EQ(zones, (std::vector<int>{3, 4, 1, 2}));
    // The leave comes from the move into the middle; going from one zone straight to another
    // raises none.
    EXPECT_EQ(leaves, 1);
    // A pane narrower than the zones raises nothing.
    w.setActiveBarWidth(500);
    w.paneMouseMoved(p, QPoint(10, 10));
    EXPECT_EQ(zones.size(), 4u);
    EXPECT_EQ(leaves, 1);
}

TEST(MZVideoWindow, DropsGoToTheOwnerOnlyWhenItAccepts) {
    MZVideoWindow w;
    int dropped = -1;
    w.onVWDragDrop = [&dropped](VPanel*, int index) { dropped = index; };
    // With no onGetDropSrc set, the drag is refused, and a drop that arrives all the same is not
    // passed on. The source may be null here because the callback set later ignores it.
    EXPECT_FALSE(w.paneDragOver(*w.getPanel(1), nullptr));
    w.paneDropped(*w.getPanel(1), nullptr);
    EXPECT_EQ(dropped, -1);
    w.onGetDropSrc = [](VPanel*, QObject*) { return true; };
    EXPECT_TRUE(w.paneDragOver(*w.getPanel(1), nullptr));
    w.paneDropped(*w.getPanel(1), nullptr);
    EXPECT_EQ(dropped, 1);
}

}  // namespace
