/*
 * Judges a path from the file system alone, without opening it, and returns the reason it must not
 * be opened. The database check applies the plain check to the file and then to the names SQLite
 * puts beside it, stopping at the first refusal.
 */
#include "foundation/app/data_file_gate.h"

#include "foundation/app/data_root.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vx {

std::optional<UnreadReason> dataFileRefusal(const QString& path) {
    if (!staysInsideDataRoot(path))
        return UnreadReason::LeadsOut;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;  // not there (or unreadable: the reader says so)
    if (!S_ISREG(st.st_mode))
        return UnreadReason::NotAFile;
    return std::nullopt;
}

std::optional<UnreadReason> databaseFileRefusal(const QString& path) {
    if (const std::optional<UnreadReason> why = dataFileRefusal(path))
        return why;
    // SQLite puts its journal beside the file the link leads to.
    QStringList bases{path};
    // For a link a.db to b.db, both a.db-wal and b.db-wal are checked; a missing file resolves to
    // an empty path and adds nothing.
    if (const QString real = QFileInfo(path).canonicalFilePath(); !real.isEmpty() && real != path)
        bases << real;
    for (const QString& base : bases) {
        for (const char* companion : {"-journal", "-wal", "-shm"}) {
            if (const std::optional<UnreadReason> why =
                    dataFileRefusal(base + QLatin1String(companion)))
                return why;
        }
    }
    return std::nullopt;
}

}  // namespace vx
