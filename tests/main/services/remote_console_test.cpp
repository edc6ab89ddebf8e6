// The remote-control service in the main window against the controller emulator: SOAP calls
// over loopback recall a scene onto the wall canvas and the controller, open, move, re-source
// and close a window there, list the windows and inputs as the canvas holds them, and are
// refused for a remote user that is no account, all handed to the window's thread.

#include "main/services/remote_console.h"
#include "codecs/sources/dec_source.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_fixtures.h"
#include "main/connection/controller_connection.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/services/remote_console_window.h"
#include "main/services/scene_service.h"
#include "main/services/source_switching.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "remote/remote_control.h"
#include "remote/remote_test_support.h"
#include "remote/remote_texts.h"
#include "testsupport/device_drain.h"
#include "testsupport/user_kinds.h"
#include "wall/wnd_mgr.h"

#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace vx {
namespace {

using remote::test::answerValue;

class MainRemoteTest : public test::EmulatorWindowFixture {
protected:
    struct Console : test::RemoteConsoleWindow {
        explicit Console(MainRemoteTest& t)
            : RemoteConsoleWindow(*t.magr), scenes(w, *t.magr, wired, wallOps.operations()) {
            show(t.log);
            EXPECT_TRUE(test::waitWindowIdle(w));
            ChannelList& list = w.context().channels();
            list.clear();
            test::addEntry(list, {1, 0, SignalType::VGA, 1});
            test::addEntry(list, {2, 0, SignalType::HDMI, 1});
            test::addEntry(list, {3, 0, SignalType::DVI, 1});
            list.rebuildValidChannels();
            startRemote(scenes);
        }
        ~Console() { stop(); }

        MainScenes scenes;
    };

    const emu::Window* emulatorWindow(int id) { return emulator->state().walls[0].findWindow(id); }
};

TEST_F(MainRemoteTest, SoapCallsDriveTheWallAndTheController) {
    magr->setActive(true);
    Console c(*this);
    ASSERT_TRUE(c.control->startService(0).ok);
    WndMgr& canvas = *c.w.canvas(0);

    // A scene the controller holds comes onto the canvas.
    emu::Window stored;
    stored.id = 4;
    stored.channel = 1;
    stored.rect = Rect(0, 0, 1920, 1080);
    emulator->state().scenes[{0, 6}].windows = {stored};
    EXPECT_EQ(answerValue(c.call(remote::Op::RecallScene, {"ASceneId=6"}), "return"),
              QStringLiteral("true"));
    ASSERT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.getWnd(0)->wndId, 4);
    EXPECT_EQ(answerValue(c.call(remote::Op::RecallScene, {"ASceneId=262"}), "return"),
              QStringLiteral("false"));

    // Open, move, re-source and close a window.
    const QByteArray opened =
        c.call(remote::Op::CreateWindow,
               {"AWndId=0", "AChannel=2", "ALeft=1920", "ATop=0", "AWidth=960", "AHeight=540"});
    ASSERT_EQ(answerValue(opened, "return"), QStringLiteral("true")) << opened.constData();
    const int id = answerValue(opened, "AWndId").toInt();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    ASSERT_NE(emulatorWindow(id), nullptr);
    EXPECT_EQ(emulatorWindow(id)->channel, 2);

    EXPECT_EQ(answerValue(
                  c.call(remote::Op::SetWindowPos, {QStringLiteral("AWndId=%1").arg(id), "ALeft=0",
                                                    "ATop=1080", "AWidth=1920", "AHeight=1080"}),
                  "return"),
              QStringLiteral("true"));
    EXPECT_EQ(answerValue(c.call(remote::Op::SetWindowInput,
                                 {QStringLiteral("AWndId=%1").arg(id), "AChannel=3"}),
                          "return"),
              QStringLiteral("true"));
    EXPECT_EQ(answerValue(c.call(remote::Op::SetWindowInput,
                                 {QStringLiteral("AWndId=%1").arg(id), "AChannel=9"}),
                          "return"),
              QStringLiteral("false"));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    ASSERT_NE(emulatorWindow(id), nullptr);
    EXPECT_EQ(emulatorWindow(id)->rect, Rect(0, 1080, 1920, 2160));
    EXPECT_EQ(emulatorWindow(id)->channel, 3);

