/*
 * Combines a lasting mark and a count of placements in progress into the one answer savers ask
 * for, and carries notices from one run to the next in a small text file. Both signals are
 * atomics, so threads may set and ask them without a lock. Adding a notice rewrites the whole
 * file; taking the notices empties it.
 */
#include "foundation/app/restored_files.h"

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"

#include <QFile>
#include <atomic>

namespace vx {
namespace {

constexpr qint64 kMaxNoticeBytes = 64 * 1024;

QString noticesFile() {
    return appFile(QStringLiteral("temp/RestoreNotes.txt"));
}

std::atomic<bool>& restoredMark() {
    static std::atomic<bool> mark{false};
    return mark;
}

// A count, so placements may overlap: with two objects alive, the end of one leaves 1 and
// filesRestored() stays true.
std::atomic<int>& placingCount() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

FilesBeingPlaced::FilesBeingPlaced() {
    ++placingCount();
}

FilesBeingPlaced::~FilesBeingPlaced() {
    --placingCount();
}

void markFilesRestored() {
    restoredMark().store(true);
}

bool filesRestored() {
    return restoredMark().load() || placingCount().load() > 0;
}

void clearFilesRestoredForTests() {
    restoredMark().store(false);
}

bool keepNoticeForNextStart(const QString& text) {
    const QString file = noticesFile();
    QByteArray bytes = readWholeFile(file, kMaxNoticeBytes).value_or(QByteArray());
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    // A line break inside the text would split it into two notices when it is read back.
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    bytes += line.toUtf8() + '\n';
    // Checked before the write, so a notice that does not fit leaves the earlier ones on disk.
    if (bytes.size() > kMaxNoticeBytes)
        return false;
    return writeFileAtomic(file, bytes);
}

QStringList takeNoticesOfLastRun() {
    const QString file = noticesFile();
    if (!QFile::exists(file))
        return {};
    const std::optional<QByteArray> bytes = readWholeFile(file, kMaxNoticeBytes);
    QFile::remove(file);
    QStringList out;
    if (!bytes)
        return out;
    for (const QByteArray& line : bytes->split('\n'))
        if (!line.trimmed().isEmpty())
            out << QString::fromUtf8(line);
    return out;
}

}  // namespace vx
