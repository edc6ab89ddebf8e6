// Screen-capture clients: registration by tick, going offline, storage, and their guards.

#include "main/capture/capture_clients.h"
#include "foundation/device/manual_clock.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/net/messenger_codec.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

namespace vx {
namespace {

const QString kHost = QStringLiteral("127.0.0.5");
const QString kOtherHost = QStringLiteral("127.0.0.6");

NameValueList tick(const QString& id, const QString& name = QStringLiteral("PC-1"),
                   const QString& type = QStringLiteral("VNC")) {
    return *messengerList(
        QStringLiteral("ClientTick"),
        {QStringLiteral("IDStr"), QStringLiteral("DispName"), QStringLiteral("Type")},
        {id, name, type});
}

NameValueList idOnly(const QString& id) {
    NameValueList l;
    l.set(QStringLiteral("IDStr"), id);
    return l;
}

class CaptureClientsTest : public ::testing::Test {
protected:
    CaptureClientsTest() : clients(ini, clock) { clients.supportVNC = true; }

    QString send(const QString& command, const NameValueList& params, const QString& from = kHost) {
        return clients.handleCommand(from, command, params);
    }
    const VNCClient* client(int i) const { return clients.clients().item(i); }

    EncryptIniFile ini{QString(), false};
    test::ManualClock clock;
    CaptureClients clients;
};

TEST_F(CaptureClientsTest, AnUnknownTickAddsAnOnlineClientStoresItAndIsAnswered) {
    QSignalSpy added(&clients, &CaptureClients::clientAdded);
    EXPECT_EQ(send(QStringLiteral("ClientTick"),
                   tick(QStringLiteral("{ID-1}"), QStringLiteral("大厅"), QStringLiteral("qxde"))),
              QStringLiteral("ControllerTick"));
    ASSERT_EQ(clients.clients().count(), 1);
    const VNCClient& c = *client(0);
    EXPECT_TRUE(c.online);
    EXPECT_EQ(c.ip, kHost);
    EXPECT_EQ(c.name, QStringLiteral("大厅"));
    EXPECT_EQ(c.displayName(), QStringLiteral("大厅"));
    EXPECT_EQ(c.vncType, VNCType::vtQXDE);
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(clients.saveCount(), 1);
    EXPECT_EQ(ini.readInteger(QStringLiteral("VNC"), QStringLiteral("Count"), 0), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("VNC"), QStringLiteral("0")), QStringLiteral("{ID-1}"));
    EXPECT_EQ(ini.readString(QStringLiteral("VNC\\IP"), QStringLiteral("{ID-1}")), kHost);
    EXPECT_EQ(ini.readInteger(QStringLiteral("VNC\\VNCType"), QStringLiteral("{ID-1}"), -1), 1);
}

TEST_F(CaptureClientsTest, ARepeatedTickOnlyMovesTheTickTime) {
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("a")));
    clock.advance(5000);
    QSignalSpy changed(&clients, &CaptureClients::clientChanged);
    send(QStringLiteral("clienttick"), tick(QStringLiteral("A")));
    EXPECT_EQ(clients.clients().count(), 1);
    EXPECT_EQ(client(0)->lastTick, clock.nowMs());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(clients.saveCount(), 1);
    EXPECT_FALSE(clients.savePending());
}

TEST_F(CaptureClientsTest, APaddedIdFindsItsClientInsteadOfAddingOne) {
    send(QStringLiteral("ClientTick"), tick(QStringLiteral(" pc ")));
    clock.advance(5000);
    for (const QString& id : {QStringLiteral("pc"), QStringLiteral("  PC"), QStringLiteral("pc\t")})
        send(QStringLiteral("ClientTick"), tick(id));
    ASSERT_EQ(clients.clients().count(), 1);
    EXPECT_EQ(client(0)->idStr, QStringLiteral("pc"));
    EXPECT_EQ(client(0)->lastTick, clock.nowMs());
    EXPECT_EQ(clients.saveCount(), 1);
    send(QStringLiteral("ClientExit"), idOnly(QStringLiteral(" pc")));
    EXPECT_FALSE(client(0)->online);
}

TEST_F(CaptureClientsTest, ANewNameOrKindRewritesTheFileAndTheNode) {
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("a")));
    for (const NameValueList& next :
         {tick(QStringLiteral("a"), QStringLiteral("PC-2")),
          tick(QStringLiteral("a"), QStringLiteral("PC-2"), QStringLiteral("QXDE"))}) {
        clock.advance(CaptureClients::kSaveIntervalMs);
        QSignalSpy changed(&clients, &CaptureClients::clientChanged);
        const int saves = clients.saveCount();
        send(QStringLiteral("ClientTick"), next);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(clients.saveCount(), saves + 1);
    }
    EXPECT_EQ(ini.readString(QStringLiteral("VNC\\Name"), QStringLiteral("a")),
              QStringLiteral("PC-2"));
}