    const QByteArray all = c.call(remote::Op::GetAllWindows);
    EXPECT_EQ(answerValue(all, "return"), QStringLiteral("2"));
    EXPECT_TRUE(answerValue(all, "AWindows").contains(QStringLiteral("%1,").arg(id)));
    EXPECT_EQ(answerValue(c.call(remote::Op::GetControllerInputCount), "return"),
              QStringLiteral("3"));
    EXPECT_EQ(answerValue(c.call(remote::Op::IndexOfInput, {"AChannel=3"}), "return"),
              QStringLiteral("2"));

    EXPECT_EQ(answerValue(c.call(remote::Op::CloseWindow, {QStringLiteral("AWndId=%1").arg(id)}),
                          "return"),
              QStringLiteral("true"));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_EQ(emulatorWindow(id), nullptr);
    EXPECT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(answerValue(c.call(remote::Op::CloseWindow, {QStringLiteral("AWndId=%1").arg(id)}),
                          "return"),
              QStringLiteral("false"));
}

// A remote recall of a scene the controller lacks once opened a modal box on the console and
// held every later recall until someone clicked it; a failed remote save did the same.
TEST_F(MainRemoteTest, ARefusedRemoteRecallOrSaveAnswersFalseAtOnceAndIsToldWithoutABox) {
    magr->setActive(true);
    Console c(*this);
    ASSERT_TRUE(c.control->startService(0).ok);
    emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::refused());
    emulator->faults().setFor(QStringLiteral("call"), emu::FaultRule::refused());
    // The answer comes once the controller has refused the scene in both read forms (each
    // read ends at the refusal), not after a box.
    tools::HttpCall recall;
    recall.port = c.control->service().port();
    recall.body = remote::encodeRequest(remote::operationSpec(remote::Op::RecallScene),
                                        {remote::SoapValue::ofInt(9)});
    recall.timeoutMs = 30000;
    remote::test::addSoapHeaders(recall);
    const tools::HttpResult refused = remote::test::exchangeWhilePumping(recall);
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(answerValue(refused.body, "return"), QStringLiteral("false"));
    EXPECT_TRUE(prompts.shown().empty()) << prompts.summary().join(u'\n').toStdString();
    EXPECT_EQ(c.w.statusBar()->currentMessage(), sceneNotHeldText(9));
    EXPECT_TRUE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|") + sceneNotHeldText(9)));
    // The next recall is not held up.
    emulator->faults().clear();
    emulator->state().scenes[{0, 6}].windows = {};
    EXPECT_EQ(answerValue(c.call(remote::Op::RecallScene, {"ASceneId=6"}), "return"),
              QStringLiteral("true"));

    emulator->faults().setFor(QStringLiteral("save"), emu::FaultRule::refused());
    EXPECT_EQ(answerValue(c.call(remote::Op::SaveScene, {"ASceneId=7", "ASceneName=x"}), "return"),
              QStringLiteral("false"));
    EXPECT_TRUE(prompts.shown().empty()) << prompts.summary().join(u'\n').toStdString();
    EXPECT_FALSE(c.w.statusBar()->currentMessage().isEmpty());
}

