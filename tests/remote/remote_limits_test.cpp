// What outside callers and hostile web pages can do to the two remote-control listeners:
// which headers a call needs, what is decided before a body is read, how many connections
// one caller holds, how long a slow one stays, and that calls which only read do not wait
// for a window's thread held by a device exchange.

#include "fake_console.h"
#include "foundation/net/http_request_parser.h"
#include "remote/remote_servers.h"
#include "remote_test_support.h"

#include <gtest/gtest.h>
#include <QHostInfo>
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
        // A second Host was once never looked at: the first named the server, the call ran.
        {"second Host naming another server", host + "Host: evil.example\r\n" + xml + action, 400,
         false},
        {"second Host in other letters", host + "host: 127.0.0.1\r\n" + xml + action, 400, false},
        {"plain SOAP 1.1 call", host + xml + action, 200, true},
        {"own origin", host + xml + action + own, 200, true},
        {"localhost", "Host: localhost:" + QByteArray::number(port) + "\r\n" + xml + action, 200, true},
        // An allowed caller that names the computer as browsers on the network do was refused.
        {"the computer's own name",
         "Host: " + QHostInfo::localHostName().toUtf8() + ':' + QByteArray::number(port) + "\r\n" + xml + action,
         200, true},
        {"the computer's own name in capitals",
         "Host: " + QHostInfo::localHostName().toUpper().toUtf8() + "\r\n" + xml + action, 200, true},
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
        if (c.steps.size() > 1) {
            EXPECT_LT(r.stepsSent, int(c.steps.size())) << c.what;
        }
        EXPECT_EQ(r.status(), c.status) << c.what << "\n" << r.answer.constData();
    }
    EXPECT_EQ(server->http().server().counts().open, 0);
    EXPECT_TRUE(console.calls.isEmpty());
}