TEST_F(CaptureClientsTest, AnswersAndSilencesByCommandWord) {
    struct Case {
        const char* command;
        const char* reply;
    };
    for (const Case& c :
         {Case{"ClientTick2", ""}, Case{"FindController", "FindController"},
          Case{"findcontroller2", "FindController"}, Case{"Hello", ""}, Case{"ClientExit", ""}}) {
        EXPECT_EQ(send(QString::fromLatin1(c.command), tick(QStringLiteral("t2"))),
                  QString::fromLatin1(c.reply))
            << c.command;
    }
    // The unanswered tick still registered its client.
    EXPECT_EQ(clients.clients().indexOfName(QStringLiteral("t2")), 0);
}

TEST_F(CaptureClientsTest, RefusesTicksWhoseIdCannotBeAKey) {
    for (const QString& id :
         {QString(), QStringLiteral("   "), QStringLiteral("a=b"), QStringLiteral("[VNC]"),
          QStringLiteral("a\x01"), QString(CaptureClients::kMaxIdLength + 1, u'x')}) {
        EXPECT_TRUE(send(QStringLiteral("ClientTick"), tick(id)).isEmpty());
    }
    EXPECT_EQ(clients.clients().count(), 0);
    EXPECT_EQ(clients.saveCount(), 0);
}

TEST_F(CaptureClientsTest, NamesAreCleanedAndCapped) {
    // As a datagram may carry them: a control character inside the name.
    NameValueList params;
    params.append(QStringLiteral("IDStr"), QStringLiteral("a"));
    params.append(QStringLiteral("DispName"), QStringLiteral("PC\x01") + QString(200, u'n'));
    send(QStringLiteral("ClientTick"), params);
    ASSERT_EQ(clients.clients().count(), 1);
    EXPECT_FALSE(client(0)->name.contains(QChar(1)));
    EXPECT_LE(client(0)->name.size(), 64);
}

TEST_F(CaptureClientsTest, AnOnlineClientIsNotTakenOverFromAnotherAddress) {
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("a")));
    EXPECT_TRUE(send(QStringLiteral("ClientTick"), tick(QStringLiteral("a"), QStringLiteral("X")),
                     kOtherHost)
                    .isEmpty());
    send(QStringLiteral("ClientExit"), idOnly(QStringLiteral("a")), kOtherHost);
    EXPECT_EQ(client(0)->ip, kHost);
    EXPECT_EQ(client(0)->name, QStringLiteral("PC-1"));
    EXPECT_TRUE(client(0)->online);

    // Once it went offline, the client may come back from a new address.
    clock.advance(CaptureClients::kOfflineAfterMs + 1);
    clients.checkOnline();
    EXPECT_EQ(send(QStringLiteral("ClientTick"), tick(QStringLiteral("a")), kOtherHost),
              QStringLiteral("ControllerTick"));
    EXPECT_EQ(client(0)->ip, kOtherHost);
    EXPECT_TRUE(client(0)->online);
}

TEST_F(CaptureClientsTest, AnExitFromTheClientTakesItOffline) {
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("a")));
    QSignalSpy changed(&clients, &CaptureClients::clientChanged);
    send(QStringLiteral("ClientExit"), idOnly(QStringLiteral("A")));
    EXPECT_FALSE(client(0)->online);
    EXPECT_EQ(changed.count(), 1);
    send(QStringLiteral("ClientExit"), idOnly(QStringLiteral("nobody")));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CaptureClientsTest, SilentAutomaticClientsGoOfflineAfterTenSeconds) {
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("a")));
    clock.advance(1);
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("b")));
    VNCClient fixed;
    fixed.idStr = QStringLiteral("_VFX_{1}");
    fixed.online = true;
    clients.clients().append(fixed);
    clock.advance(CaptureClients::kOfflineAfterMs - 1);  // a: 10,000 ms ago
    clients.checkOnline();
    EXPECT_TRUE(client(0)->online);
    clock.advance(1);  // a: 10,001 ms ago, b: 10,000 ms ago
    clients.checkOnline();
    EXPECT_FALSE(client(0)->online);
    EXPECT_TRUE(client(1)->online);
    clock.advance(600000);
    clients.checkOnline();
    EXPECT_FALSE(client(1)->online);
    EXPECT_TRUE(client(2)->online);
}

