// The decoder source panel in the main window: its popup's "属性" and "改名" act on the
// decoder list's own nodes and on decoder-source leaves of the custom source list, and a
// rename is stored with the catalogue.

#include "main/shell/window_decoders.h"

#include "codecs/ip_scene_cycle.h"
#include "codecs/cell_scenes.h"
#include "codecs/panel/decoder_source_panel.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/dec_source.h"
#include "foundation/config/oem_config.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/device_paths.h"
#include "foundation/users/user_mgr.h"
#include "main/capture/capture_clients.h"
#include "main/capture/vnc_client.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/free_input_search.h"
#include "main/connection/controller_connection.h"
#include "main/services/capture_client_switching.h"
#include "main/services/catalogue_sources.h"
#include "main/services/decoder_source_switching.h"
#include "main/services/main_plan_devices.h"
#include "main/services/main_services.h"
#include "main/services/scene_routes.h"
#include "main/services/source_switching.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_periphery.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/input_src_tree.h"
#include "main/sources/other_list_hooks.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/wall_ops_fixture.h"
#include "wall/wnd_mgr.h"

#include "codec_emulator/codec_emulator.h"
#include "codecs/media/media_server_process.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_switcher.h"
#include "main/sources/controller_input_panel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <optional>

namespace vx {
namespace {

const QString kGateId = QStringLiteral("{0A000000-0000-4000-8000-000000000001}");
const QString kLobbyId = QStringLiteral("{0A000000-0000-4000-8000-000000000002}");

MainServices withCatalogue() {
    MainServices s;
    addDecoderCatalogue(s);
    return s;
}

// A window with the decoder panel over a local catalogue: the group "Outside" holding "Gate"
// (10.0.0.1:554), and "Lobby" (rtsp://10.0.0.2/main, port 8554) at the root.
class WindowDecodersTest : public test::UnlinkedWindowFixture {
protected:
    void SetUp() override {
        UnlinkedWindowFixture::SetUp();
        edition([](OEMConfig& e) { e.supportDecoder = true; });
        userMgr().CurrentUserMode = 0;
        w = std::make_unique<MainWindow>(withCatalogue());
        connection = std::make_unique<WindowConnection>(*w, *magr, ConnectionOptions{});
        wallOps = std::make_unique<WindowWallOps>(*w, *magr, connection->connection().info());
        sources = std::make_unique<WindowSourcePanels>(*w, *magr, *connection, *wallOps);
        w->context().openDeviceData();
        periphery = std::make_unique<WindowPeriphery>(*w, *magr, sources.get());

        catalogue = decoderCatalogue(w->context().services());
        ASSERT_NE(catalogue, nullptr);
        codecs::DecSourceMgr& m = catalogue->catalogue();
        auto gate = std::make_unique<codecs::DecSource>(kGateId);
        gate->ip = QStringLiteral("10.0.0.1");
        gate->port = 554;
        gate->setDispName(QStringLiteral("Gate"));
        auto lobby = std::make_unique<codecs::DecSource>(kLobbyId);
        lobby->ip = QStringLiteral("rtsp://10.0.0.2/main");
        lobby->port = 8554;
        lobby->setDispName(QStringLiteral("Lobby"));
        codecs::DecSourceNode* outside = m.localNode.addChild();
        outside->name = QStringLiteral("Outside");
        outside->sources = {m.localSources.add(std::move(gate))};
        m.localNode.sources = {m.localSources.add(std::move(lobby))};

        decoders =
            std::make_unique<WindowDecoders>(*w, *magr, *connection, *wallOps, sources.get());
        panel = decoders->panel();
        ASSERT_NE(panel, nullptr);
        tree = panel->DecTreeList;
        ASSERT_EQ(tree->topLevelItemCount(), 2);
    }

    void TearDown() override {
        decoders.reset();
        periphery.reset();
        sources.reset();
        wallOps.reset();
        connection.reset();
        w.reset();
        UnlinkedWindowFixture::TearDown();
    }

    // The custom source list holding one decoder-source leaf, selected.
    void selectCustomLeaf(const QString& id) {
        CustomSourcePanel& custom = sources->panels().customPanel();
        custom.clearViews();
        custom.root().clear();
        custom.root().add<InputDecSource>().idStr = id;
        custom.fill();
        ASSERT_EQ(custom.tvInputSrc->topLevelItemCount(), 1);
        custom.tvInputSrc->setCurrentItem(custom.tvInputSrc->topLevelItem(0));
    }

    QTreeWidgetItem* gateNode() const { return tree->topLevelItem(0)->child(0); }
    QTreeWidgetItem* lobbyNode() const { return tree->topLevelItem(1); }

    // The local catalogue as the next start reads it.
    codecs::DecSourceList storedSources() const {
        codecs::DecSourceList list;
        codecs::loadSourceFile(root.file(QStringLiteral("Config")), list, nullptr);
        return list;
    }

