// Test entry point: a QApplication on the offscreen platform (so widget tests need no
// display), an answering prompt service so no test blocks on a message box, and blocking
// device calls that wait by turning the test's event loop.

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
    // Tests may call the device manager's blocking API directly (see blocking_device_calls.h).
    const vx::test::BlockingDeviceCalls blockingCalls;
    return RUN_ALL_TESTS();
}
