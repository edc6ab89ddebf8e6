/*
 * Reads a whole file under a size limit and sorts the outcome into four states, so that a failed
 * read is not taken for damage. loadStoredFile adds the bookkeeping: an unreadable file is held
 * against later saves, and the other outcomes release it. For a file its caller found damaged, the
 * second half keeps a copy beside it, reusing one with equal bytes, and tells the operator.
 */
#include "foundation/app/stored_file.h"

#include "foundation/app/data_file_gate.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/refused_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace vx {

namespace {

// Whether two files hold the same bytes (read in steps; false when either cannot be read).
bool sameStoredBytes(const QString& a, const QString& b) {
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kStep = 64 * 1024;
    for (qint64 left = fa.size(); left > 0;) {
        const QByteArray x = fa.read(kStep);
        const QByteArray y = fb.read(kStep);
        // An empty read with bytes still left means an error or a file that shrank; without this
        // test, two such reads would compare equal and the loop would not end.
        if (x.isEmpty() || x != y)
            return false;
        left -= x.size();
    }
    return true;
}

}  // namespace

StoredFileRead readStoredFile(const QString& path, qint64 maxBytes) {
    StoredFileRead r;
    auto unreadable = [&r](int error) {
        r.status = StoredFileRead::Status::Unreadable;
        r.why = unreadReasonOf(error);
        return r;
    };
    // Only LeadsOut is settled here. With another refusal the stat and open below run and find the
    // reason themselves.
    if (const std::optional<UnreadReason> refused = dataFileRefusal(path);
        refused == UnreadReason::LeadsOut) {
        r.status = StoredFileRead::Status::Unreadable;
        r.why = *refused;
        return r;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // Only a name that is not there is missing; a folder that cannot be searched or a
        // failing disk hides a file that may well be there.
        if (errno == ENOENT || errno == ENOTDIR || path.isEmpty())
            return r;
        return unreadable(errno);
    }
    // EISDIR stands for pipes and devices too, since unreadReasonOf() turns it into NotAFile.
    if (!S_ISREG(st.st_mode))
        return unreadable(EISDIR);
    if (st.st_size > maxBytes) {
        r.status = StoredFileRead::Status::TooLarge;
        return r;
    }
    // Comes after the stat, so a file that is not there is still Missing, and one over the limit
    // still TooLarge, under an injected failure.
    if (const int injected = injectedReadFailure(path); injected != 0)
        return unreadable(injected);
    // The name may have come to mean something else since the stat: O_NONBLOCK keeps the open from
    // waiting for a pipe's writer, and O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return unreadable(errno);
    QByteArray data;
    constexpr qint64 kStep = 64 * 1024;
    for (;;) {
        // Asks for up to one byte past the limit, so growth after the stat shows. With maxBytes
        // 100000 the steps are 65536 and 34465 bytes; a full second step makes 100001 and ends as
        // TooLarge. At exactly the limit, want is still 1, so a read of 0 can only be the end of
        // the file.
        const qint64 want = std::min(kStep, maxBytes + 1 - data.size());
        const qsizetype at = data.size();
        data.resize(at + want);
        const ssize_t n = ::read(fd, data.data() + at, static_cast<std::size_t>(want));
        // A signal interrupted the read before it gave bytes: the room just added is taken back
        // and the same step tried again.
        if (n < 0 && errno == EINTR) {
            data.truncate(at);
            continue;
        }
        if (n < 0) {
            // Saved first because close() may change errno.
            const int error = errno;
            ::close(fd);
            return unreadable(error);
        }
        data.truncate(at + n);
        if (data.size() > maxBytes) {
            ::close(fd);
            r.status = StoredFileRead::Status::TooLarge;  // it grew while being read
            return r;
        }
        if (n == 0)
            break;
    }
    ::close(fd);
    r.status = StoredFileRead::Status::Read;
    r.bytes = std::move(data);
    return r;
}

StoredFileRead loadStoredFile(const QString& path, qint64 maxBytes) {
    StoredFileRead r = readStoredFile(path, maxBytes);
    if (r.status == StoredFileRead::Status::Unreadable)
        noteUnreadFile(path, r.why);
    else
        noteFileRead(path);
    return r;
}

QString keepCopyOfDamagedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    const QDir folder = info.absoluteDir();
    // Repeated loads of the same damaged file find the first copy here and do not pile up new
    // ones. Hidden is needed for files whose name starts with a dot.
    for (const QString& earlier :
         folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString candidate = folder.filePath(earlier);
        if (sameStoredBytes(path, candidate))
            return candidate;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = folder.filePath(prefix + stamp);
    // A second copy within the same second gets "-1", then "-2", up to "-99". If all are taken,
    // the link and the copy below both fail on the existing name, so no earlier copy is
    // overwritten.
    for (int i = 1; QFileInfo::exists(target) && i < 100; ++i)
        target = folder.filePath(prefix + stamp + u'-' + QString::number(i));
    // A second name for the same bytes: the saves that replace the file do so by a rename,
    // so the copy keeps what the damaged file held.
    bool kept =
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0;
    // Reached when the file system has no hard links or refuses this one.
    if (!kept)
        kept = QFile::copy(path, target);
    if (!kept) {
        debugLog(QStringLiteral("File"),
                 QStringLiteral("cannot keep a copy of damaged file %1").arg(path));
        return {};
    }
    debugLog(QStringLiteral("File"),
             QStringLiteral("damaged file %1 kept as %2; it stays until a save replaces it")
                 .arg(path, target));
    return target;
}

QString keepAndTellDamagedFile(const QString& path) {
    const QString copy = keepCopyOfDamagedFile(path);
    // Told once for the same bytes, however often it is loaded again.
    const std::optional<RefusedFile> told = refusedFileNotices().refusedThisRun(path);
    // Silent only when this run's notice has limit 0 and names this very copy. Damaged bytes that
    // differ get another copy and so another notice; when no copy could be made, each call tells
    // it.
    if (!told || told->limitBytes != 0 || told->keptAs != copy || copy.isEmpty())
        refusedFileNotices().add({path, copy, 0});
    return copy;
}

}  // namespace vx
