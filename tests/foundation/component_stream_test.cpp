/*
 * Exercises saving and loading objects as a binary property stream: a signature, TPF0, a class and
 * an object name, then records of property name, value tag and value, closed by end marks. Tests
 * either round-trip a sample object or build a stream byte by byte with StreamBytes and load it.
 * SampleConfig uses the plain form and WrappedConfig the same bytes under an XOR key. The later
 * tests cover files on disk, assignment between classes, and collection items.
 */
#include "foundation/config/component_stream.h"
#include "foundation/config/scramble_keys.h"
#include "foundation/config/xor_filter.h"
#include "foundation/delphi/extended_float.h"
#include "foundation/text/gbk_codec.h"

#include "foundation/sample_components.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

using namespace vx;
using namespace vx::test;

namespace {

// Encodes a 3 by 2 red image in memory. The result of save is not looked at here; the picture test
// asserts that the bytes are not empty before it uses them.
QByteArray imageBytes(const char* format) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

// Gives the ten bytes that follow a vaExtended tag, without the tag itself.
QByteArray extendedBytes(double v) {
    const Extended80 e = doubleToExtended(v);
    return QByteArray(reinterpret_cast<const char*>(e.data()), 10);
}

// Sets values that differ from the defaults and stress the format: -40000 does not fit 16 bits, 1
// << 40 does not fit 32, and the texts mix ASCII with Chinese.
SampleConfig filledSample() {
    SampleConfig c;
    c.setTag(42);
    c.enabled = true;
    c.port = -40000;
    c.big = qint64{1} << 40;
    c.openTime = 45000.75;
    c.remoteIP = QStringLiteral("大屏 192.168.1.9");
    // The empty last line checks that a list keeps its trailing empty entry.
    c.lines = {QStringLiteral("a=1"), QStringLiteral("通道=2"), QString()};
    c.logo = Picture(Picture::Kind::Png, imageBytes("PNG"));
    c.mode = Mode::cmTCP;
    c.weekDays = 0b1000'0010;  // 1 and 7
    c.colours = 0b101;
    // Each add() appends another item, so this makes two: one named admin, and one with group 3
    // and the default name.
    c.items.add().userName = QStringLiteral("admin");
    c.items.add().group = 3;
    // The explicit length is needed because the data starts with a NUL, where a C string would
    // end.
    c.blob = QByteArray("\x00\x01\x02\xFF", 4);
    return c;
}

void expectSameProperties(const SampleConfig& a, const SampleConfig& b) {
    EXPECT_EQ(a.tag(), b.tag());
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.big, b.big);
    EXPECT_EQ(a.openTime, b.openTime);
    EXPECT_EQ(a.remoteIP, b.remoteIP);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.logo, b.logo);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.weekDays, b.weekDays);
    EXPECT_EQ(a.colours, b.colours);
    // A fatal assertion leaves this helper at once, so the loop below cannot index past the
    // shorter collection. The calling test still carries on.
    ASSERT_EQ(a.items.count(), b.items.count());
    for (int i = 0; i < a.items.count(); ++i) {
        EXPECT_EQ(a.items[i].userName, b.items[i].userName);
        EXPECT_EQ(a.items[i].group, b.items[i].group);
    }
    EXPECT_EQ(a.blob, b.blob);
}

// A one-property stream: header, one record, end.
QByteArray oneRecord(QByteArrayView name, std::initializer_list<int> valueBytes,
                     QByteArrayView tail = {}) {
    StreamBytes s;
    // The name goes out as a length byte and text, then valueBytes, which must start with the
    // value tag if the record has one. The tail carries payload that is easier to give as a byte
    // array.
    s.header().shortString(name).bytes(valueBytes).raw(tail);
    return s.end().data();
}

}  // namespace

TEST(ComponentStream, RoundTripsEveryPropertyKind) {
    const SampleConfig original = filledSample();
    SampleConfig loaded;
    ASSERT_TRUE(loaded.loadFromStream(original.saveToStream()));
    expectSameProperties(original, loaded);
    // The loaded hook runs once for a good stream; the broken-stream test expects no call after a
    // failure.
    EXPECT_EQ(loaded.loadedCalls, 1);
    EXPECT_FALSE(loaded.logo.toImage().isNull());
}

