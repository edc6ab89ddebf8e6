// The live-view map window: cameras and markers from the placement file, the hooks and the
// poll, live video through the camera plug-ins into small and arranged panels, and closing.
#include "maps/web/map_gis_form.h"

#include "codecs/localvideo/fake_camera_plugin.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/plugins/play_state_watch.h"
#include "maps/layouts/design_panel.h"
#include "maps/layouts/panel_area.h"
#include "maps/web/camera_placements.h"
#include "maps/web/fake_map_page.h"
#include "maps/web/map_poller.h"
#include "maps/web/map_status_bar.h"
#include "maps/web/stub_map_page.h"
#include "maps/web/web_map_texts.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <atomic>
#include <latch>
#include <QWindow>
#include <QRegularExpression>
#include <memory>
#include <string>
#include <vector>

using namespace vx;
using namespace vx::maps;
using vx::maps::fakes::FakeMapPage;

using vx::codecs::test::FakeCamera;
using vx::codecs::test::FakeCameraPlugin;
using vx::codecs::test::FakePluginList;

struct LiveView : ::testing::Test {
    vx::test::TempDataRoot root;
    std::shared_ptr<vx::test::RecordingPrompts> prompts = std::make_shared<vx::test::RecordingPrompts>();
    std::shared_ptr<PromptService> previous;
    FakePluginList plugins;
    FakeCameraPlugin* hk = plugins.add(u"HKNetSDK");
    FakeMapPage* page = nullptr;
    std::unique_ptr<MapGisForm> form;

    void SetUp() override {
        previous = setPromptService(prompts);
        root.write(QStringLiteral("WebGIS/baiduMap.dat"), stubMapPageTemplate());
        ASSERT_TRUE(writeCameraPlacements(
            {{QStringLiteral("10.0.0.1"), QStringLiteral("东门"), QStringLiteral("116.4"),
              QStringLiteral("39.9"), QStringLiteral("HKNetSDK"), QStringLiteral("8000"),
              QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("百度"), QString()},
             {QStringLiteral("10.0.0.2"), QStringLiteral("东门"), QStringLiteral("116.5"),
              QStringLiteral("39.8"), QStringLiteral("HKNetSDK"), {}, {}, {}, {}, {}},
             {QStringLiteral("10.0.0.3"), QStringLiteral("西门"), QStringLiteral("116.6"),
              QStringLiteral("39.7"), QStringLiteral("DHNetSDK"), {}, {}, {}, {}, {}}}));
    }
    void TearDown() override {
        form.reset();
        setPromptService(previous);
    }
    void open(bool locPlay = true) {
        MapGisForm::Context c;
        c.plugins = &plugins;
        c.supportLocPlay = locPlay;
        c.pageFactory = fakes::fakeMapPageFactory(&page);
        form = std::make_unique<MapGisForm>(c);
        ASSERT_TRUE(vx::test::pumpUntil([&] { return form->hooked(); }, 10000));
    }
    FakeCamera* player(int i) { return hk->camera(i); }
};


TEST_F(LiveView, MarkersOfEveryCameraLastFirstAndHooksOnlyWithAllFourElements) {
    open();
    ASSERT_EQ(form->cameras().size(), 3);
    EXPECT_EQ(form->cameras()[0].channel, 1);
    EXPECT_EQ(form->cameras()[2].channel, 0);
    const QString page0 = QString::fromUtf8(page->pages.at(0));
    const qsizetype west = page0.indexOf(QStringLiteral("\"西门\""));
    const qsizetype east = page0.indexOf(QStringLiteral("addMarker(116.4"));
    EXPECT_TRUE(west > 0 && east > west);
    EXPECT_TRUE(page0.contains(QStringLiteral("showSet=false")));
    EXPECT_NE(form->poller(), nullptr);
    EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("地图加载完毕！"));

    // A page without "ondragging": loaded, but no hooks and no poll.
    MapGisForm::Context c;
    c.pageFactory = [](QWidget* parent) -> MapPageHost* {
        auto* p = new FakeMapPage(parent);
        p->hooked = {QStringLiteral("clickedmarkName"), QStringLiteral("ondragstart"), QStringLiteral("ondragend")};
        return p;
    };
    MapGisForm partial(c);
    vx::test::pumpUntil([&] { return partial.statusBar()->panel(3) == QStringLiteral("地图加载完毕！"); }, 10000);
    EXPECT_FALSE(partial.hooked());
    EXPECT_EQ(partial.poller(), nullptr);
}

