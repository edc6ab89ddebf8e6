// The data sync window with its pack and restore running elsewhere: it shows that they run,
// starts nothing twice, opens the service only on a whole package, restarts only after a
// restore that succeeded (and after telling so), says why a step failed, stays open while a
// restore runs, and leaves a late end alone once it is gone.

#include "backup/backup_texts.h"
#include "backup/data_sync_form.h"
#include "backup/tcp_sync.h"
#include "foundation/delphi/format_text.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace vx::backup {
namespace {

const QString kFormSecret = QStringLiteral("form-secret");

// A TCP port nobody holds at the moment, for the window's service.
quint16 unusedSyncPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A pack or restore the test ends when it chooses.
struct PendingStep {
    int calls = 0;
    QString file;
    SyncStepDone done;
    std::function<void(const QString&, SyncStepDone)> hook() {
        return [this](const QString& f, SyncStepDone d) {
            ++calls;
            file = f;
            done = std::move(d);
        };
    }
};

class DataSyncFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        offered_ = dir_.filePath(QStringLiteral("offered.dat"));
        fetched_ = dir_.filePath(QStringLiteral("fetched.dat"));
        QFile f(offered_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'p'));
        previousPrompts_ = setPromptService(prompts_);
        // An administrator syncs, whatever user an earlier test of the run left.
        userMgr().CurrentUserMode = 0;
    }
    void TearDown() override {
        setPromptService(previousPrompts_);
        freeUserMgr();
    }

    SyncHooks hooks() {
        SyncHooks h;
        h.secret = kFormSecret;
        h.packagePath = offered_;
        h.fetchPath = fetched_;
        h.pack = pack_.hook();
        h.restore = restore_.hook();
        h.restart = [this] {
            ++restarts_;
            promptsAtRestart_ = int(prompts_->requests.size());
        };
        return h;
    }
    // A service on loopback offering the test's package, for a window to fetch from.
    quint16 startPeer() {
        peer_.bindIP = QStringLiteral("127.0.0.1");
        peer_.port = 0;
        peer_.secret = kFormSecret;
        peer_.onGetFile = [this] { return offered_; };
        EXPECT_TRUE(peer_.setActive(true));
        return peer_.serverPort();
    }
    // The window fetches from the peer once the operator agreed to what it overwrites; true
    // once its restore was asked for (the question is taken off the recorded prompts).
    bool fetchUntilRestoreAsked(DataSyncForm& form) {
        form.edServerIP->setText(QStringLiteral("127.0.0.1"));
        form.edPort->setText(QString::number(startPeer()));
        form.sync();
        EXPECT_EQ(prompts_->texts(), QStringList{replaceQuestion()});
        prompts_->requests.clear();
        return test::pumpUntil([&] { return restore_.calls == 1; }, 30000);
    }
    static QString replaceQuestion() {
        return delphiFormat(text("SSyncReplaceQuery"), {QStringLiteral("127.0.0.1")});
    }
    static QString lastLogLine(const DataSyncForm& form) {
        return form.memoLog->toPlainText().split(u'\n').last();
    }

    test::TempDataRoot root_;  // the accounts the rights are read from
    QTemporaryDir dir_;
    QString offered_, fetched_;
    PendingStep pack_, restore_;
    int restarts_ = 0;
    int promptsAtRestart_ = -1;
    TcpSyncServer peer_;
    std::shared_ptr<test::RecordingPrompts> prompts_ = std::make_shared<test::RecordingPrompts>();
    std::shared_ptr<PromptService> previousPrompts_;
};

