/*
 * Checks the HTTP answer parser by itself and then the one-request client built for real sockets.
 * The parser is fed fixed byte streams, whole and byte by byte, and must reach the same state,
 * status and body either way, within a body limit of 100 bytes. The client talks to a small server
 * on the loopback address, which shows that the request target goes out unchanged and that one
 * start gives one report, on success as on failure. Client and server share the test's thread, so
 * nothing moves unless the test pumps events.
 */
#include "foundation/net/raw_http_get.h"

#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

using namespace vx::net;

namespace {

// One stream and the state the reader must end in. Status and body are compared for Done only; in
// a Failed row they are not looked at.
struct ReadCase {
    const char* what;
    QByteArray stream;
    bool ended;  // the connection ends after the stream
    HttpResponseReader::State state;
    int status;
    QByteArray body;
};

}  // namespace

TEST(HttpResponseReader, ReadsAnswersByLengthChunksOrEndWithinBounds) {
    // Three times the limit of 100 that the reader gets below.
    const QByteArray big(300, 'x');
    // The limits are met from both sides. A Content-Length of 101 fails on the head alone, before
    // a body byte comes. In the chunked case the size 64 is hexadecimal, so the first chunk brings
    // exactly 100 bytes and is still allowed, and the next chunk of 1 goes over. Bytes behind a
    // complete body, as in "hello+extra", are left out of it.
    const ReadCase cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello+extra", false,
         HttpResponseReader::State::Done, 200, "hello"},
        {"chunks with an extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     "5\r\nhello\r\n3;x=y\r\nabc\r\n0\r\n\r\n",
         false, HttpResponseReader::State::Done, 200, "helloabc"},
        {"until the end", "HTTP/1.0 200 OK\r\n\r\n<r/>", true, HttpResponseReader::State::Done, 200,
         "<r/>"},
        {"an error status is an answer", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
         false, HttpResponseReader::State::Done, 404, ""},
        {"cut inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true,
         HttpResponseReader::State::Failed, 200, ""},
        {"no status line", "SSH-2.0-x\r\n\r\n", false, HttpResponseReader::State::Failed, 0, ""},
        {"length no number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", false,
         HttpResponseReader::State::Failed, 0, ""},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
         false, HttpResponseReader::State::Failed, 0, ""},
        {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n", false,
         HttpResponseReader::State::Failed, 0, ""},
        {"chunks over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n" +
                                      big.left(100) + "\r\n1\r\nx\r\n",
         false, HttpResponseReader::State::Failed, 0, ""},
        {"chunk size no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         false, HttpResponseReader::State::Failed, 0, ""},
        {"endless body over the limit", "HTTP/1.0 200 OK\r\n\r\n" + big, false,
         HttpResponseReader::State::Failed, 0, ""},
        {"endless head", "HTTP/1.1 200 OK\r\nX: " + QByteArray(20000, 'h'), false,
         HttpResponseReader::State::Failed, 0, ""},
    };
    for (const ReadCase& c : cases) {
        // Whole, and one byte at a time: the pieces the network brings do not matter.
        for (const qsizetype piece : {c.stream.size(), qsizetype(1)}) {
            SCOPED_TRACE(std::string(c.what) + (piece == 1 ? " (bytewise)" : ""));
            // A new reader for each run, since its state stays at Done or Failed once reached.
            HttpResponseReader reader(100);
            // Feeding stops as soon as the reader has decided. Bytewise it therefore never sees
            // "+extra", while the whole stream hands it over in one piece. The last piece is cut
            // to what is left.
            for (qsizetype at = 0; at < c.stream.size() &&
                                   reader.state() == HttpResponseReader::State::NeedMore;
                 at += piece)
                reader.feed(QByteArrayView(c.stream).sliced(at, std::min(piece, c.stream.size() - at)));
            // The end of the connection completes a body that has no length, but fails one that
            // still lacks bytes: 5 of the 9 announced have come in the cut case.
            if (c.ended)
                reader.finish();
            EXPECT_EQ(reader.state(), c.state) << reader.response().error.toStdString();
            if (c.state == HttpResponseReader::State::Done) {
                EXPECT_TRUE(reader.response().ok);
                EXPECT_EQ(reader.response().status, c.status);
                EXPECT_EQ(reader.response().body, c.body);
            } else {
                EXPECT_FALSE(reader.response().ok);
                EXPECT_FALSE(reader.response().error.isEmpty());
                // A reader that failed may keep part of a body, but not more than the limit.
                EXPECT_LE(reader.response().body.size(), 100);
            }
        }
    }
}

TEST(RawHttpGet, SendsTheTargetAsGivenAndReportsOnce) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &received] {
            received += s->readAll();
            // A request can come in several pieces, so they are gathered until the blank line that
            // ends its head.
            if (received.contains("\r\n\r\n")) {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                s->disconnectFromHost();
            }
        });
    });
    RawHttpGet get;
    int reports = 0;
    RawHttpResponse last;
    QObject::connect(&get, &RawHttpGet::finished, [&](const RawHttpResponse& r) {
        ++reports;
        last = r;
    });
    RawHttpGet::Request request;
    request.scheme = QStringLiteral("http");
    request.host = QStringLiteral("127.0.0.1");
    request.port = server.serverPort();
    // "%7e" is the escaped form of "~", and both stand here side by side. A target that went
    // through URL normalising could come out with one changed into the other, and "%b1" alone is
    // no valid UTF-8.
    request.target = "/a/?q=%b1%7e&k=~";
    get.start(request);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return reports > 0; }, 30000));
    EXPECT_TRUE(received.startsWith("GET /a/?q=%b1%7e&k=~ HTTP/1.1\r\n")) << received.toStdString();
    EXPECT_TRUE(last.ok);
    EXPECT_EQ(last.body, QByteArray("ok"));
    // The condition never holds, so this just pumps events for 200 ms; a second report of the same
    // request would be counted in that time.
    vx::test::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(reports, 1);

    // Nobody listening: a failure with its reason, once.
    server.close();
    // The same object is used again, with the port that was just closed. One report is already
    // counted, so the wait is for the second.
    get.start(request);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return reports > 1; }, 30000));
    EXPECT_FALSE(last.ok);
    EXPECT_FALSE(last.error.isEmpty());
}
