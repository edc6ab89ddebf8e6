// The main window's features as an operator meets them: the ribbon a user's rights give,
// icons and widths of the ribbon, the zoom bar, language switching, the tray, the user
// switch, external tools and the controller list, the launchers' rights.

#include "foundation/app/refused_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/device_jobs.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/current_language.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/monitor/com_monitor_form.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/users/user_rights_rules.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/frm_login.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/controller_info.h"
#include "main/launch/restart.h"
#include "main/look/language_list.h"
#include "main/rights/ui_rules.h"
#include "main/shell/action_set.h"
#include "main/shell/icon_theme.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/ribbon_layout.h"
#include "main/shell/ribbon_widget.h"
#include "main/services/backup_service.h"
#include "main/services/codec_services.h"
#include "main/shell/window_features.h"
#include "main/shell/window_launchers.h"
#include "main/shell/window_look.h"
#include "main/shell/window_tools.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/zoom_bar.h"
#include "main/wallops/window_menu.h"
#include "testsupport/full_disk.h"
#include "testsupport/user_kinds.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <optional>
#include <utility>

namespace vx {
namespace {

class WindowFeaturesTest : public test::MainWindowFixture {
protected:
    void setUser(int mode) {
        userMgr().CurrentUser = QStringLiteral("someone");
        userMgr().CurrentUserMode = mode;
    }
    ControllerInfo info;
};

TEST_F(WindowFeaturesTest, NormalUserSeesTheRibbonTheirRightsGive) {
    edition([](OEMConfig& e) {
        e.orvaskUserPermit = true;
        e.supportExtTools = true;
    });
    setUser(2);
    MainWindow w;
    WindowUiState ui(w, info);
    RibbonWidget* r = w.ribbon();
    EXPECT_FALSE(w.action(QStringLiteral("actNewWnd"))->isVisible());
    EXPECT_FALSE(w.action(QStringLiteral("actSetupCom"))->isVisible());
    EXPECT_FALSE(w.action(QStringLiteral("actExtTools"))->isVisible());
    EXPECT_FALSE(r->isBarVisible(QStringLiteral("RibbonTab1"), QStringLiteral("barPrecompiled")));
    EXPECT_FALSE(r->isBarVisible(QStringLiteral("RibbonTab3"), QStringLiteral("barExtTools")));
    EXPECT_FALSE(r->itemWidgetVisible(QStringLiteral("beLangCombo")));
    EXPECT_FALSE(r->isBarVisible(QStringLiteral("RibbonTab2"), QStringLiteral("barLanguage")));

    // An administrator after a switch gets them back, the tab too.
    setUser(0);
    ui.applyAll();
    EXPECT_TRUE(w.action(QStringLiteral("actSetupCom"))->isVisible());
    EXPECT_TRUE(w.action(QStringLiteral("actExtTools"))->isVisible());
    EXPECT_TRUE(r->isBarVisible(QStringLiteral("RibbonTab3"), QStringLiteral("barExtTools")));
    EXPECT_TRUE(r->itemWidgetVisible(QStringLiteral("beLangCombo")));
    EXPECT_TRUE(r->isBarVisible(QStringLiteral("RibbonTab2"), QStringLiteral("barLanguage")));

    // The idle update writes nothing when nothing changed.
    const int writes = ui.writeCount();
    ui.updateActions();
    ui.updateActions();
    EXPECT_EQ(ui.writeCount(), writes);
}

// The rights rules reach the side panels' widgets: a panel placed in the navigation bar after
// the window's passes gets its rights at the next idle update. A dialog over the window is no
// side panel, whatever its widgets are named; and the window's widgets are walked for them
// only when the panels may have changed, not again on every idle update (a dialog of a
// thousand cells made that walk cost whole seconds).
TEST_F(WindowFeaturesTest, SidePanelRightsReachPanelsPlacedLaterAndNoDialog) {
    setUser(2);  // a normal user: no plan list button
    MainWindow w;
    WindowUiState ui(w, info);
    QDialog dialog(&w);
    auto* own = new QPushButton(QStringLiteral("..."), &dialog);
    own->setObjectName(QStringLiteral("btnSetupProject"));
    dialog.show();
    const int walks = ui.sideWidgetWalks();
    for (int i = 0; i < 10; ++i)
        ui.updateActions();
    EXPECT_FALSE(own->isHidden());
    EXPECT_EQ(ui.sideWidgetWalks(), walks);

    QWidget* host = w.navBar()->content(nav_group::kProject);
    ASSERT_TRUE(host && host->layout());
    auto* panel = new QWidget(host);
    host->layout()->addWidget(panel);
    auto* button = new QPushButton(QStringLiteral("..."), panel);
    button->setObjectName(QStringLiteral("btnSetupProject"));
    ASSERT_FALSE(button->isHidden());
    for (int i = 0; i < 10; ++i)
        ui.updateActions();
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(own->isHidden());
    EXPECT_EQ(ui.sideWidgetWalks(), walks + 1);
    EXPECT_FALSE(ui.unresolvedItems().contains(QStringLiteral("btnSetupProject")));

    // The panel made anew: its new button is found and gets its rights.
    delete panel;
    panel = new QWidget(host);
    host->layout()->addWidget(panel);
    button = new QPushButton(QStringLiteral("..."), panel);
    button->setObjectName(QStringLiteral("btnSetupProject"));
    ui.updateActions();
    EXPECT_TRUE(button->isHidden());

    // A panel of the window floated off it is the window's still.
    delete panel;
    auto* dock = new QDockWidget(QStringLiteral("panel"), &w);
    w.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setFloating(true);
    dock->show();
    auto* floated = new QPushButton(QStringLiteral("..."), dock);
    floated->setObjectName(QStringLiteral("btnSetupProject"));
    dock->setWidget(floated);
    ui.applyAll();
    EXPECT_TRUE(floated->isHidden());
}

TEST_F(WindowFeaturesTest, EveryRibbonButtonHasAnIconAndEveryTabFits1366) {
    if (!QDir(iconThemeDir()).exists())
        GTEST_SKIP() << "icon theme not installed: " << iconThemeDir().toStdString();
    edition([](OEMConfig& e) {
        e.supportExtTools = true;
        e.allowChangeSkin = true;
        e.allowChangeLang = true;
        e.supportLargeScr = true;
        e.supportSmallScr = true;
        e.supportTimeSchedule = true;
        e.supportLocPlay = true;
        e.supportMap = true;
        e.supportDecoder = true;
        e.supportVNC = true;
        e.supportPreview = true;
    });
    setUser(0);
    MainWindow w;
    for (const RibbonBarDef& bar : ribbonBars()) {
        for (const RibbonItemDef& item : bar.items) {
            if (item.kind != RibbonItemKind::Action)
                continue;
            const QAction* a = w.action(item.name);
            ASSERT_NE(a, nullptr) << item.name.toStdString();
            EXPECT_FALSE(a->icon().isNull()) << item.name.toStdString();
            for (const QString& entry : item.dropDown)
                EXPECT_FALSE(w.action(entry)->icon().isNull()) << entry.toStdString();
        }
    }
    // The fullest ribbon an administrator gets: a controller whose walls and monitor groups
    // can do everything, the power controller, logos and base maps, local video with alarm
    // hosts and maps, decoder, capture and preview cards, hot standby.
    WindowUiState ui(w, info);
    ui.addFactsHook([](UiFacts& f) {
        for (WallControlFacts& wall : f.walls)
            wall = {true, true, false, true, true, true, true, true, true, true, 0xF};
        f.edition.supportLargeScr = f.edition.supportSmallScr = true;
        f.edition.supportTimeSchedule = f.schedule.showScheduler = true;
        f.channelLogoSupport = f.baseMaps = f.outputMapSupport = true;
        f.canvasHasSmallScreens = true;
        f.monitorGroups = {true, true, true, true};
        f.outputChannelMode = 1;
        f.windowSelected = true;
        f.pluginHost = f.alarmItems = f.mapHasContent = true;
        f.decoderInputs = f.vncInputs = f.previewCards = true;
        f.hotStandby = true;
    });
    ui.applyAll();
    w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    w.show();
    RibbonWidget& ribbon = *w.ribbon();
    const auto bars = [&ribbon](const char* tab) {
        QList<RibbonBarWidget*> out;
        for (const QString& name : ribbon.barsOf(QString::fromLatin1(tab))) {
            if (RibbonBarWidget* b = ribbon.bar(QString::fromLatin1(tab), name); b->hasVisibleItems())
                out.append(b);
        }
        return out;
    };
    const auto fitAt = [&](int width) {
        w.resize(width, MainWindow::kDefaultHeight);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ribbon.fitBars();
    };
    // In Chinese and in the shipped English, at the window's first size: every tab fits
    // without scrolling, and every visible action stays at hand, on its button or in the menu
    // of its folded bar. The language is switched from the settings tab, and the bars are
    // fitted right after the switch, before the layouts took the new captions.
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    fitAt(MainWindow::kDefaultWidth);
    const auto settle = [] {
        for (int pass = 0; pass < 10; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    for (const int language : {1033, 2052, 1033}) {
        ribbon.setCurrentTab(QStringLiteral("RibbonTab2"));
        settle();
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(language)));
        translateMainWindow(w, manager);
        ui.applyAll();
        ribbon.fitBars();
        settle();
        ribbon.setCurrentTab(QStringLiteral("RibbonTab1"));
        settle();
        const int room = ribbon.findChild<QStackedWidget*>()->width();
        EXPECT_GE(room, MainWindow::kDefaultWidth - 20);
        for (const char* tab : {"RibbonTab1", "RibbonTab2", "RibbonTab3"}) {
            QWidget* page = ribbon.findChild<QWidget*>(QString::fromLatin1(tab));
            ASSERT_NE(page, nullptr);
            EXPECT_LE(page->sizeHint().width(), room) << tab << language;
            for (RibbonBarWidget* b : bars(tab)) {
                for (QAction* a : b->itemActions()) {
                    if (!a->isVisible())
                        continue;
                    if (b->isCollapsed())
                        EXPECT_TRUE(b->collapsedActions().contains(a)) << a->objectName().toStdString();
                    else
                        EXPECT_TRUE(b->button(a)->isVisibleTo(page)) << a->objectName().toStdString();
                }
            }
        }
        // A folded bar's button names the bar.
        bool folded = false;
        for (RibbonBarWidget* b : bars("RibbonTab1")) {
            if (b->isCollapsed()) {
                folded = true;
                EXPECT_EQ(b->collapsedButton()->text(), b->caption());
                EXPECT_TRUE(b->collapsedButton()->isVisibleTo(b));
                EXPECT_TRUE(b->collapsedButton()->menu()->toolTipsVisible());
            }
        }
        EXPECT_TRUE(folded) << "the fullest main tab is wider than 1366 pixels";
        // The settings tab has room for every group at the window's first size, also with the
        // power controller's button: none of its groups folds into a drop-down.
        for (RibbonBarWidget* b : bars("RibbonTab2")) {
            EXPECT_FALSE(b->isCollapsed())
                << b->name().toStdString() << " folded in " << language << ": the tab wants "
                << ribbon.findChild<QWidget*>(QStringLiteral("RibbonTab2"))->sizeHint().width()
                << " of " << room;
        }
    }
    // Room enough: everything unfolds again.
    fitAt(2600);
    for (const char* tab : {"RibbonTab1", "RibbonTab2", "RibbonTab3"}) {
        for (RibbonBarWidget* b : bars(tab))
            EXPECT_FALSE(b->isCollapsed()) << b->name().toStdString();
    }
    w.hide();
    manager.setLanguagePath(root.file(QStringLiteral("NoLang")));
    resourceTexts().reset();
}

// The window as it starts, nothing fitted by hand: the settings tab, which has room at the
// window's first size, lays out in full even before it was ever shown (its buttons are
// measured as they will show), and once shown every group's caption stands under its group.
TEST_F(WindowFeaturesTest, TheSettingsTabLaysOutInFullWithEachCaptionUnderItsGroup) {
    setUser(0);
    MainWindow w;
    w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    w.show();
    RibbonWidget& ribbon = *w.ribbon();
    const auto settle = [] {
        for (int pass = 0; pass < 10; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    };
    settle();
    const QString tab = QStringLiteral("RibbonTab2");
    QWidget* page = ribbon.findChild<QWidget*>(tab);
    ASSERT_NE(page, nullptr);
    const int room = ribbon.findChild<QStackedWidget*>()->width();
    const auto check = [&](const char* when, bool shown) {
        SCOPED_TRACE(when);
        EXPECT_LE(page->sizeHint().width(), room);
        QRect previous;
        for (const QString& name : ribbon.barsOf(tab)) {
            RibbonBarWidget* b = ribbon.bar(tab, name);
            if (!b->isShown())
                continue;
            EXPECT_FALSE(b->isCollapsed()) << name.toStdString();
            if (!shown)
                continue;  // laid out when it shows
            QLabel* caption = nullptr;
            for (QLabel* l : b->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                if (l->text() == b->caption())
                    caption = l;
            }
            ASSERT_NE(caption, nullptr) << name.toStdString();
            // The caption lies inside its own bar, the bars side by side left to right.
            const QRect bar = b->geometry();
            const QRect under(b->mapTo(page, caption->geometry().topLeft()), caption->size());
            EXPECT_GE(under.left(), bar.left()) << name.toStdString();
            EXPECT_LE(under.right(), bar.right()) << name.toStdString();
            if (previous.isValid()) {
                EXPECT_GT(bar.left(), previous.right()) << name.toStdString();
            }
            previous = bar;
        }
    };
    check("before the tab showed", false);
    ribbon.setCurrentTab(tab);
    settle();
    check("shown", true);
    w.hide();
}

TEST_F(WindowFeaturesTest, NavigationGroupsContentsFollowTheLanguage) {
    setUser(0);
    MainWindow w;
    QWidget* content = w.navBar()->content(navGroupTable().front().name);
    ASSERT_NE(content, nullptr);
    auto* change = new QPushButton(QStringLiteral("切换"), content);
    auto* remove = new QPushButton(QStringLiteral("删除"), content);
    remove->setObjectName(QStringLiteral("btnSceneDel"));
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    translateMainWindow(w, manager);
    EXPECT_EQ(change->text(), QStringLiteral("Switch"));
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
    translateMainWindow(w, manager);
    EXPECT_EQ(change->text(), QStringLiteral("切换"));

    // A console started in English: the features that come after the look put their panels
    // into the groups in Chinese; they are English when the window shows.
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    MainWindow started;
    WindowLook look(started, {});
    auto* later = new QPushButton(QStringLiteral("切换"),
                                  started.navBar()->content(navGroupTable().back().name));
    started.show();
    EXPECT_EQ(later->text(), QStringLiteral("Switch"));
    started.hide();
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
    manager.setLanguagePath(root.file(QStringLiteral("NoLang")));
    resourceTexts().reset();
}

// The controls of the ribbon and the status bar that are no action (the zoom slider, the
// skin box, the list label) name themselves in the language chosen, there and back.
TEST_F(WindowFeaturesTest, RibbonAndStatusBarControlsFollowTheLanguage) {
    setUser(0);
    MainWindow w;
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    auto* zoom = w.statusBar()->findChild<QSlider*>(QStringLiteral("tbDispRate"));
    auto* skin = w.ribbon()->findChild<QComboBox*>(QStringLiteral("beSkinCombo"));
    auto* list = w.ribbon()->findChild<QLabel*>(QStringLiteral("lbl1"));
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(list, nullptr);
    const struct {
        int language;
        const char16_t* zoomTip;
        const char16_t* skinTip;
        const char16_t* listText;
    } cases[] = {
        {1033, u"Zoom", u"Skin", u"List"},
        {2052, u"缩放比例", u"皮肤", u"列表"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(c.language)));
        translateMainWindow(w, manager);
        EXPECT_EQ(zoom->toolTip(), QString::fromUtf16(c.zoomTip));
        EXPECT_EQ(skin->toolTip(), QString::fromUtf16(c.skinTip));
        EXPECT_EQ(list->text(), QString::fromUtf16(c.listText));
    }
    manager.setLanguagePath(root.file(QStringLiteral("NoLang")));
    resourceTexts().reset();
}

TEST_F(WindowFeaturesTest, RibbonKeepsItsWidthWhenTheSelectionChangesACaption) {
    setUser(0);
    MainWindow w;
    WindowLook look(w, {});
    WindowUiState ui(w, info);
    int selected = -1;  // the selected input's signal type; -1 none
    ui.addFactsHook([&selected](UiFacts& f) {
        f.inputSelected = selected >= 0;
        f.inputSignalType = std::max(selected, 0);
    });
    QWidget* page = w.ribbon()->findChild<QWidget*>(QStringLiteral("RibbonTab1"));
    ASSERT_NE(page, nullptr);
    const QAction* property = w.action(QStringLiteral("actScrProp"));
    std::vector<int> widths;
    for (const int type : {-1, int(SignalType::VGA), int(SignalType::NETGround), -1}) {
        selected = type;
        ui.applyAll();
        widths.push_back(page->sizeHint().width());
    }
    EXPECT_EQ(property->text(), property->property("designedCaption").toString());
    EXPECT_EQ(widths, std::vector<int>(4, widths.front()));
}

TEST_F(WindowFeaturesTest, ZoomLabelSliderAndScaleMoveTogether) {
    MainWindow w;
    ZoomBar zoom(w);
    WndMgr* c = w.currentCanvas();
    c->resize(1000, 800);
    c->setDispRate(0.5);  // as the wheel does
    EXPECT_EQ(w.action(QStringLiteral("btnDispRate"))->text(), QStringLiteral("50.0%"));
    EXPECT_EQ(zoom.slider()->value(), zoomPosition(0.5, 100));
    EXPECT_FALSE(zoom.rateTimer()->isActive());  // following the canvas starts no timer

    zoom.slider()->setValue(100);
    EXPECT_TRUE(zoom.rateTimer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !zoom.rateTimer()->isActive(); }, 30000));
    EXPECT_DOUBLE_EQ(c->dispRate(), 1.0);
    EXPECT_EQ(w.action(QStringLiteral("btnDispRate"))->text(), QStringLiteral("100.0%"));