    std::unique_ptr<MainWindow> w;
    std::unique_ptr<WindowConnection> connection;
    std::unique_ptr<WindowWallOps> wallOps;
    std::unique_ptr<WindowSourcePanels> sources;
    std::unique_ptr<WindowPeriphery> periphery;
    std::unique_ptr<WindowDecoders> decoders;
    CatalogueSources* catalogue = nullptr;
    codecs::DecoderSourcePanel* panel = nullptr;
    QTreeWidget* tree = nullptr;
};

TEST_F(WindowDecodersTest, OtherListsKeepTheirDragAndRenameHooksAndGetThemBackAtTheEnd) {
    decoders.reset();
    InputSourcePanels::Hooks& hooks = sources->panels().hooks();
    test::OtherListHooks other;
    other.install(hooks);
    decoders = std::make_unique<WindowDecoders>(*w, *magr, *connection, *wallOps, sources.get());
    other.ask(hooks);  // another list's questions pass the decoder list by
    EXPECT_EQ(other.drags, 1);
    EXPECT_EQ(other.edits, 1);
    decoders.reset();
    // The hooks are the other list's own again, not wrappers around a list that is gone.
    EXPECT_TRUE(test::OtherListHooks::installedIn(hooks));
}

TEST_F(WindowDecodersTest, PropertiesTellTheSourceFromTheDecoderListAndFromCustomLeaves) {
    // From the decoder list: only for a source.
    tree->setCurrentItem(tree->topLevelItem(0));  // the group
    Q_EMIT tree->customContextMenuRequested(QPoint());
    panel->pmDecSource->hide();
    EXPECT_FALSE(panel->btnDecSourceProp->isEnabled());
    tree->setCurrentItem(lobbyNode());
    Q_EMIT tree->customContextMenuRequested(QPoint());
    panel->pmDecSource->hide();
    ASSERT_TRUE(panel->btnDecSourceProp->isEnabled());
    panel->btnDecSourceProp->trigger();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Information);
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("视频源: rtsp://10.0.0.2/main\r\n端口: 8554\r\n显示名: Lobby"));

    // From a decoder-source leaf of the custom list: the same popup, about that leaf's source
    // whatever the decoder list has selected.
    InputSourcePanels& panels = sources->panels();
    selectCustomLeaf(kGateId.toLower());
    EXPECT_EQ(panels.prepareContextMenu(panels.customPanel().tvInputSrc), panel->pmDecSource);
    ASSERT_TRUE(panel->btnDecSourceProp->isEnabled());
    panel->btnDecSourceProp->trigger();
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[1].text,
              QStringLiteral("视频源: 10.0.0.1\r\n端口: 554\r\n显示名: Gate"));

    // A leaf whose source left the catalogue tells nothing.
    selectCustomLeaf(QStringLiteral("{0A000000-0000-4000-8000-0000000000FF}"));
    EXPECT_EQ(panels.prepareContextMenu(panels.customPanel().tvInputSrc), panel->pmDecSource);
    panel->btnDecSourceProp->trigger();
    EXPECT_EQ(prompts.shown().size(), 2u);
}

TEST_F(WindowDecodersTest, RenameFromThePopupNamesSourcesAndGroupsAndStoresTheCatalogue) {
    // A source of the decoder list: asked with its name, renamed in the list and on disk.
    tree->setCurrentItem(lobbyNode());
    Q_EMIT tree->customContextMenuRequested(QPoint());
    panel->pmDecSource->hide();
    prompts.answerText(QStringLiteral("Main lobby"));
    panel->actRename->trigger();
    ASSERT_EQ(prompts.textQuestions().size(), 1u);
    EXPECT_EQ(prompts.textQuestions()[0].caption, QStringLiteral("重命名"));
    EXPECT_EQ(prompts.textQuestions()[0].text, QStringLiteral("Lobby"));
    EXPECT_EQ(lobbyNode()->text(0), QStringLiteral("Main lobby"));
    {
        const codecs::DecSourceList stored = storedSources();
        ASSERT_NE(stored.findByIdStr(kLobbyId), nullptr);
        EXPECT_EQ(stored.findByIdStr(kLobbyId)->dispName(), QStringLiteral("Main lobby"));
    }

    // A group: its name, stored with the groups.
    tree->setCurrentItem(tree->topLevelItem(0));
    Q_EMIT tree->customContextMenuRequested(QPoint());
    panel->pmDecSource->hide();
    prompts.answerText(QStringLiteral("Perimeter"));
    panel->actRename->trigger();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Perimeter"));
    {
        codecs::DecSourceNode groups;
        codecs::loadGroupFile(root.file(QStringLiteral("Config")), groups, storedSources());
        ASSERT_EQ(groups.nodes.size(), 1u);
        EXPECT_EQ(groups.nodes[0]->name, QStringLiteral("Perimeter"));
    }

    // Cancelled: nothing changes.
    tree->setCurrentItem(gateNode());
    prompts.answerText(std::nullopt);
    panel->actRename->trigger();
    EXPECT_EQ(gateNode()->text(0), QStringLiteral("Gate"));

    // A decoder-source leaf of the custom list renames its source; the decoder list follows.
    selectCustomLeaf(kGateId);
    InputSourcePanels& panels = sources->panels();
    EXPECT_EQ(panels.prepareContextMenu(panels.customPanel().tvInputSrc), panel->pmDecSource);
    prompts.answerText(QStringLiteral("North gate"));
    panel->actRename->trigger();
    EXPECT_EQ(prompts.textQuestions().back().text, QStringLiteral("Gate"));
    EXPECT_EQ(catalogue->catalogue().localSources.findByIdStr(kGateId)->dispName(),
              QStringLiteral("North gate"));
    EXPECT_EQ(gateNode()->text(0), QStringLiteral("North gate"));
    EXPECT_EQ(storedSources().findByIdStr(kGateId)->dispName(), QStringLiteral("North gate"));
}

