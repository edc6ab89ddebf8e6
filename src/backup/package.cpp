#include "backup/package.h"

#include "foundation/app/data_root.h"
#include "foundation/text/gbk_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace vx::backup {
namespace {

void appendU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}


QByteArray packageHeader(quint32 flags) {
    QByteArray out;
    appendU32(out, kPackageMagic);
    appendU32(out, flags);
    return out;
}

// A record's bytes before its data: name length, name and data size; nothing for a name
// whose GBK form is empty or too long, or data too large for the size word.
std::optional<QByteArray> recordHead(const QString& name, qsizetype dataSize) {
    const QByteArray n = gbk::encode(name);
    if (n.isEmpty() || n.size() > kMaxStoredNameBytes || dataSize > 0xFFFFFFFFll)
        return std::nullopt;
    QByteArray head;
    head.reserve(n.size() + 8);
    appendU32(head, quint32(n.size()));
    head.append(n);
    appendU32(head, quint32(dataSize));
    return head;
}

// Walks the records of a package of `total` bytes, reading through `readAt(pos, n, out)`
// (false: unreadable), and hands each record's name, data offset and size to `onRecord`.
// Any fault ends the walk; the caller drops what it was handed before a fault.
template <typename ReadAt, typename OnRecord>
PackageFault walkPackage(qint64 total, ReadAt readAt, quint32& flags, qsizetype& recordIndex,
                         OnRecord onRecord) {
    bool unreadable = false;
    auto u32At = [&](qint64 pos) -> std::optional<quint32> {
        char w[4];
        if (total - pos < 4)
            return std::nullopt;
        if (!readAt(pos, 4, w)) {
            unreadable = true;
            return std::nullopt;
        }
        return qFromLittleEndian<quint32>(w);
    };
    const auto magic = u32At(0);
    if (!magic)
        return unreadable ? PackageFault::Unreadable : PackageFault::ShortHeader;
    if (*magic != kPackageMagic)
        return PackageFault::BadMagic;
    const auto flagsWord = u32At(4);
    if (!flagsWord)
        return unreadable ? PackageFault::Unreadable : PackageFault::ShortHeader;
    flags = *flagsWord;
    qint64 pos = 8;
    recordIndex = 0;
    // Fewer than four bytes left is the normal end.
    for (; total - pos >= 4; ++recordIndex) {
        const auto nameLen = u32At(pos);
        if (!nameLen)
            return PackageFault::Unreadable;
        pos += 4;
        if (*nameLen > quint32(kMaxStoredNameBytes))
            return PackageFault::NameTooLong;
        if (total - pos < qint64(*nameLen))
            return PackageFault::Truncated;
        QByteArray name(*nameLen, Qt::Uninitialized);
        if (!readAt(pos, *nameLen, name.data()))
            return PackageFault::Unreadable;
        pos += *nameLen;
        const auto size = u32At(pos);
        if (unreadable)
            return PackageFault::Unreadable;
        if (!size || total - (pos + 4) < qint64(*size))
            return PackageFault::Truncated;
        pos += 4;
        onRecord(gbk::decode(name), pos, qint64(*size));
        pos += *size;
    }
    recordIndex = -1;
    return PackageFault::None;
}

}  // namespace

PackageWriter::PackageWriter(quint32 flags) : bytes_(packageHeader(flags)) {}

bool PackageWriter::add(const QString& name, QByteArrayView data) {
    const std::optional<QByteArray> head = recordHead(name, data.size());
    if (!head)
        return false;
    bytes_.append(*head);
    bytes_.append(data.data(), data.size());
    return true;
}

PackageStreamWriter::PackageStreamWriter(QIODevice& out, quint32 flags) : out_(out) {
    put(packageHeader(flags));
}

bool PackageStreamWriter::put(QByteArrayView bytes) {
    if (!writeFailed_ && out_.write(bytes.data(), bytes.size()) != bytes.size())
        writeFailed_ = true;
    return !writeFailed_;
}

bool PackageStreamWriter::add(const QString& name, QByteArrayView data) {
    const std::optional<QByteArray> head = recordHead(name, data.size());
    return head && put(*head) && put(data);
}

std::optional<quint32> packageFlags(QByteArrayView bytes) {
    if (bytes.size() < 8 || qFromLittleEndian<quint32>(bytes.data()) != kPackageMagic)
        return std::nullopt;
    return qFromLittleEndian<quint32>(bytes.data() + 4);
}

PackageParse parsePackage(QByteArrayView bytes) {
    PackageParse r;
    Package p;
    auto readAt = [&](qint64 pos, qint64 n, char* out) {
        memcpy(out, bytes.data() + pos, size_t(n));
        return true;
    };
    r.fault = walkPackage(bytes.size(), readAt, p.flags, r.recordIndex,
                          [&](const QString& name, qint64 offset, qint64 size) {
                              p.records.append({name, bytes.sliced(offset, size).toByteArray()});
                          });
    if (r.fault == PackageFault::None)
        r.package = std::move(p);
    return r;
}

PackageParse readPackageFile(const QString& path) {
    PackageParse r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.fault = PackageFault::Unreadable;
        return r;
    }
    if (f.size() > kMaxPackageBytes) {
        r.fault = PackageFault::TooLarge;
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.size() != f.size()) {
        r.fault = PackageFault::Unreadable;
        return r;
    }
    return parsePackage(bytes);
}

PackageIndexRead readPackageIndex(const QString& path) {
    PackageIndexRead r;
    QFile f(path);
    // Unbuffered: the record heads are a few bytes each between large data.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        r.fault = PackageFault::Unreadable;
        return r;
    }
    PackageIndex index;
    index.file = QFileInfo(path).absoluteFilePath();
    auto readAt = [&](qint64 pos, qint64 n, char* out) {
        return f.seek(pos) && f.read(out, n) == n;
    };
    r.fault = walkPackage(f.size(), readAt, index.flags, r.recordIndex,
                          [&](const QString& name, qint64 offset, qint64 size) {
                              index.entries.append({name, offset, size});
                          });
    if (r.fault == PackageFault::None)
        r.index = std::move(index);
    return r;
}

std::optional<QByteArray> PackageIndex::read(const PackageEntry& entry, qint64 maxBytes) const {
    if (entry.size > maxBytes)
        return std::nullopt;
    QFile f(file);
    QByteArray data(entry.size, Qt::Uninitialized);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !f.seek(entry.offset) ||
        f.read(data.data(), entry.size) != entry.size)
        return std::nullopt;
    return data;
}

std::optional<quint32> readPackageFileFlags(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return packageFlags(f.read(8));
}

bool isPackageBareName(const QString& name) {
    return isBareName(name) && !name.contains(u'|') && name.trimmed() == name;
}

}  // namespace vx::backup
