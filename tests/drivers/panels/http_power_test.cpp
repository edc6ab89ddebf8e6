// The BARCO wall's own transport: power commands POSTed as JSON to the wall's actions.

#include "drivers/panels/action_protocols.h"

#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>

using namespace vx;

namespace {

using DirectReply = BaseLargeScr::DirectReply;

// The protocol's reply to one POST, waited for with the event loop running.
DirectReply send(BarcoLargeScr& scr, quint16 port, const QByteArray& cmd) {
    // The request is tied to this object, which dies when the function returns, so the reply has
    // to be waited for here.
    QObject context;
    // Unset until the callback runs, which tells a missing reply from one that came with an empty
    // answer.
    auto reply = std::make_shared<std::optional<DirectReply>>();
    int replies = 0;
    scr.sendDirect(QStringLiteral("127.0.0.1"), port, cmd, &context,
                   [reply, &replies](const DirectReply& r) {
                       *reply = r;
                       ++replies;
                   });
    EXPECT_TRUE(test::pumpUntil([&] { return reply->has_value(); }, 10000));
    // The predicate is never true, so this keeps the event loop running for the full 20 ms, long
    // enough for a second callback to be counted.
    test::pumpUntil([] { return false; }, 20);
    // Zero is let through here because the wait above has already reported a reply that never
    // came.
    EXPECT_LE(replies, 1);
    // The stand-by text is not empty on purpose: tests that expect an empty answer would otherwise
    // pass when the callback never ran.
    return reply->value_or(DirectReply{"no answer", false});
}

QByteArray post(BarcoLargeScr& scr, quint16 port, const QByteArray& cmd) {
    return send(scr, port, cmd).answer;
}

// What the fixture's server received. The count adds up over requests, while the other fields hold
// only the latest one.
struct Seen {
    int requests = 0;
    QHttpServerRequest::Method method{};
    QString path;
    QByteArray contentType;
    QByteArray body;
};

// A real HTTP server on loopback in the test's own thread. Its handler runs only while the event
// loop is pumped, so send() must pump for the request to be served, and the handler needs no
// locking.
class BarcoHttp : public ::testing::Test {
protected:
    void SetUp() override {
        server.route(QStringLiteral("/ol/wall/actions"),
                     [this](const QHttpServerRequest& r) -> QHttpServerResponse {
                         ++seen.requests;
                         seen.method = r.method();
                         seen.path = r.url().path();
                         seen.contentType = r.value("Content-Type");
                         seen.body = r.body();
                         return QHttpServerResponse(QByteArray("application/json"),
                                                    QByteArray("{\"result\":\"ok\"}"),
                                                    answerStatus);
                     });
        // Without a port argument the system picks a free one; 0 means that listening failed. A
        // fatal failure here keeps the test body from running.
        port = server.listen(QHostAddress(QStringLiteral("127.0.0.1")));
        ASSERT_NE(port, 0);
    }
    QHttpServer server;
    quint16 port = 0;
    Seen seen;
    // Read by the handler at each request, so a test can change it after SetUp as long as it does
    // so before posting.
    QHttpServerResponder::StatusCode answerStatus = QHttpServerResponder::StatusCode::Ok;
};

TEST_F(BarcoHttp, PostsTheCommandAsJsonToTheConfiguredHostAndPort) {
    BarcoLargeScr scr;
    int count = 1;
    // Cell 2,2 is asked for, not the whole wall, yet the body expected below names no cell: this
    // protocol's power action carries no position.
    const QByteArray on = scr.getOpenCmd(Rect(2, 2, 2, 2), false, 0, count);
    const QByteArray reply = post(scr, port, on);
    EXPECT_EQ(reply, QByteArray("{\"result\":\"ok\"}"));
    EXPECT_EQ(seen.requests, 1);
    EXPECT_EQ(seen.method, QHttpServerRequest::Method::Post);
    EXPECT_EQ(seen.path, QStringLiteral("/ol/wall/actions"));
    EXPECT_EQ(seen.contentType, QByteArray("application/json"));
    EXPECT_EQ(seen.body, QByteArray("{action:{name:switchOn}}"));
    // 9 bytes for the opening up to the second brace, 5 for the name key with its colon, 8 for
    // switchOn and 2 closing braces make 24.
    EXPECT_EQ(seen.body.size(), 24);
}

TEST_F(BarcoHttp, NoPortMeansTheHttpDefault) {
    // Port 0 is left out of the URL altogether, rather than written as ":0", so the scheme's own
    // default applies.
    EXPECT_EQ(BarcoLargeScr::actionsUrl(QStringLiteral("10.1.2.3"), 0).toString(),
              QStringLiteral("http://10.1.2.3/ol/wall/actions"));
    EXPECT_EQ(BarcoLargeScr::actionsUrl(QStringLiteral("10.1.2.3"), 8080).toString(),
              QStringLiteral("http://10.1.2.3:8080/ol/wall/actions"));
}

TEST_F(BarcoHttp, AnHttpErrorIsAnEmptyReply) {
    // The handler still sends its JSON body with this status, so the empty reply below shows that
    // the status alone discards the answer. The count of one shows that the post is not repeated.
    answerStatus = QHttpServerResponder::StatusCode::InternalServerError;
    BarcoLargeScr scr;
    EXPECT_TRUE(post(scr, port, "{}").isEmpty());
    EXPECT_EQ(seen.requests, 1);
}

TEST(BarcoHttpFailures, NoListenerIsAnEmptyReply) {
    // A port that was just free.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    // Must be read before close(), since a server that is not listening reports port 0.
    const quint16 closed = probe.serverPort();
    probe.close();
    BarcoLargeScr scr;
    EXPECT_TRUE(post(scr, closed, "{}").isEmpty());
}

TEST(BarcoHttpFailures, AWallThatNeverAnswersTimesOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    // Declared after the server so that it is destroyed first. The sockets are also the server's
    // children, and deleting them here takes them off its list; in the other order they would be
    // deleted twice.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (silent.hasPendingConnections())
            held.emplace_back(silent.nextPendingConnection());
    });
    BarcoLargeScr scr;
    scr.timeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(post(scr, silent.serverPort(), "{}").isEmpty());
    // Far above the 300 ms limit to allow for a slow machine, but well below the 10 s that send()
    // would wait, so the protocol's own timeout must have ended the request.
    EXPECT_LT(timer.elapsed(), 3000);
    // Proves that the connection was made: a refused one would give the same empty reply.
    EXPECT_GE(held.size(), 1u);
}

