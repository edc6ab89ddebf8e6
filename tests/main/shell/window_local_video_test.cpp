// The local live view in the main window: the two work modes swap the wall tabs and the split
// video window; the PTZ panel steers the camera of a wall window whose input a stream media
// server feeds (the emulator sees the frames) and leaves other inputs alone; the joystick
// reaches wall windows without changing the operator's selection; a camera that cannot play
// says so and leaves its pane idle.

#include "main/shell/window_local_video.h"

#include "codecs/localvideo/local_video_view.h"
#include "codecs/localvideo/localvideo_texts.h"
#include "foundation/delphi/format_text.h"
#include "main/services/codec_services.h"
#include "codecs/localvideo/ptz_control.h"
#include "codecs/localvideo/ptz_panel.h"
#include "codecs/media/media_server_fixture.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/panel/decoder_source_panel.h"
#include "codecs/sources/dec_source.h"
#include "foundation/config/oem_config.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/free_input_search.h"
#include "main/channels/source_captions.h"
#include "main/connection/controller_connection.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/ribbon_widget.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_decoders.h"
#include "main/shell/window_periphery.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"
#include "main/video/mz_video_window.h"
#include "main/wallops/wall_operations.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace vx {
namespace {

const QString kNowhereId = QStringLiteral("{0B000000-0000-4000-8000-000000000001}");

class WindowLocalVideoTest : public test::UnlinkedWindowFixture {
protected:
    void SetUp() override {
        UnlinkedWindowFixture::SetUp();
        edition([](OEMConfig& e) {
            e.supportDecoder = true;
            e.supportLocPlay = true;
        });
        userMgr().CurrentUserMode = 0;
        MainServices s;
        addDecoderCatalogue(s);
        w = std::make_unique<MainWindow>(std::move(s));
        connection = std::make_unique<WindowConnection>(*w, *magr, ConnectionOptions{});
        wallOps = std::make_unique<WindowWallOps>(*w, *magr, connection->connection().info());
        sources = std::make_unique<WindowSourcePanels>(*w, *magr, *connection, *wallOps);
        w->context().openDeviceData();
        periphery = std::make_unique<WindowPeriphery>(*w, *magr, sources.get());

        codecs::DecSourceMgr& m = decoderCatalogue(w->context().services())->catalogue();
        auto nowhere = std::make_unique<codecs::DecSource>(kNowhereId);
        nowhere->ip = QStringLiteral("rtsp://127.0.0.1:1/none");
        nowhere->setDispName(QStringLiteral("Nowhere"));
        m.localNode.sources = {m.localSources.add(std::move(nowhere))};
        decoders = std::make_unique<WindowDecoders>(*w, *magr, *connection, *wallOps, sources.get());
        video = new MZVideoWindow(w.get());
        local = std::make_unique<WindowLocalVideo>(*w, *magr, *video, wallOps->operations(),
                                                   *decoders, *periphery);
    }
    void TearDown() override {
        local.reset();
        decoders.reset();
        periphery.reset();
        sources.reset();
        wallOps.reset();
        connection.reset();
        w.reset();
        UnlinkedWindowFixture::TearDown();
    }
    // Input 7 fed by the first stream media server's third output, and input 8 (HDMI) not.
    void addInputsFedAndNot() {
        ChannelList& list = w->context().channels();
        ChannelData& fed = test::addEntry(list, {7, 0, SignalType::SDI, 1});
        fed.inMapDev = 2;
        fed.inMapStrmMediaServer = 0;
        fed.inMapPort = 3;
        test::addEntry(list, {8, 0, SignalType::HDMI, 1});
        list.rebuildValidChannels();
    }
    // A wall window of input 7 on the current canvas.
    WndObj* wallWindow(int id, int channel) {
        WndMgr* canvas = w->currentCanvas();
        WndObj* wnd = canvas->addWnd();
        wnd->wndId = id;
        wnd->channel = std::uint8_t(channel);
        wnd->activeSub = 2;
        return wnd;
    }

