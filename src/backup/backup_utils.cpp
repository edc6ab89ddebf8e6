#include "backup/backup_utils.h"

#include "backup/backup_texts.h"
#include "backup/package.h"
#include "backup/settings_export.h"
#include "backup/staged_files.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/restored_files.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/window_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/app_reg_key.h"
#include "foundation/settings/device_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSettings>

namespace vx::backup {
namespace {

const QString kSettingsRecord = QStringLiteral("UserReg.reg");
// The settings store's text is held in memory to be imported.
constexpr qint64 kMaxSettingsBytes = 64 * 1024 * 1024;

bool inList(const QStringList& list, const QString& name) {
    return list.contains(name, Qt::CaseInsensitive);
}

QString listEntry(const QStringList& list, const QString& name) {
    for (const QString& e : list)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

QStringList filesOf(const QString& folder, const QString& pattern) {
    QDir dir(folder);
    return dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

}  // namespace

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

const QStringList& ctrlDataFiles() {
    static const QStringList list{QStringLiteral("|SysRomInit.dat")};
    return list;
}

BackupFolders BackupFolders::current() {
    BackupFolders f;
    f.program = dataRoot();
    f.config = appFile(QStringLiteral("Config"));
    f.data = getDeviceConfigPath();
    f.scene = appFile(QStringLiteral("Scene"));
    f.sights = resolveCaseInsensitive(f.data, QStringLiteral("Sights"));
    return f;
}

QString BackupFolders::pathOfListName(const QString& name) const {
    if (name.startsWith(u'\\'))
        return resolveCaseInsensitive(program, name.mid(1));
    if (name.startsWith(u'|'))
        return resolveCaseInsensitive(data, name.mid(1));
    return resolveCaseInsensitive(config, name);
}

BackupUtils::BackupUtils(BackupFolders folders, BackupPeers peers)
    : folders_(std::move(folders)), peers_(std::move(peers)) {}

void BackupUtils::progress(int p) {
    if (onProgress)
        onProgress(p);
}

bool BackupUtils::backupToFile(int flags, const QString& fileName) {
    lastError_.clear();
    flags &= content::kAll;
    if (flags == 0) {
        lastError_ = QStringLiteral("nothing chosen");
        return false;
    }
    progress(0);
    // The package goes straight into a file beside the target that replaces it only when
    // every record is in; any failure leaves the target as it was.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) {
        lastError_ = QStringLiteral("cannot write ") + fileName;
        return false;
    }
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        lastError_ = QStringLiteral("cannot write ") + fileName;
        return false;
    }
    PackageStreamWriter writer(out, quint32(flags));
    bool readOk = true;
    auto packFile = [&](const QString& storedName, const QString& path) {
        if (!readOk || !QFileInfo(path).isFile())
            return;
        const std::optional<QByteArray> data = readWholeFile(path, kMaxPackageBytes);
        if (!data || !writer.add(storedName, *data)) {
            readOk = false;
            lastError_ = writer.writeFailed() ? QStringLiteral("cannot write ") + fileName
                                              : QStringLiteral("cannot read ") + path;
        }
    };
    auto packList = [&](const QStringList& list) {
        for (const QString& name : list) {
            if (name == kSettingsRecord) {
                if (peers_.exportSettings && readOk &&
                    !writer.add(kSettingsRecord, peers_.exportSettings())) {
                    readOk = false;
                    lastError_ = QStringLiteral("cannot write ") + fileName;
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
        for (const QString& n : filesOf(folders_.scene, QStringLiteral("*.scd")))
            packFile(n, QDir(folders_.scene).filePath(n));
        for (const QString& pattern : {QStringLiteral("*.dat"), QStringLiteral("*.png")})
            for (const QString& n : filesOf(folders_.sights, pattern))
                packFile(n, QDir(folders_.sights).filePath(n));
    }
    progress(2);
    if (readOk && (flags & content::kCtrlData)) {
        const QString path = folders_.pathOfListName(ctrlDataFiles().first());
        IniFile ini;
        ini.load(path);
        CtrlSnapshot snapshot;
        if (snapshot.isEmptyIn(ini)) {
            if (!peers_.readSnapshot || !peers_.readSnapshot(snapshot)) {
                out.cancelWriting();
                lastError_ = QStringLiteral("the controller snapshot could not be read");
                return false;
            }
            snapshot.saveGroups(ini);
            snapshot.saveOutMap(ini);
            if (!ini.save(path)) {
                out.cancelWriting();
                lastError_ = QStringLiteral("cannot write ") + path;
                return false;
            }
        }
        packFile(ctrlDataFiles().first(), path);
    }
    if (!readOk) {
        out.cancelWriting();
        return false;
    }
    if (!commitDurably(out)) {
        lastError_ = QStringLiteral("cannot write ") + fileName;
        return false;
    }
    progress(100);
    return true;
}

std::optional<int> BackupUtils::readBackupFlags(const QString& fileName) {
    const std::optional<quint32> flags = readPackageFileFlags(fileName);
    if (!flags)
        return std::nullopt;
    return int(*flags & content::kAll);
}

RestoreResult BackupUtils::restoreFromFile(int flags, const QString& fileName) {
    RestoreResult r;
    progress(0);
    // The whole package is checked first; the data of each record is copied straight from
    // the package file into its staged file.
    const PackageIndexRead parse = readPackageIndex(fileName);
    if (!parse.index) {
        r.error = parse.fault == PackageFault::BadMagic || parse.fault == PackageFault::ShortHeader
                      ? QStringLiteral("not a backup package")
                      : QStringLiteral("the package is damaged (record %1)").arg(parse.recordIndex + 1);
        return r;
    }
    StagedFiles staged(folders_.program + QStringLiteral("/temp"));
    const PackageIndex& package = *parse.index;
    std::optional<PackageEntry> settings;
    bool snapshotRestored = false;
    QStringList sightsLayouts;
    for (const PackageEntry& rec : package.entries) {
        const QString& name = rec.name;
        auto stage = [&](const QString& path) {
            staged.addFromFile(path, package.file, rec.offset, rec.size);
        };
        bool placed = false;
        if (((flags & content::kProject) && inList(projectFiles(), name)) ||
            ((flags & content::kUserData) && inList(userDataFiles(), name))) {
            const QString entry = inList(projectFiles(), name) ? listEntry(projectFiles(), name)
                                                               : listEntry(userDataFiles(), name);
            if (entry == kSettingsRecord)
                settings = rec;
            else
                stage(folders_.pathOfListName(entry));
            placed = true;
        } else if (inList(ctrlDataFiles(), name)) {
            if (flags & content::kCtrlData) {
                stage(folders_.pathOfListName(ctrlDataFiles().first()));
                snapshotRestored = true;
            }
            placed = true;
        }
        if (!name.startsWith(u'|')) {
            const QString piped = u'|' + name;
            if (((flags & content::kProject) && inList(projectFiles(), piped)) ||
                ((flags & content::kUserData) && inList(userDataFiles(), piped))) {
                const QString entry = inList(projectFiles(), piped)
                                          ? listEntry(projectFiles(), piped)
                                          : listEntry(userDataFiles(), piped);
                stage(folders_.pathOfListName(entry));
                placed = true;
            }
        }
        if (placed || !(flags & content::kUserData))
            continue;
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != u"scd" && suffix != u"dat" && suffix != u"png")
            continue;
        if (!isPackageBareName(name)) {
            r.warnings << QStringLiteral("skipped the record \"%1\": not a bare file name").arg(name);
            continue;
        }
        if (suffix == u"scd") {
            stage(QDir(folders_.scene).filePath(name));
        } else {
            const QString path = QDir(folders_.sights).filePath(name);
            stage(path);
            if (suffix == u"dat")
                sightsLayouts << path;
        }
    }
    // The settings are read before anything is written, so a package that cannot give them
    // changes nothing.
    std::optional<QByteArray> settingsText;
    if (settings) {
        settingsText = package.read(*settings, kMaxSettingsBytes);
        if (!settingsText) {
            r.error = QStringLiteral("cannot read the settings of the package");
            return r;
        }
    }
    progress(10);
    QString why;
    if (!staged.commit(&why)) {
        r.error = why;
        return r;
    }
    r.written = staged.targets();
    // From here on the files on disk are the package's: the running console must not write
    // what it holds in memory over them, whatever follows.
    markFilesRestored();
    progress(60);
    if (settingsText && peers_.importSettings)
        peers_.importSettings(*settingsText);
    r.ok = true;
    if (!(flags & content::kCtrlData)) {
        progress(100);
        return r;
    }
    CtrlSnapshot snapshot;
    {
        IniFile ini;
        ini.load(folders_.pathOfListName(ctrlDataFiles().first()));
        snapshot.loadFrom(ini);
    }
    if (snapshotRestored) {
        const SnapshotSend sent = peers_.sendSnapshot ? peers_.sendSnapshot(snapshot)
                                                      : SnapshotSend{false, QStringLiteral("no controller")};
        // Every file is in place by now: a controller that does not take the snapshot is
        // reported, and the restore stands.
        if (!sent.ok) {
            const QString notice = textf("SRestoreSnapshotNotTaken", {sent.error});
            r.warnings << notice;
            // The restore restarts the console: the operator reads it after the restart.
            keepNoticeForNextStart(notice);
        }
    }
    progress(70);
    // The controller's stored scenes from the restored layouts, in name order; a layout
    // that cannot be rebuilt is reported and the others go on.
    sightsLayouts.sort(Qt::CaseInsensitive);
    const QString configIni = resolveCaseInsensitive(folders_.data, QStringLiteral("Config.ini"));
    QHash<int, QStringList> indexOfGroup;  // the scene index is read once per group
    for (const QString& path : std::as_const(sightsLayouts)) {
        const std::optional<SightsName> n = parseSightsName(QFileInfo(path).fileName());
        if (!n || n->group < 0 || n->group >= kSnapshotGroups) {
            r.warnings << QStringLiteral("scene layout %1: no group and scene number")
                              .arg(QFileInfo(path).fileName());
            continue;
        }
        if (!peers_.rebuildScene)
            continue;
        auto index = indexOfGroup.find(n->group);
        if (index == indexOfGroup.end())
            index = indexOfGroup.insert(n->group, sceneIndexNames(configIni, n->group));
        if (!index->contains(QString::number(n->scene)))
            continue;
        const QString problem = peers_.rebuildScene(snapshot.singleGroup ? n->group : n->group + 1,
                                                    n->scene, path);
        if (!problem.isEmpty())
            r.warnings << QStringLiteral("scene %1.%2: %3").arg(n->group).arg(n->scene).arg(problem);
    }
    progress(100);
    return r;
}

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

BackupPeers devicePeers(std::function<QStringList(const QString&)> sceneToCommands) {
    BackupPeers p;
    p.readSnapshot = [](CtrlSnapshot& s) {
        DeviceMagr& m = getDeviceMagr();
        std::array<bool, 4> caps{};
        const bool capsRead = ControllerQueries(m).readCtrlConfig(caps);
        if (!readGroupsFromDevice(m, s, capsRead))
            return false;
        readOutMapFromDevice(m, s);
        return true;
    };
    p.sendSnapshot = [](const CtrlSnapshot& s) { return sendSnapshot(getDeviceMagr(), s); };
    p.rebuildScene = [toCommands = std::move(sceneToCommands)](int ctrlGroup, int scene,
                                                                const QString& file) -> QString {
        if (!toCommands)
            return QStringLiteral("no scene reader");
        DeviceMagr& m = getDeviceMagr();
        WindowCommands windows(m);
        if (windows.closeAllWindows(ctrlGroup) < 0)
            return QStringLiteral("closing the windows was refused");
        m.waitIdle(5000);
        for (const QString& line : toCommands(file))
            if (windows.queueRawCommand(ctrlGroup, line) < 0)
                return QStringLiteral("the window command \"%1\" was refused").arg(line);
        if (!m.waitIdle(30000))
            return QStringLiteral("the controller did not take the windows in time");
        if (SceneCommands(m).saveScene(ctrlGroup, scene) < 0)
            return QStringLiteral("saving the scene was refused");
        if (!m.waitIdle(5000))
            return QStringLiteral("the controller did not save the scene in time");
        return {};
    };
    p.exportSettings = [] {
        std::unique_ptr<QSettings> store = openAppSettings();
        return exportSettingsText(*store, appRegKey());
    };
    p.importSettings = [](const QByteArray& file) {
        std::unique_ptr<QSettings> store = openAppSettings();
        const SettingsImport r = importSettingsText(file, appRegKey(), *store);
        debugLog(QStringLiteral("Restore"), QStringLiteral("settings: %1 imported, %2 ignored")
                                                 .arg(r.imported)
                                                 .arg(r.ignored));
    };
    return p;
}

}  // namespace vx::backup
