#pragma once
// Whole-file reads and writes. Writes go through a temporary file and a rename, so a failed
// save never loses the previous file, and are durable: the bytes reach the disk before the
// rename and the rename reaches it before the save reports success, so a power cut right
// after a save leaves either the previous file or the whole new one, never an empty or
// partial file under the real name.

#include "foundation/app/unread_files.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDevice;

namespace vx {

// Who may read a written file. OwnerOnly (mode 0600) is for every file that holds a secret
// (device passwords, accounts); the mode is set before the first byte is written, and a file
// that existed with wider rights is replaced by one with these.
enum class FileAccess { Default, OwnerOnly };

// Creates the file's folder with all missing parents, then writes `data` atomically. A file a
// load of this run found unreadable is not replaced (unread_files.h): false, and the refusal
// is logged and told.
bool writeFileAtomic(const QString& path, const QByteArray& data,
                     FileAccess access = FileAccess::Default);

// Tests only: every write that writeFileAtomic or commitDurably makes of a file in `folder`
// (or below it) fails with `error` (an errno, ENOSPC for a full disk) before the file is
// touched, as a full or read-only disk makes it fail; 0 lets writes there succeed again.
void injectWriteFailureForTests(const QString& folder, int error);

// The durable steps, for writers that cannot hand over the whole file at once (a package
// streamed into a QSaveFile, a set of files staged and renamed together).
// Flushes what was written to `file` (its buffer, then the system's cache) to the disk. False
// when either step fails (a full disk, an I/O error).
bool flushToDisk(QFileDevice& file);
// Makes the entries of `folder` (files created, renamed or removed in it) reach the disk.
bool syncFolder(const QString& folder);
// Makes everything written to the file system that holds `path` reach the disk: for many
// files written in one go, where one call costs far less than one per file.
bool syncFileSystemOf(const QString& path);
// Makes `folder` with any missing parents; the entries of the folders made reach the disk.
bool makeFolderDurably(const QString& folder);

// A file written under a temporary name beside its target and put in its place by a rename
// (commitDurably), so the target holds either its previous bytes or all of the new ones. The
// temporary name carries the console's mark, which no operator file has: it is hidden and
// ends in ".vxsave-" and six random letters and digits (".Setting.ini.vxsave-Ab3xYz"), so
// that only such files are ever taken for the remains of a save. The temporary file takes the
// rights of the file it replaces (new files: the process's default). A temporary that was
// neither committed nor cancelled goes with the object.
class SaveFile : public QFile {
public:
    explicit SaveFile(const QString& target);
    ~SaveFile() override;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // The file the save replaces, and the temporary file written (empty when none is open).
    const QString& target() const { return target_; }
    const QString& temporaryName() const { return temporary_; }
    // Creates the temporary file and opens it for writing (WriteOnly, maybe Unbuffered);
    // false when it cannot be made.
    bool open(OpenMode mode) override;
    // Narrows the open temporary file to its owner (mode 0600), before anything is written.
    bool setOwnerOnly();
    // Drops what was written: the temporary goes, the target stays as it was.
    void cancelWriting();

private:
    friend bool commitDurably(SaveFile& file);
    QString target_;
    QString temporary_;
    bool committed_ = false;
};

// Whether `name` (a bare file name) is a temporary of a SaveFile.
bool isSaveTemporaryName(const QString& name);

// Flushes an open SaveFile to the disk, puts it in place and syncs its folder. On a failure
// before the rename the previous file stays as it was; a file held unread (as above) is not
// replaced.
bool commitDurably(SaveFile& file);

// The whole file, or nullopt when it cannot be opened or is no regular file (a folder, a
// pipe, a device: never waited on). Files larger than `maxBytes` are
// refused (nullopt) so a damaged or hostile file cannot exhaust memory. The buffer holds
// what the file holds, not `maxBytes`.
std::optional<QByteArray> readWholeFile(const QString& path,
                                        qint64 maxBytes = qint64{256} * 1024 * 1024);

// Removes the temporary files that saves killed before their rename left below `root`
// (regular files whose names carry the mark of SaveFile; nothing else, whatever its name
// looks like), walking at most `maxDepth` folders down and `maxEntries` entries, following no
// link. Run at start, once the data root is held. Returns the paths removed (the caller
// tells them: removedSaveTemporariesText in refused_files.h).
QStringList removeStaleSaveTemporaries(const QString& root, int maxDepth = 6,
                                       int maxEntries = 50000);

// Moves a damaged file aside as "<name>.damaged-<yyyyMMddHHmmss>" so that the next save does
// not overwrite it; returns the new path, or an empty text when the move failed.
QString keepDamagedFileAside(const QString& path);

// Settings and list files (INI files, scrambled or plain, and the console's small lists)
// hold a few hundred kilobytes at most; a larger one is damaged or planted.
inline constexpr qint64 kMaxSettingsFileBytes = qint64{8} * 1024 * 1024;

struct SettingsFileRead {
    enum class Status { Ok, Missing, Unreadable, Refused };
    Status status = Status::Missing;
    QByteArray bytes;  // with Ok
    QString keptAs;    // with Refused: where the file was moved (empty when it could not be)
    UnreadReason why = UnreadReason::ReadError;  // with Unreadable
    bool ok() const { return status == Status::Ok; }
};

// Reads a settings or list file. Missing only when the name is not there (a folder on the
// path that cannot be searched makes it unreadable). A file larger than `maxBytes` is not read: it is moved aside
// (keepDamagedFileAside), logged and reported through refusedFileNotices(), so that neither
// this read nor a later save touches its content.
SettingsFileRead readSettingsFile(const QString& path, qint64 maxBytes = kMaxSettingsFileBytes);

// Refuses a settings file whose content turned out unusable after reading (a scrambled file
// that does not decode or inflates beyond the limit): moves it aside and reports it as
// above. Returns where it went.
QString refuseSettingsFile(const QString& path, qint64 maxBytes = kMaxSettingsFileBytes);

}  // namespace vx