TEST(ComponentStream, WritesTheExactLayout) {
    WrappedConfig c;
    c.enabled = true;
    c.port = 5000;
    c.note = QStringLiteral("ab");
    // A true boolean is the bare tag 9. 5000 is 0x1388, stored low byte first after the 16-bit tag
    // 3. The note is tag 6, a length of 2 and the text.
    StreamBytes expected;
    expected.header("TWrappedConfig")
        .shortString("Enabled")
        .byte(9)
        .shortString("Port")
        .bytes({3, 0x88, 0x13})
        .shortString("Note")
        .bytes({6, 2, 'a', 'b'})
        .end();
    // The XOR covers the entire stream, signature included, so a wrapped file does not start with
    // AA.
    EXPECT_EQ(c.saveToStream(), xorBytes(expected.data(), keys::kComponentFileXor));
    EXPECT_EQ(static_cast<unsigned char>(c.saveToStream()[0]), 0xAA ^ keys::kComponentFileXor);
}

TEST(ComponentStream, IntegersUseTheSmallestTag) {
    struct Case {
        qint64 value;
        QByteArray bytes;
    };
    // Ranges are signed, so 127 still fits the one-byte form while 128 needs two bytes. 2147483648
    // is one past the 32-bit range and takes the 64-bit tag 0x13 with eight bytes.
    const Case cases[] = {
        {0, QByteArray("\x02\x00", 2)},
        {127, QByteArray("\x02\x7F", 2)},
        {-128, QByteArray("\x02\x80", 2)},
        {128, QByteArray("\x03\x80\x00", 3)},
        {-32768, QByteArray("\x03\x00\x80", 3)},
        {32768, QByteArray("\x04\x00\x80\x00\x00", 5)},
        {-2147483648LL, QByteArray("\x04\x00\x00\x00\x80", 5)},
        {2147483648LL, QByteArray("\x13\x00\x00\x00\x80\x00\x00\x00\x00", 9)},
    };
    for (const Case& c : cases) {
        ComponentWriter w;
        w.writeInteger(c.value);
        EXPECT_EQ(w.bytes(), c.bytes) << c.value;
        ComponentReader r(w.bytes());
        EXPECT_EQ(r.readIntegerValue(), c.value);
    }
}

TEST(ComponentStream, TextTagFollowsContent) {
    struct Case {
        QString text;
        ValueTag tag;
    };
    // ASCII text uses vaString up to 255 characters and vaLString beyond, as the length byte of
    // vaString ends at 255. Other text is stored as UTF-8 only when that is strictly shorter than
    // two bytes per UTF-16 unit; a tie goes to the wide form, as with "a中" at 4 against 4.
    const Case cases[] = {
        {QStringLiteral("abc"), ValueTag::vaString},
        {QString(), ValueTag::vaString},  // an empty vaString
        {QString(255, u'x'), ValueTag::vaString},
        {QString(256, u'x'), ValueTag::vaLString},
        {QStringLiteral("ab\u00e9"), ValueTag::vaUTF8String},  // 4 UTF-8 bytes < 6
        {QStringLiteral("a\u00e9"), ValueTag::vaUTF8String},   // 3 < 4
        {QStringLiteral("中"), ValueTag::vaWString},           // 3 >= 2
        {QStringLiteral("a中"), ValueTag::vaWString},          // 4 >= 4
        {QStringLiteral("ab中"), ValueTag::vaUTF8String},      // 5 < 6
    };
    for (const Case& c : cases) {
        ComponentWriter w;
        w.writeText(c.text);
        ASSERT_FALSE(w.bytes().isEmpty());
        EXPECT_EQ(static_cast<ValueTag>(w.bytes()[0]), c.tag) << c.text.toStdString();
        ComponentReader r(w.bytes());
        EXPECT_EQ(r.readTextPayload(r.readTag()), c.text);
        // Nothing may be left over, or the next record would be read from the wrong place.
        EXPECT_EQ(r.remaining(), 0);
    }
}

