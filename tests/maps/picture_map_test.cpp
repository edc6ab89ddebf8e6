// The picture map file, the map the console keeps per controller, and the checks every map
// picture passes before it is decoded.
#include "maps/map_fixtures.h"
#include "maps/picture_map.h"

#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

using namespace vx;
using namespace vx::maps;

namespace {

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

struct KindCase {
    const char* folder;
    Picture::Kind kind;
    const char* format;
    int tolerance;  // per channel: JPEG is lossy
};

const KindCase kKinds[] = {
    {"bmp", Picture::Kind::Bitmap, "BMP", 0},
    {"jpeg", Picture::Kind::Jpeg, "JPEG", 40},
    {"png", Picture::Kind::Png, "PNG", 0},
};

// Two buttons, one of them for a plan the fixtures' plan list does not hold.
void fillFixtureMap(MapMgr& map, const KindCase& k) {
    MapItem& a = map.maps.add();
    a.project = QStringLiteral("{6F1C9A52-1E0B-4C43-9C1D-2A6B1F0E7D11}");
    a.x = 5;
    a.y = 4;
    a.width = 75;
    a.height = 25;
    MapItem& b = map.maps.add();
    b.project = QStringLiteral("{00000000-0000-0000-0000-00000000DEAD}");
    b.x = 30;
    b.y = 20;
    b.width = 40;
    b.height = 30;
    map.picture = Picture(k.kind, encode(test::quadrantPicture(), k.format));
}

// A BMP header that claims a huge picture over a few bytes of data.
QByteArray hugeBitmapHeader(int width, int height) {
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(54 + 16, b.data() + 2);
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(width, b.data() + 18);
    qToLittleEndian<qint32>(height, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    return b + QByteArray(16, '\x7F');
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(PictureMapFile, CommittedFixturesOfEachPictureKindLoadAndSaveUnchanged) {
    // VX_WRITE_MAP_FIXTURES=1 writes the fixtures again (after a deliberate format change).
    const bool writeFixtures = qEnvironmentVariableIsSet("VX_WRITE_MAP_FIXTURES");
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.folder);
        const QString file = test::mapFixture(QStringLiteral("%1/VXMaps.dat").arg(QLatin1String(k.folder)));
        if (writeFixtures) {
            MapMgr made;
            fillFixtureMap(made, k);
            ASSERT_TRUE(made.saveToFile(file));
        }
        PictureMap map(file);
        ASSERT_EQ(map.map().maps.count(), 2);
        const MapItem& a = map.map().maps[0];
        EXPECT_EQ(a.project, QStringLiteral("{6F1C9A52-1E0B-4C43-9C1D-2A6B1F0E7D11}"));
        EXPECT_EQ(QRect(a.x, a.y, a.width, a.height), QRect(5, 4, 75, 25));
        const MapItem& b = map.map().maps[1];
        EXPECT_EQ(QRect(b.x, b.y, b.width, b.height), QRect(30, 20, 40, 30));
        EXPECT_EQ(map.map().picture.kind(), k.kind);
        EXPECT_TRUE(map.hasMap());

        const DecodedPicture decoded = decodeMapPicture(map.map().picture);
        ASSERT_FALSE(decoded.image.isNull()) << decoded.refusal.toStdString();
        EXPECT_EQ(decoded.image.size(), QSize(48, 32));
        EXPECT_TRUE(near(decoded.image.pixelColor(5, 5), Qt::red, k.tolerance));
        EXPECT_TRUE(near(decoded.image.pixelColor(40, 5), Qt::green, k.tolerance));
        EXPECT_TRUE(near(decoded.image.pixelColor(5, 28), Qt::blue, k.tolerance));
        EXPECT_TRUE(near(decoded.image.pixelColor(40, 28), Qt::white, k.tolerance));

        // Saving what was read writes the same bytes: nothing is lost or re-encoded.
        const auto original = readWholeFile(file);
        ASSERT_TRUE(original);
        EXPECT_EQ(map.map().saveToStream(), *original);
    }
}

TEST(PictureMapFile, HasMapWithButtonsOrAPictureOnly) {
    MapMgr map;
    EXPECT_FALSE(map.hasMap());
    map.maps.add();
    EXPECT_TRUE(map.hasMap());
    map.maps.clear();
    map.picture = Picture(Picture::Kind::Png, encode(test::quadrantPicture(), "PNG"));
    EXPECT_TRUE(map.hasMap());
    // A picture object without content is no map.
    map.picture = Picture(Picture::Kind::Png, QByteArray());
    EXPECT_FALSE(map.hasMap());
    // Nor is a picture that can never show: the map would count as present and show nothing.
    const struct {
        const char* what;
        Picture picture;
    } blank[] = {
        {"header claims 30000 × 30000", Picture(Picture::Kind::Bitmap, hugeBitmapHeader(30000, 30000))},
        {"metafile", Picture(Picture::Kind::Metafile, QByteArray("\xD7\xCD\xC6\x9A rest", 9))},
        {"not a picture", Picture(Picture::Kind::Jpeg, QByteArray("no jpeg here"))},
    };
    for (const auto& b : blank) {
        map.picture = b.picture;
        EXPECT_FALSE(map.hasMap()) << b.what;
        map.maps.add();  // buttons still make a map
        EXPECT_TRUE(map.hasMap()) << b.what;
        map.maps.clear();
    }
    map.picture = Picture(Picture::Kind::Png, encode(test::quadrantPicture(), "PNG"));
    EXPECT_TRUE(map.hasMap());
}

TEST(PictureMapFile, ReloadFollowsTheControllerFolder) {
    test::TempDataRoot root;
    const QString first = mapFileName(root.file(QStringLiteral("Config/11-22-33-44")));
    const QString second = mapFileName(root.file(QStringLiteral("Config/55-66-77-88")));
    EXPECT_TRUE(first.endsWith(QStringLiteral("Config/11-22-33-44/VXMaps.dat")));
    PictureMap map(first);
    EXPECT_FALSE(map.hasMap());  // missing file: empty, no complaint
    map.map().maps.add().project = QStringLiteral("{A}");
    ASSERT_TRUE(map.save());
    EXPECT_TRUE(QFile::exists(first));

    // Another controller without a map file: its map is empty, not the previous one.
    map.setFileName(second);
    EXPECT_FALSE(map.hasMap());
    map.setFileName(first);
    ASSERT_EQ(map.map().maps.count(), 1);

    // A damaged file gives an empty map and says so.
    root.write(QStringLiteral("Config/55-66-77-88/VXMaps.dat"), QByteArray("\xAA\x55\xFF\x00garbage", 11));
    map.setFileName(second);
    EXPECT_FALSE(map.hasMap());
    EXPECT_FALSE(map.reload());
}

// The stream of a map with one button and the given picture.
QByteArray mapStream(const Picture& picture) {
    MapMgr made;
    MapItem& item = made.maps.add();
    item.project = QStringLiteral("{B}");
    item.x = 9;
    item.y = 8;
    item.width = 70;
    item.height = 20;
    made.picture = picture;
    return made.saveToStream();
}

// Replaces the first `from` in `bytes` with `to` (same length).
QByteArray patched(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = bytes.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    if (at >= 0)
        bytes.replace(at, to.size(), to);
    return bytes;
}

TEST(PictureMapFile, ALoadThatFailsLeavesTheMapAsItWas) {
    const Picture png(Picture::Kind::Png, encode(test::quadrantPicture(), "PNG"));
    const Picture bmp(Picture::Kind::Bitmap, encode(test::quadrantPicture(), "BMP"));
    const QByteArray good = mapStream(png);
    QByteArray lengthBeyond = mapStream(bmp);
    {
        // The 4-byte length after the class name claims more than the record holds.
        const qsizetype at = lengthBeyond.indexOf("TBitmap") + 7;
        qToLittleEndian<qint32>(0x0FFFFFFF, lengthBeyond.data() + at);
    }
    const struct {
        const char* what;
        QByteArray stream;
    } cases[] = {
        {"picture header claims 30000 × 30000",
         mapStream(Picture(Picture::Kind::Bitmap, hugeBitmapHeader(30000, 30000)))},
        {"picture of an unknown class", patched(good, "TPngImage", "TXyzImage")},
        {"picture length beyond its record", lengthBeyond},
        {"picture that is no picture", mapStream(Picture(Picture::Kind::Jpeg, QByteArray("no jpeg here")))},
        // A known class whose body holds nothing (a bitmap's length is 0).
        {"empty bitmap", mapStream(Picture(Picture::Kind::Bitmap, QByteArray()))},
        {"empty JPEG image", mapStream(Picture(Picture::Kind::Jpeg, QByteArray()))},
        {"empty PNG image", mapStream(Picture(Picture::Kind::Png, QByteArray()))},
        {"empty icon", mapStream(Picture(Picture::Kind::Icon, QByteArray()))},
        {"empty metafile", mapStream(Picture(Picture::Kind::Metafile, QByteArray()))},
        {"file cut at 40 bytes", good.left(40)},
        {"file cut before the picture ends", good.left(good.size() - 30)},
        {"wrong signature", patched(good, QByteArray("\xAA\x55\xFF\x00", 4), QByteArray("\xAB\x55\xFF\x00", 4))},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapMgr map;
        MapItem& before = map.maps.add();
        before.project = QStringLiteral("{A}");
        before.x = 1;
        before.y = 2;
        before.width = 3;
        before.height = 4;
        map.picture = png;
        map.setTag(5);
        EXPECT_FALSE(map.loadFromStream(c.stream));
        ASSERT_EQ(map.maps.count(), 1);
        EXPECT_EQ(map.maps[0].project, QStringLiteral("{A}"));
        EXPECT_EQ(QRect(map.maps[0].x, map.maps[0].y, map.maps[0].width, map.maps[0].height), QRect(1, 2, 3, 4));
        EXPECT_EQ(map.picture, png);
        EXPECT_EQ(map.tag(), 5);
    }

    // Sound streams are taken whole; a metafile is kept (it shows empty).
    const Picture metafile(Picture::Kind::Metafile, QByteArray("\xD7\xCD\xC6\x9A rest", 9));
    for (const Picture& picture : {bmp, metafile, Picture()}) {
        MapMgr map;
        map.maps.add().project = QStringLiteral("{A}");
        map.maps.add();
        map.picture = png;
        ASSERT_TRUE(map.loadFromStream(mapStream(picture)));
        ASSERT_EQ(map.maps.count(), 1);
        EXPECT_EQ(map.maps[0].project, QStringLiteral("{B}"));
        EXPECT_EQ(map.picture, picture);
        EXPECT_EQ(map.saveToStream(), mapStream(picture));
    }

    // The console's map: reading a damaged file again keeps what was shown.
    test::TempDataRoot root;
    const QString file = mapFileName(root.file(QStringLiteral("Config/11-22-33-44")));
    root.write(QStringLiteral("Config/11-22-33-44/VXMaps.dat"), good);
    PictureMap held(file);
    ASSERT_EQ(held.map().maps.count(), 1);
    root.write(QStringLiteral("Config/11-22-33-44/VXMaps.dat"), good.left(40));
    EXPECT_FALSE(held.reload());
    ASSERT_EQ(held.map().maps.count(), 1);
    EXPECT_EQ(held.map().maps[0].width, 70);
    EXPECT_EQ(held.map().picture, png);
}

// A map file that cannot be read is told to the operator and a copy of its bytes is kept
// beside it before anything can write the empty map in its place.
TEST(PictureMapFile, ADamagedMapFileIsToldAndKeptBeforeASaveReplacesIt) {
    test::TempDataRoot root;
    refusedFileNotices().takeNotes();
    const Picture png(Picture::Kind::Png, encode(test::quadrantPicture(), "PNG"));
    const QByteArray cut = mapStream(png).left(40);
    root.write(QStringLiteral("Config/11-22-33-44/VXMaps.dat"), cut);
    const QString file = mapFileName(root.file(QStringLiteral("Config/11-22-33-44")));

    PictureMap map(file);
    EXPECT_FALSE(map.hasMap());
    const QStringList notes = refusedFileNotices().takeNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QDir::toNativeSeparators(file))) << notes[0].toStdString();
    const QStringList copies = QDir(QFileInfo(file).absolutePath())
                                   .entryList({QStringLiteral("VXMaps.dat.damaged-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = QFileInfo(file).absoluteDir().filePath(copies[0]);
    EXPECT_TRUE(notes[0].contains(QDir::toNativeSeparators(copy))) << notes[0].toStdString();

    // The design dialog's OK writes the map the operator made; the damaged bytes stay kept.
    map.map().maps.add().project = QStringLiteral("{C}");
    ASSERT_TRUE(map.save());
    EXPECT_EQ(readWholeFile(copy), cut);
}

TEST(MapPictures, UntrustedPicturesAreCheckedBeforeDecoding) {
    const QByteArray png = encode(test::quadrantPicture(), "PNG");
    PictureLimits small;
    small.maxSide = 40;
    PictureLimits tinyFile;
    tinyFile.maxBytes = 100;
    struct Case {
        const char* what;
        Picture picture;
        PictureLimits limits;
        bool shown;
        const char* reasonHas;  // part of the refusal (English or Chinese not assumed: key text)
    };
    const Case cases[] = {
        {"plain png", Picture(Picture::Kind::Png, png), {}, true, ""},
        {"empty picture", Picture(), {}, false, ""},
        {"metafile", Picture(Picture::Kind::Metafile, QByteArray("\xD7\xCD\xC6\x9A rest", 9)), {}, false, "x"},
        {"wider than the side limit", Picture(Picture::Kind::Png, png), small, false, "48"},
        {"file above the byte limit", Picture(Picture::Kind::Png, png), tinyFile, false, "x"},
        {"header claims 17000 × 10 (side)", Picture(Picture::Kind::Bitmap, hugeBitmapHeader(17000, 10)), {}, false, "17000"},
        {"header claims 9000 × 9000 (pixel count)", Picture(Picture::Kind::Bitmap, hugeBitmapHeader(9000, 9000)), {}, false, "9000"},
        {"not a picture", Picture(Picture::Kind::Jpeg, QByteArray("no jpeg here")), {}, false, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedPicture d = decodeMapPicture(c.picture, c.limits);
        EXPECT_EQ(!d.image.isNull(), c.shown);
        if (*c.reasonHas) {
            EXPECT_FALSE(d.refusal.isEmpty());
        }
        if (*c.reasonHas && QByteArray(c.reasonHas) != "x") {
            EXPECT_TRUE(d.refusal.contains(QLatin1String(c.reasonHas))) << d.refusal.toStdString();
        }
    }
}

// A black RGBA PNG of the given size, deflated row by row (no full-size buffer is made).
QByteArray blackRgbaPng(int width, int height) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&out](const char* type, const QByteArray& data) {
        char be[4];
        qToBigEndian(quint32(data.size()), be);
        out.append(be, 4);
        const QByteArray body = QByteArray(type, 4) + data;
        out += body;
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                   uInt(body.size()))),
                     be);
        out.append(be, 4);
    };
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8;   // bits per channel
    header[9] = 6;   // RGBA
    chunk("IHDR", header);
    z_stream z{};
    deflateInit(&z, 6);
    const QByteArray row(1 + qsizetype(width) * 4, '\0');  // filter 0, black pixels
    QByteArray compressed;
    char buffer[1 << 16];
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            compressed.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    chunk("IDAT", compressed);
    chunk("IEND", QByteArray());
    return out;
}

