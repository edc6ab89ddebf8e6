/*
 * Runs one HTTP/1.1 GET over a plain or TLS socket and parses the answer piece by piece. start()
 * sends the request once the connection is ready, and the socket's handlers feed what arrives to a
 * reader made for that exchange. When the reader is done or has failed, or the connection ends,
 * breaks or times out, end() tears everything down and emits the result. The reader keeps
 * unconsumed bytes in pending_ and its position in a few flags, so an answer may be cut at any
 * byte between two feeds.
 */
#include "foundation/net/raw_http_get.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace vx::net {

// ---- The answer ------------------------------------------------------------------------------

HttpResponseReader::State HttpResponseReader::fail(const QString& why) {
    // Failure is final: feed() and finish() return early from now on. The partial body is dropped,
    // but a status already read stays in the response.
    response_.ok = false;
    response_.error = why;
    response_.body.clear();
    pending_.clear();
    return state_ = State::Failed;
}

// False means either that the head is still incomplete or that it was refused; step() returns
// state_, which tells the two apart.
bool HttpResponseReader::readHead() {
    const qsizetype end = pending_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (pending_.size() > kMaxHeadBytes)
            fail(QStringLiteral("the answer's head is larger than %1 bytes").arg(kMaxHeadBytes));
        return false;
    }
    // A single feed can bring an oversized head together with its blank line, which the check
    // above does not see.
    if (end > kMaxHeadBytes) {
        fail(QStringLiteral("the answer's head is larger than %1 bytes").arg(kMaxHeadBytes));
        return false;
    }
    // Splitting at LF leaves a CR at the end of each line, which the trimmed() calls below remove.
    // What follows the blank line stays in pending_ as the start of the body.
    const QList<QByteArray> lines = pending_.left(end).split('\n');
    pending_.remove(0, end + 4);
    if (lines.size() > kMaxHeadLines) {
        fail(QStringLiteral("the answer's head has more than %1 lines").arg(kMaxHeadLines));
        return false;
    }
    // "HTTP/1.1 200 OK" splits into three parts, of which the second is the code; the reason
    // phrase may be missing.
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    const int code = status.size() >= 2 ? status[1].toInt(&ok) : 0;
    if (!status.first().startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
        fail(QStringLiteral("no HTTP status line"));
        return false;
    }
    response_.status = code;
    bool haveLength = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Chunked wins over Content-Length in either order: it replaces a length already seen, and
        // a length that comes later is ignored.
        if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            body_ = Body::Chunked;
        } else if (name == "content-length" && body_ != Body::Chunked) {
            // Only digits pass, since toLongLong() alone would also take a sign; it then clears
            // `number` if the value overflows.
            bool number = !value.isEmpty();
            for (const char c : value)
                number = number && c >= '0' && c <= '9';
            const qint64 length = number ? value.toLongLong(&number) : -1;
            // A repeated length is accepted only when it agrees: 5 and 5 pass, 5 and 6 fail.
            if (!number || (haveLength && length != remaining_)) {
                fail(QStringLiteral("the answer's length is no number"));
                return false;
            }
            haveLength = true;
            remaining_ = length;
            body_ = Body::Length;
        }
    }
    if (body_ == Body::Length && remaining_ > maxBody_) {
        fail(QStringLiteral("the answer is larger than %1 bytes").arg(maxBody_));
        return false;
    }
    // A 304 may state the length of a body it does not carry. With remaining_ at 0 the answer is
    // done at once instead of waiting for bytes that never come.
    if (code == 204 || code == 304 || code < 200) {
        body_ = Body::Length;
        remaining_ = 0;
    }
    headDone_ = true;
    return true;
}

