// The window's own steps at the fixed points of a connection.

#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/users/user_mgr.h"
#include "main/shell/action_set.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/window_connection.h"

#include <QAction>
#include <QTimer>

namespace vx {
namespace {

using WindowConnectionHooksTest = test::UnlinkedWindowFixture;

// The same wish is made twice: with no state set by the test it shows the group, and after
// setGroupState(dec, 0) it leaves the group hidden. A rule that simply applied the latest wish
// would fail the second half.
TEST_F(WindowConnectionHooksTest, SourceGroupWishesGoThroughTheVisibilityRule) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    const QString dec = QStringLiteral("dxNavBarGroupDec");
    wired.setDecoderGroupWished(true);
    EXPECT_TRUE(w.navGroups().find(dec)->visible);
    EXPECT_EQ(w.navGroups().wish(dec), true);
    w.setGroupState(dec, 0);
    wired.setDecoderGroupWished(true);
    EXPECT_FALSE(w.navGroups().find(dec)->visible);  // the stored state wins

    // Screen capture is off in this edition: the group stays hidden, the timer follows.
    wired.setVncGroupWished(true, true);
    EXPECT_FALSE(w.navGroups().find(QStringLiteral("dxNavBarGroupVNC"))->visible);
    EXPECT_TRUE(w.timer(QStringLiteral("tmrVNC"))->isActive());
    wired.setVncGroupWished(false, false);
    EXPECT_FALSE(w.timer(QStringLiteral("tmrVNC"))->isActive());
}

TEST_F(WindowConnectionHooksTest, ActionsAndTimersFollowTheController) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    wired.setLogoActionChecked(true);
    EXPECT_TRUE(w.action(QStringLiteral("actTextFlag"))->isChecked());
    // Hidden first and then shown, so the visible check cannot pass merely on the state the button
    // started in.
    wired.setEncoderCardButtonVisible(false);
    EXPECT_FALSE(w.action(QStringLiteral("BtnInOutSetRelation"))->isVisible());
    wired.setEncoderCardButtonVisible(true);
    EXPECT_TRUE(w.action(QStringLiteral("BtnInOutSetRelation"))->isVisible());
    // An interval of 5 is set beforehand so that the 1000 read back must come from
    // resetPreviewCardCheck(); a timer already at 1000 would pass even if the call did nothing.
    w.timer(QStringLiteral("tmrCheckPreviewCard"))->setInterval(5);
    wired.resetPreviewCardCheck();
    EXPECT_EQ(w.timer(QStringLiteral("tmrCheckPreviewCard"))->interval(), 1000);
}

// One row of the table. The name becomes the test's suffix, so it must be unique and hold no
// spaces.
struct FactsCase {
    const char* name;
    bool orvaskUserPermit;
    int userMode;
    bool restricted;
};

class RestrictedUserFactsTest : public test::MainWindowFixture,
                                public ::testing::WithParamInterface<FactsCase> {};

TEST_P(RestrictedUserFactsTest, OnlyNormalUsersOfPermitEditionsAreRestricted) {
    const FactsCase& c = GetParam();
    // Edition and user mode are in place before the window and its connection are built, so the
    // result holds whether they are read at construction or when the facts are asked for.
    edition([&c](OEMConfig& e) { e.orvaskUserPermit = c.orvaskUserPermit; });
    userMgr().CurrentUserMode = c.userMode;
    DeviceMagr::Options o;
    o.settings = std::make_shared<StaticLinkSettings>();
    o.deviceSocketBasePort = 0;
    // Declared before the window and the connection, so it is destroyed after both; the connection
    // is built on it.
    DeviceMagr magr(std::move(o));
    MainWindow w;
    WindowConnection wired(w, magr, ConnectionOptions{});
    EXPECT_EQ(wired.sourcePanelFacts().restrictedNormalUser, c.restricted);
}

// Restriction needs both conditions: mode 2 gives true with the permit on and false with it off,
// while modes 1 and 0 give false even with it on.
INSTANTIATE_TEST_SUITE_P(Table, RestrictedUserFactsTest,
                         ::testing::Values(FactsCase{"PermitEditionNormalUser", true, 2, true},
                                           FactsCase{"PermitEditionSuperUser", true, 1, false},
                                           FactsCase{"PermitEditionAdmin", true, 0, false},
                                           FactsCase{"OtherEditionNormalUser", false, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