TEST(BarcoHttpFailures, ACallerThatGoesFirstGetsNoAnswer) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    BarcoLargeScr scr;
    scr.timeoutMs = 200;
    bool answered = false;
    {
        QObject context;
        scr.sendDirect(QStringLiteral("127.0.0.1"), silent.serverPort(), "{}", &context,
                       [&](const DirectReply&) { answered = true; });
        // 50 ms is a quarter of the 200 ms timeout, so the request is still open when the context
        // is destroyed at the end of the block.
        test::pumpUntil([] { return false; }, 50);
    }
    // Runs well past the 200 ms timeout, the moment at which a living caller would have been told.
    test::pumpUntil([] { return false; }, 900);
    EXPECT_FALSE(answered);
}

// Whether a failed request may still take effect: only one that went out and got no answer.
TEST(BarcoHttpFailures, OnlyARequestThatWentOutUnansweredIsUnconfirmed) {
    enum class Wall { Closed, ErrorStatus, Silent, DropsTheConnection };
    const struct Case {
        const char* name;
        Wall wall;
        bool unconfirmed;
    } cases[] = {
        {"no listener: never sent", Wall::Closed, false},
        {"an HTTP error is an answer", Wall::ErrorStatus, false},
        {"taken and never answered", Wall::Silent, true},
        {"taken and dropped unanswered", Wall::DropsTheConnection, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QHttpServer errors;
        errors.route(QStringLiteral("/ol/wall/actions"), [](const QHttpServerRequest&) {
            return QHttpServerResponse(QHttpServerResponder::StatusCode::InternalServerError);
        });
        // Both servers are built afresh for each case, so no connection is carried over from the
        // one before; the switch picks the one whose port is used.
        test::HeldHttpWall held;
        quint16 port = 0;
        switch (c.wall) {
            case Wall::Closed:
                port = test::closedLoopbackPort();
                break;
            case Wall::ErrorStatus:
                port = errors.listen(QHostAddress(QStringLiteral("127.0.0.1")));
                break;
            case Wall::Silent:
            case Wall::DropsTheConnection:
                port = held.port();
                break;
        }
        if (c.wall == Wall::DropsTheConnection) {
            // Fires while send() pumps the loop. 100 ms gives the request time to go out and is
            // well under the 600 ms timeout, so the drop is what ends the wait.
            QTimer::singleShot(100, [&held] { held.dropAll(); });
        }
        BarcoLargeScr scr;
        scr.timeoutMs = 600;
        const DirectReply reply = send(scr, port, "{action:{name:switchOn}}");
        // All four cases give an empty answer, so only the unconfirmed flag can tell a caller that
        // the wall may still have acted.
        EXPECT_TRUE(reply.answer.isEmpty());
        EXPECT_EQ(reply.unconfirmed, c.unconfirmed);
    }
}

// A request told unconfirmed that the wall answers later: the late answer is told once; one
// that comes after the late-answer window, or after the caller went, is not.
TEST(BarcoHttpFailures, ALateAnswerIsToldOnceWithinItsWindow) {
    // Times count roughly from the request. It is told unconfirmed at 200 ms and the window is
    // 1500 ms, so an answer at 500 ms falls inside it, while 2700 ms is past even 200 + 1500 =
    // 1700 ms.
    const struct Case {
        const char* name;
        int answerAfterMs;
        bool callerGoes;
        bool told;
    } cases[] = {
        {"within the window", 500, false, true},
        {"after the window", 2700, false, false},
        {"after the caller went", 500, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HeldHttpWall wall;
        BarcoLargeScr scr;
        scr.timeoutMs = 200;
        scr.lateAnswerMs = 1500;
        auto context = std::make_unique<QObject>();
        std::optional<DirectReply> reply;
        QList<QByteArray> late;
        scr.sendDirect(
            QStringLiteral("127.0.0.1"), wall.port(), "{action:{name:switchIdle}}", context.get(),
            [&](const DirectReply& r) { reply = r; }, [&](const QByteArray& a) { late << a; });
        ASSERT_TRUE(test::pumpUntil([&] { return reply.has_value(); }, 5000));
        EXPECT_TRUE(reply->unconfirmed);
        // The wall's side may read the request after the caller stopped waiting.
        EXPECT_TRUE(test::pumpUntil([&wall] { return wall.received.contains("switchIdle"); }, 5000));
        // The context goes only after the unconfirmed reply has been told, so what is tested is
        // the late answer alone.
        if (c.callerGoes)
            context.reset();
        // About 200 ms have already gone by waiting for the timeout, hence the subtraction.
        test::pumpUntil([] { return false; }, c.answerAfterMs - 200);
        wall.answerAll("{\"result\":\"ok\"}");
        test::pumpUntil([&] { return !late.isEmpty(); }, 1000);
        // Leaves room for a second telling; comparing the whole list below would then fail on the
        // duplicate.
        test::pumpUntil([] { return false; }, 100);
        EXPECT_EQ(late, c.told ? QList<QByteArray>{"{\"result\":\"ok\"}"} : QList<QByteArray>{});
    }
}

}  // namespace
