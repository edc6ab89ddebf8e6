// What outside callers and hostile web pages can do to the two remote-control listeners:
// which headers a call needs, what is decided before a body is read, how many connections
// one caller holds, how long a slow one stays, and that calls which only read do not wait
// for a window's thread held by a device exchange.

#include "fake_console.h"
#include "foundation/net/http_request_parser.h"
#include "remote/remote_servers.h"
#include "remote_test_support.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <thread>

namespace vx::remote {
namespace {

using test::FakeConsole;

// One step of a raw client: wait `pauseMs`, then send `bytes`.
struct Step {
    int pauseMs = 0;
    QByteArray bytes;
};

struct RawResult {
    QByteArray answer;       // every byte the server sent
    bool closedByServer = false;
    qint64 closedAfterMs = -1;  // from the first byte sent
    int stepsSent = 0;
    int status() const {
        const QList<QByteArray> parts = answer.left(answer.indexOf('\n')).split(' ');
        return parts.value(1).toInt();
    }
};

// Connects (from `from` when given), sends the steps and reads until the server closes or
// stops answering for `quietMs`, all bounded by `limitMs`. Runs on a worker thread.
RawResult rawExchange(quint16 port, const std::vector<Step>& steps, int limitMs = 20000,
                      int quietMs = 3000, const QHostAddress& from = {}) {
    RawResult r;
    QTcpSocket s;
    if (!from.isNull())
        s.bind(from, 0);
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return r;
    QElapsedTimer t;
    t.start();
    for (const Step& step : steps) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < step.pauseMs && s.state() == QAbstractSocket::ConnectedState) {
            if (s.waitForReadyRead(std::max<int>(1, step.pauseMs - int(pause.elapsed()))))
                r.answer += s.readAll();
        }
        if (s.state() != QAbstractSocket::ConnectedState)
            break;
        s.write(step.bytes);
        s.waitForBytesWritten(2000);
        ++r.stepsSent;
    }
    QElapsedTimer quiet;
    quiet.start();
    while (t.elapsed() < limitMs && quiet.elapsed() < quietMs) {
        if (s.state() != QAbstractSocket::ConnectedState)
            break;
        if (s.waitForReadyRead(100)) {
            r.answer += s.readAll();
            quiet.restart();
        }
    }
    r.answer += s.readAll();
    if (s.state() != QAbstractSocket::ConnectedState) {
        r.closedByServer = true;
        r.closedAfterMs = t.elapsed();
    }
    return r;
}

RawResult rawWhilePumping(quint16 port, std::vector<Step> steps, int limitMs = 20000,
                          int quietMs = 3000) {
    QFuture<RawResult> f = QtConcurrent::run(
        [port, steps = std::move(steps), limitMs, quietMs] {
            return rawExchange(port, steps, limitMs, quietMs);
        });
    vx::test::pumpUntil([&] { return f.isFinished(); }, limitMs + 30000);
    return f.result();
}

QByteArray recallBody() {
    return encodeRequest(operationSpec(Op::RecallScene), {SoapValue::ofInt(3)});
}

// A POST of `body` with the given header lines (each ending in CRLF).
QByteArray post(const QByteArray& path, const QByteArray& headerLines, const QByteArray& body) {
    return "POST " + path + " HTTP/1.1\r\n" + headerLines + "Content-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class SoapLimitsTest : public ::testing::Test {
protected:
    void start(net::HttpServerLimits limits = remoteHttpLimits(),
               AccessSettings access = test::loopbackAccess()) {
        server = std::make_unique<SoapServer>(nullptr, limits);
        server->setConsole(&console);
        ASSERT_TRUE(server->start(access).ok);
        port = server->port();
        host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    }
    FakeConsole console;
    std::unique_ptr<SoapServer> server;
    quint16 port = 0;
    QByteArray host;
};

