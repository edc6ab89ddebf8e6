#include "foundation/app/data_root_lock.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr std::array<RegisteredText, 1> kDataRootLockTexts{{
    {"SDataRootInUse", u"数据目录“%s”正由另一个运行中的控制台（进程 %d）使用，本次启动不再继续。"},
}};

QString lockText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kDataRootLockTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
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
    const QByteArray path = QFile::encodeName(dataRootLockFile(root));
    // O_CLOEXEC: a program the console starts (a restarted console, a helper) does not keep
    // the lock after the console ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return State::NoLock;
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int why = errno;
        ::close(fd);
        return why == EWOULDBLOCK ? State::InUse : State::NoLock;
    }
    fd_ = fd;
    // The holder's id, for the text of a second start; the lock holds without it.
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
    QFile f(dataRootLockFile(root));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = f.read(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QString dataRootInUseText(const QString& root, qint64 holder) {
    return delphiFormat(lockText("SDataRootInUse"), {QDir::toNativeSeparators(root), int(holder)});
}

std::span<const RegisteredText> dataRootLockTexts() {
    return kDataRootLockTexts;
}

}  // namespace vx
