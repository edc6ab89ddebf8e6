/*
 * Answers four kinds of clients from one set of public fields: two binary TCP protocols, HTTP and
 * UDP probes. listen() opens the sockets and ties them to handlers, which collect bytes until a
 * request is complete, count and log it, and then build the reply. The fields for cameras, names,
 * logins and the fault are read while a request is being answered, so a change takes effect with
 * the next one. TCP and HTTP replies leave through send(), which adds the slow delay; probe
 * replies are written directly. HTTP requests are routed by path to the camera-list page, the
 * token API or the SOAP calls.
 */
#include "platform_emulator/platform_emulator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QUrlQuery>
#include <QtEndian>
#include <cstring>

#include <iconv.h>

namespace vx::platformemu {

namespace {

// Size of the header before the text of a site platform packet. The same number is used to skip
// the header of a request when it is logged.
constexpr int kHeader = 28;

// Converts through UTF-8, the input encoding given to iconv. If iconv has no such converter, the
// UTF-8 bytes are returned unchanged.
QByteArray toGbk(const QString& text) {
    const QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return in;
    // GBK needs at most two bytes per character and UTF-8 at least one, so twice the input is
    // enough. For 大厅A the 7 input bytes give a buffer of 30, of which 5 are used.
    QByteArray out(in.size() * 2 + 16, '\0');
    // iconv's signature wants a non-const pointer although it only reads the input.
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // dstLeft now holds the unused space, so the subtraction leaves the converted length: 30 - 25
    // = 5 in the example above.
    out.resize(out.size() - qsizetype(dstLeft));
    return out;
}

QString groupName(int g) {
    return g == 0 ? QStringLiteral("大厅A") : QStringLiteral("大厅B");
}

// The last number runs from 1 to 250, and the third one goes up after 250 cameras. Index 0 ends in
// 10.1, index 249 in 10.250 and index 250 in 11.1.
QString cameraIp(int i) {
    return QStringLiteral("192.168.%1.%2").arg(10 + i / 250).arg(i % 250 + 1);
}

// The length at offset 0 is little-endian and includes the header itself: 256 bytes of text give
// 284. Byte 25 marks the last packet, and the other header bytes stay zero.
QByteArray packet(const QByteArray& body, bool last) {
    QByteArray r(kHeader, '\0');
    qToLittleEndian<quint32>(quint32(kHeader + body.size()), r.data());
    r[25] = last ? 1 : 0;
    return r + body;
}

// Three text fields at fixed offsets fill the 100 bytes: 21 + 51 + 28. Since the record starts as
// zeros, a shorter text is padded with them.
QByteArray record(const QString& a, const QString& b, const QString& c) {
    QByteArray r(100, '\0');
    const auto put = [&r](int at, int size, const QString& t) {
        // The cut is made after the conversion because the field sizes count GBK bytes, not
        // characters. It also keeps memcpy inside the field. A text that fills its field has no
        // zero byte after it.
        const QByteArray bytes = toGbk(t).left(size);
        std::memcpy(r.data() + at, bytes.constData(), size_t(bytes.size()));
    };
    put(0, 21, a);
    put(21, 51, b);
    put(72, 28, c);
    return r;
}

QString esc(const QString& t) {
    return t.toHtmlEscaped();
}

// Declares the prefixes s, tds, trt and tt, so the bodies passed in can use these four without
// declaring them. The body is inserted as it is and must already be valid XML.
QString soapEnvelope(const QString& body) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
               "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
               "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
               "xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
               "<s:Body>%1</s:Body></s:Envelope>")
        .arg(body);
}

// Finds an element by its local name, whatever namespace prefix the client chose, and returns the
// trimmed text up to the next tag. For Nonce, <w:Nonce Type="x"> ab </w:Nonce> gives ab. A missing
// element and an empty one both give an empty string.
QString firstTag(const QString& xml, const QString& local) {
    const QRegularExpression re(QStringLiteral("<(?:[A-Za-z0-9_]+:)?%1(?:\\s[^>]*)?>([^<]*)<")
                                    .arg(QRegularExpression::escape(local)));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

}  // namespace