    w.action(QStringLiteral("btnRateInc"))->trigger();  // clamped at 100 %
    EXPECT_DOUBLE_EQ(c->dispRate(), 1.0);
    w.action(QStringLiteral("actRate30"))->trigger();
    EXPECT_EQ(w.action(QStringLiteral("btnDispRate"))->text(), QStringLiteral("30.0%"));
}

TEST_F(WindowFeaturesTest, FittedWallFitsAgainWhenTheWindowIsResized) {
    MainWindow w;
    ZoomBar zoom(w);
    w.resize(900, 650);
    w.show();
    QTest::qWait(50);
    zoom.fitCurrent(ZoomBar::Fit::All);
    const double small = w.currentCanvas()->dispRate();
    w.resize(1800, 1300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.currentCanvas()->dispRate() > small; }, 30000));
    EXPECT_EQ(zoom.fit(), ZoomBar::Fit::All);
    // A zoom by hand ends the fit.
    w.action(QStringLiteral("actRate50"))->trigger();
    EXPECT_EQ(zoom.fit(), ZoomBar::Fit::None);
    w.resize(900, 650);
    QTest::qWait(100);
    EXPECT_DOUBLE_EQ(w.currentCanvas()->dispRate(), 0.5);
}

TEST_F(WindowFeaturesTest, EachGroupOpensFittedAndKeepsItsZoomForTheNextStart) {
    MainWindow w;
    auto zoom = std::make_unique<ZoomBar>(w);
    w.resize(900, 650);
    w.show();
    QTest::qWait(100);  // the first fit
    EXPECT_EQ(zoom->fit(), ZoomBar::Fit::All);
    w.action(QStringLiteral("actRate50"))->trigger();  // the first group zoomed by hand
    EXPECT_EQ(zoom->fit(), ZoomBar::Fit::None);
    ASSERT_NE(w.wallTabs(), nullptr);
    ASSERT_GE(w.wallTabs()->count(), 2);
    w.wallTabs()->setCurrentIndex(1);
    WndMgr* second = w.canvas(1);
    const double before = second->dispRate();
    // The second group opens fitted to its canvas.
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoom->fit() == ZoomBar::Fit::All; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->dispRate() != before; }, 30000));
    const EncryptIniFile& config = w.context().config();
    EXPECT_EQ(config.readString(QStringLiteral("Zoom"), QStringLiteral("Group0")),
              QStringLiteral("0.5000"));
    EXPECT_EQ(config.readString(QStringLiteral("Zoom"), QStringLiteral("Group1")),
              QStringLiteral("All"));
    w.action(QStringLiteral("actRate30"))->trigger();  // the second group zoomed by hand
    EXPECT_EQ(config.readString(QStringLiteral("Zoom"), QStringLiteral("Group1")),
              QStringLiteral("0.3000"));

    // The next start takes the stored zooms, also after the canvases fitted themselves to the
    // walls the controller reported (the second one while it is not shown).
    zoom.reset();
    w.canvas(0)->setDispRate(0.9);
    w.wallTabs()->setCurrentIndex(0);
    ZoomBar again(w);
    EXPECT_DOUBLE_EQ(w.canvas(0)->dispRate(), 0.5);
    EXPECT_EQ(again.fit(), ZoomBar::Fit::None);
    w.canvas(0)->fitAll();
    w.canvas(1)->fitAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.canvas(0)->dispRate() == 0.5; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.canvas(1)->dispRate() == 0.3; }, 30000));
    // The wheel's zoom is the operator's from then on.
    QWheelEvent wheel(QPointF(50, 50), w.canvas(0)->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.canvas(0), &wheel);
    const double wheeled = w.canvas(0)->dispRate();
    EXPECT_NEAR(wheeled, 0.55, 1e-9);
    w.canvas(0)->fitAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.canvas(0)->dispRate() == wheeled; }, 30000));
    EXPECT_EQ(config.readString(QStringLiteral("Zoom"), QStringLiteral("Group0")),
              QStringLiteral("0.5500"));
}

