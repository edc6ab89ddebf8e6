#pragma once
// The codecs' web port: one blocking HTTP/1.0 POST of a JSON body to the codec's base URL,
// a fresh connection per request, closed afterwards. Runs on any thread (no event loop
// needed); a stop flag ends the waits early.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

namespace vx::codecs {

struct HttpPostOptions {
    int connectTimeoutMs = 5000;
    // The request and the whole answer once connected, counted from the connection: a codec
    // that trickles its answer ends in the same time as a silent one.
    int readTimeoutMs = 3000;
    qint64 clientTime = 0;     // the "ClientTime" header
    // Answers larger than this are refused.
    qint64 maxReplyBytes = qint64{4} * 1024 * 1024;
    const std::atomic<bool>* stop = nullptr;
    // Called once connected, with the socket and the request bytes, before anything is sent:
    // it may hold the request back for a common start and write it itself. It returns how
    // many bytes it wrote (the rest is sent here), or -1 to give up (stopped).
    std::function<qint64(qintptr socket, const QByteArray& request)> sendGate;
};

struct HttpPostResult {
    bool ok = false;
    QByteArray body;     // the answer body, as sent
    QByteArray charset;  // the charset its Content-Type declares; empty when none
    QString error;    // why it failed
    // The connection stood: the request may have reached the codec (false: it was refused,
    // or none could be made in time, so nothing went out).
    bool reachedPeer = false;
};

// The request bytes as they go out.
QByteArray httpPostRequest(const QString& url, const QByteArray& body, qint64 clientTime);

// The charset parameter of a Content-Type value ("text/html; charset=UTF-8"), unquoted; empty
// when it names none.
QByteArray charsetOfContentType(const QByteArray& contentType);

// An answer body as text: in the charset it declares when that is UTF-8, UTF-16 or Latin-1,
// otherwise (none declared, GB2312, GBK, GB18030 or a name not known here) in the system code
// page.
QString decodeReplyText(const QByteArray& body, const QByteArray& charset);

// Ends at the first socket error (a refused connection, a name that does not resolve) rather
// than at the time-out.
HttpPostResult httpPost(const QString& url, const QByteArray& body, const HttpPostOptions& options);

// Another method or content type on the same blocking exchange (HTTP/1.0, a fresh connection
// closed afterwards, the same waits, bounds and stop flag), for http and https addresses (the
// peer's certificate checked). An answer shorter than its declared length fails.
QByteArray httpRequestBytes(const QByteArray& method, const QString& url,
                            const QByteArray& contentType, const QByteArray& body);
HttpPostResult httpSend(const QByteArray& method, const QString& url,
                        const QByteArray& contentType, const QByteArray& body,
                        const HttpPostOptions& options);

}  // namespace vx::codecs