// Leaves fault untouched when the name is unknown, so a caller keeps its earlier setting.
bool faultFromName(const QString& name, Fault& fault) {
    static const std::pair<const char*, Fault> names[] = {
        {"none", Fault::None},          {"silence", Fault::Silence},
        {"short", Fault::Short},        {"below-header", Fault::BelowHeader},
        {"huge-length", Fault::HugeLength}, {"bad-xml", Fault::BadXml},
        {"http500", Fault::Http500},    {"slow", Fault::Slow}};
    for (const auto& [n, f] : names) {
        if (name == QLatin1String(n)) {
            fault = f;
            return true;
        }
    }
    return false;
}

PlatformEmulator::PlatformEmulator(QObject* parent) : QObject(parent) {}

PlatformEmulator::~PlatformEmulator() = default;

// The three TCP servers are required, and the first one that fails ends the call with false.
// Calling it again replaces the servers, which also drops connections that belong to the old ones.
bool PlatformEmulator::listen(const QHostAddress& address, quint16 pellanPort,
                              quint16 dornelPort, quint16 httpPort,
                              const QHostAddress& onvifAddress, int onvifPort) {
    pellan_ = std::make_unique<QTcpServer>();
    dornel_ = std::make_unique<QTcpServer>();
    http_ = std::make_unique<QTcpServer>();
    if (!pellan_->listen(address, pellanPort) || !dornel_->listen(address, dornelPort) ||
        !http_->listen(address, httpPort))
        return false;
    // Connecting after listen() loses nothing: newConnection is raised from the event loop, which
    // cannot run in between.
    connect(pellan_.get(), &QTcpServer::newConnection, this, &PlatformEmulator::onPellan);
    connect(dornel_.get(), &QTcpServer::newConnection, this, &PlatformEmulator::onDornel);
    connect(http_.get(), &QTcpServer::newConnection, this, &PlatformEmulator::onHttp);
    // A negative port leaves onvif_ empty, and onvifPort() then reports 0. Port 0 lets the system
    // choose, as with the TCP servers.
    if (onvifPort >= 0) {
        onvif_ = std::make_unique<QUdpSocket>();
        if (!onvif_->bind(onvifAddress.isNull() ? address : onvifAddress, quint16(onvifPort)))
            return false;
        connect(onvif_.get(), &QUdpSocket::readyRead, this, &PlatformEmulator::onProbe);
    }
    return true;
}

// Asks the socket rather than remembering the argument, so the real port is returned after a
// request for port 0. Before listen() the result is 0.
quint16 PlatformEmulator::pellanPort() const {
    return pellan_ ? pellan_->serverPort() : 0;
}
quint16 PlatformEmulator::dornelPort() const {
    return dornel_ ? dornel_->serverPort() : 0;
}
quint16 PlatformEmulator::httpPort() const {
    return http_ ? http_->serverPort() : 0;
}
quint16 PlatformEmulator::onvifPort() const {
    return onvif_ ? onvif_->localPort() : 0;
}

// A kind that has not been seen gives 0. HTTP requests are counted under their path without the
// query.
int PlatformEmulator::requests(const QString& kind) const {
    return counts_.value(kind, 0);
}

// The oldest line goes once there are more than 20000, which bounds the memory of a long run.
void PlatformEmulator::note(const QString& line) {
    log_ << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line;
    if (log_.size() > 20000)
        log_.removeFirst();
}

// Common exit of the TCP and HTTP replies. The lambda keeps its own copy of the data, because with
// the slow fault it runs after the caller has returned.
void PlatformEmulator::send(QTcpSocket* s, const QByteArray& data, bool close) {
    const auto go = [this, s, data, close] {
        // The client may have left during the delay. In that case nothing is written and no reply
        // is logged.
        if (s->state() != QAbstractSocket::ConnectedState)
            return;
        s->write(data);
        note(QStringLiteral("-> %1 bytes").arg(data.size()));
        // disconnectFromHost() first lets the pending bytes go out, so closing right after write()
        // does not cut the reply.
        if (close)
            s->disconnectFromHost();
    };
    // The socket is the context object of the timer: if it is deleted before the time is up, the
    // callback is dropped and does not touch a dead socket.
    if (fault == Fault::Slow)
        QTimer::singleShot(slowMs, s, go);
    else
        go();
}

