// Test entry point: a QApplication on the offscreen platform (so widget tests need no
// display), an answering prompt service so no test blocks on a message box, and blocking
// device calls on the test's thread answered at once as a time-out, as in the console (a test
// that drives the blocking API keeps a waiter of its own).

#include "foundation/ui/prompt.h"
#include "testsupport/blocking_device_calls.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A test that forgets to script a prompt gets the default button, never a modal box.
    vx::setPromptService(std::make_shared<vx::FunctionPromptService>(
        [](const vx::PromptRequest& r) { return r.defaultButton; }));
    // Tests call the device manager's blocking API directly only with a waiter of their own
    // (see blocking_device_calls.h).
    vx::test::BlockingDeviceCalls::installDefault();
    return RUN_ALL_TESTS();
}
