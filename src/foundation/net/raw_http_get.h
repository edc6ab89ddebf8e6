#pragma once
// An HTTP GET whose request target goes on the wire exactly as given. QUrl normalises a
// query's percent-encoding (upper-case digits, "%7E" decoded to "~"); a service that is
// given lower-case encoded bytes (or signs the query text) needs them as built.
//
// HttpResponseReader reads the answer as it arrives, without recursion and within bounds: a
// head of at most 16 KB and 100 lines, a body of at most the caller's limit, by
// Content-Length, chunks or the end of the connection. RawHttpGet runs one exchange on the
// thread that owns it (http, or https with the system's certificate checks) and reports once,
// from the event loop.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QTcpSocket;
class QTimer;

namespace vx::net {

struct RawHttpResponse {
    bool ok = false;    // a whole answer was read (any status)
    int status = 0;
    QByteArray body;
    QString error;      // why not ok
};

class HttpResponseReader {
public:
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr int kMaxHeadLines = 100;
    enum class State { NeedMore, Done, Failed };

    explicit HttpResponseReader(qsizetype maxBody) : maxBody_(maxBody) {}
    // Takes the next bytes; Done once the answer is whole, Failed with the reason.
    State feed(QByteArrayView bytes);
    // The connection ended: an answer delimited by the end is whole now.
    State finish();
    State state() const { return state_; }
    const RawHttpResponse& response() const { return response_; }

private:
    State fail(const QString& why);
    State step();
    bool readHead();

    enum class Body { Length, Chunked, UntilClose };
    qsizetype maxBody_;
    State state_ = State::NeedMore;
    QByteArray pending_;
    bool headDone_ = false;
    Body body_ = Body::UntilClose;
    qint64 remaining_ = 0;       // of the body (Length) or of the current chunk
    bool inChunk_ = false;       // reading a chunk's data (Chunked)
    bool chunkDataEnded_ = false;  // a chunk's data was read; its CR LF follows
    RawHttpResponse response_;
};

// Runs one GET. `target` is the request target as sent ("/path?query").
class RawHttpGet : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString scheme;  // "http" or "https"
        QString host;
        int port = 0;    // 0: the scheme's
        QByteArray target;
        int timeoutMs = 10000;
        qsizetype maxBody = 1024 * 1024;
    };
    explicit RawHttpGet(QObject* parent = nullptr);
    ~RawHttpGet() override;

    // Starts the exchange; one at a time (a second start abandons the first without a report).
    void start(const Request& request);
    void abort();
    bool busy() const { return socket_ != nullptr; }

Q_SIGNALS:
    void finished(const vx::net::RawHttpResponse& response);

private:
    void end(RawHttpResponse response);

    QTcpSocket* socket_ = nullptr;
    QTimer* timer_ = nullptr;
    std::unique_ptr<HttpResponseReader> reader_;
};

}  // namespace vx::net
