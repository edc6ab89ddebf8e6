// The bounded HTTP server's own rules that its callers cannot see: a check too slow for the
// sockets' threads runs elsewhere, before the body is read, and a burst of connections is
// shared out over several sockets' threads.

#include "foundation/net/bounded_http_server.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace vx::net {
namespace {

// Sends `request` to the server on loopback and reads until the server closes (bounded).
QByteArray exchangeWith(quint16 port, const QByteArray& request) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(10000))
        return "no connection";
    s.write(request);
    s.waitForBytesWritten(5000);
    QByteArray in;
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 30000) {
        if (s.waitForReadyRead(200))
            in += s.readAll();
    }
    return in + s.readAll();
}

QByteArray post(const QByteArray& extraHeaders, const QByteArray& body) {
    return "POST /x HTTP/1.1\r\nHost: h\r\n" + extraHeaders + "Content-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A gate the test opens; waits are bounded.
class Gate {
public:
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// A salted key check once ran on the sockets' thread: every other caller waited for it.
TEST(BoundedHttpServer, ASlowCheckHoldsOnlyItsOwnRequestAndRunsBeforeTheBodyIsUsed) {
    Gate gate;
    std::atomic<int> checking{0};
    std::atomic<int> handled{0};
    HttpServerLimits limits;
    limits.maxSlowChecks = 1;
    BoundedHttpServer server(
        BoundedHttpServer::Screen([&](const HttpHead& head) {
            Admission a;
            const QByteArray slow = head.header("X-Slow");
            if (slow.isEmpty())
                return a;
            a.slowCheck = [&, slow]() -> std::optional<HttpAnswer> {
                ++checking;
                gate.wait();
                if (slow == "pass")
                    return std::nullopt;
                HttpAnswer refused;
                refused.status = 401;
                refused.body = "refused\n";
                return refused;
            };
            return a;
        }),
        [&](const HttpRequest& r) {
            ++handled;
            HttpAnswer a;
            a.body = "ok " + r.body;
            return a;
        },
        limits);
    const BoundedHttpServer::Start started = server.start({QHostAddress(QHostAddress::LocalHost)}, 0);
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    const quint16 port = started.port;

    std::future<QByteArray> held = std::async(std::launch::async,
        [port] { return exchangeWith(port, post("X-Slow: pass\r\n", "hello")); });
    ASSERT_TRUE(waitFor([&] { return checking.load() == 1; }));
    // While that check runs: a plain request is answered, and a second slow one hears 503.
    const QByteArray plain = exchangeWith(port, post({}, "plain"));
    EXPECT_TRUE(plain.startsWith("HTTP/1.1 200")) << plain.constData();
    EXPECT_TRUE(plain.endsWith("ok plain")) << plain.constData();
    const QByteArray second = exchangeWith(port, post("X-Slow: pass\r\n", "again"));
    EXPECT_TRUE(second.startsWith("HTTP/1.1 503")) << second.constData();
    EXPECT_TRUE(second.contains("Retry-After: ")) << second.constData();
    EXPECT_NE(held.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(handled.load(), 1);

    gate.open();
    const QByteArray heldAnswer = held.get();
    EXPECT_TRUE(heldAnswer.endsWith("ok hello")) << heldAnswer.constData();
    const QByteArray refused = exchangeWith(port, post("X-Slow: no\r\n", "secret"));
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 401")) << refused.constData();
    EXPECT_EQ(handled.load(), 2);  // the refused request never reached the handler
    server.stop();
}

// Answers made on the sockets' threads (quick) and by the handler both arrive, whichever
// sockets' thread took the connection.
TEST(BoundedHttpServer, QuickAnswersAndHandlerAnswersOverSeveralSocketThreads) {
    HttpServerLimits limits;
    limits.socketThreads = 3;
    limits.maxPerAddress = 64;  // every call comes from 127.0.0.1
    BoundedHttpServer server(
        BoundedHttpServer::Admit([](const HttpHead&) { return std::optional<HttpAnswer>(); }),
        [](const HttpRequest& r) {
            HttpAnswer a;
            a.body = "handler " + r.body;
            return a;
        },
        limits);
    server.setQuick([](const HttpRequest& r) -> std::optional<HttpAnswer> {
        if (!r.body.startsWith("q"))
            return std::nullopt;
        HttpAnswer a;
        a.body = "quick " + r.body;
        return a;
    });
    const BoundedHttpServer::Start started = server.start({QHostAddress(QHostAddress::LocalHost)}, 0);
    ASSERT_TRUE(started.ok);
    std::vector<std::future<QByteArray>> calls;
    for (int i = 0; i < 12; ++i) {
        const QByteArray body = (i % 2 ? "q" : "h") + QByteArray::number(i);
        calls.push_back(std::async(std::launch::async, [port = started.port, body] {
            return exchangeWith(port, post({}, body));
        }));
    }
    for (int i = 0; i < 12; ++i) {
        const QByteArray body = (i % 2 ? "q" : "h") + QByteArray::number(i);
        const QByteArray answer = calls[size_t(i)].get();
        EXPECT_TRUE(answer.endsWith(QByteArray(QByteArray(i % 2 ? "quick " : "handler ") + body))) << answer.constData();
    }
    EXPECT_TRUE(waitFor([&] { return server.counts().open == 0; }));
    EXPECT_EQ(server.counts().accepted, 12);
    server.stop();
}

// Sends `bytes` on one connection (then shuts its sending side when `halfClose`) and reads
// until the server closes (bounded).
QByteArray converse(quint16 port, const QByteArray& bytes, bool halfClose) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(10000))
        return "no connection";
    s.write(bytes);
    QByteArray in;
    QElapsedTimer t;
    t.start();
    while (s.bytesToWrite() > 0 && t.elapsed() < 30000) {
        s.waitForBytesWritten(200);
        in += s.readAll();  // an answer may be read while the rest is still going out
    }
    if (halfClose)
        ::shutdown(int(s.socketDescriptor()), SHUT_WR);
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 60000) {
        if (s.waitForReadyRead(200))
            in += s.readAll();
    }
    return in + s.readAll();
}

