/*
 * Writes the console's configuration into one package file and puts such a package back. A backup
 * takes a second disk pass, with a controller read before it, when the device folder holds no
 * snapshot. A restore stages the chosen records, places them in one commit, then sends the
 * snapshot and rebuilds stored scenes. File work runs through DiskJobs when one is set, otherwise
 * on the caller's thread; BackupUtils reaches the controller only through BackupPeers, which
 * devicePeers() fills with jobs. Operations work on copies of BackupUtils, so its callbacks must
 * be set before one starts.
 */
#include "backup/backup_utils.h"

#include "backup/backup_texts.h"
#include "backup/package.h"
#include "backup/settings_export.h"
#include "backup/staged_files.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/restored_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/window_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/app_reg_key.h"
#include "foundation/settings/device_paths.h"
#include "foundation/users/user_mgr.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSettings>
#include <QThread>

namespace vx::backup {
namespace {

// Stands in the user data list like a file but has no path: a backup fills it from
// exportSettings(), and a restore hands its bytes to importSettings().
const QString kSettingsRecord = QStringLiteral("UserReg.reg");
// The settings store's text is held in memory to be imported.
constexpr qint64 kMaxSettingsBytes = 64 * 1024 * 1024;
// Compared with the last part of the target path in placeRestore(), so the check applies whichever
// rule led to that path.
const QString kAccountsFile = QStringLiteral("UserData.vdt");
const QString kStandbyFile = QStringLiteral("HSCtr.ldt");

bool inList(const QStringList& list, const QString& name) {
    return list.contains(name, Qt::CaseInsensitive);
}

// Returns the list's own spelling: a record "RESOLUTION.INI" gives "Resolution.ini". The path is
// then built from a name the console knows, and the exact comparison with kSettingsRecord works
// for a record in other capitals too. Empty when nothing matches.
QString listEntry(const QStringList& list, const QString& name) {
    for (const QString& e : list)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// Bare names, sorted without regard to case, from this folder alone and not its subfolders. A
// folder that does not exist gives an empty list.
QStringList filesOf(const QString& folder, const QString& pattern) {
    QDir dir(folder);
    return dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

}  // namespace

// The first character names the folder: a backslash the program's, a bar the device's, none the
// Config folder. The entry, marker included, is also the record's name in the package, and a
// restore finds the target by it. pathOfListName() turns an entry into a path.
const QStringList& projectFiles() {
    static const QStringList list{
        QStringLiteral("ExtTools.dat"),   QStringLiteral("Resolution.ini"),
        QStringLiteral("Resolution1.ini"), QStringLiteral("Resolution2.ini"),
        QStringLiteral("Resolution3.ini"), QStringLiteral("|Veltrix.ini"),
        QStringLiteral("|Veltrix.ldt"),    QStringLiteral("|Veltrix1.ldt"),
        QStringLiteral("|Veltrix2.ldt"),   QStringLiteral("|Veltrix3.ldt"),
        QStringLiteral("|VeltrixL.ldt"),   QStringLiteral("|VeltrixR.ldt"),
        QStringLiteral("|VeltrixB.ldt"),   QStringLiteral("|VeltrixT.ldt"),
        QStringLiteral("|Setting.ini"),    QStringLiteral("Ravoz.ini"),
        QStringLiteral("QXMM.ini"),        QStringLiteral("QXUM.ini"),
        QStringLiteral("UserCustom.ini"),  QStringLiteral("Matrix.mscript"),
        QStringLiteral("\\Back.jpg"),      QStringLiteral("\\Back.jpeg"),
        QStringLiteral("\\Back.png"),      QStringLiteral("\\Back.bmp")};
    return list;
}

// Config.ini stands here twice because the Config folder and the device folder each have one; the
// marker keeps the two records apart.
const QStringList& userDataFiles() {
    static const QStringList list{
        QStringLiteral("|ChlFlags.dat"),  QStringLiteral("|ScrData.ldt"),
        QStringLiteral("|ScrData1.ldt"),  QStringLiteral("|ScrData2.ldt"),
        QStringLiteral("|ScrData3.ldt"),  QStringLiteral("|ScrDataL.ldt"),
        QStringLiteral("|ScrDataR.ldt"),  QStringLiteral("|ScrDataB.ldt"),
        QStringLiteral("|ScrDataT.ldt"),  QStringLiteral("SpM_Name.ini"),
        QStringLiteral("SysScene.ini"),   QStringLiteral("UserData.vdt"),
        QStringLiteral("Config.ini"),     QStringLiteral("|Config.ini"),
        QStringLiteral("MatrixCycle.dat"), QStringLiteral("|VXProject.dat"),
        QStringLiteral("|VXMaps.dat"),    QStringLiteral("HSCtr.ldt"),
        kSettingsRecord};
    return list;
}

// The backup and restore code takes first() of this list without a check, so it must never be
// empty.
const QStringList& ctrlDataFiles() {
    static const QStringList list{QStringLiteral("|SysRomInit.dat")};
    return list;
}

// The device folder is the one in use at this moment. The struct does not follow a later change,
// so take it afresh for each operation.
BackupFolders BackupFolders::current() {
    BackupFolders f;
    f.program = dataRoot();
    f.config = appFile(QStringLiteral("Config"));
    f.data = getDeviceConfigPath();
    f.scene = appFile(QStringLiteral("Scene"));
    f.sights = resolveCaseInsensitive(f.data, QStringLiteral("Sights"));
    return f;
}

// For example "|Veltrix.ini" leads to Veltrix.ini in the device folder, "\Back.jpg" to Back.jpg in
// the program folder and "QXMM.ini" to the Config folder. mid(1) drops the marker, which is no
// part of the file name.
QString BackupFolders::pathOfListName(const QString& name) const {
    if (name.startsWith(u'\\'))
        return resolveCaseInsensitive(program, name.mid(1));
    if (name.startsWith(u'|'))
        return resolveCaseInsensitive(data, name.mid(1));
    return resolveCaseInsensitive(config, name);
}

DiskJobs::DiskJobs(QObject* parent) : QObject(parent) {
    // One thread means one task at a time, in the order asked, so a backup and a restore given to
    // the same object cannot overlap. The idle thread ends after 10 seconds.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(10000);
}

// The order matters: the flag tells the running task to give up, clear() drops those not begun,
// and the wait keeps this object alive for a task that still uses it. A dropped task's completion
// never runs.
DiskJobs::~DiskJobs() {
    stop_ = true;
    pool_.clear();
    pool_.waitForDone();
    // Finishes posted meanwhile go with this object, unrun.
}

// `work` runs on the worker and returns the finish, which runs on this object's thread. pending_
// counts a task from this call until just before its finish, so a finish that starts another task
// no longer counts itself.
void DiskJobs::run(std::function<std::function<void()>(const std::atomic<bool>& stop)> work) {
    ++pending_;
    pool_.start([this, work = std::move(work)]() mutable {
        if (beforeTask)
            beforeTask(stop_);
        std::function<void()> finish = work(stop_);
        work = nullptr;  // what it holds goes here, before the finish runs
        // This object lives while a task runs (its end waits for it).
        QMetaObject::invokeMethod(
            this,
            [this, finish = std::move(finish)] {
                --pending_;
                if (finish)
                    finish();
            },
            Qt::QueuedConnection);
    });
}

BackupUtils::BackupUtils(BackupFolders folders, BackupPeers peers)
    : folders_(std::move(folders)), peers_(std::move(peers)) {}

void BackupUtils::progress(int p) const {
    if (!onProgress)
        return;
    // Work on the disk thread must not call the window's callback directly. These calls are queued
    // to the same object as the task's finish and before it, so the operator's progress is up to
    // date when the result comes.
    if (disk && QThread::currentThread() != disk->thread()) {
        QMetaObject::invokeMethod(disk, [f = onProgress, p] { f(p); }, Qt::QueuedConnection);
        return;
    }
    onProgress(p);
}

// Runs `work` on the worker and gives its result to `then` on the window's side. With no DiskJobs
// set both run here, so `then` has already run when this returns, and the stop flag stays false.
template <class R>
void BackupUtils::onDisk(std::function<R(const std::atomic<bool>& stop)> work,
                         std::function<void(R)> then) const {
    if (!disk) {
        static const std::atomic<bool> kNeverStopped{false};
        R result = work(kNeverStopped);
        work = nullptr;  // what it holds goes before `then` runs, as with the worker
        then(std::move(result));
        return;
    }
    disk->run([work = std::move(work),
               then = std::move(then)](const std::atomic<bool>& stop) mutable -> std::function<void()> {
        // The finish is kept in a std::function, which must be copyable. The shared pointer lets
        // copies of it share one result, which is then moved out instead of copied.
        auto result = std::make_shared<R>(work(stop));
        return [result, then = std::move(then)] { then(std::move(*result)); };
    });
}

// What the disk part of a backup ended with: the package written (or why not), or a
// snapshot is needed from the controller first.
struct BackupUtils::BackupStep {
    // When true, no package was begun and `result` has nothing to tell; the caller reads the
    // snapshot and tries again.
    bool needsSnapshot = false;
    BackupResult result;
};

// The first pass runs without a snapshot and may come back asking for one; the second passes it in
// and so cannot ask again. `done` gets one answer per path through here. For flags with no known
// content bit it runs before this returns.
void BackupUtils::backupToFile(int flags, const QString& fileName,
                               std::function<void(const BackupResult&)> done) const {
    flags &= content::kAll;
    if (flags == 0) {
        done({false, text("SBakNothingChosen")});
        return;
    }
    // The lambdas hold a copy of this object, so the caller's BackupUtils may go while the backup
    // is still under way.
    onDisk<BackupStep>(
        [self = *this, flags, fileName](const std::atomic<bool>& stop) {
            return self.backupOnDisk(flags, fileName, std::nullopt, stop);
        },
        [self = *this, flags, fileName, done = std::move(done)](BackupStep step) {
            if (!step.needsSnapshot) {
                done(step.result);
                return;
            }
            // A device folder without a snapshot gets one from the controller before the
            // package is written.
            if (!self.peers_.readSnapshot) {
                done({false, text("SBakSnapshotUnread")});
                return;
            }
            self.progress(0);
            self.peers_.readSnapshot([self, flags, fileName,
                                      done](std::optional<CtrlSnapshot> snapshot) {
                if (!snapshot) {
                    done({false, text("SBakSnapshotUnread")});
                    return;
                }
                self.onDisk<BackupStep>(
                    [self, flags, fileName, snapshot](const std::atomic<bool>& stop) {
                        return self.backupOnDisk(flags, fileName, snapshot, stop);
                    },
                    [done](BackupStep step) { done(step.result); });
            });
        });
}

BackupUtils::BackupStep BackupUtils::backupOnDisk(int flags, const QString& fileName,
                                                  const std::optional<CtrlSnapshot>& snapshot,
                                                  const std::atomic<bool>& stop) const {
    BackupStep step;
    if (flags & content::kCtrlData) {
        const QString path = folders_.pathOfListName(ctrlDataFiles().first());
        IniFile ini;
        ini.load(path);
        // Saving into the loaded file replaces the snapshot's part of it. This branch also skips
        // the emptiness test, so a controller that answered with little data does not start
        // another round.
        if (snapshot) {
            // The controller's snapshot goes into the device folder, then into the package.
            snapshot->saveGroups(ini);
            snapshot->saveOutMap(ini);
            if (!ini.save(path)) {
                step.result.error = textf("SRestoreCannotWrite", {path});
                return step;
            }
        } else if (CtrlSnapshot().isEmptyIn(ini)) {
            step.needsSnapshot = true;
            return step;
        }
    }
    step.result = writePackage(flags, fileName, stop);
    return step;
}

// Runs on the disk worker when there is one. The first failure settles the result: readOk turns
// false, the steps after it add nothing, the error text stays that of the first cause, and the
// unfinished file is given up.
BackupResult BackupUtils::writePackage(int flags, const QString& fileName,
                                       const std::atomic<bool>& stop) const {
    BackupResult result;
    progress(0);
    // The package goes straight into a file beside the target that replaces it only when
    // every record is in; any failure leaves the target as it was.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) {
        result.error = textf("SRestoreCannotWrite", {fileName});
        return result;
    }
    SaveFile out(fileName);
    // A package holds the accounts and the settings: only its owner reads it, from the first
    // byte on (the temporary file takes the rights of a file it replaces).
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !out.setOwnerOnly()) {
        result.error = textf("SRestoreCannotWrite", {fileName});
        return result;
    }
    PackageStreamWriter writer(out, quint32(flags));
    bool readOk = true;
    // Turns a stop request into an error the first time it is seen, and also answers true after
    // any earlier failure. Each packFile() therefore returns before it reads a file once something
    // has gone wrong.
    auto stopped = [&] {
        if (readOk && stop.load()) {
            readOk = false;
            result.error = text("SBakStopped");
        }
        return !readOk;
    };
    auto packFile = [&](const QString& storedName, const QString& path) {
        // A listed file that does not exist is no error, as few consoles would have each one; the
        // package simply lacks its record. A file that exists but cannot be read fails the whole
        // backup, so that no package silently lacks data.
        if (stopped() || !QFileInfo(path).isFile())
            return;
        const std::optional<QByteArray> data = readWholeFile(path, kMaxPackageBytes);
        if (!data || !writer.add(storedName, *data)) {
            readOk = false;
            result.error = writer.writeFailed() ? textf("SRestoreCannotWrite", {fileName})
                                              : textf("SBakCannotRead", {path});
        }
    };
    auto packList = [&](const QStringList& list) {
        for (const QString& name : list) {
            // This entry has no file behind it. Without an exporter the record is left out and the
            // backup goes on.
            if (name == kSettingsRecord) {
                if (peers_.exportSettings && !stopped() &&
                    !writer.add(kSettingsRecord, peers_.exportSettings())) {
                    readOk = false;
                    result.error = textf("SRestoreCannotWrite", {fileName});
                }
                continue;
            }
            packFile(name, folders_.pathOfListName(name));
        }
    };
    if (flags & content::kProject)
        packList(projectFiles());
    progress(1);
    if (flags & content::kUserData) {
        packList(userDataFiles());
        // Scenes and layouts are stored by bare name without their folder. placeRestore() finds
        // the folder again from the suffix: scd goes to the scene folder, dat and png to the
        // sights folder.
        for (const QString& n : filesOf(folders_.scene, QStringLiteral("*.scd")))
            packFile(n, QDir(folders_.scene).filePath(n));
        for (const QString& pattern : {QStringLiteral("*.dat"), QStringLiteral("*.png")})
            for (const QString& n : filesOf(folders_.sights, pattern))
                packFile(n, QDir(folders_.sights).filePath(n));
    }
    progress(2);
    if (readOk && (flags & content::kCtrlData))
        packFile(ctrlDataFiles().first(), folders_.pathOfListName(ctrlDataFiles().first()));
    if (!stopped() && readOk && !writer.finish()) {
        readOk = false;
        result.error = textf("SRestoreCannotWrite", {fileName});
    }
    // Asked again after finish(), so a stop that arrives while the package is being closed still
    // leaves the target as it was. From the commit on a stop has no effect.
    if (stopped() || !readOk) {
        out.cancelWriting();
        return result;
    }
    if (!commitDurably(out)) {
        result.error = textf("SRestoreCannotWrite", {fileName});
        return result;
    }
    progress(100);
    result.ok = true;
    return result;
}

// Empty when the flags cannot be read, which differs from a package whose flags are 0. Bits
// outside the known contents are dropped.
std::optional<int> BackupUtils::readBackupFlags(const QString& fileName) {
    const std::optional<quint32> flags = readPackageFileFlags(fileName);
    if (!flags)
        return std::nullopt;
    return int(*flags & content::kAll);
}

// A stored scene the controller rebuilds after a restore, or a layout left out (reported in
// its place). Outside an anonymous namespace: BackupUtils::Placed holds a list of them.
struct RestoreChainItem {
    // Not empty makes the item a message alone: the chain reports it and sends nothing for it.
    QString warning;
    // The group as the controller counts it, while `group` is the number from the file name, used
    // in messages.
    int ctrlGroup = 0;
    int scene = 0;
    int group = 0;
    QString path;
};

// What the disk part of a restore ended with, and what the controller's part then needs.
struct BackupUtils::Placed {
    RestoreResult result;
    bool toController = false;  // the snapshot's send and the scenes' rebuild follow
    // False when the package had no controller record: nothing is sent then, yet the scenes are
    // still rebuilt.
    bool snapshotRestored = false;
    CtrlSnapshot snapshot;
    QList<RestoreChainItem> items;
};

// The hold is shared by the work and its completion, so it lasts through the queue and the disk
// part. If the task is dropped before it begins, the hold goes with the two lambdas.
void BackupUtils::restoreFromFile(int flags, const QString& fileName,
                                  std::function<void(const RestoreResult&)> done) const {
    progress(0);
    // From the call on the console's saves write nothing until the files are placed or the
    // restore failed: none can land between the package's reading and its files (the window's
    // saves run on this thread, so none is half-way now).
    auto placing = std::make_shared<FilesBeingPlaced>();
    onDisk<Placed>(
        [self = *this, flags, fileName, placing](const std::atomic<bool>& stop) {
            return self.placeRestore(flags, fileName, stop);
        },
        [self = *this, done = std::move(done), placing](Placed placed) mutable {
            // With a worker this is the last hold, as the work's copy went before the finish ran.
            // The controller's part that follows places no files and does not need it.
            placing.reset();
            self.finishRestore(std::move(placed), done);
        });
}

// The disk part of a restore. Up to commit() each failure returns with no target file changed;
// after it the restore counts as done, and later trouble can add warnings but not undo it.
BackupUtils::Placed BackupUtils::placeRestore(int flags, const QString& fileName,
                                              const std::atomic<bool>& stop) const {
    Placed placed;
    RestoreResult& r = placed.result;
    // The whole package is checked first; the data of each record is copied straight from
    // the package file into its staged file.
    const PackageIndexRead parse = readPackageIndex(fileName);
    if (!parse.index) {
        // The index counts from 0 and the message from 1: a fault at index 4 is told as record 5.
        r.error = parse.fault == PackageFault::BadMagic || parse.fault == PackageFault::ShortHeader
                      ? text("SBakNotPackage")
                  : parse.fault == PackageFault::Incomplete
                      ? textf("SBakIncomplete", {parse.recordIndex + 1})
                      : textf("SBakDamaged", {parse.recordIndex + 1});
        return placed;
    }
    StagedFiles staged(folders_.program + QStringLiteral("/temp"));
    const PackageIndex& package = *parse.index;
    std::optional<PackageEntry> settings;
    QString refusedAccounts;  // the record of accounts that cannot be used
    QString refusedStandby;   // the record of hot-standby settings that cannot be used
    bool snapshotRestored = false;
    QStringList sightsLayouts;
    for (const PackageEntry& rec : package.entries) {
        const QString& name = rec.name;
        // Takes the final path, not the record's name, so the special rules hold for a target
        // whichever branch below chose it. A refusal leaves only this lambda; the loop goes on,
        // and the restore is given up after it.
        auto stage = [&](const QString& path) {
            // The accounts hold password hashes: 0600, and only a usable set with an
            // administrator replaces them, as every other path that replaces them asks.
            if (QFileInfo(path).fileName().compare(kAccountsFile, Qt::CaseInsensitive) == 0) {
                const std::optional<QByteArray> accounts = package.read(rec, kMaxSettingsBytes);
                if (!accounts || !UserMgr::isUsableAccountFile(*accounts)) {
                    refusedAccounts = name;
                    return;
                }
                staged.add(path, *accounts, FileAccess::OwnerOnly);
                return;
            }
            // Hot-standby settings with values out of range would steer the switch-over.
            if (QFileInfo(path).fileName().compare(kStandbyFile, Qt::CaseInsensitive) == 0) {
                const std::optional<QByteArray> standby = package.read(rec, kMaxSettingsBytes);
                HotStandbyConfig probe;
                if (!standby || !probe.loadFromStream(*standby)) {
                    refusedStandby = name;
                    return;
                }
                staged.add(path, *standby, FileAccess::OwnerOnly);
                return;
            }
            staged.addFromFile(path, package.file, rec.offset, rec.size);
        };
        bool isPlaced = false;
        if (((flags & content::kProject) && inList(projectFiles(), name)) ||
            ((flags & content::kUserData) && inList(userDataFiles(), name))) {
            const QString entry = inList(projectFiles(), name) ? listEntry(projectFiles(), name)
                                                               : listEntry(userDataFiles(), name);
            if (entry == kSettingsRecord)
                settings = rec;
            else
                stage(folders_.pathOfListName(entry));
            isPlaced = true;
        } else if (inList(ctrlDataFiles(), name)) {
            if (flags & content::kCtrlData) {
                stage(folders_.pathOfListName(ctrlDataFiles().first()));
                snapshotRestored = true;
            }
            isPlaced = true;
        }
        // A record without the marker is also tried as a device folder entry: "Veltrix.ini"
        // matches "|Veltrix.ini" and is staged into that folder. A name listed in both forms, such
        // as Config.ini, is staged for both.
        if (!name.startsWith(u'|')) {
            const QString piped = u'|' + name;
            if (((flags & content::kProject) && inList(projectFiles(), piped)) ||
                ((flags & content::kUserData) && inList(userDataFiles(), piped))) {
                const QString entry = inList(projectFiles(), piped)
                                          ? listEntry(projectFiles(), piped)
                                          : listEntry(userDataFiles(), piped);
                stage(folders_.pathOfListName(entry));
                isPlaced = true;
            }
        }
        if (isPlaced || !(flags & content::kUserData))
            continue;
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != u"scd" && suffix != u"dat" && suffix != u"png")
            continue;
        // The name is joined to a folder below, so one that is more than a bare file name is left
        // out with a warning, and the rest of the restore goes on.
        if (!isPackageBareName(name)) {
            r.warnings << textf("SBakRecordSkipped", {name});
            continue;
        }
        if (suffix == u"scd") {
            stage(QDir(folders_.scene).filePath(name));
        } else {
            const QString path = QDir(folders_.sights).filePath(name);
            stage(path);
            // Only the dat files describe layouts the controller can rebuild; a png is placed and
            // needs nothing more.
            if (suffix == u"dat")
                sightsLayouts << path;
        }
    }
    // One refused record stops the whole restore, not just its own file: nothing has been
    // committed yet, so the console keeps its present state.
    if (!refusedAccounts.isEmpty()) {
        r.error = textf("SRestoreAccountsRefused", {refusedAccounts});
        return placed;
    }
    if (!refusedStandby.isEmpty()) {
        r.error = textf("SRestoreStandbyRefused", {refusedStandby});
        return placed;
    }
    // The settings are read before anything is written, so a package that cannot give them
    // changes nothing.
    std::optional<QByteArray> settingsText;
    if (settings) {
        settingsText = package.read(*settings, kMaxSettingsBytes);
        if (!settingsText) {
            r.error = text("SBakNoSettings");
            return placed;
        }
    }
    progress(10);
    // Stopped before the files are placed: none is.
    if (stop.load()) {
        r.error = text("SBakStopped");
        return placed;
    }
    QString why;
    if (!staged.commit(&why)) {
        r.error = why;
        return placed;
    }
    r.written = staged.targets();
    // From here on the files on disk are the package's: the running console must not write
    // what it holds in memory over them, whatever follows.
    markFilesRestored();
    progress(60);
    // Imported only after the commit, so a restore whose files could not be placed leaves the
    // settings store alone as well.
    if (settingsText && peers_.importSettings)
        peers_.importSettings(*settingsText);
    r.ok = true;
    if (!(flags & content::kCtrlData)) {
        progress(100);
        return placed;
    }
    // The controller's part: the restored snapshot, and the stored scenes from the restored
    // layouts, in name order.
    placed.toController = true;
    placed.snapshotRestored = snapshotRestored;
    {
        IniFile ini;
        // Read from the device folder, not from the package: it is the restored file if there was
        // one, else the one already there. The group numbering below needs it in both cases.
        ini.load(folders_.pathOfListName(ctrlDataFiles().first()));
        placed.snapshot.loadFrom(ini);
    }
    // The order is that of text, not of numbers: "0.10.dat" comes before "0.2.dat".
    sightsLayouts.sort(Qt::CaseInsensitive);
    const QString configIni = resolveCaseInsensitive(folders_.data, QStringLiteral("Config.ini"));
    QHash<int, QStringList> indexOfGroup;  // the scene index is read once per group
    for (const QString& path : std::as_const(sightsLayouts)) {
        // The name has to give a group and a scene, with the group from 0 to kSnapshotGroups - 1.
        // Otherwise a warning takes the item's place in the list, so it is told in turn with the
        // rebuilding problems.
        const std::optional<SightsName> n = parseSightsName(QFileInfo(path).fileName());
        if (!n || n->group < 0 || n->group >= kSnapshotGroups) {
            RestoreChainItem item;
            item.warning = textf("SBakLayoutUnnamed", {QFileInfo(path).fileName()});
            placed.items << item;
            continue;
        }
        if (!peers_.rebuildScene)
            continue;
        auto index = indexOfGroup.find(n->group);
        if (index == indexOfGroup.end())
            index = indexOfGroup.insert(n->group, sceneIndexNames(configIni, n->group));
        // A layout whose scene is not in the device's index is not rebuilt. The index holds plain
        // numbers, so a key written "07" there matches scene 7.
        if (!index->contains(QString::number(n->scene)))
            continue;
        RestoreChainItem item;
        // A controller with a single group takes the file's number as it is; any other counts its
        // groups from 1, so group 2 in the file name becomes 3.
        item.ctrlGroup = placed.snapshot.singleGroup ? n->group : n->group + 1;
        item.scene = n->scene;
        item.group = n->group;
        item.path = path;
        placed.items << item;
    }
    return placed;
}

