#pragma once
// An HTTP/1.1 request reader for the console's own listeners, fed with the bytes as they
// come. It stops after the request line and the headers (headComplete) so that the server
// can decide from them, before any byte of the body is read, whether to take the request;
// only then does it read the body (continueWithBody), by Content-Length or in chunks, never
// more than the limit it was given. Everything outside input can make big is bounded: the
// request line, each header line, the number of headers, the whole head, each chunk-size
// line, the trailer and the body. A request it cannot take ends in failed() with the status
// to answer (400, 413, 414, 431, 501, 505). No recursion anywhere; feed() returns after at
// most the bytes it was given.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace vx::net {

struct HttpHead {
    QByteArray method;   // as sent ("GET", "POST" ...)
    QByteArray target;   // as sent
    QString path;        // decoded, from "/"
    QUrlQuery query;
    QByteArray version;  // "HTTP/1.0" or "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 contentLength = -1;  // -1: none given
    bool chunked = false;
    QHostAddress peer;          // filled in by the server
    QHostAddress localAddress;  // the address the connection came in on (server)
    quint16 localPort = 0;

    // The first header of that name (letter case ignored); empty when none.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Whether the connection stays open after the answer (HTTP/1.1 unless "Connection:
    // close", HTTP/1.0 only with "Connection: keep-alive").
    bool keepAlive() const;
    // Whether a body follows the head.
    bool hasBody() const { return chunked || contentLength > 0; }
};

struct HttpRequest : HttpHead {
    QByteArray body;
};

struct HttpParserLimits {
    int maxLineBytes = 8192;    // request line and each header line
    int maxHeadBytes = 16384;   // request line and headers together
    int maxHeaders = 100;
    qint64 maxBodyBytes = 1 << 20;
};

class HttpRequestParser {
public:
    enum class State { Head, HeadComplete, Body, Complete, Failed };

    explicit HttpRequestParser(HttpParserLimits limits = {}) : limits_(limits) {}

    // Reads from `data`; returns how many bytes it took (it takes nothing once the head is
    // complete until continueWithBody(), nor after the request is complete or failed).
    qsizetype feed(const char* data, qsizetype size);
    qsizetype feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }

    State state() const { return state_; }
    bool headComplete() const { return state_ == State::HeadComplete; }
    bool complete() const { return state_ == State::Complete; }
    bool failed() const { return state_ == State::Failed; }
    // The status to answer a failed request with.
    int failStatus() const { return failStatus_; }
    const QString& failReason() const { return failReason_; }

    const HttpHead& head() const { return request_; }
    // After headComplete(): reads the body (a body bigger than `maxBodyBytes`, when given,
    // or than the limit fails with 413 as soon as its size is known).
    void continueWithBody(qint64 maxBodyBytes = -1);
    // Bytes of the body read so far.
    qint64 bodyBytes() const { return request_.body.size(); }
    // The whole request once complete().
    HttpRequest takeRequest();
    // Ready for the next request on the same connection.
    void reset();

private:
    enum class BodyStep { Sized, ChunkSize, ChunkData, ChunkEnd, Trailer };

    bool takeLine(const char*& p, const char* end, int maxBytes, QByteArray& line, bool& done);
    bool headLine(const QByteArray& line);
    bool finishHead();
    void fail(int status, const QString& reason);

    HttpParserLimits limits_;
    State state_ = State::Head;
    int failStatus_ = 0;
    QString failReason_;
    HttpRequest request_;
    QByteArray line_;
    qint64 headBytes_ = 0;
    bool sawRequestLine_ = false;
    BodyStep bodyStep_ = BodyStep::Sized;
    qint64 bodyLimit_ = 0;
    qint64 chunkLeft_ = 0;
    int trailerLines_ = 0;
};

// The reason phrase of a status ("OK", "Payload Too Large" ...).
QByteArray httpReasonPhrase(int status);

}  // namespace vx::net
