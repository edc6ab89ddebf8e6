/*
 * Turns a byte stream into one HTTP request through a small state machine that may be fed pieces
 * cut at any point. feed() gathers head lines in line_ and hands them to headLine(); the blank
 * line after them runs finishHead(), which settles how the body is framed. Then nothing more is
 * taken until the caller calls continueWithBody(), after which feed() fills the body by length or
 * by chunks. Bytes after the request are not taken, so the caller keeps them and feeds them again
 * after reset().
 */
#include "foundation/net/http_request_parser.h"

#include <QUrl>

namespace vx::net {
namespace {

constexpr int kMaxTrailerLines = 32;
constexpr int kMaxChunkLine = 256;

// Compares against ASCII ranges and not the locale, so bytes from 0x80 up, spaces, colons and
// control characters are refused in methods and header names.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~':
            return true;
        default:
            return false;
    }
}

bool isToken(const QByteArray& s) {
    if (s.isEmpty())
        return false;
    for (char c : s) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Decimal digits only, at most 18 of them; -1 otherwise.
qint64 decimalLength(const QByteArray& s) {
    // 18 digits fit a qint64 with room to spare, so the loop below needs no overflow check. A
    // sign, an inner space or a list such as "5, 5" gives -1.
    if (s.isEmpty() || s.size() > 18)
        return -1;
    qint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The size of a chunk-size line ("1a;ext=x"); -1 when it is not one.
qint64 chunkSize(const QByteArray& line) {
    const qsizetype semi = line.indexOf(';');
    const QByteArray digits = (semi < 0 ? line : line.left(semi)).trimmed();
    // 15 hex digits are at most 60 bits, so the sum stays positive and -1 remains free to mean an
    // error. For "1a;ext=x" the digits are "1a", giving 1 * 16 + 10 = 26; the extension is
    // ignored.
    if (digits.isEmpty() || digits.size() > 15)
        return -1;
    qint64 v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Compares whole list items, so "Keep-Alive, Upgrade" holds "keep-alive" but "closed" does not
// match "close".
bool hasToken(const QByteArray& value, const char* token) {
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

QByteArray HttpHead::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a header sent with an empty value from one not sent, which header() cannot: it returns an
// empty value for both.
bool HttpHead::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool HttpHead::keepAlive() const {
    const QByteArray connection = header("Connection");
    if (version == "HTTP/1.0")
        return hasToken(connection, "keep-alive");
    return !hasToken(connection, "close");
}

// Only records the failure; the calling code has to stop by itself. What was parsed so far stays
// in request_ until reset().
void HttpRequestParser::fail(int status, const QString& reason) {
    state_ = State::Failed;
    failStatus_ = status;
    failReason_ = reason;
}

// Every field but limits_ goes back to its start value. A leftover such as headBytes_ or
// trailerLines_ would count against the next request on the connection.
void HttpRequestParser::reset() {
    state_ = State::Head;
    failStatus_ = 0;
    failReason_.clear();
    request_ = HttpRequest{};
    line_.clear();
    headBytes_ = 0;
    sawRequestLine_ = false;
    bodyStep_ = BodyStep::Sized;
    bodyLimit_ = 0;
    chunkLeft_ = 0;
    trailerLines_ = 0;
}

// Gathers one line (LF or CRLF ended, the ending dropped) into `line`; false when it grew
// beyond maxBytes.
bool HttpRequestParser::takeLine(const char*& p, const char* end, int maxBytes, QByteArray& line,
                                 bool& done) {
    done = false;
    const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    const char* stop = lf ? lf : end;
    // Checked before the append, so line_ cannot grow past the bound even when no LF ever comes.
    if (line.size() + (stop - p) > maxBytes + 1)  // +1: the CR
        return false;
    line.append(p, stop - p);
    p = lf ? lf + 1 : end;
    if (lf) {
        // Looks at the gathered line and not at the new bytes, because the CR may have come at the
        // end of an earlier feed().
        if (line.endsWith('\r'))
            line.chop(1);
        done = true;
    }
    return true;
}

bool HttpRequestParser::headLine(const QByteArray& line) {
    if (!sawRequestLine_) {
        if (line.isEmpty())
            return true;  // blank lines before a request are allowed
        // Splitting at every single space makes the form strict: a doubled space gives an empty
        // fourth part and the line is refused.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty()) {
            fail(400, QStringLiteral("malformed request line"));
            return false;
        }
        if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
            fail(parts[2].startsWith("HTTP/") ? 505 : 400, QStringLiteral("unknown HTTP version"));
            return false;
        }
        request_.method = parts[0];
        request_.target = parts[1];
        request_.version = parts[2];
        QUrl url;
        if (parts[1].startsWith('/')) {
            // The made-up host lets QUrl split path and query. It also keeps a target such as
            // "//x/y" a path; parsed alone, "x" would be taken as a host.
            url = QUrl::fromEncoded(QByteArray("http://h") + parts[1], QUrl::StrictMode);
        } else if (parts[1].startsWith("http://") || parts[1].startsWith("HTTP://")) {
            url = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
        } else if (parts[1] == "*" && parts[0] == "OPTIONS") {
            url = QUrl(QStringLiteral("http://h/"));
        }
        // A target of no accepted form leaves url empty, which is not valid, so it is refused here
        // too.
        if (!url.isValid()) {
            fail(400, QStringLiteral("malformed request target"));
            return false;
        }
        request_.path = url.path(QUrl::FullyDecoded);
        if (request_.path.isEmpty())
            request_.path = QStringLiteral("/");
        request_.query = QUrlQuery(url);
        // Set only after the whole line was accepted. From here on an empty line means the end of
        // the head, and a line that is too long gets 431 instead of 414.
        sawRequestLine_ = true;
        return true;
    }
    if (line.startsWith(' ') || line.startsWith('\t')) {
        fail(400, QStringLiteral("folded header line"));
        return false;
    }
    const qsizetype colon = line.indexOf(':');
    // Refuses an empty name (colon at 0) and also a space before the colon, since a space is not a
    // token character.
    if (colon <= 0 || !isToken(line.left(colon))) {
        fail(400, QStringLiteral("malformed header line"));
        return false;
    }
    if (request_.headers.size() >= limits_.maxHeaders) {
        fail(431, QStringLiteral("too many headers"));
        return false;
    }
    request_.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    return true;
}

bool HttpRequestParser::finishHead() {
    // A header that decides where the request goes or where it ends comes once: a second one
    // could be read by a check and the first by what the request reaches, or the other way.
    static const char* const kOnlyOnce[] = {"Host", "Content-Length", "Transfer-Encoding"};
    for (const char* name : kOnlyOnce) {
        int seen = 0;
        for (const auto& h : request_.headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0 && ++seen > 1) {
                fail(400, QStringLiteral("repeated %1 header").arg(QLatin1String(name)));
                return false;
            }
        }
    }
    bool lengthSeen = false;
    for (const auto& [key, value] : request_.headers) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const qint64 v = decimalLength(value);
            if (v < 0) {
                fail(400, QStringLiteral("bad Content-Length"));
                return false;
            }
            request_.contentLength = v;
            lengthSeen = true;
        } else if (key.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Only a lone "chunked" is taken; "gzip, chunked" ends in 501 because no other coding
            // is undone here.
            if (value.trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
                fail(501, QStringLiteral("transfer coding not supported"));
                return false;
            }
            request_.chunked = true;
        }
    }
    // The two could put the end of the body at different places, and then the bytes after it would
    // be read as another request.
    if (request_.chunked && lengthSeen) {
        fail(400, QStringLiteral("both Content-Length and Transfer-Encoding"));
        return false;
    }
    if (request_.version == "HTTP/1.1" && !request_.hasHeader("Host")) {
        fail(400, QStringLiteral("no Host header"));
        return false;
    }
    state_ = State::HeadComplete;
    return true;
}

