#include "backup/staged_files.h"

#include "backup/backup_texts.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::backup {

namespace {

const QString kStageOwnerLock = QStringLiteral("owner.lock");

// A stage folder's lock, held while it is open: the folder belongs to a commit that runs.
class StageOwnerLock {
public:
    // Locks `folder`'s lock file (made when missing) without waiting; false when another
    // holds it or the folder went (a sweep removed it).
    bool take(const QString& folder) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(kStageOwnerLock));
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            release();
            return false;
        }
        // A sweep may have removed the folder between the open and the lock: the lock is
        // then on a file no longer in place.
        struct stat held {};
        struct stat there {};
        if (::fstat(fd_, &held) != 0 || ::stat(path.constData(), &there) != 0 ||
            held.st_dev != there.st_dev || held.st_ino != there.st_ino) {
            release();
            return false;
        }
        return true;
    }
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    StageOwnerLock() = default;
    StageOwnerLock(const StageOwnerLock&) = delete;
    StageOwnerLock& operator=(const StageOwnerLock&) = delete;
    ~StageOwnerLock() { release(); }

private:
    int fd_ = -1;
};

// Whether `target` is missing or a regular file: what a commit may put a file in place of. A
// folder, a symbolic link, a device or a pipe standing there is not the console's file.
bool replaceableTarget(const QString& target) {
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(st.st_mode);
}

// The folder on the way to `path` (`path` itself too) that a link makes lead outside the data
// root: the one nearest the root. Empty when the way stays inside.
QString folderLeadingOutOfDataRoot(const QString& path) {
    QString found;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int guard = 0; guard < 4096 && !staysInsideDataRoot(at); ++guard) {
        found = at;
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    return found;
}

// Why `path` is refused when a link on its way leads outside the data root: the linked folder
// is named, and it was left as it is.
QString leadsOutsideText(const QString& path) {
    const QString folder = folderLeadingOutOfDataRoot(path);
    return textf("SRestoreLeadsOutside", {folder.isEmpty() ? path : folder});
}

}  // namespace

