/*
 * Builds a geocoding request for a city, sends it and turns the XML reply into a map position. The
 * settings and the city become a checked request, the HTTP object fetches it, and finish() hands
 * the body to the parser, inline or on a pool thread depending on its size. Every result starts
 * from the default map centre, so a failed one still carries a position. One callback is held at a
 * time, and a lookup counter ties a reply parsed on the pool to the lookup that asked for it.
 */
#include "maps/web/geocoder.h"

#include "foundation/app/data_root.h"
#include "foundation/formats/bounded_xml.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/text/gbk_codec.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QThreadPool>
#include <QUrlQuery>
#include <cstring>

namespace vx::maps {
namespace {

// A reply is a handful of elements; bounds beside the reader. Replies up to
// kGeocodeInlineBytes are read at once, larger ones on a pool thread.
constexpr qint64 kGeocodeReplyBytes = 1024 * 1024;
constexpr qint64 kGeocodeReplyElements = 4096;
constexpr qint64 kGeocodeInlineBytes = 64 * 1024;

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

WebMapSettings loadWebMapSettings() {
    WebMapSettings s;
    const QString path = configFile(QStringLiteral("Setting.ini"));
    if (!QFile::exists(path))
        return s;
    const EncryptIniFile ini(path, false);
    const QString section = QStringLiteral("WebMap");
    const QString url = ini.readString(section, QStringLiteral("GeocoderUrl")).trimmed();
    // A missing or blank entry keeps the built-in address.
    if (!url.isEmpty())
        s.geocoderUrl = url;
    s.mapKey = ini.readString(section, QStringLiteral("MapKey")).trimmed();
    const int timeout = ini.readInteger(section, QStringLiteral("TimeoutMs"), s.timeoutMs);
    // Zero and negative values keep the default of 10000 ms.
    if (timeout > 0)
        s.timeoutMs = timeout;
    return s;
}

QByteArray encodeCityForQuery(const QString& city) {
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    for (const char ch : gbk::encode(city)) {
        // char may be signed; without the cast a GBK byte such as 0xb1 could be negative and index
        // outside kHex.
        const auto b = static_cast<unsigned char>(ch);
        // The test for 0 is needed because strchr also finds the terminating zero, which would let
        // a zero byte through unescaped.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            (b != 0 && std::strchr("!$'()*-.@_", b))) {
            out += char(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            // The high half comes first: 0xb1 gives digits 11 and 1, written "%b1".
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::optional<GeocodeRequest> geocodeRequest(const WebMapSettings& settings, const QString& city) {
    const QUrl base(settings.geocoderUrl);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    if (scheme == u"http" && !isLoopbackHost(base.host()))
        return std::nullopt;
    QByteArray path = base.path(QUrl::FullyEncoded).toLatin1();
    while (path.endsWith('/'))
        path.chop(1);
    // The query is built as bytes and sent as built, so that the city's GBK percent-encoding
    // stays as it is.
    const QByteArray key = QUrl::toPercentEncoding(settings.mapKey);
    GeocodeRequest r;
    r.scheme = scheme;
    r.host = base.host(QUrl::FullyEncoded);
    r.port = base.port(scheme == u"https" ? 443 : 80);
    r.target = path + "/geocoder/v2/?address=" + encodeCityForQuery(city) + "&output=xml&ak=" +
               key + "&callback=showLocation";
    return r;
}

std::optional<QUrl> geocodeRequestUrl(const WebMapSettings& settings, const QString& city) {
    const std::optional<GeocodeRequest> r = geocodeRequest(settings, city);
    if (!r)
        return std::nullopt;
    QUrl url;
    url.setScheme(r->scheme);
    url.setHost(r->host);
    // The port is set only when it differs from the scheme's default, so a plain https address
    // shows no ":443".
    if (r->port != (r->scheme == u"https" ? 443 : 80))
        url.setPort(r->port);
    // The first question mark is the one before "address=": one inside the base path is
    // percent-encoded by then.
    const qsizetype query = r->target.indexOf('?');
    url.setPath(QString::fromLatin1(r->target.left(query)), QUrl::StrictMode);
    url.setQuery(QString::fromLatin1(r->target.mid(query + 1)), QUrl::StrictMode);
    return url;
}

GeocodeResult parseGeocodeReply(const QByteArray& body) {
    GeocodeResult r;
    r.position = defaultMapCentre();
    XmlBounds bounds;
    bounds.maxElements = kGeocodeReplyElements;
    bounds.maxBytes = kGeocodeReplyBytes;
    XmlTree doc;
    const XmlReadResult read = readBoundedXmlTree(body, bounds, doc);
    if (!read.ok()) {
        r.error = describeXmlRefusal(read);
        return r;
    }
    // The first of each name below the root, in document order.
    const int status = doc.firstBelow(doc.root(), u"status");
    // A reply without a status element is still ok and keeps the default centre, and so does one
    // with a non-zero number. Only a status that is no number fails.
    if (status >= 0) {
        bool isNumber = false;
        const int code = doc.text(status).trimmed().toInt(&isNumber);
        if (!isNumber) {
            r.error = QStringLiteral("status %1").arg(doc.text(status));
            return r;
        }
        if (code == 0) {
            const int location = doc.firstBelow(doc.root(), u"location");
            if (location >= 0) {
                const int lng = doc.firstChild(location, u"lng");
                const int lat = doc.firstChild(location, u"lat");
                if (lng >= 0)
                    r.position.lng = doc.text(lng).trimmed();
                if (lat >= 0)
                    r.position.lat = doc.text(lat).trimmed();
            }
        }
    }
    r.ok = true;
    return r;
}

Geocoder::Geocoder(WebMapSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), http_(new net::RawHttpGet(this)) {
    // finish() is the one place where replies and transport errors arrive; a refused address never
    // gets that far.
    connect(http_, &net::RawHttpGet::finished, this, &Geocoder::finish);
}

Geocoder::~Geocoder() {
    // Stops a running transfer while this object is still whole; http_ itself is deleted later, as
    // a child.
    http_->abort();
}

void Geocoder::lookup(const QString& city, std::function<void(const GeocodeResult&)> done) {
    http_->abort();
    // Raised for each lookup, refused ones included. If reply 1 is still being parsed on the pool
    // when lookup 2 starts, its number no longer matches and the result is dropped.
    ++lookups_;
    done_ = std::move(done);
    const std::optional<GeocodeRequest> request = geocodeRequest(settings_, city);
    if (!request) {
        GeocodeResult r;
        r.position = defaultMapCentre();
        r.error = QStringLiteral("refused address %1").arg(settings_.geocoderUrl);
        // Reported from the event loop, as a reply would be.
        QMetaObject::invokeMethod(
            this,
            [this, r] {
                // Refusal depends on the settings alone, which stay the same for the life of this
                // object. If two refused lookups are queued, the first call takes the newest
                // callback and the second finds done_ empty.
                if (auto cb = std::exchange(done_, {}))
                    cb(r);
            },
            Qt::QueuedConnection);
        return;
    }
    net::RawHttpGet::Request get;
    get.scheme = request->scheme;
    get.host = request->host;
    get.port = request->port;
    get.target = request->target;
    get.timeoutMs = settings_.timeoutMs;
    // The same bound as the parser's, so a body within this limit is not refused there for its
    // size.
    get.maxBody = kGeocodeReplyBytes;
    http_->start(get);
}

void Geocoder::finish(const net::RawHttpResponse& reply) {
    GeocodeResult r;
    r.position = defaultMapCentre();
    if (!reply.ok) {
        r.error = reply.error;
    } else if (reply.status != 200) {
        r.error = QStringLiteral("HTTP %1").arg(reply.status);
    } else {
        const QByteArray& body = reply.body;
        // A body of exactly 64 KiB is still read inline.
        if (body.size() > kGeocodeInlineBytes) {
            // A large reply is read on a pool thread; the result comes back through the event
            // loop, and only to the lookup it belongs to.
            const quint64 lookup = lookups_;
            // Lets the queued call find out whether the Geocoder still exists; the pool thread
            // only carries it along and parses its own copy of the body.
            QPointer<Geocoder> self(this);
            QThreadPool::globalInstance()->start([self, lookup, body] {
                GeocodeResult parsed = parseGeocodeReply(body);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, lookup, parsed = std::move(parsed)] {
                        // Runs on the application's thread, to which the call was posted because
                        // the Geocoder may be gone by then. Both tests come before done_ is
                        // touched, which by now may belong to a newer lookup.
                        if (!self || self->lookups_ != lookup)
                            return;
                        if (auto cb = std::exchange(self->done_, {}))
                            cb(parsed);
                    },
                    Qt::QueuedConnection);
            });
            return;
        }
        r = parseGeocodeReply(body);
    }
    // done_ is emptied before the call, so a callback may start the next lookup without its new
    // callback being lost.
    if (auto cb = std::exchange(done_, {}))
        cb(r);
}

}  // namespace vx::maps
