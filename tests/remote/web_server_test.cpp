#include "fake_console.h"
#include "remote/remote_servers.h"
#include "remote_test_support.h"
#include "foundation/lang/text_table.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <optional>
#include <thread>

namespace vx::remote {
namespace {

using test::FakeConsole;

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setConsole(&console);
        AccessSettings s;
        s.allowedText = QStringLiteral("127.0.0.1");
        server.setAccess(s);
        startFree();
    }
    // Starts on a port the system chooses.
    void startFree() {
        const int port = vx::test::freeTcpPort();
        ASSERT_NE(port, 0);
        server.setPort(port);
        ASSERT_TRUE(server.setActive(true).ok) << server.lastError().toStdString();
    }
    tools::HttpResult get(const QByteArray& path, const QByteArray& cookie = {}) {
        tools::HttpCall call;
        call.port = server.listeningPort();
        call.method = "GET";
        call.path = path;
        if (!cookie.isEmpty())
            call.headers.append(qMakePair(QByteArray("Cookie"), QByteArray(cookie)));
        return test::exchangeWhilePumping(call);
    }
    tools::HttpResult post(const QByteArray& form, const QByteArray& cookie) {
        tools::HttpCall call;
        call.port = server.listeningPort();
        call.path = "/";
        call.body = form;
        call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        if (!cookie.isEmpty())
            call.headers.append(qMakePair(QByteArray("Cookie"), QByteArray(cookie)));
        return test::exchangeWhilePumping(call);
    }
    // The session cookie the page set and the token its forms carry.
    std::pair<QByteArray, QByteArray> session() {
        const tools::HttpResult page = get("/");
        const QByteArray set = page.header("Set-Cookie");
        const QByteArray cookie = set.left(set.indexOf(';'));
        static const QRegularExpression token(QStringLiteral("name=\"token\" value=\"([0-9a-f]+)\""));
        return {cookie, token.match(QString::fromUtf8(page.body)).captured(1).toLatin1()};
    }
    FakeConsole console;
    WebControlServer server;
};

TEST_F(WebServerTest, GetNeverChangesState) {
    for (const QByteArray& path : {QByteArray("/?cmd=call&sceneid=3"), QByteArray("/?cmd=project&sceneid=0"),
                                   QByteArray("/?cmd=openscr&grp=1")}) {
        const tools::HttpResult r = get(path);
        EXPECT_EQ(r.status, 200) << path.constData();
        EXPECT_TRUE(r.header("Content-Type").startsWith("text/html; charset=utf-8"));
        EXPECT_FALSE(r.body.contains("divRet"));
    }
    EXPECT_TRUE(console.calls.isEmpty());
}

TEST_F(WebServerTest, PostsRunOnlyWithTheirSessionsToken) {
    const auto [cookie, token] = session();
    ASSERT_TRUE(cookie.startsWith("vxsid="));
    ASSERT_EQ(token.size(), 64);
    const auto [otherCookie, otherToken] = session();
    const struct {
        const char* what;
        QByteArray form;
        QByteArray cookie;
        int status;
    } refused[] = {
        {"no token", "cmd=project&sceneid=0", cookie, 403},
        {"wrong token", "cmd=project&sceneid=0&token=" + otherToken, cookie, 403},
        {"no cookie", "cmd=project&sceneid=0&token=" + token, {}, 403},
        {"made-up cookie", "cmd=project&sceneid=0&token=" + token, "vxsid=0123", 403},
    };
    for (const auto& c : refused) {
        const tools::HttpResult r = post(c.form, c.cookie);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.body.contains(QStringLiteral("页面已过期").toUtf8()) || c.cookie.isEmpty() ||
                    c.cookie == "vxsid=0123")
            << c.what;
        // Every refusal leaves the way back to the page.
        EXPECT_TRUE(r.body.contains(QStringLiteral("<a href=\"/\">返回控制网页</a>").toUtf8()))
            << c.what << "\n"
            << r.body.constData();
    }
    EXPECT_TRUE(console.calls.isEmpty());

    const tools::HttpResult ran = post("cmd=project&sceneid=0&token=" + token, cookie);
    EXPECT_EQ(ran.status, 200);
    EXPECT_TRUE(ran.body.contains(QStringLiteral("预案调用完成！").toUtf8()));
    const tools::HttpResult group = post("cmd=openscr&grp=1&token=" + token, cookie);
    EXPECT_TRUE(group.body.contains(QStringLiteral("操作成功！").toUtf8()));
    EXPECT_EQ(console.calls, QStringList({"plan 0", "wall on group 1"}));
}

