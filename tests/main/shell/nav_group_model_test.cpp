/*
 * Checks how NavGroupModel orders, shows, stores and resets navigation bar groups, and how
 * NavBarWidget lays those groups out. Except for the last test, which reads the built-in table,
 * every test builds its model from the same four groups A to D. The ini object is handed to the
 * calls that read or store state, so a test writes its keys before the call that should see them.
 * The bar works on the test's own model: a field changed directly through find() reaches the
 * widgets at the next sync().
 */
#include "main/shell/nav_group_model.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "main/shell/nav_bar_widget.h"

#include <gtest/gtest.h>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

// B is the only group that cannot be resized and C the only one hidden at the start; the expected
// orders, heights and visibilities below rest on these values.
std::vector<NavGroupDef> fourGroups() {
    auto g = [](const char* name, bool resizable, bool visible, int height) {
        NavGroupDef d;
        d.name = QString::fromLatin1(name);
        d.resizable = resizable;
        d.visibleAtStart = visible;
        d.designHeight = height;
        return d;
    };
    return {g("A", true, true, 100), g("B", false, true, 50), g("C", true, false, 70),
            g("D", true, true, 30)};
}

class NavGroupModelTest : public ::testing::Test {
protected:
    NavGroupModel model{fourGroups()};
    EncryptIniFile ini{QString(), false};
};

struct OrderCase {
    const char* name;
    const char* order;
    const char* expected;
};

class NavGroupOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NavGroupOrderTest, MovesOnlyTheNamedGroups) {
    NavGroupModel model{fourGroups()};
    model.applyOrder(QString::fromLatin1(GetParam().order));
    EXPECT_EQ(model.orderText(), QString::fromLatin1(GetParam().expected));
}

// A name's position in the order text is the index its group moves to, one name after another. For
// "d,c", D goes to 0 (D,A,B,C), then C to 1 (D,C,A,B). An unknown name still uses up an index, so
// "Gone,D" puts D at 1. In the last case A has index 5, past the final index 3, and ends up last.
INSTANTIATE_TEST_SUITE_P(
    Table, NavGroupOrderTest,
    ::testing::Values(OrderCase{"Empty", "", "A,B,C,D"}, OrderCase{"Full", "D,C,B,A", "D,C,B,A"},
                      OrderCase{"IgnoresCase", "d,c", "D,C,A,B"},
                      OrderCase{"UnknownNameKeepsItsSlot", "Gone,D", "A,D,B,C"},
                      OrderCase{"OmittedGroupsStay", "C", "C,A,B,D"},
                      OrderCase{"IndexBeyondTheEnd", "X,Y,Z,W,V,A", "B,C,D,A"}),
    [](const auto& info) { return std::string(info.param.name); });

struct VisibilityCase {
    const char* name;
    std::optional<int> storedState;
    bool hiddenForGood;
    bool wanted;
    bool expected;
};

class NavGroupVisibilityTest : public ::testing::TestWithParam<VisibilityCase> {};

