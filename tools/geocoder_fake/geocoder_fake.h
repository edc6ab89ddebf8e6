#pragma once
// A map provider's city lookup on loopback: answers
// "GET <path>/geocoder/v2/?address=<city>&output=xml&ak=<key>&callback=showLocation" (the city
// as GBK bytes, percent-encoded) with the provider's XML: status 0 and the city's location
// for a city it knows, status 1 without a location for one it does not. Every request is
// kept for the log. A failure status (setHttpStatus) answers every request with that HTTP
// status and no body instead.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace vx::geofake {

struct CityLocation {
    QString lng;
    QString lat;
};

class GeocoderFake : public QObject {
    Q_OBJECT
public:
    // Knows a few large cities from the start.
    explicit GeocoderFake(QObject* parent = nullptr);
    ~GeocoderFake() override;

    // Loopback addresses only; port 0: one the system chooses.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    // "http://<address>:<port>", the lookup's base address.
    QString url() const;

    void setCity(const QString& city, const CityLocation& location);
    // Every request answered with this HTTP status and an empty body; 0 (the default):
    // normal answers.
    void setHttpStatus(int status) { httpStatus_ = status; }

    // The request lines as they came ("GET /geocoder/v2/?address=... HTTP/1.1").
    const QList<QByteArray>& requests() const { return requests_; }
    // One line per request: the city decoded and the status answered.
    const QStringList& log() const { return log_; }

    // The answer for a request target (path and query); what the server sends back.
    QByteArray answer(const QByteArray& target);

Q_SIGNALS:
    void requested(const QString& logLine);

private:
    void serve(QTcpSocket* socket);

    QTcpServer* server_;
    QHostAddress address_;
    QHash<QString, CityLocation> cities_;
    int httpStatus_ = 0;
    QList<QByteArray> requests_;
    QStringList log_;
};

}  // namespace vx::geofake