TEST_F(LiveView, PollShowsPointerAndMarkerAndStopsWhenHidden) {
    open();
    form->showPageValues({{QStringLiteral("jingdutemp"), QStringLiteral("1")},
                          {QStringLiteral("weidutemp"), QStringLiteral("2")},
                          {QStringLiteral("clickedmarkName"), QString()},
                          {QStringLiteral("jingdu"), QStringLiteral("3")},
                          {QStringLiteral("weidu"), QStringLiteral("4")}});
    EXPECT_EQ(form->statusBar()->panel(1), QStringLiteral("当前：经度(lng)：1  纬度(lat)：2"));
    EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("地图加载完毕！"));
    form->showPageValues({{QStringLiteral("clickedmarkName"), QStringLiteral("东门")},
                          {QStringLiteral("jingdu"), QStringLiteral("3")},
                          {QStringLiteral("weidu"), QStringLiteral("4")}});
    EXPECT_EQ(form->statusBar()->panel(2), QStringLiteral("东门"));
    EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("点击：经度(lng)：3  纬度(lat)：4"));
    form->show();
    EXPECT_TRUE(form->poller()->timerActive());
    form->hide();
    EXPECT_FALSE(form->poller()->timerActive());

    // Page errors: every one logged, one box.
    Q_EMIT page->pageError(QStringLiteral("e1"));
    Q_EMIT page->pageError(QStringLiteral("e2"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("地图页面出错：e1")});
    EXPECT_TRUE(form->logText().contains(QStringLiteral("地图页面出错：e2")));
}

TEST_F(LiveView, MarkerClickOpensASmallPanelAtTheMarkerPlayingTheFirstCameraOfThatName) {
    open();
    form->markerClicked(QStringLiteral("东门"), QPoint(10, 20));
    // The log shows the name and the pointer's position on lines of their own.
    const QStringList lines = form->logText().split(QRegularExpression(QStringLiteral("[\r\n\x2029]")));
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[lines.size() - 3].endsWith(QStringLiteral(" 点击标注：东门")));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral(" X: 10"));
    EXPECT_EQ(lines.last(), QStringLiteral(" Y: 20"));
    EXPECT_EQ(form->markerMenu()->actions().last()->text(), QStringLiteral("查看摆放点“东门”直播图像"));
    form->markerMenu()->hide();
    page->pixelText = QStringLiteral("120,250");
    form->openSmallPanel();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return form->smallPanels().size() == 1; }, 10000));
    ASSERT_EQ(page->pixelAsked.size(), 1);
    EXPECT_EQ(page->pixelAsked[0], std::make_pair(116.4, 39.9));
    DesignPanel* small = form->smallPanels()[0];
    EXPECT_EQ(small->pos(), page->widget()->mapTo(form.get(), QPoint(120, 250)));
    EXPECT_EQ(small->size(), QSize(100, 80));
    ASSERT_EQ(hk->players.size(), 1u);
    EXPECT_EQ(player(0)->ip, u"10.0.0.1");
    EXPECT_EQ(player(0)->port, u"8000");
    EXPECT_EQ(player(0)->channel, 1);
    EXPECT_EQ(player(0)->calls, (QStringList{QStringLiteral("login"), QStringLiteral("startPlay")}));
    EXPECT_EQ(player(0)->window, std::uintptr_t(small->videoSurface()->winId()));
    EXPECT_EQ(small->placementName, QStringLiteral("东门"));
    EXPECT_EQ(form->cameras()[0].loginHandle, 7);

    // Dragging the map moves the panel with its marker.
    page->pixelText = QStringLiteral("200,100");
    form->followMap(QStringLiteral("OnDragging ::: "));
    EXPECT_TRUE(vx::test::pumpUntil(
        [&] { return small->pos() == page->widget()->mapTo(form.get(), QPoint(200, 100)); }, 10000));
    EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("OnDragging ::: "));

    // "0,250" puts the panel at the pointer instead; a failing login removes panel and player.
    hk->nextFailsLogin = true;
    page->pixelText = QStringLiteral("0,250");
    form->openSmallPanel();
    vx::test::pumpUntil([&] { return prompts->requests.size() == 1; }, 10000);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("登录设备失败!")});
    EXPECT_EQ(form->smallPanels().size(), 1u);
    EXPECT_EQ(hk->players.size(), 1u);

    // "关闭窗口" on the small panel stops its player and frees it.
    form->closePanel(small);
    EXPECT_TRUE(form->smallPanels().empty());
    EXPECT_TRUE(hk->players.empty());
}

