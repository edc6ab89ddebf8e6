/*
 * Loads, checks and saves the picture map, and decodes its picture within size limits. A load
 * reads the stream into a fresh MapMgr, whose picture record reader flags what it cannot accept,
 * and the result replaces the current map only when all checks pass. PictureMap ties a map to its
 * file and tells a missing file from an unreadable or a damaged one. Pictures from a map and
 * pictures chosen from disk go through the same checks before any pixel is decoded.
 */
#include "maps/picture_map.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/stored_file.h"
#include "foundation/config/component_reader.h"
#include "foundation/config/component_writer.h"
#include "foundation/config/property_table.h"
#include "foundation/delphi/format_text.h"
#include "maps/map_texts.h"

#include <QBuffer>
#include <algorithm>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace vx::maps {

namespace {
// Declared ahead because loadFromStream() needs it; the unnamed namespace further down is the same
// one, so its definition there matches.
QString mapPictureRefusal(const Picture& picture, const PictureLimits& limits);
}  // namespace

// The quoted names identify the values in stored maps, so renaming one cuts off the maps already
// saved.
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
    // The picture record as every picture property writes it, read here so that a class
    // this console does not know or a payload that does not parse fails the load instead of
    // quietly giving an empty picture.
    t.addDefined(
         QStringLiteral("Picture.Data"),
         [this](ComponentWriter& w) { w.writeBinary(picture.streamData()); },
         [this](ComponentReader& r) { readPictureRecord(r); })
        .storedWhen([this] { return picture.hasGraphic(); });
}

// Leaves its verdict in pictureRecordBad_, which loadFromStream() tests once the whole component
// is read.
void MapMgr::readPictureRecord(ComponentReader& r) {
    const ValueTag tag = r.readTag();
    if (tag != ValueTag::vaBinary) {
        // The tag is already consumed, so its value must be skipped too, or the reader would stand
        // in the middle of it.
        r.skipValue(tag);
        pictureRecordBad_ = true;
        return;
    }
    const QByteArray payload = r.readBinaryPayload();
    // The payload starts with the length of the class name. The cast keeps lengths above 127 from
    // turning negative where char is signed.
    const int nameLength = payload.isEmpty() ? 0 : static_cast<unsigned char>(payload[0]);
    // With a first byte of 7 the name is bytes 1 to 7 and the payload needs at least 8 bytes; a
    // shorter one is left to fromStreamData().
    if (nameLength > 0 && 1 + nameLength <= payload.size() &&
        !Picture::kindFromName(QString::fromUtf8(payload.mid(1, nameLength)))) {
        pictureRecordBad_ = true;
        return;
    }
    std::optional<Picture> read = Picture::fromStreamData(payload);
    // A known class with nothing in it is no picture either: it would replace the map's
    // picture with an empty one.
    if (!read || (read->hasGraphic() && read->data().isEmpty())) {
        pictureRecordBad_ = true;
        return;
    }
    picture = std::move(*read);
}

bool MapMgr::loadFromFile(const QString& fileName) {
    const auto bytes = readWholeFile(fileName, kMaxMapFileBytes);
    return bytes && loadFromStream(*bytes);
}

// All or nothing: every check runs on a fresh map, so a refused stream leaves this one as it was.
bool MapMgr::loadFromStream(QByteArrayView stream) {
    MapMgr fresh;
    if (!fresh.DataComponent::loadFromStream(stream) || fresh.pictureRecordBad_)
        return false;
    // Metafiles are let through, since the check refuses them all and the map's items would be
    // lost with the picture; decodeMapPicture() then declines to show it. For other kinds only the
    // size and format are checked here, not the pixels.
    if (!fresh.picture.isEmpty() && fresh.picture.kind() != Picture::Kind::Metafile) {
        const QString refusal = mapPictureRefusal(fresh.picture, PictureLimits{});
        if (!refusal.isEmpty()) {
            debugLog(QStringLiteral("Map"), QStringLiteral("Map not loaded, its picture is refused: ") + refusal);
            return false;
        }
    }
    setTag(fresh.tag());
    maps = std::move(fresh.maps);
    picture = std::move(fresh.picture);
    return true;
}