// ---- Site platform ----

QByteArray PlatformEmulator::pellanXml() const {
    // The declaration says GB2312 while the bytes are GBK. GBK contains GB2312 with the same
    // codes, and the group names are converted by toGbk() at the end.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Root>\r\n");
    // One device per group with the group's cameras as its channels; the second nested in
    // the first.
    const int first = (cameras + 1) / 2;
    // An odd camera goes to the first group: 5 cameras give 3 and 2. The other lists split by even
    // and odd index and reach the same numbers. With one camera this is 0 and the second device is
    // left out.
    const int second = cameras / 2;
    xml += QStringLiteral("<device depart=\"%1\" svrname=\"srv-a\" svrchns=\"%2\" "
                          "streamport=\"600\" NetE=\"\">\r\n")
               .arg(groupName(0))
               .arg(first);
    if (second > 0)
        xml += QStringLiteral("<device depart=\"%1\" svrname=\"srv-b\" svrchns=\"%2\" "
                              "streamport=\"601\" NetE=\"\"/>\r\n")
                   .arg(groupName(1))
                   .arg(second);
    xml += QStringLiteral("</device>\r\n</Root>\r\n");
    return toGbk(xml);
}

// A socket deletes itself when its connection ends. The receive buffer is shared with the lambda,
// so it lives as long as the connection and keeps a request that arrives in several pieces.
void PlatformEmulator::onPellan() {
    while (QTcpSocket* s = pellan_->nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto got = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, this, [this, s, got] {
            *got += s->readAll();
            // The length field takes four bytes; reading it earlier would go past the data
            // received.
            if (got->size() < 4)
                return;
            const quint32 total = qFromLittleEndian<quint32>(got->constData());
            // Waits for the announced length, but for no more than 4096 bytes. A length of 284
            // needs 284 bytes, while an announced million is answered once 4096 have arrived.
            if (quint32(got->size()) < std::min<quint32>(total, 4096))
                return;
            // Counted and logged before the fault is looked at, so a request that gets no reply
            // still shows up.
            ++counts_[QStringLiteral("pellan")];
            note(QStringLiteral("pellan <- %1").arg(QString::fromLatin1(got->mid(kHeader))));
            got->clear();
            QByteArray xml = pellanXml();
            switch (fault) {
                case Fault::Silence:
                    // The connection stays open without a reply, so the client has to run into its
                    // own timeout.
                    return;
                case Fault::Short:
                    // The whole text goes into one packet and is then cut. For 400 bytes of text
                    // the header announces 428, but 228 are sent before the connection closes.
                    send(s, packet(xml, true).left(kHeader + xml.size() / 2), true);
                    return;
                case Fault::BelowHeader: {
                    QByteArray h(kHeader, '\0');
                    // The length includes the 28 header bytes, so 10 is impossible. A reader that
                    // subtracts the header without checking gets a negative size.
                    qToLittleEndian<quint32>(10, h.data());
                    send(s, h, true);
                    return;
                }
                case Fault::HugeLength: {
                    QByteArray h(kHeader, '\0');
                    // Just below the limit of a signed 32-bit number, so it still reads as
                    // positive. Only 34 bytes follow, and the connection stays open, which leaves
                    // the client waiting for the rest.
                    qToLittleEndian<quint32>(0x7FFFFFF0u, h.data());
                    send(s, h + "<Root>", false);
                    return;
                }
                case Fault::BadXml:
                    // The device tag is not closed. The text goes through the normal packet loop
                    // below, so the framing is right and the XML parser is what fails.
                    xml = toGbk(QStringLiteral("<Root><device depart=\"x\" svrname=\"y\"</Root>"));
                    break;
                // The slow fault needs nothing here because send() delays the reply, and the HTTP
                // 500 fault has no meaning in this protocol.
                default:
                    break;
            }
            // Packets of at most 256 bytes of text, the last one flagged.
            QByteArray out;
            // A text of 600 bytes gives packets with 256, 256 and 88 bytes, and the third is
            // flagged since 512 + 256 reaches 600. With exactly 512 bytes the second is the last,
            // and no empty packet follows. The cut can fall inside a two-byte character, so a
            // reader must join the texts before decoding.
            for (qsizetype at = 0; at < xml.size(); at += 256)
                out += packet(xml.mid(at, 256), at + 256 >= xml.size());
            send(s, out, true);
        });
    }
}

