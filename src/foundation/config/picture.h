#pragma once
// A picture property value: the picture's kind and the bytes of its file, kept as they were
// read so that saving writes them back unchanged. toImage() decodes the kinds Qt can read
// (bitmap, JPEG, icon, PNG); a metafile keeps its bytes but gives a null image.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <optional>

namespace vx {

class Picture {
public:
    enum class Kind { None, Bitmap, Jpeg, Icon, Png, Metafile };

    Picture() = default;
    Picture(Kind kind, QByteArray data);

    // Loads a picture file, the kind chosen by its extension (.bmp, .jpg/.jpeg, .ico, .png,
    // .wmf/.emf). Nullopt when the file is missing, of another kind, or cannot be decoded.
    static std::optional<Picture> loadFromFile(const QString& path);

    Kind kind() const { return kind_; }
    const QByteArray& data() const { return data_; }
    // A graphic is held (it may still be empty).
    bool hasGraphic() const { return kind_ != Kind::None; }
    // No graphic, or a graphic without content.
    bool isEmpty() const { return kind_ == Kind::None || data_.isEmpty(); }
    void clear() { *this = Picture(); }
    QImage toImage() const;

    // Class names of the kinds in the stream ("TBitmap", "TJPEGImage", "TIcon", "TPngImage",
    // "TMetafile"); empty for None.
    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(QStringView name);
    // The kind a picture file holds by its name's suffix ("png", "JPG", "wmf"...); nullopt
    // for a suffix of no picture kind.
    static std::optional<Kind> kindFromSuffix(const QString& suffix);

    // The payload of a picture record: the kind's name as a short string, then for bitmaps
    // and JPEG images a 4-byte length and the data, for the other kinds the file itself.
    QByteArray streamData() const;
    // Parses such a payload. An empty or unknown kind name gives a picture without graphic;
    // a length beyond the payload gives nullopt.
    static std::optional<Picture> fromStreamData(QByteArrayView payload);

    bool operator==(const Picture&) const = default;

private:
    Kind kind_ = Kind::None;
    QByteArray data_;
};

}  // namespace vx