// A page of another origin could once rename an input with a no-cors text/plain fetch, and a
// rebound host name reached the service too.
TEST_F(SoapLimitsTest, CallsNeedSoapHeadersTheServersOwnOriginAndAHostItListensOn) {
    start();
    const QByteArray xml = "Content-Type: text/xml; charset=utf-8\r\n";
    const QByteArray action = "SOAPAction: \"urn:VXService-IVeltrixer#RecallScene\"\r\n";
    const QByteArray own = "Origin: http://127.0.0.1:" + QByteArray::number(port) + "\r\n";
    const struct {
        const char* what;
        QByteArray headers;
        int status;
        bool runs;
    } cases[] = {
        {"cross-site text/plain (no-cors fetch)",
         host + "Content-Type: text/plain;charset=UTF-8\r\nOrigin: http://evil.example\r\n", 403, false},
        {"text/plain from no page", host + "Content-Type: text/plain\r\n", 415, false},
        {"form encoding", host + "Content-Type: application/x-www-form-urlencoded\r\n", 415, false},
        {"no content type", host, 415, false},
        {"SOAP 1.1 without SOAPAction", host + xml, 400, false},
        {"other origin with every SOAP header", host + xml + action + "Origin: http://evil.example\r\n",
         403, false},
        {"origin null", host + xml + action + "Origin: null\r\n", 403, false},
        {"rebound host name", "Host: evil.example:" + QByteArray::number(port) + "\r\n" + xml + action,
         421, false},
        {"address it does not listen on", "Host: 10.1.2.3\r\n" + xml + action, 421, false},
        {"plain SOAP 1.1 call", host + xml + action, 200, true},
        {"own origin", host + xml + action + own, 200, true},
        {"localhost", "Host: localhost:" + QByteArray::number(port) + "\r\n" + xml + action, 200, true},
        {"SOAP 1.2 media type", host + "Content-Type: application/soap+xml; charset=utf-8\r\n", 200, true},
    };
    int runs = 0;
    for (const auto& c : cases) {
        const RawResult r = rawWhilePumping(port, {{0, post("/soap/IVeltrixer", c.headers, recallBody())}});
        EXPECT_EQ(r.status(), c.status) << c.what << "\n" << r.answer.left(400).constData();
        runs += c.runs ? 1 : 0;
        EXPECT_EQ(console.calls.size(), runs) << c.what;
    }
}

TEST_F(SoapLimitsTest, RefusalsAndOversizedBodiesAreAnsweredFromTheHeadBeforeTheBodyIsSent) {
    AccessSettings stranger = test::loopbackAccess();
    stranger.allowedText = QStringLiteral("10.9.8.7");  // the test's loopback calls are strangers
    stranger.setKey(QStringLiteral("k"));
    const QByteArray soapHeaders = "Content-Type: text/xml\r\nSOAPAction: \"\"\r\n";
    const auto head = [&](const QByteArray& extra) -> QByteArray {
        return "POST /soap/IVeltrixer HTTP/1.1\r\n" + host + soapHeaders + extra + "\r\n";
    };
    const struct {
        const char* what;
        bool strangers;
        QByteArray extra;
        int status;
    } cases[] = {
        {"stranger announcing 100 MB", true, "Content-Length: 104857600\r\n", 401},
        {"stranger with a chunked body", true, "Transfer-Encoding: chunked\r\n", 401},
        {"allowed caller announcing 100 MB", false, "Content-Length: 104857600\r\n", 413},
        {"allowed caller just over 1 MB", false, "Content-Length: 1048577\r\n", 413},
    };
    for (const auto& c : cases) {
        start(remoteHttpLimits(), c.strangers ? stranger : test::loopbackAccess());
        // Only the head goes out; the answer must come without any byte of the body.
        const RawResult r = rawWhilePumping(port, {{0, head(c.extra)}}, 20000, 5000);
        EXPECT_EQ(r.status(), c.status) << c.what << "\n" << r.answer.left(300).constData();
        EXPECT_TRUE(r.closedByServer) << c.what;
    }
    // A chunked body that grows beyond 1 MB is cut off at the limit.
    start();
    const QByteArray chunk = QByteArray::number(512 * 1024, 16) + "\r\n" +
                             QByteArray(512 * 1024, 'a') + "\r\n";
    const RawResult r = rawWhilePumping(
        port, {{0, head("Transfer-Encoding: chunked\r\n") + chunk + chunk + chunk}}, 20000, 5000);
    EXPECT_EQ(r.status(), 413) << r.answer.left(300).constData();
    EXPECT_TRUE(console.calls.isEmpty());
}

