// The backup service as the console composes it: at its start, the staging folders a restore
// stopped half-way left in the data root go; the folder of a restore that runs stays. Its
// data sync window packs and restores on the service's disk worker: the window's call only
// starts them, the restart follows a restore once its files are in place, a failed restore
// says why and restarts nothing, and the service's end takes the window with it.

#include "main/services/package_backup.h"
#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "backup/data_sync_form.h"
#include "backup/tcp_sync.h"
#include "foundation/app/restored_files.h"
#include "foundation/users/user_mgr.h"
#include "main/services/main_services.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QWidget>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx {
namespace {

TEST(PackageBackupStart, StaleStagingFoldersGoAndALiveOneStays) {
    test::TempDataRoot root;
    root.write(QStringLiteral("temp/stage-Gone01/0"), QByteArray(128 * 1024, 'a'));
    root.write(QStringLiteral("temp/stage-Gone01/prev-0"), "previous");
    root.write(QStringLiteral("temp/stage-Live01/0"), "being placed");
    // The restore of another console on this data root holds its folder's lock.
    const QByteArray lockPath = QFile::encodeName(root.file(QStringLiteral("temp/stage-Live01/owner.lock")));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    MainServices services;
    addPackageBackup(services);
    EXPECT_TRUE(test::eventually(
        [&] { return !QFileInfo::exists(root.file(QStringLiteral("temp/stage-Gone01"))); }, 30000));
    services.backup.reset();  // waits for its disk work
    EXPECT_EQ(root.read(QStringLiteral("temp/stage-Live01/0")), "being placed");
    ::close(lock);
}

class PackageBackupSync : public ::testing::Test {
protected:
    void SetUp() override {
        clearFilesRestoredForTests();
        // The package carries the settings store: the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           root_.file(QStringLiteral("user-settings")));
        root_.write(QStringLiteral("Config/Setting.ini"), "[Security]\r\nSyncSecret=svc-secret\r\n");
        root_.write(QStringLiteral("Config/SysScene.ini"), "packed");
        previousPrompts_ = setPromptService(prompts_);
        addPackageBackup(services_);
        services_.backup->setRestartHandler([this] {
            ++restarts_;
            sceneFileAtRestart_ = root_.read(QStringLiteral("Config/SysScene.ini"));
        });
        services_.backup->showDataSyncForm(&window_);
        form_ = window_.findChild<backup::DataSyncForm*>();
    }
    void TearDown() override {
        services_.backup.reset();
        setPromptService(previousPrompts_);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        clearFilesRestoredForTests();
        freeUserMgr();  // the sync's right was read from this root's accounts
    }
    static quint16 unusedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    // Fetches from the service at `port` on loopback; what the window showed when the fetch
    // ended (its own handler runs first and starts the restore).
    struct AtFetchEnd {
        bool ended = false;
        bool restoring = false;
        int restarts = -1;
    };
    std::shared_ptr<AtFetchEnd> fetchFrom(quint16 port) {
        auto seen = std::make_shared<AtFetchEnd>();
        QObject::connect(&form_->client(), &backup::TcpSyncClient::finished, form_,
                         [this, seen](bool, const QString&) {
                             seen->ended = true;
                             seen->restoring = form_->restoring();
                             seen->restarts = restarts_;
                         });
        form_->edServerIP->setText(QStringLiteral("127.0.0.1"));
        form_->edPort->setText(QString::number(port));
        form_->sync();
        // The operator agreed to replace the accounts; the question leaves the record.
        EXPECT_EQ(prompts_->requests.size(), 1u);
        prompts_->requests.clear();
        return seen;
    }

    test::TempDataRoot root_;
    MainServices services_;
    QWidget window_;
    backup::DataSyncForm* form_ = nullptr;
    int restarts_ = 0;
    QByteArray sceneFileAtRestart_;
    std::shared_ptr<test::RecordingPrompts> prompts_ = std::make_shared<test::RecordingPrompts>();
    std::shared_ptr<PromptService> previousPrompts_;
};

TEST_F(PackageBackupSync, PackAndRestoreRunAsideAndTheRestartFollowsTheRestoredFiles) {
    ASSERT_TRUE(form_);
    QPointer<backup::DataSyncForm> alive(form_);
    const quint16 port = unusedPort();
    form_->edBindIP->setText(QStringLiteral("127.0.0.1"));
    form_->edBindPort->setText(QString::number(port));
    form_->toggleService();
    // The call only started the pack: no service until the package is whole.
    EXPECT_TRUE(form_->packing());
    EXPECT_FALSE(form_->server().isActive());
    ASSERT_TRUE(test::eventually([&] { return form_->server().isActive(); }, 30000));
    EXPECT_EQ(backup::BackupUtils::readBackupFlags(root_.file(QStringLiteral("temp/syncdata.dat"))),
              3);

    // The console's file changes after the pack; the sync of its own package brings it back.
    root_.write(QStringLiteral("Config/SysScene.ini"), "changed");
    const auto seen = fetchFrom(port);
    ASSERT_TRUE(test::eventually([&] { return restarts_ == 1; }, 30000));
    ASSERT_TRUE(seen->ended);
    EXPECT_TRUE(seen->restoring) << "the restore ran in the window's call";
    EXPECT_EQ(seen->restarts, 0);
    EXPECT_EQ(sceneFileAtRestart_, "packed") << "the restart came before the restored files";
    EXPECT_EQ(prompts_->texts(), QStringList{backup::text("SSyncOk")});
    EXPECT_FALSE(QFile::exists(root_.file(QStringLiteral("temp/syncfetch.dat"))));
    EXPECT_FALSE(form_->restoring());

    // The service's end takes its window along (its hooks lead into the service).
    services_.backup.reset();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(PackageBackupSync, AFailedRestoreSaysWhyAndRestartsNothing) {
    ASSERT_TRUE(form_);
    // A peer offering a file that is no package.
    const QString junk = root_.file(QStringLiteral("junk.dat"));
    root_.write(QStringLiteral("junk.dat"), QByteArray(2048, 'j'));
    backup::TcpSyncServer peer;
    peer.port = 0;
    peer.secret = QStringLiteral("svc-secret");
    peer.onGetFile = [junk] { return junk; };
    ASSERT_TRUE(peer.setActive(true));
    const auto seen = fetchFrom(peer.serverPort());
    ASSERT_TRUE(test::eventually([&] { return seen->ended && !form_->restoring(); }, 30000));
    const QString failed = backup::text("SSyncFailed") + u' ';
    ASSERT_TRUE(test::eventually(
        [&] { return form_->memoLog->toPlainText().contains(failed); }, 30000));
    const QString log = form_->memoLog->toPlainText();
    const QString reason = log.mid(log.lastIndexOf(failed) + failed.size()).trimmed();
    EXPECT_FALSE(reason.isEmpty()) << log.toStdString();
    EXPECT_EQ(restarts_, 0);
    EXPECT_TRUE(prompts_->requests.empty());
    EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), "packed");
    EXPECT_TRUE(QFile::exists(root_.file(QStringLiteral("temp/syncfetch.dat"))));
}

}  // namespace
}  // namespace vx