TEST_F(WindowFeaturesTest, LanguageSwitchReachesActionsTabsAndBack) {
    edition([](OEMConfig& e) { e.allowChangeLang = true; });
    root.write(QStringLiteral("Lang/English/Veltrix.txt"),
               "!LanguageID=1033\n!LanguageName=English\n"
               "TFrmMain.actNewWnd.Caption=New\nTFrmMain.RibbonTab1.Caption=Main\n"
               "TFrmMain.barWindow.Caption=Windows\nTFrmMain.btnDispRate.Caption=Zoom\n"
               "TFrmMain.dxNavBarGroupControl.Caption=Controller inputs\n"
               "TFrmMain.miWndGroup.Caption=Window group\nTFrmMain.actWndUp.Caption=Move up\n");
    root.write(QStringLiteral("Lang/Chinese/Veltrix.txt"),
               "!LanguageID=2052\n!LanguageName=Chinese\n");
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(root.file(QStringLiteral("Lang")));
    manager.selectStartLanguage(2052);
    MainWindow w;
    WindowLook::Hooks hooks;
    // The switch without storing the operator's choice in the user's settings.
    hooks.changeLanguage = [&manager](int index) { return manager.setCurrentIndex(index); };
    WindowLook look(w, hooks);
    ZoomBar zoom(w);
    w.currentCanvas()->setDispRate(0.117);
    // A pop-up menu's own sub-menu and item, as the window menu makes them.
    auto* menu = new QMenu(&w);
    menu->setObjectName(QStringLiteral("miWndGroup"));
    menu->setProperty(kMenuDesignedCaption, QStringLiteral("窗口分组"));
    QAction* up = menu->addAction(QStringLiteral("上移"));
    up->setObjectName(QStringLiteral("actWndUp"));
    up->setProperty(kMenuDesignedCaption, QStringLiteral("上移"));
    auto* box = qobject_cast<QComboBox*>(w.ribbon()->itemWidget(QStringLiteral("beLangCombo")));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    const int english = getLangManager().indexOfLanguage(1033);
    EXPECT_TRUE(box->itemText(english).startsWith(QStringLiteral("English - ")));
    look.switchLanguage(english);
    EXPECT_EQ(w.action(QStringLiteral("actNewWnd"))->text(), QStringLiteral("New"));
    EXPECT_EQ(w.ribbon()->tabCaption(QStringLiteral("RibbonTab1")), QStringLiteral("Main"));
    EXPECT_EQ(box->currentIndex(), english);
    EXPECT_EQ(w.navBar()->header(nav_group::kControl)->text(), QStringLiteral("Controller inputs"));
    EXPECT_EQ(menu->title(), QStringLiteral("Window group"));
    EXPECT_EQ(up->text(), QStringLiteral("Move up"));
    // The zoom box shows the canvas's zoom again, not the action's caption.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.action(QStringLiteral("btnDispRate"))->text() == QStringLiteral("11.7%"); },
        2000));
    // Back: keys the language lacks show the designed texts again.
    look.switchLanguage(getLangManager().indexOfLanguage(2052));
    EXPECT_EQ(w.action(QStringLiteral("actNewWnd"))->text(), QStringLiteral("新建"));
    EXPECT_EQ(w.ribbon()->tabCaption(QStringLiteral("RibbonTab1")), QStringLiteral("主功能"));
    EXPECT_EQ(w.navBar()->header(nav_group::kControl)->text(), QStringLiteral("控制器输入"));
    EXPECT_EQ(menu->title(), QStringLiteral("窗口分组"));
    EXPECT_EQ(up->text(), QStringLiteral("上移"));
    manager.setLanguagePath(root.file(QStringLiteral("NoLang")));
}