TEST(ComponentStream, ReaderAcceptsEveryTagOfAKind) {
    const QByteArray gbkText = gbk::encode(u"中文");
    struct Case {
        const char* what;
        QByteArray stream;
        // The lambdas take auto&, which becomes a const reference here, so a check can read the
        // object but not change it.
        std::function<void(const SampleConfig&)> check;
    };
    // Numbers are little-endian. The "int64 into int" value is 0x100000005, of which the low 32
    // bits, 5, are kept. Currency counts ten-thousandths: 0xC350 is 50000, hence 5.0. A set is a
    // run of short strings ended by an empty one. A data record is a tagged size followed by raw
    // bytes without a tag of their own.
    const Case cases[] = {
        {"int8", oneRecord("Port", {2, 0xFE}), [](auto& c) { EXPECT_EQ(c.port, -2); }},
        {"int16", oneRecord("Port", {3, 0x34, 0x12}), [](auto& c) { EXPECT_EQ(c.port, 0x1234); }},
        {"int32", oneRecord("Port", {4, 0x78, 0x56, 0x34, 0x12}),
         [](auto& c) { EXPECT_EQ(c.port, 0x12345678); }},
        {"int64 into int", oneRecord("Port", {19, 5, 0, 0, 0, 1, 0, 0, 0}),
         [](auto& c) { EXPECT_EQ(c.port, 5); }},
        {"int64", oneRecord("Big", {19, 0, 0, 0, 0, 0, 1, 0, 0}),
         [](auto& c) { EXPECT_EQ(c.big, qint64{1} << 40); }},
        {"vaString in the system code page",
         oneRecord("RemoteIP", {6, static_cast<int>(gbkText.size())}, gbkText),
         [](auto& c) { EXPECT_EQ(c.remoteIP, QStringLiteral("中文")); }},
        {"vaLString", oneRecord("RemoteIP", {12, 4, 0, 0, 0}, gbkText),
         [](auto& c) { EXPECT_EQ(c.remoteIP, QStringLiteral("中文")); }},
        {"vaWString", oneRecord("RemoteIP", {18, 2, 0, 0, 0, 0x2D, 0x4E, 0x87, 0x65}),
         [](auto& c) { EXPECT_EQ(c.remoteIP, QStringLiteral("中文")); }},
        {"vaUTF8String", oneRecord("RemoteIP", {20, 6, 0, 0, 0}, "\xE4\xB8\xAD\xE6\x96\x87"),
         [](auto& c) { EXPECT_EQ(c.remoteIP, QStringLiteral("中文")); }},
        {"vaExtended", oneRecord("OpenTime", {5}, extendedBytes(0.25)),
         [](auto& c) { EXPECT_EQ(c.openTime, 0.25); }},
        {"vaSingle", oneRecord("OpenTime", {15, 0, 0, 0xC0, 0x3F}),
         [](auto& c) { EXPECT_EQ(c.openTime, 1.5); }},
        {"vaDouble", oneRecord("OpenTime", {21, 0, 0, 0, 0, 0, 0, 0x04, 0x40}),
         [](auto& c) { EXPECT_EQ(c.openTime, 2.5); }},
        {"vaDate", oneRecord("OpenTime", {17, 0, 0, 0, 0, 0, 0, 0x04, 0x40}),
         [](auto& c) { EXPECT_EQ(c.openTime, 2.5); }},
        {"vaCurrency", oneRecord("OpenTime", {16, 0x50, 0xC3, 0, 0, 0, 0, 0, 0}),
         [](auto& c) { EXPECT_EQ(c.openTime, 5.0); }},
        {"integer into float", oneRecord("OpenTime", {2, 3}),
         [](auto& c) { EXPECT_EQ(c.openTime, 3.0); }},
        {"vaTrue", oneRecord("Enabled", {9}), [](auto& c) { EXPECT_TRUE(c.enabled); }},
        {"ident True", oneRecord("Enabled", {7, 4, 'T', 'r', 'u', 'e'}),
         [](auto& c) { EXPECT_TRUE(c.enabled); }},
        {"enum ident in another case", oneRecord("Mode", {7, 5, 'C', 'M', 'U', 'D', 'P'}),
         [](auto& c) { EXPECT_EQ(c.mode, Mode::cmUDP); }},
        {"integer set", oneRecord("WeekDays", {11, 1, '1', 1, '7', 0}),
         [](auto& c) { EXPECT_EQ(c.weekDays, 0b1000'0010u); }},
        {"named set", oneRecord("Colours", {11, 6, 'c', 'l', 'B', 'l', 'u', 'e', 0}),
         [](auto& c) { EXPECT_EQ(c.colours, 0b100u); }},
        {"empty set", oneRecord("WeekDays", {11, 0}), [](auto& c) { EXPECT_EQ(c.weekDays, 0u); }},
        {"property names ignore case", oneRecord("port", {2, 9}),
         [](auto& c) { EXPECT_EQ(c.port, 9); }},
        {"string list", oneRecord("Lines.Strings", {1, 6, 1, 'a', 18, 1, 0, 0, 0, 0x2D, 0x4E, 0}),
         [](auto& c) {
             // Tag 1 opens the list and 0 closes it. Each entry has its own tag, so a narrow "a"
             // and a wide "中" can stand side by side.
             EXPECT_EQ(c.lines, QStringList({"a", QStringLiteral("中")}));
         }},
        {"data record", oneRecord("Blob", {2, 3, 'x', 'y', 'z'}),
         [](auto& c) { EXPECT_EQ(c.blob, "xyz"); }},
        {"data record with a 64-bit size", oneRecord("Blob", {19, 1, 0, 0, 0, 0, 0, 0, 0, 'q'}),
         [](auto& c) { EXPECT_EQ(c.blob, "q"); }},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps one record's value from hiding a failure in the next.
        SampleConfig cfg;
        EXPECT_TRUE(cfg.loadFromStream(c.stream)) << c.what;
        c.check(cfg);
    }
}

TEST(ComponentStream, SkipsUnknownRecordsAndValuesThatDoNotFit) {
    const QByteArray ext = extendedBytes(1.5);
    StreamBytes s;
    s.header();
    // Unknown names with every kind of value, nested lists and collections included.
    s.shortString("U1").byte(0);
    // A list holding the integer 1, an inner list with "x" and a set with "a". The inner list and
    // the set end with their own zero, and the last zero closes the outer list.
    s.shortString("U2").bytes({1, 2, 1, 1, 6, 1, 'x', 0, 11, 1, 'a', 0, 0});
    s.shortString("U3").byte(5).raw(ext);
    s.shortString("U4").bytes({7, 2, 'i', 'd'});
    s.shortString("U5").byte(8);
    s.shortString("U6").byte(9);
    s.shortString("U7").byte(13);
    // Tag 10 carries a 32-bit byte count before its data, which must be stepped over unread.
    s.shortString("U8").byte(10).int32(3).raw("abc");
    s.shortString("U9").byte(12).int32(1).raw("a");
    // A collection of two items. The first has an index in front and one property N, the second
    // has neither; each item ends with 0 and a last 0 ends the collection.
    s.shortString("U10").bytes({14, 2, 0, 1, 1, 'N', 2, 1, 0, 1, 0, 0});
    s.shortString("U11").bytes({15, 0, 0, 0, 0});
    s.shortString("U12").bytes({16, 0, 0, 0, 0, 0, 0, 0, 0});
    s.shortString("U13").bytes({17, 0, 0, 0, 0, 0, 0, 0, 0});
    s.shortString("U14").bytes({21, 0, 0, 0, 0, 0, 0, 0, 0});
    // The count of a wide string is in characters, so 1 here means two bytes.
    s.shortString("U15").byte(18).int32(1).bytes({'a', 0});
    s.shortString("U16").bytes({19, 0, 0, 0, 0, 0, 0, 0, 0});
    s.shortString("U17").byte(20).int32(2).raw("ok");
    s.shortString("U18").bytes({3, 1, 0});
    s.shortString("U19").bytes({4, 1, 0, 0, 0});
    s.shortString("U20").bytes({6, 2, 'h', 'i'});
    // Known names with values of another kind: skipped, the defaults stay.
    s.shortString("Port").bytes({6, 2, '1', '2'});
    s.shortString("RemoteIP").bytes({1, 2, 1, 0});
    // The tag is right for an enum, but cmXYZ is no value of it, so the default stays. The set
    // below fails the same way on its element 9.
    s.shortString("Mode").bytes({7, 5, 'c', 'm', 'X', 'Y', 'Z'});
    s.shortString("WeekDays").bytes({11, 1, '9', 0});
    // One entry of the wrong kind discards the whole list: the valid "a" before the integer is not
    // kept either.
    s.shortString("Lines.Strings").bytes({1, 6, 1, 'a', 2, 5, 0});
    s.shortString("Items").bytes({2, 7});
    // A known record after all of that is read.
    s.shortString("Enabled").byte(9);
    s.end();
    SampleConfig c;
    const SampleConfig defaults;
    ASSERT_TRUE(c.loadFromStream(s.data()));
    // This holds only if each skipped value was consumed to its exact length; one byte too many or
    // too few would misplace the names that follow.
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.port, defaults.port);
    EXPECT_EQ(c.remoteIP, defaults.remoteIP);
    EXPECT_EQ(c.mode, defaults.mode);
    EXPECT_EQ(c.weekDays, defaults.weekDays);
    EXPECT_TRUE(c.lines.isEmpty());
    EXPECT_EQ(c.items.count(), 0);
}

TEST(ComponentStream, AcceptsAFlagByteBeforeTheClassName) {
    // F0 and F1 stand alone, while F2 is followed by a tagged integer: 02 05 in one byte, or 04
    // with four bytes.
    for (const QByteArray& flag :
         {QByteArray("\xF0", 1), QByteArray("\xF1", 1), QByteArray("\xF2\x02\x05", 3),
          QByteArray("\xF2\x04\x01\x00\x00\x00", 6)}) {
        StreamBytes s;
        // The header is spelled out because the flag sits between TPF0 and the class name. The
        // name TX belongs to no sample class and is accepted all the same.
        s.bytes({0xAA, 0x55, 0xFF, 0}).raw("TPF0").raw(flag).shortString("TX").byte(0);
        s.shortString("Port").bytes({2, 33}).end();
        SampleConfig c;
        EXPECT_TRUE(c.loadFromStream(s.data())) << flag.toHex().toStdString();
        EXPECT_EQ(c.port, 33);
    }
}

TEST(ComponentStream, PropertiesNotWrittenKeepTheirDefaults) {
    SampleConfig c;
    // Empty texts and lists and a zero time are left out when saving, whereas a zero port and a
    // false flag are still written.
    c.remoteIP.clear();
    c.lines.clear();
    c.openTime = 0;
    c.port = 0;
    c.enabled = false;
    const QByteArray bytes = c.saveToStream();
    for (const char* absent :
         {"RemoteIP", "Lines.Strings", "OpenTime", "Tag", "Logo.Data", "Blob"}) {
        // Searching the bytes for names works because SampleConfig saves without the XOR.
        EXPECT_FALSE(bytes.contains(QByteArray(absent))) << absent;
    }
    for (const char* present : {"Port", "Enabled", "Items", "Mode", "WeekDays"})
        EXPECT_TRUE(bytes.contains(QByteArray(present))) << present;

    SampleConfig fresh;
    fresh.lines = {QStringLiteral("keep")};
    ASSERT_TRUE(fresh.loadFromStream(bytes));
    // The cleared address was never stored, so the loaded object shows its default and not the
    // empty text. An emptied value therefore does not survive a save and load when its default is
    // not empty.
    EXPECT_EQ(fresh.remoteIP, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(fresh.openTime, 8.0 / 24.0);
    // With no Lines.Strings record in the stream, what the object already held stays.
    EXPECT_EQ(fresh.lines, QStringList({"keep"}));
    EXPECT_EQ(fresh.port, 0);
}

TEST(ComponentStream, CollectionsReplaceItemsButAnEmptyOneKeepsThem) {
    SampleConfig existing;
    existing.items.add().userName = QStringLiteral("old1");
    existing.items.add().userName = QStringLiteral("old2");

    SampleConfig empty;
    SampleConfig target = existing;
    // The record for Items is present but holds no items, and that does not clear the target.
    ASSERT_TRUE(target.loadFromStream(empty.saveToStream()));
    ASSERT_EQ(target.items.count(), 2);
    EXPECT_EQ(target.items[1].userName, "old2");

    // One stored item with an index in front and a property left out: a fresh item.
    const QByteArray stream =
        oneRecord("Items", {14, 2, 5, 1, 5, 'G', 'r', 'o', 'u', 'p', 2, 7, 0, 0});
    ASSERT_TRUE(target.loadFromStream(stream));
    ASSERT_EQ(target.items.count(), 1);
    // The old items are dropped and a new one is built: the group comes from the stream, and the
    // name is the default "guest", not "old1".
    EXPECT_EQ(target.items[0].group, 7);
    EXPECT_EQ(target.items[0].userName, "guest");
}

TEST(ComponentStream, PicturesKeepTheirBytesAndDecode) {
    struct Case {
        Picture::Kind kind;
        QByteArray data;
        // Bitmap and JPEG payloads have a 32-bit length between the kind name and the image bytes;
        // PNG, icon and metafile bytes follow the name directly.
        bool lengthPrefix;
        bool decodes;
    };
    const Case cases[] = {
        {Picture::Kind::Bitmap, imageBytes("BMP"), true, true},
        {Picture::Kind::Jpeg, imageBytes("JPEG"), true, true},
        {Picture::Kind::Png, imageBytes("PNG"), false, true},
        {Picture::Kind::Icon, imageBytes("ICO"), false, true},
        {Picture::Kind::Metafile, QByteArray("\xD7\xCD\xC6\x9A metafile", 13), false, false},
    };
    for (const Case& c : cases) {
        const QString name = Picture::kindName(c.kind);
        ASSERT_FALSE(c.data.isEmpty()) << name.toStdString();
        SampleConfig cfg;
        cfg.logo = Picture(c.kind, c.data);
        const QByteArray payload = cfg.logo.streamData();
        // The payload starts with the kind name as a short string, its length byte first.
        QByteArray expected = QByteArray(1, static_cast<char>(name.size())) + name.toLatin1();
        if (c.lengthPrefix)
            expected += StreamBytes().int32(static_cast<qint32>(c.data.size())).data();
        expected += c.data;
        EXPECT_EQ(payload, expected) << name.toStdString();

        SampleConfig back;
        ASSERT_TRUE(back.loadFromStream(cfg.saveToStream()));
        EXPECT_EQ(back.logo, cfg.logo);
        // A metafile gives no image but keeps its bytes, so loading and saving does not lose it.
        EXPECT_EQ(!back.logo.toImage().isNull(), c.decodes) << name.toStdString();
    }
}

TEST(ComponentStream, PictureRecordsThatDoNotFit) {
    SampleConfig withLogo;
    withLogo.logo = Picture(Picture::Kind::Png, imageBytes("PNG"));
    const Picture before = withLogo.logo;
    struct Case {
        const char* what;
        QByteArray payload;
        // An unknown or missing kind clears the picture, while a malformed payload of a readable
        // kind, or a name running past the end, leaves the earlier one in place.
        bool cleared;
    };
    const Case cases[] = {
        // A length of 16 before the two payload bytes "ab".
        {"bitmap length beyond the payload", QByteArray("\x07TBitmap\x10\x00\x00\x00\x61\x62", 14),
         false},
        {"negative length", QByteArray("\x0ATJPEGImage\xFF\xFF\xFF\xFF", 15), false},
        {"name longer than the payload", QByteArray("\x20TB", 3), false},
        {"unknown kind", QByteArray("\x09TGIFImageGIF89a", 16), true},
        {"no kind", QByteArray("\x00", 1), true},
    };
    for (const Case& c : cases) {
        SampleConfig cfg = withLogo;
        StreamBytes s;
        // The outer size is correct in each case and only the contents are wrong, so the reader
        // can still reach the Port record behind it.
        s.header().shortString("Logo.Data").byte(10).int32(static_cast<qint32>(c.payload.size()));
        s.raw(c.payload).shortString("Port").bytes({2, 1}).end();
        ASSERT_TRUE(cfg.loadFromStream(s.data())) << c.what;
        EXPECT_EQ(cfg.port, 1) << c.what;
        EXPECT_EQ(cfg.logo.hasGraphic(), !c.cleared) << c.what;
        if (!c.cleared) {
            EXPECT_EQ(cfg.logo, before) << c.what;
        }
    }
}

TEST(ComponentStream, BrokenStreamsFailWithoutHarm) {
    struct Case {
        const char* what;
        QByteArray stream;
    };
    // Lengths have to be checked against the bytes that remain, as signed values. A wide count of
    // 0x40000000 doubles to 0x80000000 bytes, which no longer fits a signed 32-bit integer. The
    // last two cases concern the end of the object: a child after the property list is refused,
    // and the child list needs its own closing zero.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"wrong signature", QByteArray("\xAA\x55\xFF\x01TPF0\x00\x00\x00\x00", 12)},
        {"no TPF0", QByteArray("\xAA\x55\xFF\x00TPF1\x00\x00\x00\x00", 12)},
        {"binary length far beyond the end", oneRecord("U", {10, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"negative binary length", oneRecord("U", {10, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"wide string count beyond the end", oneRecord("RemoteIP", {18, 0, 0, 0, 0x40})},
        {"long string beyond the end", oneRecord("RemoteIP", {12, 0, 0, 0, 1})},
        {"UTF-8 string beyond the end", oneRecord("RemoteIP", {20, 9, 0, 0, 0})},
        {"data record beyond the end", oneRecord("Blob", {4, 0, 0, 0, 0x10})},
        {"negative data record size", oneRecord("Blob", {2, 0xFF})},
        {"unknown value tag", oneRecord("Port", {22})},
        {"child objects", StreamBytes().header().bytes({0, 1}).data()},
        {"missing child list end", StreamBytes().header().byte(0).data()},
    };
    for (const Case& c : cases) {
        SampleConfig cfg;
        EXPECT_FALSE(cfg.loadFromStream(c.stream)) << c.what;
        EXPECT_EQ(cfg.loadedCalls, 0) << c.what;
    }
}

TEST(ComponentStream, EveryTruncationOfAValidFileFails) {
    // The filled sample has many value kinds, so the cuts fall inside names, tags, lengths and
    // payloads alike.
    const QByteArray full = filledSample().saveToStream();
    // The loop stops one byte short of the full stream, so even losing only the final end mark
    // must fail.
    for (qsizetype n = 0; n < full.size(); ++n) {
        SampleConfig c;
        ASSERT_FALSE(c.loadFromStream(full.left(n))) << n;
    }
}

TEST(ComponentStream, DeepNestingIsRefused) {
    StreamBytes deep;
    deep.header().shortString("U");
    // Each byte 1 opens a list inside the previous one. A reader that recursed once per level
    // without a limit could run out of stack here.
    for (int i = 0; i < 100000; ++i)
        deep.byte(1);
    SampleConfig c;
    EXPECT_FALSE(c.loadFromStream(deep.data()));

    StreamBytes shallow;
    shallow.header().shortString("U");
    for (int i = 0; i < 10; ++i)
        shallow.byte(1);
    // Ten closing zeros match the ten opened lists, so this value is skipped as a normal unknown
    // record.
    for (int i = 0; i < 10; ++i)
        shallow.byte(0);
    shallow.end();
    EXPECT_TRUE(c.loadFromStream(shallow.data()));
}

TEST(ComponentStream, PropertiesReadBeforeAFailureStay) {
    SampleConfig c;
    // Blob announces 0x50, or 80, bytes and none follow, so loading fails after Port has been set.
    const QByteArray broken = StreamBytes().header().shortString("Port").bytes({2, 9}).data() +
                              QByteArray("\x04Blob\x02\x50", 7);
    EXPECT_FALSE(c.loadFromStream(broken));
    // A failed load does not roll back. A caller that must keep its old values on failure has to
    // load into a separate object first.
    EXPECT_EQ(c.port, 9);
}

TEST(DataComponent, XorWrappedAndPlainFiles) {
    TempDataRoot root;
    WrappedConfig c;
    c.port = 77;
    c.note = QStringLiteral("x");
    const QString path = root.file("Config/sub/W.ldt");
    ASSERT_TRUE(c.saveToFile(path));
    const QByteArray onDisk = root.read("Config/sub/W.ldt");
    // Applying the same XOR again restores the plain bytes, which then begin with the signature
    // and TPF0.
    EXPECT_EQ(xorBytes(onDisk, keys::kComponentFileXor).left(8),
              QByteArray("\xAA\x55\xFF\x00TPF0", 8));

    WrappedConfig back;
    ASSERT_TRUE(back.loadFromFile(path));
    EXPECT_EQ(back.port, 77);

    // The plain form of the same object loads, and saving writes the wrapped form again.
    root.write("Config/plain.ldt", xorBytes(onDisk, keys::kComponentFileXor));
    WrappedConfig fromPlain;
    ASSERT_TRUE(fromPlain.loadFromFile(root.file("Config/plain.ldt")));
    EXPECT_EQ(fromPlain.port, 77);
    ASSERT_TRUE(fromPlain.saveToFile(root.file("Config/plain.ldt")));
    // Equal to the first file byte for byte: saving depends on the class, not on the form the file
    // had when it was loaded.
    EXPECT_EQ(root.read("Config/plain.ldt"), onDisk);

    // A plain class does not read the wrapped form.
    SampleConfig plainClass;
    EXPECT_FALSE(plainClass.loadFromFile(path));
    EXPECT_FALSE(plainClass.loadFromFile(root.file("Config/missing.ldt")));
}

TEST(DataComponent, FileWithAnotherSignatureSetsNothing) {
    WrappedConfig c;
    // saveToStream returns the wrapped form, so this yields plain bytes whose first signature byte
    // can be spoiled.
    QByteArray bytes = xorBytes(c.saveToStream(), keys::kComponentFileXor);
    bytes[0] = 0x55;
    WrappedConfig target;
    target.port = 5;
    EXPECT_FALSE(target.loadFromStream(bytes));
    // The spoiled stream is refused in its wrapped form as well as in the plain form above.
    EXPECT_FALSE(target.loadFromStream(xorBytes(bytes, keys::kComponentFileXor)));
    EXPECT_EQ(target.port, 5);
}

TEST(DataComponent, StreamOfARicherClassLoadsIntoAPoorerOne) {
    SampleConfig rich = filledSample();
    rich.blob.clear();  // a record of the class's own form cannot be skipped by others
    WrappedConfig poor;
    // The class name in the stream differs from the loading class and is no obstacle. Records are
    // matched by property name, and those WrappedConfig does not know are skipped.
    ASSERT_TRUE(poor.loadFromStream(rich.saveToStream()));
    EXPECT_TRUE(poor.enabled);
    EXPECT_EQ(poor.port, rich.port);
    // The richer class wrote no Note, so the default remains.
    EXPECT_EQ(poor.note, "default");
    EXPECT_EQ(poor.tag(), 42);
}

TEST(DataComponent, AssignCopiesSharedNamesAcrossClassesAndWrappings) {
    WrappedConfig source;
    source.enabled = true;
    source.port = 1234;
    SampleConfig target;
    // The source saves wrapped and the target plain, yet values cross over for the names both
    // have.
    ASSERT_TRUE(target.assign(source));
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(target.port, 1234);
    EXPECT_EQ(target.remoteIP, "0.0.0.0");

    SampleConfig rich = filledSample();
    rich.blob.clear();
    WrappedConfig back;
    back.note = QStringLiteral("mine");
    ASSERT_TRUE(back.assign(rich));
    EXPECT_EQ(back.port, -40000);
    // Assignment leaves alone what the source lacks, so a note set beforehand is kept.
    EXPECT_EQ(back.note, "mine");
}

TEST(DataCollectionItem, AssignCopiesEveryPropertyOfTheSameClassOnly) {
    SampleItem source;
    // Unlike a stream load, which would leave "guest" in place, assigning between items carries
    // the empty name over.
    source.userName.clear();  // an empty text is copied too
    source.group = 2;
    SampleItem target;
    ASSERT_TRUE(target.assign(source));
    EXPECT_EQ(target.userName, QString());
    EXPECT_EQ(target.group, 2);

    OtherItem other;
    other.userName = QStringLiteral("x");
    SampleItem untouched;
    // OtherItem also has a userName, but items of another class are refused as a whole, unlike the
    // components above, which share by name.
    EXPECT_FALSE(untouched.assign(other));
    EXPECT_EQ(untouched.userName, "guest");
}
