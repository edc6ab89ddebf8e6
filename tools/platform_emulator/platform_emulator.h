#pragma once
// Outside video platforms on loopback, for the decoder source fetch and import: the site
// platform's framed device list (GBK XML in packets with a 28-byte header), the GB28181
// camera list (100-byte records in counted blocks), the camera-list page and the token API
// over HTTP (one port serves both), and an ONVIF camera that answers a WS-Discovery probe on
// UDP and the device and media calls over SOAP with a WS-Security UsernameToken digest.
//
// Every platform lists the same cameras (`cameras`, split over two groups). Fault switches
// make it keep silent, cut replies short, send lengths below the header or huge ones, send
// broken XML, answer HTTP 500 or answer slowly. Every request and reply is logged.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace vx::platformemu {

enum class Fault { None, Silence, Short, BelowHeader, HugeLength, BadXml, Http500, Slow };
// "none", "silence", "short", "below-header", "huge-length", "bad-xml", "http500", "slow".
bool faultFromName(const QString& name, Fault& fault);

class PlatformEmulator : public QObject {
    Q_OBJECT
public:
    explicit PlatformEmulator(QObject* parent = nullptr);
    ~PlatformEmulator() override;

    // Ports 0: the system chooses. The ONVIF device answers probes on `onvifAddress`
    // (a loopback address) at `onvifPort`; -1 leaves it off.
    bool listen(const QHostAddress& address, quint16 pellanPort, quint16 dornelPort,
                quint16 httpPort, const QHostAddress& onvifAddress = QHostAddress(),
                int onvifPort = -1);
    quint16 pellanPort() const;
    quint16 dornelPort() const;
    quint16 httpPort() const;
    quint16 onvifPort() const;

    int cameras = 12;
    Fault fault = Fault::None;
    int slowMs = 3000;
    bool selfReferencingNodes = false;
    // Logins the platforms accept.
    QString userName = QStringLiteral("admin");
    QString password = QStringLiteral("583920");
    QString onvifUser = QStringLiteral("admin");
    QString onvifPassword = QStringLiteral("12345");
    // Camera names; "Cam %1" numbered from 1 by default.
    QString namePrefix = QStringLiteral("Cam");
    // The GB28181 camera list gives every camera the same address text (platforms that list
    // one camera under several names do).
    bool sharedDornelAddress = false;

    QStringList log() const { return log_; }
    // Requests received, by kind ("pellan", "dornel", a URL path, "probe").
    int requests(const QString& kind) const;

    // The replies, built from the cameras (tests read them).
    QByteArray pellanXml() const;
    QString harrowfenXml() const;

private:
    void onPellan();
    void onDornel();
    void onHttp();
    void onProbe();
    void answerHttp(QTcpSocket* s, const QByteArray& request);
    QByteArray httpReply(const QString& path, const QString& query, const QByteArray& body,
                         int& status);
    QByteArray quiltra(const QString& call, const QString& query, int& status);
    QByteArray onvif(const QByteArray& body, int& status);
    void send(QTcpSocket* s, const QByteArray& data, bool close);
    void note(const QString& line);

    std::unique_ptr<QTcpServer> pellan_, dornel_, http_;
    std::unique_ptr<QUdpSocket> onvif_;
    QStringList log_;
    QHash<QString, int> counts_;
};

}  // namespace vx::platformemu