int removeStaleStagingFolders(const QString& stagingParent, const std::atomic<bool>* stop) {
    int removed = 0;
    const QDir parent(stagingParent);
    for (const QString& name : parent.entryList({QStringLiteral("stage-*")},
                                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (stop && stop->load())
            break;
        const QString folder = parent.filePath(name);
        if (QFileInfo(folder).isSymLink())
            continue;  // not one a commit makes
        StageOwnerLock lock;
        if (!lock.take(folder))
            continue;  // its commit runs
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

StagedFiles::StagedFiles(QString stagingParent) : stagingParent_(std::move(stagingParent)) {}

void StagedFiles::add(const QString& targetPath, const QByteArray& data, FileAccess access) {
    put({targetPath, data, {}, 0, 0, access});
}

void StagedFiles::addFromFile(const QString& targetPath, const QString& sourceFile,
                              qint64 offset, qint64 size, FileAccess access) {
    put({targetPath, {}, sourceFile, offset, size, access});
}

void StagedFiles::put(File file) {
    file.target = QFileInfo(file.target).absoluteFilePath();
    const auto known = indexOf_.constFind(file.target);
    if (known != indexOf_.constEnd()) {
        files_[*known] = std::move(file);
        return;
    }
    indexOf_.insert(file.target, files_.size());
    files_.append(std::move(file));
}

bool StagedFiles::writeStaged(const File& file, const QString& path, QByteArray& buffer) const {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::NewOnly))
        return false;
    // A file of secrets is made 0600 before its first byte (the temporary folder is its
    // owner's alone until then), and keeps it when it is moved into place.
    if (file.access == FileAccess::OwnerOnly &&
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (file.source.isEmpty())
        return out.write(file.data) == file.data.size();
    // Through one reused buffer, so no large block of memory is taken for the copy.
    QFile in(file.source);
    // A source read from its start is not moved in (it may be a stream that cannot be).
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        (file.offset != 0 && !in.seek(file.offset)))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    if (buffer.size() < kChunk)
        buffer.resize(kChunk);
    for (qint64 left = file.size; left > 0;) {
        const qint64 n = in.read(buffer.data(), std::min(left, kChunk));
        if (n <= 0 || out.write(buffer.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

QStringList StagedFiles::targets() const {
    QStringList out;
    for (const File& f : files_)
        out << f.target;
    return out;
}

bool StagedFiles::commit(QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Before anything is written: a target that is not a file, or that a linked folder on
    // its way leads out of the data root, refuses the whole commit.
    for (const File& f : std::as_const(files_)) {
        if (!replaceableTarget(f.target))
            return fail(textf(QFileInfo(f.target).isSymLink() ? "SRestoreTargetIsLink"
                                                              : "SRestoreCannotReplace",
                              {f.target}));
        if (!staysInsideDataRoot(f.target))
            return fail(leadsOutsideText(f.target));
    }
    if (!staysInsideDataRoot(stagingParent_))
        return fail(leadsOutsideText(stagingParent_));
    if (!makeFolderDurably(stagingParent_))
        return fail(textf("SRestoreCannotCreate", {stagingParent_}));
    // The folder's lock is taken before anything is written in it; a sweep of stale folders
    // that took it first (the folder is being removed) makes this commit take another.
    StageOwnerLock owner;  // let go after the folder is removed
    std::optional<QTemporaryDir> stage;
    for (int attempt = 0; attempt < 8; ++attempt) {
        stage.emplace(QDir(stagingParent_).filePath(QStringLiteral("stage-XXXXXX")));
        if (!stage->isValid())
            return fail(textf("SRestoreNoTempFolder", {stagingParent_}));
        if (owner.take(stage->path()))
            break;
        stage->setAutoRemove(false);  // the sweep that holds it removes it
        stage.reset();
    }
    if (!stage)
        return fail(textf("SRestoreNoTempLock", {stagingParent_}));
    // 1. Every file into the temporary folder.
    QByteArray buffer;
    for (qsizetype i = 0; i < files_.size(); ++i)
        if (!writeStaged(files_[i], stage->filePath(QString::number(i)), buffer))
            return fail(textf("SRestoreCannotWrite", {files_[i].target}));
    // Their bytes reach the disk before any of them takes a real name, so that a power cut
    // after a rename cannot leave an empty or partial file in place. One sync of the file
    // system costs far less than one per file for the thousands of files a restore writes.
    if (!files_.isEmpty() && !syncFileSystemOf(stage->path()))
        return fail(text("SRestoreFilesNotOnDisk"));
    // 2. Each file into place; the one it replaces is kept until all are in place.
    struct Done {
        qsizetype index;
        bool hadPrevious;
    };
    QList<Done> done;
    QSet<QString> folders;  // the target folders known to exist
    auto rollBack = [&] {
        for (qsizetype k = done.size() - 1; k >= 0; --k) {
            const QString target = files_[done[k].index].target;
            QFile::remove(target);
            if (done[k].hadPrevious)
                QFile::rename(stage->filePath(QStringLiteral("prev-%1").arg(done[k].index)), target);
        }
    };
    for (qsizetype i = 0; i < files_.size(); ++i) {
        const QString& target = files_[i].target;
        const QString folder = QFileInfo(target).absolutePath();
        if (!folders.contains(folder)) {
            if (!makeFolderDurably(folder)) {
                rollBack();
                return fail(textf("SRestoreNoFolderOf", {target}));
            }
            folders.insert(folder);
        }
        const bool had = QFileInfo::exists(target);
        if (had && !QFile::rename(target, stage->filePath(QStringLiteral("prev-%1").arg(i)))) {
            rollBack();
            return fail(textf("SRestoreCannotReplace", {target}));
        }
        if (!QFile::rename(stage->filePath(QString::number(i)), target)) {
            if (had)
                QFile::rename(stage->filePath(QStringLiteral("prev-%1").arg(i)), target);
            rollBack();
            return fail(textf("SRestoreCannotWrite", {target}));
        }
        done.append({i, had});
    }
    // 3. The renames reach the disk; until they do, a power cut could bring back the
    // previous names.
    for (const QString& folder : std::as_const(folders)) {
        if (!syncFolder(folder)) {
            rollBack();
            return fail(textf("SRestoreFolderNotOnDisk", {folder}));
        }
    }
    return true;
}

}  // namespace vx::backup
