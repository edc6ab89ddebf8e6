// Test entry point: a QApplication on the offscreen platform (so widget tests need no
// display) and an answering prompt service so no test blocks on a message box.
//
// A blocking device call on the test's thread is answered at once as failed, as in the
// console, so a console path that still makes one fails its test.
// VX_TEST_OWNER_WAITS=report names on stderr each test during which such calls were made.

#include "foundation/device/device_magr.h"
#include "foundation/ui/prompt.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <cstdio>

namespace {

class OwnerThreadWaitReport final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        before_ = vx::DeviceMagr::ownerThreadWaitsInProcess();
    }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const int made = vx::DeviceMagr::ownerThreadWaitsInProcess() - before_;
        if (made > 0)
            std::fprintf(stderr, "owner-thread device calls in %s.%s: %d\n",
                         info.test_suite_name(), info.name(), made);
    }
    int before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A test that forgets to script a prompt gets the default button, never a modal box.
    vx::setPromptService(std::make_shared<vx::FunctionPromptService>(
        [](const vx::PromptRequest& r) { return r.defaultButton; }));
    if (qgetenv("VX_TEST_OWNER_WAITS") == "report")
        ::testing::UnitTest::GetInstance()->listeners().Append(new OwnerThreadWaitReport);
    return RUN_ALL_TESTS();
}