// A remote store whose name the console would change (a line break, "|", "/") once answered
// true and stored another name without a word: it is refused, saying why, and nothing is
// stored; a name the console keeps is stored as sent.
TEST_F(MainRemoteTest, ARemoteSaveWhoseNameWouldChangeIsRefusedSayingWhy) {
    magr->setActive(true);
    Console c(*this);
    ASSERT_TRUE(c.control->startService(0).ok);
    const QString refusal =
        remote::remoteText("SRemoteSceneNameRefused").replace(QStringLiteral("%d"), QStringLiteral("7"));
    for (const QString& name : {QStringLiteral("Lobby|Left"), QStringLiteral("Lobby\nLeft"),
                                QStringLiteral("Lobby/Left"), QStringLiteral("Lobby\tLeft")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray answer = c.call(remote::Op::SaveScene, {"ASceneId=7", "ASceneName=" + name});
        const QString fault = QString::fromUtf8(answer)
                                  .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                                  .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                                  .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                                  .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        EXPECT_TRUE(fault.contains(refusal)) << answer.constData();
        EXPECT_EQ(emulator->state().scenes.count({0, 7}), 0u);
    }
    EXPECT_EQ(answerValue(c.call(remote::Op::SaveScene, {"ASceneId=7", "ASceneName= Lobby Left "}),
                          "return"),
              QStringLiteral("true"));
    EXPECT_EQ(emulator->state().scenes.count({0, 7}), 1u);
    EXPECT_TRUE(prompts.shown().empty()) << prompts.summary().join(u'\n').toStdString();
}

// A remote recall or save once waited for the controller on the window's thread; now the
// window's thread starts the exchange and the service's own thread waits for its end. A
// silent controller gets the service's time-out answer while the window keeps ticking.
TEST_F(MainRemoteTest, RemoteRecallAndSaveLeaveTheWindowFreeAnsweringAndSilent) {
    magr->setActive(true);
    Console c(*this);
    ASSERT_TRUE(c.control->startService(0).ok);
    emu::Window stored;
    stored.id = 4;
    stored.channel = 1;
    stored.rect = Rect(0, 0, 1920, 1080);
    emulator->state().scenes[{0, 6}].windows = {stored};
    struct Case {
        const char* what;
        remote::Op op;
        QStringList args;
    };
    const Case cases[] = {
        {"recall", remote::Op::RecallScene, {"ASceneId=6"}},
        {"recall with windows", remote::Op::RecallSceneEx, {"ASceneId=6"}},
        {"save", remote::Op::SaveScene, {"ASceneId=7", "ASceneName=x"}},
    };
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        emulator->faults().clear();
        const int waitsBefore = magr->ownerThreadWaits();
        const QByteArray answer = c.call(k.op, k.args);
        EXPECT_EQ(answerValue(answer, "return"), QStringLiteral("true")) << answer.constData();
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        if (k.op == remote::Op::RecallSceneEx) {
            EXPECT_TRUE(answerValue(answer, "AWindows").startsWith(QStringLiteral("4,")))
                << answer.constData();
        }
    }
    EXPECT_EQ(c.w.canvas(0)->getWndCount(), 1);

    // Silent: the call is answered as a call the console did not finish in time, and the
    // window's timer ticks meanwhile.
    c.control->service().setDeviceWait(std::chrono::milliseconds(1500));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        emulator->faults().setGlobal(emu::FaultRule::silent());
        const int waitsBefore = magr->ownerThreadWaits();
        const int ticksBefore = ticks;
        const remote::OperationSpec& spec = remote::operationSpec(k.op);
        std::vector<remote::SoapValue> values(spec.params.size());
        values[0] = remote::SoapValue::ofInt(k.op == remote::Op::SaveScene ? 7 : 6);
        tools::HttpCall silent;
        silent.port = c.control->service().port();
        silent.body = remote::encodeRequest(spec, values);
        silent.timeoutMs = 30000;
        remote::test::addSoapHeaders(silent);
        const tools::HttpResult r = remote::test::exchangeWhilePumping(silent);
        EXPECT_EQ(r.status, 503) << r.body.constData();
        EXPECT_GT(ticks, ticksBefore + 5) << "the window's timer stopped";
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        // The late end of the exchange changes no answer and harms nothing; the next call
        // runs once it came.
        emulator->faults().clear();
        bool answered = false;
        for (int i = 0; i < 120 && !answered; ++i) {
            answered = answerValue(c.call(k.op, k.args), "return") == QLatin1String("true");
            if (!answered)
                QTest::qWait(500);
        }
        EXPECT_TRUE(answered);
    }
    EXPECT_TRUE(prompts.shown().empty()) << prompts.summary().join(u'\n').toStdString();
}