TEST_F(WindowDecodersTest, TheListsLetGoOfTheCatalogueWhenTheWindowCleansUp) {
    // The window's clean-up frees the catalogue while the lists are still there.
    tree->setCurrentItem(lobbyNode());
    w->cleanUp();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(panel->selectedSource(), nullptr);
    // What they are still asked finds no source, and nothing of the freed catalogue is read.
    InputSourcePanels& panels = sources->panels();
    selectCustomLeaf(kGateId);
    EXPECT_EQ(panels.prepareContextMenu(panels.customPanel().tvInputSrc), panel->pmDecSource);
    panel->btnDecSourceProp->trigger();
    EXPECT_TRUE(prompts.shown().empty());
    panels.customPanel().root().item(0)->setCaption(QStringLiteral("North gate"));
    Q_EMIT panels.namesSaved(nullptr);
}

TEST_F(WindowDecodersTest, RestrictedUsersAndServerCataloguesAreNotRenamed) {
    // The focused decoder list is reached by the shared rename too.
    tree->setCurrentItem(lobbyNode());
    tree->setFocus();
    prompts.answerText(QStringLiteral("Main lobby"));
    catalogue->catalogue().serverMode = true;
    EXPECT_FALSE(sources->panels().renameIn(tree));
    EXPECT_TRUE(prompts.textQuestions().empty());
    catalogue->catalogue().serverMode = false;

    // Names are stored settings: a normal user of an edition that restricts them may not.
    getOEMConfig().minUserPermit = true;
    userMgr().CurrentUserMode = 2;
    EXPECT_FALSE(sources->panels().renameIn(tree));
    EXPECT_TRUE(prompts.textQuestions().empty());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Error);
    EXPECT_EQ(lobbyNode()->text(0), QStringLiteral("Lobby"));
}

// The decoder scene tour tells each step on the plans' panel of the status bar, in the chosen
// language, naming the cards that did not take it; the camera control's panel is left alone.
TEST_F(WindowDecodersTest, TheSceneTourTellsItsStepOnThePlanPanelInTheChosenLanguage) {
    codecs::CellScenes stored;
    codecs::CellScene scene;
    scene.sceneIdx = 1;
    scene.sceneName = QStringLiteral("Hall");
    scene.cycle = true;
    scene.delaySec = 60;
    // A source the catalogue does not hold: the step clears the card's output, and no card
    // answers at that address.
    scene.items.push_back({QStringLiteral("127.0.0.1"), 1, 0, 1,
                           QStringLiteral("{0A000000-0000-4000-8000-0000000000FF}"),
                           QStringLiteral("Hall"), 0});
    stored.scenes.push_back(scene);
    ASSERT_EQ(stored.saveAll(), 1);

    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    const QString ptzPanel = w->statusText(1);
    panel->btnActiveIPSynCycle->trigger();
    ASSERT_TRUE(panel->btnActiveIPSynCycle->isChecked());
    const QRegularExpression told(QStringLiteral(
        "^\\[\\d\\d:\\d\\d:\\d\\d\\] Scene 1 is not shown on cards 127.0.0.1: they did not answer"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return told.match(w->statusText(2)).hasMatch(); }, 60000))
        << w->statusText(2).toStdString();
    EXPECT_EQ(w->statusText(1), ptzPanel);
    panel->btnActiveIPSynCycle->trigger();  // stopped
    EXPECT_FALSE(panel->btnActiveIPSynCycle->isChecked());
    // A stopped tour's last step does not stay on the status bar.
    EXPECT_TRUE(w->statusText(2).isEmpty()) << w->statusText(2).toStdString();
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
    QTemporaryDir none;
    manager.setLanguagePath(none.path());
    resourceTexts().reset();
}

