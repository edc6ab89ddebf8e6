#pragma once
// Writes a set of files as one change: every file is first written into a temporary folder
// below the data root, and only when all of them are written are they moved into place. A
// failure on the way puts back the files that were there before, so a failed restore leaves
// the previous files. The written files reach the disk before they are moved into place and
// the moves reach it before the commit reports success, so a power cut leaves whole files.
//
// The temporary folder ("stage-XXXXXX") holds a lock file ("owner.lock") locked for as long
// as its commit runs. A process killed in the middle leaves the folder (with up to a whole
// package in it) and its lock free: the next start removes it (removeStaleStagingFolders).

#include "foundation/app/file_io.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>

namespace vx::backup {

class StagedFiles {
public:
    // `stagingParent`: the folder the temporary folder is made in (on the same file system
    // as the targets, so a move is a rename).
    explicit StagedFiles(QString stagingParent);

    // A later file for the same target replaces the earlier one. `access`: who may read the
    // placed file (OwnerOnly for a file that holds secrets: 0600 from its first byte).
    void add(const QString& targetPath, const QByteArray& data,
             FileAccess access = FileAccess::Default);
    // A file whose bytes are `size` bytes at `offset` of `sourceFile`, copied on commit (a
    // short source fails the commit).
    void addFromFile(const QString& targetPath, const QString& sourceFile, qint64 offset,
                     qint64 size, FileAccess access = FileAccess::Default);
    bool isEmpty() const { return files_.isEmpty(); }
    QStringList targets() const;

    // True when every file is in place; otherwise the previous files are back and `error`
    // says what failed.
    bool commit(QString* error = nullptr);

private:
    struct File {
        QString target;
        QByteArray data;
        QString source;  // when not empty: the bytes are in this file
        qint64 offset = 0;
        qint64 size = 0;
        FileAccess access = FileAccess::Default;
    };
    void put(File file);
    bool writeStaged(const File& file, const QString& path, QByteArray& buffer) const;
    QString stagingParent_;
    QList<File> files_;
    QHash<QString, qsizetype> indexOf_;  // target -> index in files_
};

// Removes the "stage-*" folders of `stagingParent` whose commit no longer runs (their lock
// file is free, or missing: a folder left by a process that ended); a folder whose commit
// runs, in this process or another on the same data root, stays. Returns how many went.
// Disk work: run it off the window's thread; `stop` (when given) ends it between folders.
int removeStaleStagingFolders(const QString& stagingParent,
                              const std::atomic<bool>* stop = nullptr);

}  // namespace vx::backup
