#include "foundation/device/manual_clock.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/password_hash.h"
#include "remote/remote_control.h"
#include "remote/remote_servers.h"
#include "remote/remote_texts.h"
#include "remote/web_server_form.h"
#include "remote_test_support.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>

namespace vx::remote {
namespace {

WebFormSettings stored(bool use, int port) {
    WebFormSettings s;
    s.use = use;
    s.port = port;
    return s;
}

TEST(WebServerForm, OnlyTheAdministratorChangesTheSwitchPortAndKey) {
    WebControlServer server;
    for (bool admin : {true, false}) {
        WebServerForm form(server, nullptr, stored(true, 8080), admin);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("后台服务"));
        EXPECT_EQ(form.useBox()->isEnabled(), admin);
        EXPECT_EQ(form.portEdit()->isEnabled(), admin);
        EXPECT_EQ(form.keyEdit()->isEnabled(), admin);
        EXPECT_TRUE(form.openButton()->isEnabled());
        EXPECT_EQ(form.portEdit()->value(), 8080);
    }
    WebServerForm off(server, nullptr, stored(false, 8080), true);
    EXPECT_FALSE(off.portEdit()->isEnabled());
    EXPECT_FALSE(off.openButton()->isEnabled());
    off.useBox()->setChecked(true);
    EXPECT_TRUE(off.portEdit()->isEnabled());
    EXPECT_TRUE(off.openButton()->isEnabled());
}

TEST(WebServerForm, OkKeepsSwitchPortAndAHashedKeyCancelKeepsNothing) {
    WebControlServer server;
    WebServerForm form(server, nullptr, stored(false, 80), true);
    form.useBox()->setChecked(true);
    form.portEdit()->setValue(8081);
    form.keyEdit()->setText(QStringLiteral("wall-key"));
    form.accept();
    EXPECT_TRUE(form.settings().use);
    EXPECT_EQ(form.settings().port, 8081);
    EXPECT_TRUE(isPasswordHash(form.settings().access.key));
    EXPECT_TRUE(verifyPassword(form.settings().access.key, QStringLiteral("wall-key")));
    EXPECT_TRUE(form.keyEdit()->text().isEmpty());
    // Closing applies the stored switch: the server is now meant to run.
    EXPECT_TRUE(server.isActive());

    WebServerForm cancelled(server, nullptr, stored(false, 80), true);
    cancelled.useBox()->setChecked(true);
    cancelled.reject();
    EXPECT_FALSE(cancelled.settings().use);
    EXPECT_FALSE(server.isActive());
}

// OK (its button, Return, Alt+O) and Cancel close the dialog; OK stores the switch, the port
// and the key in the settings file, Cancel nothing. The buttons were once never connected:
// only Escape closed the dialog, and nothing could be changed from it.
TEST(WebServerForm, OkReturnAltOAndCancelCloseItAndOkStoresTheSettings) {
    const QString port = QStringLiteral("47711");
    const struct {
        const char* what;
        std::function<void(WebServerForm&)> press;
        bool stored;
    } cases[] = {
        {"OK", [](WebServerForm& f) { f.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); }, true},
        {"Return", [](WebServerForm& f) { QTest::keyClick(f.keyEdit(), Qt::Key_Return); }, true},
        // Through the window system's path, where shortcuts are matched.
        {"Alt+O", [](WebServerForm& f) { QTest::keyClick(f.windowHandle(), Qt::Key_O, Qt::AltModifier); },
         true},
        {"Cancel", [](WebServerForm& f) { f.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vx::test::TempDataRoot root;
        freeIniSetting();
        getIniSetting().webServerUse = false;
        getIniSetting().webServerPort = 80;
        ASSERT_TRUE(getIniSetting().saveNow());
        RemoteControl control;
        control.setPagePort(vx::test::freeTcpPort());
        bool closed = false;
        control.setFormRunner([&](WebServerForm& form) {
            form.show();
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            form.useBox()->setChecked(true);
            form.portEdit()->setValue(port.toInt());
            form.keyEdit()->setFocus();
            form.keyEdit()->setText(QStringLiteral("wall-key"));
            c.press(form);
            // A shortcut clicks its button a moment later, as a click shows.
            closed = QTest::qWaitFor([&] { return form.isHidden(); }, 10000);
            return form.result();
        });
        EXPECT_EQ(control.showSettings(nullptr, true), c.stored);
        EXPECT_TRUE(closed);
        EXPECT_EQ(getIniSetting().webServerUse, c.stored);
        const EncryptIniFile stored(getIniSetting().settingFile().fileName(), false);
        EXPECT_EQ(stored.readBool(QStringLiteral("WebServer"), QStringLiteral("Use"), false), c.stored);
        EXPECT_EQ(stored.readInteger(QStringLiteral("WebServer"), QStringLiteral("Port"), 80),
                  c.stored ? port.toInt() : 80);
        EXPECT_EQ(verifyPassword(control.access().key, QStringLiteral("wall-key")), c.stored);
        // The switch rules the server either way.
        EXPECT_EQ(control.page().isActive(), c.stored);
        control.stopAll();
        freeIniSetting();
    }
}

// A user who is no administrator may look, and OK changes nothing.
TEST(WebServerForm, OnlyAnAdministratorsOkStoresAnything) {
    vx::test::TempDataRoot root;
    freeIniSetting();
    getIniSetting().webServerUse = false;
    RemoteControl control;
    control.setPagePort(vx::test::freeTcpPort());
    control.setFormRunner([](WebServerForm& form) {
        form.useBox()->setChecked(true);  // as a disabled box cannot be, say
        form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return form.result();
    });
    EXPECT_FALSE(control.showSettings(nullptr, false));
    EXPECT_FALSE(getIniSetting().webServerUse);
    EXPECT_FALSE(control.page().isActive());
    freeIniSetting();
}

// The dialog shows who may call as the listeners read it, names the entries they ignore, and
// says the page and the service are for a trusted network.
TEST(WebServerForm, ShowsTheAllowedCallersAsReadAndNamesWhatIsIgnored) {
    WebControlServer server;
    WebFormSettings s = stored(true, 8080);
    s.access.allowedText = QStringLiteral("127.0.95.10..19, 127.0.95.32/27, 127.0.95.20 - 29, localhost, wallpc");
    s.access.listenText = QStringLiteral("all");
    WebServerForm form(server, nullptr, s, true);
    const QString status = form.statusLabel()->text();
    EXPECT_TRUE(status.contains(QStringLiteral(
        "127.0.95.10-127.0.95.19, 127.0.95.32/27, 127.0.95.20-127.0.95.29, localhost；")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(remoteText("SWebFormAllowedIgnored").replace(QStringLiteral("%s"), QStringLiteral("wallpc"))))
        << status.toStdString();
    EXPECT_TRUE(status.contains(remoteText("SWebFormListenIgnored").replace(QStringLiteral("%s"), QStringLiteral("all"))))
        << status.toStdString();
    EXPECT_TRUE(status.contains(remoteText("SWebFormLoopback")));
    EXPECT_EQ(form.trustedLabel()->text(), remoteText("SWebFormTrusted"));
    EXPECT_FALSE(form.trustedLabel()->isHidden());
}

TEST(WebServerForm, OpeningThePageStartsTheServerAndOpensItsAddress) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    WebControlServer server;
    server.setPort(port);
    WebServerForm form(server, nullptr, stored(true, port), true);
    QUrl opened;
    form.setOpenUrl([&](const QUrl& url) { opened = url; });
    form.openButton()->click();
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(opened, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_TRUE(form.statusLabel()->text().contains(QStringLiteral("正在运行，端口 %1").arg(port)))
        << form.statusLabel()->text().toStdString();
    EXPECT_EQ(webPageUrl(0, AccessSettings{}), QUrl(QStringLiteral("http://127.0.0.1/")));
    EXPECT_EQ(webPageUrl(80, AccessSettings{}), QUrl(QStringLiteral("http://127.0.0.1/")));
}

// The page once opened 127.0.0.1 (or the first network card's address) while it listened on
// another configured address.
TEST(WebServerForm, OpensAnAddressThePageListensOn) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const int port = probe.serverPort();
    probe.close();
    AccessSettings access;
    access.listenText = QStringLiteral("127.0.0.2");
    access.allowedText = QStringLiteral("127.0.0.1");
    WebControlServer server;
    server.setAccess(access);
    server.setPort(port);
    WebFormSettings s = stored(true, port);
    s.access = access;
    WebServerForm form(server, nullptr, s, true);
    QUrl opened;
    form.setOpenUrl([&](const QUrl& url) { opened = url; });
    form.openButton()->click();
    ASSERT_TRUE(server.isRunning()) << server.lastError().toStdString();
    EXPECT_EQ(opened, QUrl(QStringLiteral("http://127.0.0.2:%1/").arg(port)));

    const struct {
        const char* listen;
        const char* url;
    } cases[] = {
        {"192.0.2.7", "http://192.0.2.7:8080/"},
        {"192.0.2.7, 127.0.0.1", "http://192.0.2.7:8080/"},
        {"0.0.0.0", "http://127.0.0.1:8080/"},
        {"fd00::7", "http://[fd00::7]:8080/"},
        {"", "http://127.0.0.1:8080/"},
    };
    for (const auto& c : cases) {
        AccessSettings a;
        a.listenText = QString::fromLatin1(c.listen);
        EXPECT_EQ(webPageUrl(8080, a), QUrl(QString::fromLatin1(c.url))) << c.listen;
    }
}

TEST(WebServerForm, SaysWhyTheServerCouldNotStartAndWarnsWhenAccessControlIsOff) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    WebControlServer server;
    server.setPort(taken.serverPort());
    server.setActive(true);
    WebFormSettings s = stored(true, taken.serverPort());
    WebServerForm form(server, nullptr, s, true);
    EXPECT_TRUE(form.statusLabel()->text().contains(QStringLiteral("无法启动（127.0.0.1:%1").arg(taken.serverPort())))
        << form.statusLabel()->text().toStdString();
    EXPECT_TRUE(form.statusLabel()->text().contains(QStringLiteral("只监听本机")));
    EXPECT_TRUE(form.warningLabel()->isHidden());
    s.access.openAccess = true;
    WebServerForm open(server, nullptr, s, true);
    EXPECT_FALSE(open.warningLabel()->isHidden());
    EXPECT_TRUE(open.warningLabel()->text().contains(QStringLiteral("OpenAccess")));
}


// Both listeners of a console whose callers need the access key, as the dialog "后台服务" sets
// it: a key set there works at once and the one before stops at OK (the key once changed only
// with a restart, the leaked one working on until then). A caller held off after wrong keys is
// held whatever key it sends, even one that passed before: the answer tells a guesser nothing.
class RemoteKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        EncryptIniFile f(root_.file(QStringLiteral("Config/Setting.ini")), false);
        f.writeString(QStringLiteral("RemoteAccess"), QStringLiteral("AccessKey"), QStringLiteral("old-key"));
        f.writeString(QStringLiteral("RemoteAccess"), QStringLiteral("AllowedCallers"),
                      QStringLiteral("10.9.8.7"));
        f.writeInteger(QStringLiteral("RemoteAccess"), QStringLiteral("ServicePort"), 0);
        f.updateFile();
        freeIniSetting();
        getIniSetting().webServerUse = true;
        // A wait after wrong keys lasts until the test moves the clock.
        net::FailureThrottle::Limits limits;
        limits.firstDelayMs = 60000;
        auto throttle = std::make_shared<net::FailureThrottle>(limits, clock_);
        control_.service().setThrottle(throttle);
        control_.page().setThrottle(throttle);
        ASSERT_TRUE(control_.startService(0).ok);
        control_.setPagePort(vx::test::freeTcpPort());
        ASSERT_TRUE(control_.setPageActive(true).ok);
    }
    void TearDown() override {
        control_.stopAll();
        freeIniSetting();
    }
    // The status of a call to the service (`soap`) or the page with `key`, from `from`; a
    // caller let in gets `in(soap)`.
    static int in(bool soap) { return soap ? 200 : 404; }
    int status(bool soap, const QByteArray& key, const char* from = "127.0.0.1") {
        tools::HttpCall call;
        call.from = QString::fromLatin1(from);
        call.timeoutMs = 30000;  // the salted check is slow under a sanitizer
        if (soap) {
            call.port = control_.service().port();
            call.method = "GET";
            call.path = "/wsdl";
        } else {
            call.port = control_.page().listeningPort();
            call.method = "GET";
            call.path = "/nowhere";  // a caller let in is told it is not there
        }
        call.headers.append(qMakePair(QByteArray("X-Access-Key"), key));
        return test::exchangeWhilePumping(call).status;
    }
    vx::test::TempDataRoot root_;
    vx::test::ManualClock clock_;
    RemoteControl control_;
};

