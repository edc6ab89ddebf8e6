#pragma once
// The picture map of a controller: one background picture with buttons placed on it, each
// button running one system plan. It is stored as "VXMaps.dat" in the device folder: the
// configuration file form (signature, then the component stream of TVXMapMgr with its
// collection "Maps" and its picture "Picture").
//
// Pictures come from files an operator chose or from map files copied between consoles, so
// they are untrusted: their size and their dimensions are checked before anything decodes
// them, and a metafile (which cannot be drawn here) is shown empty and logged.

#include "foundation/config/component_reader.h"
#include "foundation/config/data_collection.h"
#include "foundation/config/data_component.h"
#include "foundation/config/picture.h"

#include <QImage>
#include <QString>
#include <optional>
#include <memory>

namespace vx::maps {

// One button on the map.
class MapItem : public DataCollectionItem {
public:
    QString project;  // the braced Guid of the plan the button runs
    int x = 0;        // left edge in picture pixels (unscaled)
    int y = 0;        // top edge in picture pixels (unscaled)
    int width = 0;    // button size in screen pixels (never scaled)
    int height = 0;

    QString streamClassName() const override { return QStringLiteral("TVXMapItem"); }
    void declareProperties(PropertyTable& table) override;
};

using MapItems = DataCollection<MapItem>;

class MapMgr : public DataComponent {
public:
    MapItems maps;    // in creation order
    Picture picture;  // may be empty

    QString streamClassName() const override { return QStringLiteral("TVXMapMgr"); }
    void declareProperties(PropertyTable& table) override;

    // Read a map file or stream into a fresh map and take it only when all of it is sound.
    // A missing, truncated or broken file, a picture of a class this console does not know
    // or whose record does not parse or holds no bytes, or a picture refused by the checks of
    // decodeMapPicture (by its header: nothing is decoded here) leaves this map exactly as it
    // was and returns false. A metafile is kept (it shows empty). These hide the general
    // readers of DataComponent, so every reader of a map gets them.
    bool loadFromFile(const QString& fileName);
    bool loadFromStream(QByteArrayView stream);

    // At least one button, or a picture that can be shown (a picture that does not decode, or
    // is beyond the limits, shows nothing and does not make a map).
    bool hasMap() const;
    void clear();

private:
    void readPictureRecord(ComponentReader& r);

    // Set while reading when the picture record is not one this console can keep.
    bool pictureRecordBad_ = false;
    // Whether the picture last looked at decodes, by its bytes' identity, so that asking often
    // decodes once.
    mutable const char* checkedData_ = nullptr;
    mutable qsizetype checkedSize_ = -1;
    mutable Picture::Kind checkedKind_ = Picture::Kind::None;
    mutable bool checkedShows_ = false;

protected:
    std::unique_ptr<DataComponent> makeBlank() const override {
        return std::make_unique<MapMgr>();
    }
};

// "VXMaps.dat" in the given device folder.
QString mapFileName(const QString& deviceFolder);

// The map the main window keeps for the current controller.
// A map file holds the map's picture (bounded by PictureLimits) and its items.
inline constexpr qint64 kMaxMapFileBytes = qint64{256} * 1024 * 1024;

class PictureMap {
public:
    // Reads `fileName` when it exists.
    explicit PictureMap(QString fileName);

    const QString& fileName() const { return fileName_; }
    // Another controller's folder: its own map, read at once.
    void setFileName(const QString& fileName);

    MapMgr& map() { return map_; }
    const MapMgr& map() const { return map_; }
    bool hasMap() const { return map_.hasMap(); }

    // Reads the file again. The map belongs to the controller: a missing file gives an
    // empty map; a damaged one leaves the map as it was, keeps a copy of the file beside it
    // and tells the operator (false); an unreadable one is told and never written over.
    // Another controller's folder starts from an empty map, so a damaged file there never
    // shows the previous controller's map.
    bool reload();
    // Writes the file (its folder is created); false when it could not be written.
    bool save() const;

private:
    QString fileName_;
    MapMgr map_;
};

// --- Untrusted pictures ----------------------------------------------------------------------

struct PictureLimits {
    qint64 maxBytes = qint64{32} * 1024 * 1024;
    int maxSide = 16384;
    qint64 maxPixels = qint64{64} * 1000 * 1000;
};

struct DecodedPicture {
    QImage image;    // null when nothing can be shown
    QString refusal; // why not (empty for an empty picture or a decoded one)
};

// Decodes a map picture after checking its byte size and its dimensions (read from the
// picture's header) against the limits. A metafile, an oversized picture or one that does
// not decode gives a null image with the reason, which is also logged.
DecodedPicture decodeMapPicture(const Picture& picture, const PictureLimits& limits = {});

// The kind of picture a file an operator chose holds, by its name (.bmp, .jpg/.jpeg, .png,
// .ico); nullopt with the reason for any other (a metafile, an unknown kind).
std::optional<Picture::Kind> mapPictureKindOf(const QString& path, QString* why);
// Loads a picture file an operator chose under the same checks, decoding it once (`decoded`,
// when given, gets the picture as it shows). Nullopt with the reason when it cannot be used.
// It reads and decodes up to 64 million pixels: a window runs it on a worker.
std::optional<Picture> loadMapPictureFile(const QString& path, QString* why,
                                          const PictureLimits& limits = {},
                                          QImage* decoded = nullptr);

}  // namespace vx::maps
