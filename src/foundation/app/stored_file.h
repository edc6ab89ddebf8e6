#pragma once
// The one rule for files the console loads and later saves again (plan trees, source
// catalogues, name lists): only a file that was read whole and did not parse (or is larger
// than such a file can be) is damaged. A file that could not be opened or read (no
// descriptors left, no rights, a folder in its place) is unreadable: it is not damaged, it
// stays where it is, and nothing is written over it on the strength of that read.
//
// A damaged file is never moved away before its replacement is in place: a copy is kept
// beside it ("<name>.damaged-<yyyyMMddHHmmss>") and the file itself stays until a save
// replaces it through a temporary file and a rename.

#include "foundation/app/unread_files.h"

#include <QByteArray>
#include <QString>

namespace vx {

struct StoredFileRead {
    enum class Status {
        Missing,     // no file of that name
        Unreadable,  // there, but it could not be opened or read: not damaged
        TooLarge,    // larger than the limit: damaged, not read
        Read,        // read whole: `bytes`
    };
    Status status = Status::Missing;
    QByteArray bytes;
    UnreadReason why = UnreadReason::ReadError;  // with Unreadable
};

// Missing only when the file's name is not there (a folder on its path that cannot be
// searched makes the file unreadable, not missing).
StoredFileRead readStoredFile(const QString& path, qint64 maxBytes);

// readStoredFile for a load of a file this run may save again: an unreadable file is held
// (unread_files.h: logged, told once, every save of it refused); a file read, missing or
// too large is let go.
StoredFileRead loadStoredFile(const QString& path, qint64 maxBytes);

// Keeps a copy of a damaged file beside it (a second name for the same bytes where the file
// system allows it, else a copy) and leaves the file where it is. A copy kept earlier with
// the same bytes is reused. Returns the copy's path; empty when none could be made.
QString keepCopyOfDamagedFile(const QString& path);

// For a data file a load found damaged or cut, whose defaults the console uses instead:
// keeps a copy (keepCopyOfDamagedFile) and tells the operator which file and where the copy
// is (refusedFileNotices()). Returns the copy's path.
QString keepAndTellDamagedFile(const QString& path);

}  // namespace vx
