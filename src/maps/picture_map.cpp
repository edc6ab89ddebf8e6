#include "maps/picture_map.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/config/property_table.h"
#include "foundation/delphi/format_text.h"
#include "maps/map_texts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace vx::maps {

void MapItem::declareProperties(PropertyTable& t) {
    t.add(QStringLiteral("Project"), project);
    t.add(QStringLiteral("X"), x);
    t.add(QStringLiteral("Y"), y);
    t.add(QStringLiteral("Width"), width);
    t.add(QStringLiteral("Height"), height);
}

void MapMgr::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    t.add(QStringLiteral("Maps"), maps);
    t.add(QStringLiteral("Picture"), picture);
}

bool MapMgr::hasMap() const {
    if (!maps.isEmpty())
        return true;
    if (picture.isEmpty())
        return false;
    const QByteArray& data = picture.data();
    if (data.constData() != checkedData_ || data.size() != checkedSize_ ||
        picture.kind() != checkedKind_) {
        checkedShows_ = !decodeMapPicture(picture).image.isNull();
        checkedData_ = data.constData();
        checkedSize_ = data.size();
        checkedKind_ = picture.kind();
    }
    return checkedShows_;
}

void MapMgr::clear() {
    maps.clear();
    picture.clear();
}

QString mapFileName(const QString& deviceFolder) {
    return QDir(deviceFolder).filePath(QStringLiteral("VXMaps.dat"));
}

PictureMap::PictureMap(QString fileName) : fileName_(std::move(fileName)) {
    reload();
}

void PictureMap::setFileName(const QString& fileName) {
    fileName_ = fileName;
    reload();
}

bool PictureMap::reload() {
    map_.clear();
    if (fileName_.isEmpty() || !QFileInfo::exists(fileName_))
        return true;
    if (map_.loadFromFile(fileName_))
        return true;
    map_.clear();
    debugLog(QStringLiteral("Map"), QStringLiteral("The map file does not load: ") + fileName_);
    return false;
}

bool PictureMap::save() const {
    return map_.saveToFile(fileName_);
}

// --- Untrusted pictures ----------------------------------------------------------------------

namespace {

const char* qtFormatOf(Picture::Kind kind) {
    switch (kind) {
        case Picture::Kind::Bitmap:
            return "BMP";
        case Picture::Kind::Jpeg:
            return "JPEG";
        case Picture::Kind::Icon:
            return "ICO";
        case Picture::Kind::Png:
            return "PNG";
        case Picture::Kind::None:
        case Picture::Kind::Metafile:
            break;
    }
    return nullptr;
}

QString tooLargeText() {
    return mapText("SMapPictureTooLarge");
}

DecodedPicture refused(const QString& why) {
    debugLog(QStringLiteral("Map"), QStringLiteral("Map picture not shown: ") + why);
    return DecodedPicture{QImage(), why};
}

}  // namespace

DecodedPicture decodeMapPicture(const Picture& picture, const PictureLimits& limits) {
    if (picture.isEmpty())
        return {};
    if (picture.kind() == Picture::Kind::Metafile)
        return refused(mapText("SMapPictureMetafile"));
    const char* format = qtFormatOf(picture.kind());
    if (!format)
        return refused(mapText("SMapPictureUnreadable"));
    if (picture.data().size() > limits.maxBytes)
        return refused(tooLargeText());
    QByteArray data = picture.data();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refused(mapText("SMapPictureUnreadable"));
    if (size.width() > limits.maxSide || size.height() > limits.maxSide ||
        qint64{size.width()} * size.height() > limits.maxPixels)
        return refused(delphiFormat(mapText("SMapPictureTooBig"), {size.width(), size.height()}));
    QImage image = reader.read();
    if (image.isNull() || image.size() != size)
        return refused(mapText("SMapPictureUnreadable"));
    return DecodedPicture{std::move(image), QString()};
}

std::optional<Picture> loadMapPictureFile(const QString& path, QString* why,
                                          const PictureLimits& limits) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    Picture::Kind kind = Picture::Kind::None;
    if (suffix == u"bmp")
        kind = Picture::Kind::Bitmap;
    else if (suffix == u"jpg" || suffix == u"jpeg")
        kind = Picture::Kind::Jpeg;
    else if (suffix == u"png")
        kind = Picture::Kind::Png;
    else if (suffix == u"ico")
        kind = Picture::Kind::Icon;
    else if (suffix == u"wmf" || suffix == u"emf") {
        *why = mapText("SMapPictureMetafile");
        return std::nullopt;
    } else {
        *why = mapText("SMapPictureUnreadable");
        return std::nullopt;
    }
    if (QFileInfo(path).size() > limits.maxBytes) {
        *why = tooLargeText();
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = readWholeFile(path, limits.maxBytes);
    if (!bytes || bytes->isEmpty()) {
        *why = mapText("SMapPictureUnreadable");
        return std::nullopt;
    }
    Picture picture(kind, std::move(*bytes));
    const DecodedPicture decoded = decodeMapPicture(picture, limits);
    if (decoded.image.isNull()) {
        *why = decoded.refusal;
        return std::nullopt;
    }
    return picture;
}

}  // namespace vx::maps
