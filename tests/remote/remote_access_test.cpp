/*
 * Checks who may reach the remote control and what is kept of refused callers. The first two tests
 * work on AccessSettings and AccessGate values alone; the third writes a settings file, starts a
 * RemoteControl from it and reads the file back. The last feeds the refusal records of the service
 * and the page and compares the summary lines. The cached settings are freed around the file test,
 * so its values neither miss the service nor stay for later tests.
 */
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/password_hash.h"
#include "remote/remote_access.h"
#include "remote/remote_control.h"
#include "remote/remote_texts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

namespace vx::remote {
namespace {

TEST(RemoteAccess, ListensOnLoopbackUnlessAddressesAreNamed) {
    AccessSettings s;
    EXPECT_EQ(s.listenAddresses(), QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
    EXPECT_FALSE(s.namesListenAddress());
    // Commas and spaces both separate entries. One that is no address is dropped from the list to
    // listen on, yet reported by ignoredListenEntries.
    s.listenText = QStringLiteral("0.0.0.0, 192.168.1.20 nonsense");
    EXPECT_EQ(s.listenAddresses(),
              (QList<QHostAddress>{QHostAddress(QStringLiteral("0.0.0.0")),
                                   QHostAddress(QStringLiteral("192.168.1.20"))}));
    EXPECT_EQ(s.ignoredListenEntries(), QStringList{QStringLiteral("nonsense")});
    // "all" names no address: this computer only, and the entry is named as ignored.
    s.listenText = QStringLiteral("all");
    EXPECT_EQ(s.listenAddresses(), QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
    EXPECT_FALSE(s.namesListenAddress());
    EXPECT_EQ(s.ignoredListenEntries(), QStringList{QStringLiteral("all")});
}

TEST(RemoteAccess, TheGateAdmitsByAddressKeyOrExplicitOpenAccess) {
    AccessSettings s;
    s.allowedText = QStringLiteral("192.168.1.20");
    // The key itself holds a colon, so a gate that split the Basic credentials at the last colon
    // would compare only "ss" and refuse.
    s.setKey(QStringLiteral("pa:ss"));
    const QHostAddress allowed(QStringLiteral("192.168.1.20"));
    const QHostAddress other(QStringLiteral("192.168.1.21"));
    const QByteArray basic = "Basic " + QByteArray("anyone:pa:ss").toBase64();
    const struct {
        const char* what;
        bool open;
        QHostAddress peer;
        QByteArray authorization;
        QByteArray keyHeader;
        bool admitted;
    } cases[] = {
        {"allowed address", false, allowed, {}, {}, true},
        {"mapped allowed address", false, QHostAddress(QStringLiteral("::ffff:192.168.1.20")), {}, {}, true},
        {"other address", false, other, {}, {}, false},
        {"key header", false, other, {}, "pa:ss", true},
        {"wrong key header", false, other, {}, "pa:sS", false},
        {"basic password after the first colon", false, other, basic, {}, true},
        {"basic without colon", false, other, "Basic " + QByteArray("pa:ss").toBase64().left(4), {}, false},
        // The scheme's name is without case: an upper-case "BASIC" was refused.
        {"upper-case scheme", false, other, "BASIC " + QByteArray("anyone:pa:ss").toBase64(), {}, true},
        {"mixed-case scheme", false, other, "bAsIc " + QByteArray("x:pa:ss").toBase64(), {}, true},
        {"scheme run into the key", false, other, "Basic" + QByteArray("x:pa:ss").toBase64(), {}, false},
        {"bearer", false, other, "Bearer pa:ss", {}, false},
        {"open access", true, other, {}, {}, true},
    };
    for (const auto& c : cases) {
        // A copy, so that openAccess set for one case does not carry over into the next.
        AccessSettings t = s;
        t.openAccess = c.open;
        const AccessGate gate(t);
        EXPECT_EQ(gate.admits(c.peer, c.authorization, c.keyHeader), c.admitted) << c.what;
        // A second time (the remembered key) answers the same.
        EXPECT_EQ(gate.admits(c.peer, c.authorization, c.keyHeader), c.admitted) << c.what;
    }
    // Without a key and with the address list cleared nothing is left to admit a caller. An empty
    // key header must not count as equal to the missing key, whether it is null or just empty.
    AccessSettings noKey;
    noKey.allowedText.clear();
    EXPECT_FALSE(AccessGate(noKey).admits(other, {}, {}));
    EXPECT_FALSE(AccessGate(noKey).admits(other, {}, ""));
}

TEST(RemoteAccess, APlainKeyInTheSettingsIsStoredHashedAndStillAdmits) {
    vx::test::TempDataRoot root;
    {
        // The block ends the file object before the service starts, so the two do not hold the
        // file at the same time.
        EncryptIniFile f(root.file(QStringLiteral("Config/Setting.ini")), false);
        f.writeString(QStringLiteral("RemoteAccess"), QStringLiteral("AccessKey"), QStringLiteral("wall"));
        // An empty caller list keeps the loopback address from being admitted by itself; otherwise
        // the key check below would prove nothing.
        f.writeString(QStringLiteral("RemoteAccess"), QStringLiteral("AllowedCallers"), QString());
        f.writeInteger(QStringLiteral("RemoteAccess"), QStringLiteral("ServicePort"), 0);
        f.updateFile();
    }
    // Settings loaded before the file was written would lack these values, so they are dropped
    // before RemoteControl asks for them.
    freeIniSetting();
    {
        RemoteControl control;
        ASSERT_TRUE(control.startService(6060).ok);  // the settings' port 0 wins over 6060
        EXPECT_NE(control.service().port(), 6060);
        EXPECT_TRUE(isPasswordHash(control.access().key));
        EXPECT_TRUE(AccessGate(control.access()).admits(QHostAddress::LocalHost, {}, "wall"));
        // The counterpart to the line above: the same address without the key is refused, so it
        // was the key that admitted.
        EXPECT_FALSE(AccessGate(control.access()).admits(QHostAddress::LocalHost, {}, {}));
    }
    // Read after `control` is gone: the hash has to be in the settings, not just in the running
    // service.
    const QString stored = getIniSetting().settingFile().readString(QStringLiteral("RemoteAccess"),
                                                                    QStringLiteral("AccessKey"));
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    // Dropped before `root` goes out of scope, so no later test gets settings that belong to the
    // temporary folder.
    freeIniSetting();
}

// The refusals of a minute as the log gets them: one line per address with its counts and
// the wait left, at most kMaxRefusalLines, then one line for the other addresses.
TEST(RemoteAccess, RefusalsAreSummarisedPerAddress) {
    RemoteControl control;
    const QHostAddress guesser(QStringLiteral("127.0.95.66"));
    for (int i = 0; i < 4; ++i)  // three free, then a wait of 1 s
        control.service().throttle().failed(guesser);
    // The failures were given to the service's throttle, and the page's throttle already makes the
    // address wait.
    EXPECT_GT(control.page().throttle().waitBefore(guesser), 0);  // one record for both
    // These addresses and the guesser make kMaxRefusalLines + 4 in all, which is 4 more than get a
    // line of their own.
    for (int i = 0; i < kMaxRefusalLines + 3; ++i)
        control.page().throttle().refusedUnchecked(QHostAddress(quint32(0x0A000001u + quint32(i))));
    const QStringList lines = control.takeRefusalSummary();
    ASSERT_EQ(lines.size(), kMaxRefusalLines + 1);
    QString first = remoteText("SRemoteRefusals");
    // Each round replaces the leftmost "%d" still there, so the numbers go in as 4, 1, 0;
    // replacing by text would put 4 in all three places.
    for (const char* n : {"4", "1", "0"})
        first.replace(first.indexOf(QStringLiteral("%d")), 2, QString::fromLatin1(n));
    first.replace(QStringLiteral("%s"), QStringLiteral("127.0.95.66"));
    EXPECT_EQ(lines[0], first + u' ' + remoteText("SRemoteRefusalsHeld").replace(QStringLiteral("%d"), QStringLiteral("1")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("10.0.0.1")));
    // The 4 are the addresses beyond the limit: kMaxRefusalLines + 3 from the loop and the
    // guesser, less the kMaxRefusalLines listed.
    EXPECT_EQ(lines.last(), remoteText("SRemoteRefusalsMore").replace(QStringLiteral("%d"), QStringLiteral("4")));
    // Taking the summary also empties it, so no refusal is reported twice.
    EXPECT_TRUE(control.takeRefusalSummary().isEmpty());
}

}  // namespace
}  // namespace vx::remote
