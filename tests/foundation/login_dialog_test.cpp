// The login dialog on the offscreen platform: name list, last user, edition rules, errors
// through the prompt service, what a login stores and what cancelling leaves alone.

#include "foundation/app/unread_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/frm_login.h"
#include "foundation/users/user_mgr.h"
#include "modal_driver.h"
#include "testsupport/hash_cost.h"
#include "testsupport/signalled_outcome.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <cerrno>

namespace vx {
namespace {

struct LoginFixture : ::testing::Test {
    test::TempDataRoot root;
    QStringList errors;
    std::shared_ptr<PromptService> previous;
    std::unique_ptr<UserMgr> users;

    void SetUp() override {
        freeOEMConfig();
        freeHotStandbyConfig();
        getLangManager().setLanguagePath(root.file(QStringLiteral("none")));
        resourceTexts().reset();
        previous = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                if (r.kind == PromptKind::Error)
                    errors.append(r.text);
                return r.defaultButton;
            }));
    }
    void TearDown() override {
        users.reset();
        freeUserMgr();
        setPromptService(previous);
        freeOEMConfig();
        freeHotStandbyConfig();
        getLangManager().setLanguagePath(QString());
    }
    UserMgr& openUsers(const QString& adminPassword = QStringLiteral("qorvu")) {
        UserMgr::Defaults d;
        d.powerUserDefault = getOEMConfig().powerUserDefault;
        d.adminPassword = adminPassword;
        users = std::make_unique<UserMgr>(UserMgr::defaultFileName(), d);
        return *users;
    }
    QString lastUser() {
        const EncryptIniFile ini(FrmLogin::configIniFile(), false);
        return ini.readString(QStringLiteral("Login"), QStringLiteral("LastUser"));
    }
    // Presses OK and waits for the outcome of the password check.
    static bool logIn(FrmLogin& form) {
        return test::signalledOutcome(&form, &FrmLogin::loginFinished, [&] { form.tryLogin(); });
    }
    static QStringList names(const FrmLogin& f) {
        QStringList out;
        for (int i = 0; i < f.cboxUserName->count(); ++i)
            out.append(f.cboxUserName->itemText(i));
        return out;
    }
};

TEST_F(LoginFixture, FirstStartOffersBothAccountsAndLogsIn) {
    FrmLogin form(openUsers());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("拼接控制器控制台"));
    EXPECT_EQ(names(form), QStringList({"Admin", "User"}));
    EXPECT_EQ(form.cboxUserName->currentText(), QStringLiteral("Admin"));
    EXPECT_FALSE(form.img1->isVisibleTo(&form));
    EXPECT_FALSE(form.lblNotice->isVisibleTo(&form));
    EXPECT_FALSE(form.chkEnabled->isVisibleTo(&form));
    EXPECT_EQ(form.editKeyWord->echoMode(), QLineEdit::Password);

    form.cboxUserName->setEditText(QStringLiteral("ADMIN"));
    QTest::keyClicks(form.editKeyWord, QString());
    QSignalSpy finished(&form, &FrmLogin::loginFinished);
    form.btnOK->click();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(users->CurrentUser, QStringLiteral("ADMIN"));
    EXPECT_EQ(users->CurrentGroup, 15);
    EXPECT_EQ(lastUser(), QStringLiteral("ADMIN"));
    // Config.ini is stored scrambled.
    EXPECT_TRUE(root.read(QStringLiteral("Config/Config.ini")).startsWith("\x0C\xD2\x8A\x36"));
}