TEST_F(DataSyncFormTest, TheServiceOpensOnlyOnceItsPackageIsWhole) {
    struct Case {
        const char* what;
        bool ok;
        QString reason;
        bool opens;
        QString logEnd;  // when it does not open
    };
    const Case cases[] = {
        {"packed", true, {}, true, {}},
        {"failed with a reason", false, QStringLiteral("cannot write /x"), false,
         // The reason after the sentence is a sentence of its own.
         text("SSyncBackupFailed") + QStringLiteral(" Cannot write /x.")},
        {"failed without one", false, {}, false, text("SSyncBackupFailed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack_ = {};
        DataSyncForm form(hooks());
        form.edBindIP->setText(QStringLiteral("127.0.0.1"));
        const quint16 port = unusedSyncPort();
        form.edBindPort->setText(QString::number(port));
        form.toggleService();
        ASSERT_EQ(pack_.calls, 1);
        EXPECT_EQ(pack_.file, offered_);
        // While the package is written: no service, the button says so and starts nothing.
        EXPECT_TRUE(form.packing());
        EXPECT_FALSE(form.server().isActive());
        EXPECT_FALSE(form.btnService->isEnabled());
        EXPECT_EQ(form.btnService->text(), text("SSyncPacking"));
        form.toggleService();
        EXPECT_EQ(pack_.calls, 1);

        pack_.done(c.ok, c.reason);
        EXPECT_FALSE(form.packing());
        EXPECT_TRUE(form.btnService->isEnabled());
        EXPECT_EQ(form.server().isActive(), c.opens);
        if (c.opens) {
            EXPECT_EQ(form.server().serverPort(), port);
            EXPECT_EQ(form.btnService->text(), text("SSyncCloseService"));
            EXPECT_TRUE(form.memoLog->toPlainText().contains(text("SSyncBackupOk")));
        } else {
            EXPECT_EQ(form.btnService->text(), text("SSyncOpen"));
            EXPECT_FALSE(form.memoLog->toPlainText().contains(text("SSyncBackupOk")));
        }
        // Opened, the log ends saying where it listens; else why it did not open.
        const QString logEnd = c.opens ? QStringLiteral("127.0.0.1:%1").arg(port) : c.logEnd;
        EXPECT_TRUE(lastLogLine(form).endsWith(logEnd)) << lastLogLine(form).toStdString();
    }
}

// Without a sync secret the service cannot open: the accounts and settings are not packed,
// and the log says why.
TEST_F(DataSyncFormTest, WithoutASecretNothingIsPackedAndTheLogSaysWhy) {
    SyncHooks h = hooks();
    h.secret.clear();
    DataSyncForm form(std::move(h));
    form.edBindIP->setText(QStringLiteral("127.0.0.1"));
    form.edBindPort->setText(QString::number(unusedSyncPort()));
    form.toggleService();
    EXPECT_EQ(pack_.calls, 0);
    EXPECT_FALSE(form.packing());
    EXPECT_FALSE(form.server().isActive());
    EXPECT_EQ(form.btnService->text(), text("SSyncOpen"));
    EXPECT_TRUE(lastLogLine(form).endsWith(text("SSyncNoSecret"))) << lastLogLine(form).toStdString();
}

TEST_F(DataSyncFormTest, ARestoreRunsAsideAndOnlyItsSuccessRestarts) {
    struct Case {
        const char* what;
        bool ok;
        QString reason;
    };
    const Case cases[] = {
        {"restored", true, {}},
        {"refused", false, QStringLiteral("not a whole package")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore_ = {};
        restarts_ = 0;
        prompts_->requests.clear();
        peer_.setActive(false);
        DataSyncForm form(hooks());
        form.show();
        ASSERT_TRUE(fetchUntilRestoreAsked(form));
        EXPECT_EQ(restore_.file, fetched_);
        EXPECT_TRUE(QFile::exists(fetched_));
        // The restore runs: nothing restarts yet, nothing starts twice, the window stays.
        EXPECT_TRUE(form.restoring());
        EXPECT_EQ(restarts_, 0);
        EXPECT_TRUE(prompts_->requests.empty());
        EXPECT_EQ(form.btnSync->text(), text("SSyncRestoring"));
        EXPECT_FALSE(form.btnSync->isEnabled());
        EXPECT_FALSE(form.btnService->isEnabled());
        EXPECT_FALSE(form.btnClose->isEnabled());
        form.sync();
        form.toggleService();
        EXPECT_EQ(pack_.calls, 0);
        form.close();
        form.reject();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(lastLogLine(form).contains(text("SSyncWaitRestore")));

        restore_.done(c.ok, c.reason);
        EXPECT_FALSE(form.restoring());
        EXPECT_EQ(restore_.calls, 1);
        if (c.ok) {
            EXPECT_EQ(restarts_, 1);
            ASSERT_EQ(prompts_->requests.size(), 1u);
            EXPECT_EQ(prompts_->requests[0].text, text("SSyncOk"));
            EXPECT_EQ(promptsAtRestart_, 1) << "the restart comes after the notice";
        } else {
            EXPECT_EQ(restarts_, 0);
            EXPECT_TRUE(prompts_->requests.empty());
            EXPECT_TRUE(lastLogLine(form).contains(text("SSyncFailed") + QStringLiteral(" Not a whole package.")))
                << lastLogLine(form).toStdString();
            EXPECT_TRUE(form.btnSync->isEnabled());
            form.close();
            EXPECT_FALSE(form.isVisible());
        }
    }
}

TEST_F(DataSyncFormTest, AStepEndingAfterTheWindowWentIsLeftAlone) {
    auto form = std::make_unique<DataSyncForm>(hooks());
    form->edBindIP->setText(QStringLiteral("127.0.0.1"));
    form->edBindPort->setText(QString::number(unusedSyncPort()));
    form->toggleService();
    ASSERT_TRUE(fetchUntilRestoreAsked(*form));
    ASSERT_EQ(pack_.calls, 1);
    form.reset();
    pack_.done(true, {});
    restore_.done(true, {});
    EXPECT_EQ(restarts_, 0);
    EXPECT_TRUE(prompts_->requests.empty());
}

// The sync replaces this console's accounts and settings: only administrators run it, and
// only after agreeing to a question that names what it overwrites; otherwise nothing is
// fetched and nothing restored.
TEST_F(DataSyncFormTest, OnlyAnAdministratorWhoAgreesReplacesTheAccounts) {
    struct Case {
        const char* what;
        int mode;
        PromptButton answer;
        bool fetches;
        QStringList shown;
    };
    const Case cases[] = {
        {"administrator agrees", 0, PromptButton::Yes, true, {replaceQuestion()}},
        {"administrator declines", 0, PromptButton::No, false, {replaceQuestion()}},
        {"super user", 1, PromptButton::Yes, false, {rightsErrorText()}},
        {"normal user", 2, PromptButton::Yes, false, {rightsErrorText()}},
    };
    const quint16 port = startPeer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore_ = {};
        prompts_->requests.clear();
        prompts_->answers = {c.answer};
        QFile::remove(fetched_);
        userMgr().CurrentUserMode = c.mode;
        DataSyncForm form(hooks());
        form.edServerIP->setText(QStringLiteral("127.0.0.1"));
        form.edPort->setText(QString::number(port));
        form.sync();
        EXPECT_EQ(prompts_->texts(), c.shown);
        EXPECT_EQ(form.client().isBusy(), c.fetches);
        if (c.fetches) {
            EXPECT_TRUE(test::pumpUntil([&] { return restore_.calls == 1; }, 30000));
        }
        EXPECT_EQ(restore_.calls, c.fetches ? 1 : 0);
        EXPECT_EQ(QFile::exists(fetched_), c.fetches);
    }
}

}  // namespace
}  // namespace vx::backup
