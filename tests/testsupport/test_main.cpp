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
// Every test starts on a temporary data root of its own (the default a test gets without
// naming one, in place of the test program's folder, which all programs and their shards
// share) and with fresh user state: per-user settings in a folder of its own, no account,
// edition or settings read from another test's root, the built-in texts. So a test passes run
// alone, twice, after any other and beside any other.
//
// A test that puts a skin on the application (its style, palette, style sheet or font) has
// it taken off when it ends, so the tests after it, in this run or the next repeat, lay
// their widgets out as they would alone.

#include "foundation/app/data_root.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/lang/text_table.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/password_hash.h"
#include "foundation/users/user_mgr.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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

// The process-wide objects read from a data root or kept for the user: freed, so the next
// test reads its own.
void forgetDataRootState() {
    vx::freeUserMgr();  // saves the accounts into the root they came from, which is still there
    vx::freeOEMConfig();
    vx::freeIniSetting();
    vx::freeLargeConfigs();
    vx::freeHotStandbyConfig();
    vx::freeTimeSheduleConfig();
    vx::setCurrentDeviceId(QString());
    vx::setDataRoot(QString());
    vx::getLangManager().setModifyStrings({});
    vx::getLangManager().setLanguagePath(QStringLiteral("/nonexistent"));
    vx::resourceTexts().reset();
    vx::setBuiltInTextLanguage(2052);
}

class FreshDataRootPerTest final : public ::testing::EmptyTestEventListener {
public:
    explicit FreshDataRootPerTest(QString between) : between_(std::move(between)) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        forgetDataRootState();
        root_ = std::make_unique<QTemporaryDir>();
        if (!root_->isValid())
            return;
        qputenv("VX_DATA_ROOT", QFile::encodeName(root_->path()));
        const QString settings = root_->filePath(QStringLiteral("user-settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        forgetDataRootState();
        // Between tests (and after the last) nothing reads or writes a test's root.
        qputenv("VX_DATA_ROOT", QFile::encodeName(between_));
        const QString settings = between_ + QStringLiteral("/user-settings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        root_.reset();
    }

    QString between_;
    std::unique_ptr<QTemporaryDir> root_;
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
    // The data root of what runs outside a test: not the program's folder either.
    QTemporaryDir outsideTests;
    if (outsideTests.isValid())
        qputenv("VX_DATA_ROOT", QFile::encodeName(outsideTests.path()));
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
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new FreshDataRootPerTest(outsideTests.path()));
    if (qgetenv("VX_TEST_OWNER_WAITS") == "report")
        ::testing::UnitTest::GetInstance()->listeners().Append(new OwnerThreadWaitReport);
    return RUN_ALL_TESTS();
}