// In the table below, a group hidden for good stays hidden even with state 1, states 0 and 1
// override the wish, and a missing state, 2 and 7 leave the decision to the wish.
TEST_P(NavGroupVisibilityTest, FollowsStateWishAndTag) {
    const VisibilityCase& c = GetParam();
    NavGroupModel model{fourGroups()};
    EncryptIniFile ini{QString(), false};
    if (c.storedState)
        ini.writeInteger(QStringLiteral("BarGroup"), QStringLiteral("A.State"), *c.storedState);
    if (c.hiddenForGood)
        model.hideForGood(QStringLiteral("A"));
    model.setNavBarGroupVisible(QStringLiteral("a"), c.wanted, true, ini);
    EXPECT_EQ(model.find(QStringLiteral("A"))->visible, c.expected);
    // The wish is kept even where a state or hideForGood() overrides it, so that a later change to
    // state 2 can apply it.
    EXPECT_EQ(model.wish(QStringLiteral("A")), c.wanted);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, NavGroupVisibilityTest, ::testing::Values(
    VisibilityCase{"AutoShows", std::nullopt, false, true, true},
    VisibilityCase{"AutoHides", std::nullopt, false, false, false},
    VisibilityCase{"StateTwoFollowsWish", 2, false, false, false},
    VisibilityCase{"StateZeroAlwaysHidden", 0, false, true, false},
    VisibilityCase{"StateOneAlwaysShown", 1, false, false, true},
    VisibilityCase{"OtherStateFollowsWish", 7, false, true, true},
    VisibilityCase{"HiddenForGoodBeatsStateOne", 1, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(NavGroupModelTest, SetGroupStateStoresAndReappliesTheWish) {
    model.setNavBarGroupVisible(QStringLiteral("A"), true, true, ini);
    model.setGroupState(QStringLiteral("A"), 0, ini);
    EXPECT_EQ(ini.readInteger(QStringLiteral("BarGroup"), QStringLiteral("A.State"), -1), 0);
    EXPECT_FALSE(model.find(QStringLiteral("A"))->visible);
    model.setGroupState(QStringLiteral("A"), 2, ini);
    EXPECT_TRUE(model.find(QStringLiteral("A"))->visible);  // the remembered wish
    // Without a wish the current visibility counts.
    model.setGroupState(QStringLiteral("C"), 2, ini);
    // C started hidden and no call asked for it, so state 2 leaves it hidden and records no wish.
    EXPECT_FALSE(model.find(QStringLiteral("C"))->visible);
    EXPECT_FALSE(model.wish(QStringLiteral("C")).has_value());
}

TEST_F(NavGroupModelTest, ResetRestoresCreationOrderAndAutomaticStates) {
    model.applyOrder(QStringLiteral("D,C,B,A"));
    model.setNavBarGroupVisible(QStringLiteral("B"), true, true, ini);
    model.setGroupState(QStringLiteral("B"), 0, ini);
    EXPECT_FALSE(model.find(QStringLiteral("B"))->visible);
    model.resetGroupLayout(ini);
    EXPECT_EQ(model.orderText(), QStringLiteral("A,B,C,D"));
    // B had 0 stored and the others had nothing; after the reset all four read as 2, the automatic
    // state.
    for (const char* n : {"A", "B", "C", "D"})
        EXPECT_EQ(model.readGroupState(QString::fromLatin1(n), ini), 2) << n;
    EXPECT_TRUE(model.find(QStringLiteral("B"))->visible);   // its wish
    EXPECT_FALSE(model.find(QStringLiteral("C"))->visible);  // no wish: as it was
}

TEST_F(NavGroupModelTest, GroupLayoutReadsSizeOnlyForVisibleResizableGroups) {
    // 180 differs from every design height, so a height of 180 can only come from the ini. Size
    // keys end in "Control.Size", while the expanded flag is stored under the plain group name.
    ini.writeInteger(QStringLiteral("BarGroup"), QStringLiteral("AControl.Size"), 180);
    ini.writeInteger(QStringLiteral("BarGroup"), QStringLiteral("BControl.Size"), 180);
    ini.writeInteger(QStringLiteral("BarGroup"), QStringLiteral("CControl.Size"), 180);
    ini.writeBool(QStringLiteral("BarGroup"), QStringLiteral("C.Expanded"), false);
    for (int i = 0; i < model.count(); ++i)
        model.loadGroupLayout(model.at(i), ini);
    EXPECT_EQ(model.find(QStringLiteral("A"))->height, 180);
    EXPECT_EQ(model.find(QStringLiteral("B"))->height, 50);  // not resizable
    EXPECT_EQ(model.find(QStringLiteral("C"))->height, 70);  // not visible
    EXPECT_FALSE(model.find(QStringLiteral("C"))->expanded);
    EXPECT_EQ(model.find(QStringLiteral("D"))->height, 30);  // nothing stored
}

// The bar as the operator sees it: expanded list groups take the height the bar has left (in
// proportion to their own heights), a panel of fixed controls keeps its height, and with no
// list group expanded every group keeps its own height.
TEST_F(NavGroupModelTest, ExpandedListGroupsStretchIntoTheBarsFreeHeight) {
    model.find(QStringLiteral("C"))->visible = false;
    NavBarWidget bar(model);
    for (const char* name : {"A", "B", "D"}) {
        auto* list = new QWidget(bar.content(QString::fromLatin1(name)));
        list->setObjectName(QStringLiteral("list"));
        bar.content(QString::fromLatin1(name))->layout()->addWidget(list);
    }
    // The design heights add up to 100 + 50 + 30 = 180, so 900 leaves plenty to share out.
    bar.resize(260, 900);
    bar.show();
    // Qt lays out lazily, so both layouts are activated before measuring, the outer one first: it
    // sizes the group, and the group's own layout then sizes the content from that. In the other
    // order the content could keep a height from the old group size.
    const auto contentHeight = [&bar](const char* name) {
        QWidget* content = bar.content(QString::fromLatin1(name));
        content->parentWidget()->parentWidget()->layout()->activate();
        content->parentWidget()->layout()->activate();
        return content->height();
    };
    // Reads the geometry without activating a layout, so contentHeight() has to run first after
    // each change.
    const auto bottomOfLastGroup = [&bar] {
        return bar.content(QStringLiteral("D"))->parentWidget()->geometry().bottom();
    };

    // A (100) and D (30) stretch, B (50) stays.
    EXPECT_GT(contentHeight("A"), 100);
    EXPECT_GT(contentHeight("D"), 30);
    EXPECT_GT(contentHeight("A"), contentHeight("D"));
    EXPECT_EQ(contentHeight("B"), 50);
    EXPECT_GE(bottomOfLastGroup(), bar.viewport()->height() - 10);
    EXPECT_EQ(bar.content(QStringLiteral("A"))->findChild<QWidget*>(QStringLiteral("list"))->height(),
              contentHeight("A"));

    // Only the fixed panel expanded: nothing stretches, the rest of the bar stays empty.
    model.find(QStringLiteral("A"))->expanded = false;
    model.find(QStringLiteral("D"))->expanded = false;
    bar.sync();
    EXPECT_EQ(contentHeight("B"), 50);
    EXPECT_LT(bottomOfLastGroup(), bar.viewport()->height() / 2);

    // A bar too short for its groups scrolls rather than squeezing a list below its height.
    model.find(QStringLiteral("A"))->expanded = true;
    bar.sync();
    // A and B alone need 100 + 50 = 150, more than 120, so A stops at exactly its own height.
    bar.resize(260, 120);
    EXPECT_EQ(contentHeight("A"), 100);
}

// The Outlook-like view keeps one group open: a group the program shows later (a feature that
// became available, a panel set to start expanded) comes in closed beside the open one, and
// the group the operator opened stays the one open; a stored layout's open group is taken.
TEST_F(NavGroupModelTest, TheOutlookViewKeepsOneGroupOpenWhenAGroupIsShownLater) {
    NavBarWidget bar(model);
    // Passes model changes on to the widgets; outside this hook the test never calls sync().
    model.changed = [&bar] { bar.sync(); };
    bar.setOutlookView(true);
    // Lists every open group in model order, so comparing with a one-name list also fails when a
    // second group is open.
    const auto open = [this] {
        QStringList names;
        for (int i = 0; i < model.count(); ++i) {
            if (model.at(i).visible && model.at(i).expanded)
                names << model.at(i).name;
        }
        return names;
    };
    EXPECT_EQ(open(), QStringList{QStringLiteral("A")});
    model.setNavBarGroupVisible(QStringLiteral("C"), true, true, ini);  // C starts expanded
    EXPECT_EQ(open(), QStringList{QStringLiteral("A")});
    EXPECT_FALSE(bar.header(QStringLiteral("C"))->isChecked());

    bar.header(QStringLiteral("B"))->click();
    EXPECT_EQ(open(), QStringList{QStringLiteral("B")});
    model.setNavBarGroupVisible(QStringLiteral("C"), false, true, ini);
    // Marks the hidden C as expanded, so showing it next would give two open groups unless C is
    // closed and B kept.
    model.find(QStringLiteral("C"))->expanded = true;
    model.setNavBarGroupVisible(QStringLiteral("C"), true, true, ini);
    EXPECT_EQ(open(), QStringList{QStringLiteral("B")});

    ini.writeString(QStringLiteral("BarGroup"), QStringLiteral("OpenGroup"), QStringLiteral("D"));
    model.loadOpenGroup(ini);
    EXPECT_EQ(open(), QStringList{QStringLiteral("D")});
    EXPECT_TRUE(bar.header(QStringLiteral("D"))->isChecked());
}

// A default-constructed model fills itself from the built-in table. Changing the number of groups,
// or moving one of the rows checked here, fails this test.
TEST(NavGroupTable, HasTheThirteenGroupsInIndexOrder) {
    const NavGroupModel model;
    ASSERT_EQ(model.count(), 13);
    EXPECT_EQ(model.at(0).name, QStringLiteral("dxNavBarGroupControl"));
    EXPECT_EQ(model.at(0).caption, QStringLiteral("控制器输入"));
    EXPECT_EQ(model.at(12).name, QStringLiteral("dxNavBarGroupMeeting"));
    EXPECT_FALSE(model.at(12).visible);
    EXPECT_FALSE(model.at(3).visible);  // the playback group
    EXPECT_EQ(model.at(7).height, 41);
}

}  // namespace
}  // namespace vx