// Pictures up to the console's pixel limit (64 Mpx) decode whole; one beyond it is refused
// with its size.
TEST(MapPictures, PicturesUpToThePixelLimitAreShown) {
    const struct {
        int width, height;
        bool shown;
    } cases[] = {
        {6000, 6000, true},
        {8000, 8000, true},
        {16000, 4000, true},
        {8001, 8000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const DecodedPicture d =
            decodeMapPicture(Picture(Picture::Kind::Png, blackRgbaPng(c.width, c.height)));
        EXPECT_EQ(d.image.size(), c.shown ? QSize(c.width, c.height) : QSize(0, 0));
        if (c.shown)
            EXPECT_TRUE(d.refusal.isEmpty()) << d.refusal.toStdString();
        else
            EXPECT_TRUE(d.refusal.contains(QStringLiteral("8001"))) << d.refusal.toStdString();
    }
}

TEST(MapPictures, ChosenFilesOfKindsThatCannotBeShownAreRefusedWithAReason) {
    test::TempDataRoot root;
    root.write(QStringLiteral("a.png"), encode(test::quadrantPicture(), "PNG"));
    root.write(QStringLiteral("b.wmf"), QByteArray("\xD7\xCD\xC6\x9A", 4));
    root.write(QStringLiteral("c.txt"), QByteArray("text"));
    root.write(QStringLiteral("d.bmp"), hugeBitmapHeader(100000, 100000));
    root.write(QStringLiteral("e.jpg"), QByteArray());
    QString why;
    const auto ok = loadMapPictureFile(root.file(QStringLiteral("a.png")), &why);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->kind(), Picture::Kind::Png);
    for (const char* name : {"b.wmf", "c.txt", "d.bmp", "e.jpg", "missing.png"}) {
        SCOPED_TRACE(name);
        why.clear();
        EXPECT_FALSE(loadMapPictureFile(root.file(QLatin1String(name)), &why));
        EXPECT_FALSE(why.isEmpty());
    }
}

}  // namespace