// A tour running when the console last ended ([IPDec] SceneCycle) starts again with the next
// start, once the first connection finished: its scenes are in the controller's device
// folder, known only then. One that cannot says truly why on the status bar without a box (no
// scene to tour; no controller connected, whose scenes are not known), and is no longer
// marked as running.
TEST_F(WindowDecodersTest, ATourRunningAtTheLastExitStartsAgainOrSaysWhyNot) {
    const QString controller = QStringLiteral("1-2-3-4");
    const struct {
        const char* what;
        bool scenes;         // the controller's folder holds a scene to tour
        QString connectedTo;  // the device id the first connection found (empty: none)
        QString told;        // empty: the tour runs
    } cases[] = {
        {"scenes to tour", true, controller, QString()},
        {"no scene", false, controller, codecs::ipSceneCycleNotResumedText()},
        {"no controller", true, QString(), codecs::ipSceneCycleNotResumedOfflineText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCurrentDeviceId(controller);
        codecs::CellScenes stored;
        if (c.scenes) {
            codecs::CellScene scene;
            scene.sceneIdx = 1;
            scene.cycle = true;
            scene.delaySec = 60;
            scene.items.push_back({QStringLiteral("127.0.0.1"), 1, 0, 1,
                                   QStringLiteral("{0A000000-0000-4000-8000-0000000000FF}"),
                                   QStringLiteral("Hall"), 0});
            stored.scenes.push_back(scene);
        }
        stored.saveAll();
        w->setPlanStatusText(QString());
        w->context().config().writeBool(QStringLiteral("IPDec"), QStringLiteral("SceneCycle"), true);
        // The next start: the controller is not known until the first connection finished.
        setCurrentDeviceId(QString());
        decoders.reset();
        decoders = std::make_unique<WindowDecoders>(*w, *magr, *connection, *wallOps, sources.get());
        panel = decoders->panel();
        ASSERT_NE(panel, nullptr);
        QTest::qWait(100);
        EXPECT_TRUE(w->statusText(2).isEmpty()) << w->statusText(2).toStdString();
        setCurrentDeviceId(c.connectedTo);
        Q_EMIT connection->connection().connected();
        if (c.told.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return panel->btnActiveIPSynCycle->isChecked(); }, 10000));
            const QRegularExpression told(
                QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]场景:1 没有显示在解码卡 127.0.0.1 上"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return told.match(w->statusText(2)).hasMatch(); }, 60000))
                << w->statusText(2).toStdString();
            panel->btnActiveIPSynCycle->trigger();  // stopped: the next start leaves it off
            EXPECT_FALSE(w->context().config().readBool(QStringLiteral("IPDec"),
                                                         QStringLiteral("SceneCycle"), true));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->statusText(2) == c.told; }, 10000))
                << w->statusText(2).toStdString();
            EXPECT_FALSE(panel->btnActiveIPSynCycle->isChecked());
            EXPECT_FALSE(w->context().config().readBool(QStringLiteral("IPDec"),
                                                        QStringLiteral("SceneCycle"), true));
            EXPECT_TRUE(prompts.shown().empty());
        }
        // A later connection starts nothing again.
        w->setPlanStatusText(QString());
        Q_EMIT connection->connection().connected();
        QTest::qWait(50);
        EXPECT_TRUE(w->statusText(2).isEmpty()) << w->statusText(2).toStdString();
    }
    setCurrentDeviceId(QString());
}

// A pane of a DECODER input shows what its display mode leaves room for: on controllers of
// kinds 1 and 2 a pane of a four-pane input takes D1 or CIF sources, not 1080P or 720P.
TEST_F(WindowDecodersTest, APaneOfADecoderInputRefusesASourceAboveItsMode) {
    ChannelList& list = w->context().channels();
    ChannelData& main = test::addEntry(list, {5, 0, SignalType::DECODER, 1});
    main.setDecoderMode(WndMode::wmSub4);
    for (int pane = 1; pane <= 4; ++pane)
        test::addEntry(list, {5, pane, SignalType::DECODER, 1});
    list.rebuildValidChannels();
    sources->panels().channelsRebuilt();
    connection->connection().info().deviceKind = 2;
    codecs::DecSource* gate = catalogue->catalogue().localSources.findByIdStr(kGateId);
    ASSERT_NE(gate, nullptr);
    SourceSwitching& switching = *w->context().services().sourceSwitching;
    const QString refused = QStringLiteral(
        "该输入通道不支持该分辨率的视频。如需显示高清视频，请切换到单路模式下再重试。");
    struct Case {
        int quality;
        bool refused;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        SCOPED_TRACE(c.quality);
        gate->quality = c.quality;
        const std::size_t before = prompts.shown().size();
        // A DECODER input's record is only queued: the outcome comes at once.
        std::optional<bool> switched;
        switching.switchDecSourceLater(kGateId, 5, true, 2, [&switched](bool ok) { switched = ok; });
        ASSERT_TRUE(switched.has_value());
        if (c.refused) {
            EXPECT_FALSE(*switched);
        }
        const bool boxed =
            prompts.shown().size() > before && prompts.shown().back().text == refused;
        EXPECT_EQ(boxed, c.refused);
    }
}

