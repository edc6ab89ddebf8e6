// The controller's part of a backup and a restore against the controller emulator: the
// snapshot read, the snapshot's send and the stored scenes' rebuild run on the device
// manager's worker. The window's thread never waits (its timer keeps ticking, the device
// manager counts no wait of its own), the frames are those the same sequences send when run
// directly on the link, and a receiver that is gone mid-read gets no completion.

#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "backup/ctrl_snapshot.h"
#include "backup/package.h"
#include "foundation/app/restored_files.h"
#include "foundation/device/device_jobs.h"
#include "foundation/ini/ini_file.h"
#include "settings/settings_fixture.h"
#include "testsupport/device_drain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vx::backup {
namespace {

constexpr int kLongWaitMs = 60000;

// The settings fixture's emulator, behind the console's own device manager (the one the
// standard peers use).
class BackupOverController : public test::SettingsTest {
protected:
    void SetUp() override {
        test::SettingsTest::SetUp();
        clearFilesRestoredForTests();
        magr.reset();
        DeviceMagr::Options mo;
        mo.settings = std::make_shared<ConsoleLinkSettings>();
        mo.deviceSocketBasePort = 0;
        mo.net.broadcastBasePort = 0;
        mo.net.adapters = [] {
            const QHostAddress loopback(QStringLiteral("127.0.0.1"));
            return QList<BroadcastAdapter>{{loopback, loopback}};
        };
        mo.net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
        DeviceMagr& m = resetDeviceMagr(std::move(mo));
        m.setActive(true);
        const CtlSet& ctl = getIniSetting().ctlSet;
        ASSERT_TRUE(m.connectNet(0, ctl.remotePort, ctl.forwardPort, ctl.netIP, false));
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
        ticker.start();
    }
    void TearDown() override {
        ticker.stop();
        DeviceMagr::Options fresh;
        fresh.deviceSocketBasePort = 0;
        resetDeviceMagr(std::move(fresh));
        clearFilesRestoredForTests();
        test::SettingsTest::TearDown();
    }

    static DeviceMagr& device() { return getDeviceMagr(); }
    QList<QByteArray> framesSince(qsizetype from) const {
        return emulator->receivedFrames().mid(from);
    }
    qsizetype framesNow() const { return emulator->receivedFrames().size(); }
    bool settled() const { return !device().jobs().busy() && !device().exclusive(); }

    BackupUtils utils(QObject* receiver = nullptr) const {
        return BackupUtils(BackupFolders::current(),
                           devicePeers([](const QString&) { return kSceneCommands; }, receiver));
    }