HttpResponseReader::State HttpResponseReader::step() {
    if (!headDone_ && !readHead())
        return state_;
    // The body, one piece at a time: a loop, never a nested call.
    for (;;) {
        switch (body_) {
            case Body::UntilClose:
                // The state stays NeedMore here, because only finish() can tell that such a body
                // is whole.
                if (response_.body.size() + pending_.size() > maxBody_)
                    return fail(QStringLiteral("the answer is larger than %1 bytes").arg(maxBody_));
                response_.body += pending_;
                pending_.clear();
                return state_;
            case Body::Length: {
                // With 10 bytes remaining and 4 pending, 4 are taken and 6 remain for the next
                // feed. Bytes beyond the stated length stay in pending_ and never reach the body.
                const qsizetype take = qsizetype(qMin<qint64>(remaining_, pending_.size()));
                response_.body += pending_.left(take);
                pending_.remove(0, take);
                remaining_ -= take;
                if (remaining_ == 0) {
                    response_.ok = true;
                    return state_ = State::Done;
                }
                return state_;
            }
            case Body::Chunked: {
                // For "4\r\nWiki\r\n0\r\n\r\n" the first pass reads the size 4 and loops; the
                // second takes "Wiki", drops its CR LF, reads the size 0 and finishes.
                if (inChunk_) {
                    const qsizetype take = qsizetype(qMin<qint64>(remaining_, pending_.size()));
                    response_.body += pending_.left(take);
                    pending_.remove(0, take);
                    remaining_ -= take;
                    if (remaining_ > 0)
                        return state_;
                    inChunk_ = false;
                    chunkDataEnded_ = true;
                }
                if (chunkDataEnded_) {
                    // CR and LF may arrive in separate feeds. chunkDataEnded_ stays set until both
                    // are here, so the next call resumes at this check.
                    if (pending_.size() < 2)
                        return state_;
                    if (!pending_.startsWith("\r\n"))
                        return fail(QStringLiteral("a chunk does not end with CR LF"));
                    pending_.remove(0, 2);
                    chunkDataEnded_ = false;
                }
                const qsizetype eol = pending_.indexOf("\r\n");
                if (eol < 0) {
                    // Bounds what is buffered while waiting for the end of a size line.
                    if (pending_.size() > 1024)
                        return fail(QStringLiteral("a chunk's size line is too long"));
                    return state_;
                }
                QByteArray sizeText = pending_.left(eol);
                pending_.remove(0, eol + 2);
                // A chunk extension is cut off: "1a;name=x" leaves "1a", which is 26 bytes.
                if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
                    sizeText.truncate(semi);
                sizeText = sizeText.trimmed();
                // Eight hex digits give at most 4294967295, so adding the size to the body's
                // length below cannot overflow a qint64.
                bool ok = !sizeText.isEmpty() && sizeText.size() <= 8;
                const qint64 size = ok ? sizeText.toLongLong(&ok, 16) : -1;
                if (!ok || size < 0)
                    return fail(QStringLiteral("a chunk's size is no number"));
                if (size == 0) {
                    // Trailers are not read: the body is whole.
                    response_.ok = true;
                    return state_ = State::Done;
                }
                // The limit is checked on the announced size, before any of the chunk's data is
                // stored.
                if (response_.body.size() + size > maxBody_)
                    return fail(QStringLiteral("the answer is larger than %1 bytes").arg(maxBody_));
                remaining_ = size;
                inChunk_ = true;
                break;
            }
        }
    }
}

HttpResponseReader::State HttpResponseReader::feed(QByteArrayView bytes) {
    if (state_ != State::NeedMore)
        return state_;
    // Bounds the buffer itself, with 64 KB to spare beyond head and body for chunk framing; step()
    // enforces the exact limits.
    if (pending_.size() + bytes.size() > kMaxHeadBytes + maxBody_ + 64 * 1024)
        return fail(QStringLiteral("the answer is larger than %1 bytes").arg(maxBody_));
    pending_.append(bytes);
    return step();
}

