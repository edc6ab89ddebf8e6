/*
 * Saves files so that a crash leaves either the old contents or the new, and reads them back
 * within a size limit. A save fills a temporary file beside its target, flushes it, renames it
 * over the target and then flushes the folder; until the rename, dropping the save leaves the
 * target as it was. Cleaning up after a failed save keeps errno, so the caller sees the first
 * cause. Settings reads tell a missing file from an unreadable or an oversized one, and try to
 * move the oversized one aside.
 */
#include "foundation/app/file_io.h"

#include "foundation/app/data_file_gate.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/refused_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx {

// flush only hands Qt's buffer to the kernel; fdatasync then waits for the disk. A closed file has
// no handle and fails.
bool flushToDisk(QFileDevice& file) {
    if (!file.flush())
        return false;
    const int fd = file.handle();
    return fd >= 0 && ::fdatasync(fd) == 0;
}

namespace {

// Opens `path` with `flags` and runs `sync` on it (fsync, syncfs).
bool syncOpened(const QString& path, int flags, int (*sync)(int)) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = sync(fd) == 0;
    ::close(fd);
    return ok;
}

// The folders where tests make writes fail, with the errno of the failure.
struct InjectedWriteFailures {
    QMutex lock;
    QHash<QString, int> folders;
};

InjectedWriteFailures& injectedWriteFailures() {
    static InjectedWriteFailures failures;
    return failures;
}

QString folderKey(const QString& folder) {
    // The closing slash makes the prefix test in writeFailureInjected stop at a folder's name:
    // /d/Config/ matches /d/Config/a.ini but not /d/Config2/a.ini.
    QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!key.endsWith(u'/'))
        key += u'/';
    return key;
}

// Fails a write of `path` where a test asked for it: logged, errno set, true.
bool writeFailureInjected(const QString& path) {
    InjectedWriteFailures& f = injectedWriteFailures();
    QMutexLocker locker(&f.lock);
    if (f.folders.isEmpty())
        return false;
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (auto it = f.folders.cbegin(); it != f.folders.cend(); ++it) {
        if (file.startsWith(it.key())) {
            debugLog(QStringLiteral("File"),
                     QStringLiteral("cannot write %1: %2")
                         .arg(path, QString::fromLocal8Bit(::strerror(it.value()))));
            // Set after logging, since the log call may change errno.
            errno = it.value();
            return true;
        }
    }
    return false;
}

// A save of a data-root file that a linked folder (or a link in the file's place) would carry
// out of the data root: refused, logged, errno set.
bool leadsOutOfDataRoot(const QString& path) {
    if (staysInsideDataRoot(path))
        return false;
    debugLog(QStringLiteral("File"),
             QStringLiteral("cannot write %1: a link on its way leads out of the data root")
                 .arg(path));
    errno = EACCES;
    return true;
}

}  // namespace

void injectWriteFailureForTests(const QString& folder, int error) {
    InjectedWriteFailures& f = injectedWriteFailures();
    QMutexLocker locker(&f.lock);
    if (error == 0)
        f.folders.remove(folderKey(folder));
    else
        f.folders.insert(folderKey(folder), error);
}

bool syncFolder(const QString& folder) {
    // fsync on a folder makes its entries durable: names made, renamed or removed in it.
    return syncOpened(folder, O_DIRECTORY, ::fsync);
}

bool syncFileSystemOf(const QString& path) {
    return syncOpened(path, 0, ::syncfs);
}

bool makeFolderDurably(const QString& folder) {
    // The outermost folder that has to be made; each made folder's entry is in its parent.
    if (folder.isEmpty())
        return false;
    const QString wanted = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString outer;
    // Climbs to the first folder that exists. For /d/a/b with only /d there, outer ends as /d/a;
    // when nothing is missing it stays empty and no folder is flushed.
    for (QString f = wanted; !f.isEmpty() && !QFileInfo::exists(f);) {
        outer = f;
        const QString parent = QFileInfo(f).absolutePath();
        if (parent == f)
            break;
        f = parent;
    }
    if (!QDir().mkpath(wanted))
        return false;
    // Flushes parents from the inside out: /d/a for the entry of b, then /d for the entry of a,
    // where f equals outer and the loop ends.
    for (QString f = wanted; !outer.isEmpty();) {
        const QString parent = QFileInfo(f).absolutePath();
        if (!syncFolder(parent))
            return false;
        if (f == outer || parent == f)
            break;
        f = parent;
    }
    return true;
}

namespace {

constexpr QLatin1StringView kSaveMark(".vxsave-");
constexpr int kSaveMarkRandom = 6;

QString randomSaveSuffix() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < kSaveMarkRandom; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(62)]);
    return out;
}

}  // namespace

