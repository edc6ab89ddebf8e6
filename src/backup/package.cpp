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


// The magic, the flags word and the head record that announces the end record.
QByteArray packageHeader(quint32 flags) {
    QByteArray out;
    appendU32(out, kPackageMagic);
    appendU32(out, flags);
    const QByteArray head(kPackageHeadRecord);
    appendU32(out, quint32(head.size()));
    out.append(head);
    appendU32(out, 0);
    return out;
}

// The end record of a package of `records` records and `length` bytes before it.
QByteArray packageEnd(quint32 records, qint64 length) {
    QByteArray data;
    appendU32(data, records);
    appendU32(data, quint32(length));
    const QByteArray name(kPackageEndRecord);
    QByteArray out;
    appendU32(out, quint32(name.size()));
    out.append(name);
    appendU32(out, quint32(data.size()));
    out.append(data);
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
    bool closed = false;    // the package began with the head record
    bool ended = false;     // its end record was read
    quint32 records = 0;    // the records handed on
    // Fewer than four bytes left is the normal end.
    for (; total - pos >= 4; ++recordIndex) {
        if (ended)
            return PackageFault::Incomplete;  // bytes after the end record
        const qint64 recordStart = pos;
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
        if (recordIndex == 0 && name == kPackageHeadRecord) {
            closed = true;
        } else if (name == kPackageEndRecord) {
            char data[8];
            if (!closed || *size != 8 || !readAt(pos, 8, data) ||
                qFromLittleEndian<quint32>(data) != records ||
                qFromLittleEndian<quint32>(data + 4) != quint32(recordStart))
                return PackageFault::Incomplete;
            ended = true;
        } else {
            onRecord(gbk::decode(name), pos, qint64(*size));
            ++records;
        }
        pos += *size;
    }
    // A package ends with its end record; one without any record (older consoles' too) was
    // cut after its flags word.
    if ((closed && (!ended || pos != total)) || recordIndex == 0)
        return PackageFault::Incomplete;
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
    ++records_;
    return true;
}

QByteArray PackageWriter::bytes() const {
    return bytes_ + packageEnd(records_, bytes_.size());
}

PackageStreamWriter::PackageStreamWriter(QIODevice& out, quint32 flags) : out_(out) {
    put(packageHeader(flags));
}

bool PackageStreamWriter::put(QByteArrayView bytes) {
    if (!writeFailed_ && out_.write(bytes.data(), bytes.size()) != bytes.size())
        writeFailed_ = true;
    if (!writeFailed_)
        written_ += bytes.size();
    return !writeFailed_;
}

bool PackageStreamWriter::add(const QString& name, QByteArrayView data) {
    const std::optional<QByteArray> head = recordHead(name, data.size());
    if (!head || !put(*head) || !put(data))
        return false;
    ++records_;
    return true;
}

bool PackageStreamWriter::finish() {
    return put(packageEnd(records_, written_));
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