// A plug-in player draws into the small panel's native window. Making that window native
// makes the form's other children (the map's splitter among them) native windows too, created
// after the panel's and so above it: the panel's window must go back on top, or the map covers
// the picture.
TEST_F(LiveView, TheSmallPanelAPlayerDrawsIntoLiesAboveTheMapsNativeWindows) {
    open();
    form->show();
    form->markerClicked(QStringLiteral("东门"), QPoint(10, 20));
    form->markerMenu()->hide();
    page->pixelText = QStringLiteral("120,250");
    form->openSmallPanel();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return form->smallPanels().size() == 1; }, 10000));
    DesignPanel* small = form->smallPanels()[0];
    QWidget* surface = small->videoSurface();
    ASSERT_EQ(hk->players.size(), 1u);
    EXPECT_NE(surface->internalWinId(), WId(0));
    EXPECT_EQ(player(0)->window, std::uintptr_t(surface->internalWinId()));
    EXPECT_TRUE(surface->isVisible());
    EXPECT_FALSE(surface->size().isEmpty());
    EXPECT_TRUE(form->rect().contains(small->geometry()));

    const auto topChildWindow = [&]() -> QWindow* {
        QWindow* top = nullptr;
        for (QObject* o : form->windowHandle()->children()) {
            if (auto* w = qobject_cast<QWindow*>(o))
                top = w;
        }
        return top;
    };
    ASSERT_NE(small->windowHandle(), nullptr);
    EXPECT_EQ(topChildWindow(), small->windowHandle());

    // A second panel goes on top; "窗口置前" brings the first back.
    page->pixelText = QStringLiteral("300,250");
    form->openSmallPanel();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return form->smallPanels().size() == 2; }, 10000));
    EXPECT_EQ(topChildWindow(), form->smallPanels()[1]->windowHandle());
    form->bringToFront(small);
    EXPECT_EQ(topChildWindow(), small->windowHandle());
}

TEST_F(LiveView, PanelAreaTakesTheFreePanelOrAsksForTheSelectedOne) {
    open();
    const std::vector<DesignPanel*>& panels = form->panelArea()->panels();
    ASSERT_FALSE(panels.empty());
    form->openRealPlayInPanel(QStringLiteral("nobody"));
    EXPECT_TRUE(hk->players.empty());
    form->openRealPlayInPanel(QStringLiteral("东门"));
    EXPECT_EQ(panels[0]->placementName, QStringLiteral("东门"));
    form->openRealPlayInPanel(QStringLiteral("西门"));
    // "西门" is a Dahua camera and there is no such plug-in: told and logged, nothing plays.
    EXPECT_TRUE(form->logText().contains(QStringLiteral("DHNetSDK")));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("没有找到设备厂家“DHNetSDK”的插件，无法打开直播。")});
    EXPECT_EQ(hk->players.size(), 1u);

    form->panelArea()->selectPanel(0);
    prompts->answers = {PromptButton::Yes};
    form->openRealPlayInPanel(QStringLiteral("东门"));  // the same placement: nothing changes
    EXPECT_EQ(prompts->requests.size(), 2u);
    EXPECT_EQ(hk->players.size(), 1u);
    prompts->answers = {PromptButton::No};
    form->openRealPlayInPanel(QStringLiteral("东门"));
    EXPECT_EQ(hk->players.size(), 1u);

    form->closePreview(panels[0]);
    EXPECT_TRUE(panels[0]->placementName.isEmpty());
    EXPECT_TRUE(hk->players.empty());
}