    std::unique_ptr<MainWindow> w;
    std::unique_ptr<WindowConnection> connection;
    std::unique_ptr<WindowWallOps> wallOps;
    std::unique_ptr<WindowSourcePanels> sources;
    std::unique_ptr<WindowPeriphery> periphery;
    std::unique_ptr<WindowDecoders> decoders;
    MZVideoWindow* video = nullptr;
    std::unique_ptr<WindowLocalVideo> local;
};

TEST_F(WindowLocalVideoTest, TheWorkModesSwapTheWallTabsAndTheVideoWindow) {
    QAction* wall = w->action(QStringLiteral("actMSCControl"));
    QAction* loc = w->action(QStringLiteral("actLocPlay"));
    ASSERT_TRUE(wall && loc);
    // The wall's ribbon bars go in the local view and come back after it.
    RibbonWidget* ribbon = w->ribbon();
    const QString tab = QStringLiteral("RibbonTab1");
    const QStringList wallBars{QStringLiteral("barWindow"), QStringLiteral("barWndOp"),
                               QStringLiteral("barScreen"), QStringLiteral("barSmallScr"),
                               QStringLiteral("barScene")};
    const auto shownBars = [&] {
        QStringList out;
        for (const QString& b : ribbon->barsOf(tab)) {
            if (ribbon->isBarVisible(tab, b))
                out << b;
        }
        return out;
    };
    const QStringList before = shownBars();
    ASSERT_TRUE(before.contains(QStringLiteral("barWindow")));
    ASSERT_TRUE(before.contains(QStringLiteral("barControls")));
    loc->trigger();
    EXPECT_EQ(local->mainWorkMode(), 1);
    QStringList expected = before;
    for (const QString& b : wallBars)
        expected.removeAll(b);
    EXPECT_EQ(shownBars(), expected);
    RibbonBarWidget* windowBar = ribbon->bar(tab, QStringLiteral("barWindow"));
    ASSERT_NE(windowBar, nullptr);
    windowBar->refresh();  // an action of the bar changing does not bring it back
    EXPECT_FALSE(windowBar->isVisibleTo(ribbon));
    EXPECT_TRUE(video->isVisibleTo(w.get()));
    EXPECT_FALSE(w->wallTabs()->isVisibleTo(w.get()));
    EXPECT_TRUE(loc->isChecked());
    EXPECT_FALSE(wall->isChecked());
    // A notice of the local view's camera control ...
    w->setStatusText(1, QStringLiteral("camera notice"));
    wall->trigger();
    EXPECT_EQ(local->mainWorkMode(), 0);
    // ... goes with the local view.
    EXPECT_EQ(w->statusText(1), QString());
    EXPECT_EQ(shownBars(), before);
    EXPECT_FALSE(video->isVisibleTo(w.get()));
    EXPECT_TRUE(w->wallTabs()->isVisibleTo(w.get()));
    EXPECT_TRUE(wall->isChecked());
    EXPECT_FALSE(loc->isChecked());
    ASSERT_NE(local->ptzPanel(), nullptr);
    ASSERT_NE(local->playbackPanel(), nullptr);
}

TEST_F(WindowLocalVideoTest, ACameraThatCannotPlaySaysSoAndThePaneStaysIdle) {
    codecs::DecoderSourcePanel* panel = decoders->panel();
    ASSERT_NE(panel, nullptr);
    QTreeWidget* tree = panel->DecTreeList;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    local->setMainWorkMode(1);
    ASSERT_TRUE(video->onVWDragDrop);
    ASSERT_TRUE(video->onGetDropSrc(video->getPanel(0), tree->viewport()));
    EXPECT_FALSE(video->onGetDropSrc(video->getPanel(0), w.get()));
    video->onVWDragDrop(video->getPanel(0), 0);
    EXPECT_FALSE(local->view().players().playerName(0).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown().empty(); }, 20000));
    EXPECT_TRUE(prompts.shown().back().text.contains(QLatin1String("rtsp://127.0.0.1:1/none")));
    EXPECT_TRUE(local->view().players().playerName(0).isEmpty());
}