// A stream media server (the emulator program) that leaves a switch unanswered is asked again
// what the input's window shows once it answers, so the input shows what the server shows: a
// stopped server that carried the switch out when it went on has the input record the source
// (its caption follows); one stopped, then killed and started again without it, leaves the
// input as it was. Nothing more is told (the switch was told), and once the server answered it
// is not asked again.
TEST_F(WindowDecodersTest, AStreamServerThatAnswersAgainIsReadSoTheInputShowsWhatItShows) {
    codecs::test::MediaServerProcess server;
    const int port = server.start(0);
    ASSERT_GT(port, 0) << codecs::test::mediaServerProgram().toStdString();
    StrmServerSources* servers = streamServerList(w->context().services());
    ASSERT_NE(servers, nullptr);
    codecs::StrmMediaSrvItem& item = servers->servers().add();
    item.serverIp = QStringLiteral("127.0.0.1");
    item.serverPort = port;
    codecs::DecSrcFactory vendor;
    vendor.factoryId = 0x0203;
    codecs::DecSource* gate = catalogue->catalogue().activeList().findByIdStr(kGateId);
    ASSERT_NE(gate, nullptr);
    gate->factory = &vendor;
    ChannelList& list = w->context().channels();
    ChannelData& fed = test::addEntry(list, {7, 0, SignalType::SDI, 1});
    fed.inMapDev = 2;
    fed.inMapStrmMediaServer = 0;
    fed.inMapPort = 1;
    list.rebuildValidChannels();
    ASSERT_NE(decoders->strmServerClient(), nullptr);
    // A stopped server takes the connection and answers nothing: the wait ends after this.
    decoders->strmServerClient()->timeoutMs = 1000;
    SourceSwitching& switching = *w->context().services().sourceSwitching;

    const struct {
        const char* what;
        bool carriedOut;
    } rows[] = {
        {"stopped, continued: carried it out", true},
        {"stopped, killed, started again: back without it", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fed.setInMapIDStr(QString());
        server.signal(SIGSTOP);
        std::optional<bool> outcome;
        switching.switchDecSourceLater(kGateId, 7, false, 0, [&outcome](bool ok) { outcome = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
        EXPECT_EQ(outcome, false);
        EXPECT_TRUE(fed.getInMapIDStr().isEmpty());
        const std::size_t shown = prompts.shown().size();

        // The server answers again: it is asked what the input's window shows.
        if (row.carriedOut) {
            server.signal(SIGCONT);
        } else {
            ASSERT_TRUE(server.restartOn(port));
        }
        const int readsBefore = server.channelQueriesSeen();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.channelQueriesSeen() > readsBefore; }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !decoders->worker()->busy(); }, 10000));
        QTest::qWait(50);
        EXPECT_EQ(fed.getInMapIDStr(), row.carriedOut ? kGateId : QString());
        EXPECT_EQ(prompts.shown().size(), shown);
        // Read once it answered: no more reads follow.
        const int readsAfter = server.channelQueriesSeen();
        QTest::qWait(3 * DecoderSourceSwitching::kRecheckMs);
        EXPECT_EQ(server.channelQueriesSeen(), readsAfter);
    }
}

// The window with a network decoder card on loopback: input 1 (an IPH2 output with its panes)
// sits on the codec emulator's card, whose address the window has already learned.
class WindowDecoderCardsTest : public WindowDecodersTest {
protected:
    void SetUp() override {
        WindowDecodersTest::SetUp();
        if (HasFatalFailure())
            return;
        codecs_ = std::make_unique<codecemu::RunningCodecEmulator>(
            QList<QHostAddress>{QHostAddress(kCard)}, 0);
        ASSERT_TRUE(codecs_->started()) << codecs_->error().toStdString();
        ChannelList& list = w->context().channels();
        test::addEntry(list, {1, 0, SignalType::IPH2, 1});
        for (int pane = 1; pane <= 4; ++pane)
            test::addEntry(list, {1, pane, SignalType::IPH2, 1});
        list.rebuildValidChannels();
        sources->panels().channelsRebuilt();
        connection->connection().info().deviceKind = 2;
        ASSERT_NE(decoders->worker(), nullptr);
        decoders->cardAddresses()->remember(1, kCard);
        decoders->worker()->setCardHttpPort(codecs_->port());
    }

    void TearDown() override {
        decoders.reset();  // before the card goes
        codecs_.reset();
        WindowDecodersTest::TearDown();
    }

    codecemu::CodecEmulator& card() { return codecs_->emulator(); }
    void select(int channel, int sub) {
        const ChannelData* e = w->context().channels().findChannel(channel, sub);
        ASSERT_NE(e, nullptr);
        sources->panels().controllerPanel().tree().selectEntry(e);
        ASSERT_EQ(sources->panels().selectedChannel(), e);
    }
    void slowCard(int delayMs) {
        codecemu::CodecFaults f;
        f.delayMs = delayMs;
        card().setFaults(QString(), f);
    }
    bool idle() {
        return QTest::qWaitFor([this] { return !decoders->worker()->busy(); }, 10000);
    }

    const QString kCard = QStringLiteral("127.0.0.31");
    std::unique_ptr<codecemu::RunningCodecEmulator> codecs_;
};