TEST_F(CaptureClientsTest, ManyNewClientsAtOnceWriteTheFileOnceAndOnceMoreLater) {
    for (int i = 0; i < 20; ++i)
        send(QStringLiteral("ClientTick"), tick(QStringLiteral("id%1").arg(i)));
    EXPECT_EQ(clients.saveCount(), 1);
    EXPECT_TRUE(clients.savePending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clients.savePending(); },
                                CaptureClients::kSaveIntervalMs * 3));
    EXPECT_EQ(clients.saveCount(), 2);
    EXPECT_EQ(ini.readInteger(QStringLiteral("VNC"), QStringLiteral("Count"), 0), 20);
}

TEST_F(CaptureClientsTest, TheListHoldsABoundedNumberOfClients) {
    for (int i = 0; i < CaptureClients::kMaxClients; ++i)
        send(QStringLiteral("ClientTick2"), tick(QStringLiteral("id%1").arg(i)));
    EXPECT_TRUE(send(QStringLiteral("ClientTick"), tick(QStringLiteral("one-more"))).isEmpty());
    EXPECT_EQ(clients.clients().count(), CaptureClients::kMaxClients);
}

TEST_F(CaptureClientsTest, LoadingSkipsBlankIdsAndStartsAutomaticClientsOffline) {
    const QString v = QStringLiteral("VNC");
    ini.writeInteger(v, QStringLiteral("Count"), 3);
    ini.writeString(v, QStringLiteral("0"), QStringLiteral("auto"));
    ini.writeString(v, QStringLiteral("1"), QStringLiteral("   "));
    ini.writeString(v, QStringLiteral("2"), QStringLiteral("_VFX_{F}"));
    ini.writeString(QStringLiteral("VNC\\IP"), QStringLiteral("_VFX_{F}"),
                    QStringLiteral("10.0.0.9"));
    ini.writeString(QStringLiteral("VNC\\DispName"), QStringLiteral("_VFX_{F}"),
                    QStringLiteral("10.0.0.9"));
    ini.writeString(QStringLiteral("VNC\\Name"), QStringLiteral("auto"), QStringLiteral("PC"));
    ini.writeString(QStringLiteral("VNC\\DispName"), QStringLiteral("auto"),
                    QStringLiteral("Lobby"));
    ini.writeInteger(QStringLiteral("VNC\\VNCType"), QStringLiteral("auto"), 1);
    QSignalSpy reloaded(&clients, &CaptureClients::reloaded);
    clients.load();
    ASSERT_EQ(clients.clients().count(), 2);
    EXPECT_FALSE(client(0)->online);
    EXPECT_EQ(client(0)->displayName(), QStringLiteral("Lobby"));
    EXPECT_EQ(client(0)->port, kDefaultVNCPort);
    EXPECT_EQ(client(0)->vncType, VNCType::vtQXDE);
    EXPECT_TRUE(client(1)->online);
    EXPECT_TRUE(client(1)->isFixed());
    EXPECT_TRUE(client(1)->dispName.isEmpty());  // the default name is not kept as a name
    EXPECT_EQ(reloaded.count(), 1);
    // The list was written back without the blank id.
    EXPECT_EQ(ini.readInteger(v, QStringLiteral("Count"), 0), 2);
}

TEST_F(CaptureClientsTest, WithoutTheEditionNothingIsLoadedOrSaved) {
    clients.supportVNC = false;
    ini.writeInteger(QStringLiteral("VNC"), QStringLiteral("Count"), 1);
    ini.writeString(QStringLiteral("VNC"), QStringLiteral("0"), QStringLiteral("a"));
    clients.load();
    EXPECT_EQ(clients.clients().count(), 0);
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("b")));
    EXPECT_EQ(clients.saveCount(), 0);
    EXPECT_EQ(ini.readString(QStringLiteral("VNC"), QStringLiteral("0")), QStringLiteral("a"));
}

TEST(VNCClient, DisplayNamesFollowTheKindOfClient) {
    VNCClient fixed;
    fixed.idStr = QStringLiteral("_VFX_{1}");
    fixed.ip = QStringLiteral("10.1.1.1");
    fixed.name = QStringLiteral("ignored");
    EXPECT_EQ(fixed.displayName(), QStringLiteral("10.1.1.1"));
    fixed.setDisplayName(QStringLiteral("10.1.1.1"));
    EXPECT_TRUE(fixed.dispName.isEmpty());
    VNCClient automatic;
    automatic.idStr = QStringLiteral("_vfx_{2}");  // the prefix is case-sensitive
    automatic.name = QStringLiteral("PC");
    EXPECT_FALSE(automatic.isFixed());
    automatic.setDisplayName(QStringLiteral("pc"));
    EXPECT_EQ(automatic.displayName(), QStringLiteral("pc"));
}

}  // namespace
}  // namespace vx