TEST_F(WindowLocalVideoTest, ADoubleClickedCameraOpensInTheSelectedPane) {
    codecs::DecoderSourcePanel* panel = decoders->panel();
    ASSERT_NE(panel, nullptr);
    QTreeWidget* tree = panel->DecTreeList;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* camera = tree->topLevelItem(0);
    tree->setCurrentItem(camera);
    // In the wall view the local panes are left alone.
    Q_EMIT tree->itemDoubleClicked(camera, 0);
    EXPECT_TRUE(local->view().players().playerName(0).isEmpty());
    local->setMainWorkMode(1);
    video->paneClicked(*video->getPanel(2));  // what a click on the third pane does
    ASSERT_EQ(video->activeIndex(), 2);
    Q_EMIT tree->itemDoubleClicked(camera, 0);
    EXPECT_FALSE(local->view().players().playerName(2).isEmpty());
    EXPECT_TRUE(local->view().players().playerName(0).isEmpty());
    // The camera does not answer: told as for a dropped one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown().empty(); }, 20000));
    EXPECT_TRUE(prompts.shown().back().text.contains(QLatin1String("rtsp://127.0.0.1:1/none")));
}

TEST_F(WindowLocalVideoTest, PtzOfAServerFedWindowReachesTheServerAndOthersAreLeftAlone) {
    codecs::test::MediaServerOnThread server;
    StrmServerSources* servers = streamServerList(w->context().services());
    ASSERT_NE(servers, nullptr);
    codecs::StrmMediaSrvItem& item = servers->servers().add();
    item.serverIp = QStringLiteral("127.0.0.1");
    item.serverPort = server.emu().commandPort();

    addInputsFedAndNot();

    WndObj* other = wallWindow(2, 8);
    w->currentCanvas()->setSelected(other);
    local->ptzButton(2, true);
    local->ptzButton(2, false);

    WndObj* wnd = wallWindow(1, 7);
    w->currentCanvas()->setSelected(wnd);
    local->ptzPanel()->setSpeed(5);
    local->ptzButton(4, true);
    local->ptzButton(4, false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.emu().log().filter(QStringLiteral("<- ")).size() >= 2; }, 10000));
    QTest::qWait(200);  // nothing else arrives
    EXPECT_EQ(server.emu().log().filter(QStringLiteral("<- ")),
              QStringList({QStringLiteral("<- ") +
                               QString::fromLatin1(codecs::ptzFrame(2, 1, 4, 5).toHex(' ')),
                           QStringLiteral("<- ") +
                               QString::fromLatin1(codecs::ptzFrame(2, 1, 132, 5).toHex(' '))}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->statusText(1).isEmpty(); }, 30000));

    // The joystick names a window that shows no catalogue camera: said in the status bar,
    // and the operator's selection stays where it was.
    w->setStatusText(1, QString());
    local->runJoystick({2, 8, 10, false});
    EXPECT_EQ(w->statusText(1), QStringLiteral("窗口未配置IP源!"));
    EXPECT_EQ(w->currentCanvas()->selected(), wnd);
    w->setStatusText(1, QString());
    local->runJoystick({99, 8, 10, false});
    EXPECT_EQ(w->statusText(1), QStringLiteral("窗口未配置IP源!"));
}

