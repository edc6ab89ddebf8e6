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

// The protocol's answer to one POST, waited for with the event loop running.
QByteArray post(BarcoLargeScr& scr, quint16 port, const QByteArray& cmd) {
    QObject context;
    auto answer = std::make_shared<std::optional<QByteArray>>();
    int answers = 0;
    scr.sendDirect(QStringLiteral("127.0.0.1"), port, cmd, &context,
                   [answer, &answers](const QByteArray& a) {
                       *answer = a;
                       ++answers;
                   });
    EXPECT_TRUE(test::pumpUntil([&] { return answer->has_value(); }, 10000));
    test::pumpUntil([] { return false; }, 20);
    EXPECT_LE(answers, 1);
    return answer->value_or("no answer");
}

struct Seen {
    int requests = 0;
    QHttpServerRequest::Method method{};
    QString path;
    QByteArray contentType;
    QByteArray body;
};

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
        port = server.listen(QHostAddress(QStringLiteral("127.0.0.1")));
        ASSERT_NE(port, 0);
    }
    QHttpServer server;
    quint16 port = 0;
    Seen seen;
    QHttpServerResponder::StatusCode answerStatus = QHttpServerResponder::StatusCode::Ok;
};

TEST_F(BarcoHttp, PostsTheCommandAsJsonToTheConfiguredHostAndPort) {
    BarcoLargeScr scr;
    int count = 1;
    const QByteArray on = scr.getOpenCmd(Rect(2, 2, 2, 2), false, 0, count);
    const QByteArray reply = post(scr, port, on);
    EXPECT_EQ(reply, QByteArray("{\"result\":\"ok\"}"));
    EXPECT_EQ(seen.requests, 1);
    EXPECT_EQ(seen.method, QHttpServerRequest::Method::Post);
    EXPECT_EQ(seen.path, QStringLiteral("/ol/wall/actions"));
    EXPECT_EQ(seen.contentType, QByteArray("application/json"));
    EXPECT_EQ(seen.body, QByteArray("{action:{name:switchOn}}"));
    EXPECT_EQ(seen.body.size(), 24);
}

TEST_F(BarcoHttp, NoPortMeansTheHttpDefault) {
    EXPECT_EQ(BarcoLargeScr::actionsUrl(QStringLiteral("10.1.2.3"), 0).toString(),
              QStringLiteral("http://10.1.2.3/ol/wall/actions"));
    EXPECT_EQ(BarcoLargeScr::actionsUrl(QStringLiteral("10.1.2.3"), 8080).toString(),
              QStringLiteral("http://10.1.2.3:8080/ol/wall/actions"));
}

TEST_F(BarcoHttp, AnHttpErrorIsAnEmptyReply) {
    answerStatus = QHttpServerResponder::StatusCode::InternalServerError;
    BarcoLargeScr scr;
    EXPECT_TRUE(post(scr, port, "{}").isEmpty());
    EXPECT_EQ(seen.requests, 1);
}

TEST(BarcoHttpFailures, NoListenerIsAnEmptyReply) {
    // A port that was just free.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    const quint16 closed = probe.serverPort();
    probe.close();
    BarcoLargeScr scr;
    EXPECT_TRUE(post(scr, closed, "{}").isEmpty());
}

TEST(BarcoHttpFailures, AWallThatNeverAnswersTimesOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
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
    EXPECT_LT(timer.elapsed(), 3000);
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
                       [&](const QByteArray&) { answered = true; });
        test::pumpUntil([] { return false; }, 50);
    }
    test::pumpUntil([] { return false; }, 900);
    EXPECT_FALSE(answered);
}

}  // namespace