TEST_F(LiveView, ClosingStopsEveryPlayerAndTheEditionFlagGuardsPlaying) {
    open();
    form->openRealPlayInPanel(QStringLiteral("东门"));
    page->pixelText = QStringLiteral("50,60");
    form->markerClicked(QStringLiteral("东门"), QPoint(1, 1));
    form->markerMenu()->hide();
    form->openSmallPanel();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return hk->players.size() == 2; }, 10000));
    form.reset();
    EXPECT_TRUE(hk->players.empty());

    open(false);
    form->openRealPlayInPanel(QStringLiteral("东门"));
    EXPECT_TRUE(hk->players.empty());
    EXPECT_TRUE(form->logText().contains(QStringLiteral("当前版本不支持本地直播。")));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("当前版本不支持本地直播。")});
}

// A small live panel that cannot play (no plug-in for the camera's maker, or an edition
// without local live view) does not stay on the map empty: it goes, and the reason is shown
// besides being logged.
TEST_F(LiveView, ASmallPanelWithoutPlugInGoesAndSaysWhy) {
    const struct {
        const char* camera;
        bool locPlay;
        const char* told;
    } cases[] = {
        {"西门", true, "没有找到设备厂家“DHNetSDK”的插件，无法打开直播。"},
        {"东门", false, "当前版本不支持本地直播。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera);
        prompts->requests.clear();
        open(c.locPlay);
        form->markerClicked(QString::fromUtf8(c.camera), QPoint(10, 20));
        form->markerMenu()->hide();
        page->pixelText = QStringLiteral("120,250");
        form->openSmallPanel();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return !prompts->requests.empty(); }, 10000));
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_TRUE(form->smallPanels().empty());
        EXPECT_TRUE(form->logText().contains(QString::fromUtf8(c.told)));
        EXPECT_TRUE(hk->players.empty());
    }
}

TEST_F(LiveView, OpensBeforeTheFilesAreReadAndPutsTheMarkersUpWhenTheyAre) {
    for (const bool closedEarly : {false, true}) {
        SCOPED_TRACE(closedEarly ? "closed early" : "left open");
        std::latch go{1};
        std::atomic<int> ended{0};
        MapGisForm::Context c;
        c.plugins = &plugins;
        c.pageFactory = fakes::fakeMapPageFactory(&page);
        c.loader = [&](const WebMapFileWants& wants) {
            go.wait();
            WebMapFiles files = readWebMapFiles(wants);
            ++ended;
            return files;
        };
        form = std::make_unique<MapGisForm>(c);
        EXPECT_TRUE(form->loading());
        EXPECT_TRUE(form->cameras().isEmpty());
        EXPECT_TRUE(page->pages.isEmpty());
        EXPECT_EQ(form->statusBar()->panel(3), QStringLiteral("正在读取地图页面和摄像机摆放文件，请稍候..."));
        if (closedEarly)
            form->close();
        go.count_down();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return ended.load() == 1; }, 30000));
        if (closedEarly) {
            vx::test::pumpUntil([] { return false; }, 100);
            EXPECT_TRUE(form->cameras().isEmpty());
            EXPECT_TRUE(page->pages.isEmpty());
            continue;
        }
        ASSERT_TRUE(vx::test::pumpUntil([&] { return form->hooked(); }, 30000));
        EXPECT_FALSE(form->loading());
        EXPECT_EQ(form->cameras().size(), 3);
        ASSERT_EQ(page->pages.size(), 1);
        EXPECT_TRUE(page->pages[0].contains("addMarker"));
    }
}

