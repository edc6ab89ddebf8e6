/*
 * Keeps a picture as its encoded bytes plus a kind, and decodes them only when an image is asked
 * for. Files get their kind from the suffix, stream payloads from a class name at their start. One
 * table links kinds, class names and Qt formats, so reading, writing and decoding agree.
 */
#include "foundation/config/picture.h"

#include "foundation/app/file_io.h"

#include <QFileInfo>
#include <QtEndian>
#include <array>

namespace vx {
namespace {

struct KindInfo {
    Picture::Kind kind;
    const char* className;
    const char* qtFormat;  // nullptr: Qt cannot decode it
};

// The class names are written into streams and must not change. Kind::None has no entry, so
// infoOf() returns nullptr for it.
constexpr std::array<KindInfo, 5> kKinds{{
    {Picture::Kind::Bitmap, "TBitmap", "BMP"},
    {Picture::Kind::Jpeg, "TJPEGImage", "JPEG"},
    {Picture::Kind::Icon, "TIcon", "ICO"},
    {Picture::Kind::Png, "TPngImage", "PNG"},
    {Picture::Kind::Metafile, "TMetafile", nullptr},
}};

const KindInfo* infoOf(Picture::Kind kind) {
    for (const KindInfo& k : kKinds) {
        if (k.kind == kind)
            return &k;
    }
    return nullptr;
}

// Decides for both streamData() and fromStreamData() whether a 4-byte length precedes the picture
// bytes; the two must agree.
bool hasLengthPrefix(Picture::Kind kind) {
    return kind == Picture::Kind::Bitmap || kind == Picture::Kind::Jpeg;
}

// Picture files larger than this are refused.
constexpr qint64 kMaxPictureFile = qint64{64} * 1024 * 1024;

}  // namespace

std::optional<Picture::Kind> Picture::kindFromSuffix(const QString& suffix) {
    const QString s = suffix.toLower();
    if (s == u"bmp")
        return Kind::Bitmap;
    if (s == u"jpg" || s == u"jpeg")
        return Kind::Jpeg;
    if (s == u"ico")
        return Kind::Icon;
    if (s == u"png")
        return Kind::Png;
    if (s == u"wmf" || s == u"emf")
        return Kind::Metafile;
    return std::nullopt;
}

Picture::Picture(Kind kind, QByteArray data) : kind_(kind), data_(std::move(data)) {
    if (kind_ == Kind::None)
        data_.clear();
}

std::optional<Picture> Picture::loadFromFile(const QString& path) {
    const auto kind = Picture::kindFromSuffix(QFileInfo(path).suffix());
    if (!kind)
        return std::nullopt;
    auto bytes = readWholeFile(path, kMaxPictureFile);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    Picture p(*kind, std::move(*bytes));
    // A trial decode rejects files whose content does not match the suffix. Metafiles have no Qt
    // format and are accepted undecoded.
    if (infoOf(*kind)->qtFormat && p.toImage().isNull())
        return std::nullopt;
    return p;
}

QImage Picture::toImage() const {
    const KindInfo* info = infoOf(kind_);
    if (!info || !info->qtFormat || data_.isEmpty())
        return {};
    return QImage::fromData(data_, info->qtFormat);
}

QString Picture::kindName(Kind kind) {
    const KindInfo* info = infoOf(kind);
    return info ? QString::fromLatin1(info->className) : QString();
}

std::optional<Picture::Kind> Picture::kindFromName(QStringView name) {
    for (const KindInfo& k : kKinds) {
        if (name.compare(QLatin1StringView(k.className), Qt::CaseInsensitive) == 0)
            return k.kind;
    }
    return std::nullopt;
}

// A PNG is written as the byte 9, "TPngImage" and the data. An empty picture becomes a single zero
// byte, which fromStreamData() turns back into an empty picture.
QByteArray Picture::streamData() const {
    QByteArray out;
    const QByteArray name = kindName(kind_).toLatin1();
    out.append(static_cast<char>(name.size()));
    out.append(name);
    if (hasLengthPrefix(kind_)) {
        char buf[4];
        qToLittleEndian(static_cast<qint32>(data_.size()), buf);
        out.append(buf, 4);
    }
    out.append(data_);
    return out;
}

std::optional<Picture> Picture::fromStreamData(QByteArrayView payload) {
    if (payload.isEmpty())
        return std::nullopt;
    // Read as unsigned so that lengths above 127 do not turn negative.
    const int nameLength = static_cast<unsigned char>(payload[0]);
    if (1 + nameLength > payload.size())
        return std::nullopt;
    const QString name = QString::fromUtf8(payload.sliced(1, nameLength));
    QByteArrayView rest = payload.sliced(1 + nameLength);
    const auto kind = kindFromName(name);
    // An unknown class name yields an empty picture, whereas nullopt is kept for a malformed
    // payload.
    if (!kind)
        return Picture();
    if (hasLengthPrefix(*kind)) {
        if (rest.size() < 4)
            return std::nullopt;
        const qint32 n = qFromLittleEndian<qint32>(rest.data());
        // With 10 bytes left, a length of 6 is the largest accepted; bytes beyond the stated
        // length are ignored.
        if (n < 0 || n > rest.size() - 4)
            return std::nullopt;
        return Picture(*kind, rest.sliced(4, n).toByteArray());
    }
    return Picture(*kind, rest.toByteArray());
}

}  // namespace vx
