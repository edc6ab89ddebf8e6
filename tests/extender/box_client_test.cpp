#include "extender_fixture.h"

#include "foundation/monitor/monitor_data_list.h"

#include <QRegularExpression>
#include <QSignalBlocker>
#include <QUdpSocket>

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace vx::extender::test {
namespace {

class ExtenderClient : public ::testing::Test {
protected:
    void SetUp() override {
        emulator_ = std::make_unique<tools::BoxEmulator>(emulatorOptions("127.0.0.20", 2, 2));
        ASSERT_TRUE(emulator_->start()) << qPrintable(emulator_->errorText());
    }
    ClientOptions options(int replyMs = 5000) const { return clientOptions(emulator_->port(), replyMs); }
    std::unique_ptr<tools::BoxEmulator> emulator_;
};

LoginOutcome login(BoxCall& c, const QString& password = kTestPassword) {
    Completion<LoginOutcome> done;
    c.loginWith(kTestUser, password, 3, 3, done.callback());
    return done.value();
}

// Waits for a request whose completion gives only the outcome.
RpcOutcome outcomeOf(const std::function<void(BoxCall::Done)>& request) {
    Completion<RpcOutcome> done;
    request(done.callback());
    return done.value();
}

TEST_F(ExtenderClient, LogsInReadsAndChangesABox) {
    BoxLink link(options());
    const CallPtr c = link.call("127.0.0.20");
    const LoginOutcome l = login(*c);
    ASSERT_TRUE(l.ok());
    Completion<RpcOutcome, GeneralConfig> read;
    c->getGeneralConfig(l.token, 5, read.callback());
    const GeneralConfig config = std::get<1>(read.wait());
    EXPECT_EQ(config.deviceType, kTxBox);
    EXPECT_EQ(config.alias, QStringLiteral("坐席1"));
    GeneralConfig changed = config;
    changed.alias = QStringLiteral("新名字 \"A\"");
    EXPECT_TRUE(outcomeOf([&](auto done) { c->setGeneralConfig(changed, l.token, 6, done); }).ok());
    EXPECT_EQ(emulator_->box(0).alias, QStringLiteral("新名字 \"A\""));
    BusinessInfo linkTo;
    linkTo.targetDeviceSn = "KMRX0001";
    linkTo.targetIp = "127.0.0.22";
    linkTo.targetPort = 65010;
    linkTo.username = kTestUser;
    linkTo.password = kTestPassword;
    EXPECT_TRUE(outcomeOf([&](auto done) { c->configBusiness(linkTo, l.token, 10, done); }).ok());
    Completion<RpcOutcome, BusinessStatus> status;
    c->getBusinessStatus(l.token, 9, status.callback());
    const auto [statusRead, business] = status.wait();
    ASSERT_TRUE(statusRead.ok());
    ASSERT_EQ(business.businessList.size(), 1);
    EXPECT_EQ(business.businessList[0].targetIp, "127.0.0.22");
    EXPECT_EQ(business.businessList[0].state, 0);
    EXPECT_EQ(business.usbh1Status, 2);
    Completion<RpcOutcome, QList<BoxUser>> users;
    c->getUserList(l.token, 15, users.callback());
    EXPECT_EQ(std::get<1>(users.wait()).size(), 2);
    outcomeOf([&](auto done) { c->logout(l.token, 4, done); });
    const RpcOutcome wrongPassword = login(*c, "nope").outcome;
    EXPECT_EQ(wrongPassword.status, RpcStatus::BoxError);
    EXPECT_EQ(wrongPassword.code, 1011);
}

// A notice of datagrams that led to no read (the link then heard no box at all, seen after
// the boxes were stopped and continued): the next deadline reads what waits, the answer
// that came is taken and every box is heard again.
TEST_F(ExtenderClient, ARepliesNoticeThatWentUnheardDoesNotDeafenTheLink) {
    BoxLink link(options(1500));
    const CallPtr c = link.call("127.0.0.20");
    ASSERT_TRUE(login(*c).ok());
    auto* socket = link.findChild<QUdpSocket*>();
    ASSERT_TRUE(socket);
    Completion<RpcOutcome, GeneralConfig> read;
    {
        const QSignalBlocker unheard(socket);
        c->getGeneralConfig(emulator_->issueToken(0), 5, read.callback());
        vx::test::pumpUntil([] { return false; }, 300);  // the answer arrives unheard
    }
    const auto [outcome, config] = read.wait();
    EXPECT_TRUE(outcome.ok()) << qPrintable(outcome.message);
    EXPECT_EQ(config.alias, QStringLiteral("坐席1"));
    // Every box is heard again.
    for (const char* box : {"127.0.0.21", "127.0.0.22"}) {
        SCOPED_TRACE(box);
        const CallPtr other = link.call(QString::fromLatin1(box));
        EXPECT_TRUE(login(*other).ok());
    }
}

// The status check, a command and a dialog may log into one box at the same time; the box
// keeps one pre-login code per user, so none of them may fail as a wrong password.
TEST_F(ExtenderClient, LoginsToOneBoxAtTheSameTimeAllSucceed) {
    BoxLink link(options());
    int failures = 0, ended = 0;
    std::vector<CallPtr> calls;
    // Four callers, each logging in and out eight times, all queued at once.
    std::function<void(const CallPtr&, int)> round = [&](const CallPtr& c, int left) {
        if (left == 0) {
            ++ended;
            return;
        }
        c->loginWith(kTestUser, kTestPassword, 3, 3, [&, c, left](const LoginOutcome& l) {
            if (!l.ok()) {
                ++failures;
                return round(c, left - 1);
            }
            c->logout(l.token, 4, [&, c, left](const RpcOutcome&) { round(c, left - 1); });
        });
    };
    for (int t = 0; t < 4; ++t) {
        calls.push_back(link.call("127.0.0.20"));
        round(calls.back(), 8);
    }
    EXPECT_TRUE(vx::test::pumpUntil([&ended] { return ended == 4; }, 120000));
    EXPECT_EQ(failures, 0);
}

// Three boxes asked at once answer each on its own: the two that answer are done long before
// the silent one's deadline, and the thread that owns the link keeps turning its event loop
// (a probe timer keeps firing) while the silent box is waited for.
TEST_F(ExtenderClient, BoxesAskedAtOnceAnswerIndependentlyAndNothingWaits) {
    emulator_->setFault(1, tools::BoxFault::Silent);
    BoxLink link(options(1500));
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> doneAt(3, -1);
    std::vector<RpcStatus> status(3, RpcStatus::Ok);
    std::vector<CallPtr> calls;
    for (int i = 0; i < 3; ++i) {
        calls.push_back(link.call(QStringLiteral("127.0.0.%1").arg(20 + i)));
        calls.back()->getGeneralConfig(emulator_->issueToken(i), 5,
                                       [&, i](const RpcOutcome& o, const GeneralConfig&) {
                                           doneAt[size_t(i)] = clock.elapsed();
                                           status[size_t(i)] = o.status;
                                       });
    }
    int probes = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&probes] { ++probes; });
    probe.start(20);
    int probesAtAnswers = -1;
    ASSERT_TRUE(vx::test::pumpUntil(
        [&] {
            if (probesAtAnswers < 0 && doneAt[0] >= 0 && doneAt[2] >= 0)
                probesAtAnswers = probes;
            return doneAt[1] >= 0;
        },
        30000));
    EXPECT_EQ(status[0], RpcStatus::Ok);
    EXPECT_EQ(status[2], RpcStatus::Ok);
    EXPECT_EQ(status[1], RpcStatus::NoAnswer);
    // The answers did not wait for the silent box's deadline.
    EXPECT_LT(doneAt[0], doneAt[1]);
    EXPECT_LT(doneAt[2], doneAt[1]);
    // While the silent box was waited for, the probe fired again and again.
    EXPECT_GE(probes - qMax(0, probesAtAnswers), 10) << probes << " " << probesAtAnswers;
    EXPECT_EQ(link.pendingCount(), 0);
}

