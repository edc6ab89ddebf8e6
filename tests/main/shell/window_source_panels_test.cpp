// The source panels in the main window: their groups, the connection steps and the wall
// window operations reach them.

#include "main/shell/window_source_panels.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_connection.h"
#include "main/connection/controller_info.h"
#include "main/look/shipped_files.h"
#include "main/shell/action_set.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/wall_operations.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

namespace vx {
namespace {

using WindowSourcePanelsTest = test::UnlinkedWindowFixture;

// The panels object is built last because it is given the window, the manager, the connection and
// the wall operations. It is held by pointer so that the test can destroy it first and then look
// at the state it leaves in the others.
TEST_F(WindowSourcePanelsTest, PanelsSitInTheirGroupsAndAnswerTheirNeighbours) {
    MainWindow w;
    WindowConnection connection(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, connection.connection().info());
    auto sources = std::make_unique<WindowSourcePanels>(w, *magr, connection, wallOps);
    InputSourcePanels& p = sources->panels();
    // Taken as the base type so that it compares with what panels() returns. After the panels are
    // destroyed it serves as a bare address and is not dereferenced.
    const SourcePanels* asPanels = &p;

    EXPECT_TRUE(w.navBar()->content(nav_group::kControl)->isAncestorOf(p.controllerPanel().tvCin));
    EXPECT_TRUE(
        w.navBar()->content(nav_group::kInputSrc)->isAncestorOf(p.customPanel().tvInputSrc));
    EXPECT_EQ(&wallOps.operations().panels(), asPanels);
    EXPECT_TRUE(w.actions().hasHandler(QStringLiteral("actInMapDev")));

    // Offline, the connection's build step makes the sample inputs and their tree.
    w.context().openDeviceData();
    w.context().setOfflineMode(true);
    // An empty ControllerInfo is enough here, since offline mode supplies the six sample inputs
    // itself, each with one top-level item.
    connection.rebuildInputChannels(ControllerInfo{});
    EXPECT_EQ(w.context().channels().count(), 6);
    EXPECT_EQ(p.controllerPanel().tvCin->topLevelItemCount(), 6);
    connection.refreshInputPanels();
    EXPECT_TRUE(w.navGroups().find(nav_group::kControl)->visible);
    EXPECT_FALSE(connection.sourcePanelFacts().customSourceTreeInUse);

    // The input switch toggles without a "not available" box.
    QAction* status = w.action(QStringLiteral("actInputStatusValid"));
    // The state is read first because the test does not depend on whether the switch starts on or
    // off, just on its flip.
    const bool was = status->isChecked();
    status->trigger();
    EXPECT_NE(status->isChecked(), was);
    EXPECT_TRUE(prompts.shown().empty());

    // The wall operations describe a drag from the input tree through the panels.
    QTreeWidget* tvCin = p.controllerPanel().tvCin;
    // Rows count from 0 and the channels of the sample inputs from 1, so row 2 must be described
    // as channel 3.
    tvCin->setCurrentItem(tvCin->topLevelItem(2));
    DropSourceInfo info;
    wallOps.operations().getDropSource(nullptr, {tvCin, QStringLiteral("tvCin")}, info);
    EXPECT_EQ(info.srcType, DropSourceType::stController);
    EXPECT_EQ(info.channel, 3);

    // Destruction has to undo both links made at construction: the wall operations must answer
    // with another panels object, and the action must lose its handler.
    sources.reset();
    EXPECT_NE(&wallOps.operations().panels(), asPanels);
    EXPECT_FALSE(w.actions().hasHandler(QStringLiteral("actInMapDev")));
}

// The input list's property menu and its work-mode sub-menu read in the chosen language and
// follow a switch while the menu stays built.
TEST_F(WindowSourcePanelsTest, InputPropertyMenuFollowsTheLanguage) {
    MainWindow w;
    WindowConnection connection(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, connection.connection().info());
    WindowSourcePanels sources(w, *magr, connection, wallOps);
    QMenu* menu = sources.panels().propertyMenu();
    ASSERT_NE(menu, nullptr);
    // Reads the texts afresh on each call, going one sub-menu level deep, so the same menu can be
    // compared before and after a switch.
    auto texts = [menu] {
        QStringList out;
        for (QAction* a : menu->actions()) {
            out << a->text();
            if (a->menu())
                for (QAction* sub : a->menu()->actions())
                    out << sub->text();
        }
        return out;
    };
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    // 1033 and 2052 are the Windows language ids of US English and Simplified Chinese.
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    const QStringList english = texts();
    // The lower bound gives the loop below its meaning, since an empty list would pass it without
    // one text being checked.
    EXPECT_GE(english.size(), 25);
    for (const QString& t : english)
        EXPECT_TRUE(!t.isEmpty() && !test::showsChinese(t)) << t.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("Add a source crop")));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
    EXPECT_TRUE(texts().contains(QStringLiteral("增加信号源裁剪")));
    EXPECT_TRUE(texts().contains(QStringLiteral("十六路输入")));
    // The manager and the resource texts outlive this test. Pointing the manager at an empty
    // folder and resetting the texts keeps the language chosen here from reaching tests that run
    // later in the same process.
    QTemporaryDir none;
    manager.setLanguagePath(none.path());
    resourceTexts().reset();
}

}  // namespace
}  // namespace vx
