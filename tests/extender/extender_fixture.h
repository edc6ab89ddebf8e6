#pragma once
// Boxes of the extender emulator on loopback addresses, for the tests of the extender tool:
// the emulator and the console's box link both run on the test's thread, which turns the
// event loop while it waits for a completion.

#include "extender/box_client.h"
#include "extender/extender_settings.h"
#include "extender_emulator/box_emulator.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>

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

// The arguments of one completion: the test hands out callback() and waits for it like for
// any event (bounded).
template <class... A>
class Completion {
public:
    std::function<void(const A&...)> callback() const {
        return [state = state_](const A&... args) { state->emplace(args...); };
    }
    bool arrived() const { return state_->has_value(); }
    std::tuple<A...> wait(int timeoutMs = 20000) const {
        const auto state = state_;
        EXPECT_TRUE(vx::test::pumpUntil([state] { return state->has_value(); }, timeoutMs));
        return state->value_or(std::tuple<A...>{});
    }
    // The only argument (for a completion with one).
    auto value(int timeoutMs = 20000) const { return std::get<0>(wait(timeoutMs)); }

private:
    std::shared_ptr<std::optional<std::tuple<A...>>> state_ =
        std::make_shared<std::optional<std::tuple<A...>>>();
};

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