// A cancelled call's request goes, its completion never runs, and the next request to the
// box goes out at once.
TEST_F(ExtenderClient, ACancelledRequestNeverCompletesAndFreesTheBox) {
    emulator_->setFault(1, tools::BoxFault::Silent);
    BoxLink link(options(60000));
    const CallPtr silent = link.call("127.0.0.21");
    bool completed = false;
    silent->getGeneralConfig(emulator_->issueToken(1), 5,
                             [&completed](const RpcOutcome&, const GeneralConfig&) { completed = true; });
    vx::test::pumpUntil([] { return false; }, 200);
    silent->cancel();
    EXPECT_EQ(link.pendingCount(), 0);
    emulator_->setFault(1, tools::BoxFault::None);
    const CallPtr next = link.call("127.0.0.21");
    Completion<RpcOutcome, GeneralConfig> read;
    next->getGeneralConfig(emulator_->issueToken(1), 5, read.callback());
    EXPECT_TRUE(std::get<0>(read.wait(20000)).ok());
    EXPECT_FALSE(completed);
}

TEST_F(ExtenderClient, PasswordsAndHashesNeverReachTheMonitor) {
    monitorDataList().clear();
    BoxLink link(options());
    const CallPtr c = link.call("127.0.0.21");
    const LoginOutcome l = login(*c);
    ASSERT_TRUE(l.ok());
    BusinessInfo b;
    b.targetIp = "127.0.0.22";
    b.password = "rx-secret-9";
    outcomeOf([&](auto done) { c->configBusiness(b, l.token, 10, done); });
    vx::test::pumpUntil([] { return monitorDataList().count() >= 6; }, 30000);
    ASSERT_GE(monitorDataList().count(), 6);
    for (const MonitorRecord& r : monitorDataList().records()) {
        const QByteArray bytes = r.data;
        EXPECT_FALSE(bytes.contains("rx-secret-9"));
        EXPECT_FALSE(bytes.contains(kTestPassword.toLatin1()));
        const int at = bytes.indexOf("\"password\":\"");
        if (at >= 0) {
            EXPECT_TRUE(bytes.mid(at + 12).startsWith("***")) << bytes.constData();
        }
    }
}