    static inline const QStringList kSceneCommands{QStringLiteral("open,1,1,0,0,960,540")};
    QTimer ticker;
    int ticks = 0;
    QTemporaryDir packages;
};

// Answering: the worker's read gives the snapshot the package holds, with the frames of the
// same read run directly on the link.
TEST_F(BackupOverController, TheSnapshotIsReadOnTheWorkerAndPacked) {
    // The frames of the read made directly over a channel, run on the device manager's worker.
    qsizetype from = framesNow();
    const int waitsBeforeDirect = device().ownerThreadWaits();
    const std::optional<std::optional<CtrlSnapshot>> read = test::onDeviceWorker(
        device(), [](ControllerChannel& ch) { return readSnapshotFromDevice(ch); }, kLongWaitMs);
    ASSERT_TRUE(read.has_value());
    const std::optional<CtrlSnapshot> direct = *read;
    ASSERT_TRUE(direct);
    EXPECT_EQ(device().ownerThreadWaits(), waitsBeforeDirect) << "the window's thread waited";
    const QList<QByteArray> directFrames = framesSince(from);
    ASSERT_FALSE(directFrames.isEmpty());

    from = framesNow();
    const int waits = device().ownerThreadWaits();
    const QString pkg = packages.filePath(QStringLiteral("ctrl.daved"));
    std::optional<BackupResult> result;
    utils().backupToFile(content::kCtrlData, pkg,
                         [&result](const BackupResult& r) { result = r; });
    EXPECT_FALSE(result) << "the read finished before the window's thread turned";
    ASSERT_TRUE(test::eventually([&] { return result.has_value(); }, kLongWaitMs));
    EXPECT_TRUE(result->ok) << result->error.toStdString();
    EXPECT_EQ(device().ownerThreadWaits(), waits) << "the window's thread waited";
    EXPECT_EQ(framesSince(from), directFrames);

    IniFile ini;
    ASSERT_TRUE(ini.load(CtrlSnapshot::fileName()));
    CtrlSnapshot stored;
    stored.loadFrom(ini);
    EXPECT_EQ(stored.groups, direct->groups);
    EXPECT_EQ(stored.line, direct->line);
    EXPECT_EQ(stored.column, direct->column);
    EXPECT_EQ(stored.outMap.values, direct->outMap.values);
    const PackageParse p = readPackageFile(pkg);
    ASSERT_TRUE(p.package);
    ASSERT_EQ(p.package->records.size(), 1);
    EXPECT_EQ(p.package->records[0].name, QStringLiteral("|SysRomInit.dat"));
}

// Answering: the restore sends the snapshot and rebuilds the indexed scene on the worker,
// with the frames of the same sequences run directly on the link.
TEST_F(BackupOverController, TheRestoreSendsTheSnapshotAndRebuildsScenesOnTheWorker) {
    QFile index(getDeviceConfigPath() + QStringLiteral("/Config.ini"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Scene\\Names]\r\n4=a\r\n");
    index.close();
    const QByteArray snapshotFile =
        "[Option]\r\nSingleGroup=0\r\nGroups=1\r\n[Group0]\r\nPIXELREATE=14850\r\nHACTIVE=1920\r\n"
        "VACTIVE=1080\r\nVSYNC=60\r\nLine=2\r\nColumn=2\r\n[OutMap]\r\nwCount=2\r\nwMaps0=2\r\n"
        "wMaps1=1\r\n";
    PackageWriter writer(content::kCtrlData | content::kUserData);
    writer.add(QStringLiteral("|SysRomInit.dat"), snapshotFile);
    writer.add(QStringLiteral("0.4.dat"), "layout");
    const QString pkg = packages.filePath(QStringLiteral("restore.daved"));
    {
        QFile f(pkg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(writer.bytes());
    }

    // The frames of the same work done directly on the window's thread.
    IniFile ini;
    const QString snapshotPath = packages.filePath(QStringLiteral("SysRomInit.dat"));
    {
        QFile f(snapshotPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(snapshotFile);
    }
    ASSERT_TRUE(ini.load(snapshotPath));
    CtrlSnapshot snapshot;
    snapshot.loadFrom(ini);
    qsizetype from = framesNow();
    struct Direct {
        bool sent = false;
        QString sceneError;
    };
    const std::optional<Direct> direct =
        test::onDeviceWorker(device(), [&snapshot](ControllerChannel& ch) {
            Direct d;
            d.sent = sendSnapshot(ch, snapshot).ok;
            d.sceneError = d.sent ? rebuildSceneOnDevice(ch, 1, 4, kSceneCommands)
                                  : QStringLiteral("(not run)");
            return d;
        }, kLongWaitMs);
    ASSERT_TRUE(direct.has_value());
    ASSERT_TRUE(direct->sent);
    ASSERT_EQ(direct->sceneError, QString());
    const QList<QByteArray> directFrames = framesSince(from);
    ASSERT_FALSE(directFrames.isEmpty());

    from = framesNow();
    const int waits = device().ownerThreadWaits();
    std::optional<RestoreResult> result;
    utils().restoreFromFile(content::kCtrlData | content::kUserData, pkg,
                            [&result](const RestoreResult& r) { result = r; });
    EXPECT_FALSE(result);
    ASSERT_TRUE(test::eventually([&] { return result.has_value(); }, kLongWaitMs));
    EXPECT_TRUE(result->ok) << result->error.toStdString();
    EXPECT_TRUE(result->warnings.isEmpty()) << result->warnings.join(u'|').toStdString();
    EXPECT_EQ(device().ownerThreadWaits(), waits) << "the window's thread waited";
    EXPECT_EQ(framesSince(from), directFrames);
}

// Silent: the read goes out and the window keeps turning while it waits; the backup ends
// with the reason, nothing written.
TEST_F(BackupOverController, ASilentControllerLeavesTheWindowTurningAndFailsTheBackup) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    const int waits = device().ownerThreadWaits();
    const qsizetype from = framesNow();
    const QString pkg = packages.filePath(QStringLiteral("silent.daved"));
    std::optional<BackupResult> result;
    utils().backupToFile(content::kAll, pkg, [&result](const BackupResult& r) { result = r; });
    ASSERT_TRUE(test::eventually([&] { return framesNow() > from; }, kLongWaitMs));
    ticks = 0;
    ASSERT_TRUE(test::eventually([&] { return ticks >= 20 || result.has_value(); }, kLongWaitMs));
    EXPECT_GE(ticks, 20) << "the window's timer stopped while the controller was silent";
    ASSERT_TRUE(test::eventually([&] { return result.has_value(); }, kLongWaitMs));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->error, text("SBakSnapshotUnread"));
    EXPECT_FALSE(QFile::exists(pkg));
    EXPECT_EQ(device().ownerThreadWaits(), waits) << "the window's thread waited";
}

// A receiver that is gone mid-read (the service closed): the read runs out and its
// completion does not run.
TEST_F(BackupOverController, NoCompletionRunsForAReceiverGoneMidRead) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    const int waits = device().ownerThreadWaits();
    struct Case {
        const char* name;
        std::function<void(const BackupUtils&, std::function<void()> finished)> start;
    };
    const Case cases[] = {
        {"snapshot read",
         [this](const BackupUtils& u, std::function<void()> finished) {
             u.backupToFile(content::kCtrlData, packages.filePath(QStringLiteral("gone.daved")),
                            [finished](const BackupResult&) { finished(); });
         }},
        {"snapshot send",
         [](const BackupUtils& u, std::function<void()> finished) {
             PackageWriter writer(content::kCtrlData);
             writer.add(QStringLiteral("|SysRomInit.dat"),
                        "[Option]\r\nGroups=1\r\n[Group0]\r\nVSYNC=60\r\n");
             QTemporaryDir dir;
             const QString pkg = dir.filePath(QStringLiteral("send.daved"));
             QFile f(pkg);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(writer.bytes());
             f.close();
             u.restoreFromFile(content::kCtrlData, pkg,
                               [finished](const RestoreResult&) { finished(); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(CtrlSnapshot::fileName());
        auto receiver = std::make_unique<QObject>();
        bool ran = false;
        const qsizetype from = framesNow();
        c.start(utils(receiver.get()), [&ran] { ran = true; });
        ASSERT_TRUE(test::eventually([&] { return framesNow() > from; }, kLongWaitMs));
        receiver.reset();
        ASSERT_TRUE(test::eventually([&] { return settled(); }, kLongWaitMs));
        ticks = 0;
        ASSERT_TRUE(test::eventually([&] { return ticks >= 20; }, kLongWaitMs));
        EXPECT_FALSE(ran);
    }
    EXPECT_EQ(device().ownerThreadWaits(), waits);
}

}  // namespace
}  // namespace vx::backup
