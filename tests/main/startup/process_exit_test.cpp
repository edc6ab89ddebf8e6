#include "main/startup/process_exit.h"

#include "foundation/text/gbk_codec.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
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

// A library that ends the process with exit() (the toolkit, when the display goes away) still
// gets the whole end: the steps run after the main thread's thread-local objects are gone,
// and they write files in the system code page as every normal end does.
TEST(ProcessEnd, TheEndStepsOfAnExitFromALibraryWriteTheirFilesAndEndWithCodeZero) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Config.ini"));
    const QString text = QStringLiteral("[Option]\r\n注销=1\r\n");
    EXPECT_EXIT(
        {
            (void)gbk::encode(QStringLiteral("登录"));  // the session converted before
            setEndStepsOnUnexpectedExit([&] {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(gbk::encode(text));
            });
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(gbk::decode(written.readAll()), text);
}

}  // namespace
}  // namespace vx
