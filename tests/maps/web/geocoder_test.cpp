// City lookups: the request the provider gets, the replies it gives, and a fake on loopback.
#include "maps/web/geocoder.h"

#include "geocoder_fake/geocoder_fake.h"

#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <optional>

using namespace vx;
using namespace vx::maps;


TEST(GeocoderRequest, CityInGbkPercentEncodedAndKeyNeverOnPlainHttp) {
    // Each of the two characters is two bytes in GBK, so the city becomes four encoded bytes: b1
    // b1 and be a9.
    EXPECT_EQ(encodeCityForQuery(QStringLiteral("北京")), QByteArray("%b1%b1%be%a9"));
    EXPECT_EQ(encodeCityForQuery(QStringLiteral("New York!*")), QByteArray("New+York!*"));
    // The characters that divide a query are encoded, so a city's name cannot end its parameter or
    // add another.
    EXPECT_EQ(encodeCityForQuery(QStringLiteral("a&b=c/d")), QByteArray("a%26b%3dc%2fd"));

    WebMapSettings s;
    s.mapKey = QStringLiteral("Hq4TzW8pLm2XcV7bNr5KsD3f");
    const std::optional<QUrl> url = geocodeRequestUrl(s, QStringLiteral("北京"));
    ASSERT_TRUE(url);
    // Percent-encodings are alike in either case; the address carries them in upper case.
    EXPECT_EQ(url->toEncoded().toLower(),
              QByteArray("https://api.map.baidu.com/geocoder/v2/?address=%b1%b1%be%a9&output=xml"
                         "&ak=hq4tzw8plm2xcv7bnr5ksd3f&callback=showlocation"));
    // The comparison above lowers the whole address, key included, so the key's own case is
    // checked here.
    EXPECT_TRUE(url->toEncoded().contains("ak=Hq4TzW8pLm2XcV7bNr5KsD3f&"));
    // What goes on the wire is the target as built: lower-case encodings, "~" encoded too.
    const std::optional<GeocodeRequest> wire = geocodeRequest(s, QStringLiteral("北京~"));
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->scheme, QStringLiteral("https"));
    EXPECT_EQ(wire->host, QStringLiteral("api.map.baidu.com"));
    EXPECT_EQ(wire->port, 443);
    EXPECT_EQ(wire->target, QByteArray("/geocoder/v2/?address=%b1%b1%be%a9%7e&output=xml"
                                       "&ak=Hq4TzW8pLm2XcV7bNr5KsD3f&callback=showLocation"));
    // Plain http to another host, a different scheme, text that is no address and an empty setting
    // each give no request at all. The settings still hold the key at this point.
    for (const char* refused : {"http://api.map.example", "ftp://127.0.0.1", "nonsense", ""}) {
        s.geocoderUrl = QString::fromLatin1(refused);
        EXPECT_FALSE(geocodeRequestUrl(s, QStringLiteral("x"))) << refused;
    }
    // Plain http is accepted for the local machine, by number or by name, with a port or a base
    // path.
    for (const char* loopback : {"http://127.0.0.1:8080", "http://localhost/base/"}) {
        s.geocoderUrl = QString::fromLatin1(loopback);
        EXPECT_TRUE(geocodeRequestUrl(s, QStringLiteral("x"))) << loopback;
    }
}

TEST(GeocoderRequest, SettingsComeFromTheSettingFile) {
    test::TempDataRoot root;
    // Nothing has been written to the fresh data root yet, so these are the defaults: no key, and
    // the provider's https address.
    EXPECT_TRUE(loadWebMapSettings().mapKey.isEmpty());
    EXPECT_EQ(loadWebMapSettings().geocoderUrl, QStringLiteral("https://api.map.baidu.com"));
    root.write(QStringLiteral("Config/Setting.ini"),
               "[WebMap]\r\nGeocoderUrl=http://127.0.0.1:9\r\nMapKey=K1\r\n");
    // The second call has to see the file written since the first, so settings cannot be kept from
    // one call to the next.
    const WebMapSettings s = loadWebMapSettings();
    EXPECT_EQ(s.geocoderUrl, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(s.mapKey, QStringLiteral("K1"));
}

// The ok flag tells whether the reply could be read, not whether the city was found: a non-zero or
// absent status is still ok, with the default centre as its position.
TEST(GeocoderReply, StatusAndLocation) {
    const LngLat def = defaultMapCentre();
    struct Case {
        const char* name;
        const char* body;
        bool ok;
        LngLat position;
    };
    // In the nested case the first status in document order decides, so the 0 inside "a" wins over
    // the later 5. That reply has a latitude but no longitude, and only the absent half is filled
    // from the default centre, giving the default longitude with latitude 1.
    const Case cases[] = {
        {"found",
         "<GeocoderSearchResponse><status>0</status><result><location><lng>121.47</lng>"
         "<lat>31.23</lat></location></result></GeocoderSearchResponse>",
         true, {QStringLiteral("121.47"), QStringLiteral("31.23")}},
        {"nested status found first",
         "<r><a><status>0</status></a><status>5</status><location><lat>1</lat></location></r>",
         true, {def.lng, QStringLiteral("1")}},
        {"non-zero status", "<r><status>2</status><location><lng>9</lng><lat>9</lat></location></r>",
         true, def},
        {"no status", "<r><location><lng>9</lng></location></r>", true, def},
        {"status not a number", "<r><status>x</status></r>", false, def},
        {"not xml", "showLocation({})", false, def},
    };
    for (const Case& c : cases) {
        const GeocodeResult r = parseGeocodeReply(c.body);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.position, c.position) << c.name;
    }
}