TEST_F(LoginFixture, ModalLoginOpensAndLogsInOrCancels) {
    bool shownModal = false;
    QString notice;
    test::ModalDriver<FrmLogin> login([&](FrmLogin& form) {
        shownModal = form.isVisible() && form.isModal();
        if (form.lblNotice->isVisible())
            notice = form.lblNotice->text();
        form.cboxUserName->setEditText(QStringLiteral("User"));
        form.editKeyWord->clear();
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(showLogin(nullptr, QStringLiteral("why the form is shown")));
    EXPECT_TRUE(login.acted());
    EXPECT_FALSE(login.timedOut());
    EXPECT_TRUE(shownModal);
    EXPECT_EQ(notice, QStringLiteral("why the form is shown"));
    EXPECT_EQ(userMgr().CurrentUser, QStringLiteral("User"));
    EXPECT_TRUE(userMgr().isPowerUser());
    freeUserMgr();

    test::ModalDriver<FrmLogin> cancel(
        [](FrmLogin& form) { QTest::keyClick(&form, Qt::Key_Escape); });
    EXPECT_FALSE(showLogin());
    EXPECT_TRUE(cancel.acted());
    EXPECT_FALSE(cancel.timedOut());
    EXPECT_EQ(lastUser(), QStringLiteral("User"));
}

TEST_F(LoginFixture, WrongNameOrPasswordKeepsTheDialogOpen) {
    FrmLogin form(openUsers());
    const struct {
        const char* name;
        const char* pass;
        const char* message;
    } cases[] = {
        {"ghost", "", "没有这个用户！"},
        {"User", "x", "错误的用户名或密码！"},
    };
    for (const auto& c : cases) {
        errors.clear();
        form.cboxUserName->setEditText(QString::fromLatin1(c.name));
        form.editKeyWord->setText(QString::fromLatin1(c.pass));
        EXPECT_FALSE(logIn(form));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], QString::fromUtf8(c.message));
        EXPECT_EQ(form.result(), 0);
    }
    EXPECT_TRUE(lastUser().isEmpty());
}

// The password is checked off the window's thread, here at four times the console's cost: a
// timer of the window's thread keeps firing while the check runs, OK is disabled meanwhile (a
// second press does nothing), the outcome is the password's, and Cancel during a check logs
// nobody in.
TEST_F(LoginFixture, TheWindowKeepsRunningWhileThePasswordIsChecked) {
    UserMgr& accounts = openUsers();
    {
        const test::RaisedHashCost cost(kPasswordHashIterations * 4);
        accounts.setPassword(accounts.UserCollection[accounts.indexOf(QStringLiteral("User"))],
                             QStringLiteral("right"));
    }
    const struct {
        const char* password;
        bool cancel;
        bool loggedIn;
    } cases[] = {
        {"wrong", false, false},
        {"right", true, false},
        {"right", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + (c.cancel ? ", cancelled" : ""));
        errors.clear();
        accounts.CurrentUser.clear();
        FrmLogin form(accounts);
        form.cboxUserName->setEditText(QStringLiteral("User"));
        form.editKeyWord->setText(QString::fromLatin1(c.password));
        int ticksWhileChecking = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!form.btnOK->isEnabled())
                ++ticksWhileChecking;
        });
        probe.start();
        form.btnOK->click();
        EXPECT_FALSE(form.btnOK->isEnabled());
        form.btnOK->click();  // ignored: one check, one outcome
        if (c.cancel) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return ticksWhileChecking > 0; }, 60000));
            form.btnCancel->click();
            EXPECT_TRUE(form.btnOK->isEnabled());
            QThreadPool::globalInstance()->waitForDone(60000);
            QTest::qWait(20);
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return form.result() == QDialog::Accepted || !errors.isEmpty(); }, 60000));
        }
        EXPECT_GT(ticksWhileChecking, 0);
        EXPECT_EQ(form.result() == QDialog::Accepted, c.loggedIn);
        EXPECT_EQ(accounts.CurrentUser == u"User", c.loggedIn);
        EXPECT_EQ(errors.size(), c.loggedIn || c.cancel ? 0 : 1);
        EXPECT_TRUE(form.btnOK->isEnabled());
    }
}

TEST_F(LoginFixture, AnAccountFileThatCannotBeReadIsNamedAtLogin) {
    // No account is known: the operator is told which file cannot be read and why, not that
    // the user does not exist.
    openUsers();
    ASSERT_TRUE(users->save());
    users.reset();
    const QString file = UserMgr::defaultFileName();
    injectReadFailureForTests(file, EACCES);
    FrmLogin form(openUsers());
    EXPECT_TRUE(names(form).isEmpty());
    form.cboxUserName->setEditText(QStringLiteral("Admin"));
    EXPECT_FALSE(logIn(form));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], unreadFileText(file, UnreadReason::NoRights));
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(file)));
    EXPECT_EQ(form.result(), 0);
    clearUnreadFilesForTests();
}