// A card that takes its time holds nothing up: the command returns at once with the wait
// cursor up, the window's events go on, and the answer shows when it comes.
TEST_F(WindowDecoderCardsTest, CardCommandsReturnAtOnceAndAnswerWhenTheCardDoes) {
    select(1, 3);
    slowCard(400);
    int ticks = 0;
    QTimer paint;
    paint.setInterval(10);
    QObject::connect(&paint, &QTimer::timeout, [&ticks] { ++ticks; });
    paint.start();
    decoders->showConnectionState();
    // Still busy when the call returns: it did not wait for the slow card.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(prompts.shown().empty());
    ASSERT_TRUE(idle());
    EXPECT_GT(ticks, 0);  // the window's events went on while the card took its time
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("I:Channel3: 已断开.")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A source put on a network decoder input by the operator: the switch returns before the card
// answered, and the input records the source once the card took it.
TEST_F(WindowDecoderCardsTest, TheOperatorsSwitchRecordsTheSourceWhenTheCardTookIt) {
    slowCard(400);
    SourceSwitching& switching = *w->context().services().sourceSwitching;
    std::optional<bool> outcome;
    switching.switchDecSourceLater(kGateId, 1, true, 2, [&outcome](bool ok) { outcome = ok; });
    // Returned before the slow card answered: nothing is recorded yet.
    EXPECT_FALSE(outcome.has_value());
    const ChannelData* pane = w->context().channels().findChannel(1, 2);
    EXPECT_TRUE(pane->getInMapIDStr().isEmpty());
    ASSERT_TRUE(idle());
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(pane->getInMapIDStr(), kGateId);
    const auto windows = card().state(kCard).channels;
    ASSERT_TRUE(windows.count(1) && windows.at(1).count(2));
    EXPECT_EQ(windows.at(1).at(2).value(QStringLiteral("ChnEnable")).toInt(), 1);

    // A card that refuses: no record.
    codecemu::CodecFaults refused;
    refused.errorCode = 1202;
    card().setFaults(QString(), refused);
    switching.switchDecSourceLater(kLobbyId, 1, true, 3, [&outcome](bool ok) { outcome = ok; });
    ASSERT_TRUE(idle());
    EXPECT_EQ(outcome, false);
    EXPECT_TRUE(w->context().channels().findChannel(1, 3)->getInMapIDStr().isEmpty());
}

// A camera dropped on an empty area while window 1 shows another on the single main input:
// the main input decodes on the card's window 1, so the new window takes a pane whose card
// window no window uses, and the card keeps the first camera where window 1 shows it.
TEST_F(WindowDecoderCardsTest, ACameraDroppedOnAnEmptyAreaTakesACardWindowNoWindowUses) {
    SourceSwitching& switching = *w->context().services().sourceSwitching;
    std::optional<bool> outcome;
    switching.switchDecSourceLater(kGateId, 1, true, 0, [&outcome](bool ok) { outcome = ok; });
    ASSERT_TRUE(idle());
    ASSERT_EQ(outcome, true);
    WndMgr& canvas = *w->canvas(0);
    const Rect screen = canvas.getScreenRect(0, 0);
    ASSERT_GT(screen.width(), 0);
    WndObj* first = canvas.addWnd();
    first->caption = QStringLiteral("Gate");
    first->channel = 1;
    first->subChannel = 0;
    first->wndType = SignalType::IPH2;
    first->wndRect = Rect(screen.left, screen.top, screen.left + screen.width() / 4,
                          screen.top + screen.height() / 4);

    int lobby = 0;
    for (int at = 1; at <= 2; ++at) {
        if (const auto s = switching.decSourceAt(at); s && s->idStr == kLobbyId)
            lobby = at;
    }
    ASSERT_GT(lobby, 0);
    test::FakePanels panels;
    panels.dragAnswer.srcType = DropSourceType::stDecSource;
    panels.dragAnswer.channel = lobby;
    panels.dragAnswer.type = SignalType::DECODER;
    panels.dragAnswer.caption = QStringLiteral("Lobby");
    panels.dragAnswer.subWinIdx = -1;
    WallOperations& ops = wallOps->operations();
    SourcePanels& real = ops.panels();
    ops.setSourcePanels(&panels);
    test::dropWallSource(canvas, QPoint(screen.left + screen.width() * 3 / 4,
                                        screen.top + screen.height() * 3 / 4),
                         QStringLiteral("tvCin"));
    ops.setSourcePanels(&real);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(QTest::qWaitFor([&canvas] { return canvas.getWndCount() == 2; }, 10000));

    const WndObj* made = canvas.getWnd(1);
    EXPECT_EQ(made->channel, 1);
    EXPECT_EQ(made->subChannel, 2);
    const auto windows = card().state(kCard).channels;
    ASSERT_TRUE(windows.count(1));
    const auto url = [&windows](int chn) {
        return windows.at(1).count(chn) ? windows.at(1).at(chn).value(QStringLiteral("Url")).toString()
                                        : QString();
    };
    EXPECT_TRUE(url(1).contains(QStringLiteral("10.0.0.1"))) << url(1).toStdString();
    EXPECT_TRUE(url(2).contains(QStringLiteral("10.0.0.2"))) << url(2).toStdString();
}

// Scene recalls, plan steps and the alarm's camera on a screen hand their network sources to
// the card worker without waiting: each call returns before the slow card answered, the
// window's timer ticks meanwhile and no device wait runs on its thread; the switches reach the
// card one after another in the order given, and the inputs record them once the card took
// them. A streaming screen-capture client opens on the input the same way.
TEST_F(WindowDecoderCardsTest, RecallsAndPlansSwitchNetworkSourcesWithoutWaiting) {
    VNCClient stream;
    stream.idStr = QStringLiteral("{QXDE}");
    stream.name = QStringLiteral("control-room");
    stream.ip = QStringLiteral("10.0.0.50");
    stream.vncType = VNCType::vtQXDE;
    stream.online = true;
    VNCClientMgr clients;
    clients.append(stream);
    // The capture clients' switching under the decoder switching, as the window composes them.
    MainServices& services = w->context().services();
    decoders.reset();
    services.sourceSwitching = std::make_unique<CaptureClientSwitching>(
        std::move(services.sourceSwitching), clients, CaptureClientSwitching::Steps{});
    decoders = std::make_unique<WindowDecoders>(*w, *magr, *connection, *wallOps, sources.get());
    decoders->cardAddresses()->remember(1, kCard);
    decoders->worker()->setCardHttpPort(codecs_->port());

    std::vector<std::pair<QString, bool>> recalled;
    MainSceneRoutes::Links links;
    links.search = [this] { return wallOps->operations().search(); };
    links.useCustomInputSrc = [] { return true; };
    links.matrixSet = [](ComType) { return MatrixSet{}; };
    links.netSourceSwitched = [&recalled](const SceneNetSource& s, bool ok) {
        recalled.emplace_back(s.sourceId, ok);
    };
    MainSceneRoutes routes(services, std::move(links));
    PlanParts parts;
    parts.decoders = decoders.get();
    MainPlanDevices plan(*w, *magr, parts);

    const struct {
        const char* way;
        std::function<void()> start;
        // What the inputs record once the card answered: (pane, id).
        std::vector<std::pair<int, QString>> records;
    } cases[] = {
        {"scene recall",
         [&routes] {
             EXPECT_TRUE(routes.switchNetSource({kGateId, 1, 2}));
             EXPECT_TRUE(routes.switchNetSource({kLobbyId, 1, 3}));
         },
         {{2, kGateId}, {3, kLobbyId}}},
        {"plan step",
         [&plan] {
             EXPECT_TRUE(plan.switchDecoderSource(kGateId, 1, 2, {}));
             EXPECT_TRUE(plan.switchDecoderSource(kLobbyId, 1, 3, {}));
         },
         {{2, kGateId}, {3, kLobbyId}}},
        {"plan capture client",
         [&plan] { EXPECT_TRUE(plan.switchVNCSource(QStringLiteral("{QXDE}"), 1, 0, {})); },
         {{0, QStringLiteral("{QXDE}")}, {2, QStringLiteral("{QXDE}")}}},
        {"scene capture client",
         [&routes] {
             EXPECT_TRUE(routes.switchNetSource({QStringLiteral("{QXDE}"), 1, 0}));
         },
         {{0, QStringLiteral("{QXDE}")}, {3, QStringLiteral("{QXDE}")}}},
    };
    ChannelList& list = w->context().channels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        for (int pane = 0; pane <= 4; ++pane)
            list.findChannel(1, pane)->setInMapIDStr(QString());
        card().clearRequests();
        slowCard(300);
        int ticks = 0;
        QTimer paint;
        paint.setInterval(10);
        QObject::connect(&paint, &QTimer::timeout, [&ticks] { ++ticks; });
        paint.start();
        const int waitsBefore = magr->ownerThreadWaits();
        c.start();
        // Returned before the slow card answered: nothing is recorded yet.
        for (const auto& [pane, id] : c.records)
            EXPECT_TRUE(list.findChannel(1, pane)->getInMapIDStr().isEmpty()) << pane;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& [pane, id] : c.records)
                    if (list.findChannel(1, pane)->getInMapIDStr() != id)
                        return false;
                return true;
            },
            60000));
        ASSERT_TRUE(idle());
        EXPECT_GE(ticks, 5);
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        for (const auto& [pane, id] : c.records)
            EXPECT_EQ(list.findChannel(1, pane)->getInMapIDStr(), id) << pane;
        // One after another, in the order given: each request arrived after the one before
        // it was answered.
        const auto log = card().requests();
        for (std::size_t i = 1; i < log.size(); ++i)
            EXPECT_GE(log[i].arrivalNs - log[i - 1].arrivalNs, qint64(300) * 1000000) << i;
    }
    EXPECT_EQ(recalled, (std::vector<std::pair<QString, bool>>{
                            {kGateId, true}, {kLobbyId, true}, {QStringLiteral("{QXDE}"), true}}));
    decoders.reset();
    services.sourceSwitching =
        static_cast<ForwardingSourceSwitching&>(*services.sourceSwitching).release();
}

