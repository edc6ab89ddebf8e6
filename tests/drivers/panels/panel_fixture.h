#pragma once
// A data root with a device folder, so wall configurations load from and save to a
// temporary place, and helpers that print commands as hex.

#include "foundation/commands/cmd_list.h"
#include "foundation/services/large_control.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "testsupport/event_wait.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace vx::test {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeLargeConfigs();
        setCurrentDeviceId(QStringLiteral("11-22-33-44"));
    }
    void TearDown() override {
        freeLargeConfigs();
        setCurrentDeviceId(QString());
    }
    TempDataRoot root;
};

inline QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// A timer of the window's thread that counts its ticks, and those that come while a call
// marked with inside() runs: a call that turns the event loop within lets it tick there.
class TicksInsideCalls {
public:
    TicksInsideCalls() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++ticks;
            if (inside_)
                ++insideCalls;
        });
        timer_.start();
    }
    template <class Call>
    auto inside(Call call) {
        inside_ = true;
        struct Leave {
            bool& flag;
            ~Leave() { flag = false; }
        } leave{inside_};
        return call();
    }

    int ticks = 0;
    int insideCalls = 0;

private:
    bool inside_ = false;
    QTimer timer_;
};

// Starts a cell operation and waits (bounded) for its report; a refused start or a missing
// report fails the test and gives a result that is not ok.
inline CellCommandResult runToEnd(const std::function<bool(CellCommandDone)>& start,
                                  int timeoutMs = 10000) {
    auto result = std::make_shared<std::optional<CellCommandResult>>();
    const bool started = start([result](const CellCommandResult& r) { *result = r; });
    EXPECT_TRUE(started) << "the operation was refused";
    if (started) {
        EXPECT_TRUE(pumpUntil([&] { return result->has_value(); }, timeoutMs))
            << "the operation did not end";
    }
    return result->value_or(CellCommandResult{false, QStringLiteral("no report"), {}, {}});
}

// An HTTP wall on loopback that takes requests and answers them only when told to (a wall
// that stopped mid-request and resumed), or drops them unanswered.
class HeldHttpWall {
public:
    HeldHttpWall() {
        EXPECT_TRUE(server_.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (server_.hasPendingConnections()) {
                QTcpSocket* s = server_.nextPendingConnection();
                held_.emplace_back(s);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int held() const { return int(held_.size()); }
    // Answers every request held so far with status 200 and `body`.
    void answerAll(const QByteArray& body) {
        for (auto& s : held_) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            s->flush();
        }
    }
    void dropAll() {
        for (auto& s : held_)
            s->abort();
    }
    QByteArray received;

private:
    QTcpServer server_;
    std::vector<std::unique_ptr<QTcpSocket>> held_;
};

// Every command of a list as hex, joined by " | ".
inline QString hex(const CmdList& list) {
    QStringList parts;
    for (int i = 0; i < list.count(); ++i)
        parts << hex(list.getCmd(i));
    return parts.join(QStringLiteral(" | "));
}

}  // namespace vx::test