// A damaged account file on a data folder in use: no built-in account logs in; the operator is
// told which file and what to do, in the language of the session.
TEST_F(LoginFixture, ALostAccountFileIsNamedWithTheNextStepAtLogin) {
    root.write(QStringLiteral("Lang/en/Veltrix.txt"),
               "!LanguageID=1033\r\nSAccountsLost=Lost %s: put it back or run prepare-run-data --user\r\n");
    getLangManager().setLanguagePath(root.file(QStringLiteral("Lang")));
    getLangManager().selectStartLanguage(1033);
    root.write(QStringLiteral("Config/UserData.vdt"), QByteArray("\xAA\x55\xFF\x00TPF0", 8));
    FrmLogin form(openUsers());
    EXPECT_TRUE(names(form).isEmpty());
    form.cboxUserName->setEditText(QStringLiteral("Admin"));
    EXPECT_FALSE(logIn(form));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Lost ") + QDir::toNativeSeparators(UserMgr::defaultFileName()) +
                             QStringLiteral(": put it back or run prepare-run-data --user"));
    EXPECT_EQ(form.result(), 0);
}

TEST_F(LoginFixture, LastUserIsOfferedAndCancelChangesNothing) {
    {
        EncryptIniFile ini(FrmLogin::configIniFile(), false);
        ini.writeString(QStringLiteral("Login"), QStringLiteral("LastUser"),
                        QStringLiteral("User"));
        ini.updateFile();
    }
    getHotStandbyConfig().masterIP = QStringLiteral("10.0.0.1");
    getHotStandbyConfig().slaveIP = QStringLiteral("10.0.0.2");
    FrmLogin form(openUsers());
    EXPECT_EQ(form.cboxUserName->currentText(), QStringLiteral("User"));
    EXPECT_TRUE(form.chkEnabled->isVisibleTo(&form));
    EXPECT_FALSE(form.chkEnabled->isChecked());
    form.chkEnabled->setChecked(true);
    form.btnCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(HotStandbyConfig::getFileName()));
    EXPECT_EQ(lastUser(), QStringLiteral("User"));
    EXPECT_TRUE(users->CurrentUser.isEmpty());
}

TEST_F(LoginFixture, HotStandbySwitchIsStoredOnLogin) {
    HotStandbyConfig& standby = getHotStandbyConfig();
    standby.masterIP = QStringLiteral("10.0.0.1");
    standby.slaveIP = QStringLiteral("10.0.0.2");
    FrmLogin form(openUsers());
    form.chkEnabled->setChecked(true);
    ASSERT_TRUE(logIn(form));
    HotStandbyConfig stored;
    ASSERT_TRUE(stored.load());
    EXPECT_TRUE(stored.enabled);
}

TEST_F(LoginFixture, PowerUserEditionHidesAdminButAcceptsIt) {
    OEMConfig& edition = getOEMConfig();
    edition.powerUserDefault = true;
    edition.appName = QStringLiteral("Wall Pro");
    FrmLogin form(openUsers(QStringLiteral("site-pass")));
    EXPECT_EQ(names(form), QStringList{"User"});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("拼接控制器控制台 - Wall Pro"));
    form.cboxUserName->setEditText(QStringLiteral("admin"));
    form.editKeyWord->setText(QStringLiteral("qorvu"));
    EXPECT_FALSE(logIn(form));  // the built-in default gave way to the setting
    form.editKeyWord->setText(QStringLiteral("site-pass"));
    ASSERT_TRUE(logIn(form));
    EXPECT_TRUE(users->isAdmin());
    EXPECT_EQ(users->CurrentUser, QStringLiteral("admin"));
}

TEST_F(LoginFixture, EditionLogoShownAndAWideOneSetsTheWidth) {
    const auto png = [](int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return Picture(Picture::Kind::Png, bytes);
    };
    OEMConfig& edition = getOEMConfig();
    edition.logo = png(420, 60);
    {
        FrmLogin form(openUsers());
        EXPECT_FALSE(form.img1->isVisibleTo(&form));  // UseLogo off
    }
    edition.useLogo = true;
    {
        FrmLogin form(openUsers());
        EXPECT_TRUE(form.img1->isVisibleTo(&form));
        EXPECT_EQ(form.img1->height(), 60);
        EXPECT_EQ(form.width(), 420);
    }
    edition.logo = png(120, 30);
    FrmLogin narrow(openUsers());
    EXPECT_EQ(narrow.img1->height(), 30);
    EXPECT_LT(narrow.width(), 420);
}