// Idle connections from 8 addresses once filled the cap, and every allowed caller heard 503
// for as long as they stayed. Callers not on the allow list share a small pool of their own;
// where every caller is let in, a few addresses cannot take the last quarter of the places.
TEST_F(SoapLimitsTest, StrangersHoldOnlyTheirShareAndAnAllowedCallerFindsAPlace) {
    net::HttpServerLimits l = remoteHttpLimits();
    l.idleMs = 120000;  // the held connections stay however slowly this machine runs
    l.headDeadlineMs = 120000;
    l.maxPerAddress = 8;
    l.maxConnections = 16;
    AccessSettings listed = test::loopbackAccess();
    listed.allowedText = QStringLiteral("127.0.0.1, 127.0.0.10");
    AccessSettings open = test::loopbackAccess();
    open.openAccess = true;
    const struct {
        const char* what;
        AccessSettings access;
        // Address, connections it opens; those refused drain their 503 within the listener's
        // refusals at once (here 16, its own cap), so that the next one is answered too.
        std::vector<std::pair<const char*, int>> idle;
        int held;                                       // of them, taken
        int strangers;                                  // of them, in the strangers' pool
        const char* caller;                             // then calls
    } cases[] = {
        {"allow list",
         listed,
         {{"127.0.0.2", 2}, {"127.0.0.3", 2}, {"127.0.0.4", 2}, {"127.0.0.5", 2},
          {"127.0.0.6", 2}, {"127.0.0.7", 2}, {"127.0.0.8", 2}, {"127.0.0.9", 2},
          {"127.0.0.1", 8}},
         2 + 8, 2, "127.0.0.10"},
        // 8 from the first, 4 from the second: then three quarters are taken, and an address
        // that holds two gets no more.
        {"open to all", open, {{"127.0.0.2", 8}, {"127.0.0.3", 8}, {"127.0.0.4", 8}}, 8 + 4 + 2, 0,
         "127.0.0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.calls.clear();
        start(l, c.access);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        int tries = 0;
        const auto counts = [this] { return server->http().server().counts(); };
        // Address after address: the listener's loops take connections side by side, so
        // connections opened all at once could be placed in any order of their addresses.
        for (const auto& [from, count] : c.idle) {
            for (int i = 0; i < count; ++i, ++tries) {
                auto s = std::make_unique<QTcpSocket>();
                s->bind(QHostAddress(QString::fromLatin1(from)), 0);
                s->connectToHost(QHostAddress::LocalHost, port);
                held.push_back(std::move(s));
            }
            ASSERT_TRUE(vx::test::pumpUntil(
                [&] { return counts().accepted + counts().refusedBusy == tries; }, 30000))
                << from;
        }
        EXPECT_EQ(counts().open, c.held);
        EXPECT_EQ(counts().strangers, c.strangers);
        // One more from the first address is told to come back later.
        QFuture<RawResult> more = QtConcurrent::run([this, from = c.idle.front().first] {
            return rawExchange(port, {}, 10000, 5000, QHostAddress(QString::fromLatin1(from)));
        });
        vx::test::pumpUntil([&] { return more.isFinished(); }, 30000);
        EXPECT_EQ(more.result().status(), 503) << more.result().answer.constData();
        EXPECT_TRUE(more.result().answer.contains("Retry-After: 2"));
        // The caller is served.
        const QByteArray call = post("/soap/IVeltrixer", host + "Content-Type: text/xml\r\nSOAPAction: \"\"\r\n",
                                     recallBody());
        QFuture<RawResult> served = QtConcurrent::run([this, call, from = c.caller] {
            return rawExchange(port, {{0, call}}, 10000, 5000, QHostAddress(QString::fromLatin1(from)));
        });
        vx::test::pumpUntil([&] { return served.isFinished(); }, 30000);
        EXPECT_EQ(served.result().status(), 200) << served.result().answer.left(200).constData();
        EXPECT_EQ(console.calls.size(), 1);
        // Places come free when their connections close.
        held.clear();
        EXPECT_TRUE(vx::test::pumpUntil([&] { return counts().open == 0; }, 20000));
    }
}

// While the descriptors left are the reserve, no connection is taken: it waits in the
// system's queue (it was once taken and answered 503, and thousands of those held the
// descriptors a save needed).
TEST_F(SoapLimitsTest, WithoutSpareDescriptorsNoConnectionIsTaken) {
    net::HttpServerLimits l = remoteHttpLimits();
    l.descriptorReserve = 1 << 29;  // more than any process has free
    start(l);
    const RawResult r =
        rawWhilePumping(port, {{0, post("/soap/IVeltrixer", host, recallBody())}}, 3000, 3000);
    EXPECT_TRUE(r.answer.isEmpty()) << r.answer.constData();
    EXPECT_EQ(server->http().server().counts().accepted, 0);
    EXPECT_GT(server->http().server().counts().acceptPauses, 0);
    EXPECT_TRUE(console.calls.isEmpty());
}

// A GetWindowCount once waited 2.9 s behind one slow recall, which held the window's thread;
// IndexOfInput and the decoder-source questions answered 503 while it was held.
TEST_F(SoapLimitsTest, ReadCallsAnswerWhileTheWindowsThreadIsHeldAndChangesGetRetryAfter) {
    const auto s = [](const char* v) { return SoapValue::ofString(QString::fromLatin1(v)); };
    const auto i = [](int v) { return SoapValue::ofInt(v); };
    const struct {
        Op op;
        std::vector<SoapValue> args;
        QByteArray expect;  // in the answer
    } reads[] = {
        {Op::GetWindowCount, {}, "<return xsi:type=\"xsd:int\">2</return>"},
        {Op::IndexOfInput, {i(5), i(0)}, "<return xsi:type=\"xsd:int\">2</return>"},
        {Op::IndexOfInput, {i(5), i(1)}, "<return xsi:type=\"xsd:int\">-1</return>"},
        {Op::FindValidInputForDecorderSource, {s("S1"), i(0), i(0)}, "<AChannel xsi:type=\"xsd:int\">9</AChannel>"},
        {Op::FindValidInputForDecorderSource, {s("S9"), i(0), i(0)}, "<return xsi:type=\"xsd:boolean\">false</return>"},
        {Op::GetShownDecorderInputs, {s("S1"), s("")}, "<return xsi:type=\"xsd:int\">1</return>"},
        {Op::GetShownDecorderInputs, {s("S2"), s("")}, "<return xsi:type=\"xsd:int\">0</return>"},
        {Op::GetShownDecorderInputs, {s(""), s("")}, "<return xsi:type=\"xsd:int\">1</return>"},
        {Op::IsDecoderSourceMatchInput, {s("S1"), i(9), i(1)}, "<return xsi:type=\"xsd:boolean\">true</return>"},
        {Op::IsDecoderSourceMatchInput, {s("S2"), i(9), i(1)}, "<return xsi:type=\"xsd:boolean\">false</return>"},
    };
    start();
    server->setCallWait(std::chrono::milliseconds(300));
    std::atomic_bool done{false};
    std::vector<tools::HttpResult> answers;
    tools::HttpResult change;
    std::thread client([&] {
        for (const auto& r : reads)
            answers.push_back(tools::soapCall(QStringLiteral("127.0.0.1"), port,
                                              encodeRequest(operationSpec(r.op), r.args), {}, 20000));
        change = tools::soapCall(QStringLiteral("127.0.0.1"), port,
                                 encodeRequest(operationSpec(Op::CloseWindow), {SoapValue::ofInt(1)}),
                                 {}, 20000);
        done = true;
    });
    // This thread turns no events until every call is answered: it stands for a window's
    // thread held by a device exchange.
    QElapsedTimer held;
    held.start();
    while (!done && held.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client.join();
    ASSERT_EQ(answers.size(), std::size(reads));
    for (size_t k = 0; k < answers.size(); ++k) {
        const char* name = operationSpec(reads[k].op).name;
        EXPECT_EQ(answers[k].status, 200) << name << answers[k].body.constData();
        EXPECT_TRUE(answers[k].body.contains(reads[k].expect)) << name << answers[k].body.constData();
    }
    EXPECT_EQ(change.status, 503);
    EXPECT_FALSE(change.header("Retry-After").isEmpty());
    vx::test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(console.calls.isEmpty());  // the refused change never runs later
}

// A console that cannot list its input channels: IndexOfInput waits for the window's thread
// (and is answered once it turns), the reads the snapshot holds do not.
TEST_F(SoapLimitsTest, ReadsTheSnapshotCannotAnswerGoToTheWindowsThread) {
    console.listsInputs = false;
    start();
    const tools::HttpResult index = test::soapWhilePumping(
        port, encodeRequest(operationSpec(Op::IndexOfInput), {SoapValue::ofInt(5), SoapValue::ofInt(0)}));
    EXPECT_EQ(index.status, 200);
    EXPECT_TRUE(index.body.contains("<return xsi:type=\"xsd:int\">2</return>")) << index.body.constData();
    const tools::HttpResult match = test::soapWhilePumping(
        port, encodeRequest(operationSpec(Op::IsDecoderSourceMatchInput),
                            {SoapValue::ofString(QStringLiteral("S1")), SoapValue::ofInt(9),
                             SoapValue::ofInt(1)}));
    EXPECT_TRUE(match.body.contains("<return xsi:type=\"xsd:boolean\">true</return>")) << match.body.constData();
}

// What the window's thread changes shows in reads once the publisher looks again, and a look
// that finds nothing changed keeps the copy readers hold.
TEST_F(SoapLimitsTest, TheSnapshotIsPublishedWhenTheConsoleChanges) {
    start();
    const std::shared_ptr<const ConsoleSnapshot> first = server->snapshots().current();
    ASSERT_TRUE(first);
    EXPECT_FALSE(server->snapshots().publish());
    EXPECT_EQ(server->snapshots().current(), first);
    console.wnds.push_back({9, QStringLiteral("third"), 1, 0, 0, 0, 10, 10, 3});
    console.sources.push_back({QStringLiteral("S3"), QStringLiteral("Yard")});
    ASSERT_TRUE(vx::test::pumpUntil([&] { return server->snapshots().current() != first; }, 20000));
    const tools::HttpResult count =
        test::soapWhilePumping(port, encodeRequest(operationSpec(Op::GetWindowCount), {}));
    EXPECT_TRUE(count.body.contains("<return xsi:type=\"xsd:int\">3</return>")) << count.body.constData();
    const tools::HttpResult sources =
        test::soapWhilePumping(port, encodeRequest(operationSpec(Op::GetAllDecoderSources), {SoapValue::ofString({})}));
    EXPECT_TRUE(sources.body.contains("S3,Yard")) << sources.body.constData();
}

// "ListenAddresses=::" was read as 0.0.0.0 and IPv6 callers could not reach the service.
TEST(RemoteListenAddresses, IPv6AddressesAreTakenAsWritten) {
    const struct {
        const char* text;
        QList<QHostAddress> addresses;
    } cases[] = {
        {"::", {QHostAddress(QHostAddress::AnyIPv6)}},
        {"0.0.0.0, ::", {QHostAddress(QStringLiteral("0.0.0.0")), QHostAddress(QHostAddress::AnyIPv6)}},
        {"[::1]", {QHostAddress(QHostAddress::LocalHostIPv6)}},
        {"fe80::1 ::1", {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QHostAddress::LocalHostIPv6)}},
        {"::ffff:10.1.2.3", {QHostAddress(QStringLiteral("10.1.2.3"))}},
        {"::1, ::1", {QHostAddress(QHostAddress::LocalHostIPv6)}},
    };
    for (const auto& c : cases) {
        AccessSettings s;
        s.listenText = QString::fromLatin1(c.text);
        const QList<QHostAddress> got = s.listenAddresses();
        EXPECT_EQ(got, c.addresses) << c.text;
    }
    AccessSettings any;
    any.listenText = QStringLiteral("::");
    EXPECT_EQ(any.listenAddresses().value(0).protocol(), QAbstractSocket::IPv6Protocol);
}

TEST(RemoteListenAddresses, AServiceListeningOnIPv6LoopbackAnswersThere) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "this machine has no IPv6 loopback: " << probe.errorString().toStdString();
    probe.close();
    FakeConsole console;
    SoapServer server;
    server.setConsole(&console);
    AccessSettings access = test::loopbackAccess();
    access.listenText = QStringLiteral("::1");
    ASSERT_TRUE(server.start(access).ok) << server.lastError().toStdString();
    const quint16 port = server.port();
    const QByteArray body = encodeRequest(operationSpec(Op::GetWindowCount), {});
    const QByteArray request = "POST /soap/IVeltrixer HTTP/1.1\r\nHost: [::1]:" + QByteArray::number(port) +
                               "\r\nContent-Type: text/xml\r\nSOAPAction: \"\"\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    QFuture<QByteArray> answer = QtConcurrent::run([port, request]() -> QByteArray {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHostIPv6, port);
        if (!s.waitForConnected(10000))
            return QByteArray("no connection: ") + s.errorString().toUtf8();
        s.write(request);
        QByteArray in;
        QElapsedTimer t;
        t.start();
        while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 20000) {
            if (s.waitForReadyRead(200))
                in += s.readAll();
        }
        return in + s.readAll();
    });
    vx::test::pumpUntil([&] { return answer.isFinished(); }, 40000);
    EXPECT_TRUE(answer.result().startsWith("HTTP/1.1 200")) << answer.result().constData();
    EXPECT_TRUE(answer.result().contains("<return xsi:type=\"xsd:int\">2</return>"));
    // Nothing listens on the IPv4 loopback.
    QTcpSocket v4;
    v4.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(v4.waitForConnected(2000));
}

