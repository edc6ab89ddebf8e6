#include "backup/package.h"

#include "foundation/app/data_root.h"
#include "foundation/text/gbk_codec.h"

#include <QFile>
#include <QtEndian>

namespace vx::backup {
namespace {

void appendU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Reads a 32-bit word at `pos`; nothing when fewer than four bytes remain.
std::optional<quint32> u32At(QByteArrayView bytes, qsizetype pos) {
    if (pos < 0 || bytes.size() - pos < 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(bytes.data() + pos);
}

}  // namespace

PackageWriter::PackageWriter(quint32 flags) {
    appendU32(bytes_, kPackageMagic);
    appendU32(bytes_, flags);
}

bool PackageWriter::add(const QString& name, QByteArrayView data) {
    const QByteArray n = gbk::encode(name);
    if (n.isEmpty() || n.size() > kMaxStoredNameBytes || data.size() > 0xFFFFFFFFll)
        return false;
    appendU32(bytes_, quint32(n.size()));
    bytes_.append(n);
    appendU32(bytes_, quint32(data.size()));
    bytes_.append(data.data(), data.size());
    return true;
}

std::optional<quint32> packageFlags(QByteArrayView bytes) {
    const auto magic = u32At(bytes, 0);
    if (!magic || *magic != kPackageMagic)
        return std::nullopt;
    return u32At(bytes, 4);
}

PackageParse parsePackage(QByteArrayView bytes) {
    PackageParse r;
    const auto magic = u32At(bytes, 0);
    if (!magic) {
        r.fault = PackageFault::ShortHeader;
        return r;
    }
    if (*magic != kPackageMagic) {
        r.fault = PackageFault::BadMagic;
        return r;
    }
    const auto flags = u32At(bytes, 4);
    if (!flags) {
        r.fault = PackageFault::ShortHeader;
        return r;
    }
    Package p;
    p.flags = *flags;
    qsizetype pos = 8;
    // Fewer than four bytes left is the normal end.
    while (bytes.size() - pos >= 4) {
        const qsizetype index = p.records.size();
        const quint32 nameLen = *u32At(bytes, pos);
        pos += 4;
        if (nameLen > quint32(kMaxStoredNameBytes)) {
            r.fault = PackageFault::NameTooLong;
            r.recordIndex = index;
            return r;
        }
        if (bytes.size() - pos < qsizetype(nameLen)) {
            r.fault = PackageFault::Truncated;
            r.recordIndex = index;
            return r;
        }
        PackageRecord rec;
        rec.name = gbk::decode(bytes.sliced(pos, nameLen));
        pos += nameLen;
        const auto size = u32At(bytes, pos);
        if (!size || bytes.size() - (pos + 4) < qsizetype(*size)) {
            r.fault = PackageFault::Truncated;
            r.recordIndex = index;
            return r;
        }
        pos += 4;
        rec.data = bytes.sliced(pos, *size).toByteArray();
        pos += *size;
        p.records.append(std::move(rec));
    }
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
