#include "codecs/codec_http.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QUrl>

namespace vx::codecs {

namespace {

constexpr int kSliceMs = 50;

// Waits in short slices so a stop request is seen; false on time-out, stop or error.
template <typename Wait>
bool waitSliced(int timeoutMs, const std::atomic<bool>* stop, Wait wait) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (stop && stop->load())
            return false;
        const int left = static_cast<int>(timeoutMs - t.elapsed());
        if (wait(std::max(1, std::min(kSliceMs, left))))
            return true;
    }
    return false;
}

QString hostHeader(const QUrl& u) {
    return u.port() > 0 ? u.host() + u':' + QString::number(u.port()) : u.host();
}

}  // namespace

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

HttpPostResult httpPost(const QString& url, const QByteArray& body, const HttpPostOptions& o) {
    HttpPostResult result;
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty() || u.scheme().compare(u"http", Qt::CaseInsensitive)) {
        result.error = QStringLiteral("Invalid URL: %1").arg(url);
        return result;
    }
    QTcpSocket socket;
    socket.connectToHost(u.host(), static_cast<quint16>(u.port(80)));
    if (!waitSliced(o.connectTimeoutMs, o.stop,
                    [&](int ms) { return socket.waitForConnected(ms); })) {
        result.error = socket.state() == QAbstractSocket::ConnectedState ? QStringLiteral("Stopped")
                       : socket.error() == QAbstractSocket::UnknownSocketError
                           ? QStringLiteral("Connect timed out.")
                           : socket.errorString();
        if (o.stop && o.stop->load())
            result.error = QStringLiteral("Stopped");
        socket.abort();
        return result;
    }
    socket.write(httpPostRequest(url, body, o.clientTime));
    while (socket.bytesToWrite() > 0) {
        if (!waitSliced(o.readTimeoutMs, o.stop,
                        [&](int ms) { return socket.waitForBytesWritten(ms); })) {
            result.error = socket.errorString();
            socket.abort();
            return result;
        }
    }
    // HTTP/1.0: the answer ends when the codec closes, or when its declared length is in.
    QByteArray in;
    qint64 headerEnd = -1;
    qint64 contentLength = -1;
    for (;;) {
        if (headerEnd >= 0 && contentLength >= 0 && in.size() - headerEnd >= contentLength)
            break;
        if (socket.bytesAvailable() == 0) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            const bool got = waitSliced(o.readTimeoutMs, o.stop, [&](int ms) {
                return socket.waitForReadyRead(ms) ||
                       socket.state() != QAbstractSocket::ConnectedState;
            });
            if (o.stop && o.stop->load()) {
                result.error = QStringLiteral("Stopped");
                socket.abort();
                return result;
            }
            if (!got) {
                result.error = QStringLiteral("Read timed out.");
                socket.abort();
                return result;
            }
            if (socket.bytesAvailable() == 0)
                continue;
        }
        in += socket.readAll();
        if (in.size() > o.maxReplyBytes) {
            result.error = QStringLiteral("Reply too large.");
            socket.abort();
            return result;
        }
        if (headerEnd < 0) {
            const qsizetype e = in.indexOf("\r\n\r\n");
            if (e >= 0) {
                headerEnd = e + 4;
                const QList<QByteArray> lines = in.left(e).split('\n');
                for (const QByteArray& raw : lines.mid(1)) {
                    const QByteArray line = raw.trimmed();
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0 && line.left(colon).trimmed().compare("content-length",
                                                                        Qt::CaseInsensitive) == 0) {
                        bool ok = false;
                        const qint64 n = line.mid(colon + 1).trimmed().toLongLong(&ok);
                        if (ok && n >= 0)
                            contentLength = n;
                    }
                }
            }
        }
    }
    socket.abort();
    if (headerEnd < 0) {
        result.error = in.isEmpty() ? QStringLiteral("Connection closed gracefully.")
                                    : QStringLiteral("Malformed HTTP reply.");
        return result;
    }
    const QByteArray statusLine = in.left(in.indexOf("\r\n"));
    const QList<QByteArray> status = statusLine.split(' ');
    const int code = status.size() >= 2 ? status[1].toInt() : 0;
    if (!statusLine.startsWith("HTTP/") || code < 200 || code > 299) {
        result.error = QString::fromLatin1(statusLine.mid(statusLine.indexOf(' ') + 1));
        if (result.error.isEmpty())
            result.error = QStringLiteral("Malformed HTTP reply.");
        return result;
    }
    result.body = in.mid(headerEnd);
    if (contentLength >= 0)
        result.body.truncate(contentLength);
    result.ok = true;
    return result;
}

}  // namespace vx::codecs
