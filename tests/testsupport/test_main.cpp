// Test entry point: a QApplication on the offscreen platform (so widget tests need no
// display) and an answering prompt service so no test blocks on a message box.
//
// A blocking device call on the test's thread is answered at once as failed, as in the
// console, so a console path that still makes one fails its test.
// VX_TEST_OWNER_WAITS=report names on stderr each test during which such calls were made.
//
// Each test program keeps its per-user settings (the language chosen, form positions) in a
// folder of its own, so programs running side by side, and a console an operator runs on the
// same machine, never read what another one wrote.
//
// A test that puts a skin on the application (its style, palette, style sheet or font) has
// it taken off when it ends, so the tests after it, in this run or the next repeat, lay
// their widgets out as they would alone.

#include "foundation/device/device_magr.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/password_hash.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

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

class ApplicationLookRestorer final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        style_ = QApplication::style()->name();
        styleSheet_ = qApp->styleSheet();
        palette_ = QApplication::palette();
        font_ = QApplication::font();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (QApplication::style()->name().compare(style_, Qt::CaseInsensitive) != 0) {
            if (QStyle* style = QStyleFactory::create(style_))
                QApplication::setStyle(style);
        }
        if (qApp->styleSheet() != styleSheet_)
            qApp->setStyleSheet(styleSheet_);
        if (QApplication::palette() != palette_)
            QApplication::setPalette(palette_);
        if (QApplication::font() != font_)
            QApplication::setFont(font_);
    }
    QString style_;
    QString styleSheet_;
    QPalette palette_;
    QFont font_;
};

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir userSettings;
    if (userSettings.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(userSettings.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Every temporary data root hashes its first accounts afresh: at the console's cost that
    // takes seconds in a checked build on a busy machine, inside whatever the test waits on.
    vx::setNewPasswordHashIterations(1000);
    // A test that forgets to script a prompt gets the default button, never a modal box.
    vx::setPromptService(std::make_shared<vx::FunctionPromptService>(
        [](const vx::PromptRequest& r) { return r.defaultButton; }));
    ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationLookRestorer);
    if (qgetenv("VX_TEST_OWNER_WAITS") == "report")
        ::testing::UnitTest::GetInstance()->listeners().Append(new OwnerThreadWaitReport);
    return RUN_ALL_TESTS();
}