TEST_F(WindowFeaturesTest, HidingGoesToTheTrayOnlyWhenTheDesktopHasOne) {
    MainWindow w;
    bool tray = false;
    WindowLook::Hooks hooks;
    hooks.trayAvailable = [&tray] { return tray; };
    WindowLook look(w, hooks);
    w.show();
    w.action(QStringLiteral("actBackRun"))->trigger();
    EXPECT_FALSE(look.hiddenToTray());
    EXPECT_TRUE(w.isMinimized() || w.windowState() & Qt::WindowMinimized);
    // Why it only minimised is said once, not at every click.
    EXPECT_EQ(prompts.summary(),
              QStringList{QStringLiteral("I:桌面没有系统托盘，窗口改为最小化。")});
    w.showNormal();
    w.action(QStringLiteral("actBackRun"))->trigger();
    EXPECT_EQ(prompts.summary().size(), 1);
    tray = true;
    w.showNormal();
    w.action(QStringLiteral("actBackRun"))->trigger();
    EXPECT_TRUE(look.hiddenToTray());
    EXPECT_FALSE(w.isVisible());
    w.action(QStringLiteral("actFileShow"))->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(look.hiddenToTray());
}

// The tools tab (backup, restore, sync, tools) is the administrators': it goes for another
// user and comes back, reachable, with every switch back to an administrator, in every
// edition.
TEST_F(WindowFeaturesTest, TheToolsTabFollowsEverySwitchBothWays) {
    for (const bool orvask : {false, true}) {
        for (const bool minimal : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stricter " << orvask << ", minimal " << minimal);
            edition([&](OEMConfig& e) {
                e.orvaskUserPermit = orvask;
                e.minUserPermit = minimal;
                e.supportExtTools = true;
            });
            setUser(0);
            MainWindow w;
            w.resize(MainWindow::kDefaultWidth, 768);
            w.show();
            WindowUiState ui(w, info);
            int nextMode = 0;
            WindowUiState::SwitchSteps steps;
            steps.showLogin = [&nextMode] {
                userMgr().CurrentUserMode = nextMode;
                return true;
            };
            ui.setSwitchSteps(steps);
            RibbonWidget* r = w.ribbon();
            const QString tools = QStringLiteral("RibbonTab3");
            auto* tabs = r->findChild<QTabBar*>(QStringLiteral("RibbonTabs"));
            ASSERT_NE(tabs, nullptr);
            for (const int mode : {1, 0, 2, 0}) {
                nextMode = mode;
                ui.switchUser();
                ASSERT_TRUE(QTest::qWaitFor([&ui] { return !ui.switching(); }, 30000));
                QCoreApplication::sendPostedEvents();
                const bool admin = mode == 0;
                EXPECT_EQ(r->isTabVisible(tools), admin) << mode;
                const int index = tabs->count() - 1;
                ASSERT_EQ(tabs->tabText(index), r->tabCaption(tools));
                if (admin) {
                    // Shown and reachable: it has room on the bar and opens its page.
                    EXPECT_GT(tabs->tabRect(index).width(), 0);
                    r->setCurrentTab(tools);
                    EXPECT_EQ(r->currentTab(), tools);
                    for (const char* a : {"actBackup", "actRestore", "btnDataSync",
                                          "btnAdvanceSync", "actExtTools"})
                        EXPECT_TRUE(w.action(QString::fromLatin1(a))->isVisible()) << a;
                }
            }
        }
    }
}

TEST_F(WindowFeaturesTest, SwitchedUserStaysTheLastUserAfterTheLayoutIsSaved) {
    setUser(0);
    MainWindow w;
    WindowUiState ui(w, info);
    WindowUiState::SwitchSteps steps;
    steps.showLogin = [] {
        // What the login form does: the new current user, remembered in the file.
        userMgr().CurrentUser = QStringLiteral("bob");
        userMgr().CurrentUserMode = 2;
        EncryptIniFile ini(FrmLogin::configIniFile(), false);
        ini.writeString(QStringLiteral("Login"), QStringLiteral("LastUser"), QStringLiteral("bob"));
        ini.updateFile();
        return true;
    };
    ui.setSwitchSteps(steps);
    w.context().setOperationLog(log);
    w.action(QStringLiteral("actSwitchUser"))->trigger();
    EXPECT_EQ(log->entries.last(), QStringLiteral("SwitchUser|User:bob login."));
    EXPECT_FALSE(w.action(QStringLiteral("actSetupUser"))->isVisible());
    w.saveLayout();
    w.context().flushFiles();
    EXPECT_EQ(storedConfig().readString(QStringLiteral("Login"), QStringLiteral("LastUser")),
              QStringLiteral("bob"));

    // A cancelled login changes nothing.
    steps.showLogin = [] { return false; };
    ui.setSwitchSteps(steps);
    const qsizetype records = log->entries.size();
    w.action(QStringLiteral("actSwitchUser"))->trigger();
    EXPECT_EQ(log->entries.size(), records);
}

