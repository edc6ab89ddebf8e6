#include "main/startup/process_exit.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vx {
namespace {

QStringList* gMessages = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (gMessages)
        gMessages->append(text);
}

class LoggedMessages {
public:
    LoggedMessages() {
        gMessages = &messages;
        previous_ = qInstallMessageHandler(collect);
    }
    ~LoggedMessages() {
        qInstallMessageHandler(previous_);
        gMessages = nullptr;
    }
    QStringList messages;

private:
    QtMessageHandler previous_;
};

TEST(ProcessEnd, AnErrorOfACleanUpStepIsLoggedAndSwallowed) {
    LoggedMessages log;
    EXPECT_FALSE(
        runLoggingErrors("error during clean-up", [] { throw std::runtime_error("disk full"); }));
    EXPECT_FALSE(runLoggingErrors("error during clean-up", [] { throw 42; }));
    ASSERT_EQ(log.messages.size(), 2);
    EXPECT_TRUE(log.messages[0].contains(QStringLiteral("[Shutdown]")));
    EXPECT_TRUE(log.messages[0].contains(QStringLiteral("error during clean-up: disk full")));
    EXPECT_TRUE(log.messages[1].contains(QStringLiteral("unknown error")));
}

TEST(ProcessEnd, AStepThatSucceedsLogsNothing) {
    LoggedMessages log;
    int runs = 0;
    EXPECT_TRUE(runLoggingErrors("stage", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(log.messages.isEmpty());
}

}  // namespace
}  // namespace vx
