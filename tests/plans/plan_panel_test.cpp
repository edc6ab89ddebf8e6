// The plan panel: the search waits for the last key and wraps with the arrow keys, Enter and
// a double click run the selected plan, the tree shows groups and the plans the user may run
// with the current plan in red and keeps its selection across refills, the plan list dialog
// is refused to those without the right, and the cycling switch tells the operator's clicks
// apart from a restored state.

#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "plan_fakes.h"
#include "plans/plan_panel.h"
#include "testsupport/side_panel_check.h"
#include "testsupport/temp_data_root.h"
#include "testsupport/user_kinds.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace vx;
using namespace vx::plans;
using namespace vx::plantest;

namespace {

class PlanPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserItem& op = users.UserCollection.add();
        op.UserName = QStringLiteral("Operator");
        op.UserType = 2;
        users.CurrentUser = QStringLiteral("admin");
        users.CurrentUserMode = 0;
        helper.setUsers(&users);
        helper.init(root.file(QStringLiteral("Config/00-00-00-00/VXProject.dat")));
        previousPrompts = setPromptService(std::make_shared<FunctionPromptService>(
            [this](const PromptRequest& r) {
                boxes << r.text;
                return PromptButton::Ok;
            }));
        panel.show();
    }
    void TearDown() override { setPromptService(previousPrompts); }

    Project& addPlan(const char* caption, Project* parent = nullptr) {
        Project& p = (parent ? *parent : helper.root()).add<Project>();
        p.setCaption(QString::fromUtf8(caption));
        auto& step = p.add<ProjectCtrlItem>();
        step.setSceneId(int(helper.root().count()));
        return p;
    }
    // The shown rows, depth first, "  " before a child's text.
    QStringList rows() const {
        QStringList out;
        for (QTreeWidgetItemIterator it(panel.tree()); *it; ++it)
            out << ((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0);
        return out;
    }
    QString selectedText() const {
        const ProjectItem* item = logic.selected();
        return item ? item->caption() : QString();
    }

    test::TempDataRoot root;
    UserMgr users{root.file(QStringLiteral("Config/UserData.vdt")), UserMgr::Defaults{}};
    FakePlanClock clock;
    FakePlanDevices devices;
    ProjectHelper helper{devices, clock};
    PlanPanelLogic logic{helper};
    PlanPanel panel{logic};
    QStringList boxes;
    std::shared_ptr<PromptService> previousPrompts;
};

TEST_F(PlanPanelTest, TypingSearchesOnceAfterTheLastKeyAndTheArrowsWrap) {
    Project& a1 = addPlan("A1");
    addPlan("B");
    addPlan("A2");
    helper.rebuildProjectList();
    logic.select(&a1);
    QLineEdit* field = panel.searchField();

    // Three letters in quick succession: one search, 200 ms after the last one.
    QTest::keyClicks(field, QStringLiteral("A2x"));
    EXPECT_EQ(logic.searchCount(), 0);
    EXPECT_TRUE(logic.searchTimer().isActive());
    EXPECT_EQ(logic.searchTimer().interval(), PlanPanelLogic::kSearchDelayMs);
    QTRY_COMPARE_WITH_TIMEOUT(logic.searchCount(), 1, 2000);
    QTest::qWait(PlanPanelLogic::kSearchDelayMs + 100);
    EXPECT_EQ(logic.searchCount(), 1);
    EXPECT_EQ(selectedText(), QStringLiteral("A1"));  // "A2x" matches nothing

    // "A" from A1: Down finds A2, Down again wraps to A1, Up goes back to A2.
    field->setText(QStringLiteral("A"));
    logic.searchTimer().stop();
    const struct {
        Qt::Key key;
        const char* selected;
    } steps[] = {{Qt::Key_Down, "A2"}, {Qt::Key_Down, "A1"}, {Qt::Key_Up, "A2"}};
    for (const auto& s : steps) {
        QTest::keyClick(field, s.key);
        EXPECT_EQ(selectedText(), QString::fromUtf8(s.selected));
        ASSERT_NE(panel.tree()->currentItem(), nullptr);
        EXPECT_EQ(panel.tree()->currentItem()->text(0), QString::fromUtf8(s.selected));
    }

    // Enter runs the selected plan, and the current plan turns red.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(devices.take(), QStringList{QStringLiteral("scene 3@0")});
    EXPECT_EQ(panel.tree()->currentItem()->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(panel.rowOf(a1.guid())->foreground(0).color(), QColor(Qt::red));
}

TEST_F(PlanPanelTest, TheTreeShowsWhatTheUserMayRunAndKeepsItsSelection) {
    Project& open = addPlan("open");
    ProjectGroup& g = helper.root().add<ProjectGroup>();
    g.setCaption(QStringLiteral("G"));
    Project& admins = addPlan("admins", &g);
    admins.user = QStringLiteral("{Admin}");
    Project& named = addPlan("_", &g);
    named.setSceneId(7);
    helper.root().add<ProjectGroup>().setCaption(QStringLiteral("empty"));
    helper.rebuildProjectList();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("open"), QStringLiteral("G"),
                                   QStringLiteral("  admins"), QStringLiteral("  场景7"),
                                   QStringLiteral("empty")}));
    EXPECT_TRUE(panel.rowOf(g.guid())->isExpanded());

    // A double click on a group runs nothing; on a plan it runs the plan.
    QTreeWidgetItem* groupRow = panel.rowOf(g.guid());
    panel.tree()->setCurrentItem(groupRow);
    EXPECT_EQ(logic.selected(), &g);
    Q_EMIT panel.tree()->itemDoubleClicked(groupRow, 0);
    EXPECT_TRUE(devices.take().isEmpty());
    panel.tree()->setCurrentItem(panel.rowOf(admins.guid()));
    QTest::mouseClick(panel.callButton(), Qt::LeftButton);
    EXPECT_EQ(devices.take(), QStringList{QStringLiteral("scene 2@0")});

    // A normal user sees neither the administrators' plan nor its selection.
    users.CurrentUserMode = 2;
    helper.rebuildProjectList();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("open"), QStringLiteral("G"),
                                   QStringLiteral("  场景7"), QStringLiteral("empty")}));
    EXPECT_EQ(logic.selected(), nullptr);
    logic.select(&open);
    helper.rebuildProjectList();
    EXPECT_EQ(panel.tree()->currentItem(), panel.rowOf(open.guid()));
}