namespace {

// The controller's part of a restore: the snapshot's send, then the scenes one after another;
// a layout that cannot be rebuilt is reported and the others go on. Steps whose peers answer
// at once are taken in a loop, not by nested calls.
struct RestoreChain : std::enable_shared_from_this<RestoreChain> {
    using Item = RestoreChainItem;
    RestoreResult result;
    QList<Item> items;
    qsizetype next = 0;
    BackupPeers peers;
    std::function<void(int)> progress;
    std::function<void(const RestoreResult&)> done;
    bool stepping = false;
    bool again = false;
    bool finished = false;

    // If a peer answers before rebuildScene() returns, this is entered while stepping is set; it
    // only notes `again`, and the outer loop takes the next item. Many immediate answers therefore
    // do not deepen the stack. A later answer finds stepping false and starts a new loop.
    void step() {
        if (stepping) {
            again = true;
            return;
        }
        stepping = true;
        do {
            again = false;
            advance();
        } while (again);
        stepping = false;
    }
    void advance() {
        while (next < items.size()) {
            // next moves on before the peer is called, so an answer given at once already finds
            // the following item.
            const Item item = items[next++];
            if (!item.warning.isEmpty()) {
                result.warnings << item.warning;
                continue;
            }
            if (!peers.rebuildScene)
                continue;
            // The callback holds the chain, which nothing else keeps alive while a scene is being
            // rebuilt; this is why the chain must be made with make_shared. One rebuild is asked
            // at a time, and the return waits for its answer.
            peers.rebuildScene(item.ctrlGroup, item.scene, item.path,
                               [self = shared_from_this(), item](const QString& problem) {
                                   if (!problem.isEmpty())
                                       self->result.warnings << textf(
                                           "SBakSceneNotRebuilt", {item.group, item.scene, problem});
                                   self->step();
                               });
            return;
        }
        // Keeps `done` from running twice should another answer arrive after the last item.
        if (finished)
            return;
        finished = true;
        if (progress)
            progress(100);
        done(result);
    }
};

}  // namespace