// The dialog has the size of what it shows, with and without the hot-standby row, in Chinese
// and in English, and after the language changes while it is open: the window manager gets a
// window it may not resize (no resize handle under the buttons) and every row lies inside it.
TEST_F(LoginFixture, TheDialogHasTheSizeOfWhatItShows) {
    root.write(QStringLiteral("Lang/en/Veltrix.txt"),
               "!LanguageID=1033\r\nTFrmLogin.Caption=Video Wall Controller Console\r\n"
               "TFrmLogin.Label1.Caption=User name:\r\nTFrmLogin.Label2.Caption=Password:\r\n"
               "TFrmLogin.btnOK.Caption=&OK\r\nTFrmLogin.btnCancel.Caption=&Cancel\r\n"
               "TFrmLogin.chkEnabled.Caption=Enable hot standby\r\n");
    root.write(QStringLiteral("Lang/zh/Veltrix.txt"), "!LanguageID=2052\r\n");
    LangMgr& m = getLangManager();
    m.setLanguagePath(root.file(QStringLiteral("Lang")));
    const auto fitsWhatItShows = [](FrmLogin& form) {
        const auto text = [](const QSize& s) -> std::string {
            return std::to_string(s.width()) + "x" + std::to_string(s.height());
        };
        EXPECT_EQ(form.minimumSize(), form.maximumSize())
            << "resizable from " << text(form.minimumSize()) << " to " << text(form.maximumSize());
        EXPECT_EQ(form.size(), form.sizeHint())
            << text(form.size()) << " for " << text(form.sizeHint());
        for (const QWidget* w :
             {static_cast<QWidget*>(form.cboxUserName), static_cast<QWidget*>(form.editKeyWord),
              static_cast<QWidget*>(form.chkEnabled), static_cast<QWidget*>(form.btnOK),
              static_cast<QWidget*>(form.btnCancel)}) {
            if (!w->isVisibleTo(&form))
                continue;
            const QRect face(w->mapTo(&form, QPoint(0, 0)), w->size());
            EXPECT_TRUE(form.rect().contains(face)) << w->objectName().toStdString();
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
        }
    };
    for (const bool offered : {false, true}) {
        for (const int language : {2052, 1033}) {
            SCOPED_TRACE(std::to_string(language) + (offered ? " hot standby offered" : ""));
            freeHotStandbyConfig();
            if (offered) {
                getHotStandbyConfig().masterIP = QStringLiteral("10.0.0.1");
                getHotStandbyConfig().slaveIP = QStringLiteral("10.0.0.2");
            }
            ASSERT_TRUE(m.setCurrentIndex(m.indexOfLanguage(language)));
            FrmLogin form(openUsers());
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            EXPECT_EQ(form.chkEnabled->isVisible(), offered);
            fitsWhatItShows(form);
            // The other language while it is open.
            ASSERT_TRUE(m.setCurrentIndex(m.indexOfLanguage(language == 2052 ? 1033 : 2052)));
            QCoreApplication::sendPostedEvents();
            fitsWhatItShows(form);
        }
    }
}

TEST_F(LoginFixture, OpenDialogFollowsTheLanguageSwitch) {
    root.write(QStringLiteral("Lang/en/Veltrix.txt"),
               "!LanguageID=1033\r\nTFrmLogin.Label1.Caption=User name:\r\n"
               "TFrmLogin.btnOK.Caption=&OK\r\n");
    root.write(QStringLiteral("Lang/de/Veltrix.txt"),
               "!LanguageID=1031\r\nTFrmLogin.Label1.Caption=Benutzer:\r\n");
    LangMgr& m = getLangManager();
    m.setLanguagePath(root.file(QStringLiteral("Lang")));
    m.selectStartLanguage(1033);
    FrmLogin form(openUsers());
    EXPECT_EQ(form.Label1->text(), QStringLiteral("User name:"));
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("&OK"));
    ASSERT_TRUE(m.setCurrentIndex(m.indexOfLanguage(1031)));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Benutzer:"));
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("密码:"));
}

}  // namespace
}  // namespace vx
