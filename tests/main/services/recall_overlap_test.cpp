// Two scene recalls at once, over every pair of the ways a recall comes: the scene list's
// button, a system hot key (its preview confirmed), a plan, the web control page and the
// remote service. While the first one's read waits for the controller, the second sends
// nothing to it, whoever asked for it is told why (a box for the operator's own action; the
// status bar and the operation log for the others; the page its true reason; the service
// false), and the operation log records only the recall that went out.

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "main/services/main_services.h"
#include "main/services/plan_service.h"
#include "main/services/remote_console.h"
#include "main/services/remote_console_window.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "plans/plan_items.h"
#include "plans/plan_runner.h"
#include "plans/plan_texts.h"
#include "remote/remote_control.h"
#include "remote/remote_test_support.h"
#include "remote/remote_texts.h"
#include "scenes/global_hot_key.h"
#include "scenes/scene_list_panel.h"
#include "scenes/scene_operations.h"
#include "testsupport/device_drain.h"
#include "testsupport/event_wait.h"
#include "wall/wnd_mgr.h"

#include <QFuture>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

namespace vx {
namespace {

constexpr int kWaitMs = 30000;
// The controller answers each frame this late: the first recall is still reading when the
// second is asked for (well within the read's own time-out).
constexpr int kReplyDelayMs = 600;

class RecallOverlapTest : public test::EmulatorWindowFixture {
protected:
    struct Console : test::RemoteConsoleWindow {
        explicit Console(RecallOverlapTest& t)
            : RemoteConsoleWindow(*t.magr), scenes(w, *t.magr, wired, wallOps.operations()) {
            show(t.log);
            EXPECT_TRUE(test::waitWindowIdle(w));
            scenes.setPreviewConfirm([](int, int) { return true; });
            PlanParts parts;
            parts.scenes = &scenes;
            parts.wallOps = &wallOps.operations();
            plans = std::make_unique<MainPlans>(w, *t.magr, parts);
            MainRemoteConsole::Parts remoteParts;
            remoteParts.window = &w;
            remoteParts.wallOps = &wallOps.operations();
            remoteParts.scenes = &scenes;
            remoteParts.plans = plans.get();
            adapter = std::make_unique<MainRemoteConsole>(control, remoteParts);
        }
        ~Console() {
            stop();
            plans.reset();
        }

        MainScenes scenes;
        std::unique_ptr<MainPlans> plans;
    };

