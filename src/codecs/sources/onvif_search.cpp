/*
 * Finds cameras by sending one UDP probe and then asks every address that answered about itself
 * over SOAP, one device after the other. The search collects addresses until the wait, the device
 * limit or the stop flag ends it, and only then starts the queries. Each query sends its calls
 * through one helper that builds the envelope, posts it and turns the reply into a bounded XML
 * tree, from which the small readers take texts and tokens. The importer is a separate step that
 * replaces the local sources of a catalogue with the result.
 */
#include "codecs/sources/onvif_search.h"

#include "codecs/codec_http.h"
#include "codecs/decoder_texts.h"
#include "foundation/formats/bounded_xml.h"
#include "foundation/util/guid_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QUrl>

namespace vx::codecs {

namespace {

// Also bounds the time spent on one device: GetDeviceInformation, GetProfiles and one GetStreamUri
// per token make at most 18 calls.
constexpr int kMaxStreams = 16;
constexpr qint64 kMaxSoapReply = 4 * 1024 * 1024;

// Credentials and profile tokens are put into XML text, where a user name such as a&b would
// otherwise make the envelope malformed.
QString onvifEscape(const QString& t) {
    return t.toHtmlEscaped();
}

// A device's SOAP reply and a probe match: bounds beside the reader.
constexpr qint64 kMaxSoapElements = 100000;
// The same size the search passes to receiveDatagram, so a datagram that was received whole also
// fits the reader.
constexpr qint64 kMaxProbeBytes = 65536;
constexpr qint64 kMaxProbeElements = 4096;

// Namespace processing is on because the lookups go by local name: "Fault" has to match whatever
// prefix a device chose. A null stop flag means the reading can't be cancelled.
XmlBounds onvifBounds(qint64 bytes, qint64 elements, const std::atomic<bool>* stop) {
    XmlBounds b;
    b.maxBytes = bytes;
    b.maxElements = elements;
    b.namespaceProcessing = true;
    b.stop = stop;
    return b;
}

// One SOAP call on a blocking socket of the worker the search runs on: no event loop; the
// time-out, the size bound and the stop flag end it.
OnvifReply onvifSoapCall(const QString& url, const QString& body, const QString& user,
                   const QString& password, const OnvifSearchOptions& o) {
    OnvifReply r;
    QString header;
    // Without a user name the Header element stays empty and the call goes out unauthenticated.
    if (!user.isEmpty()) {
        // A fresh nonce and creation time for every call, so no two calls of a search repeat the
        // same digest input.
        QByteArray nonce(16, '\0');
        for (char& c : nonce)
            c = char(QRandomGenerator::system()->bounded(256));
        header = onvifSecurityHeader(
            user, password, nonce,
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
    }
    // The envelope declares the prefixes that the bodies (tds, trt, tt) and the security header
    // (s) use without declaring them. Both texts go in through one arg call: a user name holding
    // "%2" stays as it is, while chained calls would replace it with the body.
    const QString envelope =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                       "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
                       "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
                       "xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
                       "<s:Header>%1</s:Header><s:Body>%2</s:Body></s:Envelope>")
            .arg(header, body);
    // Connecting and reading each get the full time-out, so one call may last longer than
    // timeoutMs.
    HttpPostOptions http;
    http.connectTimeoutMs = o.timeoutMs;
    http.readTimeoutMs = o.timeoutMs;
    http.maxReplyBytes = kMaxSoapReply;
    http.stop = o.stop;
    const HttpPostResult reply = httpSend("POST", url, "application/soap+xml; charset=utf-8",
                                          envelope.toUtf8(), http);
    if (!reply.ok) {
        r.error = reply.error;
        return r;
    }
    return onvifReadReply(reply.body, o.stop);
}

}  // namespace

// Exactly one outcome is set: ok, or an error text. A fault is well-formed XML, so it has to be
// looked for after the read succeeded; its tree stays in doc although ok is false.
OnvifReply onvifReadReply(const QByteArray& body, const std::atomic<bool>* stop) {
    OnvifReply r;
    const XmlReadResult read =
        readBoundedXmlTree(body, onvifBounds(kMaxSoapReply, kMaxSoapElements, stop), r.doc);
    if (!read.ok())
        r.error = describeXmlRefusal(read);
    else if (r.doc.firstBelow(r.doc.root(), u"Fault") >= 0)
        r.error = QStringLiteral("SOAP fault");
    else
        r.ok = true;
    return r;
}

QString onvifFirstText(const XmlTree& doc, QStringView localName) {
    return doc.text(doc.firstBelow(doc.root(), localName)).trimmed();
}

// The limit counts Profiles elements before those without a token are dropped, so fewer than 16
// tokens may come back even from a longer list.
QStringList onvifProfileTokens(const XmlTree& doc) {
    QStringList out;
    for (const int p : doc.allBelow(doc.root(), u"Profiles", kMaxStreams)) {
        const QString token = doc.attribute(p, u"token");
        if (!token.isEmpty())
            out << token;
    }
    return out;
}

// The digest covers the raw nonce bytes, while the header carries them in Base64. The created text
// must be the same string in both places, or the device computes another digest. It is inserted
// unescaped, so it has to be a plain timestamp.
QString onvifSecurityHeader(const QString& userName, const QString& password,
                            const QByteArray& nonce, const QString& createdUtc) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(nonce + createdUtc.toUtf8() + password.toUtf8()),
                                 QCryptographicHash::Sha1)
            .toBase64();
    return QStringLiteral(
               "<wsse:Security s:mustUnderstand=\"1\" "
               "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
               "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-wssecurity-utility-1.0.xsd\"><wsse:UsernameToken>"
               "<wsse:Username>%1</wsse:Username>"
               "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">%2</wsse:Password>"
               "<wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">%3</wsse:Nonce>"
               "<wsu:Created>%4</wsu:Created></wsse:UsernameToken></wsse:Security>")
        .arg(onvifEscape(userName), QString::fromLatin1(digest), QString::fromLatin1(nonce.toBase64()),
             createdUtc);
}