// A switch whose receiver goes while the card is silent runs nothing after: the scene routes
// and the plan devices that asked, and the window's decoder part with its worker.
TEST_F(WindowDecoderCardsTest, AReceiverGoneMidSwitchRunsNothingAfter) {
    codecemu::CodecFaults silent;
    silent.silent = true;
    card().setFaults(QString(), silent);
    MainServices& services = w->context().services();
    int outcomes = 0;
    MainSceneRoutes::Links links;
    links.search = [this] { return wallOps->operations().search(); };
    links.useCustomInputSrc = [] { return true; };
    links.matrixSet = [](ComType) { return MatrixSet{}; };
    links.netSourceSwitched = [&outcomes](const SceneNetSource&, bool) { ++outcomes; };
    auto routes = std::make_unique<MainSceneRoutes>(services, std::move(links));
    const int waitsBefore = magr->ownerThreadWaits();
    int ticks = 0;
    QTimer paint;
    paint.setInterval(10);
    QObject::connect(&paint, &QTimer::timeout, [&ticks] { ++ticks; });
    paint.start();
    ASSERT_TRUE(routes->switchNetSource({kGateId, 1, 2}));
    ASSERT_TRUE(routes->switchNetSource({kLobbyId, 1, 3}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !card().requests().empty(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 5; }, 60000));
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
    routes.reset();
    // The window's decoder part goes: its worker ends the exchange and drops the answer.
    decoders.reset();
    QTest::qWait(200);
    EXPECT_EQ(outcomes, 0);
    EXPECT_EQ(card().requests().size(), 1u);  // the second switch never started
    EXPECT_TRUE(w->context().channels().findChannel(1, 2)->getInMapIDStr().isEmpty());
    EXPECT_TRUE(w->context().channels().findChannel(1, 3)->getInMapIDStr().isEmpty());
}