// ---- GB28181 camera list ----

void PlatformEmulator::onDornel() {
    while (QTcpSocket* s = dornel_->nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto got = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, this, [this, s, got] {
            *got += s->readAll();
            if (got->size() < 36)
                return;
            ++counts_[QStringLiteral("dornel")];
            note(QStringLiteral("dornel <- %1").arg(QString::fromLatin1(got->left(36).toHex(' '))));
            got->clear();
            QByteArray header(8, '\0');
            header[7] = 1;  // data follows
            QByteArray out;
            switch (fault) {
                case Fault::Silence:
                    return;
                case Fault::BelowHeader:
                    // This protocol has no length field that could be too small, so the fault
                    // becomes a lone header with byte 7 left at 0.
                    send(s, QByteArray(8, '\0'), true);  // "no data"
                    return;
                case Fault::HugeLength: {
                    QByteArray c(2, '\0');
                    // The count is big-endian, unlike the lengths of the site platform. It
                    // announces 65535 records, over six million bytes, and 300 bytes follow.
                    qToBigEndian<quint16>(0xFFFF, c.data());
                    send(s, header + c + QByteArray(300, 'A'), true);
                    return;
                }
                default:
                    break;
            }
            // Blocks hold up to 50 records, each block with its own header and count. 120 cameras
            // give blocks of 50, 50 and 20.
            for (int at = 0; at < cameras; at += 50) {
                const int n = std::min(50, cameras - at);
                QByteArray c(2, '\0');
                qToBigEndian<quint16>(quint16(n), c.data());
                out += header + c;
                // The number is padded to five digits, so the address has 20 characters and leaves
                // a zero byte in its 21-byte field. There is no field for the group, so its name
                // is put in front of the camera name: index 0 gives 大厅ACam 1 with the default
                // prefix.
                for (int i = at; i < at + n; ++i)
                    out += record(QStringLiteral("340200000013200%1")
                                      .arg(sharedDornelAddress ? 1 : i + 1, 5, 10, QChar(u'0')),
                                  QStringLiteral("%1%2 %3").arg(groupName(i % 2), namePrefix).arg(i + 1),
                                  QStringLiteral("x"));
            }
            // A block with count 0 ends the list. Without cameras these 10 bytes are the whole
            // reply.
            out += header + QByteArray(2, '\0');
            // Cuts the finished stream regardless of block borders. For 12 cameras 1220 bytes
            // become 610: a count of 12 followed by six records.
            if (fault == Fault::Short)
                out = out.left(out.size() / 2);
            send(s, out, true);
        });
    }
}

// ---- HTTP ----

void PlatformEmulator::onHttp() {
    while (QTcpSocket* s = http_->nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto got = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, this, [this, s, got] {
            *got += s->readAll();
            const qsizetype end = got->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            static const QRegularExpression lengthRe(
                QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                QRegularExpression::CaseInsensitiveOption);
            // The searched part keeps the line break of the last header line and excludes the
            // body. As the pattern begins with a line break, it matches at the start of a header
            // line and not in the middle of one.
            const auto m = lengthRe.match(QString::fromLatin1(got->left(end + 2)));
            // A request without the header, such as a plain GET, has no body to wait for.
            const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            // The 4 is the blank line's two line breaks. If they start at 100 and the length is
            // 20, the request is complete at 124 bytes.
            if (got->size() < end + 4 + length)
                return;
            const QByteArray request = got->left(end + 4 + length);
            // Takes out exactly this request; bytes that came after it stay in the buffer.
            got->remove(0, end + 4 + length);
            answerHttp(s, request);
        });
    }
}