TEST(GeocoderLookup, AsksTheLoopbackFakeAndReportsFailures) {
    geofake::GeocoderFake peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    peer.setCity(QStringLiteral("成都"), {QStringLiteral("104.06"), QStringLiteral("30.67")});
    WebMapSettings s;
    s.geocoderUrl = peer.url();
    s.mapKey = QStringLiteral("K2");
    std::optional<GeocodeResult> result;
    const auto lookUp = [&](const WebMapSettings& settings, const QString& city) {
        Geocoder geocoder(settings);
        // The old result is cleared before the lookup starts. Cleared later, it could wipe an
        // answer reported at once; not cleared, it would end the wait immediately. The geocoder is
        // local, so it has to live until the wait is over.
        result.reset();
        geocoder.lookup(city, [&](const GeocodeResult& r) { result = r; });
        return test::pumpUntil([&] { return result.has_value(); }, 30000);
    };
    ASSERT_TRUE(lookUp(s, QStringLiteral("成都")));
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->position, (LngLat{QStringLiteral("104.06"), QStringLiteral("30.67")}));
    ASSERT_EQ(peer.requests().size(), 1);
    // The request line carries the city's percent-encoding exactly as built (lower case).
    EXPECT_EQ(peer.requests()[0],
              QByteArray("GET /geocoder/v2/?address=%b3%c9%b6%bc&output=xml&ak=K2&callback=showLocation HTTP/1.1"));
    // A city the provider does not know: an answer, but no location (the default centre).
    ASSERT_TRUE(lookUp(s, QStringLiteral("无名镇")));
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->position, defaultMapCentre());
    // The fake's log shows that the default centre came from a non-zero status and not from a
    // failed request.
    EXPECT_EQ(peer.log().last(), QStringLiteral("无名镇 -> status 1"));

    // The city is known to the fake, so only the HTTP status can make this lookup fail.
    peer.setHttpStatus(500);
    ASSERT_TRUE(lookUp(s, QStringLiteral("成都")));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->position, defaultMapCentre());

    s.geocoderUrl = QStringLiteral("http://map.example");
    // A refused address still calls back, with a failure, so a caller waiting for the result is
    // not left hanging.
    ASSERT_TRUE(lookUp(s, QStringLiteral("x")));
    EXPECT_FALSE(result->ok);
    // The three are the found city, the unknown one and the one answered with 500.
    EXPECT_EQ(peer.requests().size(), 3);  // nothing went to the refused address
}

