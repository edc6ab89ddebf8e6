#pragma once
// Boxes of the extender emulator on loopback addresses, for the tests of the extender tool:
// the emulator runs on the test's thread, blocking box exchanges run on another thread while
// the test's thread turns the event loop.

#include "extender/box_client.h"
#include "extender/extender_settings.h"
#include "extender_emulator/box_emulator.h"
#include "testsupport/event_wait.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QFuture>

#include <gtest/gtest.h>

namespace vx::extender::test {

inline const QString kTestUser = QStringLiteral("admin_t");
inline const QString kTestPassword = QStringLiteral("pw-t1");
inline const QString kTestSalt = QStringLiteral("wordtest");

inline tools::EmulatorOptions emulatorOptions(const QString& first, int tx, int rx) {
    tools::EmulatorOptions o;
    o.firstAddress = first;
    o.txCount = tx;
    o.rxCount = rx;
    o.port = 0;
    o.hubAddress.clear();
    o.user = kTestUser;
    o.password = kTestPassword;
    o.upgradeSalt = kTestSalt;
    o.upgradeStepMs = 10;
    return o;
}

// Runs `work` on another thread and turns the event loop until it is done (bounded).
template <class F>
auto runAside(F work, int timeoutMs = 20000) {
    QFuture<decltype(work())> f = QtConcurrent::run(std::move(work));
    vx::test::pumpUntil([&f] { return f.isFinished(); }, timeoutMs);
    EXPECT_TRUE(f.isFinished());
    f.waitForFinished();
    return f.result();
}

// An answer ends the wait: the default fits a machine busy with other builds.
inline ClientOptions clientOptions(int boxPort, int replyTimeoutMs = 5000) {
    ClientOptions o;
    o.boxPort = boxPort;
    o.replyTimeoutMs = replyTimeoutMs;
    o.upgradeTimeoutMs = 5000;
    o.monitorLog = true;
    return o;
}

inline ExtenderSettings testSettings(int boxPort) {
    ExtenderSettings s;
    s.boxUser = kTestUser;
    s.boxPassword = kTestPassword;
    s.upgradeSalt = kTestSalt;
    s.boxPort = boxPort;
    s.replyTimeoutMs = 5000;  // generous: a loaded machine answers late
    s.upgradeTimeoutMs = 5000;
    s.applyTickMs = 5;
    s.discoveryAnswerWindowMs = 800;
    return s;
}

}  // namespace vx::extender::test