// value() gives an empty text for a missing part, so a malformed request line ends up with an
// empty path and a 404 instead of an index outside the list.
void PlatformEmulator::answerHttp(QTcpSocket* s, const QByteArray& request) {
    const qsizetype lineEnd = request.indexOf("\r\n");
    const QList<QByteArray> first = request.left(lineEnd).split(' ');
    const QUrl url(QString::fromLatin1(first.value(1)));
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    // Counted before routing, so unknown paths and unanswered requests are included.
    ++counts_[url.path()];
    note(QStringLiteral("http <- %1 %2").arg(QString::fromLatin1(first.value(0)),
                                              QString::fromLatin1(first.value(1))));
    if (fault == Fault::Silence)
        return;
    int status = 200;
    // status stays 200 unless the routing changes it. Several refusals are reported inside the XML
    // and keep 200.
    QByteArray content = httpReply(url.path(), url.query(QUrl::FullyDecoded), body, status);
    // Replaces the finished reply. The ONVIF paths are exempt, so the camera keeps working while
    // the platforms fail.
    if (fault == Fault::Http500 && !url.path().startsWith(QLatin1String("/onvif"))) {
        status = 500;
        content = "internal error";
    }
    const bool soap = url.path().startsWith(QLatin1String("/onvif"));
    // Content-Length is taken from the complete content, before the short fault cuts it.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) +
                      (status == 200 ? " OK" : status == 500 ? " Internal Server Error" : " Error") +
                      "\r\nContent-Type: " +
                      (soap ? "application/soap+xml; charset=utf-8" : "text/xml; charset=utf-8") +
                      "\r\nContent-Length: " + QByteArray::number(content.size()) +
                      "\r\nConnection: close\r\n\r\n";
    QByteArray out = head + content;
    // The head stays whole and half of the content is missing: with 200 bytes the head promises
    // 200 and 100 arrive. A client notices this by comparing the length.
    if (fault == Fault::Short && !soap)
        out = out.left(head.size() + content.size() / 2);
    // Closes the connection, as the head has announced.
    send(s, out, true);
}

// Builds one root node with two group nodes. Both groups are present even when there are no
// cameras.
QString PlatformEmulator::harrowfenXml() const {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<response code=\"200\"><node id=\"1000\" name=\"全部\">");
    for (int g = 0; g < 2; ++g) {
        xml += QStringLiteral("<node id=\"G%1\" name=\"%2\">").arg(g + 1).arg(groupName(g));
        // Starting at g and stepping by 2 puts the even indexes into the first group and the odd
        // ones into the second. Index 3 becomes camera C4 in the second group, with port 3000
        // because 3 % 3 is 0.
        for (int i = g; i < cameras; i += 2)
            xml += QStringLiteral("<cam id=\"C%1\" name=\"%2 %1\" ip=\"%3\" port=\"%4\"/>")
                       .arg(i + 1)
                       .arg(esc(namePrefix), cameraIp(i))
                       .arg(3000 + i % 3);
        xml += QStringLiteral("</node>");
    }
    return xml + QStringLiteral("</node></response>");
}