// Every button of the panel is a listed side-panel button with a rights rule.
TEST_F(PlanPanelTest, EveryButtonIsAListedSidePanelButtonWithARule) {
    EXPECT_EQ(test::unlistedSidePanelButtons(panel, SidePanel::Plans).toStdString(), "");
}

TEST_F(PlanPanelTest, ThePlanListOpensOnlyForThoseWithTheRight) {
    int opened = 0;
    logic.setSetupDialog([&opened](QWidget*) {
        ++opened;
        return true;
    });
    const struct {
        bool admin;
        bool permitOption;
        bool opens;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        logic.setRights([&c] { return PlanSetupRights{c.admin, c.permitOption}; });
        opened = 0;
        boxes.clear();
        QTest::mouseClick(panel.setupButton(), Qt::LeftButton);
        EXPECT_EQ(opened, c.opens ? 1 : 0) << c.admin << c.permitOption;
        EXPECT_EQ(boxes, c.opens ? QStringList{}
                                 : QStringList{QStringLiteral(
                                       "你的权限不够，只有管理员才可以进行本项操作！")});
    }
}

TEST_F(PlanPanelTest, OnlyTheOperatorsClickOnTheCyclingSwitchIsTold) {
    QSignalSpy told(&logic, &PlanPanelLogic::cyclingChanged);
    logic.restoreCycling(true);
    EXPECT_TRUE(panel.cycleBox()->isChecked());
    EXPECT_TRUE(logic.cycling());
    EXPECT_EQ(told.count(), 0);
    panel.cycleBox()->click();  // as the operator clicks it
    EXPECT_FALSE(logic.cycling());
    ASSERT_EQ(told.count(), 1);
    EXPECT_FALSE(told.at(0).at(0).toBool());
}

// The cycling switch is the administrators' alone under the minimal user permits: another
// user's click gets the rights error and leaves the switch and the cycling as they were.
TEST_F(PlanPanelTest, TheCyclingSwitchChecksTheRightOfEachKindOfUser) {
    const char* marks = "+++ +++ +--";  // per kind of user (testsupport/user_kinds.h)
    for (size_t k = 0; k < test::kUserKinds.size(); ++k) {
        SCOPED_TRACE(test::kUserKinds[k].name);
        const test::AsUserKind as(test::kUserKinds[k]);
        logic.restoreCycling(false);
        QSignalSpy told(&logic, &PlanPanelLogic::cyclingChanged);
        boxes.clear();
        panel.cycleBox()->click();
        const bool allowed = test::admits(marks, k);
        EXPECT_EQ(logic.cycling(), allowed);
        EXPECT_EQ(panel.cycleBox()->isChecked(), allowed);
        EXPECT_EQ(told.count(), allowed ? 1 : 0);
        EXPECT_EQ(boxes.contains(rightsErrorText()), !allowed);
    }
}

}  // namespace
