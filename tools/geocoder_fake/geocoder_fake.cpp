/*
 * Plays the lookup service as a small HTTP server that handles one request per connection. serve()
 * gathers bytes until the header is complete, keeps the request line in requests_, and passes the
 * target of a GET to answer(), which builds the whole reply from cities_ or from the forced
 * status. answer() adds a line to log_ and emits requested() on each of its paths. A malformed
 * request line is refused in serve() with 400, so it appears in requests_ but not in log_.
 */
#include "geocoder_fake/geocoder_fake.h"

#include "foundation/text/gbk_codec.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace vx::geofake {
namespace {

constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// Content-Length counts the bytes of the body, so text has to be encoded before it is passed in.
QByteArray httpReply(int status, const QByteArray& reason, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The value of one query parameter, percent-decoded to its bytes ("+" is a blank).
QByteArray queryValue(const QByteArray& query, const QByteArray& name) {
    // Names are compared as they came, without decoding; the first match wins, and a missing
    // parameter gives an empty value.
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0 || pair.left(eq) != name)
            continue;
        QByteArray value = pair.mid(eq + 1);
        // Has to come before the percent-decoding, or an encoded plus would turn into a blank as
        // well: "a+b%2Bc" becomes "a b+c".
        value.replace('+', ' ');
        return QByteArray::fromPercentEncoding(value);
    }
    return {};
}

}  // namespace

GeocoderFake::GeocoderFake(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    // Coordinates are kept as text so that the reply repeats their digits exactly, trailing zeros
    // included.
    const struct {
        const char16_t* city;
        const char* lng;
        const char* lat;
    } known[] = {
        {u"北京", "116.40387397", "39.91488908"}, {u"上海", "121.48054000", "31.23593000"},
        {u"广州", "113.27143134", "23.13533631"}, {u"深圳", "114.06455184", "22.54845664"},
        {u"成都", "104.07274727", "30.57899372"}, {u"杭州", "120.21551180", "30.25308298"},
        {u"南京", "118.80242172", "32.06465289"}, {u"武汉", "114.31158155", "30.59844400"},
    };
    for (const auto& k : known)
        cities_.insert(QString::fromUtf16(k.city),
                       {QString::fromLatin1(k.lng), QString::fromLatin1(k.lat)});
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* s = server_->nextPendingConnection())
            serve(s);
    });
}

GeocoderFake::~GeocoderFake() = default;

bool GeocoderFake::listen(const QHostAddress& address, quint16 port) {
    if (!address.isLoopback())
        return false;
    address_ = address;
    return server_->listen(address, port);
}

quint16 GeocoderFake::port() const {
    return server_->serverPort();
}

QString GeocoderFake::url() const {
    // port() asks the server for its real port, so the address is complete only after listen() has
    // succeeded, also when port 0 was asked for.
    return QStringLiteral("http://%1:%2").arg(address_.toString()).arg(port());
}

void GeocoderFake::setCity(const QString& city, const CityLocation& location) {
    // insert() replaces an entry of the same name, so a city known from the start can be given
    // another location.
    cities_.insert(city, location);
}

QByteArray GeocoderFake::answer(const QByteArray& target) {
    // Tested before the target is looked at, so a forced status also covers paths that would
    // otherwise get 404.
    if (httpStatus_ != 0) {
        log_ << QStringLiteral("HTTP %1").arg(httpStatus_);
        Q_EMIT requested(log_.last());
        return httpReply(httpStatus_, "Failure", {});
    }
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = target.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    // Only the end of the path counts, so a prefix such as "/map/geocoder/v2/" is accepted too.
    if (!path.endsWith("/geocoder/v2/")) {
        log_ << QStringLiteral("not found %1").arg(QString::fromLatin1(path));
        Q_EMIT requested(log_.last());
        return httpReply(404, "Not Found", {});
    }
    // Percent-decoding must come first, because a GBK character spans two bytes: "%B1%B1%BE%A9"
    // becomes four bytes and then the two characters of Beijing.
    const QString city = gbk::decode(queryValue(query, "address")).trimmed();
    const auto it = cities_.constFind(city);
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<GeocoderSearchResponse>\n";
    // An unknown city is still HTTP 200; only the status element in the XML tells the client that
    // nothing was found.
    if (it == cities_.constEnd()) {
        body += "<status>1</status>\n";
        log_ << QStringLiteral("%1 -> status 1").arg(city);
    } else {
        body += "<status>0</status>\n<result>\n<location>\n<lng>" + it->lng.toLatin1() +
                "</lng>\n<lat>" + it->lat.toLatin1() +
                "</lat>\n</location>\n<precise>0</precise>\n<confidence>12</confidence>\n"
                "<level>城市</level>\n</result>\n";
        log_ << QStringLiteral("%1 -> %2,%3").arg(city, it->lng, it->lat);
    }
    body += "</GeocoderSearchResponse>";
    Q_EMIT requested(log_.last());
    return httpReply(200, "OK", body);
}

void GeocoderFake::serve(QTcpSocket* socket) {
    // On the heap because a request may arrive in several reads. The disconnected handler below
    // frees it.
    auto* buffer = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        if (buffer->size() > kMaxRequestBytes) {
            // abort() emits disconnected at once, which deletes the buffer, so nothing may touch
            // it before the return.
            socket->abort();
            return;
        }
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
        // Emptied so that bytes arriving later do not find the same header and answer it twice.
        buffer->clear();
        requests_ << line;
        const QList<QByteArray> parts = line.split(' ');
        // "GET /x HTTP/1.1" has three parts; an unencoded blank in the target makes four and gets
        // 400.
        socket->write(parts.size() == 3 && parts[0] == "GET"
                          ? answer(parts[1])
                          : httpReply(400, "Bad Request", {}));
        // Closes only after the reply written above has gone out.
        socket->disconnectFromHost();
    });
}

}  // namespace vx::geofake