// Routes by path, and the order matters: the broken XML comes before the login check, so it is
// sent even for a wrong login. ONVIF paths skip that fault.
QByteArray PlatformEmulator::httpReply(const QString& path, const QString& query,
                                       const QByteArray& body, int& status) {
    if (fault == Fault::BadXml && !path.startsWith(QLatin1String("/onvif")))
        return "<response code=\"200\"><node id=";
    if (path.endsWith(QLatin1String("/getdeccamlist.jsp"))) {
        const QUrlQuery q(query);
        // The client sends the MD5 of the GBK password as upper-case hex digits. The comparison
        // below respects case, so lower-case digits are refused.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(toGbk(password), QCryptographicHash::Md5).toHex().toUpper());
        // The refusal is a code in the document; the HTTP status remains 200, so a client has to
        // read the XML to notice it.
        if (q.queryItemValue(QStringLiteral("user")) != userName ||
            q.queryItemValue(QStringLiteral("psw")) != digest)
            return "<response code=\"401\"/>";
        return harrowfenXml().toUtf8();
    }
    // The part after the last slash is the name of the call, so a path ending in /GetNodeInfo runs
    // that call.
    if (path.contains(QLatin1String("/QuiltraWeb/")))
        return quiltra(path.mid(path.lastIndexOf(u'/') + 1), query, status);
    if (path.startsWith(QLatin1String("/onvif")))
        return onvif(body, status);
    status = 404;
    return "not found";
}

// Login hands out a fixed token and the other calls compare against it. No session is stored, so a
// client that sends the right token is answered even if it has not logged in before.
QByteArray PlatformEmulator::quiltra(const QString& call, const QString& query, int& status) {
    const QUrlQuery q(query);
    QString xml;
    if (call == QLatin1String("Login")) {
        if (q.queryItemValue(QStringLiteral("userid")) != userName ||
            q.queryItemValue(QStringLiteral("userpwd")) != password)
            xml = QStringLiteral("<Result><text>Error</text></Result>");
        else
            xml = QStringLiteral("<Result><token>T-4711</token></Result>");
        return xml.toUtf8();
    }
    // Checked before the call is looked at: without the token even an unknown call gets the error
    // document and not a 404.
    if (q.queryItemValue(QStringLiteral("SessionId")) != QLatin1String("T-4711"))
        return QByteArrayLiteral("<Result><text>Error</text></Result>");
    // Describes a single server. Its ServerId is the one that the channels of GetChannelInfo refer
    // to.
    if (call == QLatin1String("GetServerInfo")) {
        return QByteArrayLiteral(
            "<Result><ServerNum>1</ServerNum><ServerInfo><ServerData><ServerId>7</ServerId>"
            "<ServerIp>127.0.0.31</ServerIp><ServerPort>5060</ServerPort><SoapPort>8080</SoapPort>"
            "<ServerProtocol>rtsp</ServerProtocol><FileSys>ext4</FileSys><Directory>live</Directory>"
            "<Connlimit>64</Connlimit><UserName>viewer</UserName><UserPwd>view1</UserPwd>"
            "<ServerType>1</ServerType></ServerData></ServerInfo></Result>");
    }
    const QString code = q.queryItemValue(QStringLiteral("NodeCode"));
    // The id is computed from the node code, so a node has the same id in whichever reply it
    // appears. The name is escaped here, while codes and parents are inserted as they are.
    const auto node = [](const char* tag, const QString& c, const QString& name,
                         const QString& parent) {
        return QStringLiteral("<%1><NodeId>%2</NodeId><NodeCode>%3</NodeCode><NodeName>%4</NodeName>"
                              "<ParentNodeCode>%5</ParentNodeCode></%1>")
            .arg(QLatin1String(tag))
            .arg(qHash(c) % 100000)
            .arg(c, esc(name), parent);
    };
    if (call == QLatin1String("GetNodeInfo")) {
        QString nodes;
        int count = 0;
        // The tree is read level by level. An empty code gives the root, and ROOT gives the two
        // groups. For a group the reply normally has count 0, which ends the walk.
        if (code.isEmpty()) {
            nodes = node("NodeData", QStringLiteral("ROOT"), QStringLiteral("全部"), QString());
            count = 1;
        } else if (code == QLatin1String("ROOT")) {
            nodes = node("ParentNodeData", QStringLiteral("ROOT"), QStringLiteral("全部"),
                         QString()) +
                    node("NodeData", QStringLiteral("N1"), groupName(0), QStringLiteral("ROOT")) +
                    node("NodeData", QStringLiteral("N2"), groupName(1), QStringLiteral("ROOT"));
            // The count includes the entry for the asked node itself, which carries the tag
            // ParentNodeData instead of NodeData.
            count = 3;
        } else if (selfReferencingNodes && code == QLatin1String("N1")) {
            // A tree that names its own ancestors as children.
            nodes = node("NodeData", QStringLiteral("ROOT"), QStringLiteral("全部"), code) +
                    node("NodeData", QStringLiteral("N1"), groupName(0), code);
            // ROOT and N1 are both listed below N1. A reader that does not remember the codes it
            // has visited would go round this tree without end.
            count = 2;
        }
        xml = QStringLiteral("<Result><NodeNum>%1</NodeNum><NodeInfo>%2</NodeInfo></Result>")
                  .arg(count)
                  .arg(nodes);
        return xml.toUtf8();
    }
    if (call == QLatin1String("GetChannelInfo")) {
        // Other codes, ROOT included, give -1. The loop condition tests g first, so the loop does
        // not start and the reply holds no channels.
        const int g = code == QLatin1String("N1") ? 0 : code == QLatin1String("N2") ? 1 : -1;
        QString channels;
        int count = 0;
        // Uses the same even and odd split as the other lists. Index 3 becomes channel 4 of group
        // N2, with TransName 4 since 1 + 3 % 4 is 4.
        for (int i = g; g >= 0 && i < cameras; i += 2) {
            ++count;
            channels += QStringLiteral(
                            "<ChannelData><CameraId>%1</CameraId><ChannelId>%1</ChannelId>"
                            "<ChannelName>%2 %1</ChannelName><EncoderName>enc%1</EncoderName>"
                            "<ServerId>7</ServerId><TransName>%3</TransName></ChannelData>")
                            .arg(i + 1)
                            .arg(esc(namePrefix))
                            .arg(1 + i % 4);
        }
        xml = QStringLiteral("<Result><ChNum>%1</ChNum><ChInfo>%2</ChInfo></Result>")
                  .arg(count)
                  .arg(channels);
        return xml.toUtf8();
    }
    status = 404;
    return "unknown call";
}