// Asks for the NetworkVideoTransmitter type, whose dn prefix is resolved through the envelope's
// declaration although it stands in element text. The message id is inserted unescaped.
QByteArray onvifProbeMessage(const QString& messageId) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
               "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
               "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
               "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
               "<s:Header><a:MessageID>%1</a:MessageID>"
               "<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
               "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
               "</s:Header><s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types>"
               "</d:Probe></s:Body></s:Envelope>")
        .arg(messageId)
        .toUtf8();
}

// An unreadable datagram gives an empty list, so stray traffic on the socket doesn't end the
// search.
QStringList onvifProbeAddresses(const QByteArray& reply) {
    XmlTree doc;
    QStringList out;
    if (!readBoundedXmlTree(reply, onvifBounds(kMaxProbeBytes, kMaxProbeElements, nullptr), doc)
             .ok())
        return out;
    for (const int e : doc.allBelow(doc.root(), u"XAddrs", 64)) {
        // XAddrs is a blank-separated list that may hold line breaks; simplified() turns each run
        // of white space into one blank, so section 0 is the first address.
        const QString first = doc.text(e).simplified().section(u' ', 0, 0);
        const QUrl url(first);
        if (url.isValid() && (url.scheme() == QLatin1String("http") ||
                              url.scheme() == QLatin1String("https")))
            out << first;
    }
    return out;
}

