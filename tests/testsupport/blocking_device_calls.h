#pragma once
// Lets a test call the device manager's blocking API (readReply, waitIdle, sendDeviceCommand
// ...) on its own thread, as the console itself never does: while an object of this class
// exists, such a call turns the test's event loop until its exchange ends (at most two
// minutes). Without one such a call is answered at once as a time-out, as in the console, so
// a console path that still makes one fails its test; DeviceMagr::ownerThreadWaits() counts
// them all the same.
//
// A test that deliberately drives the blocking API keeps an object of this class for its
// length (a fixture member, or a local for the part that does); every other test waits for the
// device manager through its asynchronous API (see device_drain.h).
//
// VX_TEST_OWNER_WAITS=report names on stderr each test that makes such a call (the first call
// of each test), whether it waited through a waiter or was answered at once;
// VX_TEST_OWNER_WAITS=stack prints the call's stack each time as well (in the checked build;
// elsewhere only the name). The test main calls installDefault() once.

#include "foundation/device/device_magr.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VX_TEST_HAS_SANITIZER_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_TEST_HAS_SANITIZER_STACK 1
#endif
#endif
#ifdef VX_TEST_HAS_SANITIZER_STACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace vx::test {

class BlockingDeviceCalls {
public:
    BlockingDeviceCalls() {
        ++depth();
        install();
    }
    ~BlockingDeviceCalls() {
        if (--depth() == 0)
            installDefault();
    }
    BlockingDeviceCalls(const BlockingDeviceCalls&) = delete;
    BlockingDeviceCalls& operator=(const BlockingDeviceCalls&) = delete;

    // Without a waiter: such a call is answered at once; in the report modes it is named.
    static void installDefault() {
        if (reportMode())
            DeviceMagr::setOwnerThreadWait(
                [](const std::function<bool()>&) { reportCall("answered at once"); });
        else
            DeviceMagr::setOwnerThreadWait({});
    }

private:
    static int& depth() {
        static int d = 0;
        return d;
    }
    static bool reportMode() {
        const QByteArray mode = qgetenv("VX_TEST_OWNER_WAITS");
        return mode == "report" || mode == "stack";
    }
    static void install() {
        const bool report = reportMode();
        DeviceMagr::setOwnerThreadWait([report](const std::function<bool()>& done) {
            if (report)
                reportCall("waited");
            pumpUntil(done, 120000);
        });
    }
    static void reportCall(const char* how) {
        const bool stack = qgetenv("VX_TEST_OWNER_WAITS") == "stack";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        static std::string last;
        const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name()
                                      : std::string("(outside a test)");
        if (name != last || stack)
            std::fprintf(stderr, "owner-thread device wait in %s (%s)\n", name.c_str(), how);
        last = name;
#ifdef VX_TEST_HAS_SANITIZER_STACK
        if (stack)
            __sanitizer_print_stack_trace();
#else
        (void)stack;
#endif
    }
};

}  // namespace vx::test
