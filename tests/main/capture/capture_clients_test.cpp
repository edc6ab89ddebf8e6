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

// Drives CaptureClients without a network: send() hands handleCommand a sender address, a command
// word and a parameter list, and the tests read the reply, the client list, the signals and the
// ini contents. The manual clock stands still unless a test advances it, and the tests call
// checkOnline() themselves to have silence acted on. A client is provisional after its first tick
// and confirmed by its second, which decides whether silence removes it or just marks it offline.
// Tests that need lasting clients therefore tick twice.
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

// clients is built from ini and clock, so both are declared before it. supportVNC is switched on
// because otherwise nothing is loaded or saved.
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
    // Stored layout: section VNC holds Count and maps each index to an id, and a section per
    // field, such as VNC\IP, maps the id to that field's value. The id thus serves as a key, which
    // limits the characters it may contain.
    EXPECT_EQ(ini.readInteger(QStringLiteral("VNC"), QStringLiteral("Count"), 0), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("VNC"), QStringLiteral("0")), QStringLiteral("{ID-1}"));
    EXPECT_EQ(ini.readString(QStringLiteral("VNC\\IP"), QStringLiteral("{ID-1}")), kHost);
    EXPECT_EQ(ini.readInteger(QStringLiteral("VNC\\VNCType"), QStringLiteral("{ID-1}"), -1), 1);
}

// Command words and ids are matched without regard to letter case, so clienttick for A refreshes
// a. With name and kind unchanged there is no signal and no write, which keeps regular ticks from
// rewriting the file.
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

// Ids are trimmed, tabs included, before they are stored or looked up, for exits as well as ticks.
// Without that, a padded id would stand as a second client.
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
        // The last save must lie a full interval back, or the new one would be put off and
        // saveCount would not rise within this call.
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

// ClientTick2 registers a client like ClientTick but gets no answer, and both forms of
// FindController get the same one. An unknown word gets an empty reply.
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
    // After trimming, the first two are empty. The next three would clash with the key=value and
    // [section] syntax of an ini file or hold a control character, and the last is one character
    // too long.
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
    // 203 characters go in, one of them a control character, and at most 64 may come out. Unlike a
    // bad id, a bad name is repaired and the client is still registered.
    params.append(QStringLiteral("DispName"), QStringLiteral("PC\x01") + QString(200, u'n'));
    send(QStringLiteral("ClientTick"), params);
    ASSERT_EQ(clients.clients().count(), 1);
    EXPECT_FALSE(client(0)->name.contains(QChar(1)));
    EXPECT_LE(client(0)->name.size(), 64);
}

// While a client is online, its id belongs to the address it ticked from. A tick or exit from
// elsewhere changes neither name, address nor state, so a second machine with the same id cannot
// disturb the first.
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
    // Both tick twice: clients, not provisional ones (those expire, see below).
    for (int i = 0; i < 2; ++i)
        send(QStringLiteral("ClientTick"), tick(QStringLiteral("a")));
    clock.advance(1);
    for (int i = 0; i < 2; ++i)
        send(QStringLiteral("ClientTick"), tick(QStringLiteral("b")));
    VNCClient fixed;
    fixed.idStr = QStringLiteral("_VFX_{1}");
    fixed.online = true;
    // The fixed client goes straight into the list with no tick at all. The _VFX_ prefix of its id
    // exempts it from the silence check, so it is still online at the end.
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
    // Twenty separate addresses keep the per-address limits out of play. The first tick saves at
    // once; the other 19 fall within the same save interval and share one pending write.
    for (int i = 0; i < 20; ++i)
        send(QStringLiteral("ClientTick"), tick(QStringLiteral("id%1").arg(i)),
             QStringLiteral("10.0.0.%1").arg(i + 1));
    EXPECT_EQ(clients.saveCount(), 1);
    EXPECT_TRUE(clients.savePending());
    // The manual clock does not move here, so the postponed save is run by the event loop that
    // qWaitFor spins, in real time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clients.savePending(); },
                                CaptureClients::kSaveIntervalMs * 3));
    EXPECT_EQ(clients.saveCount(), 2);
    EXPECT_EQ(ini.readInteger(QStringLiteral("VNC"), QStringLiteral("Count"), 0), 20);
}