TEST_F(WebServerTest, CallersTheGateRefusesGetNothing) {
    AccessSettings s;
    s.allowedText = QStringLiteral("10.0.0.9");
    s.setKey(QStringLiteral("k"));
    server.setAccess(s);
    startFree();
    EXPECT_EQ(get("/").status, 401);
    tools::HttpCall call;
    call.port = server.listeningPort();
    call.method = "GET";
    call.path = "/";
    call.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Basic " + QByteArray("x:k").toBase64())));
    const tools::HttpResult r = test::exchangeWhilePumping(call);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(console.calls.isEmpty());
}

// A page that does not exist and a caller the gate refuses get a page in the console's
// language with the way back, not a bare English line.
TEST_F(WebServerTest, EveryRefusedPageIsInTheConsolesLanguageWithTheWayBack) {
    struct Chinese {
        ~Chinese() { setBuiltInTextLanguage(2052); }
    } chineseAfterwards;
    const struct {
        const char* what;
        bool refusedCaller;
        QByteArray path;
        int status;
        const char* chinese;
        const char* english;
    } cases[] = {
        {"no such page", false, "/nothing", 404, "没有这个网页。", "There is no such page."},
        {"no such page below", false, "/a/b?c=1", 404, "没有这个网页。", "There is no such page."},
        {"caller refused", true, "/", 401, "拒绝访问", "Refused: present the access key"},
    };
    for (const int lcid : {2052, 1033}) {
        setBuiltInTextLanguage(lcid);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lcid == 1033 ? " (English)" : ""));
            AccessSettings s;
            s.allowedText = QString::fromLatin1(c.refusedCaller ? "10.0.0.9" : "127.0.0.1");
            if (c.refusedCaller)
                s.setKey(QStringLiteral("k"));
            server.setAccess(s);
            startFree();
            const tools::HttpResult r = get(c.path);
            EXPECT_EQ(r.status, c.status);
            EXPECT_TRUE(r.header("Content-Type").startsWith("text/html; charset=utf-8"));
            const QString body = QString::fromUtf8(r.body);
            EXPECT_TRUE(body.contains(QString::fromUtf8(lcid == 1033 ? c.english : c.chinese)))
                << body.toStdString();
            EXPECT_TRUE(body.contains(lcid == 1033 ? QStringLiteral("<a href=\"/\">Back to the control page</a>")
                                                   : QStringLiteral("<a href=\"/\">返回控制网页</a>")))
                << body.toStdString();
            EXPECT_FALSE(body.contains(QStringLiteral("Not found")));
        }
    }
    EXPECT_TRUE(console.calls.isEmpty());
}

// A method the page does not serve is refused with 405 and the methods it takes, in the
// console's language; it neither shows the page nor runs anything.
TEST_F(WebServerTest, AnUnservedMethodIsRefusedNotAnsweredWithThePage) {
    struct Chinese {
        ~Chinese() { setBuiltInTextLanguage(2052); }
    } chineseAfterwards;
    startFree();
    for (const int lcid : {2052, 1033}) {
        setBuiltInTextLanguage(lcid);
        for (const QByteArray method : {"FOO", "PUT", "DELETE", "OPTIONS", "TRACE"}) {
            SCOPED_TRACE(method.toStdString() + (lcid == 1033 ? " (English)" : ""));
            tools::HttpCall call;
            call.port = server.listeningPort();
            call.method = method;
            call.path = "/";
            const tools::HttpResult r = test::exchangeWhilePumping(call);
            EXPECT_EQ(r.status, 405);
            EXPECT_EQ(r.header("Allow"), QByteArray("GET, HEAD, POST"));
            EXPECT_TRUE(QString::fromUtf8(r.body).contains(
                lcid == 1033 ? QStringLiteral("GET, HEAD and POST requests only")
                             : QStringLiteral("只受理 GET、HEAD 和 POST 请求")))
                << r.body.toStdString();
        }
    }
    EXPECT_EQ(get("/").status, 200);
    EXPECT_TRUE(console.calls.isEmpty());
}