// Goes straight to `done` when the disk part failed or controller data was not chosen. Otherwise
// the chain takes over the result, the items and copies of the peers, and answers when its last
// item is through.
void BackupUtils::finishRestore(Placed placed,
                                std::function<void(const RestoreResult&)> done) const {
    if (!placed.result.ok || !placed.toController) {
        done(placed.result);
        return;
    }
    auto chain = std::make_shared<RestoreChain>();
    chain->result = std::move(placed.result);
    chain->items = std::move(placed.items);
    chain->peers = peers_;
    chain->progress = onProgress;
    chain->done = std::move(done);
    auto afterSend = [chain](const SnapshotSend& sent) {
        // Every file is in place by now: a controller that does not take the snapshot is
        // reported, and the restore stands.
        if (!sent.ok) {
            const QString notice = textf("SRestoreSnapshotNotTaken", {sent.error});
            chain->result.warnings << notice;
            // The restore restarts the console: the operator reads it after the restart.
            keepNoticeForNextStart(notice);
        }
        if (chain->progress)
            chain->progress(70);
        chain->step();
    };
    if (!placed.snapshotRestored) {
        progress(70);
        chain->step();
        return;
    }
    // Treated like a send that failed: the notice is kept for the next start and the scenes are
    // still tried.
    if (!peers_.sendSnapshot) {
        afterSend(SnapshotSend{false, text("SBakNoController")});
        return;
    }
    peers_.sendSnapshot(placed.snapshot, std::move(afterSend));
}

