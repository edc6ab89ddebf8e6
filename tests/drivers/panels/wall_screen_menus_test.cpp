#include "drivers/panels/wall_screen_menus.h"
#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/large_runtime.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"

#include "recording_wall_fixture.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

using namespace vx;

namespace {

class WallScreenMenusTest : public test::RecordingWallTest {
protected:
    void SetUp() override {
        test::RecordingWallTest::SetUp();
        getLargeConfig(0, 0)->allowOpenClose = true;
        getLargeConfig(0, 0)->allowAutoAdjust = true;
    }

    // Every action of a menu (sub-menus included) by name, with its state.
    static QStringList shown(const QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.findChildren<QAction*>()) {
            if (a->objectName().isEmpty() || !a->isVisible())
                continue;
            out << a->objectName() + (a->isChecked() ? QStringLiteral("*") : QString());
        }
        out.sort();
        return out;
    }
    static QAction* action(const QMenu& menu, const QString& name) {
        return menu.findChild<QAction*>(name);
    }

    QWidget window;
};

TEST_F(WallScreenMenusTest, MenuOffersFollowTheWallAndTheSelection) {
    DisplayWalls walls(env);
    walls.createAll();
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    WallScreenMenus menus(walls, &window);

    struct Case {
        Rect selection;
        QStringList expected;
    };
    const Case cases[] = {
        // One cell: its input ticked, no tiling.
        {Rect(2, 1, 2, 1),
         {"actScrCloseCell", "actScrOpenCell", "actScreenAdjustCell", "channel130*", "channel134"}},
        // Several cells: the tiling item of the input that may tile.
        {Rect(1, 1, 2, 2),
         {"actScrCloseCell", "actScrOpenCell", "actScreenAdjustCell", "channel130", "channel134",
          "channel234"}},
    };
    for (const Case& c : cases) {
        QMenu* m = menus.prepare(0, 0, c.selection);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m, menus.menu(0, 0));
        EXPECT_EQ(m->objectName(), QStringLiteral("pmChannelMode"));
        EXPECT_EQ(shown(*m), c.expected);
    }
    EXPECT_EQ(menus.menu(0, 2)->objectName(), QStringLiteral("pmChannelMode3"));
}

// The screen menu of the canvas speaks the language the display-wall panel speaks: every
// command and lamp item, the lamp sub-menu too, takes the panel's registered text.
TEST_F(WallScreenMenusTest, MenuTakesThePanelsTextsInTheChosenLanguage) {
    resourceTexts().registerTexts(displayWallPanelTexts());
    resourceTexts().translate([](const QString& name) {
        return name.startsWith(QStringLiteral("SWallPanel")) ? QStringLiteral("T:") + name
                                                             : QString();
    });
    DisplayWalls walls(env);
    walls.createAll();
    WallScreenMenus menus(walls, &window);
    QMenu* m = menus.prepare(0, 0, Rect(1, 1, 1, 1));
    ASSERT_NE(m, nullptr);
    int commands = 0;
    for (QAction* a : m->findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a->objectName().startsWith(QStringLiteral("channel")))
            continue;
        ++commands;
        EXPECT_TRUE(a->text().startsWith(QStringLiteral("T:SWallPanel")))
            << a->objectName().toStdString() << " " << a->text().toStdString();
    }
    EXPECT_GE(commands, 11);  // six commands, the lamp menu's entry and its four lamps
    resourceTexts().reset();
}

TEST_F(WallScreenMenusTest, MenuCommandsReachTheSelectedCells) {
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    WallScreenMenus menus(walls, &window);
    QSignalSpy changed(&menus, &WallScreenMenus::cellsChanged);

    QMenu* m = menus.prepare(0, 0, Rect(1, 1, 2, 2));
    ASSERT_NE(m, nullptr);
    sent.clear();
    action(*m, QStringLiteral("channel234"))->trigger();
    EXPECT_FALSE(sent.isEmpty());
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) {
            const LargeCellInfo info = c.readCellInfo(row, col);
            EXPECT_EQ(info.channel, 34);
            EXPECT_EQ(info.r, Rect(1, 1, 2, 2));
        }
    EXPECT_EQ(changed.count(), 1);

    // Power of one cell leaves its neighbours on.
    m = menus.prepare(0, 0, Rect(2, 1, 2, 1));
    sent.clear();
    action(*m, QStringLiteral("actScrCloseCell"))->trigger();
    EXPECT_EQ(sent.size(), 1);
    EXPECT_FALSE(c.readCellInfo(1, 2).isOn);
    EXPECT_TRUE(c.readCellInfo(1, 1).isOn);
    EXPECT_TRUE(c.readCellInfo(2, 2).isOn);
    EXPECT_EQ(changed.count(), 2);
}

// While the wall carries out an operation, every command of the screen menu and of the screen
// properties menu's input items tells the operator that the wall is busy and that nothing was
// sent, and nothing is sent.
TEST_F(WallScreenMenusTest, EveryItemWhileTheWallIsBusySaysSoAndSendsNothing) {
    // The first command waits out a long gap: the operation stays busy.
    getLargeConfig(0, 0)->cmdDelay = 60000;
    getLargeConfig(0, 0)->allowChangeLamp = true;
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    WallScreenMenus menus(walls, &window);
    QStringList shown;
    setPromptService(std::make_shared<FunctionPromptService>([&shown](const PromptRequest& r) {
        shown << r.text;
        return PromptButton::Yes;
    }));
    QMenu* m = menus.prepare(0, 0, Rect(1, 1, 2, 2));
    ASSERT_NE(m, nullptr);
    QMenu properties;
    menus.fillCellChannels(&properties, 0, 1, 1);
    ASSERT_TRUE(walls.openCloseCells(c, Rect(1, 1, 1, 1), true));
    ASSERT_TRUE(c.isBusy());
    const QString told =
        delphiFormat(displayWallPanelText(QStringLiteral("SWallPanelBusyFmt")), {1});

    QList<QAction*> items;
    for (const QMenu* menu : {static_cast<const QMenu*>(m), static_cast<const QMenu*>(&properties)})
        for (QAction* a : menu->findChildren<QAction*>())
            if (!a->objectName().isEmpty() && !a->menu())  // a sub-menu's entry runs nothing
                items << a;
    ASSERT_GE(items.size(), 10);
    for (QAction* item : items) {
        SCOPED_TRACE(item->objectName().toStdString());
        sent.clear();
        shown.clear();
        item->trigger();
        EXPECT_TRUE(sent.isEmpty()) << sent.join(u' ').toStdString();
        EXPECT_EQ(shown, QStringList{told});
        EXPECT_TRUE(c.isBusy());
    }
}