TEST_F(MainRemoteTest, ARemoteUserThatIsNoAccountChangesNothing) {
    Console c(*this);
    remote::AccessSettings s;
    s.servicePort = 0;
    s.user = QStringLiteral("Visitor");
    ASSERT_TRUE(c.control->service().start(s).ok);
    const QByteArray answer =
        c.call(remote::Op::CreateWindow, {"AWndId=0", "AChannel=2", "AWidth=960", "AHeight=540"});
    EXPECT_TRUE(answer.contains(QStringLiteral("不是控制台的账户").toUtf8())) << answer.constData();
    EXPECT_EQ(c.w.canvas(0)->getWndCount(), 0);
}

// With the stricter user permits and a normal user at the console, the service refuses what
// the window refuses that user: a scene given to the administrators (hidden from his list)
// and clearing the wall; the controller hears nothing of them.
TEST_F(MainRemoteTest, TheWindowsRulesForTheOperatorHoldForRemoteCalls) {
    magr->setActive(true);
    Console c(*this);
    ASSERT_TRUE(c.control->startService(0).ok);
    ASSERT_NE(c.w.context().deviceData(), nullptr);
    c.w.context().deviceData()->writeString(QStringLiteral("Scene\\9"), QStringLiteral("UserPower"),
                                             QStringLiteral("{Admin}"));
    emulator->state().scenes[{0, 9}].windows = {};
    const test::WithEditionOf permits(test::kUserKinds[5]);  // normal user, stricter permits
    userMgr().CurrentUser = QStringLiteral("Operator");
    userMgr().CurrentUserMode = 2;
    const int recalls = emulator->frameCount(QStringLiteral("CAL2")) +
                        emulator->frameCount(QStringLiteral("call"));
    const int clears = emulator->frameCount(QStringLiteral("sall")) +
                       emulator->frameCount(QStringLiteral("shut"));

    const QByteArray scene = c.call(remote::Op::RecallScene, {"ASceneId=9"});
    EXPECT_TRUE(scene.contains(QStringLiteral("拒绝：操作员无权调用场景 9").toUtf8()))
        << scene.constData();
    const QByteArray clear = c.call(remote::Op::CloseAllWindows);
    EXPECT_TRUE(clear.contains(QStringLiteral("拒绝：操作员").toUtf8())) << clear.constData();
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")) +
                  emulator->frameCount(QStringLiteral("call")),
              recalls);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("sall")) +
                  emulator->frameCount(QStringLiteral("shut")),
              clears);

    // An administrator at the console recalls it.
    userMgr().CurrentUserMode = 0;
    EXPECT_EQ(answerValue(c.call(remote::Op::RecallScene, {"ASceneId=9"}), "return"),
              QStringLiteral("true"));
}

// Wall groups with group rights: the remote group change shows its wall's tab, the window
// opened after it lands on that wall, and a switch to an operator limited to wall 1 leaves
// the window and the remote calls on wall 1, where that operator may act.
TEST_F(MainRemoteTest, TheRemoteGroupFollowsTheTabsAndAUserSwitch) {
    edition([](OEMConfig& e) { e.supportGroupPermit = true; });
    emulator->state().groups = true;
    emulator->state().wallCount = 2;
    magr->setActive(true);
    Console c(*this);
    ASSERT_TRUE(c.wired.connection().info().hasGroups);
    WindowUiState ui(c.w, c.wired.connection().info());
    WindowUiState::SwitchSteps steps;
    steps.showLogin = [] {
        userMgr().CurrentUser = QStringLiteral("Operator");
        userMgr().CurrentUserMode = 2;
        userMgr().CurrentGroup = 1;  // wall 1 only
        return true;
    };
    setDeviceSwitchSteps(steps, c.wired.connection(), *magr);
    ui.setSwitchSteps(steps);
    followUserSwitches(ui, c.wired, *c.adapter);
    ASSERT_TRUE(c.control->startService(0).ok);
    QTabWidget* tabs = c.w.wallTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->currentIndex(), 0);

    EXPECT_EQ(answerValue(c.call(remote::Op::SetCurrentGroup, {"AGroup=2"}), "return"),
              QStringLiteral("true"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    const QByteArray opened =
        c.call(remote::Op::CreateWindow, {"AWndId=0", "AChannel=2", "AWidth=960", "AHeight=540"});
    EXPECT_EQ(answerValue(opened, "return"), QStringLiteral("true")) << opened.constData();
    EXPECT_EQ(c.w.canvas(1)->getWndCount(), 1);
    EXPECT_EQ(c.w.canvas(0)->getWndCount(), 0);

    ui.switchUser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.switching() && !c.w.isBusy(); }, 60000));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(answerValue(c.call(remote::Op::GetCurrentGroup), "return"), QStringLiteral("0"));
    const QByteArray cleared = c.call(remote::Op::CloseAllWindows);
    EXPECT_EQ(answerValue(cleared, "return"), QStringLiteral("true")) << cleared.constData();
    const QByteArray wall2 = c.call(remote::Op::SetCurrentGroup, {"AGroup=2"});
    EXPECT_TRUE(wall2.contains(QStringLiteral("无权操作墙组 2").toUtf8())) << wall2.constData();
}