// The groups the controller drives are cleared (group 3 it lacks would refuse).
TEST_F(WindowFeaturesTest, SwitchToAUserOfOtherGroupsClearsEveryGroupFirst) {
    edition([](OEMConfig& e) { e.supportGroupPermit = true; });
    info.hasGroups = true;
    info.deviceGroupValid = {true, true, false, true};
    MainWindow w;
    WindowUiState ui(w, info);
    QStringList calls;
    WindowUiState::SwitchSteps steps;
    steps.showLogin = [] { return true; };
    steps.closeAllWindows = [&calls](int g) { calls << QStringLiteral("close %1").arg(g); };
    // Each waiting step goes on later, from the event loop, as the device manager's do.
    auto later = [](std::function<void()> done) {
        QTimer::singleShot(0, [done = std::move(done)] { done(); });
    };
    steps.delay = [&calls, later](int ms, std::function<void()> done) {
        calls << QStringLiteral("delay %1").arg(ms);
        later(std::move(done));
    };
    steps.waitIdle = [&calls, later](int ms, std::function<void()> done) {
        calls << QStringLiteral("idle %1").arg(ms);
        later(std::move(done));
    };
    steps.connectDevice = [&calls, later](bool s, std::function<void()> done) {
        calls << QStringLiteral("connect %1").arg(s);
        later(std::move(done));
    };
    steps.applyDeviceConfig = [&calls, later](std::function<void()> done) {
        calls << QStringLiteral("apply");
        later(std::move(done));
    };
    steps.reloadSceneList = [&calls] { calls << QStringLiteral("scenes"); };
    steps.createLargeControls = [&calls] { calls << QStringLiteral("walls"); };
    ui.setSwitchSteps(steps);
    ui.switchUser();
    // The switch does not wait for its steps; a second one meanwhile is refused.
    EXPECT_TRUE(ui.switching());
    ui.switchUser();
    ASSERT_TRUE(QTest::qWaitFor([&ui] { return !ui.switching(); }, 30000));
    EXPECT_EQ(calls, (QStringList{"scenes", "walls", "close 0", "close 1", "close 3", "delay 1000",
                                  "idle 30000", "connect 1", "apply"}));
}

TEST_F(WindowFeaturesTest, EveryEditionReadsTheSceneListAgainForTheNewUser) {
    for (const bool groupRights : {false, true}) {
        SCOPED_TRACE(groupRights);
        edition([groupRights](OEMConfig& e) {
            e.supportGroupPermit = groupRights;
            e.supportLargeScr = false;
        });
        MainWindow w;
        WindowUiState ui(w, info);
        QStringList calls;
        WindowUiState::SwitchSteps steps;
        steps.showLogin = [] { return true; };
        steps.reloadSceneList = [&calls] { calls << QStringLiteral("scenes"); };
        steps.createLargeControls = [&calls] { calls << QStringLiteral("walls"); };
        ui.setSwitchSteps(steps);
        ui.switchUser();
        EXPECT_EQ(calls, QStringList{"scenes"});
    }
}

// A log-in that ticks or unticks hot standby moves the console to another device folder and
// controller: once connected again and the folder's settings applied, the display walls'
// controls are made again from that folder's wall links, never kept from the folder left
// (whose wall make and ports the panel would otherwise go on showing and driving), and the
// canvases are read back from the controller now in service; the switch ends after that.
TEST_F(WindowFeaturesTest, ALogInThatChangesHotStandbySetsTheWallsUpFromTheNewFolder) {
    struct StandbyOff {
        ~StandbyOff() {
            getHotStandbyConfig().enabled = false;
            freeHotStandbyConfig();
        }
    } standbyOff;
    for (const bool groupRights : {false, true}) {
        for (const bool tick : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "group rights " << groupRights << ", ticked " << tick);
            edition([groupRights](OEMConfig& e) {
                e.supportGroupPermit = groupRights;
                e.supportLargeScr = true;
            });
            info.hasGroups = groupRights;
            getHotStandbyConfig().enabled = !tick;
            MainWindow w;
            WindowUiState ui(w, info);
            QStringList calls;
            WindowUiState::SwitchSteps steps;
            steps.showLogin = [tick] {
                getHotStandbyConfig().enabled = tick;
                return true;
            };
            auto later = [](std::function<void()> done) {
                QTimer::singleShot(0, [done = std::move(done)] { done(); });
            };
            steps.delay = [later](int, std::function<void()> done) { later(std::move(done)); };
            steps.waitIdle = [later](int, std::function<void()> done) { later(std::move(done)); };
            steps.connectDevice = [&calls, later](bool, std::function<void()> done) {
                calls << QStringLiteral("connect");
                later(std::move(done));
            };
            steps.applyDeviceConfig = [&calls, later](std::function<void()> done) {
                calls << QStringLiteral("apply");
                later(std::move(done));
            };
            steps.createLargeControls = [&calls] { calls << QStringLiteral("walls"); };
            steps.readWallsBack = [&calls, later](std::function<void()> done) {
                calls << QStringLiteral("read windows");
                later(std::move(done));
            };
            ui.setSwitchSteps(steps);
            ui.switchUser();
            ASSERT_TRUE(QTest::qWaitFor([&ui] { return !ui.switching(); }, 30000));
            // Group rights also set the walls up for the new user's groups before connecting.
            const QStringList setUp{"connect", "apply", "walls", "read windows"};
            EXPECT_EQ(calls, groupRights ? QStringList{"walls"} + setUp : setUp);
        }
    }
}

class ToolsTest : public WindowFeaturesTest {};

TEST_F(ToolsTest, OnlyAdministratorsEditTheToolsAndMissingFilesGetNoButton) {
    edition([](OEMConfig& e) { e.supportExtTools = true; });
    root.write(QStringLiteral("bin/tool-a"), "#!/bin/sh\n");
    root.write(QStringLiteral("bin/notes.txt"), "notes");
    const QString a = root.file(QStringLiteral("bin/tool-a"));
    const QString notes = root.file(QStringLiteral("bin/notes.txt"));
    setUser(1);
    MainWindow w;
    QStringList started;
    WindowTools::Hooks hooks;
    hooks.editExtTools = [&](QStringList& lines) {
        lines = {QStringLiteral("A=") + a,
                 QStringLiteral("-=-"),
                 QStringLiteral("-=-"),
                 QStringLiteral("Gone=/nowhere/gone"),
                 QStringLiteral("Notes=") + notes,
                 QStringLiteral("-=-")};
        return true;
    };
    hooks.runTool = [&started](const QString& path) {
        started << path;
        return true;
    };
    WindowTools tools(w, hooks);
    w.action(QStringLiteral("actExtTools"))->trigger();
    EXPECT_EQ(prompts.summary(),
              QStringList{QStringLiteral("E:你的权限不够，只有管理员才可以进行本项操作！")});
    EXPECT_TRUE(tools.toolActions().isEmpty());

    setUser(0);
    w.action(QStringLiteral("actExtTools"))->trigger();
    ASSERT_EQ(tools.toolActions().size(), 2);  // the missing tool gets none
    EXPECT_EQ(tools.toolActions()[0]->text(), QStringLiteral("A"));
    EXPECT_EQ(tools.toolActions()[1]->text(), QStringLiteral("Notes"));
    EXPECT_EQ(root.read(QStringLiteral("Config/ExtTools.dat")).count("\r\n"), 6);
    tools.toolActions()[1]->trigger();
    EXPECT_EQ(started, QStringList{notes});
}