// 200 slowloris connections once stayed open for good.
TEST_F(SoapLimitsTest, IdleSlowHeadAndSlowBodyConnectionsAreClosed) {
    net::HttpServerLimits l = remoteHttpLimits();
    l.idleMs = 800;
    l.headDeadlineMs = 1500;
    l.rateGraceMs = 1000;
    l.minBodyBytesPerSecond = 4096;
    start(l);
    const QByteArray line = "X-Pad: a\r\n";
    std::vector<Step> slowHead{{0, "POST /soap/IVeltrixer HTTP/1.1\r\n"}};
    for (int i = 0; i < 40; ++i)
        slowHead.push_back({400, line});  // never idle for 800 ms, yet never done
    std::vector<Step> slowBody{
        {0, "POST /soap/IVeltrixer HTTP/1.1\r\n" + host +
                "Content-Type: text/xml\r\nSOAPAction: \"\"\r\nContent-Length: 100000\r\n\r\n"}};
    for (int i = 0; i < 40; ++i)
        slowBody.push_back({400, QByteArray(10, 'x')});
    const struct {
        const char* what;
        std::vector<Step> steps;
        int status;  // 0: closed without an answer
    } cases[] = {
        {"idle after connecting", {}, 0},
        {"idle in the middle of the head", {{0, "POST /soap HTTP/1.1\r\n"}}, 408},
        {"a header line every 400 ms", slowHead, 408},
        {"a body of 25 bytes a second", slowBody, 408},
    };
    for (const auto& c : cases) {
        const RawResult r = rawWhilePumping(port, c.steps, 30000, 30000);
        EXPECT_TRUE(r.closedByServer) << c.what;
        if (c.steps.size() > 1)
            EXPECT_LT(r.stepsSent, int(c.steps.size())) << c.what;
        EXPECT_EQ(r.status(), c.status) << c.what << "\n" << r.answer.constData();
    }
    EXPECT_EQ(server->http().server().counts().open, 0);
    EXPECT_TRUE(console.calls.isEmpty());
}

