// The map page template: placeholders, encodings, the marker script and the page's answers.
#include "maps/web/map_page.h"

#include "foundation/lang/resource_texts.h"
#include "maps/web/stub_map_page.h"
#include "maps/web/web_map_texts.h"

#include "foundation/ini/scrambled_stream.h"
#include "foundation/text/gbk_codec.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace vx;
using namespace vx::maps;

namespace {

// Feeds small page templates to prepareMapPage and compares the finished bytes, then checks what
// supplies that page or reads its answers: marker script, images path, stored template, coordinate
// and pixel texts. The template cases take their parameters from this helper and change only what
// they are about. A finished page is bytes in the template's encoding, so it is decoded before its
// text is compared. The language case alters shared resource texts and must put them back at its
// end.
MapPageParams pageParams() {
    MapPageParams p;
    p.centre = {QStringLiteral("121.5"), QStringLiteral("31.2")};
    p.imagesPath = QStringLiteral("D:/App/WebGIS/images");
    return p;
}

QString utf16le(const QByteArray& bytes) {
    QStringDecoder d(QStringConverter::Utf16LE);
    return d(bytes);
}

}  // namespace

TEST(MapPageTemplate, ReplacesEveryPlaceholderOccurrenceInOrder) {
    MapPageParams p = pageParams();
    p.showSetMarker = true;
    // The key loses its angle brackets on the way into the page and arrives as Abc123x, so it
    // cannot open a tag there.
    p.mapKey = QStringLiteral("Abc123<x>");
    p.markerScript = QStringLiteral("<script>M</script>");
    const QByteArray page = prepareMapPage(
        "a=#clng#;b=#clng#;c=#clng#;d=#clat#;s=#ShowSetMarker#;i='#images#';k='#ak#';\n</body>",
        p);
    // The script goes directly in front of the closing body tag, and the template's bare line feed
    // comes out as a carriage return and line feed.
    EXPECT_EQ(gbk::decode(page),
              QStringLiteral("a=121.5;b=121.5;c=121.5;d=31.2;s=true;i='D:/App/WebGIS/images';"
                             "k='Abc123x';\r\n<script>M</script></body>"));
}

TEST(MapPageTemplate, NoBodyEndMeansNoMarkersAndBadCentreFallsBack) {
    MapPageParams p = pageParams();
    // Neither half is a coordinate text: one carries code after the number, the other is empty.
    // Both are replaced by the default centre rather than written into the page.
    p.centre = {QStringLiteral("1;alert(1)"), QStringLiteral("")};
    p.markerScript = QStringLiteral("<script>M</script>");
    const QString page = gbk::decode(prepareMapPage("#clng#,#clat#,#ShowSetMarker#", p));
    EXPECT_EQ(page, defaultMapCentre().lng + u',' + defaultMapCentre().lat + QStringLiteral(",false"));
}

TEST(MapPageTemplate, KeepsTheTemplatesEncoding) {
    const QString text = QStringLiteral("<p>北京 #clng#</p>");
    QStringEncoder le(QStringConverter::Utf16LE);
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray bom;
    };
    const Case cases[] = {
        {"gbk", gbk::encode(text), {}},
        {"utf8", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), "\xEF\xBB\xBF"},
        {"utf16le", QByteArray("\xFF\xFE") + QByteArray(le(text)), "\xFF\xFE"},
    };
    for (const Case& c : cases) {
        const QByteArray page = prepareMapPage(c.bytes, pageParams());
        // GBK text has no mark, so an empty bom selects the GBK decoder; for the others the mark
        // must survive in front of the page.
        if (c.bom.isEmpty()) {
            EXPECT_EQ(gbk::decode(page), QStringLiteral("<p>北京 121.5</p>")) << c.name;
        } else {
            ASSERT_TRUE(page.startsWith(c.bom)) << c.name;
            const QByteArray body = page.mid(c.bom.size());
            // The mark's length tells the two apart: three bytes are UTF-8, two are UTF-16LE.
            const QString back = c.bom.size() == 3 ? QString::fromUtf8(body) : utf16le(body);
            EXPECT_EQ(back, QStringLiteral("<p>北京 121.5</p>")) << c.name;
        }
    }
}

