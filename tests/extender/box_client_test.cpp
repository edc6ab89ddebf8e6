#include "extender_fixture.h"

#include "foundation/monitor/monitor_data_list.h"

#include <QRegularExpression>
#include <QUdpSocket>

#include <atomic>
#include <thread>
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

TEST_F(ExtenderClient, LogsInReadsAndChangesABox) {
    const int port = emulator_->port();
    struct Seen {
        LoginOutcome login;
        GeneralConfig config;
        RpcOutcome set, link, status, wrongPassword;
        BusinessStatus business;
        QList<BoxUser> users;
    };
    const Seen seen = runAside([port] {
        Seen s;
        BoxClient c(clientOptions(port));
        c.setBox("127.0.0.20");
        s.login = c.loginWith(kTestUser, kTestPassword, 3, 3);
        c.getGeneralConfig(s.login.token, 5, &s.config);
        GeneralConfig changed = s.config;
        changed.alias = QStringLiteral("新名字 \"A\"");
        s.set = c.setGeneralConfig(changed, s.login.token, 6);
        BusinessInfo link;
        link.targetDeviceSn = "KMRX0001";
        link.targetIp = "127.0.0.22";
        link.targetPort = 65010;
        link.username = kTestUser;
        link.password = kTestPassword;
        s.link = c.configBusiness(link, s.login.token, 10);
        s.status = c.getBusinessStatus(s.login.token, 9, &s.business);
        c.getUserList(s.login.token, 15, &s.users);
        c.logout(s.login.token, 4);
        s.wrongPassword = c.loginWith(kTestUser, "nope", 3, 3).outcome;
        return s;
    });
    ASSERT_TRUE(seen.login.ok());
    EXPECT_EQ(seen.config.deviceType, kTxBox);
    EXPECT_EQ(seen.config.alias, QStringLiteral("坐席1"));
    EXPECT_TRUE(seen.set.ok());
    EXPECT_EQ(emulator_->box(0).alias, QStringLiteral("新名字 \"A\""));
    EXPECT_TRUE(seen.link.ok());
    ASSERT_TRUE(seen.status.ok());
    ASSERT_EQ(seen.business.businessList.size(), 1);
    EXPECT_EQ(seen.business.businessList[0].targetIp, "127.0.0.22");
    EXPECT_EQ(seen.business.businessList[0].state, 0);
    EXPECT_EQ(seen.business.usbh1Status, 2);
    EXPECT_EQ(seen.users.size(), 2);
    EXPECT_EQ(seen.wrongPassword.status, RpcStatus::BoxError);
    EXPECT_EQ(seen.wrongPassword.code, 1011);
}

// The status check, a command and a dialog may log into one box at the same time; the box
// keeps one pre-login code per user, so none of them may fail as a wrong password.
TEST_F(ExtenderClient, LoginsToOneBoxFromSeveralThreadsAllSucceed) {
    const int port = emulator_->port();
    const int failed = runAside(
        [port] {
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([port, &failures] {
                    BoxClient c(clientOptions(port, 5000));
                    c.setBox("127.0.0.20");
                    for (int i = 0; i < 8; ++i) {
                        const LoginOutcome l = c.loginWith(kTestUser, kTestPassword, 3, 3);
                        if (!l.ok())
                            ++failures;
                        else
                            c.logout(l.token, 4);
                    }
                });
            }
            for (std::thread& t : threads)
                t.join();
            return failures.load();
        },
        120000);
    EXPECT_EQ(failed, 0);
}

TEST_F(ExtenderClient, PasswordsAndHashesNeverReachTheMonitor) {
    monitorDataList().clear();
    const int port = emulator_->port();
    const LoginOutcome login = runAside([port] {
        BoxClient c(clientOptions(port));
        c.setBox("127.0.0.21");
        LoginOutcome l = c.loginWith(kTestUser, kTestPassword, 3, 3);
        BusinessInfo b;
        b.targetIp = "127.0.0.22";
        b.password = "rx-secret-9";
        c.configBusiness(b, l.token, 10);
        return l;
    });
    ASSERT_TRUE(login.ok());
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
        const auto [login, given] = runAside([o] {
            BoxClient c(o);
            c.setBox("127.0.0.21");
            LoginOutcome l = c.loginWith(kTestUser, kTestPassword, 3, 3);
            BusinessStatus status;
            c.getBusinessStatus(l.token, 9, &status);
            QString upgradeToken;
            c.getToken("KMTX0002", "2026-12-17", 5, &upgradeToken);
            return std::pair{l, upgradeToken};
        });
        if (monitor)
            vx::test::pumpUntil([] { return monitorDataList().count() >= 8; }, 30000);
        qInstallMessageHandler(previous);
        ASSERT_TRUE(login.ok());
        ASSERT_FALSE(given.isEmpty());
        QStringList shown = gBoxDebugLines;
        for (const MonitorRecord& r : monitorDataList().records())
            shown.append(QString::fromLatin1(r.data));
        const QString all = shown.join(u'\n');
        EXPECT_FALSE(all.contains(login.token)) << qPrintable(all);
        EXPECT_FALSE(all.contains(given)) << qPrintable(all);
        // Requests and both answers that give a token still show where it was.
        EXPECT_GE(all.count(QStringLiteral("\"token\":\"***\"")), 3) << qPrintable(all);
    }
}

