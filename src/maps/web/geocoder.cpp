#include "maps/web/geocoder.h"

#include "foundation/app/data_root.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/text/gbk_codec.h"

#include <QDomDocument>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <cstring>

namespace vx::maps {
namespace {

// Depth first below the root: a node's children in order, each before its own children.
QDomElement firstElementNamed(const QDomElement& parent, const QString& name) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == name)
            return e;
        const QDomElement below = firstElementNamed(e, name);
        if (!below.isNull())
            return below;
    }
    return {};
}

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
    if (!url.isEmpty())
        s.geocoderUrl = url;
    s.mapKey = ini.readString(section, QStringLiteral("MapKey")).trimmed();
    const int timeout = ini.readInteger(section, QStringLiteral("TimeoutMs"), s.timeoutMs);
    if (timeout > 0)
        s.timeoutMs = timeout;
    return s;
}

QByteArray encodeCityForQuery(const QString& city) {
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    for (const char ch : gbk::encode(city)) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            (b != 0 && std::strchr("!$'()*-.@_", b))) {
            out += char(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::optional<QUrl> geocodeRequestUrl(const WebMapSettings& settings, const QString& city) {
    QUrl base(settings.geocoderUrl);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || base.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    if (scheme == u"http" && !isLoopbackHost(base.host()))
        return std::nullopt;
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    base.setPath(path + QStringLiteral("/geocoder/v2/"));
    // The query is built as bytes so that the city's GBK percent-encoding stays as it is.
    QByteArray key = settings.mapKey.toLatin1();
    key = QUrl::toPercentEncoding(QString::fromLatin1(key));
    const QByteArray query = "address=" + encodeCityForQuery(city) + "&output=xml&ak=" + key +
                             "&callback=showLocation";
    base.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return base;
}

GeocodeResult parseGeocodeReply(const QByteArray& body) {
    GeocodeResult r;
    r.position = defaultMapCentre();
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(body, &message, &line, &column)) {
        r.error = QStringLiteral("%1 (%2:%3)").arg(message).arg(line).arg(column);
        return r;
    }
    const QDomElement root = doc.documentElement();
    const QDomElement status = firstElementNamed(root, QStringLiteral("status"));
    if (!status.isNull()) {
        bool isNumber = false;
        const int code = status.text().trimmed().toInt(&isNumber);
        if (!isNumber) {
            r.error = QStringLiteral("status %1").arg(status.text());
            return r;
        }
        if (code == 0) {
            const QDomElement location = firstElementNamed(root, QStringLiteral("location"));
            if (!location.isNull()) {
                const QDomElement lng = location.firstChildElement(QStringLiteral("lng"));
                const QDomElement lat = location.firstChildElement(QStringLiteral("lat"));
                if (!lng.isNull())
                    r.position.lng = lng.text().trimmed();
                if (!lat.isNull())
                    r.position.lat = lat.text().trimmed();
            }
        }
    }
    r.ok = true;
    return r;
}

Geocoder::Geocoder(WebMapSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), network_(new QNetworkAccessManager(this)) {}

Geocoder::~Geocoder() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void Geocoder::lookup(const QString& city, std::function<void(const GeocodeResult&)> done) {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_.clear();
    }
    done_ = std::move(done);
    const std::optional<QUrl> url = geocodeRequestUrl(settings_, city);
    if (!url) {
        GeocodeResult r;
        r.position = defaultMapCentre();
        r.error = QStringLiteral("refused address %1").arg(settings_.geocoderUrl);
        // Reported from the event loop, as a reply would be.
        QMetaObject::invokeMethod(
            this,
            [this, r] {
                if (auto cb = std::exchange(done_, {}))
                    cb(r);
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(settings_.timeoutMs);
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void Geocoder::finish(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != reply_)
        return;
    reply_.clear();
    GeocodeResult r;
    r.position = defaultMapCentre();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        r.error = reply->errorString();
    } else if (status != 200) {
        r.error = QStringLiteral("HTTP %1").arg(status);
    } else {
        r = parseGeocodeReply(reply->read(1024 * 1024));
    }
    if (auto cb = std::exchange(done_, {}))
        cb(r);
}

}  // namespace vx::maps
