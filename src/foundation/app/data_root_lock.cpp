#include "foundation/app/data_root_lock.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr std::array<TranslatedText, 5> kDataRootLockTexts{{
    {"SDataRootInUse", u"数据目录“%s”正由另一个运行中的控制台（进程 %d）使用，本次启动不再继续。",
     "The data folder \"%s\" is in use by another console that is running (process %d); this "
     "start ends."},
    {"SDataRootLockRefused", u"无法锁定数据目录“%s”：%s。本次启动不再继续。",
     "The data folder \"%s\" cannot be locked: %s. This start ends."},
    {"SDataRootLockNotFile", u"“console.lock”不是普通文件（而是链接、文件夹、管道或设备）",
     "\"console.lock\" is not a regular file (it is a link, a folder, a pipe or a device)"},
    {"SDataRootLockNoRights", u"没有打开“console.lock”的权限（它可能属于另一个系统用户）",
     "no rights to open \"console.lock\" (it may belong to another system user)"},
    {"SDataRootReadOnly", u"数据目录“%s”位于只读存储上：本次运行中的任何更改都无法保存。",
     "The data folder \"%s\" is on a read-only mount: nothing changed in this run can be "
     "saved."},
}};

QString lockText(const char* name) {
    static std::once_flag registered;
    return tableText(kDataRootLockTexts, registered, name);
}

}  // namespace

QString dataRootLockFile(const QString& root) {
    return QDir(root).filePath(QStringLiteral("console.lock"));
}

DataRootLock::~DataRootLock() {
    release();
}

DataRootLock::State DataRootLock::take(const QString& root) {
    release();
    refusal_ = 0;
    auto refused = [this](int why) {
        refusal_ = why;
        return State::Refused;
    };
    const QByteArray path = QFile::encodeName(dataRootLockFile(root));
    // O_CLOEXEC: a program the console starts (a restarted console, a helper) does not keep
    // the lock after the console ends. O_NOFOLLOW: a link in the lock's place is refused,
    // never followed; O_NONBLOCK: a pipe there cannot hold the start.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | kFlags, 0600);
    if (fd < 0 && errno == EROFS) {
        // A read-only mount: the lock of a console that runs on it from a writable view still
        // counts.
        fd = ::open(path.constData(), O_RDONLY | kFlags);
        if (fd < 0)
            return errno == ENOENT ? State::ReadOnly : refused(errno == ELOOP ? kNotAFile : errno);
    }
    if (fd < 0)
        return refused(errno == ELOOP || errno == EISDIR || errno == ENXIO ? kNotAFile : errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISREG(st.st_mode) ? errno : kNotAFile;
        ::close(fd);
        return refused(why);
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int why = errno;
        ::close(fd);
        return why == EWOULDBLOCK ? State::InUse : refused(why);
    }
    fd_ = fd;
    if ((::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDONLY)
        return State::ReadOnly;
    // The holder's id, for the text of a second start; the lock holds without it. The file
    // is the console's own (a regular file, not reached through a link).
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
    return State::Held;
}

void DataRootLock::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

qint64 DataRootLock::holderOf(const QString& root) {
    const int fd = ::open(QFile::encodeName(dataRootLockFile(root)).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    char buffer[32] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    bool ok = false;
    const qint64 pid = QByteArray(buffer, n > 0 ? qsizetype(n) : 0).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QString dataRootInUseText(const QString& root, qint64 holder) {
    return delphiFormat(lockText("SDataRootInUse"), {QDir::toNativeSeparators(root), int(holder)});
}

QString dataRootLockRefusedText(const QString& root, int why) {
    QString reason;
    if (why == DataRootLock::kNotAFile)
        reason = lockText("SDataRootLockNotFile");
    else if (why == EACCES || why == EPERM)
        reason = lockText("SDataRootLockNoRights");
    else
        reason = QString::fromLocal8Bit(::strerror(why));
    return delphiFormat(lockText("SDataRootLockRefused"), {QDir::toNativeSeparators(root), reason});
}

QString dataRootReadOnlyText(const QString& root) {
    return delphiFormat(lockText("SDataRootReadOnly"), {QDir::toNativeSeparators(root)});
}

std::span<const TranslatedText> dataRootLockTexts() {
    return kDataRootLockTexts;
}

}  // namespace vx