// Made-up ids never fill the list for good: one sender holds a few provisional clients at
// most, provisional clients that fall silent expire, and a full list makes room for a real
// client by dropping the stalest automatic one.
TEST_F(CaptureClientsTest, MadeUpIdsNeverLockARealClientOut) {
    QSignalSpy removed(&clients, &CaptureClients::clientRemoved);
    // 255 ticks with random ids from one address.
    for (int i = 0; i < 255; ++i)
        send(QStringLiteral("ClientTick2"), tick(QStringLiteral("junk-%1").arg(i)), kOtherHost);
    // At the limit, a further id from the same address is not refused but costs one provisional
    // client its place. Hence the list stays at the limit, and the removals are 255 minus the
    // limit.
    EXPECT_EQ(clients.clients().count(), CaptureClients::kMaxProvisionalPerAddress);
    EXPECT_EQ(removed.count(), 255 - CaptureClients::kMaxProvisionalPerAddress);
    EXPECT_EQ(removed.at(0).at(2).toBool(), true);  // provisional

    // A real client ticks twice and stays, the junk expires once silent.
    EXPECT_EQ(send(QStringLiteral("ClientTick"), tick(QStringLiteral("real"))),
              QStringLiteral("ControllerTick"));
    clock.advance(3000);
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("real")));
    EXPECT_FALSE(clients.clients().findByName(QStringLiteral("real"))->provisional);
    // The clock now shows 3000 + 8000 = 11,000 ms. The junk, last heard at 0, is past the 10,000
    // ms limit and is removed, while the real client, heard at 3000, has been silent for 8000 ms
    // and stays.
    clock.advance(CaptureClients::kOfflineAfterMs - 2000);
    clients.checkOnline();
    ASSERT_EQ(clients.clients().count(), 1);
    EXPECT_EQ(client(0)->idStr, QStringLiteral("real"));
    // It stays in the list when it falls silent too: it is a client.
    clock.advance(600000);
    clients.checkOnline();
    EXPECT_EQ(clients.clients().count(), 1);
    EXPECT_FALSE(client(0)->online);
}