// Which "Host" names the server: 0.0.0.0 and :: stand for every address and name none (a
// server listening on 0.0.0.0 once took "Host: 0.0.0.0"), a name is the computer's own or
// "localhost", an address one it listens on or was called on.
TEST(RemoteHostHeader, NamesTheServerOnlyByItsNamesAndAddresses) {
    const QList<QHostAddress> everywhere{QHostAddress(QStringLiteral("0.0.0.0")), QHostAddress(QStringLiteral("::"))};
    const QList<QHostAddress> one{QHostAddress(QStringLiteral("192.0.2.7"))};
    const struct {
        const char* host;
        QList<QHostAddress> listening;
        bool names;
    } cases[] = {
        {"0.0.0.0:6060", everywhere, false},
        {"0.0.0.0", everywhere, false},
        {"[::]:6060", everywhere, false},
        {"[::ffff:0.0.0.0]", everywhere, false},
        {"127.0.0.1:6060", everywhere, true},  // the address called on
        {"192.0.2.7:80", one, true},
        {"192.0.2.8", one, false},
        {"wallpc:6060", one, true},
        {"WALLPC.", one, true},
        {"wallpc.evil.example", one, false},
        {"evil.example", everywhere, false},
        {"localhost:1", one, true},
    };
    for (const auto& c : cases) {
        HttpHead head;
        head.version = "HTTP/1.1";
        head.headers.append(qMakePair(QByteArray("Host"), QByteArray(c.host)));
        head.localAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        EXPECT_EQ(hostNamesServer(head, c.listening, QStringLiteral("wallpc")), c.names) << c.host;
    }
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
        {"second Host naming another server", host + "Host: evil.example\r\n" + form, 400},
        {"second Content-Length", host + form + "Content-Length: 21\r\n", 400},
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
        {"the same length twice", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc", 400, ""},
        {"two hosts", "GET / HTTP/1.1\r\nHost: h\r\nHost: evil.example\r\n\r\n", 400, ""},
        {"the same host twice", "GET / HTTP/1.1\r\nHost: h\r\nHOST: h\r\n\r\n", 400, ""},
        {"two hosts in HTTP/1.0", "GET / HTTP/1.0\r\nHost: h\r\nHost: h\r\n\r\n", 400, ""},
        {"chunked twice", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, ""},
        {"one of each", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nX-Host: h\r\n\r\na", 0, "a"},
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