TEST_F(WallScreenMenusTest, WallsWithoutPanelControlOfferNoMenu) {
    DisplayWalls walls(env);
    walls.createAll();
    WallScreenMenus menus(walls, &window);
    // A side wall without protocol offers its monitors' rename menu once there is one.
    EXPECT_EQ(menus.prepare(1, 0, Rect(1, 1, 1, 1)), nullptr);
    QAction rename(QStringLiteral("重命名"));
    rename.setObjectName(QStringLiteral("btnSmallScrRename"));
    menus.setRenameAction(&rename);
    QMenu* m = menus.prepare(3, 0, Rect(1, 1, 1, 1));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), QStringLiteral("pmLargeRename"));
    EXPECT_EQ(m->actions(), QList<QAction*>{&rename});

    // A main wall without protocol has no panel control.
    getLargeConfig(0, 0)->factory.clear();
    walls.setup(0, 0, true);
    EXPECT_EQ(menus.prepare(0, 0, Rect(1, 1, 1, 1)), nullptr);
}

TEST_F(WallScreenMenusTest, SideWallMenuStartsWithRename) {
    LargeConfig* side = getLargeConfig(2, 0);
    side->factory = QStringLiteral("Korvane");
    side->useCmdDelay = true;
    side->allowOpenClose = true;
    side->channels = {LargeChannel::lcDVI};
    env.geometry = [](int, int) { return DisplayWalls::Geometry{1, 3, 0, 0, true}; };
    DisplayWalls walls(env);
    walls.createAll();
    WallScreenMenus menus(walls, &window);
    QAction rename(QStringLiteral("重命名"));
    rename.setObjectName(QStringLiteral("btnSmallScrRename"));
    menus.setRenameAction(&rename);
    QMenu* m = menus.prepare(2, 0, Rect(1, 1, 3, 1));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), QStringLiteral("pmLargeRight"));
    EXPECT_EQ(m->actions().first(), &rename);
    // Side walls are always in direct mode: their inputs are offered, power of the whole side.
    EXPECT_TRUE(action(*m, QStringLiteral("channel130"))->isVisible());
    EXPECT_TRUE(action(*m, QStringLiteral("actScrOpenCell"))->isVisible());
    sent.clear();
    action(*m, QStringLiteral("actScrOpenCell"))->trigger();
    // The side wall's commands are 200 ms apart: the power is recorded once they went.
    ASSERT_TRUE(test::pumpUntil([&] { return !walls.control(2, 0)->isBusy(); }));
    EXPECT_FALSE(sent.isEmpty());
    EXPECT_TRUE(walls.control(2, 0)->readCellInfo(1, 3).isOn);
}

TEST_F(WallScreenMenusTest, ScreenPropertiesMenuSwitchesTheClickedCellAlone) {
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    WallScreenMenus menus(walls, &window);
    QSignalSpy changed(&menus, &WallScreenMenus::cellsChanged);
    QMenu props(&window);
    props.addAction(QStringLiteral("title"))->setObjectName(QStringLiteral("actCellTitle"));

    OEMConfig& edition = getOEMConfig();
    const bool before = edition.supportWndSwitchChl;
    struct Case {
        bool edition;
        int row, col;
        QStringList expected;
    };
    const Case cases[] = {
        {false, 1, 2, {"actCellTitle"}},                                      // edition without it
        {true, 0, 0, {"actCellTitle"}},                                       // not on a screen
        {true, 3, 1, {"actCellTitle"}},                                       // beyond the wall
        {true, 1, 2, {"actCellTitle", "cellChannel130*", "cellChannel134"}},  // no tiling items
        {true, 1, 2, {"actCellTitle", "cellChannel130*", "cellChannel134"}},  // not doubled
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.edition << " " << k.row << "," << k.col);
        edition.supportWndSwitchChl = k.edition;
        menus.fillCellChannels(&props, 0, k.row, k.col);
        EXPECT_EQ(shown(props), k.expected);
    }

    sent.clear();
    action(props, QStringLiteral("cellChannel134"))->trigger();
    EXPECT_FALSE(sent.isEmpty());
    EXPECT_EQ(c.readCellInfo(1, 2).channel, 34);
    EXPECT_EQ(c.readCellInfo(1, 2).r, Rect(2, 1, 2, 1));
    for (const auto& [row, col] : {std::pair{1, 1}, {2, 1}, {2, 2}})
        EXPECT_EQ(c.readCellInfo(row, col).channel, 30) << row << "," << col;
    EXPECT_EQ(changed.count(), 1);

    // Opened again on that cell, the new input is pressed.
    menus.fillCellChannels(&props, 0, 1, 2);
    EXPECT_EQ(shown(props), (QStringList{"actCellTitle", "cellChannel130", "cellChannel134*"}));
    edition.supportWndSwitchChl = before;
}

}  // namespace