// A PTZ button held on a server-fed wall window always ends with its release at the camera
// it was pressed for, however the hold ends: the mouse going up on the button or off it, a
// box opening (it takes the mouse release), another window taking the focus, the panel hidden
// or turned off, another wall window selected before the release, the mouse going up over
// another widget. Each way against a server that answers, one that is stopped and goes on,
// and one slow to accept.
TEST_F(WindowLocalVideoTest, EveryPressEndsWithItsReleaseAtItsCamera) {
    addInputsFedAndNot();
    WndObj* camera = wallWindow(1, 7);
    WndObj* other = wallWindow(2, 8);
    w->setNavBarGroupVisible(nav_group::kPTZ, true, false);
    w->setFirstShowSteps({});  // shown without connecting to a controller
    w->show();
    codecs::PtzPanel* panel = local->ptzPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    if (QToolButton* header = w->navBar()->header(nav_group::kPTZ); header && !header->isChecked())
        header->click();  // the group expanded
    const auto hiddenAncestors = [panel] {
        QStringList out;
        for (QWidget* p = panel; p; p = p->parentWidget()) {
            if (p->isHidden())
                out << p->objectName() + u'/' + QString::fromLatin1(p->metaObject()->className());
        }
        return out.join(u' ').toStdString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000)) << hiddenAncestors();

    struct Way {
        const char* what;
        std::function<void(QAbstractButton*)> end;
    };
    QWidget elsewhere;
    const Way ways[] = {
        {"the mouse goes up on the button",
         [](QAbstractButton* b) { QTest::mouseRelease(b, Qt::LeftButton); }},
        {"the mouse goes up off the button",
         [](QAbstractButton* b) {
             QTest::mouseMove(b, QPoint(-50, -50));
             QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-50, -50));
         }},
        {"a box opens and takes the mouse release",
         [this](QAbstractButton*) {
             auto* box = new QDialog(w.get());
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->setWindowModality(Qt::ApplicationModal);
             box->show();
             QTest::mouseRelease(box, Qt::LeftButton);
             box->close();
         }},
        {"another window takes the focus",
         [&elsewhere](QAbstractButton*) {
             elsewhere.show();
             QApplication::setActiveWindow(&elsewhere);
             elsewhere.hide();
         }},
        {"the panel is hidden", [panel](QAbstractButton*) { panel->parentWidget()->hide(); }},
        {"the panel is turned off", [panel](QAbstractButton*) { panel->setEnabled(false); }},
        {"another window is selected, then the mouse goes up",
         [this, other](QAbstractButton* b) {
             w->currentCanvas()->setSelected(other);
             QTest::mouseRelease(b, Qt::LeftButton);
         }},
        {"the mouse goes up over another widget",
         [this](QAbstractButton*) { QTest::mouseRelease(w->wallTabs(), Qt::LeftButton); }},
    };
    enum Server { Answering, Stopped, SlowToAccept };
    const std::pair<const char*, Server> servers[] = {
        {"answering", Answering}, {"stopped, then going on", Stopped}, {"slow to accept", SlowToAccept}};
    for (const auto& [serverName, mode] : servers) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.what) + ", " + serverName);
            codecs::test::MediaServerOnThread server(mode == SlowToAccept ? 0 : 50);
            StrmServerSources* sourcesList = streamServerList(w->context().services());
            ASSERT_NE(sourcesList, nullptr);
            sourcesList->servers().servers.clear();
            codecs::StrmMediaSrvItem& item = sourcesList->servers().add();
            item.serverIp = QStringLiteral("127.0.0.1");
            item.serverPort = server.emu().commandPort();
            if (mode == Stopped)
                server.stop();
            if (mode == SlowToAccept)
                server.setAccepting(false);

            panel->parentWidget()->show();
            panel->setEnabled(true);
            panel->setSpeed(5);
            w->activateWindow();
            QApplication::setActiveWindow(w.get());
            w->currentCanvas()->setSelected(camera);
            QAbstractButton* button = panel->button(2);
            QTest::mousePress(button, Qt::LeftButton);
            ASSERT_EQ(panel->heldTag(), 2);
            way.end(button);
            EXPECT_TRUE(QTest::qWaitFor([&] { return panel->heldTag() == 0; }, 5000));
            EXPECT_FALSE(button->isDown());
            // The mouse is up wherever it went up; a release the button gets later does nothing.
            QTest::mouseRelease(button, Qt::LeftButton);
            if (mode != Answering) {
                QTest::qWait(1000);
                server.goOn();
                server.setAccepting(true);
            }
            const QStringList expected{
                QStringLiteral("<- ") + QString::fromLatin1(codecs::ptzFrame(2, 1, 2, 5).toHex(' ')),
                QStringLiteral("<- ") + QString::fromLatin1(codecs::ptzFrame(2, 1, 130, 5).toHex(' '))};
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return server.emu().log().filter(QStringLiteral("<- ")).size() >= 2; }, 20000));
            QTest::qWait(100);  // nothing else arrives
            EXPECT_EQ(server.emu().log().filter(QStringLiteral("<- ")), expected);
            // Nothing of it is left waiting for the next case's server.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w->statusText(1).isEmpty(); }, 20000));
            w->setStatusText(1, QString());
        }
    }
}