// A player that tells how its stream goes (the play state interface) is read while it plays:
// a stream that stops or fails is told on the map's status line and in its log, once, naming
// the placement, the camera and the plug-in's reason (no box: nobody asked for anything); it
// is cleared when the stream plays again or its panel closes. With several streams down the
// line shows the latest still down.
TEST_F(LiveView, AStreamThatStopsIsToldInTheMapAndClearedWhenItPlaysAgain) {
    hk->nextTellsState = true;
    FakeCameraPlugin* dh = plugins.add(u"DHNetSDK");
    dh->nextTellsState = true;
    open();
    PlayStateWatch* watch = form->streamWatch();
    EXPECT_FALSE(watch->active());  // nothing is read while nothing plays
    form->markerClicked(QStringLiteral("东门"), QPoint(10, 20));
    form->markerMenu()->hide();
    page->pixelText = QStringLiteral("120,250");
    form->openSmallPanel();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return form->smallPanels().size() == 1; }, 10000));
    ASSERT_EQ(hk->players.size(), 1u);
    FakeCamera* east = player(0);
    EXPECT_TRUE(watch->active());
    const auto line = [&] { return form->statusBar()->panel(0); };
    const QString back = QStringLiteral("摆放点“东门”(10.0.0.1) 的视频流已恢复。");

    watch->readStates();  // started, no picture yet: nothing to tell
    EXPECT_TRUE(line().isEmpty());
    EXPECT_FALSE(form->logText().contains(back));

    // A text too long for the line is cut at a word's end, the whole text in its tool tip.
    const struct {
        std::int32_t state;
        const char16_t* reason;
        const char* told;
        bool cut;
    } cases[] = {
        {kPlayStopped, u"no picture for 3 s", "摆放点“东门”(10.0.0.1) 的视频流已中断：no picture for 3 s", false},
        {kPlayFailed, u"cannot open rtsp://10.0.0.1:8000", "摆放点“东门”(10.0.0.1) 的视频流无法播放：cannot open rtsp://10.0.0.1:8000", false},
        {kPlayStopped, u"", "摆放点“东门”(10.0.0.1) 的视频流已中断：插件没有说明原因", false},
        {kPlayStopped, u"the stream broke off after the camera stopped sending pictures for longer than its time-out allows",
         "摆放点“东门”(10.0.0.1) 的视频流已中断：the stream broke off after the camera stopped sending pictures for longer than its time-out allows", true},
    };
    int backs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        const QString told = QString::fromUtf8(c.told);
        east->playState = kPlayPlaying;
        east->playReason.clear();
        watch->readStates();
        east->playState = c.state;
        east->playReason = c.reason;
        // The watch's own timer reads it.
        ASSERT_TRUE(vx::test::pumpUntil([&] { return line() == told; }, 10000));
        const QLabel* shown = form->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
        EXPECT_EQ(shown->toolTip(), told);
        if (c.cut) {
            ASSERT_TRUE(shown->text().endsWith(QChar(0x2026))) << shown->text().toStdString();
            EXPECT_TRUE(told.startsWith(shown->text().chopped(1)));
            EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->maximumWidth());
        } else {
            EXPECT_EQ(shown->text(), told);
        }
        east->playReason += u" again";  // a player trying again with another reason
        watch->readStates();
        EXPECT_EQ(form->logText().count(told), 1);  // told once
        EXPECT_EQ(line(), told);
        east->playState = kPlayStarting;  // trying again: still down
        watch->readStates();
        EXPECT_EQ(line(), told);
        east->playState = kPlayPlaying;
        watch->readStates();
        EXPECT_TRUE(line().isEmpty());
        EXPECT_EQ(form->logText().count(back), ++backs);
    }

    // A second stream down, then the first: the line shows the latest, then the other one.
    form->openRealPlayInPanel(QStringLiteral("西门"));
    ASSERT_EQ(dh->players.size(), 1u);
    FakeCamera* west = dh->camera(0);
    west->playState = kPlayStopped;
    west->playReason = u"w";
    east->playState = kPlayStopped;
    east->playReason = u"e";
    watch->readStates();
    const QString westDown = QStringLiteral("摆放点“西门”(10.0.0.3) 的视频流已中断：w");
    const QString eastDown = QStringLiteral("摆放点“东门”(10.0.0.1) 的视频流已中断：e");
    EXPECT_TRUE(line() == westDown || line() == eastDown);
    east->playState = kPlayPlaying;
    watch->readStates();
    EXPECT_EQ(line(), westDown);
    east->playState = kPlayFailed;
    watch->readStates();
    EXPECT_EQ(line(), QStringLiteral("摆放点“东门”(10.0.0.1) 的视频流无法播放：e"));
    // Closing a stream that is down clears what was told of it; the last one closed stops the
    // reading.
    form->closePanel(form->smallPanels()[0]);
    EXPECT_EQ(line(), westDown);
    form->closePreview(form->panelArea()->panels()[0]);
    EXPECT_TRUE(line().isEmpty());
    EXPECT_FALSE(watch->active());
    EXPECT_TRUE(hk->players.empty());
    EXPECT_TRUE(dh->players.empty());
    EXPECT_TRUE(prompts->requests.empty());
}

