#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/wall_link_dialog.h"
#include "drivers/panels/wall_screen_menus.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/side_panel_buttons.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/side_panel_check.h"
#include "testsupport/user_kinds.h"

#include "recording_wall_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace vx;

namespace {

using DisplayWallPanelTest = test::RecordingWallTest;

// Closes every dialog that opens modally while it lives, and says whether one did.
class ModalDialogCloser {
public:
    ModalDialogCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
        timer_.start();
    }
    bool opened = false;

private:
    QTimer timer_;
};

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

// Each button says what it does, and no two buttons read alike: the whole wall's power (asks
// first) and the chosen screens' power (no question) once both read "开屏"/"关屏". In each
// shipped language, as the panel follows a switch.
TEST_F(DisplayWallPanelTest, EveryButtonTellsWhatItDoesAndNoTwoReadAlike) {
    DisplayWalls walls(env);
    walls.createAll();
    DisplayWallPanel panel(walls);
    panel.refresh();
    LangMgr& languages = getLangManager();
    languages.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    for (const int code : {2052, 1033}) {
        SCOPED_TRACE(code == 1033 ? "in English" : "in Chinese");
        ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(code)));
        QStringList captions;
        for (const QToolButton* b : panel.findChildren<QToolButton*>()) {
            if (b->objectName().startsWith(QStringLiteral("channel")))
                continue;  // a channel's button reads as the channel's name
            EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
            EXPECT_NE(b->toolTip(), b->text()) << b->objectName().toStdString();
            EXPECT_FALSE(captions.contains(b->text()))
                << b->objectName().toStdString() << " reads \"" << b->text().toStdString()
                << "\" as another button does";
            captions << b->text();
        }
        EXPECT_GE(captions.size(), 12);
    }
    languages.setLanguagePath(QStringLiteral("/nonexistent"));
    resourceTexts().reset();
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
             const ModalDialogCloser closer;
             panel.button(QStringLiteral("btnLargeScrSetup"))->click();
             return closer.opened;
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

// A group without a display wall (one that is not in use, or a group number past the last)
// has nothing for the panel's commands to act on: every command of the panel, per wall and
// per cell, tells the operator so, and neither sends nor opens anything.
TEST_F(DisplayWallPanelTest, EveryCommandOnAGroupWithoutAWallSaysSo) {
    env.groupValid = [](int group) { return group == 0; };
    DisplayWalls walls(env);
    walls.createAll();
    DisplayWallPanel panel(walls);
    QStringList shown;
    setPromptService(std::make_shared<FunctionPromptService>([&shown](const PromptRequest& r) {
        shown << r.text;
        return PromptButton::Yes;
    }));
    ModalDialogCloser closer;

    for (const int group : {1, 4}) {
        panel.setGroup(group);
        const QString told = delphiFormat(displayWallPanelText(QStringLiteral("SWallPanelNoWallFmt")),
                                          {group + 1});
        for (const SidePanelButton& b : kSidePanelButtons) {
            if (b.panel != SidePanel::DisplayWall || b.numbered)
                continue;
            SCOPED_TRACE(std::string(b.name) + " in group " + std::to_string(group));
            QToolButton* button = panel.button(QString::fromLatin1(b.name));
            ASSERT_NE(button, nullptr);
            // The lamp button only opens its menu: its items are the commands.
            QList<QAction*> lampItems = button->menu() ? button->menu()->actions() : QList<QAction*>{};
            const int commands = lampItems.isEmpty() ? 1 : int(lampItems.size());
            sent.clear();
            shown.clear();
            closer.opened = false;
            if (lampItems.isEmpty())
                button->click();
            for (QAction* item : lampItems)
                item->trigger();
            EXPECT_TRUE(sent.isEmpty()) << sent.join(u' ').toStdString();
            EXPECT_FALSE(closer.opened);
            EXPECT_EQ(shown, QStringList(commands, told)) << shown.join(u'|').toStdString();
        }
    }
    // The wall of group 1 still takes the commands.
    panel.setGroup(0);
    shown.clear();
    panel.button(QLatin1StringView(side_button::kWallOpen))->click();
    EXPECT_FALSE(sent.isEmpty());
    EXPECT_FALSE(shown.contains(delphiFormat(
        displayWallPanelText(QStringLiteral("SWallPanelNoWallFmt")), {1})));
}

// While the wall carries out an operation, every command of the panel that would go to it (the
// input buttons of a selection included) tells the operator that the wall is busy and that
// nothing was sent; nothing is sent and the mode stays as it was.
TEST_F(DisplayWallPanelTest, EveryCommandWhileTheWallIsBusySaysSoAndSendsNothing) {
    // The first command waits out a long gap: the operation stays busy.
    getLargeConfig(0, 0)->cmdDelay = 60000;
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    DisplayWallPanel panel(walls);
    QStringList shown;
    setPromptService(std::make_shared<FunctionPromptService>([&shown](const PromptRequest& r) {
        shown << r.text;
        return PromptButton::Yes;
    }));
    ASSERT_TRUE(walls.openCloseCells(c, Rect(1, 1, 1, 1), true));
    ASSERT_TRUE(c.isBusy());
    panel.selectCells(Rect(1, 1, 2, 1));
    const QString told =
        delphiFormat(displayWallPanelText(QStringLiteral("SWallPanelBusyFmt")), {1});
    const bool directBefore = c.isChannelMode();

    std::vector<QToolButton*> buttons;
    for (const SidePanelButton& b : kSidePanelButtons) {
        // The link settings open a dialog: nothing goes to the wall.
        if (b.panel != SidePanel::DisplayWall || b.numbered ||
            QLatin1StringView(b.name) == QLatin1StringView(side_button::kWallLinkSetup))
            continue;
        buttons.push_back(panel.button(QString::fromLatin1(b.name)));
        ASSERT_NE(buttons.back(), nullptr) << b.name;
    }
    const qsizetype named = qsizetype(buttons.size());
    for (QToolButton* b : panel.findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1StringView(side_button::kCellsChannel)))
            buttons.push_back(b);
    ASSERT_GT(qsizetype(buttons.size()), named);  // the selection's input buttons

    for (QToolButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QList<QAction*> lampItems =
            button->menu() ? button->menu()->actions() : QList<QAction*>{};
        const int commands = lampItems.isEmpty() ? 1 : int(lampItems.size());
        sent.clear();
        shown.clear();
        if (lampItems.isEmpty())
            button->click();
        for (QAction* item : lampItems)
            item->trigger();
        EXPECT_TRUE(sent.isEmpty()) << sent.join(u' ').toStdString();
        EXPECT_EQ(shown, QStringList(commands, told)) << shown.join(u'|').toStdString();
        EXPECT_TRUE(c.isBusy());
        EXPECT_EQ(c.isChannelMode(), directBefore);
    }
}

}  // namespace
