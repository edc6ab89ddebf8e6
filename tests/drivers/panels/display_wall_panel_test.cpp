#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/wall_link_dialog.h"
#include "drivers/panels/wall_screen_menus.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/side_panel_check.h"
#include "testsupport/user_kinds.h"

#include "recording_wall_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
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

// Every button of the panel, the channel buttons of a selection included, is a listed
// side-panel button with a rights rule.
TEST_F(DisplayWallPanelTest, EveryButtonIsAListedSidePanelButtonWithARule) {
    DisplayWalls walls(env);
    walls.createAll();
    DisplayWallPanel panel(walls);
    panel.refresh();
    panel.selectCells(Rect(1, 1, 2, 1));
    ASSERT_NE(panel.findChild<QToolButton*>(QStringLiteral("channel234")), nullptr);
    EXPECT_EQ(test::unlistedSidePanelButtons(panel, SidePanel::DisplayWall).toStdString(), "");
}

// Every way to the panel's commands checks the user's right where the command runs, also
// when the button is hidden: a refused user gets the rights error and the wall gets nothing.
TEST_F(DisplayWallPanelTest, EveryPathChecksTheRightOfEachKindOfUser) {
    getLargeConfig(0, 0)->allowOpenClose = true;
    struct Path {
        const char* name;
        const char* marks;  // per kind of user (testsupport/user_kinds.h)
        // Runs the path; true when it reached the wall (or opened the link dialog).
        std::function<bool(DisplayWalls&, DisplayWallPanel&, QStringList& sent)> run;
    };
    auto click = [](const char* button) {
        return [button](DisplayWalls&, DisplayWallPanel& panel, QStringList& sent) {
            panel.button(QString::fromLatin1(button))->click();
            return !sent.isEmpty();
        };
    };
    const Path paths[] = {
        {"panel: open the wall", "+++ +++ ++-", click("actScrOpen")},
        {"panel: close the wall", "+++ +++ ++-", click("actScrClose")},
        {"panel: open the selected cells", "+++ +++ ++-", click("actScrOpenCell")},
        {"panel: window mode", "+++ ++- ++-", click("actModeWindow")},
        {"panel: wall link settings", "+-- +-- +--",
         [](DisplayWalls&, DisplayWallPanel& panel, QStringList&) {
             bool opened = false;
             QTimer closer;
             closer.setInterval(10);
             QObject::connect(&closer, &QTimer::timeout, [&opened] {
                 if (auto* d = qobject_cast<WallLinkDialog*>(QApplication::activeModalWidget())) {
                     opened = true;
                     d->reject();
                 }
             });
             closer.start();
             panel.button(QStringLiteral("btnLargeScrSetup"))->click();
             return opened;
         }},
        {"screen menu: close the selected cells", "+++ +++ ++-",
         [](DisplayWalls& walls, DisplayWallPanel&, QStringList& sent) {
             QWidget host;
             WallScreenMenus menus(walls, &host);
             QMenu* menu = menus.prepare(0, 0, Rect(1, 1, 2, 2));
             if (!menu)
                 return false;
             menu->findChild<QAction*>(QStringLiteral("actScrCloseCell"))->trigger();
             return !sent.isEmpty();
         }},
    };
    QStringList shown;
    setPromptService(std::make_shared<FunctionPromptService>([&shown](const PromptRequest& r) {
        shown << r.text;
        return PromptButton::Yes;
    }));
    const QString refused = rightsErrorText();
    DisplayWalls walls(env);
    walls.createAll();
    DisplayWallPanel panel(walls);
    for (const Path& path : paths) {
        for (size_t k = 0; k < test::kUserKinds.size(); ++k) {
            SCOPED_TRACE(std::string(path.name) + ", " + test::kUserKinds[k].name);
            const test::AsUserKind as(test::kUserKinds[k]);
            panel.refresh();
            sent.clear();
            shown.clear();
            const bool reached = path.run(walls, panel, sent);
            const bool allowed = test::admits(path.marks, k);
            EXPECT_EQ(reached, allowed);
            EXPECT_EQ(shown.contains(refused), !allowed) << shown.join(u'|').toStdString();
        }
    }
}

}  // namespace
