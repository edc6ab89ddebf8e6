#include "main/launch/restart.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(RestartWait, WaitsForThePreviousProcessToEnd) {
    QProcess old;
    old.start(QStringLiteral("sleep"), {QStringLiteral("0.4")});
    ASSERT_TRUE(old.waitForStarted(3000));
    qputenv(kRestartAfterPidVariable, QByteArray::number(old.processId()));
    // Still running after a short wait: false, and the variable is used up.
    EXPECT_FALSE(waitForPreviousProcess(50));
    EXPECT_TRUE(qgetenv(kRestartAfterPidVariable).isEmpty());
    qputenv(kRestartAfterPidVariable, QByteArray::number(old.processId()));
    // The child ends; reap it on a helper so the id really goes away.
    QObject::connect(&old, &QProcess::finished, [] {});
    EXPECT_TRUE(old.waitForFinished(5000));
    EXPECT_TRUE(waitForPreviousProcess(5000));
    // No variable, or a useless one: nothing to wait for.
    EXPECT_TRUE(waitForPreviousProcess(10));
    qputenv(kRestartAfterPidVariable, "not a number");
    EXPECT_TRUE(waitForPreviousProcess(10));
}

}  // namespace
}  // namespace vx