// The sources of a catalogue by their place, as the window's decoder switching gives them.
class CatalogueSourcesAt final : public SourceSwitching {
public:
    explicit CatalogueSourcesAt(const CatalogueSources& sources) : sources_(sources) {}
    std::optional<DecSourceInfo> decSourceAt(int position) const override {
        const codecs::DecSource* s = sources_.sourceAt(position);
        return s ? std::optional(CatalogueSources::describe(*s)) : std::nullopt;
    }
    std::optional<QString> meetingSourceIdAt(int) const override { return std::nullopt; }
    std::optional<ScreenCaptureClient> vncClientAt(int) const override { return std::nullopt; }
    std::optional<ScreenCaptureClient> findVNCClient(const QString&) const override {
        return std::nullopt;
    }
    void doSwitchMatrixInput(ComType, int) override {}
    bool routeMatrixInput(ComType, int, int) override { return false; }
    void switchDecSourceLater(const QString&, int, bool, int, std::function<void(bool)> done) override {
        done(false);
    }
    bool switchRDVSourceByIndex(int, int, bool, int) override { return false; }
    void switchVNCSourceLater(const QString&, int, int, std::function<void(bool)> done) override {
        done(false);
    }

private:
    const CatalogueSources& sources_;
};

// The remote service's list of a catalogue past a site's size is indexed on a worker: until
// it is, the remote calls see the list as it was; one of a site's size follows at once.
TEST_F(MainRemoteTest, TheSourceListOfALargeCatalogueIsIndexedOffTheWindow) {
    Console c(*this);
    MainServices& services = c.w.context().services();
    auto owned = std::make_unique<CatalogueSources>();
    CatalogueSources& sources = *owned;
    services.decoderSources = std::move(owned);
    services.sourceSwitching = std::make_unique<CatalogueSourcesAt>(sources);
    const MainRemoteConsole& remote = *c.adapter;
    const auto add = [&sources](int count) {
        for (int i = 0; i < count; ++i) {
            auto s = std::make_unique<codecs::DecSource>();
            s->ip = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
            sources.catalogue().localSources.add(std::move(s));
        }
    };
    add(100);
    EXPECT_EQ(remote.decoderSourceList()->entries.size(), 100u);  // at once
    add(10000);
    EXPECT_EQ(remote.decoderSourceList()->entries.size(), 100u);  // the list as it was
    ASSERT_TRUE(test::pumpUntil([&] { return remote.decoderSourceList()->entries.size() == 10100u; },
                                30000));
    const auto list = remote.decoderSourceList();
    const QString last = sources.catalogue().localSources.at(10099)->idStr();
    ASSERT_TRUE(list->byId.contains(last));
    EXPECT_EQ(list->byId.value(last), 10099);
    EXPECT_EQ(list->entries[10099].name, QStringLiteral("10.0.39.250"));
}

}  // namespace
}  // namespace vx