// ---- ONVIF ----

void PlatformEmulator::onProbe() {
    // Reads until the queue is empty, because QUdpSocket does not signal again while a datagram is
    // left unread.
    while (onvif_->hasPendingDatagrams()) {
        const QNetworkDatagram d = onvif_->receiveDatagram(65536);
        const QString text = QString::fromUtf8(d.data());
        // Other datagrams are dropped without being counted or logged.
        if (!text.contains(QLatin1String("Probe")))
            continue;
        ++counts_[QStringLiteral("probe")];
        note(QStringLiteral("probe <- %1:%2").arg(d.senderAddress().toString()).arg(d.senderPort()));
        // Silence is the one fault that changes the probe reply. The slow delay does not apply,
        // since the reply does not go through send().
        if (fault == Fault::Silence)
            continue;
        // Goes back as RelatesTo, by which a client matches the reply to its own probe.
        const QString messageId = firstTag(text, QStringLiteral("MessageID"));
        // Points to the HTTP server with its real port, even if the probe came in on another
        // address. The path starts with /onvif, which is what httpReply() routes to onvif().
        const QString xaddr = QStringLiteral("http://%1:%2/onvif/device_service")
                                  .arg(http_->serverAddress().toString())
                                  .arg(http_->serverPort());
        // The reply's own id contains the probe count, so the third probe is answered with emu-3
        // and repeated replies can be told apart.
        const QString reply =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
                "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
                "<s:Header><a:MessageID>uuid:emu-%1</a:MessageID><a:RelatesTo>%2</a:RelatesTo>"
                "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>"
                "</s:Header><s:Body><d:ProbeMatches><d:ProbeMatch>"
                "<a:EndpointReference><a:Address>urn:uuid:emu-camera-1</a:Address>"
                "</a:EndpointReference><d:Types>dn:NetworkVideoTransmitter</d:Types>"
                "<d:XAddrs>%3</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>"
                "</d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>")
                .arg(counts_[QStringLiteral("probe")])
                .arg(messageId, xaddr);
        onvif_->writeDatagram(reply.toUtf8(), d.senderAddress(), d.senderPort());
        note(QStringLiteral("probe -> %1").arg(xaddr));
    }
}