// "0.12.dat" gives group 0 and scene 12. "12.dat" has no dot left once the suffix is cut, ".5.dat"
// has no group and "1.2.3.dat" has no whole number after the first dot, so these give nothing. A
// negative group does parse; the caller checks the range.
std::optional<SightsName> parseSightsName(const QString& fileName) {
    QString base = fileName;
    if (base.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
        base.chop(4);
    const qsizetype dot = base.indexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    bool okGroup = false;
    bool okScene = false;
    SightsName n;
    n.group = base.left(dot).toInt(&okGroup);
    n.scene = base.mid(dot + 1).toInt(&okScene);
    if (!okGroup || !okScene)
        return std::nullopt;
    return n;
}

// Group 0 reads the section "Scene\Names", group 2 reads "Scene2\Names". A line "07=Lobby" gives
// "7", the form in which placeRestore() looks a scene up; keys that are no numbers are skipped.
QStringList sceneIndexNames(const QString& deviceConfigIni, int group) {
    EncryptIniFile ini(deviceConfigIni, false);
    const QString section = QStringLiteral("Scene") +
                            (group == 0 ? QString() : QString::number(group)) +
                            QStringLiteral("\\Names");
    QStringList names;
    for (const QString& line : ini.sectionValues(section)) {
        const QString name = line.section(u'=', 0, 0).trimmed();
        bool ok = false;
        const int n = name.toInt(&ok);
        if (ok)
            names << QString::number(n);
    }
    return names;
}

// Blocks on the channel, so it belongs in a controller job. If the groups cannot be read there is
// no snapshot, and the backup that asked for it ends with an error.
std::optional<CtrlSnapshot> readSnapshotFromDevice(ControllerChannel& ch) {
    CtrlSnapshot s;
    std::array<bool, 4> caps{};
    const bool capsRead = ControllerQueries(ch).readCtrlConfig(caps);
    if (!readGroupsFromDevice(ch, s, capsRead))
        return std::nullopt;
    readOutMapFromDevice(ch, s);
    return s;
}

// Returns an empty text on success, else the reason, which becomes a warning of the restore. The
// scene is saved only after the window commands have drained, within 30 seconds, since saving
// earlier could store a layout still being built.
QString rebuildSceneOnDevice(ControllerChannel& ch, int ctrlGroup, int scene,
                             const QStringList& commands) {
    WindowCommands windows(ch);
    if (windows.closeAllWindows(ctrlGroup) < 0)
        return text("SBakCloseRefused");
    ch.waitIdle(5000);
    for (const QString& line : commands)
        if (windows.queueRawCommand(ctrlGroup, line) < 0)
            return textf("SBakWindowRefused", {line});
    if (!ch.waitIdle(30000))
        return text("SBakWindowsLate");
    if (SceneCommands(ch).saveScene(ctrlGroup, scene) < 0)
        return text("SBakSaveRefused");
    if (!ch.waitIdle(5000))
        return text("SBakSaveLate");
    return {};
}

BackupPeers devicePeers(std::function<QStringList(const QString&)> sceneToCommands,
                        QObject* receiver) {
    BackupPeers p;
    QPointer<QObject> guard(receiver);
    // Without a receiver the completions always run; with one, only while it exists.
    auto jobsReceiver = [guard, guarded = receiver != nullptr]() -> std::optional<QObject*> {
        // A null pointer alone cannot tell "never had a receiver" from "the receiver is gone".
        // `guarded` remembers which it was: an empty optional means gone, and the job is then not
        // started and its completion never runs.
        if (guarded && !guard)
            return std::nullopt;
        return guard.data();
    };
    p.readSnapshot = [jobsReceiver](std::function<void(std::optional<CtrlSnapshot>)> done) {
        const std::optional<QObject*> receiver = jobsReceiver();
        if (!receiver)
            return;
        getDeviceMagr().jobs().run([](ControllerChannel& ch) { return readSnapshotFromDevice(ch); },
                                   std::move(done), *receiver);
    };
    p.sendSnapshot = [jobsReceiver](const CtrlSnapshot& s, std::function<void(SnapshotSend)> done) {
        const std::optional<QObject*> receiver = jobsReceiver();
        if (!receiver)
            return;
        // The snapshot is captured by copy, because the job runs after the caller's own may have
        // gone.
        getDeviceMagr().jobs().run([s](ControllerChannel& ch) { return sendSnapshot(ch, s); },
                                   std::move(done), *receiver);
    };
    p.rebuildScene = [jobsReceiver, toCommands = std::move(sceneToCommands)](
                         int ctrlGroup, int scene, const QString& file,
                         std::function<void(QString)> done) {
        if (!toCommands) {
            // Answers before returning, one of the cases for which RestoreChain::step() loops
            // instead of nesting.
            done(text("SBakNoSceneReader"));
            return;
        }
        const std::optional<QObject*> receiver = jobsReceiver();
        if (!receiver)
            return;
        // toCommands(file) runs here, on the asking thread, while the job is being made; the job
        // itself receives finished command lines and reads no file.
        getDeviceMagr().jobs().run(
            [ctrlGroup, scene, commands = toCommands(file)](ControllerChannel& ch) {
                return rebuildSceneOnDevice(ch, ctrlGroup, scene, commands);
            },
            std::move(done), *receiver);
    };
    // May be called on the disk worker, so the store is opened for this one call and not shared
    // with the window.
    p.exportSettings = [] {
        std::unique_ptr<QSettings> store = openAppSettings();
        return exportSettingsText(*store, appRegKey());
    };
    p.importSettings = [](const QByteArray& file) {
        std::unique_ptr<QSettings> store = openAppSettings();
        // Refused entries are only counted in the log and do not fail the restore. The store
        // closes when the lambda ends, and QSettings writes out what is still unsaved at that
        // point.
        const SettingsImport r = importSettingsText(file, appRegKey(), *store);
        debugLog(QStringLiteral("Restore"), QStringLiteral("settings: %1 imported, %2 ignored")
                                                 .arg(r.imported)
                                                 .arg(r.ignored));
    };
    return p;
}

}  // namespace vx::backup