// A plug-in built before the play state interface: its players are shown as before (not read,
// nothing on the status line), and the map says once per plug-in that it cannot tell a
// stopped stream.
TEST_F(LiveView, APlayerThatCannotTellItsStreamIsShownAsBeforeAndTheMapSaysSoOnce) {
    open();
    form->openRealPlayInPanel(QStringLiteral("东门"));
    form->openRealPlayInPanel(QStringLiteral("东门"));
    ASSERT_EQ(hk->players.size(), 2u);
    EXPECT_EQ(player(1)->calls, (QStringList{QStringLiteral("login"), QStringLiteral("startPlay")}));
    EXPECT_FALSE(form->streamWatch()->active());
    player(0)->playState = kPlayStopped;
    form->streamWatch()->readStates();
    EXPECT_EQ(player(0)->stateReads, 0);
    EXPECT_TRUE(form->statusBar()->panel(0).isEmpty());
    EXPECT_EQ(form->logText().count(QStringLiteral("插件“HKNetSDK”不能报告视频流中断")), 1);
    EXPECT_TRUE(prompts->requests.empty());
}

// A player removed behind the map's back (closing every local player removes the players of
// every plug-in) is not read any more, and what was told of it goes.
TEST_F(LiveView, APlayerRemovedElsewhereIsNotReadAndWhatWasToldOfItGoes) {
    hk->nextTellsState = true;
    open();
    form->openRealPlayInPanel(QStringLiteral("东门"));
    ASSERT_EQ(hk->players.size(), 1u);
    player(0)->playState = kPlayStopped;
    form->streamWatch()->readStates();
    EXPECT_FALSE(form->statusBar()->panel(0).isEmpty());
    hk->deletePlayer(0);
    form->streamWatch()->readStates();
    EXPECT_TRUE(form->statusBar()->panel(0).isEmpty());
    EXPECT_FALSE(form->streamWatch()->active());
}

// A stream told down stays on the status line in the language the operator switches to.
TEST_F(LiveView, AStreamToldDownFollowsTheLanguage) {
    hk->nextTellsState = true;
    open();
    form->show();
    form->openRealPlayInPanel(QStringLiteral("东门"));
    ASSERT_EQ(hk->players.size(), 1u);
    player(0)->playState = kPlayStopped;
    player(0)->playReason = u"r";
    form->streamWatch()->readStates();
    const QString chinese = QStringLiteral("摆放点“东门”(10.0.0.1) 的视频流已中断：r");
    EXPECT_EQ(form->statusBar()->panel(0), chinese);
    resourceTexts().translate([](const QString& name) -> QString {
        for (const TranslatedText& t : webMapTexts()) {
            if (name == QLatin1String(t.name))
                return QString::fromUtf8(t.english);
        }
        return {};
    });
    form->hide();
    form->show();  // a form takes the current language when shown
    EXPECT_EQ(form->statusBar()->panel(0),
              QStringLiteral("The video of placement \"东门\" (10.0.0.1) stopped: r"));
    resourceTexts().reset();
    form->hide();
    form->show();
    EXPECT_EQ(form->statusBar()->panel(0), chinese);
}

// The console's action builds the window in one turn of the event loop and shows it in the
// next; a window whose parent went before that turn is never shown.
TEST_F(LiveView, TheActionShowsTheWindowOnTheTurnAfterItIsBuilt) {
    const auto shownForms = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<MapGisForm*>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    for (const bool parentGoes : {false, true}) {
        SCOPED_TRACE(parentGoes ? "parent gone first" : "shown");
        auto parent = std::make_unique<QWidget>();
        MapGisForm::Context c;
        c.pageFactory = fakes::fakeMapPageFactory(&page);
        EXPECT_FALSE(showMapGisForm(0, c, parent.get()));
        auto* built = parent->findChild<MapGisForm*>();
        ASSERT_NE(built, nullptr);
        EXPECT_FALSE(built->isVisible());
        if (parentGoes) {
            parent.reset();
            vx::test::pumpUntil([] { return false; }, 200);
            EXPECT_EQ(shownForms(), 0);
            continue;
        }
        ASSERT_TRUE(vx::test::pumpUntil([&] { return built->isVisible(); }, 10000));
        EXPECT_EQ(shownForms(), 1);
        built->close();
    }
}