// A session token opens the box like a password: neither the monitor nor the debug output
// shows one, in requests or in the answers that give it.
QStringList gBoxDebugLines;
void keepBoxDebugLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    gBoxDebugLines.append(text);
}

TEST_F(ExtenderClient, SessionTokensAreMaskedInTheMonitorAndTheDebugOutput) {
    for (const bool monitor : {true, false}) {
        SCOPED_TRACE(monitor ? "monitor" : "debug output");
        monitorDataList().clear();
        gBoxDebugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepBoxDebugLine);
        ClientOptions o = options();
        o.monitorLog = monitor;
        BoxLink link(o);
        const CallPtr c = link.call("127.0.0.21");
        const LoginOutcome given = login(*c);
        Completion<RpcOutcome, BusinessStatus> status;
        c->getBusinessStatus(given.token, 9, status.callback());
        status.wait();
        Completion<RpcOutcome, QString> token;
        c->getToken("KMTX0002", "2026-12-17", 5, token.callback());
        const QString upgradeToken = std::get<1>(token.wait());
        if (monitor)
            vx::test::pumpUntil([] { return monitorDataList().count() >= 8; }, 30000);
        qInstallMessageHandler(previous);
        ASSERT_TRUE(given.ok());
        ASSERT_FALSE(upgradeToken.isEmpty());
        QStringList shown = gBoxDebugLines;
        for (const MonitorRecord& r : monitorDataList().records())
            shown.append(QString::fromLatin1(r.data));
        const QString all = shown.join(u'\n');
        EXPECT_FALSE(all.contains(given.token)) << qPrintable(all);
        EXPECT_FALSE(all.contains(upgradeToken)) << qPrintable(all);
        // Requests and both answers that give a token still show where it was.
        EXPECT_GE(all.count(QStringLiteral("\"token\":\"***\"")), 3) << qPrintable(all);
    }
}