    // How many reads of scene `id` the controller was asked for.
    int readsOf(int id) const {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames()) {
            if (!f.startsWith("CAL2,") && !f.startsWith("CALL,"))
                continue;
            QByteArray field = f.split(',').value(1);
            while (!field.isEmpty() && !std::isdigit(static_cast<unsigned char>(field.back())))
                field.chop(1);
            n += field.toInt() == id;
        }
        return n;
    }
};

TEST_F(RecallOverlapTest, ASecondRecallWhileOneRunsSendsNothingAndIsToldOnEveryPair) {
    magr->setActive(true);
    Console c(*this);
    MainWindow& w = c.w;
    ASSERT_TRUE(c.control->startService(0).ok);
    remote::AccessSettings access;
    access.allowedText = QStringLiteral("127.0.0.1");
    c.control->page().setAccess(access);
    c.control->page().setPort(0);
    ASSERT_TRUE(c.control->page().setActive(true).ok) << c.control->page().lastError().toStdString();

    // Scenes 5 and 6 on the controller and in the list, each with a system hot key, and a
    // plan of each.
    const auto wallOf = [](int channel) {
        emu::Window win;
        win.id = 1;
        win.channel = channel;
        win.rect = Rect(0, 0, 960, 540);
        return std::vector<emu::Window>{win};
    };
    for (int id : {5, 6}) {
        emulator->state().walls[0].windows = wallOf(id - 3);
        w.action(QStringLiteral("actRefreshScene"))->trigger();
        ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kWaitMs));
        ASSERT_TRUE(c.scenes.operations().saveSceneToDevice(id, QStringLiteral("S%1").arg(id), 0,
                                                            false));
        ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kWaitMs));
    }
    EncryptIniFile& ini = *w.context().deviceData();
    ini.writeString(QStringLiteral("Scene\\5"), QStringLiteral("HotKey"), QStringLiteral("Ctrl+F5"));
    ini.writeBool(QStringLiteral("Scene\\5"), QStringLiteral("SysHotKey"), true);
    ini.writeString(QStringLiteral("Scene\\6"), QStringLiteral("HotKey"), QStringLiteral("Ctrl+F6"));
    ini.writeBool(QStringLiteral("Scene\\6"), QStringLiteral("SysHotKey"), true);
    ASSERT_TRUE(test::pumpUntil([&] { return c.scenes.panel().list()->count() == 2; }, kWaitMs));
    c.scenes.reloadList();
    ASSERT_TRUE(test::pumpUntil([&] { return c.scenes.hotKeys().count() == 2; }, kWaitMs));
    ASSERT_EQ(c.scenes.hotKeys().count(), 2);
    plans::ProjectHelper& runner = c.plans->helper();
    for (int id : {5, 6}) {
        plans::Project& p = runner.root().add<plans::Project>();
        p.setCaption(QStringLiteral("P%1").arg(id));
        p.add<plans::ProjectCtrlItem>().setSceneId(id);
    }
    ASSERT_TRUE(runner.commitEdits());

    // The page's session.
    tools::HttpCall get;
    get.port = c.control->page().listeningPort();
    get.method = "GET";
    get.path = "/";
    // The page may come from a snapshot taken before the scenes were there: asked again
    // until it offers them (and with them the forms' token).
    static const QRegularExpression tokenIn(QStringLiteral("name=\"token\" value=\"([0-9a-f]+)\""));
    tools::HttpResult first;
    QByteArray token;
    for (int i = 0; i < 100 && token.isEmpty(); ++i) {
        if (i > 0)
            QTest::qWait(100);
        first = remote::test::exchangeWhilePumping(get);
        token = tokenIn.match(QString::fromUtf8(first.body)).captured(1).toLatin1();
    }
    ASSERT_FALSE(token.isEmpty()) << first.body.constData();
    const QByteArray setCookie = first.header("Set-Cookie");
    const QByteArray cookie = setCookie.left(setCookie.indexOf(';'));
    const auto pageCall = [&](int id) {
        tools::HttpCall post;
        post.port = c.control->page().listeningPort();
        post.path = "/";
        post.body = "cmd=call&sceneid=" + QByteArray::number(id) + "&grp=0&token=" + token;
        post.timeoutMs = kWaitMs;
        post.headers.append(qMakePair(QByteArray("Content-Type"),
                                      QByteArray("application/x-www-form-urlencoded")));
        post.headers.append(qMakePair(QByteArray("Cookie"), cookie));
        return post;
    };
    const auto soapCall = [&](int id) {
        tools::HttpCall call;
        call.port = c.control->service().port();
        call.body = remote::encodeRequest(remote::operationSpec(remote::Op::RecallScene),
                                          {remote::SoapValue::ofInt(id)});
        call.timeoutMs = kWaitMs;
        remote::test::addSoapHeaders(call);
        return call;
    };
    const auto hotKeyOf = [&](int id) {
        const QString key = id == 5 ? QStringLiteral("Ctrl+F5") : QStringLiteral("Ctrl+F6");
        for (int i = 0; i < c.scenes.hotKeys().count(); ++i) {
            if (c.scenes.hotKeys().item(i).name == key)
                return c.scenes.hotKeys().item(i).id;
        }
        return 0;
    };
    const auto planOf = [&](int id) -> plans::Project& {
        return *runner.projects()[size_t(id - 5)];
    };

    // Each way of recalling scene `id`. An exchange over HTTP runs on a worker; `pending`
    // keeps it (the first recall), else it is waited for here while the window's thread turns.
    std::optional<QFuture<tools::HttpResult>> pending;
    QByteArray answer;  // the page's or the service's answer to the second recall
    std::optional<plans::CallResult> planCall;  // the runner's answer to the second plan
    struct Path {
        const char* name;
        std::function<void(int id, bool first)> ask;
        bool operatorsOwn;  // told in a box
    };
    const auto overHttp = [&](tools::HttpCall call, bool first) {
        if (first)
            pending = QtConcurrent::run([call] { return tools::httpExchange(call); });
        else
            answer = remote::test::exchangeWhilePumping(call).body;
    };
    const Path paths[] = {
        {"button",
         [&](int id, bool) {
             c.scenes.panel().list()->setCurrentRow(id - 5);
             QTest::mouseClick(c.scenes.panel().changeButton(), Qt::LeftButton);
         },
         true},
        {"hot key", [&](int id, bool) { c.scenes.hotKeys().dispatch(hotKeyOf(id)); }, true},
        {"plan", [&](int id, bool) { planCall = runner.callProject(planOf(id)); }, false},
        {"web page", [&](int id, bool first) { overHttp(pageCall(id), first); }, false},
        {"remote service", [&](int id, bool first) { overHttp(soapCall(id), first); }, false},
    };

    emulator->faults().setGlobal(emu::FaultRule::delayed(kReplyDelayMs));
    for (const Path& one : paths) {
        for (const Path& two : paths) {
            SCOPED_TRACE(std::string(one.name) + " then " + two.name);
            w.canvas(0)->clearWnds();
            log->entries.clear();
            w.statusBar()->clearMessage();
            const int reads5 = readsOf(5);
            const int reads6 = readsOf(6);
            const qsizetype boxes = prompts.summary().size();
            answer.clear();
            planCall.reset();

            one.ask(5, true);
            ASSERT_TRUE(test::pumpUntil([&] { return w.isBusy(); }, kWaitMs));
            two.ask(6, false);
            // The first one ends as it would alone.
            ASSERT_TRUE(test::pumpUntil(
                [&] { return !w.isBusy() && (!pending || pending->isFinished()); }, kWaitMs));
            if (pending) {
                EXPECT_EQ(pending->result().status, 200);
                pending.reset();
            }
            ASSERT_TRUE(test::pumpUntil([&] { return !runner.isBusy(); }, kWaitMs));
            EXPECT_EQ(w.canvas(0)->getWndCount(), 1);
            EXPECT_GE(readsOf(5), reads5 + 1);

            // The second sent nothing and logged no recall, and was told.
            EXPECT_EQ(readsOf(6), reads6);
            EXPECT_TRUE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5")));
            EXPECT_FALSE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:6")))
                << log->entries.join(u'\n').toStdString();
            const QString busy = sceneRecallBusyText(6);
            const QStringList shown = prompts.summary().mid(boxes);
            const bool bothPlans = std::string(one.name) == "plan" && std::string(two.name) == "plan";
            if (bothPlans) {
                // The runner itself turns the second plan away, as it says to its caller.
                EXPECT_EQ(planCall, plans::CallResult::Busy);
                EXPECT_TRUE(shown.isEmpty());
                continue;
            }
            if (two.operatorsOwn) {
                EXPECT_EQ(shown, QStringList{QStringLiteral("E:") + busy});
            } else {
                EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
                EXPECT_TRUE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|") + busy))
                    << log->entries.join(u'\n').toStdString();
            }
            if (std::string(two.name) == "web page") {
                EXPECT_TRUE(answer.contains(remote::remoteText("SWebSceneBusy").toUtf8()))
                    << answer.constData();
            } else if (std::string(two.name) == "remote service") {
                // A fault with the reason, not a bare false.
                EXPECT_TRUE(answer.contains(remote::remoteText("SRemoteSceneBusy")
                                                .replace(QStringLiteral("%d"), QStringLiteral("6"))
                                                .toUtf8()))
                    << answer.constData();
            } else if (std::string(two.name) == "plan") {
                EXPECT_TRUE(log->entries.contains(
                    QStringLiteral("Plan|") + plans::sceneNotRecalledText(QStringLiteral("P6"), 6)))
                    << log->entries.join(u'\n').toStdString();
            }
        }
    }
    emulator->faults().clear();
}

// The web control page names a plan made from a scene ("_") as the picture map does: after
// the scene of its first step, not the plan's own stored scene number.
TEST_F(RecallOverlapTest, ThePageNamesASceneMadePlanAfterItsFirstStep) {
    Console c(*this);
    plans::ProjectHelper& runner = c.plans->helper();
    plans::Project& p = runner.root().add<plans::Project>();
    p.setCaption(QStringLiteral("_"));
    p.setSceneId(9);
    p.add<plans::ProjectCtrlItem>().setSceneId(12);
    ASSERT_TRUE(runner.commitEdits());
    const std::vector<remote::PlanEntry> listed = c.adapter->plans();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].shownCaption, plans::scenePlanCaption(12));
}

}  // namespace
}  // namespace vx