TEST(ExtToolButtons, SeparatorsStartGroupsOnce) {
    const std::vector<ExtTool> tools =
        parseExtTools({QStringLiteral("A=a"), QStringLiteral("-=-"), QStringLiteral("-=-"),
                       QStringLiteral("B=b"), QStringLiteral("C=c"), QStringLiteral("-=-")});
    const auto buttons = extToolButtons(tools, [](const QString&) { return true; });
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_TRUE(buttons[0].beginGroup);
    EXPECT_EQ(buttons[1].line, 3);
    EXPECT_TRUE(buttons[1].beginGroup);
    EXPECT_FALSE(buttons[2].beginGroup);
}

TEST(ExtToolRows, SelectedBlocksMoveTogether) {
    auto rows = [](std::initializer_list<const char*> titles) {
        std::vector<ExtTool> out;
        for (const char* t : titles)
            out.push_back({QString::fromLatin1(t), QString()});
        return out;
    };
    auto titles = [](const std::vector<ExtTool>& r) {
        QString s;
        for (const ExtTool& t : r)
            s += t.title;
        return s;
    };
    std::vector<ExtTool> r = rows({"a", "b", "c", "d"});
    std::vector<bool> sel{false, true, true, false};
    moveExtToolRows(r, sel, true);
    EXPECT_EQ(titles(r), QStringLiteral("bcad"));
    EXPECT_EQ(sel, (std::vector<bool>{true, true, false, false}));
    moveExtToolRows(r, sel, true);  // already at the top
    EXPECT_EQ(titles(r), QStringLiteral("bcad"));
    moveExtToolRows(r, sel, false);
    EXPECT_EQ(titles(r), QStringLiteral("abcd"));
    std::vector<bool> last{false, false, false, true};
    moveExtToolRows(r, last, false);
    EXPECT_EQ(titles(r), QStringLiteral("abcd"));
}

TEST(ExtToolsLines, SplitAtTheFirstEqualsSign) {
    const std::vector<ExtTool> t = parseExtTools({QStringLiteral("Calc=/usr/bin/x=y")});
    EXPECT_EQ(t[0].path, QStringLiteral("/usr/bin/x=y"));
    EXPECT_EQ(formatExtTools(t), QStringList{QStringLiteral("Calc=/usr/bin/x=y")});
    EXPECT_TRUE(extToolRows({QStringLiteral("  =x"), QStringLiteral("B=y")}).size() == 1);
}

TEST_F(ToolsTest, ControllerListKeepsValidRowsAndItsButtonsCheckRights) {
    config([](EncryptIniFile& c) {
        writeControllerIps(
            c, {{QStringLiteral("10.0.0.5"), QStringLiteral("Hall"), QStringLiteral("Ctrl+Alt+1")},
                {QStringLiteral("10.0.0.999"), QStringLiteral("Bad"), QString()},
                {QStringLiteral("10.0.0.6"), QStringLiteral("  "), QString()}});
    });
    EXPECT_EQ(readControllerIps(storedConfig()).size(), 1u);
    setUser(2);
    MainWindow w;
    int reconnects = 0;
    WindowTools::Hooks hooks;
    hooks.reconnect = [&reconnects] { ++reconnects; };
    WindowTools tools(w, hooks);
    ASSERT_EQ(tools.controllerActions().size(), 1);
    QAction* hall = tools.controllerActions()[0];
    EXPECT_EQ(hall->text(), QStringLiteral("Hall"));
    EXPECT_EQ(hall->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+1")));

    // A normal user's hot key neither repoints nor saves the controller address.
    const QString before = getIniSetting().ctlSet.netIP;
    hall->trigger();
    EXPECT_EQ(getIniSetting().ctlSet.netIP, before);
    EXPECT_EQ(reconnects, 0);
    EXPECT_EQ(prompts.summary().size(), 1);

    setUser(1);
    getIniSetting().ctlSet.comSelect = true;
    hall->trigger();
    EXPECT_EQ(getIniSetting().ctlSet.netIP, QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(getIniSetting().ctlSet.netSelect);
    EXPECT_FALSE(getIniSetting().ctlSet.comSelect);
    EXPECT_EQ(reconnects, 1);
}

// A controller chosen on the bar whose address cannot be stored (a full disk) is told naming
// the file; the link is not repointed and nothing of the choice stays to be written by a later
// save. With space back the same button stores it and repoints the link.
TEST_F(ToolsTest, AControllerChoiceThatCannotBeStoredIsToldAndTheLinkStays) {
    config([](EncryptIniFile& c) {
        writeControllerIps(c, {{QStringLiteral("10.0.0.5"), QStringLiteral("Hall"), QString()}});
    });
    setUser(1);
    MainWindow w;
    int reconnects = 0;
    WindowTools::Hooks hooks;
    hooks.reconnect = [&reconnects] { ++reconnects; };
    WindowTools tools(w, hooks);
    ASSERT_EQ(tools.controllerActions().size(), 1);
    IniSetting& settings = getIniSetting();
    ASSERT_TRUE(settings.saveNow());
    const QString before = settings.ctlSet.netIP;
    ASSERT_NE(before, QStringLiteral("10.0.0.5"));
    const QString file = settings.settingFile().fileName();
    const qsizetype shown = prompts.summary().size();
    {
        test::FullDisk full(root.file(QStringLiteral("Config")));
        tools.controllerActions()[0]->trigger();
    }
    EXPECT_EQ(prompts.summary().mid(shown), QStringList{QStringLiteral("E:") + fileNotWrittenText(file)});
    EXPECT_EQ(settings.ctlSet.netIP, before);
    EXPECT_EQ(reconnects, 0);
    ASSERT_TRUE(settings.saveNow());
    EXPECT_EQ(EncryptIniFile(file, false).readString(QStringLiteral("CtlSet"), QStringLiteral("NetIP")),
              before);

    tools.controllerActions()[0]->trigger();
    EXPECT_EQ(settings.ctlSet.netIP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(EncryptIniFile(file, false).readString(QStringLiteral("CtlSet"), QStringLiteral("NetIP")),
              QStringLiteral("10.0.0.5"));
    EXPECT_EQ(reconnects, 1);
}

class LaunchersTest : public WindowFeaturesTest {};

TEST_F(LaunchersTest, BackupAndRestoreAreNotForNormalUsers) {
    MainWindow w;
    WindowLaunchers launchers(w);
    const QString rightsError = QStringLiteral("E:你的权限不够，只有管理员才可以进行本项操作！");
    setUser(2);
    w.action(QStringLiteral("actBackup"))->trigger();
    w.action(QStringLiteral("actRestore"))->trigger();
    EXPECT_EQ(prompts.summary(), (QStringList{rightsError, rightsError}));
    // A super user gets through the rights check to the feature (not part of this build).
    setUser(1);
    w.action(QStringLiteral("actBackup"))->trigger();
    EXPECT_NE(prompts.summary().last(), rightsError);
    EXPECT_TRUE(prompts.summary().last().startsWith(QStringLiteral("I:")));
}

// A backup service whose operations finish when the test says so.
class LaterBackup final : public BackupService {
public:
    bool available() const override { return true; }
    void setProgressHandler(std::function<void(int)>) override {}
    bool backupToFile(int, const QString&) override { return false; }
    std::optional<int> readBackupFlags(const QString&) override { return 7; }
    bool restoreFromFile(int, const QString&) override { return false; }
    void backupToFileLater(int flags, const QString&, std::function<void(bool)> done) override {
        backupFlags = flags;
        pending = std::move(done);
    }
    void restoreFromFileLater(int flags, const QString&, std::function<void(bool)> done) override {
        restoreFlags = flags;
        pending = std::move(done);
    }
    bool editBackupContents(int&, bool snapshotPossible, bool, QWidget*) override {
        offered.append(snapshotPossible);
        return true;
    }
    void showDataSyncForm(QWidget*) override { ++syncForms; }
    void closeDataSyncForm() override { ++syncFormsClosed; }

    int syncForms = 0;
    int syncFormsClosed = 0;
    QList<bool> offered;  // whether each contents dialog offered the snapshot
    int backupFlags = 0;
    int restoreFlags = 0;
    std::function<void(bool)> pending;
};

// A sync window left open when the user switches closes (it would hand this console's
// accounts and settings out for whoever logs in), whoever the new user is.
TEST_F(LaunchersTest, TheSyncWindowClosesAtEveryUserSwitch) {
    setUser(0);
    MainWindow w;
    auto* backup = new LaterBackup;
    w.context().services().backup.reset(backup);
    WindowUiState ui(w, info);
    WindowLaunchers launchers(w);
    launchers.followUserSwitches(ui);
    int nextMode = 0;
    WindowUiState::SwitchSteps steps;
    steps.showLogin = [&nextMode] {
        userMgr().CurrentUserMode = nextMode;
        return true;
    };
    ui.setSwitchSteps(steps);
    const struct {
        int mode;
        int closed;
    } switches[] = {{0, 1}, {1, 2}, {0, 3}, {2, 4}};
    for (const auto& s : switches) {
        nextMode = s.mode;
        ui.switchUser();
        ASSERT_TRUE(QTest::qWaitFor([&ui] { return !ui.switching(); }, 30000));
        EXPECT_EQ(backup->syncFormsClosed, s.closed) << s.mode;
    }
}

// The snapshot check, the backup and the restore leave the window's thread free: the window
// is disabled (and the cursor waits) until the controller's part answers, the rest follows
// in the completions, and launchers gone meanwhile leave the window enabled and run nothing.
TEST_F(LaunchersTest, BackupAndRestoreWaitForTheControllerInCompletions) {
    setUser(1);
    MainWindow w;
    auto* backup = new LaterBackup;
    w.context().services().backup.reset(backup);
    std::function<void(bool)> check;
    int asks = 0;
    int restarts = 0;
    WindowLaunchers::Hooks hooks;
    hooks.snapshotPossible = [&check, &asks](std::function<void(bool)> done) {
        ++asks;
        check = std::move(done);
    };
    hooks.chooseBackupFile = [] { return QStringLiteral("/tmp/never-written.daved"); };
    hooks.chooseRestoreFile = [] { return QStringLiteral("/tmp/never-read.daved"); };
    hooks.restart = [&restarts](const RestartSteps&) { ++restarts; };
    auto launchers = std::make_unique<WindowLaunchers>(w, hooks);

    w.action(QStringLiteral("actBackup"))->trigger();
    ASSERT_TRUE(check);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(w.isBusy());
    EXPECT_TRUE(backup->offered.isEmpty());
    // A second press while the controller is asked starts nothing.
    w.action(QStringLiteral("actBackup"))->trigger();
    EXPECT_EQ(asks, 1);
    std::exchange(check, {})(true);
    EXPECT_EQ(backup->offered, QList<bool>{true});
    ASSERT_TRUE(backup->pending);
    EXPECT_EQ(backup->backupFlags, 7);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(prompts.summary().isEmpty());
    std::exchange(backup->pending, {})(true);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.isBusy());
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("I:") + resText("SBackupSucc")});

    prompts.answerButtons([](const PromptRequest&) { return PromptButton::Yes; });
    w.action(QStringLiteral("actRestore"))->trigger();
    ASSERT_TRUE(backup->pending);
    EXPECT_EQ(backup->restoreFlags, 7);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_EQ(restarts, 0);
    std::exchange(backup->pending, {})(true);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(restarts, 1);

    // Launchers gone while the controller is asked: the window comes back, nothing follows.
    const qsizetype shown = prompts.summary().size();
    const qsizetype offered = backup->offered.size();
    w.action(QStringLiteral("actBackup"))->trigger();
    ASSERT_TRUE(check);
    EXPECT_FALSE(w.isEnabled());
    launchers.reset();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.isBusy());
    std::exchange(check, {})(true);
    EXPECT_EQ(backup->offered.size(), offered);
    EXPECT_EQ(prompts.summary().size(), shown);
}