namespace vx::maps {
namespace {

// The status element sits below the given number of levels, so 63 puts it at depth 64, the deepest
// accepted. Each level costs 7 bytes, which makes 60,000 levels 420,000 bytes.
QByteArray deepReply(int levels) {
    return QByteArray("<a>").repeated(levels) + "<status>0</status>" +
           QByteArray("</a>").repeated(levels);
}

// A reply larger than what is read at once: the location behind 100 KB of text.
QByteArray largeReply() {
    // The location comes last, so a reader that stopped after the first part would find status 0
    // and give the default centre instead of 1.5 and 2.5.
    return "<r><status>0</status><note>" + QByteArray(100 * 1024, 'x') +
           "</note><location><lng>1.5</lng><lat>2.5</lat></location></r>";
}

TEST(GeocoderReply, DeepLargeAndDeclaredRepliesRefusedWithoutRecursion) {
    struct Case {
        const char* name;
        QByteArray body;
        bool ok;
        const char* error;
    };
    // Each refused body is meant to cross one limit only. The 1 MB case is a single element, whose
    // tags push 1,048,576 spaces over the limit, while the 5,000 small elements stay far below it
    // in bytes.
    const Case cases[] = {
        {"60,000 levels", deepReply(60000), false, "deeper than 64"},
        {"63 levels pass", deepReply(63), true, ""},
        {"a document type", "<!DOCTYPE r [<!ENTITY e \"0\">]><r><status>&e;</status></r>", false,
         "document type"},
        {"more than 1 MB", "<r>" + QByteArray(1024 * 1024, ' ') + "</r>", false, "bytes"},
        {"more than 4096 elements", "<r>" + QByteArray("<i/>").repeated(5000) + "</r>", false,
         "elements"},
        {"large but sound", largeReply(), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeocodeResult r = parseGeocodeReply(c.body);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        // An empty expected text is contained in every string, so for the accepted cases this line
        // checks nothing and the ok flag decides.
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
    }
}

// Answers every request with one body, from this thread's event loop.
class CannedGeocoder : public QObject {
public:
    explicit CannedGeocoder(QByteArray body) : body_(std::move(body)) {
        // Port 0 lets the system choose a free port, which url() then reads back from the server.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                             QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                             body_);
                    // The socket closes only after the pending bytes are written, so a large body
                    // is not cut short.
                    s->disconnectFromHost();
                });
                // The socket is freed through the event loop because it is still emitting its
                // signal at this moment.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
    QByteArray body_;
};

TEST(GeocoderLookup, DeepAndLargeRepliesFromAPeerEndInAResult) {
    struct Case {
        const char* name;
        QByteArray body;
        bool ok;
        LngLat position;
    };
    const Case cases[] = {
        {"60,000 levels (420 KB)", deepReply(60000), false, defaultMapCentre()},
        {"large but sound", largeReply(), true, {QStringLiteral("1.5"), QStringLiteral("2.5")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer shares this thread, so it answers only while the wait below runs the event
        // loop.
        CannedGeocoder peer(c.body);
        WebMapSettings s;
        s.geocoderUrl = peer.url();
        Geocoder geocoder(s);
        std::optional<GeocodeResult> result;
        geocoder.lookup(QStringLiteral("x"), [&](const GeocodeResult& r) { result = r; });
        ASSERT_TRUE(test::pumpUntil([&] { return result.has_value(); }, 30000));
        EXPECT_EQ(result->ok, c.ok) << result->error.toStdString();
        EXPECT_EQ(result->position, c.position);
    }
    // A lookup abandoned while its large reply is read elsewhere never reports. The pool's
    // threads are held, so the reply is still waiting to be read when its lookup goes.
    CannedGeocoder peer(largeReply());
    WebMapSettings s;
    s.geocoderUrl = peer.url();
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore gate;
    // One blocked task per pool thread leaves none free, so work queued later has to wait for the
    // gate.
    const int held = pool->maxThreadCount();
    for (int i = 0; i < held; ++i)
        pool->start([&gate] { gate.acquire(); });
    int reports = 0;
    {
        Geocoder geocoder(s);
        geocoder.lookup(QStringLiteral("x"), [&](const GeocodeResult&) { ++reports; });
        // The lookup stops being busy once the reply has arrived, although its reading is still
        // queued behind the held threads.
        const bool replied = test::pumpUntil([&] { return !geocoder.busy(); }, 30000);
        // The assertion below leaves the function on failure, which would destroy the gate while
        // tasks still wait on it, so the threads are let go first.
        if (!replied) {
            gate.release(held);
            pool->waitForDone(30000);  // the held threads let go of the gate before it goes
        }
        ASSERT_TRUE(replied);
    }
    // The geocoder is already gone here. Opening the gate before the end of its scope would let
    // the reading finish in time to report, and the test would no longer cover an abandoned
    // lookup.
    gate.release(held);
    // No active threads means that the held tasks and the queued reading have both ended.
    ASSERT_TRUE(test::pumpUntil([pool] { return pool->activeThreadCount() == 0; }, 30000));
    // The condition is never true, so this runs the event loop for the full 100 ms. Without it a
    // late report would go unseen and the count would be 0 regardless.
    test::pumpUntil([] { return false; }, 100);  // the read's result reaches the event loop
    EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace vx::maps
