/*
 * Performs one blocking HTTP exchange over a fresh socket and builds SOAP posts on top of it.
 * soapCall only fills an HttpCall and hands it to httpExchange, which connects, sends the whole
 * request and collects bytes until the declared length, a disconnect or the time limit ends the
 * reading. A single clock covers connecting and reading, so a slow connect leaves less time for
 * the answer. Failures come back in the result's error text.
 */
#include "soap_client/soap_client.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace vx::tools {

// Names match without regard to case; the first match wins, and a missing header gives an empty
// array, just as an empty value does.
QByteArray HttpResult::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpResult httpExchange(const HttpCall& call) {
    HttpResult result;
    QTcpSocket socket;
    QElapsedTimer clock;
    clock.start();
    // Never below 1, because Qt's wait functions take -1 as no limit. With 15000 allowed and 15200
    // elapsed, the wait is 1 ms, not -200.
    const auto left = [&] { return std::max<int>(1, call.timeoutMs - int(clock.elapsed())); };
    if (!call.from.isEmpty() && !socket.bind(QHostAddress(call.from), 0)) {
        result.error = socket.errorString();
        return result;
    }
    socket.connectToHost(call.host, call.port);
    if (!socket.waitForConnected(left())) {
        result.error = socket.errorString();
        return result;
    }
    QByteArray request = call.method + ' ' + call.path + " HTTP/1.1\r\nHost: " +
                         call.host.toUtf8() + ':' + QByteArray::number(call.port) + "\r\n";
    for (const auto& [key, value] : call.headers)
        request += key + ": " + value + "\r\n";
    // A POST without a body still announces a length of 0, so the server does not wait for one.
    if (!call.body.isEmpty() || call.method == "POST")
        request += "Content-Length: " + QByteArray::number(call.body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n" + call.body;
    socket.write(request);
    QByteArray in;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while (clock.elapsed() < call.timeoutMs) {
        // The 4 is the blank-line separator: with headerEnd 120 and length 50, reading stops at
        // 174 bytes.
        if (headerEnd >= 0 && length >= 0 && in.size() >= headerEnd + 4 + length)
            break;
        if (!socket.waitForReadyRead(left())) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        in += socket.readAll();
        // Searched over the whole buffer until found, since the separator may arrive split between
        // two reads.
        if (headerEnd < 0) {
            headerEnd = in.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                const QList<QByteArray> lines = in.left(headerEnd).split('\n');
                const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
                result.status = status.value(1).toInt();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        result.headers.append({lines[i].left(colon).trimmed(),
                                               lines[i].mid(colon + 1).trimmed()});
                }
                const QByteArray len = result.header("Content-Length");
                // Without a Content-Length, -1 keeps the loop reading until the server closes or
                // time runs out.
                length = len.isEmpty() ? -1 : len.toLongLong();
            }
        }
    }
    in += socket.readAll();
    if (headerEnd < 0) {
        result.status = 0;
        result.error = QStringLiteral("no complete answer");
        return result;
    }
    result.body = in.mid(headerEnd + 4);
    // A short body is kept along with its status, so here error can be set while status is not 0.
    if (length >= 0 && result.body.size() < length)
        result.error = QStringLiteral("answer cut short");
    else if (length >= 0)
        result.body.truncate(length);
    return result;
}

HttpResult soapCall(const QString& host, quint16 port, const QByteArray& envelope,
                    const QByteArray& accessKey, int timeoutMs) {
    HttpCall call;
    call.host = host;
    call.port = port;
    call.body = envelope;
    call.timeoutMs = timeoutMs;
    call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8")));
    call.headers.append(qMakePair(QByteArray("SOAPAction"), QByteArray("\"\"")));
    if (!accessKey.isEmpty())
        call.headers.append(qMakePair(QByteArray("X-Access-Key"), QByteArray(accessKey)));
    return httpExchange(call);
}

}  // namespace vx::tools