// The system settings dialog, answered by the test.
class AnsweredSystemSet final : public CodecDialogs {
public:
    bool available() const override { return true; }
    bool showSystemSetForm(bool&, bool&, bool& networkMode, QWidget*) override {
        networkMode = false;  // "Over the network" unticked
        return true;
    }
};

// System settings whose file cannot be written (a full disk): the choice holds for this run,
// the operator is told that the file was not written and the stored file stays as it was;
// once the disk takes writes again, the same OK stores the choice.
TEST_F(LaunchersTest, SystemSettingsThatCannotBeStoredAreTold) {
    config([](EncryptIniFile& c) {
        c.writeBool(QStringLiteral("IPCard"), QStringLiteral("UseNetOrCom"), true);
    });
    MainWindow w;
    w.context().services().codecDialogs = std::make_unique<AnsweredSystemSet>();
    WindowLaunchers launchers(w);
    const QString file = w.context().config().fileName();
    ASSERT_TRUE(w.context().config().updateFile());
    const QByteArray before = root.read(QStringLiteral("Config/Config.ini"));
    const qsizetype shown = prompts.summary().size();

    test::FullDisk full(root.file(QStringLiteral("Config")));
    w.action(QStringLiteral("actSystemSet"))->trigger();
    EXPECT_EQ(prompts.summary().mid(shown),
              QStringList{QStringLiteral("E:") + fileNotWrittenText(file)});
    EXPECT_FALSE(w.context().options().useNetOrCom);
    EXPECT_EQ(root.read(QStringLiteral("Config/Config.ini")), before);

    full.lift();
    w.action(QStringLiteral("actSystemSet"))->trigger();
    EXPECT_EQ(prompts.summary().size(), shown + 1);
    EXPECT_FALSE(storedConfig().readBool(QStringLiteral("IPCard"), QStringLiteral("UseNetOrCom"),
                                         true));
}

TEST_F(LaunchersTest, ControlF2OnlyForAdministratorsOfEditionsThatHideTheCombination) {
    edition([](OEMConfig& e) { e.hideCombSetup = true; });
    MainWindow w;
    WindowLaunchers launchers(w);
    int combinations = 0;
    w.actions().setHandler(QStringLiteral("actSetupComb"), [&combinations] { ++combinations; });
    setUser(1);
    w.action(QStringLiteral("actF2"))->trigger();
    EXPECT_EQ(combinations, 0);
    setUser(0);
    w.action(QStringLiteral("actF2"))->trigger();
    EXPECT_EQ(combinations, 1);
}

// The snapshot check against the controller emulator, answering and silent: the question
// goes out, the window's timer keeps ticking, the device manager's window-thread waits stay
// as they were, the answer arrives in the completion; a receiver gone mid-check gets none.
class SnapshotCheckTest : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        settings->ctl.netSelect = true;
        magr->setActive(true);
        ASSERT_TRUE(magr->connectNet(0, settings->ctl.remotePort, settings->ctl.forwardPort,
                                     settings->ctl.netIP, false));
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
        ticker.start();
    }
    int rbp0Frames() const {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames())
            n += f.contains("rbp0") ? 1 : 0;
        return n;
    }

    QTimer ticker;
    int ticks = 0;
};

