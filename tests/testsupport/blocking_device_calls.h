#pragma once
// Lets a test call the device manager's blocking API (readReply, waitIdle, sendDeviceCommand
// ...) on its own thread, as the console itself never does: while an object of this class
// exists, such a call turns the test's event loop until its exchange ends (at most two
// minutes). The test main installs one for every test; a test shows that a console path never
// makes such a call by DeviceMagr::ownerThreadWaits(), which counts them all the same.
// With VX_TEST_OWNER_WAITS=report the first such call of each test names the test on stderr.

#include "foundation/device/device_magr.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vx::test {

class BlockingDeviceCalls {
public:
    BlockingDeviceCalls() {
        const bool report = qgetenv("VX_TEST_OWNER_WAITS") == "report";
        DeviceMagr::setOwnerThreadWait([report](const std::function<bool()>& done) {
            if (report)
                reportOnce();
            pumpUntil(done, 120000);
        });
    }
    ~BlockingDeviceCalls() { DeviceMagr::setOwnerThreadWait({}); }
    BlockingDeviceCalls(const BlockingDeviceCalls&) = delete;
    BlockingDeviceCalls& operator=(const BlockingDeviceCalls&) = delete;

private:
    static void reportOnce() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        static std::string last;
        const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name()
                                      : std::string("(outside a test)");
        if (name == last)
            return;
        last = name;
        std::fprintf(stderr, "owner-thread device wait in %s\n", name.c_str());
    }
};

}  // namespace vx::test