TEST_F(CaptureClientsTest, AFullListMakesRoomOnlyFromStaleAutomaticClients) {
    // A fixed client and confirmed clients from as many addresses fill the list.
    VNCClient fixed;
    fixed.idStr = QStringLiteral("_VFX_{1}");
    fixed.online = true;
    clients.clients().append(fixed);
    auto host = [](int i) { return QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1); };
    auto tickFrom = [&](int i) {
        send(QStringLiteral("ClientTick2"), tick(QStringLiteral("id%1").arg(i)), host(i));
    };
    const int automatic = CaptureClients::kMaxClients - 1;
    // The first round registers the clients as provisional, the second confirms them. Their last
    // tick is at 1000 and the clock ends at 2000.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < automatic; ++i)
            tickFrom(i);
        clock.advance(1000);
    }
    ASSERT_EQ(clients.clients().count(), CaptureClients::kMaxClients);
    // While all tick, a newcomer finds no room.
    EXPECT_TRUE(send(QStringLiteral("ClientTick"), tick(QStringLiteral("new1")), kHost).isEmpty());

    // Two an operator relies on: one is named, an input shows the other. Those and id7 fall
    // silent; id9 ticks once more, later; the rest keep ticking.
    clients.clients().findByName(QStringLiteral("id0"))->setDisplayName(QStringLiteral("Lobby"));
    clients.inUse = [](const QString& id) { return id == QStringLiteral("id1"); };
    // From 2000 the clock goes to 6000, where id9 ticks, to 12,000, where the others tick, and
    // then to 17,000. By then id0, id1 and id7 have been silent for 16,000 ms, id9 for 11,000 and
    // the others for 5000.
    clock.advance(4000);
    tickFrom(9);
    clock.advance(6000);
    for (int i = 2; i < automatic; ++i) {
        if (i != 7 && i != 9)
            tickFrom(i);
    }
    clock.advance(5000);
    // id7 has been silent longest, then id9; the others not long enough. A newcomer that has
    // not ticked twice yet would give its place to the next one; these two do tick again.
    for (const auto& [id, from] : {std::pair{"new1", kHost}, std::pair{"new2", kOtherHost}}) {
        // new1 takes the place of id7, and 1 ms later new2 that of id9. id0 and id1 are as stale
        // as id7 but are passed over, the one for its display name, the other because inUse claims
        // it.
        EXPECT_FALSE(send(QStringLiteral("ClientTick"), tick(QLatin1String(id)), from).isEmpty());
        clock.advance(1);
    }
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("new1")), kHost);
    send(QStringLiteral("ClientTick"), tick(QStringLiteral("new2")), kOtherHost);
    const QString third = QStringLiteral("127.0.0.7");
    // No candidate is left: id0 and id1 are protected, the two newcomers are confirmed and the
    // remaining automatic clients ticked about 5000 ms ago, so new3 is refused.
    EXPECT_TRUE(send(QStringLiteral("ClientTick"), tick(QStringLiteral("new3")), third).isEmpty());
    EXPECT_EQ(clients.clients().count(), CaptureClients::kMaxClients);
    for (const char* gone : {"id7", "id9", "new3"})
        EXPECT_EQ(clients.clients().indexOfName(QLatin1String(gone)), -1) << gone;
    for (const char* kept : {"_VFX_{1}", "id0", "id1", "new1", "new2"})
        EXPECT_GE(clients.clients().indexOfName(QLatin1String(kept)), 0) << kept;
}

TEST_F(CaptureClientsTest, OneAddressHoldsABoundedNumberOfOnlineClients) {
    for (int i = 0; i < CaptureClients::kMaxOnlinePerAddress; ++i) {
        // Two ticks in a row confirm each client before the next appears, so the provisional limit
        // drops none of them and the online limit is the one reached.
        send(QStringLiteral("ClientTick2"), tick(QStringLiteral("id%1").arg(i)));
        send(QStringLiteral("ClientTick2"), tick(QStringLiteral("id%1").arg(i)));  // confirmed
    }
    // At this limit the newcomer is refused, whereas the provisional limit makes room by dropping
    // a client.
    EXPECT_TRUE(send(QStringLiteral("ClientTick"), tick(QStringLiteral("one-more"))).isEmpty());
    EXPECT_EQ(clients.clients().count(), CaptureClients::kMaxOnlinePerAddress);
    // Another address is not held up by it.
    EXPECT_FALSE(
        send(QStringLiteral("ClientTick"), tick(QStringLiteral("other")), kOtherHost).isEmpty());
}

TEST_F(CaptureClientsTest, LoadingSkipsBlankIdsAndStartsAutomaticClientsOffline) {
    const QString v = QStringLiteral("VNC");
    ini.writeInteger(v, QStringLiteral("Count"), 3);
    ini.writeString(v, QStringLiteral("0"), QStringLiteral("auto"));
    ini.writeString(v, QStringLiteral("1"), QStringLiteral("   "));
    ini.writeString(v, QStringLiteral("2"), QStringLiteral("_VFX_{F}"));
    ini.writeString(QStringLiteral("VNC\\IP"), QStringLiteral("_VFX_{F}"),
                    QStringLiteral("10.0.0.9"));
    // The stored display name equals the address, which a fixed client shows anyway, so load()
    // leaves dispName empty.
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
    // A fixed client counts as online from loading on, and checkOnline() does not time it out; an
    // automatic one stays offline until it ticks.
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
    // Had this tick been saved, entry 0 would now read b instead of a.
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
    // The name set equals the default, the address, so it is stored as empty and displayName()
    // goes on showing ip.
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