TEST_F(SnapshotCheckTest, TheControllerIsAskedWithoutTheWindowWaiting) {
    struct Case {
        const char* name;
        bool silent;
        bool possible;
    };
    for (const Case& c : {Case{"answering", false, true}, Case{"silent", true, false}}) {
        SCOPED_TRACE(c.name);
        if (c.silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        const int waits = magr->ownerThreadWaits();
        const int asked = rbp0Frames();
        QObject receiver;
        std::optional<bool> answer;
        askSnapshotPossible(*magr, &receiver, [&answer](bool possible) { answer = possible; });
        EXPECT_FALSE(answer);
        ticks = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
        if (c.silent) {
            EXPECT_GE(ticks, 20) << "the window's timer stopped while the controller was silent";
        }
        EXPECT_EQ(*answer, c.possible);
        EXPECT_EQ(rbp0Frames(), asked + 1);
        EXPECT_EQ(magr->ownerThreadWaits(), waits) << "the window's thread waited";
    }
}

TEST_F(SnapshotCheckTest, AReceiverGoneMidCheckGetsNoAnswer) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    const int asked = rbp0Frames();
    auto receiver = std::make_unique<QObject>();
    bool answered = false;
    askSnapshotPossible(*magr, receiver.get(), [&answered](bool) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return rbp0Frames() > asked; }, 60000));
    receiver.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !magr->jobs().busy(); }, 60000));
    QTest::qWait(100);
    EXPECT_FALSE(answered);
}

// Both syncs replace the console's accounts: neither opens for a super or a normal user
// (the plain one once did), whichever way its action is reached.
TEST_F(LaunchersTest, BothSyncsNeedAnAdministrator) {
    MainWindow w;
    auto* backup = new LaterBackup;
    w.context().services().backup.reset(backup);
    WindowLaunchers launchers(w);
    for (const char* action : {"btnDataSync", "btnAdvanceSync"}) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(action) + " as mode " + std::to_string(mode));
            setUser(mode);
            const qsizetype before = prompts.summary().size();
            w.action(QString::fromLatin1(action))->trigger();
            EXPECT_EQ(prompts.summary().mid(before),
                      QStringList{"E:你的权限不够，只有管理员才可以进行本项操作！"});
            EXPECT_EQ(backup->syncForms, 0);
        }
    }
    setUser(0);
    w.action(QStringLiteral("btnDataSync"))->trigger();
    EXPECT_EQ(backup->syncForms, 1);
}

TEST_F(LaunchersTest, MonitorOpensForAdministratorsAndItsStopBoxHoldsTheStatusPoll) {
    MainWindow w;
    WindowLaunchers launchers(w);
    QTimer* poll = w.timer(QStringLiteral("tmrInputStatus"));
    ASSERT_NE(poll, nullptr);
    poll->start();
    setUser(1);
    w.action(QStringLiteral("actMonitor"))->trigger();
    EXPECT_EQ(comMonitorForm(), nullptr);
    EXPECT_EQ(prompts.summary(), QStringList{"E:你的权限不够，只有管理员才可以进行本项操作！"});

    setUser(0);
    w.action(QStringLiteral("actMonitor"))->trigger();
    ComMonitorForm* monitor = comMonitorForm();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(monitor->isModal());
    monitor->chkStopTimer->setChecked(true);
    EXPECT_FALSE(poll->isActive());
    monitor->chkStopTimer->setChecked(false);
    EXPECT_TRUE(poll->isActive());
    // A second press shows the same window.
    w.action(QStringLiteral("actMonitor"))->trigger();
    EXPECT_EQ(comMonitorForm(), monitor);
    delete monitor;
}

// Each launcher's own refusal is the rights table's: for every action the launchers handle,
// every kind of user gets the rights error exactly when the table refuses him the action (the
// table the window hides entries by and the remote service follows).
TEST_F(LaunchersTest, EveryLauncherRefusesExactlyWhomTheRightsTableRefuses) {
    edition([](OEMConfig& e) { e.hideCombSetup = true; });
    const QString rightsError = QStringLiteral("E:你的权限不够，只有管理员才可以进行本项操作！");
    for (const test::UserKind& kind : test::kUserKinds) {
        const test::WithEditionOf permits(kind);
        setUser(kind.mode);
        MainWindow w;
        WindowLaunchers launchers(w);
        ASSERT_GT(launchers.wiredActions().size(), 10);
        for (const QString& name : launchers.wiredActions()) {
            SCOPED_TRACE(name.toStdString() + " as " + kind.name);
            const qsizetype before = prompts.summary().size();
            w.action(name)->trigger();
            const bool refused = prompts.summary().mid(before).contains(rightsError);
            EXPECT_EQ(refused, !mayUse(name, currentUserRights()).value_or(true));
            delete comMonitorForm();
        }
    }
}

// The monitor sends a typed frame for a wall through the walls' runtimes. It is the
// administrator's wherever it is reached: a monitor left open sends only while an
// administrator is logged in; for anyone else nothing reaches a device and the list shows the
// frame refused, with the reason.
TEST_F(LaunchersTest, MonitorSendsWallFramesThroughTheWallRuntimesForAnAdministratorOnly) {
    edition([](OEMConfig& e) { e.supportLargeScr = true; });
    MainWindow w;
    WindowLaunchers launchers(w);
    QStringList walls;
    launchers.setWallSender([&walls](ComType kind, const QByteArray& bytes) -> std::optional<int> {
        walls << QString::number(toIndex(kind)) + u' ' + QString::fromLatin1(bytes.toHex(' '));
        return 1;
    });
    setUser(0);
    w.action(QStringLiteral("actMonitor"))->trigger();
    ComMonitorForm* monitor = comMonitorForm();
    ASSERT_NE(monitor, nullptr);
    monitor->cbbType->setCurrentIndex(toIndex(ComType::ctLargeScr3));
    monitor->cbbData->setEditText(QStringLiteral("A1 b2"));
    monitor->btnSend->click();
    EXPECT_EQ(walls, QStringList{"19 a1 b2"});

    const auto refusals = [] {
        int n = 0;
        for (const MonitorRecord& r : monitorDataList().records())
            n += r.portText == rightsErrorText();
        return n;
    };
    for (const int mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        setUser(mode);
        const int refusedBefore = refusals();
        walls.clear();
        monitor->cbbData->setEditText(QStringLiteral("C3"));
        EXPECT_EQ(monitor->sendTyped(), mode == 0);
        EXPECT_EQ(walls, mode == 0 ? QStringList{"19 c3"} : QStringList{});
        EXPECT_EQ(refusals(), refusedBefore + (mode == 0 ? 0 : 1));
    }
    delete monitor;
}

TEST(Restart, ReleasesTheLinksBeforeTheNewProcessStartsAndAlwaysEnds) {
    QStringList calls;
    RestartSteps steps;
    steps.releaseLinks = [&calls] { calls << QStringLiteral("release"); };
    steps.startNew = [&calls] {
        calls << QStringLiteral("start");
        return false;
    };
    steps.reportFailure = [&calls] { calls << QStringLiteral("report"); };
    steps.terminate = [&calls] { calls << QStringLiteral("end"); };
    restartApplication(steps);
    EXPECT_EQ(calls, (QStringList{"release", "start", "report", "end"}));

    calls.clear();
    steps.releaseLinks = [&calls] {
        calls << QStringLiteral("release");
        throw std::runtime_error("port busy");
    };
    steps.startNew = [&calls] {
        calls << QStringLiteral("start");
        return true;
    };
    restartApplication(steps);
    EXPECT_EQ(calls, (QStringList{"release", "start", "end"}));
}

}  // namespace
}  // namespace vx