// The answers of one connection's stream in order: status and body (by Content-Length).
std::vector<std::pair<int, QByteArray>> answersIn(const QByteArray& stream) {
    std::vector<std::pair<int, QByteArray>> answers;
    qsizetype at = 0;
    while (at < stream.size() && answers.size() < 100000) {
        const qsizetype end = stream.indexOf("\r\n\r\n", at);
        if (end < 0 || !stream.mid(at, 9).startsWith("HTTP/1."))
            break;
        const QByteArray head = stream.mid(at, end - at);
        const qsizetype length = head.indexOf("Content-Length: ");
        const qsizetype size =
            length < 0 ? 0 : head.mid(length + 16, head.indexOf('\r', length) - length - 16).toLongLong();
        answers.emplace_back(head.mid(9, 3).toInt(), stream.mid(end + 4, size));
        at = end + 4 + size;
    }
    return answers;
}

// Requests pipelined on one connection (some answered on the sockets' thread, some by the
// handler, one whole write), a caller that shuts its sending side once its request is out,
// and an answer far bigger than the system's socket buffers are each answered whole and in
// order.
TEST(BoundedHttpServer, PipelinedHalfClosedAndBigAnswersArriveWholeAndInOrder) {
    const QByteArray big(12 << 20, 'b');
    HttpServerLimits limits;
    limits.socketThreads = 2;
    BoundedHttpServer server(
        BoundedHttpServer::Admit([](const HttpHead&) { return std::optional<HttpAnswer>(); }),
        [](const HttpRequest& r) {
            HttpAnswer a;
            a.body = "handler " + r.target + ' ' + r.body;
            return a;
        },
        limits);
    server.setQuick([&big](const HttpRequest& r) -> std::optional<HttpAnswer> {
        if (r.target.startsWith("/h"))
            return std::nullopt;
        HttpAnswer a;
        a.body = r.target == "/big" ? big : "quick " + r.target;
        return a;
    });
    const BoundedHttpServer::Start started = server.start({QHostAddress(QHostAddress::LocalHost)}, 0);
    ASSERT_TRUE(started.ok) << started.error.toStdString();

    struct Case {
        const char* what;
        int requests;  // pipelined; every fifth is a POST the handler answers
        bool halfClose;
        bool bigAnswer;
    };
    const Case cases[] = {
        {"one request, then the sending side shut", 1, true, false},
        {"300 requests in one write", 300, false, false},
        {"300 requests in one write, then the sending side shut", 300, true, false},
        {"an answer bigger than the socket buffers", 1, false, true},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        std::vector<QByteArray> expected;
        for (int i = 0; i < c.requests; ++i) {
            const bool last = i + 1 == c.requests;
            const QByteArray close = last ? "Connection: close\r\n" : "";
            if (c.bigAnswer) {
                bytes += "GET /big HTTP/1.1\r\nHost: h\r\n" + close + "\r\n";
                expected.push_back(big);
            } else if (i % 5 == 4) {
                const QByteArray target = "/h" + QByteArray::number(i);
                const QByteArray body = "b" + QByteArray::number(i);
                bytes += "POST " + target + " HTTP/1.1\r\nHost: h\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n" + close + "\r\n" + body;
                expected.push_back("handler " + target + ' ' + body);
            } else {
                const QByteArray target = "/q" + QByteArray::number(i);
                bytes += "GET " + target + " HTTP/1.1\r\nHost: h\r\n" + close + "\r\n";
                expected.push_back("quick " + target);
            }
        }
        const std::vector<std::pair<int, QByteArray>> answers =
            answersIn(converse(started.port, bytes, c.halfClose));
        ASSERT_EQ(answers.size(), expected.size()) << c.what;
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].first, 200) << c.what << " #" << i;
            EXPECT_TRUE(answers[i].second == expected[i])
                << c.what << " #" << i << ": " << answers[i].second.left(60).constData();
        }
    }
    EXPECT_TRUE(waitFor([&] { return server.counts().open == 0; }));
    server.stop();
}

}  // namespace
}  // namespace vx::net