// Every request as the box logged it is its text with the values filled in: members in this
// order, numbers bare, "filesize" and "serverport" quoted, modify_user always with the id 3.
TEST_F(ExtenderClient, EveryRequestIsTheBoxesTextWithItsValues) {
    const int port = emulator_->port();
    const qsizetype logged = emulator_->logLines().size();
    runAside([port] {
        BoxClient c(clientOptions(port));
        c.setBox("127.0.0.20");
        const LoginOutcome l = c.loginWith(kTestUser, kTestPassword, 3, 3);
        GeneralConfig g;
        c.getGeneralConfig(l.token, 5, &g);
        g.alias = QString(40, QChar(u'名'));  // 80 bytes: two lines of Base64
        c.setGeneralConfig(g, l.token, 6);
        c.configBusiness({"KMRX0001", "127.0.0.22", 65010, 0, 3, 1, kTestUser, kTestPassword},
                         l.token, 10);
        BusinessStatus status;
        c.getBusinessStatus(l.token, 9, &status);
        QList<BoxUser> users;
        c.getUserList(l.token, 15, &users);
        c.modifyUser(l.token, "operator", "n1", "operator", "op123", 1);
        c.setNetParam({"e0", "127.0.0.20", "255.0.0.0", "127.0.0.1"}, l.token, 8);
        c.cancelBusiness(l.token, 11);
        c.factoryReset(l.token, 4);
        c.logout(l.token, 4);
        QString token;
        c.getToken("app", "KMTX0001", 313, &token);
        BoxClient::UpgradeRequest u{"fw.bin", "CBF43926", 70000, "127.0.0.1", 69, "wrong",
                                    "KMTX0001", "app"};
        c.upgrade(u, 313, {});
        return 0;
    });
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
    const int port = emulator_->port();
    for (const auto& c : cases) {
        emulator_->setFault(1, c.fault, c.param);
        const QString token = emulator_->issueToken(1);
        // A box that answers is waited for as long as a busy machine needs; one that does
        // not, briefly.
        const int replyMs = c.expected == RpcStatus::NoAnswer ? 400 : 5000;
        const RpcOutcome o = runAside([port, token, replyMs] {
            BoxClient client(clientOptions(port, replyMs));
            client.setBox("127.0.0.21");
            GeneralConfig g;
            return client.getGeneralConfig(token, 5, &g);
        });
        EXPECT_EQ(o.status, c.expected) << int(c.fault);
        EXPECT_EQ(o.code, c.code) << int(c.fault);
    }
}

TEST_F(ExtenderClient, ALateReplyIsNeverTakenByTheNextRequest) {
    const int port = emulator_->port();
    emulator_->setFault(2, tools::BoxFault::Late, 450);
    const QString token = emulator_->issueToken(2);
    // The first read times out; its reply arrives while the second one waits, and is dropped.
    struct Seen {
        RpcStatus first, second;
        int dropped;
    };
    const Seen seen = runAside([port, token] {
        BoxClient client(clientOptions(port, 300));
        client.setBox("127.0.0.22");
        GeneralConfig g;
        const RpcOutcome first = client.getGeneralConfig(token, 5, &g);
        QList<BoxUser> users;
        const RpcOutcome second = client.getUserList(token, 15, &users);
        return Seen{first.status, second.status, client.droppedCount()};
    });
    EXPECT_EQ(seen.first, RpcStatus::NoAnswer);
    EXPECT_EQ(seen.second, RpcStatus::NoAnswer);
    EXPECT_GE(seen.dropped, 1);
}

TEST_F(ExtenderClient, RequestsNeedATokenAndRefusalsAreReported) {
    const int port = emulator_->port();
    const auto result = runAside([port] {
        BoxClient c(clientOptions(port));
        c.setBox("127.0.0.20");
        NetParam p{"e0", "127.0.0.50", "255.0.0.0", "127.0.0.1"};
        const RpcOutcome noToken = c.setNetParam(p, {}, 8);
        const LoginOutcome l = c.loginWith(kTestUser, kTestPassword, 3, 3);
        BusinessInfo empty;  // no target: the box refuses
        const RpcOutcome refused = c.configBusiness(empty, l.token, 10);
        return std::make_pair(noToken, refused);
    });
    EXPECT_EQ(result.first.status, RpcStatus::BoxError);
    EXPECT_EQ(result.first.code, 1004);
    EXPECT_EQ(result.second.status, RpcStatus::BoxError);
    EXPECT_EQ(result.second.code, 1003);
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
    BoxClient c(o);
    c.setBox("127.0.0.20");
    Reply r;
    const RpcOutcome out = c.exchange("logout", {}, "t", 4, &r);
    EXPECT_EQ(out.status, RpcStatus::NoSocket);
    EXPECT_TRUE(out.message.contains("65534")) << qPrintable(out.message);
    taken.pop_back();  // 65535 is free again
    QUdpSocket second;
    EXPECT_EQ(bindFirstFree(second, 65533), 65535);
}

}  // namespace
}  // namespace vx::extender::test
