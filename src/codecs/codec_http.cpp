/*
 * Sends one HTTP request over a new blocking socket and returns the answer's body, charset and
 * error text. httpPost and httpSend each build the request bytes and pass them to httpExchange,
 * which connects, writes, collects the answer and checks its status. Each waiting step goes
 * through waitSliced, so a stop flag set by another thread is noticed between short waits.
 * Connecting has its own time limit; sending and receiving share a second one. The two entry
 * points differ in their headers and in whether a shortened body is accepted.
 */
#include "codecs/codec_http.h"

#include "codecs/media/tcp_exchange.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/text/gbk_codec.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QSslSocket>
#include <QUrl>

#include <algorithm>

namespace vx::codecs {

namespace {

// Upper bound in milliseconds for one socket wait, and so roughly for how long a stop request goes
// unnoticed.
constexpr int kHttpSliceMs = 50;

enum class WaitEnd { Done, TimedOut, Stopped, Broken };

// Waits in short slices until `wait` succeeds, the time left runs out, the stop flag is set
// or `broken` says the socket can no longer get there (a refused or lost connection: each
// further wait would return at once, so the loop ends instead of spinning).
template <typename Wait, typename Broken>
WaitEnd waitSliced(const QElapsedTimer& since, int limitMs, const std::atomic<bool>* stop,
                   Wait wait, Broken broken) {
    for (;;) {
        if (stop && stop->load())
            return WaitEnd::Stopped;
        if (broken())
            return WaitEnd::Broken;
        // The last slice shrinks to the time left: a 120 ms limit gives waits of about 50, 50 and
        // 20 ms.
        const qint64 left = limitMs - since.elapsed();
        if (left <= 0)
            return WaitEnd::TimedOut;
        if (wait(int(std::min<qint64>(kHttpSliceMs, left))))
            return WaitEnd::Done;
    }
}

// QUrl::port() gives -1 when the URL names no port, so the header carries a port just when one was
// written out.
QString hostHeader(const QUrl& u) {
    return u.port() > 0 ? u.host() + u':' + QString::number(u.port()) : u.host();
}

// The value of a header line of the answer head (case-insensitive name); empty when absent.
QByteArray headerValue(const QByteArray& head, const char* name) {
    const QList<QByteArray> lines = head.split('\n');
    // The first line is the status line and is skipped. Splitting at the line feed leaves a
    // carriage return, which trimming removes; of repeated headers the first one counts.
    for (const QByteArray& raw : lines.mid(1)) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

}  // namespace

// Walks the parameters after the media type: text/html; charset="GBK" yields GBK without its
// quotes. The result is empty when no charset is given.
QByteArray charsetOfContentType(const QByteArray& contentType) {
    for (const QByteArray& raw : contentType.split(';')) {
        const QByteArray part = raw.trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0 || part.left(eq).trimmed().compare("charset", Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return QByteArray();
}

// GBK is the fallback for an empty or unrecognised charset, and also for a UTF-16 name the decoder
// does not accept.
QString decodeReplyText(const QByteArray& body, const QByteArray& charset) {
    const QByteArray name = charset.trimmed().toLower();
    if (name == "utf-8" || name == "utf8")
        return QString::fromUtf8(body);
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii")
        return QString::fromLatin1(body);
    if (name.startsWith("utf-16")) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return gbk::decode(body);
}

// Path and query stay percent-encoded, and an empty path becomes "/" because the request line
// needs one. Content-Length counts the bytes of the body, so the body must already be encoded when
// it is passed in.
QByteArray httpPostRequest(const QString& url, const QByteArray& body, qint64 clientTime) {
    const QUrl u(url);
    QByteArray path = u.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (u.hasQuery())
        path += '?' + u.query(QUrl::FullyEncoded).toLatin1();
    QByteArray r = "POST " + path + " HTTP/1.0\r\n";
    r += "Host: " + hostHeader(u).toLatin1() + "\r\n";
    r += "Content-Type: application/json\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    r += "ClientTime: " + QByteArray::number(clientTime) + "\r\n";
    r += "Accept: text/html, */*\r\n";
    r += "User-Agent: Mozilla/3.0 (compatible; korvane http application client.)\r\n";
    r += "\r\n";
    r += body;
    return r;
}

namespace {

// One request on a fresh blocking connection (TLS for https, the peer's certificate checked),
// the answer read until the peer closes or its declared length is in. `whole`: an answer
// cut short of its declared length fails.
HttpPostResult httpExchange(const QString& url, QByteArray request, const HttpPostOptions& o,
                            bool whole) {
    HttpPostResult result;
    const QUrl u(url);
    const bool tls = u.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    // Checked before the socket exists; reachedPeer keeps its initial value, so the caller sees a
    // failure without contact.
    if (!u.isValid() || u.host().isEmpty() ||
        (u.scheme().compare(u"http", Qt::CaseInsensitive) && !tls)) {
        result.error = QStringLiteral("Invalid URL: %1").arg(url);
        return result;
    }
    QSslSocket socket;
    // A set stop flag takes precedence over the given reason, because a stop during a wait would
    // otherwise be reported as a timeout or socket error.
    const auto fail = [&](const QString& why) {
        result.error = o.stop && o.stop->load() ? QStringLiteral("Stopped") : why;
        socket.abort();
        return result;
    };
    QElapsedTimer clock;
    clock.start();
    if (tls)
        socket.connectToHostEncrypted(u.host(), static_cast<quint16>(u.port(443)));
    else
        socket.connectToHost(u.host(), static_cast<quint16>(u.port(80)));
    // For https the wait lasts until encryption is established, so TCP connect and TLS handshake
    // together must fit in the connect limit.
    const WaitEnd connected = waitSliced(
        clock, o.connectTimeoutMs, o.stop,
        [&](int ms) { return tls ? socket.waitForEncrypted(ms) : socket.waitForConnected(ms); },
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    if (connected != WaitEnd::Done) {
        return fail(connected == WaitEnd::Broken && socket.error() != QAbstractSocket::UnknownSocketError
                        ? socket.errorString()
                        : linkFailureText(LinkFailure::ConnectTimedOut));
    }
    result.reachedPeer = true;
    // From here the request and the whole answer share one deadline, so a codec that trickles
    // its answer ends in the same time as a silent one.
    clock.restart();
    const int answerMs = o.readTimeoutMs;
    const auto lost = [&] { return socket.state() != QAbstractSocket::ConnectedState; };
    // The gate may send the beginning of the request itself and returns how many bytes went out.
    // If it sent 120 of 300, the socket writes the remaining 180; a negative result ends the
    // exchange as stopped.
    if (o.sendGate) {
        const qint64 sent = o.sendGate(socket.socketDescriptor(), request);
        if (sent < 0)
            return fail(QStringLiteral("Stopped"));
        request.remove(0, std::min<qint64>(sent, request.size()));
    }
    if (!request.isEmpty())
        socket.write(request);
    // One successful wait may cover just part of the data, so this repeats until the socket's
    // write buffer is empty.
    while (socket.bytesToWrite() > 0) {
        const WaitEnd written = waitSliced(
            clock, answerMs, o.stop, [&](int ms) { return socket.waitForBytesWritten(ms); }, lost);
        if (written == WaitEnd::TimedOut)
            return fail(linkFailureText(LinkFailure::WriteTimedOut));
        if (written != WaitEnd::Done)
            return fail(socket.errorString());
    }
    // HTTP/1.0: the answer ends when the codec closes, or when its declared length is in.
    QByteArray in;
    qint64 headerEnd = -1;
    qint64 contentLength = -1;
    for (;;) {
        // With the header ending at byte 120 and a declared length of 50, reading stops once 170
        // bytes are in, without waiting for the peer to close.
        if (headerEnd >= 0 && contentLength >= 0 && in.size() - headerEnd >= contentLength)
            break;
        // Buffered bytes are taken before the connection state is looked at, so data that arrived
        // just before the peer closed is still read.
        if (socket.bytesAvailable() == 0) {
            if (lost())
                break;
            // A lost connection counts as a finished wait here, not a broken one. The loop then
            // goes round again, picks up remaining bytes or leaves through the check above.
            const WaitEnd got = waitSliced(
                clock, answerMs, o.stop,
                [&](int ms) { return socket.waitForReadyRead(ms) || lost(); }, [] { return false; });
            if (got == WaitEnd::Stopped || got == WaitEnd::TimedOut)
                return fail(linkFailureText(LinkFailure::ReadTimedOut));
            if (socket.bytesAvailable() == 0)
                continue;
        }
        in += socket.readAll();
        // The limit covers header and body together.
        if (in.size() > o.maxReplyBytes)
            return fail(QStringLiteral("Reply too large."));
        if (headerEnd < 0) {
            const qsizetype e = in.indexOf("\r\n\r\n");
            if (e >= 0) {
                headerEnd = e + 4;
                bool ok = false;
                // A missing, unreadable or negative length leaves contentLength at -1, and the
                // answer then runs until the peer closes.
                const qint64 n = headerValue(in.left(e), "content-length").toLongLong(&ok);
                if (ok && n >= 0)
                    contentLength = n;
            }
        }
    }
    socket.abort();
    // Without the blank line after the headers there is no usable answer: nothing received means
    // the peer closed, anything else is malformed.
    if (headerEnd < 0) {
        result.error = in.isEmpty() ? linkFailureText(LinkFailure::ClosedByPeer)
                                    : resText("sHttpMalformedReply");
        return result;
    }
    const QByteArray head = in.left(headerEnd - 4);
    const QByteArray statusLine = in.left(in.indexOf("\r\n"));
    const QList<QByteArray> status = statusLine.split(' ');
    const int code = status.size() >= 2 ? status[1].toInt() : 0;
    // Codes outside 200..299 fail, redirects included. The error is the text after the first
    // space: "HTTP/1.0 404 Not Found" gives "404 Not Found".
    if (!statusLine.startsWith("HTTP/") || code < 200 || code > 299) {
        result.error = QString::fromLatin1(statusLine.mid(statusLine.indexOf(' ') + 1));
        if (result.error.isEmpty())
            result.error = resText("sHttpMalformedReply");
        return result;
    }
    result.body = in.mid(headerEnd);
    // With 500 bytes declared and 320 received, the partial body is dropped and both numbers go
    // into the message.
    if (whole && contentLength >= 0 && result.body.size() < contentLength) {
        result.body.clear();
        result.error = resText("sHttpReplyCut")
                           .arg(in.size() - headerEnd)
                           .arg(contentLength);
        return result;
    }
    // Cuts off bytes received beyond the declared length; a shorter body is left as it is.
    if (contentLength >= 0)
        result.body.truncate(contentLength);
    result.charset = charsetOfContentType(headerValue(head, "content-type"));
    result.ok = true;
    return result;
}

}  // namespace

// Passes false for `whole`, so a body shorter than its declared length still counts as success.
HttpPostResult httpPost(const QString& url, const QByteArray& body, const HttpPostOptions& o) {
    return httpExchange(url, httpPostRequest(url, body, o.clientTime), o, false);
}

QByteArray httpRequestBytes(const QByteArray& method, const QString& url,
                            const QByteArray& contentType, const QByteArray& body) {
    const QUrl u(url);
    QByteArray path = u.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (u.hasQuery())
        path += '?' + u.query(QUrl::FullyEncoded).toLatin1();
    QByteArray r = method + ' ' + path + " HTTP/1.0\r\n";
    r += "Host: " + hostHeader(u).toLatin1() + "\r\n";
    if (!contentType.isEmpty())
        r += "Content-Type: " + contentType + "\r\n";
    // A POST states its length even when the body is empty, as "Content-Length: 0"; other methods
    // without a body omit the header.
    if (!body.isEmpty() || method == "POST")
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    r += "Accept: */*\r\n";
    r += "Connection: close\r\n";
    r += "\r\n";
    return r + body;
}

// Passes true for `whole`, so a cut answer is an error here. The clientTime option is not used on
// this path.
HttpPostResult httpSend(const QByteArray& method, const QString& url,
                        const QByteArray& contentType, const QByteArray& body,
                        const HttpPostOptions& options) {
    return httpExchange(url, httpRequestBytes(method, url, contentType, body), options, true);
}

}  // namespace vx::codecs
