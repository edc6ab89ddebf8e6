/*
 * Turns channel, scene and display-wall data into GBK text files, packs those files and the
 * account file into one package, and unpacks such a package again. The flags choose between texts
 * and accounts on both ways, and SyncFolders says where each kind is read or placed. Packing reads
 * what lies in the folders, so the text files have to be written there beforehand. Restoring
 * stages its files first and puts them in place with one commit.
 */
#include "backup/sync_package.h"

#include "backup/backup_texts.h"
#include "backup/package.h"
#include "backup/staged_files.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/users/user_mgr.h"

#include <QDir>
#include <QFile>

namespace vx::backup {
namespace {

const QString kUserFile = QStringLiteral("UserData.vdt");

// Gives back the list's own spelling, not the caller's: "SIGNALS.TXT" yields "signals.txt". An
// empty result means no entry matches.
QString listed(const QStringList& list, const QString& name) {
    for (const QString& e : list)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// The last line gets its CRLF too, and an empty list gives empty bytes, so a file without entries
// is written with no content.
QByteArray syncLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += gbk::encode(l) + "\r\n";
    return bytes;
}

}  // namespace

const QStringList& syncTextFiles() {
    static const QStringList list{QStringLiteral("signals.txt"), QStringLiteral("scenes.txt"),
                                  QStringLiteral("lgconfig.txt"), QStringLiteral("lgCap.txt")};
    return list;
}

SyncFolders SyncFolders::current() {
    SyncFolders f;
    f.deviceBackup = getDeviceBackupPath();
    f.deviceRestore = getDeviceRestorePath();
    f.config = appFile(QStringLiteral("Config"));
    f.sync = getSyncPath();
    return f;
}

// Channel 3, sub-channel 1 named "Gate" becomes "3.1=Gate". The name is filled in last, so a "%1"
// inside it is not taken for a placeholder.
QList<SyncTextFile> syncTextFileBytes(const SyncTextData& d) {
    QStringList signalLines, sceneLines, lgLines{QStringLiteral("device=pc")}, capLines;
    for (const auto& c : d.channels)
        signalLines << QStringLiteral("%1.%2=%3").arg(c.channel).arg(c.subChannel).arg(c.name);
    for (const auto& s : d.scenes)
        sceneLines << QStringLiteral("%1.%2=%3").arg(s.group).arg(s.scene).arg(s.name);
    // Groups count from 0, so one group writes just the "0=" lines. A group without a caption
    // still gets its line, as value() gives an empty string past the list's end.
    for (int g = 0; g < d.groups; ++g) {
        const LargeConfig* c = getLargeConfig(0, g);
        // Stands in when the group has no configuration: the line is then written with a default
        // LargeConfig's values instead of being left out.
        const LargeConfig fallback;
        const LargeConfig& cfg = c ? *c : fallback;
        lgLines << QStringLiteral("%1=%2,%3,%4,%5,%6,%7,%8")
                       .arg(g)
                       .arg(int(cfg.connMode))
                       .arg(cfg.remoteIP)
                       .arg(cfg.remotePort)
                       .arg(int(cfg.openCloseType))
                       .arg(cfg.cmdDelay)
                       .arg(cfg.allowOpenCloseCell ? QStringLiteral("-1") : QStringLiteral("0"))
                       .arg(cfg.factory);
        capLines << QStringLiteral("%1=%2").arg(g).arg(d.groupCaptions.value(g));
    }
    return {{QStringLiteral("signals.txt"), syncLines(signalLines)},
            {QStringLiteral("scenes.txt"), syncLines(sceneLines)},
            {QStringLiteral("lgconfig.txt"), syncLines(lgLines)},
            {QStringLiteral("lgCap.txt"), syncLines(capLines)}};
}

// Stops at the first file that cannot be written; those written before it stay.
bool writeSyncTextFiles(const QString& folder, const QList<SyncTextFile>& files) {
    const QDir dir(folder);
    for (const SyncTextFile& f : files) {
        const QString path = dir.filePath(f.name);
        QFile::remove(path);
        if (!writeFileAtomic(path, f.bytes))
            return false;
    }
    return true;
}

bool writeSyncTextFiles(const QString& folder, const SyncTextData& data) {
    return writeSyncTextFiles(folder, syncTextFileBytes(data));
}

// What saveUsers returns is not looked at: whether the file exists afterwards decides. An empty
// saveUsers is allowed and leaves a missing file missing.
bool ensureSyncAccountFile(const SyncFolders& folders, const std::function<bool()>& saveUsers) {
    const QString path = resolveCaseInsensitive(folders.config, kUserFile);
    if (!QFileInfo(path).isFile() && saveUsers)
        saveUsers();
    return QFileInfo(path).isFile();
}

bool packSyncFile(int flags, const QString& file, const SyncFolders& folders,
                  const std::function<bool()>& saveUsers, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Unknown bits are dropped before the test: 7 becomes 3, while 4 becomes 0 and is refused.
    flags &= sync_content::kTexts | sync_content::kUsers;
    if (flags == 0)
        return fail(text("SBakNothingChosen"));
    PackageWriter writer{quint32(flags)};
    QStringList packedTexts;
    if (flags & sync_content::kTexts) {
        for (const QString& name : syncTextFiles()) {
            const QString path = resolveCaseInsensitive(folders.deviceBackup, name);
            // A text file that does not exist is skipped, but one that exists and cannot be read
            // fails the whole package.
            if (!QFileInfo(path).isFile())
                continue;
            const std::optional<QByteArray> bytes = readWholeFile(path, kMaxSettingsFileBytes);
            if (!bytes)
                return fail(textf("SBakCannotRead", {path}));
            writer.add(name, *bytes);
            packedTexts << path;
        }
    }
    if (flags & sync_content::kUsers) {
        // The result is not needed here, because the read below decides whether the accounts can
        // be packed.
        ensureSyncAccountFile(folders, saveUsers);
        const QString path = resolveCaseInsensitive(folders.config, kUserFile);
        const std::optional<QByteArray> bytes = readWholeFile(path, kMaxSettingsFileBytes);
        if (!bytes)
            return fail(textf("SBakCannotRead", {path}));
        writer.add(kUserFile, *bytes);
    }
    if (!writeFileAtomic(file, writer.bytes()))
        return fail(textf("SRestoreCannotWrite", {file}));
    // Only now that the package holds them.
    for (const QString& p : packedTexts)
        QFile::remove(p);
    return true;
}

SyncRestore restoreSyncFile(int flags, const QString& file, const SyncFolders& folders) {
    SyncRestore r;
    const PackageParse parse = readPackageFile(file);
    if (!parse.package) {
        r.error = text("SBakNotSyncPackage");
        return r;
    }
    // The staging folder lies beside the configuration folder: for "/app/Config" it is
    // "/app/temp".
    StagedFiles staged(QFileInfo(folders.config).absolutePath() + QStringLiteral("/temp"));
    for (const PackageRecord& rec : parse.package->records) {
        QString name = rec.name;
        name.replace(QStringLiteral(".mdt"), QStringLiteral(".vdt"));
        // Inside this loop the variable hides the function text() of the same name.
        const QString text = listed(syncTextFiles(), name);
        if ((flags & sync_content::kTexts) && !text.isEmpty()) {
            // The target path is built from the listed name, never from the name stored in the
            // package, so a record cannot choose its own place.
            staged.add(QDir(folders.deviceRestore).filePath(text), rec.data);
        } else if ((flags & sync_content::kUsers) && name.compare(kUserFile, Qt::CaseInsensitive) == 0) {
            // Returning here skips commit(), so texts already staged from the same package are not
            // put in place either.
            if (!UserMgr::isUsableAccountFile(rec.data)) {
                r.error = textf("SRestoreAccountsRefused", {rec.name});
                return r;
            }
            staged.add(QDir(folders.sync).filePath(kUserFile), rec.data, FileAccess::OwnerOnly);
        }
    }
    if (!staged.commit(&r.error))
        return r;
    r.written = staged.targets();
    r.ok = true;
    return r;
}

}  // namespace vx::backup
