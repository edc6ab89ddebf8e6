#include "foundation/app/stored_file.h"

#include "foundation/app/debug_log.h"

#include <unistd.h>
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
        if (x.isEmpty() || x != y)
            return false;
        left -= x.size();
    }
    return true;
}

}  // namespace

StoredFileRead readStoredFile(const QString& path, qint64 maxBytes) {
    StoredFileRead r;
    const QFileInfo info(path);
    if (!info.exists())
        return r;
    if (!info.isFile()) {
        r.status = StoredFileRead::Status::Unreadable;
        return r;
    }
    if (info.size() > maxBytes) {
        r.status = StoredFileRead::Status::TooLarge;
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.status = StoredFileRead::Status::Unreadable;
        return r;
    }
    QByteArray data;
    constexpr qint64 kStep = 64 * 1024;
    for (;;) {
        const qint64 want = std::min(kStep, maxBytes + 1 - data.size());
        const qsizetype at = data.size();
        data.resize(at + want);
        const qint64 n = f.read(data.data() + at, want);
        if (n < 0) {
            r.status = StoredFileRead::Status::Unreadable;
            return r;
        }
        data.truncate(at + n);
        if (data.size() > maxBytes) {
            r.status = StoredFileRead::Status::TooLarge;  // it grew while being read
            return r;
        }
        if (n == 0)
            break;
    }
    r.status = StoredFileRead::Status::Read;
    r.bytes = std::move(data);
    return r;
}

QString keepCopyOfDamagedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    const QDir folder = info.absoluteDir();
    for (const QString& earlier :
         folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString candidate = folder.filePath(earlier);
        if (sameStoredBytes(path, candidate))
            return candidate;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = folder.filePath(prefix + stamp);
    for (int i = 1; QFileInfo::exists(target) && i < 100; ++i)
        target = folder.filePath(prefix + stamp + u'-' + QString::number(i));
    // A second name for the same bytes: the saves that replace the file do so by a rename,
    // so the copy keeps what the damaged file held.
    bool kept =
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0;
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

}  // namespace vx