TEST_F(SoapLimitsTest, OneAddressHoldsEightConnectionsAllTogetherSixtyFourAndTheNextHearsRetryAfter) {
    net::HttpServerLimits l = remoteHttpLimits();
    l.idleMs = 120000;  // the held connections stay however slowly this machine runs
    l.headDeadlineMs = 120000;
    start(l);
    // Connections that send nothing hold their places; one more from the same address, and
    // one more once 64 are open from eight addresses, gets 503 at once.
    const auto openIdle = [this](const QHostAddress& from) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(from, 0);
        s->connectToHost(QHostAddress::LocalHost, port);
        return s;
    };
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(openIdle(QHostAddress(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(vx::test::pumpUntil(
        [&] { return server->http().server().counts().open == 8; }, 20000));
    QFuture<RawResult> ninth = QtConcurrent::run([this] {
        return rawExchange(port, {}, 10000, 5000, QHostAddress(QStringLiteral("127.0.0.1")));
    });
    vx::test::pumpUntil([&] { return ninth.isFinished(); }, 30000);
    EXPECT_EQ(ninth.result().status(), 503) << ninth.result().answer.constData();
    EXPECT_TRUE(ninth.result().answer.contains("Retry-After: 2"));

    for (int a = 2; a <= 8; ++a) {
        for (int i = 0; i < 8; ++i)
            held.push_back(openIdle(QHostAddress(QStringLiteral("127.0.0.%1").arg(a))));
    }
    ASSERT_TRUE(vx::test::pumpUntil(
        [&] { return server->http().server().counts().open == 64; }, 20000));
    QFuture<RawResult> more = QtConcurrent::run([this] {
        return rawExchange(port, {}, 10000, 5000, QHostAddress(QStringLiteral("127.0.0.9")));
    });
    vx::test::pumpUntil([&] { return more.isFinished(); }, 30000);
    EXPECT_EQ(more.result().status(), 503);
    // Places come free when their connections close.
    held.clear();
    EXPECT_TRUE(vx::test::pumpUntil(
        [&] { return server->http().server().counts().open == 0; }, 20000));
    EXPECT_EQ(test::soapWhilePumping(port, recallBody()).status, 200);
}

TEST_F(SoapLimitsTest, WithoutSpareDescriptorsNoConnectionIsTaken) {
    net::HttpServerLimits l = remoteHttpLimits();
    l.descriptorReserve = 1 << 29;  // more than any process has free
    start(l);
    const RawResult r = rawWhilePumping(port, {{0, post("/soap/IVeltrixer", host, recallBody())}});
    EXPECT_EQ(r.status(), 503);
    EXPECT_TRUE(console.calls.isEmpty());
}

// A GetWindowCount once waited 2.9 s behind one slow recall, which held the window's thread.
TEST_F(SoapLimitsTest, ReadCallsAnswerWhileTheWindowsThreadIsHeldAndChangesGetRetryAfter) {
    start();
    server->setCallWait(std::chrono::milliseconds(300));
    std::atomic_bool done{false};
    tools::HttpResult read;
    tools::HttpResult change;
    std::thread client([&] {
        read = tools::soapCall(QStringLiteral("127.0.0.1"), port,
                               encodeRequest(operationSpec(Op::GetWindowCount), {}), {}, 20000);
        change = tools::soapCall(QStringLiteral("127.0.0.1"), port,
                                 encodeRequest(operationSpec(Op::CloseWindow), {SoapValue::ofInt(1)}),
                                 {}, 20000);
        done = true;
    });
    // This thread turns no events until both calls are answered: it stands for a window's
    // thread held by a device exchange.
    QElapsedTimer held;
    held.start();
    while (!done && held.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client.join();
    EXPECT_EQ(read.status, 200) << read.body.constData();
    EXPECT_TRUE(read.body.contains("<return xsi:type=\"xsd:int\">2</return>")) << read.body.constData();
    EXPECT_EQ(change.status, 503);
    EXPECT_FALSE(change.header("Retry-After").isEmpty());
    vx::test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(console.calls.isEmpty());  // the refused change never runs later
}

TEST(WebPageLimits, ACrossSiteFormPostOrAReboundHostRunsNothing) {
    FakeConsole console;
    WebControlServer server;
    server.setConsole(&console);
    AccessSettings s;
    server.setAccess(s);
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int free = probe.serverPort();
    probe.close();
    server.setPort(free);
    ASSERT_TRUE(server.setActive(true).ok);
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(free) + "\r\n";
    const QByteArray form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const struct {
        const char* what;
        QByteArray headers;
        int status;
    } cases[] = {
        {"form posted from another site", host + form + "Origin: http://evil.example\r\n", 403},
        {"rebound host name", "Host: evil.example\r\n" + form, 421},
        {"own page", host + form + "Origin: http://127.0.0.1:" + QByteArray::number(free) + "\r\n", 403},
    };
    // The own page's post without a session is refused by the token rule (403 too), the
    // others before it.
    for (const auto& c : cases) {
        const RawResult r = rawWhilePumping(quint16(free), {{0, post("/", c.headers, "cmd=project&sceneid=0")}});
        EXPECT_EQ(r.status(), c.status) << c.what;
        EXPECT_EQ(r.answer.contains("页面已过期"), QByteArray(c.what) == "own page") << c.what;
    }
    EXPECT_TRUE(console.calls.isEmpty());
}

TEST(HttpRequestParser, ReadsHeadThenBodyAndRefusesWhatItCannotTake) {
    const struct {
        const char* what;
        QByteArray input;
        int status;        // 0: complete
        QByteArray body;   // of a complete request
    } cases[] = {
        {"sized body", "POST /a?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc", 0, "abc"},
        {"chunked body", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: v\r\n\r\n",
         0, "abcde"},
        {"bare line feeds", "GET / HTTP/1.0\n\n", 0, ""},
        {"length and chunked", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400, ""},
        {"two lengths", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400, ""},
        {"signed length", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: -3\r\n\r\n", 400, ""},
        {"gzip coding", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n\r\n", 501, ""},
        {"no host", "GET / HTTP/1.1\r\n\r\n", 400, ""},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505, ""},
        {"folded header", "GET / HTTP/1.1\r\nHost: h\r\n x\r\n\r\n", 400, ""},
        {"long request line", "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n", 414, ""},
        {"long header", "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n", 431, ""},
        {"many headers", "GET / HTTP/1.1\r\n" + QByteArray("A: b\r\n").repeated(101) + "\r\n", 431, ""},
        {"large head", "GET / HTTP/1.1\r\n" + QByteArray("A: " + QByteArray(400, 'b') + "\r\n").repeated(45), 431, ""},
        {"body over the limit", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1048577\r\n\r\n", 413, ""},
        {"chunk over the limit", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n", 413, ""},
        {"bad chunk size", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, ""},
    };
    for (const auto& c : cases) {
        // Fed whole and one byte at a time: the same outcome.
        for (const bool bytewise : {false, true}) {
            net::HttpRequestParser p;
            qsizetype at = 0;
            for (int guard = 0; guard < 100000 && at < c.input.size() && !p.failed() && !p.complete(); ++guard) {
                const qsizetype n = bytewise ? 1 : c.input.size() - at;
                at += p.feed(c.input.constData() + at, n);
                if (p.headComplete())
                    p.continueWithBody();
            }
            if (c.status != 0) {
                EXPECT_TRUE(p.failed()) << c.what;
                EXPECT_EQ(p.failStatus(), c.status) << c.what;
            } else {
                ASSERT_TRUE(p.complete()) << c.what;
                EXPECT_EQ(p.takeRequest().body, c.body) << c.what;
            }
        }
    }
}

}  // namespace
}  // namespace vx::remote