// A camera command to a GB28181 camera goes through the controller to its input's card: how
// the controller took it is told on the status bar (here nothing answers at the other end of
// the link: not answered, it may still be carried out), where nothing was said.
TEST_F(WindowLocalVideoTest, ACameraCommandThroughTheControllerIsToldHowItEnded) {
    const QString gbId = QStringLiteral("{0A000000-0000-4000-8000-0000000000B1}");
    codecs::DecSourceMgr& m = decoderCatalogue(w->context().services())->catalogue();
    // A camera of the platform's vendor profile.
    codecs::DecSrcFactoryMgr profiles;
    codecs::DecSrcFactory platform;
    platform.type = kGB28181CSSourceType;
    platform.factory = QStringLiteral("GB28181");
    profiles.add(platform);
    auto gb = std::make_unique<codecs::DecSource>(gbId);
    gb->factory = &profiles.at(0);
    gb->setDispName(QStringLiteral("Platform camera"));
    m.localNode.sources.push_back(m.localSources.add(std::move(gb)));
    ChannelList& list = w->context().channels();
    test::addEntry(list, {9, 0, SignalType::DECODER, 1}).setInMapIDStr(gbId);
    list.rebuildValidChannels();
    WndObj* wnd = wallWindow(3, 9);
    w->currentCanvas()->setSelected(wnd);
    ASSERT_EQ(wallOps->operations().selectedWnd(), wnd);
    ASSERT_TRUE(isGB28181CSSource(wallOps->operations().search(), gbId));
    w->setStatusText(1, QString());
    magr->setActive(true);
    local->ptzButton(2, true);
    const QString told = delphiFormat(codecs::localVideoText("SLvPtzCtrlUnanswered"), {9});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->statusText(1) == told; }, 10000))
        << w->statusText(1).toStdString();
}

// A camera command's outcome once stayed on the status bar until the next camera command: it
// goes after its hold, unless something else took the panel meanwhile.
TEST_F(WindowLocalVideoTest, ACameraCommandsOutcomeLeavesTheStatusBarAfterItsHold) {
    ChannelList& list = w->context().channels();
    test::addEntry(list, {8, 0, SignalType::HDMI, 1});
    list.rebuildValidChannels();
    wallWindow(2, 8);
    local->setPtzTextHold(200);
    local->runJoystick({2, 8, 10, false});
    EXPECT_EQ(w->statusText(1), QStringLiteral("窗口未配置IP源!"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->statusText(1).isEmpty(); }, 10000));
    // Another text put there meanwhile stays.
    local->runJoystick({2, 8, 10, false});
    w->setStatusText(1, QStringLiteral("other"));
    QTest::qWait(600);
    EXPECT_EQ(w->statusText(1), QStringLiteral("other"));
}

}  // namespace
}  // namespace vx
