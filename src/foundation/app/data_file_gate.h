#pragma once
// The gate every file of the data root passes before the console opens it, to read it, to
// write it or as a database: it must be a regular file (or not be there yet), and every link
// on its way, the file itself included, must lead to a place inside the data root. A link
// leading out of the root or to nothing is refused, so nothing of the console is read from
// or written to a place outside it; a folder, pipe or device in the file's place is refused
// before it is opened, so nothing waits on it. A path that is not below the data root by its
// letters (an export or import the operator chose) is not asked about.

#include "foundation/app/unread_files.h"

#include <QString>
#include <optional>

namespace vx {

// Why `path` may not be opened (LeadsOut or NotAFile); nullopt when it may (also when it is
// not there yet and would be made inside the root).
std::optional<UnreadReason> dataFileRefusal(const QString& path);

// For a database file (an SQLite file with its journal beside it): the file and the journal,
// write-ahead log and shared-memory files SQLite makes beside it must each pass the gate.
// Nullopt when the database may be opened (or made).
std::optional<UnreadReason> databaseFileRefusal(const QString& path);

}  // namespace vx