// Clearing sends the switched-off panes and, the pre-connect delay later, the same as
// pre-connect entries, while the window goes on; the inputs forget their sources after.
TEST_F(WindowDecoderCardsTest, ClearingWaitsThePreConnectDelayOffTheWindowsThread) {
    ChannelData* main = w->context().channels().findChannel(1, 0);
    main->setDecoderMode(WndMode::wmSub4);
    w->context().channels().findChannel(1, 2)->setInMapIDStr(kGateId);
    select(1, 0);
    decoders->clearVideoSource();
    // Returned before the pre-connect delay: the input still has its source.
    EXPECT_EQ(w->context().channels().findChannel(1, 2)->getInMapIDStr(), kGateId);
    ASSERT_TRUE(idle());
    const auto log = card().requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].msgType, 128);
    EXPECT_EQ(log[1].msgType, 132);
    EXPECT_GE(log[1].arrivalNs - log[0].arrivalNs, qint64(888) * 1000000);
    EXPECT_TRUE(w->context().channels().findChannel(1, 2)->getInMapIDStr().isEmpty());
    EXPECT_TRUE(prompts.shown().empty());
}

// Closing the window while a card stays silent ends the exchange at once.
TEST_F(WindowDecoderCardsTest, ClosingEndsAnExchangeWithASilentCard) {
    codecemu::CodecFaults silent;
    silent.silent = true;
    card().setFaults(QString(), silent);
    select(1, 3);
    decoders->showConnectionState();
    ASSERT_TRUE(QTest::qWaitFor([this] { return card().requestCount() == 1; }, 30000));
    QElapsedTimer t;
    t.start();
    decoders.reset();
    EXPECT_LT(t.elapsed(), 5000);  // well before the card's 10 s reply wait
    QTest::qWait(20);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A card that leaves a switch unanswered is read again once it answers, so the input shows
// what the card shows: a stopped card that carried the switch out meanwhile (its answer came
// after the wait) has the input record the source; a card that was gone and came back without
// it leaves the input as it was. Nothing is told then (the switch was told already).
TEST_F(WindowDecoderCardsTest, ACardThatAnswersAgainIsReadSoTheInputShowsWhatTheCardShows) {
    decoders->worker()->setTimeouts(1000, 1000);
    const struct {
        const char* what;
        int pane;
        bool carriedOut;
    } rows[] = {
        {"stopped: carried it out", 2, true},
        {"gone: back without it", 3, false},
    };
    SourceSwitching& switching = *w->context().services().sourceSwitching;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        codecemu::CodecFaults fault;
        if (row.carriedOut)
            fault.delayMs = 3000;  // longer than the wait for its answer
        else
            fault.silent = true;
        card().setFaults(QString(), fault);
        std::optional<bool> outcome;
        switching.switchDecSourceLater(kGateId, 1, false, row.pane,
                                       [&outcome](bool ok) { outcome = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        EXPECT_EQ(outcome, false);
        const ChannelData* pane = w->context().channels().findChannel(1, row.pane);
        EXPECT_TRUE(pane->getInMapIDStr().isEmpty());
        const std::size_t shown = prompts.shown().size();

        // The card answers again: it is asked what the pane shows.
        card().setFaults(QString(), codecemu::CodecFaults{});
        const auto reads = [this] {
            int n = 0;
            for (const codecemu::LoggedRequest& r : card().requests())
                n += r.msgType == 126 ? 1 : 0;
            return n;
        };
        const int readsBefore = reads();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reads() > readsBefore; }, 20000));
        ASSERT_TRUE(idle());
        QTest::qWait(50);
        EXPECT_EQ(pane->getInMapIDStr(), row.carriedOut ? kGateId : QString());
        const auto windows = card().state(kCard).channels;
        const bool onCard = windows.count(1) && windows.at(1).count(row.pane);
        EXPECT_EQ(onCard, row.carriedOut);
        EXPECT_EQ(prompts.shown().size(), shown);
        // Read once it answered: no more reads follow.
        const int readsAfter = reads();
        QTest::qWait(3 * DecoderSourceSwitching::kRecheckMs);
        EXPECT_EQ(reads(), readsAfter);
    }
}

}  // namespace
}  // namespace vx
