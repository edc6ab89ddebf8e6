#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/password_hash.h"
#include "remote/remote_access.h"
#include "remote/remote_control.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

namespace vx::remote {
namespace {

TEST(RemoteAccess, ListensOnLoopbackUnlessAddressesAreNamed) {
    AccessSettings s;
    EXPECT_EQ(s.listenAddresses(), QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
    s.listenText = QStringLiteral("0.0.0.0, 192.168.1.20 nonsense");
    EXPECT_EQ(s.listenAddresses(),
              (QList<QHostAddress>{QHostAddress(QStringLiteral("0.0.0.0")),
                                   QHostAddress(QStringLiteral("192.168.1.20"))}));
}

TEST(RemoteAccess, TheGateAdmitsByAddressKeyOrExplicitOpenAccess) {
    AccessSettings s;
    s.allowedText = QStringLiteral("192.168.1.20");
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
        {"bearer", false, other, "Bearer pa:ss", {}, false},
        {"open access", true, other, {}, {}, true},
    };
    for (const auto& c : cases) {
        AccessSettings t = s;
        t.openAccess = c.open;
        const AccessGate gate(t);
        EXPECT_EQ(gate.admits(c.peer, c.authorization, c.keyHeader), c.admitted) << c.what;
        // A second time (the remembered key) answers the same.
        EXPECT_EQ(gate.admits(c.peer, c.authorization, c.keyHeader), c.admitted) << c.what;
    }
    AccessSettings noKey;
    noKey.allowedText.clear();
    EXPECT_FALSE(AccessGate(noKey).admits(other, {}, {}));
    EXPECT_FALSE(AccessGate(noKey).admits(other, {}, ""));
}

TEST(RemoteAccess, APlainKeyInTheSettingsIsStoredHashedAndStillAdmits) {
    vx::test::TempDataRoot root;
    {
        EncryptIniFile f(root.file(QStringLiteral("Config/Setting.ini")), false);
        f.writeString(QStringLiteral("RemoteAccess"), QStringLiteral("AccessKey"), QStringLiteral("wall"));
        f.writeString(QStringLiteral("RemoteAccess"), QStringLiteral("AllowedCallers"), QString());
        f.writeInteger(QStringLiteral("RemoteAccess"), QStringLiteral("ServicePort"), 0);
        f.updateFile();
    }
    freeIniSetting();
    {
        RemoteControl control;
        ASSERT_TRUE(control.startService(6060).ok);  // the settings' port 0 wins over 6060
        EXPECT_NE(control.service().port(), 6060);
        EXPECT_TRUE(isPasswordHash(control.access().key));
        EXPECT_TRUE(AccessGate(control.access()).admits(QHostAddress::LocalHost, {}, "wall"));
        EXPECT_FALSE(AccessGate(control.access()).admits(QHostAddress::LocalHost, {}, {}));
    }
    const QString stored = getIniSetting().settingFile().readString(QStringLiteral("RemoteAccess"),
                                                                    QStringLiteral("AccessKey"));
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    freeIniSetting();
}

}  // namespace
}  // namespace vx::remote