TEST_F(WebServerTest, ARemoteUserThatIsNoAccountSeesNoPage) {
    AccessSettings s;
    s.user = QStringLiteral("Ghost");
    server.setAccess(s);
    startFree();
    EXPECT_EQ(get("/").status, 403);
}

// A press that comes while an earlier one waits for the window's thread once was refused
// busy as soon as the earlier one had waited 20 ms. It now waits a little for the thread: a
// thread held briefly serves both; one held longer than that wait refuses the later press as
// busy, with the way back, and never runs it.
TEST_F(WebServerTest, APressBehindAnotherWaitsBrieflyForTheWindowsThreadBeforeBusy) {
    const struct {
        const char* what;
        int holdMs;  // how long the window's thread turns no events
        int secondStatus;
    } cases[] = {
        {"held briefly", 300, 200},
        {"held past the wait", 1000 + 1200, 503},
    };
    for (const auto& c : cases) {
        const auto [cookie, token] = session();
        console.calls.clear();
        tools::HttpCall press;
        press.port = server.listeningPort();
        press.path = "/";
        press.body = "cmd=openscr&grp=1&token=" + token;
        press.headers.append(qMakePair(QByteArray("Content-Type"),
                                       QByteArray("application/x-www-form-urlencoded")));
        press.headers.append(qMakePair(QByteArray("Cookie"), cookie));
        QElapsedTimer held;
        held.start();
        QFuture<tools::HttpResult> first = QtConcurrent::run([press] { return tools::httpExchange(press); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QFuture<tools::HttpResult> second = QtConcurrent::run([press] { return tools::httpExchange(press); });
        while (held.elapsed() < c.holdMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(vx::test::pumpUntil([&] { return first.isFinished() && second.isFinished(); }, 20000))
            << c.what;
        // The press the server met first is served; which of the two callers' threads got
        // there first is the machine's choice, not the test's.
        const bool firstServed = first.result().status == 200;
        const tools::HttpResult& served = firstServed ? first.result() : second.result();
        const tools::HttpResult& later = firstServed ? second.result() : first.result();
        EXPECT_EQ(served.status, 200) << c.what;
        EXPECT_EQ(later.status, c.secondStatus) << c.what << later.body.constData();
        if (c.secondStatus == 503) {
            EXPECT_TRUE(later.body.contains(QStringLiteral("<a href=\"/\">").toUtf8())) << c.what;
        }
        vx::test::pumpUntil([] { return false; }, 100);
        EXPECT_EQ(console.calls.size(), c.secondStatus == 200 ? 2 : 1) << c.what;
    }
}

// A console whose scene recall ends only after the window's thread has ticked three more
// times, as a recall does whose controller answers later.
class LaterRecallConsole : public FakeConsole {
public:
    void recallSceneLater(int id, int group, std::function<void(RecallOutcome)> done) override {
        auto* timer = new QTimer;
        auto left = std::make_shared<int>(3);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, left, id, group, done] {
            ++ticks;
            if (--*left > 0)
                return;
            timer->deleteLater();
            FakeConsole::recallSceneLater(id, group, done);
        });
        timer->start(20);
    }
    int ticks = 0;
};

// A web page served for `console` (the device wait `deviceWait` when given): the page is opened
// and `form` posted with its session's token, as a press on it does; the page's answer.
tools::HttpResult pressOnPage(Console& console, const QByteArray& form,
                              std::optional<std::chrono::milliseconds> deviceWait = {}) {
    WebControlServer server;
    server.setConsole(&console);
    if (deviceWait)
        server.setDeviceWait(*deviceWait);
    AccessSettings s;
    s.allowedText = QStringLiteral("127.0.0.1");
    server.setAccess(s);
    const int port = vx::test::freeTcpPort();
    server.setPort(port);
    if (port == 0 || !server.setActive(true).ok) {
        ADD_FAILURE() << "the page did not start: " << server.lastError().toStdString();
        return {};
    }
    tools::HttpCall page;
    page.port = server.listeningPort();
    page.method = "GET";
    page.path = "/";
    const tools::HttpResult first = test::exchangeWhilePumping(page);
    const QByteArray set = first.header("Set-Cookie");
    const QByteArray cookie = set.left(set.indexOf(';'));
    static const QRegularExpression tokenIn(QStringLiteral("name=\"token\" value=\"([0-9a-f]+)\""));
    const QByteArray token = tokenIn.match(QString::fromUtf8(first.body)).captured(1).toLatin1();
    if (token.isEmpty()) {
        ADD_FAILURE() << "the page carries no token";
        return {};
    }
    tools::HttpCall post;
    post.port = server.listeningPort();
    post.path = "/";
    post.body = form + "&token=" + token;
    post.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    post.headers.append(qMakePair(QByteArray("Cookie"), cookie));
    return test::exchangeWhilePumping(post);
}

// The page's recall once answered "sent" for every recall that ends later: its outcome is
// now waited for off the window's thread, which keeps ticking meanwhile.
TEST(WebServerRecall, ARecallThatEndsLaterIsToldHowItEndedWhileTheWindowsThreadTicks) {
    const struct {
        const char* what;
        RecallOutcome outcome;
        const char16_t* told;
    } cases[] = {
        {"recalled", RecallOutcome::Recalled, u"场景调用完成！"},
        {"the controller refused", RecallOutcome::Failed, u"场景调用失败"},
        {"another recall held the wall", RecallOutcome::Busy, u"场景没有调用：正在调用另一个场景"},
        // It may still take effect: the page says so instead of a failure.
        {"the controller did not answer", RecallOutcome::NoAnswer,
         u"控制器没有应答场景调用：它可能稍后仍会生效"},
    };
    for (const auto& c : cases) {
        LaterRecallConsole console;
        console.recallOutcome = c.outcome;
        const tools::HttpResult r = pressOnPage(console, "cmd=call&sceneid=3&grp=0");
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_TRUE(r.body.contains(QString::fromUtf16(c.told).toUtf8())) << c.what << "\n"
                                                                          << r.body.constData();
        EXPECT_EQ(console.ticks, 3) << c.what;
        EXPECT_EQ(console.calls, QStringList({"recall 3 group 0"})) << c.what;
    }
}

// A plan whose last step fails after the window's thread ticked three more times: the page
// waits for its end and tells the failure with its reason, not that the plan completed.
TEST(WebServerRecall, APlanThatFailsLaterIsToldAsFailedWithItsReason) {
    class LaterPlanConsole final : public FakeConsole {
    public:
        PlanRun runPlanLater(int index,
                             std::function<void(bool, const QString&)> ended) override {
            const PlanRun ran = runPlan(index);
            auto* timer = new QTimer;
            auto left = std::make_shared<int>(3);
            QObject::connect(timer, &QTimer::timeout, timer, [this, timer, left, ended] {
                ++ticks;
                if (--*left > 0)
                    return;
                timer->deleteLater();
                ended(false, QStringLiteral("预案 P6 的场景 6 没有调用。"));
            });
            timer->start(20);
            return ran;
        }
        int ticks = 0;
    };
    LaterPlanConsole console;
    const tools::HttpResult r = pressOnPage(console, "cmd=project&sceneid=0");
    EXPECT_EQ(r.status, 200);
    const QByteArray told = QStringLiteral("<font color=red>预案调用失败：预案 P6 的场景 6 没有调用。")
                                .toUtf8();
    EXPECT_TRUE(r.body.contains(told)) << r.body.constData();
    EXPECT_FALSE(r.body.contains(QStringLiteral("预案调用完成").toUtf8()));
    EXPECT_EQ(console.ticks, 3);
    EXPECT_EQ(console.calls, QStringList({"plan 0"}));
}

// The page's screen buttons once answered "Done." as soon as the commands were queued: the
// page now waits off the window's thread for the panels' answer and tells it (done, sent to
// panels that never answer, not answered, not done with the reason), or, when the panels have
// not answered by its deadline, that the command went out and the log tells the rest.
TEST(WebServerScreens, AScreenPressIsToldThePanelsAnswer) {
    class LaterWallConsole final : public FakeConsole {
    public:
        void switchWallLater(bool on, int group,
                             std::function<void(WallPowerOutcome, const QString&)> done) override {
            calls << QStringLiteral("wall %1 group %2").arg(on ? "on" : "off").arg(group);
            if (never) {
                kept.push_back(std::move(done));
                return;
            }
            auto* timer = new QTimer;
            auto left = std::make_shared<int>(3);
            QObject::connect(timer, &QTimer::timeout, timer, [this, timer, left, done] {
                ++ticks;
                if (--*left > 0)
                    return;
                timer->deleteLater();
                done(wallPowerOutcome, wallPowerWhy);
            });
            timer->start(20);
        }
        bool never = false;
        int ticks = 0;
        std::vector<std::function<void(WallPowerOutcome, const QString&)>> kept;
    };
    const struct {
        const char* what;
        std::optional<WallPowerOutcome> outcome;  // none: no answer by the page's deadline
        const char* why;
        const char16_t* told;
        const char* colour;
    } cases[] = {
        {"answered", WallPowerOutcome::Done, "", u"操作成功！", "blue"},
        {"sent to panels that never answer", WallPowerOutcome::Sent, "",
         u"命令已发出：这些屏幕不应答，无法确认是否生效。", "blue"},
        {"not answered", WallPowerOutcome::Unconfirmed, "屏幕 [1,2] 没有应答：命令已发出",
         u"屏幕 [1,2] 没有应答：命令已发出", "red"},
        {"not done", WallPowerOutcome::Failed, "屏幕 [3] 没有应答，操作未生效。",
         u"屏幕 [3] 没有应答，操作未生效。", "red"},
        {"no answer by the deadline", std::nullopt, "",
         u"命令已发出，屏幕尚未应答，结果见控制台的日志。", "blue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LaterWallConsole console;
        console.never = !c.outcome;
        console.wallPowerOutcome = c.outcome.value_or(WallPowerOutcome::Done);
        console.wallPowerWhy = QString::fromUtf8(c.why);
        const tools::HttpResult r =
            pressOnPage(console, "cmd=closescr&grp=0", std::chrono::milliseconds(800));
        EXPECT_EQ(r.status, 200);
        const QByteArray told = QByteArray("<font color=") + c.colour + '>' +
                                QString::fromUtf16(c.told).toUtf8();
        EXPECT_TRUE(r.body.contains(told)) << r.body.constData();
        if (c.outcome != WallPowerOutcome::Done) {
            EXPECT_FALSE(r.body.contains(QStringLiteral("操作成功").toUtf8()));
        }
        EXPECT_EQ(console.calls, QStringList({"wall off group 0"}));
        if (c.outcome) {
            EXPECT_EQ(console.ticks, 3);
        }
    }
}

TEST(WebServerPort, PortZeroOrLessIsStoredAsEightyAndNothingRunsWhileInactive) {
    WebControlServer server;
    server.setPort(0);
    EXPECT_EQ(server.port(), 80);
    server.setPort(-5);
    EXPECT_EQ(server.port(), 80);
    EXPECT_FALSE(server.isRunning());
}

TEST(WebServerPort, AFailedBindIsKeptForTheDialog) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    WebControlServer server;
    server.setPort(taken.serverPort());
    const HttpService::Start s = server.setActive(true);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(server.lastError().contains(QString::number(taken.serverPort())));
}

}  // namespace
}  // namespace vx::remote