HttpResponseReader::State HttpResponseReader::finish() {
    if (state_ != State::NeedMore)
        return state_;
    // Only a body without a stated length or chunks may end with the connection; in the other two
    // modes the answer was cut short.
    if (headDone_ && body_ == Body::UntilClose) {
        response_.ok = true;
        return state_ = State::Done;
    }
    return fail(headDone_ ? QStringLiteral("the connection ended inside the answer")
                          : QStringLiteral("the connection ended before an answer"));
}

// ---- The exchange ----------------------------------------------------------------------------

RawHttpGet::RawHttpGet(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    // Started once per exchange and not restarted by arriving data, so the limit covers
    // connecting, the TLS handshake and the whole answer.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        RawHttpResponse r;
        r.error = QStringLiteral("no answer in time");
        end(r);
    });
}

RawHttpGet::~RawHttpGet() {
    abort();
}

void RawHttpGet::abort() {
    timer_->stop();
    if (socket_) {
        // The handlers are disconnected before the socket is aborted, or its disconnected signal
        // would come back into this object. deleteLater() is needed because this can run inside
        // one of the socket's own signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    reader_.reset();
}

void RawHttpGet::end(RawHttpResponse response) {
    // `response` is a copy because callers pass reader_->response(), and abort() destroys that
    // reader. Tearing down before the signal also lets a slot call start() again at once.
    abort();
    Q_EMIT finished(response);
}

void RawHttpGet::start(const Request& request) {
    abort();
    const bool tls = request.scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int port = request.port > 0 ? request.port : (tls ? 443 : 80);
    reader_ = std::make_unique<HttpResponseReader>(request.maxBody);
    QByteArray head = "GET " + (request.target.isEmpty() ? QByteArray("/") : request.target) +
                      " HTTP/1.1\r\nHost: " + request.host.toUtf8();
    // The Host header names the port only when it is not the scheme's own: 8080 is written, 443
    // under https is not.
    if ((tls && port != 443) || (!tls && port != 80))
        head += ':' + QByteArray::number(port);
    // Asking the server to close lets the end of the connection mark the end of a body that has no
    // stated length.
    head += "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    QTcpSocket* socket = nullptr;
    if (tls) {
        auto* ssl = new QSslSocket(this);
        // The request waits for the handshake to finish, so it is sent encrypted.
        connect(ssl, &QSslSocket::encrypted, this, [ssl, head] { ssl->write(head); });
        connect(ssl, &QSslSocket::sslErrors, this, [this, ssl](const QList<QSslError>& errors) {
            if (ssl != socket_)
                return;
            RawHttpResponse r;
            r.error = errors.isEmpty() ? QStringLiteral("TLS error") : errors.first().errorString();
            end(r);
        });
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, [socket, head] { socket->write(head); });
    }
    // Set before connecting, because the handlers ignore a socket that is not the current one.
    socket_ = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket != socket_ || !reader_)
            return;
        const auto state = reader_->feed(socket->readAll());
        if (state != HttpResponseReader::State::NeedMore)
            end(reader_->response());
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket != socket_ || !reader_)
            return;
        // Bytes still buffered must be fed before finish(), or the tail of a body delimited by the
        // close would be lost. If the feed already settled the state, finish() leaves it alone.
        reader_->feed(socket->readAll());
        reader_->finish();
        end(reader_->response());
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError e) {
        if (socket != socket_ || !reader_)
            return;
        // The peer's close is reported as an error but is a normal way for an answer to end. end()
        // disconnects the socket, so the disconnected signal that follows does not report a second
        // time.
        if (e == QAbstractSocket::RemoteHostClosedError) {
            reader_->feed(socket->readAll());
            reader_->finish();
            end(reader_->response());
            return;
        }
        RawHttpResponse r;
        r.error = socket->errorString();
        end(r);
    });
    timer_->start(request.timeoutMs);
    if (tls)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(request.host, quint16(port));
    else
        socket->connectToHost(request.host, quint16(port));
}

}  // namespace vx::net