// Every request as the box logged it is its text with the values filled in: members in this
// order, numbers bare, "filesize" and "serverport" quoted, modify_user always with the id 3.
TEST_F(ExtenderClient, EveryRequestIsTheBoxesTextWithItsValues) {
    const qsizetype logged = emulator_->logLines().size();
    BoxLink link(options());
    const CallPtr c = link.call("127.0.0.20");
    const LoginOutcome l = login(*c);
    Completion<RpcOutcome, GeneralConfig> read;
    c->getGeneralConfig(l.token, 5, read.callback());
    GeneralConfig g = std::get<1>(read.wait());
    g.alias = QString(40, QChar(u'名'));  // 80 bytes: two lines of Base64
    outcomeOf([&](auto done) { c->setGeneralConfig(g, l.token, 6, done); });
    outcomeOf([&](auto done) {
        c->configBusiness({"KMRX0001", "127.0.0.22", 65010, 0, 3, 1, kTestUser, kTestPassword},
                          l.token, 10, done);
    });
    Completion<RpcOutcome, BusinessStatus> status;
    c->getBusinessStatus(l.token, 9, status.callback());
    status.wait();
    Completion<RpcOutcome, QList<BoxUser>> users;
    c->getUserList(l.token, 15, users.callback());
    users.wait();
    outcomeOf([&](auto done) { c->modifyUser(l.token, "operator", "n1", "operator", "op123", 1, done); });
    outcomeOf([&](auto done) {
        c->setNetParam({"e0", "127.0.0.20", "255.0.0.0", "127.0.0.1"}, l.token, 8, done);
    });
    outcomeOf([&](auto done) { c->cancelBusiness(l.token, 11, done); });
    outcomeOf([&](auto done) { c->factoryReset(l.token, 4, done); });
    outcomeOf([&](auto done) { c->logout(l.token, 4, done); });
    Completion<RpcOutcome, QString> token;
    c->getToken("app", "KMTX0001", 313, token.callback());
    token.wait();
    const BoxCall::UpgradeRequest u{"fw.bin", "CBF43926", 70000, "127.0.0.1", 69, "wrong",
                                    "KMTX0001", "app"};
    outcomeOf([&](auto done) { c->upgrade(u, 313, {}, done); });
    const char* const templates[] = {
        R"({"jsonrpc":"%s","method":"prelogin","params":{"ver":"%s","username":"%s"},"id":%d})",
        R"({"jsonrpc":"%s","method":"login","params":{"username":"%s","pre_code":"%s","password":"%s"},"id":%d})",
        R"({"jsonrpc":"%s","method":"get_general_config","token":"%s","id":%d})",
        R"({"jsonrpc":"%s","method":"set_general_config","token":"%s","params":{"general_config":{"alias":"%s","cmd_port":%d,"expires_in":%d,"protocol":%d,"udp_port":%d,"tcp_port":%d,"encrypt_mode":%d,"auth_mode":%d}},"id":%d})",
        R"({"jsonrpc":"%s","method":"config_business","token":"%s","params":{"business_info":{"target_device_sn":"%s","target_ip":"%s","target_port":%d,"protocol":%d,"encrypt_mode":%d,"auth_mode":%d,"username":"%s","password":"%s"}},"id":%d})",
        R"({"jsonrpc":"%s","method":"get_business_status","token":"%s","id":%d})",
        R"({"jsonrpc":"%s","method":"get_user_list","token":"%s","id":%d})",
        R"({"jsonrpc":"%s","method":"modify_user","token":"%s","params":{"username":"%s","oldusername":"%s","password":"%s","oldpassword":"%s","user_level":%d},"id":3})",
        R"({"jsonrpc":"%s","method":"set_net_param","token":"%s","params":{"net_param":{"if":[{"name":"%s","ip":"%s","netmask":"%s","gateway":"%s"}]}},"id":%d})",
        R"({"jsonrpc":"%s","method":"cancel_business","token":"%s","id":%d})",
        R"({"jsonrpc":"%s","method":"factory_reset","token":"%s","id":%d})",
        R"({"jsonrpc":"%s","method":"logout","token":"%s","id":%d})",
        R"({"jsonrpc":"%s","method":"get_token","params":{"appid":"%s","hardid":"%s"},"id":%d})",
        R"({"jsonrpc":"%s","method":"upgrade","params":{"appid":"%s","hardid":"%s","upgradename":"%s","filesize":"%d","filecrc":"%s","serverip":"%s","serverport":"%d","passwd":"%s"},"id":%d})",
    };
    QStringList sent;
    for (qsizetype i = logged; i < emulator_->logLines().size(); ++i) {
        const QString& line = emulator_->logLines()[i];
        if (line.startsWith(QLatin1String("<- ")))
            sent << line.section(u' ', 3);  // "<- peer box text"
    }
    ASSERT_EQ(sent.size(), int(std::size(templates)));
    for (int i = 0; i < sent.size(); ++i) {
        // Each %s a text without quotes, each %d a decimal number; the rest as written.
        QString pattern;
        const QString t = QString::fromLatin1(templates[i]);
        for (qsizetype at = 0; at < t.size(); ++at) {
            if (t[at] == u'%' && at + 1 < t.size() && (t[at + 1] == u's' || t[at + 1] == u'd')) {
                pattern += t[++at] == u's' ? QStringLiteral(R"([^"]*)") : QStringLiteral("-?[0-9]+");
                continue;
            }
            pattern += QRegularExpression::escape(QString(t[at]));
        }
        EXPECT_TRUE(QRegularExpression(u'^' + pattern + u'$').match(sent[i]).hasMatch())
            << qPrintable(sent[i]);
    }
    // The alias travelled in two lines.
    EXPECT_TRUE(sent[3].contains(QStringLiteral("\r\n"))) << qPrintable(sent[3]);
}