bool isSaveTemporaryName(const QString& name) {
    // "." + the saved file's name + ".vxsave-" + six letters and digits.
    const qsizetype markAt = name.size() - kSaveMarkRandom - kSaveMark.size();
    // At least one character must stand between the dot and the mark: .a.vxsave-Ab3dE9 has 16
    // characters, so markAt is 16 - 6 - 8 = 2. Shorter names give a smaller or negative value and
    // are dropped before the slice.
    if (markAt < 2 || !name.startsWith(u'.') ||
        QStringView(name).sliced(markAt, kSaveMark.size()) != kSaveMark)
        return false;
    for (qsizetype i = name.size() - kSaveMarkRandom; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

SaveFile::SaveFile(const QString& target) : target_(target) {}

SaveFile::~SaveFile() {
    if (!committed_)
        cancelWriting();
}

bool SaveFile::open(OpenMode mode) {
    // Only plain writing is accepted: the temporary file starts empty, so there is nothing to read
    // or append to.
    if (isOpen() || !(mode & WriteOnly) || (mode & (ReadOnly | Append)))
        return false;
    const QFileInfo info(target_);
    const QString folder = info.absolutePath();
    // The rights of the file replaced, or the process's default for a new one.
    struct stat existing {};
    const bool replaces = ::stat(QFile::encodeName(target_).constData(), &existing) == 0 &&
                          S_ISREG(existing.st_mode);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Made in the target's own folder because rename works only within one file system.
        const QString temporary = folder + u'/' + u'.' + info.fileName() + kSaveMark +
                                  randomSaveSuffix();
        const QByteArray name = QFile::encodeName(temporary);
        // O_EXCL makes a name that is taken fail with EEXIST, and the loop then draws another
        // suffix, for 16 attempts at the most.
        const int fd = ::open(name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // fchmod sets the old file's rights exactly; the mode given to open is narrowed by the
        // umask.
        if (replaces && ::fchmod(fd, existing.st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.constData());
            errno = error;
            return false;
        }
        if (!QFile::open(fd, mode | Truncate, AutoCloseHandle)) {
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        // Remembered only once the open has succeeded, so cancelWriting does not remove a file
        // this object did not make.
        temporary_ = temporary;
        committed_ = false;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool SaveFile::setOwnerOnly() {
    return isOpen() && ::fchmod(handle(), S_IRUSR | S_IWUSR) == 0;
}

void SaveFile::cancelWriting() {
    if (isOpen())
        close();
    // After a commit the temporary name is empty, so there is nothing to remove; a second call
    // does nothing.
    if (!temporary_.isEmpty() && !committed_)
        ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
}

bool commitDurably(SaveFile& file) {
    const QString target = file.target();
    // Asked again even when writeFileAtomic has asked, because a SaveFile can be filled and
    // committed without it.
    if (refuseSaveOfUnreadFile(target) || writeFailureInjected(target) ||
        leadsOutOfDataRoot(target)) {
        const int error = errno;
        file.cancelWriting();
        errno = error;
        return false;
    }
    // The data must be on the disk before the rename; in the other order a crash could leave the
    // target's name on an incomplete file.
    if (!file.isOpen() || !flushToDisk(file)) {
        const int error = errno;
        file.cancelWriting();
        errno = error;
        return false;
    }
    const QString temporary = file.temporary_;
    file.close();
    // close can still report a write error, so the rename happens only when it left none. On
    // failure temporary_ is still set and cancelWriting removes the file.
    if (file.error() != QFileDevice::NoError ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) !=
            0) {
        const int error = errno;
        file.cancelWriting();
        errno = error;
        return false;
    }
    file.committed_ = true;
    file.temporary_.clear();
    // The new contents are already in place here: false means that the rename may not survive a
    // power loss, not that the old file is back.
    if (!syncFolder(QFileInfo(target).absolutePath())) {
        debugLog(QStringLiteral("File"),
                 QStringLiteral("%1 is in place but its folder did not reach the disk").arg(target));
        return false;
    }
    return true;
}

bool writeFileAtomic(const QString& path, const QByteArray& data, FileAccess access) {
    // These checks come before the folders are made, so a refused save leaves no new folder
    // behind.
    if (refuseSaveOfUnreadFile(path) || writeFailureInjected(path) || leadsOutOfDataRoot(path))
        return false;
    if (path.isEmpty() || !makeFolderDurably(QFileInfo(path).absolutePath()))
        return false;
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file takes the rights of the file it replaces; narrow them before any
    // byte is written, so the secret is never readable by others, not even for a moment.
    if (access == FileAccess::OwnerOnly && !file.setOwnerOnly()) {
        const int error = errno;
        file.cancelWriting();
        errno = error;
        return false;
    }
    if (file.write(data) != data.size()) {
        const int error = errno;
        file.cancelWriting();
        errno = error;
        return false;
    }
    return commitDurably(file);
}

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes) {
    // Nothing of a place outside the data root is read for a file of it.
    if (!staysInsideDataRoot(path))
        return std::nullopt;
    // Opened without waiting and read only when it is a regular file: a pipe in a data file's
    // place would hold the reader until something wrote to it, a device would never end.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // The open descriptor is examined, not the path, so what is judged is what gets read even if
    // the name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const qint64 size = f.size();
    if (size > maxBytes)
        return std::nullopt;
    // As much as the file holds; then whatever it grew by since, or all of a file whose size
    // is not known, in steps up to the limit.
    QByteArray data(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = f.read(data.data() + got, size - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;  // it shrank
        got += n;
    }
    data.truncate(got);
    constexpr qint64 kStep = 64 * 1024;
    while (data.size() <= maxBytes) {
        // Asks for one byte beyond the limit to notice a file that is too long: with a limit of
        // 100 and a reported size of 0, up to 101 bytes are read, and 101 means nullopt.
        const QByteArray more = f.read(std::min(kStep, maxBytes + 1 - data.size()));
        if (more.isEmpty())
            break;
        data.append(more);
    }
    if (data.size() > maxBytes)
        return std::nullopt;
    return data;
}

// Must run while no save is under way below root: a temporary file in use has the same kind of
// name and would be removed. Folders wait on a stack, and maxEntries counts entries across all of
// them.
QStringList removeStaleSaveTemporaries(const QString& root, int maxDepth, int maxEntries) {
    QStringList removed;
    int seen = 0;
    struct Folder {
        QString path;
        int depth;
    };
    QList<Folder> pending{{root, 0}};
    while (!pending.isEmpty() && seen < maxEntries) {
        const Folder folder = pending.takeLast();
        const QDir dir(folder.path);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        for (const QFileInfo& e : entries) {
            if (++seen > maxEntries)
                break;
            // Links are not followed, so the walk neither leaves root through one nor runs in
            // circles.
            if (e.isSymLink())
                continue;
            if (e.isDir()) {
                // root has depth 0: a maxDepth of 2 covers root and the folders directly in it.
                if (folder.depth + 1 < maxDepth)
                    pending.append({e.absoluteFilePath(), folder.depth + 1});
                continue;
            }
            if (!e.isFile() || !isSaveTemporaryName(e.fileName()))
                continue;
            if (QFile::remove(e.absoluteFilePath())) {
                removed << e.absoluteFilePath();
                debugLog(QStringLiteral("File"),
                         QStringLiteral("removed %1, left by a save that did not end")
                             .arg(e.absoluteFilePath()));
            }
        }
    }
    return removed;
}

QString keepDamagedFileAside(const QString& path) {
    if (!QFile::exists(path))
        return {};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    // Files set aside within the same second get -1, -2 and so on up to -99. QFile::rename does
    // not overwrite, so if that name is taken too, the move fails and the file stays.
    for (int i = 1; QFile::exists(target) && i < 100; ++i) {
        target = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(i);
    }
    if (!QFile::rename(path, target)) {
        debugLog(QStringLiteral("File"),
                 QStringLiteral("cannot move damaged file %1 aside").arg(path));
        return {};
    }
    debugLog(QStringLiteral("File"),
             QStringLiteral("damaged file %1 kept as %2").arg(path, target));
    return target;
}

QString refuseSettingsFile(const QString& path, qint64 maxBytes) {
    debugLog(QStringLiteral("File"),
             QStringLiteral("%1 is larger than a settings file can be (%2 bytes); not read")
                 .arg(path)
                 .arg(maxBytes));
    const QString keptAs = keepDamagedFileAside(path);
    // The notice is added even when the move failed; keptAs is then empty.
    refusedFileNotices().add({path, keptAs, maxBytes});
    return keptAs;
}

SettingsFileRead readSettingsFile(const QString& path, qint64 maxBytes) {
    SettingsFileRead r;
    auto unreadable = [&r](int error) {
        r.status = SettingsFileRead::Status::Unreadable;
        r.why = unreadReasonOf(error);
        return r;
    };
    if (const std::optional<UnreadReason> refused = dataFileRefusal(path);
        refused == UnreadReason::LeadsOut) {
        r.status = SettingsFileRead::Status::Unreadable;
        r.why = *refused;
        return r;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // Only a name that is not there is missing.
        if (errno == ENOENT || errno == ENOTDIR || path.isEmpty())
            return r;  // Missing
        return unreadable(errno);
    }
    // The size is judged before anything is read: a file of exactly maxBytes passes, one byte more
    // is refused.
    if (S_ISREG(st.st_mode) && st.st_size > maxBytes) {
        r.status = SettingsFileRead::Status::Refused;
        r.keptAs = refuseSettingsFile(path, maxBytes);
        return r;
    }
    // A folder, a pipe or a device: never opened (a pipe would hold the reader until
    // something writes to it).
    if (!S_ISREG(st.st_mode))
        return unreadable(EISDIR);
    if (const int injected = injectedReadFailure(path); injected != 0)
        return unreadable(injected);
    // Opened only to learn the errno, such as EACCES; readWholeFile answers nullopt for every
    // failure and could not tell it from an oversized file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return unreadable(errno);
    ::close(fd);
    std::optional<QByteArray> bytes = readWholeFile(path, maxBytes);
    if (!bytes) {
        // It grew beyond the limit while being read, or is a device without an end.
        r.status = SettingsFileRead::Status::Refused;
        r.keptAs = refuseSettingsFile(path, maxBytes);
        return r;
    }
    r.status = SettingsFileRead::Status::Ok;
    r.bytes = std::move(*bytes);
    return r;
}

}  // namespace vx