// Does nothing unless the head has just been completed. The caller can lower the limit but not
// raise it: a larger maxBodyBytes is cut to the parser's own, and a negative one selects that.
void HttpRequestParser::continueWithBody(qint64 maxBodyBytes) {
    if (state_ != State::HeadComplete)
        return;
    bodyLimit_ = maxBodyBytes >= 0 ? std::min(maxBodyBytes, limits_.maxBodyBytes)
                                   : limits_.maxBodyBytes;
    if (request_.contentLength > bodyLimit_) {
        fail(413, QStringLiteral("body too large"));
        return;
    }
    if (request_.chunked) {
        bodyStep_ = BodyStep::ChunkSize;
        state_ = State::Body;
    } else if (request_.contentLength > 0) {
        bodyStep_ = BodyStep::Sized;
        // Comes after the check against bodyLimit_, so a large Content-Length alone cannot reserve
        // more than the limit.
        request_.body.reserve(qsizetype(request_.contentLength));
        state_ = State::Body;
    } else {
        // With no body the request is complete at once, without another feed().
        state_ = State::Complete;
    }
}

qsizetype HttpRequestParser::feed(const char* data, qsizetype size) {
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        if (state_ == State::Head) {
            const char* before = p;
            bool done = false;
            if (!takeLine(p, end, limits_.maxLineBytes, line_, done)) {
                fail(sawRequestLine_ ? 431 : 414, QStringLiteral("line too long"));
                break;
            }
            // Counts line endings, unfinished lines and the blank lines before a request as well,
            // so a stream of empty lines also runs into maxHeadBytes.
            headBytes_ += p - before;
            if (headBytes_ > limits_.maxHeadBytes) {
                fail(431, QStringLiteral("head too large"));
                break;
            }
            if (!done)
                continue;
            // Leaves line_ empty for the next line; the chunk lines of the body gather in it too.
            const QByteArray line = std::exchange(line_, QByteArray());
            if (line.isEmpty() && sawRequestLine_) {
                finishHead();
                break;  // the server decides before the body is read
            }
            if (!headLine(line))
                break;
            continue;
        }
        if (state_ != State::Body)
            break;
        // A chunked body "4", "Wiki", "0" and an empty line, each ended by CRLF, goes ChunkSize
        // (4), ChunkData, ChunkEnd, ChunkSize (0), Trailer, Complete.
        switch (bodyStep_) {
            case BodyStep::Sized: {
                const qint64 want = request_.contentLength - request_.body.size();
                // Takes no more than the body still lacks, so the start of a following request
                // stays with the caller.
                const qint64 take = std::min<qint64>(want, end - p);
                request_.body.append(p, qsizetype(take));
                p += take;
                if (request_.body.size() >= request_.contentLength)
                    state_ = State::Complete;
                break;
            }
            case BodyStep::ChunkSize:
            case BodyStep::ChunkEnd:
            case BodyStep::Trailer: {
                bool done = false;
                if (!takeLine(p, end, kMaxChunkLine, line_, done)) {
                    fail(400, QStringLiteral("chunk line too long"));
                    return p - data;
                }
                // An unfinished line has used up the input; it waits in line_ and the step stays
                // the same for the next feed().
                if (!done)
                    break;
                const QByteArray line = std::exchange(line_, QByteArray());
                if (bodyStep_ == BodyStep::ChunkEnd) {
                    if (!line.isEmpty()) {
                        fail(400, QStringLiteral("chunk not ended"));
                        return p - data;
                    }
                    bodyStep_ = BodyStep::ChunkSize;
                } else if (bodyStep_ == BodyStep::Trailer) {
                    // Trailer lines are counted and dropped; they do not reach the request's
                    // headers.
                    if (line.isEmpty()) {
                        state_ = State::Complete;
                    } else if (++trailerLines_ > kMaxTrailerLines) {
                        fail(431, QStringLiteral("trailer too long"));
                        return p - data;
                    }
                } else {
                    const qint64 n = chunkSize(line);
                    if (n < 0) {
                        fail(400, QStringLiteral("bad chunk size"));
                        return p - data;
                    }
                    // Tested on the announced size, before any of the chunk's bytes. Subtracting
                    // avoids an overflow that adding could cause: with a limit of 1048576 and
                    // 1048000 bytes read, 576 are left, so a chunk of "400" (1024) gets 413.
                    if (n > bodyLimit_ - request_.body.size()) {
                        fail(413, QStringLiteral("body too large"));
                        return p - data;
                    }
                    chunkLeft_ = n;
                    bodyStep_ = n == 0 ? BodyStep::Trailer : BodyStep::ChunkData;
                }
                break;
            }
            case BodyStep::ChunkData: {
                const qint64 take = std::min<qint64>(chunkLeft_, end - p);
                request_.body.append(p, qsizetype(take));
                p += take;
                chunkLeft_ -= take;
                // The data must be followed by an empty line, which ChunkEnd checks; a chunk
                // longer than its announced size fails there.
                if (chunkLeft_ == 0)
                    bodyStep_ = BodyStep::ChunkEnd;
                break;
            }
        }
        if (state_ != State::Body)
            break;
    }
    return p - data;
}

// Moves the request out but leaves the state as it is: complete() stays true, bodyBytes() drops to
// 0, and reset() is still needed before the next request.
HttpRequest HttpRequestParser::takeRequest() {
    return std::exchange(request_, HttpRequest{});
}

QByteArray httpReasonPhrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 421: return "Misdirected Request";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        // Any other status still gets a non-empty phrase.
        default: return "Status";
    }
}

}  // namespace vx::net
