#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/large_runtime.h"
#include "foundation/ui/prompt.h"

#include "recording_wall_fixture.h"

#include <QTableWidget>
#include <QToolButton>

using namespace vx;

namespace {

using DisplayWallPanelTest = test::RecordingWallTest;

TEST_F(DisplayWallPanelTest, OffersWhatTheWallCanAndSwitchesSelectedCells) {
    DisplayWalls walls(env);
    walls.createAll();
    DisplayWallPanel panel(walls);
    panel.refresh();
    auto* cells = panel.findChild<QTableWidget*>(QStringLiteral("cells"));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->columnCount(), 2);
    EXPECT_FALSE(panel.button(QStringLiteral("actScrOpen"))->isHidden());
    EXPECT_TRUE(panel.button(QStringLiteral("btnChangeLampCell"))->isHidden());
    EXPECT_TRUE(panel.button(QStringLiteral("actScreenDebugCell"))->isHidden());

    panel.button(QStringLiteral("actScrOpen"))->click();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(cells->item(0, 0)->text().contains(QStringLiteral("屏幕状态: [开启]")));

    panel.selectCells(Rect(1, 1, 2, 1));
    const Rect sel = panel.selection();
    EXPECT_EQ(sel.left, 1);
    EXPECT_EQ(sel.top, 1);
    EXPECT_EQ(sel.right, 2);
    EXPECT_EQ(sel.bottom, 1);
    auto* tile = panel.findChild<QToolButton*>(QStringLiteral("channel234"));
    ASSERT_NE(tile, nullptr);
    sent.clear();
    tile->click();
    EXPECT_EQ(sent.size(), 6);  // three parts for each of the two panels
    EXPECT_EQ(walls.control(0, 0)->readCellInfo(1, 2).r.left, 1);
    EXPECT_TRUE(cells->item(0, 1)->text().contains(QStringLiteral("当前通道: [HDMI]")));
}

}  // namespace
