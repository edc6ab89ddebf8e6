#pragma once
// Looks up a city's coordinates with the map provider's geocoding service: an HTTP GET of
// "<base>/geocoder/v2/?address=<city>&output=xml&ak=<key>&callback=showLocation", the city in
// GBK bytes, percent-encoded; the XML reply's first "status" element must read 0, and the
// first "location" element's "lng" and "lat" children are the result.
//
// The service's address and its key are settings (section [WebMap] of
// "Config/Setting.ini": GeocoderUrl, default "https://api.map.baidu.com", and MapKey, empty
// by default); the program holds no key. The key is never sent over plain HTTP: an "http:"
// address is used only for loopback peers (tests, rehearsals).

#include "foundation/net/raw_http_get.h"
#include "maps/web/map_page.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>


namespace vx::maps {

struct WebMapSettings {
    QString geocoderUrl = QStringLiteral("https://api.map.baidu.com");
    QString mapKey;
    int timeoutMs = 10000;
};

// The settings from "Config/Setting.ini" below the data root (defaults for what is missing).
WebMapSettings loadWebMapSettings();

// The city's GBK bytes percent-encoded: letters, digits and ! $ ' ( ) * - . @ _ stay, a
// blank becomes "+", every other byte "%" and two lower-case hexadecimal digits.
QByteArray encodeCityForQuery(const QString& city);

// The request address; nullopt when the base address is no http(s) address, or is plain
// http to a peer that is not on loopback. (For showing: QUrl writes the percent-encodings in
// upper case; the request sends geocodeRequest's target.)
std::optional<QUrl> geocodeRequestUrl(const WebMapSettings& settings, const QString& city);

// The request as it goes on the wire: the target's bytes exactly as built (the city's
// lower-case percent-encoding included).
struct GeocodeRequest {
    QString scheme;
    QString host;
    int port = 0;
    QByteArray target;  // "/<base path>/geocoder/v2/?address=...&callback=showLocation"
};
std::optional<GeocodeRequest> geocodeRequest(const WebMapSettings& settings, const QString& city);

struct GeocodeResult {
    bool ok = false;  // false: no reply, an HTTP error, no XML, a status that is no number
    LngLat position;  // the default centre unless the reply gave a location
    QString error;    // why it failed (for the log)
};

// The result of a reply body (at most 1 MB, 4096 elements, 64 levels; read without recursion).
GeocodeResult parseGeocodeReply(const QByteArray& body);

// Runs lookups one at a time from the window's thread; the callback comes from the event loop.
// A large reply is read on a pool thread.
class Geocoder : public QObject {
    Q_OBJECT
public:
    explicit Geocoder(WebMapSettings settings, QObject* parent = nullptr);
    ~Geocoder() override;

    // Starts a lookup; a lookup still running is abandoned (its callback is not called).
    void lookup(const QString& city, std::function<void(const GeocodeResult&)> done);
    bool busy() const { return http_->busy(); }
    const WebMapSettings& settings() const { return settings_; }

private:
    void finish(const net::RawHttpResponse& reply);

    WebMapSettings settings_;
    net::RawHttpGet* http_;
    std::function<void(const GeocodeResult&)> done_;
    quint64 lookups_ = 0;  // lookups started; a late result of an earlier one is dropped
};

}  // namespace vx::maps
