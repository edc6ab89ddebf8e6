/*
 * Holds the connected controller's id and turns it into folder paths. The path getters work the
 * folder out afresh on each call from the id and the hot standby switch, so a path fetched earlier
 * goes stale when either changes. seedHotStandbyFolder() copies a controller's files into the
 * shared hot standby folder, and undoHotStandbySeed() takes the result of that call to remove them
 * again.
 */
#include "foundation/settings/device_paths.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/util/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <optional>

namespace vx {
namespace {

QMutex gDevicePathsMutex;
QString gDeviceId;

QString deviceFolderName() {
    const QString id = currentDeviceId();
    // The order of the tests matters: without an id the folder is "00-00-00-00" even in hot
    // standby, while in hot standby an id of the wrong form still leads to "hotstandby".
    if (id.isEmpty())
        return QString::fromLatin1(kNoDeviceFolder);
    if (getHotStandbyConfig().enabled)
        return QString::fromLatin1(kHotStandbyFolder);
    if (!isDeviceIdText(id))
        return QString::fromLatin1(kNoDeviceFolder);
    return id;
}

QString forced(const QString& path) {
    forceDirectoriesEx(path);
    return path;
}

// A device folder holds a set-up when its settings are there.
bool holdsSetUp(const QString& folder) {
    for (const char* name : {"Setting.ini", "Config.ini"}) {
        if (QFileInfo(resolveCaseInsensitive(folder, QString::fromLatin1(name))).isFile())
            return true;
    }
    return false;
}

}  // namespace

QString currentDeviceId() {
    QMutexLocker lock(&gDevicePathsMutex);
    return gDeviceId;
}

void setCurrentDeviceId(const QString& id) {
    if (!id.isEmpty() && !isDeviceIdText(id)) {
        // The id comes from the controller: show it without line breaks or other controls.
        QString shown = id.left(64);
        for (QChar& c : shown) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = u'?';
        }
        debugLog(
            QStringLiteral("Device"),
            QStringLiteral("controller id \"%1\" is not of the form n-n-n-n; its data goes to %2")
                .arg(shown, QString::fromLatin1(kNoDeviceFolder)));
    }
    QMutexLocker lock(&gDevicePathsMutex);
    // The id is stored as reported even when it was logged above; deviceFolderName() is what keeps
    // it out of paths.
    gDeviceId = id;
}

bool isDeviceIdText(const QString& id) {
    // \A and \z tie the match to the whole text; "$" would also accept a line break after the last
    // digit.
    static const QRegularExpression re(
        QStringLiteral("\\A[0-9]{1,10}-[0-9]{1,10}-[0-9]{1,10}-[0-9]{1,10}\\z"));
    return re.match(id).hasMatch();
}

QString getDeviceConfigPath() {
    return forced(configFile(deviceFolderName()));
}

QString getDeviceBackupPath() {
    return forced(resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("backup")) + u'/');
}

QString getDeviceRestorePath() {
    return forced(resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("restore")) + u'/');
}

QString getSyncPath() {
    return forced(configFile(QStringLiteral("sync")) + u'/');
}

HotStandbySeed seedHotStandbyFolder() {
    HotStandbySeed seed;
    const QString id = currentDeviceId();
    if (!isDeviceIdText(id))
        return seed;
    // Built with configFile() rather than getDeviceConfigPath(), which would create the folder
    // and, with hot standby already on, return the target instead of the source.
    const QString from = configFile(id);
    const QString to = configFile(QString::fromLatin1(kHotStandbyFolder));
    if (!holdsSetUp(from) || holdsSetUp(to))
        return seed;
    seed.fromFolder = id;
    if (!forceDirectoriesEx(to)) {
        seed.failedFile = to;
        return seed;
    }
    const QFileInfoList files =
        QDir(from).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    QStringList written;
    for (const QFileInfo& file : files) {
        const QString target = QDir(to).filePath(file.fileName());
        if (isSaveTemporaryName(file.fileName()))
            continue;  // a save killed half way left it
        // The name is compared without regard to case, so an existing "setting.ini" also keeps
        // "Setting.ini" from being copied.
        if (QFileInfo::exists(resolveCaseInsensitive(to, file.fileName())))
            continue;  // kept as it is
        // The copy keeps who may read the file (settings with passwords are the owner's).
        const FileAccess access =
            file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)
                ? FileAccess::Default
                : FileAccess::OwnerOnly;
        const std::optional<QByteArray> bytes = readWholeFile(file.filePath());
        if (!bytes || !writeFileAtomic(target, *bytes, access)) {
            seed.failedFile = target;
            // Only files written by this call are removed; those found in the folder beforehand
            // are not in the list. Clearing copied as well leaves a later undoHotStandbySeed()
            // nothing to delete.
            for (const QString& done : std::as_const(written))
                QFile::remove(done);
            seed.copied.clear();
            return seed;
        }
        written << target;
        seed.copied << file.fileName();
    }
    return seed;
}

void undoHotStandbySeed(const HotStandbySeed& seed) {
    const QDir to(configFile(QString::fromLatin1(kHotStandbyFolder)));
    for (const QString& name : seed.copied)
        QFile::remove(to.filePath(name));
}

}  // namespace vx