TEST_F(RemoteKeyTest, ANewKeyWorksAtOkAndTheOldOneStops) {
    for (const bool soap : {true, false})
        EXPECT_EQ(status(soap, "old-key"), in(soap)) << soap;
    control_.setFormRunner([](WebServerForm& form) {
        form.keyEdit()->setText(QStringLiteral("new-key"));
        form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return form.result();
    });
    ASSERT_TRUE(control_.showSettings(nullptr, true));
    for (const bool soap : {true, false}) {
        SCOPED_TRACE(soap ? "service" : "page");
        EXPECT_EQ(status(soap, "new-key"), in(soap));
        EXPECT_EQ(status(soap, "old-key", "127.0.0.2"), 401);
    }
    // Cancel keeps the key.
    control_.setFormRunner([](WebServerForm& form) {
        form.keyEdit()->setText(QStringLiteral("third-key"));
        form.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        return form.result();
    });
    EXPECT_FALSE(control_.showSettings(nullptr, true));
    for (const bool soap : {true, false})
        EXPECT_EQ(status(soap, "new-key"), in(soap)) << soap;
}

TEST_F(RemoteKeyTest, AHeldOffCallerGetsTheSameAnswerWhateverKeyItSends) {
    for (const bool soap : {true, false}) {
        SCOPED_TRACE(soap ? "service" : "page");
        // The right key passed once (from elsewhere), so it is remembered.
        EXPECT_EQ(status(soap, "old-key", "127.0.0.3"), in(soap));
        const char* guesser = soap ? "127.0.0.4" : "127.0.0.5";
        const int free = control_.service().throttle().limits().freeFailures;
        for (int i = 0; i <= free; ++i)
            EXPECT_EQ(status(soap, "guess" + QByteArray::number(i), guesser), 401) << i;
        for (const QByteArray& key : {QByteArray("guess"), QByteArray("old-key")})
            EXPECT_EQ(status(soap, key, guesser), 429) << key.constData();
        // The caller that passed is not held.
        EXPECT_EQ(status(soap, "old-key", "127.0.0.3"), in(soap));
    }
}

}  // namespace
}  // namespace vx::remote