// The credentials are checked on each call before its name is looked at. The call is then found by
// searching the body for its name.
QByteArray PlatformEmulator::onvif(const QByteArray& body, int& status) {
    const QString text = QString::fromUtf8(body);
    // WS-Security UsernameToken: digest = Base64(SHA-1(nonce + created + password)).
    const QString user = firstTag(text, QStringLiteral("Username"));
    // The nonce travels as Base64, but the digest is made over its raw bytes, so it must be
    // decoded first. The creation time is hashed as the text received, which needs no clock here.
    const QByteArray nonce = QByteArray::fromBase64(firstTag(text, QStringLiteral("Nonce")).toLatin1());
    const QString created = firstTag(text, QStringLiteral("Created"));
    const QString digest = firstTag(text, QStringLiteral("Password"));
    const QByteArray expected =
        QCryptographicHash::hash(QByteArray(nonce + created.toUtf8() + onvifPassword.toUtf8()),
                                 QCryptographicHash::Sha1)
            .toBase64();
    // Refused with HTTP status 400 and a SOAP fault as content, so a client can tell it from a
    // transport error.
    if (user != onvifUser || digest.toLatin1() != expected) {
        status = 400;
        note(QStringLiteral("onvif: refused user %1").arg(user));
        return soapEnvelope(QStringLiteral(
                                "<s:Fault><s:Code><s:Value>s:Sender</s:Value></s:Code><s:Reason>"
                                "<s:Text xml:lang=\"en\">Sender not Authorized</s:Text>"
                                "</s:Reason></s:Fault>"))
            .toUtf8();
    }
    if (text.contains(QLatin1String("GetDeviceInformation")))
        return soapEnvelope(QStringLiteral("<tds:GetDeviceInformationResponse>"
                                           "<tds:Manufacturer>Emucam</tds:Manufacturer>"
                                           "<tds:Model>EC-200</tds:Model>"
                                           "<tds:FirmwareVersion>1.0</tds:FirmwareVersion>"
                                           "<tds:SerialNumber>0001</tds:SerialNumber>"
                                           "<tds:HardwareId>1</tds:HardwareId>"
                                           "</tds:GetDeviceInformationResponse>"))
            .toUtf8();
    // The two tokens are what a client sends back in GetStreamUri.
    if (text.contains(QLatin1String("GetProfiles")))
        return soapEnvelope(QStringLiteral("<trt:GetProfilesResponse>"
                                           "<trt:Profiles token=\"main\" fixed=\"true\">"
                                           "<tt:Name>main</tt:Name></trt:Profiles>"
                                           "<trt:Profiles token=\"sub\" fixed=\"true\">"
                                           "<tt:Name>sub</tt:Name></trt:Profiles>"
                                           "</trt:GetProfilesResponse>"))
            .toUtf8();
    if (text.contains(QLatin1String("GetStreamUri"))) {
        const QString token = firstTag(text, QStringLiteral("ProfileToken"));
        // The token becomes the path of the stream address, so sub ends in :554/sub. It is not
        // compared with the profiles above, and this class opens no stream port itself.
        return soapEnvelope(QStringLiteral("<trt:GetStreamUriResponse><trt:MediaUri>"
                                           "<tt:Uri>rtsp://%1:554/%2</tt:Uri>"
                                           "</trt:MediaUri></trt:GetStreamUriResponse>")
                                .arg(http_->serverAddress().toString(), token))
            .toUtf8();
    }
    // Reached with valid credentials and a call that matches none of the names above.
    status = 400;
    return soapEnvelope(QStringLiteral("<s:Fault><s:Code><s:Value>s:Sender</s:Value></s:Code>"
                                       "</s:Fault>"))
        .toUtf8();
}

}  // namespace vx::platformemu
