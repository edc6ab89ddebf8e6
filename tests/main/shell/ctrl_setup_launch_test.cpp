// The wall setup launchers: the splicing action opens the LED wall settings on an LED
// controller and afterwards empties only the groups the controller drives before it
// reconnects; the monitor action puts what the dialog confirmed into the device data.

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/controller_info.h"
#include "main/services/controller_dialogs.h"
#include "main/services/main_services.h"
#include "main/shell/main_window.h"
#include "main/shell/main_window_fixture.h"
#include "main/shell/window_ctrl_setup.h"
#include "wall/small_screen_store.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QTest>

namespace vx {
namespace {

// Replaces the real dialogs: the three setup dialogs note a word in the log and report acceptance
// at once, so a test can tell which one an action opened. The others do nothing or answer false.
class FakeSetupDialogs : public ControllerDialogs {
public:
    bool available() const override { return true; }
    bool showIOSetting(QWidget*) override { return false; }
    bool showHotStandbyConfig(QWidget*) override { return false; }
    bool showHotStandbySwitch(QWidget*) override { return false; }
    void showDeviceInfo(QWidget*) override {}
    void showUserMgr(bool, QWidget*) override {}
    bool isVeltrixEnabled() const override { return false; }
    void showVeltrixForm(int, int, LargeControl*, QWidget*) override {}
    void showTimeScheduleForm(QWidget*) override {}
    void loadTimeScheduleConfig() override {}
    bool showCombSet(int, int, QWidget*) override {
        opened << QStringLiteral("grid");
        return true;
    }
    bool showYxCombSet(QWidget*) override {
        opened << QStringLiteral("led");
        return true;
    }
    // Plays an operator who confirms group 1 with 2 rows and 1 column. The values go into a local
    // ini and from there into the wall only, so finding them in the device data later shows that
    // the launcher carried them over.
    bool showSmallScrForm(WndMgr& wall, QWidget*) override {
        opened << QStringLiteral("monitors");
        IniFile ini;
        ini.writeBool(smallScrSection(1), QStringLiteral("Active"), true);
        ini.writeInteger(smallScrSection(1), QStringLiteral("RowCount"), 2);
        ini.writeInteger(smallScrSection(1), QStringLiteral("ColCount"), 1);
        wall.loadSmallScrs(ini);
        return true;
    }
    // Refers to the fixture's list, because the fake itself is moved into the services and the
    // test keeps no pointer to it.
    QStringList& opened;
    explicit FakeSetupDialogs(QStringList& log) : opened(log) {}
};

class CtrlSetupLaunch : public test::MainWindowFixture {
protected:
    MainServices services() {
        MainServices s;
        s.controllerDialogs = std::make_unique<FakeSetupDialogs>(opened);
        return s;
    }
    // Sets the shared user manager, so both tests call it before they build the window.
    void admin() {
        userMgr().CurrentUser = QStringLiteral("someone");
        userMgr().CurrentUserMode = 0;
    }
    QStringList opened;
    ControllerInfo info;
};

TEST_F(CtrlSetupLaunch, LedControllerOpensItsDialogAndOnlyDrivenGroupsAreEmptied) {
    admin();
    MainWindow w(services());
    QList<int> emptied;
    int reconnects = 0;
    // The hooks capture the locals above by reference; those are declared before the setup object
    // and so outlive it.
    WindowCtrlSetup::Hooks hooks;
    hooks.closeAllWindows = [&](int g) { emptied << g; };
    hooks.reconnect = [&] { ++reconnects; };
    info.yxMode = true;
    info.hasGroups = true;
    // Groups 0 and 2 are marked as driven, so exactly these two are expected in emptied, in that
    // order.
    info.deviceGroupValid = {true, false, true, false};
    WindowCtrlSetup setup(w, info, hooks);
    w.action(QStringLiteral("actSetupComb"))->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("led")});
    EXPECT_EQ(emptied, (QList<int>{0, 2}));
    // Emptying is checked right after the trigger, but the reconnect may come later from the event
    // loop, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reconnects == 1; }, 30000));

    // The same setup object must see these changes at the next trigger, so it has to read the
    // caller's info live and not a copy taken at construction.
    info.yxMode = false;
    info.hasGroups = false;
    emptied.clear();
    w.action(QStringLiteral("actSetupComb"))->trigger();
    EXPECT_EQ(opened.last(), QStringLiteral("grid"));
    // deviceGroupValid still marks group 2, yet without groups the table is ignored and group 0
    // alone is emptied.
    EXPECT_EQ(emptied, QList<int>{0});
    w.cleanUp();
}

TEST_F(CtrlSetupLaunch, MonitorDialogResultGoesIntoTheDeviceData) {
    admin();
    MainWindow w(services());
    WindowCtrlSetup setup(w, info, {});
    // The device data has to be open before the action, as the result is read back from it below.
    w.context().openDeviceData();
    ASSERT_NE(w.canvas(0), nullptr);
    w.action(QStringLiteral("actSetupSmallScr"))->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("monitors")});
    EXPECT_TRUE(w.canvas(0)->isSmallScrGroupActive(1));
    const IniFile& data = w.context().deviceData()->ini();
    // The fallbacks here, false and 0, differ from the expected values, so a key that was never
    // written fails the check.
    EXPECT_TRUE(data.readBool(smallScrSection(1), QStringLiteral("Active"), false));
    EXPECT_EQ(data.readInteger(smallScrSection(1), QStringLiteral("RowCount"), 0), 2);
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'\n').toStdString();
    w.cleanUp();
}

}  // namespace
}  // namespace vx