// Items alone make a map. Without items the picture must really decode, so a map with nothing but
// a metafile counts as none.
bool MapMgr::hasMap() const {
    if (!maps.isEmpty())
        return true;
    if (picture.isEmpty())
        return false;
    const QByteArray& data = picture.data();
    // Decoding is costly, so the last answer is kept and the picture is decoded again when the
    // address, size or kind of its data differs.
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

// The map is cleared first because reload() keeps the old one when the new file is unreadable or
// damaged, and the former file's map would then stand under the new name.
void PictureMap::setFileName(const QString& fileName) {
    fileName_ = fileName;
    map_.clear();
    reload();
}

// True also for an empty name or a missing file: both simply mean an empty map. False means that a
// file is there but gave no map.
bool PictureMap::reload() {
    if (fileName_.isEmpty()) {
        map_.clear();
        return true;
    }
    // An unreadable file (no rights, a folder or a pipe in its place) is told by the load and
    // no save writes over it.
    const StoredFileRead read = loadStoredFile(fileName_, kMaxMapFileBytes);
    switch (read.status) {
        case StoredFileRead::Status::Missing:
            map_.clear();
            return true;
        case StoredFileRead::Status::Unreadable:
            return false;
        case StoredFileRead::Status::Read:
            if (map_.loadFromStream(read.bytes))
                return true;
            break;
        case StoredFileRead::Status::TooLarge:
            break;
    }
    // Damaged: a copy is kept before any save can write the empty map in its place, and the
    // operator is told (no box: a reload also follows a reconnection).
    debugLog(QStringLiteral("Map"), QStringLiteral("The map file does not load: ") + fileName_);
    const QString copy = keepCopyOfDamagedFile(fileName_);
    refusedFileNotices().addNote(delphiFormat(
        mapText("SMapFileDamaged"),
        {QDir::toNativeSeparators(fileName_), QDir::toNativeSeparators(copy)}));
    return false;
}

bool PictureMap::save() const {
    return map_.saveToFile(fileName_);
}

// --- Untrusted pictures ----------------------------------------------------------------------

namespace {

// Null for the kinds that are not decoded; refusalBeforeDecoding() turns that into a refusal.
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

// The checks made before anything is decoded, on a reader positioned on the picture's
// bytes: the reason when it is refused, else empty.
QString refusalBeforeDecoding(const Picture& picture, const PictureLimits& limits,
                              QImageReader& reader) {
    // Asked before the format look-up, which has no format for metafiles either and would give the
    // less exact reason.
    if (picture.kind() == Picture::Kind::Metafile)
        return mapText("SMapPictureMetafile");
    if (!qtFormatOf(picture.kind()))
        return mapText("SMapPictureUnreadable");
    if (picture.data().size() > limits.maxBytes)
        return tooLargeText();
    reader.setFormat(qtFormatOf(picture.kind()));
    // size() tells the size before any rotation. With the transform on, a 4000 × 3000 photo turned
    // by its orientation tag would come out as 3000 × 4000 and fail the size comparison in
    // decodeMapPicture().
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return mapText("SMapPictureUnreadable");
    // The product is taken in 64 bits: 65536 × 65536 is 2^32, which an int cannot hold.
    if (size.width() > limits.maxSide || size.height() > limits.maxSide ||
        qint64{size.width()} * size.height() > limits.maxPixels)
        return delphiFormat(mapText("SMapPictureTooBig"), {size.width(), size.height()});
    return QString();
}

QString mapPictureRefusal(const Picture& picture, const PictureLimits& limits) {
    // QBuffer wants a non-const array, hence the local copy, which shares its bytes with the
    // picture. It is declared before the buffer and the reader because both use it until they are
    // destroyed.
    QByteArray data = picture.data();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return refusalBeforeDecoding(picture, limits, reader);
}

}  // namespace

// A null image has two meanings: with an empty refusal there was no picture at all, with a text
// the picture was refused.
DecodedPicture decodeMapPicture(const Picture& picture, const PictureLimits& limits) {
    if (picture.isEmpty())
        return {};
    QByteArray data = picture.data();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QString refusal = refusalBeforeDecoding(picture, limits, reader);
    if (!refusal.isEmpty())
        return refused(refusal);
    // Kept for the comparison after reading. The limit set next counts in units of 2^20 bytes,
    // rounded up: 64,000,000 pixels × 8 bytes are 488.3 units, so 489.
    const QSize size = reader.size();
    // The reader's own memory limit follows the pixel limit (up to 8 bytes a pixel, as a
    // 16-bit picture decodes), so every picture within the limits is read.
    reader.setAllocationLimit(int(std::min<qint64>(
        std::numeric_limits<int>::max(), (limits.maxPixels * 8 + (1 << 20) - 1) >> 20)));
    QImage image = reader.read();
    // An image of another size than announced is refused as well, because the limits were checked
    // against the announced one.
    if (image.isNull() || image.size() != size)
        return refused(mapText("SMapPictureUnreadable"));
    return DecodedPicture{std::move(image), QString()};
}

// Goes by the file name's suffix alone and does not open the file. The reason is written only on
// failure, so why must not be null.
std::optional<Picture::Kind> mapPictureKindOf(const QString& path, QString* why) {
    const std::optional<Picture::Kind> kind = Picture::kindFromSuffix(QFileInfo(path).suffix());
    if (kind && *kind != Picture::Kind::Metafile)
        return kind;
    *why = kind ? mapText("SMapPictureMetafile") : mapText("SMapPictureUnreadable");
    return std::nullopt;
}

std::optional<Picture> loadMapPictureFile(const QString& path, QString* why,
                                          const PictureLimits& limits, QImage* decodedImage) {
    const std::optional<Picture::Kind> kind = mapPictureKindOf(path, why);
    if (!kind)
        return std::nullopt;
    // Asked first so that a large file gets its own reason. A missing file has size 0 here and
    // fails at the read below.
    if (QFileInfo(path).size() > limits.maxBytes) {
        *why = tooLargeText();
        return std::nullopt;
    }
    // The limit is passed again because the file may have grown since its size was asked.
    std::optional<QByteArray> bytes = readWholeFile(path, limits.maxBytes);
    if (!bytes || bytes->isEmpty()) {
        *why = mapText("SMapPictureUnreadable");
        return std::nullopt;
    }
    Picture picture(*kind, std::move(*bytes));
    // Decoded before it is accepted, so a file with a fitting suffix but unusable contents never
    // becomes the map's picture.
    DecodedPicture decoded = decodeMapPicture(picture, limits);
    if (decoded.image.isNull()) {
        *why = decoded.refusal;
        return std::nullopt;
    }
    // Hands over the image already decoded, which spares a caller that shows it a second decoding;
    // null when only the picture is wanted.
    if (decodedImage)
        *decodedImage = std::move(decoded.image);
    return picture;
}

}  // namespace vx::maps