// The console's own offline page names itself in the operator's language, never in both.
TEST(MapPageTemplate, TheOfflinePagesNameFollowsTheLanguage) {
    const struct {
        bool english;
        const char* shown;
        const char* notShown;
    } cases[] = {
        {false, "离线地图", "offline map"},
        {true, "Offline map", "离线地图"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        webText("SWebMapOfflineTag");  // registers the table's names
        if (c.english) {
            resourceTexts().translate([](const QString& name) -> QString {
                for (const TranslatedText& t : webMapTexts()) {
                    if (name == QLatin1String(t.name))
                        return QString::fromUtf8(t.english);
                }
                return {};
            });
        } else {
            resourceTexts().reset();
        }
        // The page keeps the three-byte UTF-8 mark of its template, so mid(3) cuts it off before
        // the text is decoded.
        const QString page =
            QString::fromUtf8(prepareMapPage(stubMapPageTemplate(), pageParams()).mid(3));
        EXPECT_TRUE(page.contains(QStringLiteral("<div id=\"tag\">") + QString::fromUtf8(c.shown) +
                                  QStringLiteral("</div>")));
        EXPECT_FALSE(page.contains(QString::fromUtf8(c.notShown), Qt::CaseInsensitive));
        EXPECT_FALSE(page.contains(QStringLiteral("#maptag#")));
    }
    // Later tests would otherwise read the English texts left by the last case.
    resourceTexts().reset();
}

TEST(MapPageTemplate, ImagesPathFromTheDataRoot) {
    EXPECT_EQ(mapImagesPath(QStringLiteral("D:\\App\\")), QStringLiteral("D:/App/WebGIS/images"));
    EXPECT_EQ(mapImagesPath(QStringLiteral("/opt/console")),
              QStringLiteral("/opt/console/WebGIS/images"));
}

// Markers are written from the last camera to the first, so -116.25 precedes 116.1. The camera
// with longitude x produces no call and its name goes to skipped. Angle brackets in a name become
// unicode escapes, because a literal closing script tag inside the string would end the script
// element early.
TEST(MapMarkerScript, LastCameraFirstNamesEscapedBadCoordinatesLeftOut) {
    QStringList skipped;
    const QString script = markerScript(
        {{QStringLiteral("116.1"), QStringLiteral("39.9"), QStringLiteral("东门")},
         {QStringLiteral("x"), QStringLiteral("39.9"), QStringLiteral("bad")},
         {QStringLiteral("-116.25"), QStringLiteral(".5"),
          QStringLiteral("a\"b\\c</script><img onerror=x>\n")}},
        &skipped);
    EXPECT_EQ(script,
              QStringLiteral("<script>addMarker(-116.25, .5, \"a\\\"b\\\\c\\u003c/script\\u003e\\u003cimg "
                             "onerror=x\\u003e\\n\", \"\",\"\", false ,false) ;\r"
                             "addMarker(116.1, 39.9, \"东门\", \"\",\"\", false ,false) ;\r</script>"));
    EXPECT_EQ(skipped, QStringList{QStringLiteral("bad")});
    EXPECT_TRUE(markerScript({}).isEmpty());
}

TEST(MapPageAnswers, CoordinateTextsAndPixelTexts) {
    for (const char* good : {"116.39564503789", "-0.5", "+12", ".25", "7."})
        EXPECT_TRUE(isCoordinateText(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "1e5", "1,2", " 1", "1;x", "--1", "0x10", "NaN"})
        EXPECT_FALSE(isCoordinateText(QString::fromLatin1(bad))) << bad;

    struct Case {
        const char* text;
        std::optional<QPoint> point;
    };
    // Spaces around either number are tolerated, but both must be whole numbers: 1.5,2 gives no
    // point. Zero and negative values are real positions, told apart from failure by the optional.
    const Case cases[] = {
        {" 120,250 ", QPoint(120, 250)}, {"0,250", QPoint(0, 250)}, {"-5, 7", QPoint(-5, 7)},
        {"", std::nullopt},              {"120", std::nullopt},     {"a,b", std::nullopt},
        {"1.5,2", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePixelText(QString::fromLatin1(c.text)), c.point) << c.text;
}

TEST(MapPageTemplateFile, ReadsScrambledOrPlainAndRefreshesFromTheHtmlCopy) {
    test::TempDataRoot root;
    EXPECT_FALSE(readMapTemplate(false));
    root.write(QStringLiteral("WebGIS/baiduMap.dat"), "plain page");
    EXPECT_EQ(readMapTemplate(false).value_or(QByteArray()), QByteArray("plain page"));
    root.write(QStringLiteral("WebGIS/baiduMap.html"), "fresh page");
    EXPECT_EQ(readMapTemplate(false).value_or(QByteArray()), QByteArray("plain page"));
    EXPECT_EQ(readMapTemplate(true).value_or(QByteArray()), QByteArray("fresh page"));
    // The refresh stored the template scrambled.
    EXPECT_TRUE(isEncryptedStream(root.read(QStringLiteral("WebGIS/baiduMap.dat"))));
    // A pipe where the page copy goes is never waited on: the stored template stays.
    ASSERT_TRUE(QFile::remove(root.file(QStringLiteral("WebGIS/baiduMap.html"))));
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // waiting on it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.file(QStringLiteral("WebGIS/baiduMap.html"))).constData(), 0600), 0);
    // The text comes from the scrambled file stored by the refresh above, which shows that it
    // reads back unscrambled.
    EXPECT_EQ(readMapTemplate(true).value_or(QByteArray()), QByteArray("fresh page"));
}