// Each fault of a box against one read: what the client makes of it.
TEST_F(ExtenderClient, FaultsOfTheBox) {
    const struct {
        tools::BoxFault fault;
        int param;
        RpcStatus expected;
        int code;
    } cases[] = {
        {tools::BoxFault::None, 0, RpcStatus::Ok, -1},
        {tools::BoxFault::Noise, 0, RpcStatus::Ok, -1},
        {tools::BoxFault::Short, 0, RpcStatus::Ok, -1},
        {tools::BoxFault::Silent, 0, RpcStatus::NoAnswer, -1},
        {tools::BoxFault::OtherAddress, 0, RpcStatus::NoAnswer, -1},
        {tools::BoxFault::ErrorObject, 1009, RpcStatus::BoxError, 1009},
        {tools::BoxFault::WrongTypes, 0, RpcStatus::BadReply, -1},
        // Last: its reply arrives after the case has ended.
        {tools::BoxFault::Late, 700, RpcStatus::NoAnswer, -1},
    };
    for (const auto& c : cases) {
        emulator_->setFault(1, c.fault, c.param);
        const QString token = emulator_->issueToken(1);
        // A box that answers is waited for as long as a busy machine needs; one that does
        // not, briefly.
        BoxLink link(options(c.expected == RpcStatus::NoAnswer ? 400 : 5000));
        const CallPtr client = link.call("127.0.0.21");
        Completion<RpcOutcome, GeneralConfig> read;
        client->getGeneralConfig(token, 5, read.callback());
        const RpcOutcome o = std::get<0>(read.wait());
        EXPECT_EQ(o.status, c.expected) << int(c.fault);
        EXPECT_EQ(o.code, c.code) << int(c.fault);
    }
}

TEST_F(ExtenderClient, ALateReplyIsNeverTakenByTheNextRequest) {
    emulator_->setFault(2, tools::BoxFault::Late, 450);
    const QString token = emulator_->issueToken(2);
    // The first read times out; its reply arrives while the second one waits, and is dropped.
    BoxLink link(options(300));
    const CallPtr client = link.call("127.0.0.22");
    Completion<RpcOutcome, GeneralConfig> first;
    client->getGeneralConfig(token, 5, first.callback());
    EXPECT_EQ(std::get<0>(first.wait()).status, RpcStatus::NoAnswer);
    Completion<RpcOutcome, QList<BoxUser>> second;
    client->getUserList(token, 15, second.callback());
    EXPECT_EQ(std::get<0>(second.wait()).status, RpcStatus::NoAnswer);
    EXPECT_GE(link.droppedCount(), 1);
}

TEST_F(ExtenderClient, RequestsNeedATokenAndRefusalsAreReported) {
    BoxLink link(options());
    const CallPtr c = link.call("127.0.0.20");
    const NetParam p{"e0", "127.0.0.50", "255.0.0.0", "127.0.0.1"};
    const RpcOutcome noToken = outcomeOf([&](auto done) { c->setNetParam(p, {}, 8, done); });
    const LoginOutcome l = login(*c);
    const BusinessInfo empty;  // no target: the box refuses
    const RpcOutcome refused = outcomeOf([&](auto done) { c->configBusiness(empty, l.token, 10, done); });
    EXPECT_EQ(noToken.status, RpcStatus::BoxError);
    EXPECT_EQ(noToken.code, 1004);
    EXPECT_EQ(refused.status, RpcStatus::BoxError);
    EXPECT_EQ(refused.code, 1003);
}

TEST(ExtenderPorts, SearchStaysInRangeAndReportsWhenNoneIsFree) {
    // Take the last three ports of the range; a search from 65533 finds none.
    std::vector<std::unique_ptr<QUdpSocket>> taken;
    for (int port = 65533; port <= 65535; ++port) {
        auto s = std::make_unique<QUdpSocket>();
        if (!s->bind(QHostAddress::AnyIPv4, quint16(port)))
            GTEST_SKIP() << "port " << port << " is in use on this machine";
        taken.push_back(std::move(s));
    }
    QUdpSocket probe;
    EXPECT_EQ(bindFirstFree(probe, 65533), 0);
    ClientOptions o;
    o.localPortBase = 65534;
    o.replyTimeoutMs = 100;
    BoxLink link(o);
    const CallPtr c = link.call("127.0.0.20");
    const RpcOutcome out = outcomeOf([&](auto done) { c->logout("t", 4, done); });
    EXPECT_EQ(out.status, RpcStatus::NoSocket);
    EXPECT_TRUE(out.message.contains("65534")) << qPrintable(out.message);
    taken.pop_back();  // 65535 is free again
    QUdpSocket second;
    EXPECT_EQ(bindFirstFree(second, 65533), 65535);
}

}  // namespace
}  // namespace vx::extender::test