// Fills the device step by step and returns what it has at the first failure. authenticated stays
// false for any failure of the first call, a time-out or malformed answer as much as a refused
// login.
OnvifDevice onvifQuery(const QString& address, const OnvifSearchOptions& o) {
    OnvifDevice d;
    d.address = address;
    // The callback's result isn't used: a user name left empty already makes the calls go out
    // without a security header.
    if (o.credentials)
        o.credentials(address, d.userName, d.password);
    OnvifReply info = onvifSoapCall(address, QStringLiteral("<tds:GetDeviceInformation/>"), d.userName,
                              d.password, o);
    if (!info.ok) {
        decoderDebugLog(QStringLiteral("ONVIF %1: %2").arg(address, info.error));
        return d;
    }
    d.authenticated = true;
    d.manufacturer = onvifFirstText(info.doc, u"Manufacturer").left(255);
    d.model = onvifFirstText(info.doc, u"Model").left(255);
    // The media service usually sits beside the device service; the device answers both.
    QString media = address;
    // An address without "device_service" in it is left unchanged, and the media calls then go to
    // the device service address itself.
    media.replace(QLatin1String("device_service"), QLatin1String("media_service"));
    OnvifReply profiles =
        onvifSoapCall(media, QStringLiteral("<trt:GetProfiles/>"), d.userName, d.password, o);
    // The device stays authenticated but has no streams; the import then falls back to its device
    // address.
    if (!profiles.ok)
        return d;
    for (const QString& token : onvifProfileTokens(profiles.doc)) {
        OnvifReply uri = onvifSoapCall(
            media,
            QStringLiteral("<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
                           "<tt:Transport><tt:Protocol>RTSP</tt:Protocol></tt:Transport>"
                           "</trt:StreamSetup><trt:ProfileToken>%1</trt:ProfileToken>"
                           "</trt:GetStreamUri>")
                .arg(onvifEscape(token)),
            d.userName, d.password, o);
        // A profile whose call fails is skipped and the others keep their order, so the first
        // entry belongs to the first profile that gave an address.
        const QString u = uri.ok ? onvifFirstText(uri.doc, u"Uri") : QString();
        if (!u.isEmpty())
            d.streamUris << u;
    }
    return d;
}

std::vector<OnvifDevice> onvifSearch(const OnvifSearchOptions& o) {
    std::vector<OnvifDevice> devices;
    QUdpSocket socket;
    // A loopback target needs a loopback source address; for others the system picks the
    // interface. Port 0 takes any free port, to which the answers come back.
    const QHostAddress local = o.target.isLoopback() ? o.target : QHostAddress(QHostAddress::AnyIPv4);
    if (!socket.bind(local, 0)) {
        decoderDebugLog(QStringLiteral("ONVIF probe: %1").arg(socket.errorString()));
        return devices;
    }
    const QString id = QStringLiteral("uuid:") + newGuidText().mid(1, 36).toLower();
    if (socket.writeDatagram(onvifProbeMessage(id), o.target, o.port) < 0) {
        decoderDebugLog(QStringLiteral("ONVIF probe: %1").arg(socket.errorString()));
        return devices;
    }
    QStringList addresses;
    QElapsedTimer t;
    t.start();
    // Waits in slices of 50 ms so that the stop flag is seen soon: a 3000 ms wait is about 60 idle
    // turns.
    while (t.elapsed() < o.probeWaitMs && addresses.size() < o.maxDevices &&
           !(o.stop && o.stop->load())) {
        if (!socket.waitForReadyRead(50))
            continue;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram dg = socket.receiveDatagram(65536);
            for (const QString& a : onvifProbeAddresses(dg.data())) {
                // A device may answer more than once, so repeats of the same text are dropped. The
                // limit is checked here too, since one datagram can bring several addresses past
                // it.
                if (!addresses.contains(a) && addresses.size() < o.maxDevices)
                    addresses << a;
            }
        }
    }
    // Runs after the collecting has ended. When stopped, the devices queried so far are returned.
    for (const QString& a : addresses) {
        if (o.stop && o.stop->load())
            break;
        devices.push_back(onvifQuery(a, o));
    }
    return devices;
}

bool importOnvifDevices(const std::vector<OnvifDevice>& devices, DecSourceMgr& catalogue) {
    // Clears first, so an empty search result leaves the local list empty and returns false.
    catalogue.clearLocal();
    for (const OnvifDevice& d : devices) {
        auto s = std::make_unique<DecSource>();
        if (!d.authenticated) {
            s->setDispName(QStringLiteral("unknow name"));
            s->ip = d.address;
        } else {
            s->setDispName(d.manufacturer + u' ' + d.model);
            s->ip = d.streamUris.isEmpty() ? d.address : d.streamUris.first();
            s->userName = d.userName;
            s->password = d.password;
        }
        s->type = kDecSrcRtsp;
        s->port = 0;
        s->channel = 1;
        s->subChannel = 0;
        s->protocol = 2;
        s->quality = 0;
        s->sdkPort = 0;
        // The list takes ownership; the root node gets a plain pointer to the same source, which
        // is valid only while the list keeps it.
        DecSource* added = catalogue.localSources.add(std::move(s));
        catalogue.localNode.sources.push_back(added);
    }
    return catalogue.localSources.count() > 0;
}

}  // namespace vx::codecs
