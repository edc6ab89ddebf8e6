// The plan list dialog: what a restricted user sees and may do, where new plans and groups go,
// moving rows up, down, out of and into groups, deleting a group with its children, the
// cells, and the working copy coming back only on OK.

#include "plans/plan_list_dialog.h"
#include "foundation/lang/resource_texts.h"
#include "plan_edit_fake.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_edit_rules.h"
#include "plans/plan_texts.h"

#include <gtest/gtest.h>
#include <functional>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

using namespace vx;
using namespace vx::plans;
using vx::plantest::FakePlanContext;
using vx::plantest::PromptRecorder;

namespace {

Project& planIn(Project& parent, const char* caption, const QString& user = {}) {
    // The plan belongs to its parent, and the reference is good as long as it stays in that tree.
    // An empty user means that everyone may call the plan.
    auto& plan = parent.add<Project>();
    plan.setCaption(QString::fromUtf8(caption));
    plan.user = user;
    return plan;
}

ProjectGroup& groupIn(Project& parent, const char* caption) {
    auto& group = parent.add<ProjectGroup>();
    group.setCaption(QString::fromUtf8(caption));
    return group;
}

QStringList captionsOf(const Project& parent) {
    // Direct children only, taken from the tree and not from the rows, so hidden plans are
    // included. treeRowTexts() is the counterpart for what the user sees.
    QStringList out;
    for (const auto& item : parent.items())
        out << item->caption();
    return out;
}

// The rows of the list, depth first, children indented by ">".
QStringList treeRowTexts(const QTreeWidget* list) {
    QStringList out;
    // The iterator takes a non-const widget; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(list)); *it; ++it) {
        QString prefix;
        // One mark for each row above this one. The root group has no row, so top-level items have
        // no mark and a plan in "Floor" has one.
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            prefix += QLatin1Char('>');
        out << prefix + (*it)->text(ProjectCfgForm::kColName);
    }
    return out;
}

ProjectItem* childNamed(const Project& parent, const char* caption) {
    // The first direct child with this caption, or null. Deeper items have to be reached by way of
    // their group, and callers that use the result unchecked rely on the caption being there.
    for (const auto& item : parent.items()) {
        if (item->caption() == QString::fromUtf8(caption))
            return item.get();
    }
    return nullptr;
}

class PlanListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The account is needed twice: as the current user in the tests for restricted users, and
        // as the entry after the keywords in the choices for the user column.
        UserItem& op = context.accounts().UserCollection.add();
        op.UserName = QStringLiteral("Operator");
        op.UserType = 2;
        planIn(root, "Lobby");
        // One plan for administrators lies inside the group and one at the top, so hiding rows is
        // tried on both levels. "Ops" keeps the group from being empty for a normal user.
        ProjectGroup& floor = groupIn(root, "Floor");
        planIn(floor, "Admin only", QStringLiteral("{Admin}"));
        planIn(floor, "Ops");
        planIn(root, "Secret", QStringLiteral("{Admin}"));
    }

    // The current user: an administrator or a normal user.
    void logIn(int mode) {
        // Mode and name are set together; any mode other than 0 goes with the account made in
        // SetUp().
        context.accounts().CurrentUserMode = mode;
        context.accounts().CurrentUser =
            mode == 0 ? QStringLiteral("admin") : QStringLiteral("Operator");
    }

    FakePlanContext context;
    // Stands for the caller's tree. A form works on its own copy, so items passed to a form have
    // to be looked up in workingRoot() and not here.
    ProjectGroup root;
};

TEST_F(PlanListDialogTest, ThePermitOptionRestrictsNormalUsersOnly) {
    const struct {
        bool permit;
        bool permitAdmin;
        bool restricted;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    // Logged in as a normal user for all three rows: the first flag turns the restriction on, and
    // the second one lifts it again.
    logIn(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.permit << c.permitAdmin);
        ProjectCfgForm form(root, c.permit, c.permitAdmin, context);
        EXPECT_EQ(form.newAction()->isEnabled(), !c.restricted);
        EXPECT_EQ(form.groupAction()->isEnabled(), !c.restricted);
        EXPECT_EQ(form.list()->isColumnHidden(ProjectCfgForm::kColUser), c.restricted);
        form.select({childNamed(form.workingRoot(), "Lobby")});
        EXPECT_EQ(form.deleteAction()->isEnabled(), !c.restricted);
        EXPECT_EQ(form.editAction()->isEnabled(), !c.restricted);
        // Moving stays possible under the restriction. The action is enabled even though "Lobby"
        // is the first row and has nowhere to go, so its state tells what is permitted and not
        // whether something would change.
        EXPECT_TRUE(form.upAction()->isEnabled());
        const QStringList all = {"Lobby", "Floor", ">Admin only", ">Ops", "Secret"};
        // The two plans stored for {Admin} are missing, the group around one of them is not.
        const QStringList callable = {"Lobby", "Floor", ">Ops"};
        EXPECT_EQ(treeRowTexts(form.list()), c.restricted ? callable : all);
    }
}

TEST_F(PlanListDialogTest, ARestrictedUserRenamesAndReordersWhatHeSeesAndTheRestSurvives) {
    logIn(2);
    ProjectCfgForm form(root, true, false, context);
    ProjectGroup& work = form.workingRoot();
    // Renaming is among the things a restricted user may do, and it works on the copy until
    // applyTo().
    form.setCell(*childNamed(work, "Lobby"), ProjectCfgForm::kColName, QStringLiteral("Hall"));
    // "Floor" is a row the user sees; "Secret" after it is not and keeps its place.
    form.select({childNamed(work, "Floor")});
    form.moveUp();
    EXPECT_EQ(treeRowTexts(form.list()), (QStringList{"Floor", ">Ops", "Hall"}));
    // Creating, deleting and editing steps are refused even when asked for directly.
    EXPECT_EQ(form.model().addGroup(nullptr), nullptr);
    // The model is called directly because a disabled action stops nothing but the click. The
    // check has to be in the model as well.
    ProjectItem* hall = childNamed(work, "Hall");
    EXPECT_EQ(form.model().remove(std::span<ProjectItem* const>(&hall, 1)), 0);

    // The whole working tree goes back, rows the user could not see included. "Admin only" is
    // still first in its group and "Secret" still last with its right, although the visible rows
    // around them changed places.
    form.applyTo(root);
    EXPECT_EQ(captionsOf(root), (QStringList{"Floor", "Hall", "Secret"}));
    EXPECT_EQ(captionsOf(static_cast<Project&>(*root.at(0))), (QStringList{"Admin only", "Ops"}));
    EXPECT_EQ(static_cast<Project&>(*root.at(2)).user, QStringLiteral("{Admin}"));
}

TEST_F(PlanListDialogTest, MovingRightGoesIntoTheGroupAboveOrIntoANewGroup) {
    ProjectCfgForm form(root, false, false, context);
    ProjectGroup& work = form.workingRoot();
    // The row above "Secret" is the group "Floor".
    form.select({childNamed(work, "Secret")});
    // The group above takes the plan as its last child.
    form.moveRight();
    EXPECT_EQ(treeRowTexts(form.list()),
              (QStringList{"Lobby", "Floor", ">Admin only", ">Ops", ">Secret"}));
    // The row above "Ops" is a plan: a new group at the end of that level takes both.
    Project& floor = static_cast<Project&>(*childNamed(work, "Floor"));
    // What counts is the row above the first selected one, here "Admin only". Both rows go into
    // the same new group and keep their order.
    form.select({childNamed(floor, "Ops"), childNamed(floor, "Secret")});
    form.moveRight();
    EXPECT_EQ(treeRowTexts(form.list()),
              (QStringList{"Lobby", "Floor", ">Admin only", QStringLiteral(">新分组"), ">>Ops",
                           ">>Secret"}));
    // The first row has no row above it.
    form.select({childNamed(work, "Lobby")});
    // Having no row above is treated like having a plan above: a new group is made at the end of
    // the level, after "Floor", and takes the plan.
    form.moveRight();
    EXPECT_EQ(captionsOf(work), (QStringList{"Floor", QStringLiteral("新分组")}));
    EXPECT_EQ(captionsOf(static_cast<Project&>(*work.at(1))), QStringList{"Lobby"});
}

TEST_F(PlanListDialogTest, MovingLeftLeavesTheGroupAndDoesNothingAtTheTop) {
    ProjectCfgForm form(root, false, false, context);
    ProjectGroup& work = form.workingRoot();
    form.select({childNamed(work, "Lobby"), childNamed(work, "Secret")});
    // Asked through the model first for the result, then through the form, which has to cope with
    // the refusal without changing anything.
    EXPECT_FALSE(form.model().moveLeft(form.selectedItems()));
    form.moveLeft();
    EXPECT_EQ(captionsOf(work), (QStringList{"Lobby", "Floor", "Secret"}));

    Project& floor = static_cast<Project&>(*childNamed(work, "Floor"));
    form.select({childNamed(floor, "Admin only")});
    form.moveLeft();
    // The plan goes to the end of the outer level, after "Secret", and not directly behind the
    // group it left.
    EXPECT_EQ(captionsOf(work), (QStringList{"Lobby", "Floor", "Secret", "Admin only"}));
    EXPECT_EQ(captionsOf(floor), QStringList{"Ops"});
}

TEST_F(PlanListDialogTest, RowsMoveOnlyWhenTheyShareAParent) {
    ProjectCfgForm form(root, false, false, context);
    ProjectGroup& work = form.workingRoot();
    Project& floor = static_cast<Project&>(*childNamed(work, "Floor"));
    // One row is at the top level and one inside the group, so there is no common list to move
    // them in. Both the action and the model refuse, and neither row moves alone.
    form.select({childNamed(work, "Secret"), childNamed(floor, "Ops")});
    EXPECT_FALSE(form.upAction()->isEnabled());
    EXPECT_FALSE(form.model().moveUp(form.selectedItems()));
    EXPECT_FALSE(form.model().moveRight(form.selectedItems()));
    EXPECT_EQ(captionsOf(work), (QStringList{"Lobby", "Floor", "Secret"}));

    form.select({childNamed(work, "Lobby"), childNamed(work, "Secret")});
    // "Secret" is at the bottom and stays. "Lobby" still moves past "Floor", so one blocked row
    // does not hold up the others, and both remain selected for the next move.
    form.moveDown();
    EXPECT_EQ(captionsOf(work), (QStringList{"Floor", "Lobby", "Secret"}));
    EXPECT_EQ(form.selectedItems().size(), 2u);
}

TEST(PlanEditRules, SelectedRowsMoveOnePlaceAndStopAtTheEnds) {
    // `order` lists old indices by new place: {1, 0, 2, 3} says that row 1 is now first. With {0,
    // 1} moving up, row 0 is at the end and row 1 is held behind it, since selected rows do not
    // pass each other. With {0, 2}, row 0 stays and row 2 changes places with row 1. The last case
    // has a selected index in an empty list, which has to be ignored.
    const struct {
        int count;
        std::vector<int> selected;
        bool up;
        std::vector<int> order;
    } cases[] = {
        {4, {1}, true, {1, 0, 2, 3}},
        {4, {0, 1}, true, {0, 1, 2, 3}},  // blocked at the top
        {4, {1, 3}, true, {1, 0, 3, 2}},
        {4, {0, 2}, true, {0, 2, 1, 3}},
        {4, {2, 3}, false, {0, 1, 2, 3}},  // blocked at the bottom
        {4, {0, 2}, false, {1, 0, 3, 2}},
        {3, {}, true, {0, 1, 2}},
        {0, {0}, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moveOnePlace(c.count, c.selected, c.up), c.order);
    // Row 1 cannot move and nothing passes it.
    const auto fixed = [](int i) { return i != 1; };
    // The predicate tells which rows may change places. Going up, row 2 would have to pass row 1
    // and stays; going down it swaps with row 3.
    EXPECT_EQ(moveOnePlace(4, std::vector<int>{2}, true, fixed), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(moveOnePlace(4, std::vector<int>{2}, false, fixed), (std::vector<int>{0, 1, 3, 2}));
}

TEST_F(PlanListDialogTest, NewPlansAndGroupsGoIntoTheFocusedGroup) {
    ProjectCfgForm form(root, false, false, context);
    ProjectGroup& work = form.workingRoot();
    Project& floor = static_cast<Project&>(*childNamed(work, "Floor"));
    int edits = 0;
    bool accept = false;
    // Stands in for the step editor. newPlan() calls it with the new plan already filled in, and
    // its result decides whether the plan is kept.
    form.editSteps = [&](Project& plan) {
        ++edits;
        EXPECT_EQ(plan.caption(), QStringLiteral("新预案"));
        EXPECT_TRUE(plan.callByCycle);
        return accept;
    };
    form.select({&floor});
    form.newPlan();  // cancelled
    EXPECT_EQ(edits, 1);
    // After a cancelled edit the group still has its two plans, so nothing of the new one is left
    // behind.
    EXPECT_EQ(floor.count(), 2);

    accept = true;
    // The second column is the parent expected for a new item when the first one has the focus.
    // The null row stands for no focus at all.
    const struct {
        ProjectItem* focused;
        Project* parent;
    } cases[] = {
        {&floor, &floor},                    // a group: its last child
        {childNamed(floor, "Ops"), &floor},  // a plan in a group: that group
        {childNamed(work, "Lobby"), &work},  // a top-level plan: the root
        {nullptr, &work},
    };
    for (const auto& c : cases) {
        form.select(c.focused ? std::vector<ProjectItem*>{c.focused} : std::vector<ProjectItem*>{});
        // The current row is separate from the selection, so an empty selection alone could leave
        // the row of the previous case in focus.
        if (!c.focused)
            form.list()->setCurrentItem(nullptr);
        // Counted anew in each pass because the cases build on each other: "Floor" goes from 2 to
        // 4 in the first and to 6 in the second.
        const int before = c.parent->count();
        form.newPlan();
        ASSERT_EQ(c.parent->count(), before + 1);
        // The new plan takes the focus. newGroup() below therefore starts from a plan inside the
        // parent and has to choose the same parent again, which puts the group at before + 1.
        EXPECT_EQ(form.focusedItem(), c.parent->at(before));
        form.newGroup();
        ASSERT_EQ(c.parent->count(), before + 2);
        EXPECT_TRUE(c.parent->at(before + 1)->isGroup());
        EXPECT_EQ(c.parent->at(before + 1)->caption(), QStringLiteral("新分组"));
    }
}

TEST_F(PlanListDialogTest, DeletingAGroupWithItsChildrenAsksOnceAndFreesEachOnce) {
    ProjectCfgForm form(root, false, false, context);
    ProjectGroup& work = form.workingRoot();
    Project& floor = static_cast<Project&>(*childNamed(work, "Floor"));
    // "Ops" is selected together with the group that holds it. Deleting the group already frees
    // it, so the deletion has to leave out items whose parent is selected too.
    form.select({&floor, childNamed(floor, "Ops"), childNamed(work, "Secret")});
    {
        // The recorder answers No and notes each question. The braces end it before the one that
        // answers Yes is set up.
        PromptRecorder no(PromptButton::No);
        form.deleteSelected();
        EXPECT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(work.count(), 3);
    }
    PromptRecorder yes(PromptButton::Yes);
    form.deleteSelected();
    // Three selected rows, one question.
    ASSERT_EQ(yes.asked.size(), 1u);
    EXPECT_EQ(yes.asked[0].text, QStringLiteral("确定要删除吗？"));
    EXPECT_EQ(captionsOf(work), QStringList{"Lobby"});
    EXPECT_EQ(treeRowTexts(form.list()), QStringList{"Lobby"});
}

// Each action changes the rows of the parents it touched and no others: the rows of a group
// it left alone stay the rows they were (a list of a thousand plans is not made anew per
// action), and the list shows, every row open, what a list made afresh shows.
TEST_F(PlanListDialogTest, ActionsChangeOnlyTheRowsTheyTouch) {
    // None of the actions below goes near this group. It has a plan and a subgroup, so rows on two
    // levels can be checked for being left alone.
    ProjectGroup& wing = groupIn(root, "Wing");
    planIn(wing, "A");
    planIn(groupIn(wing, "Sub"), "C");
    // Takes the working tree as an argument because each case has a form, and thus a copy, of its
    // own.
    const auto floorOf = [](Project& work) -> Project& {
        return static_cast<Project&>(*childNamed(work, "Floor"));
    };
    const struct {
        const char* what;
        std::function<void(ProjectCfgForm&, Project&)> act;
    } cases[] = {
        {"new plan in a group", [&](ProjectCfgForm& f, Project& w) {
             f.select({childNamed(floorOf(w), "Ops")});
             f.newPlan();
         }},
        {"new group at the top", [](ProjectCfgForm& f, Project& w) {
             f.select({childNamed(w, "Lobby")});
             f.newGroup();
         }},
        {"delete a group with a row below it", [&](ProjectCfgForm& f, Project& w) {
             f.select({&floorOf(w), childNamed(floorOf(w), "Ops"), childNamed(w, "Secret")});
             PromptRecorder yes(PromptButton::Yes);
             f.deleteSelected();
         }},
        {"up", [](ProjectCfgForm& f, Project& w) {
             f.select({childNamed(w, "Secret")});
             f.moveUp();
         }},
        {"down", [](ProjectCfgForm& f, Project& w) {
             // Two neighbouring rows move together: "Floor" passes "Secret", then "Lobby" does,
             // and they keep their order.
             f.select({childNamed(w, "Lobby"), childNamed(w, "Floor")});
             f.moveDown();
         }},
        {"left", [&](ProjectCfgForm& f, Project& w) {
             f.select({childNamed(floorOf(w), "Admin only")});
             f.moveLeft();
         }},
        {"right into the group above", [](ProjectCfgForm& f, Project& w) {
             f.select({childNamed(w, "Secret")});
             f.moveRight();
         }},
        {"right into a new group", [&](ProjectCfgForm& f, Project& w) {
             f.select({childNamed(floorOf(w), "Ops")});
             f.moveRight();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectCfgForm form(root, false, false, context);
        // Accepts each new plan at once; without this the case with a new plan would go to the
        // real step editor.
        form.editSteps = [](Project&) { return true; };
        ProjectGroup& work = form.workingRoot();
        Project& workWing = static_cast<Project&>(*childNamed(work, "Wing"));
        // The row objects themselves are noted, not their texts. Rows made anew would look the
        // same and still fail the comparison below.
        const std::vector<const QTreeWidgetItem*> untouched = {
            form.rowOf(&workWing), form.rowOf(childNamed(workWing, "A")),
            form.rowOf(childNamed(workWing, "Sub"))};
        const QStringList before = treeRowTexts(form.list());
        c.act(form, work);
        // Without a visible change the checks that follow would pass for an action that did
        // nothing.
        EXPECT_NE(treeRowTexts(form.list()), before);
        // A list built from the same tree in one go gives the rows that the step-by-step updates
        // have to arrive at.
        ProjectCfgForm fresh(work, false, false, context);
        EXPECT_EQ(treeRowTexts(form.list()), treeRowTexts(fresh.list()));
        EXPECT_EQ(untouched, (std::vector<const QTreeWidgetItem*>{
                                 form.rowOf(&workWing), form.rowOf(childNamed(workWing, "A")),
                                 form.rowOf(childNamed(workWing, "Sub"))}));
        for (QTreeWidgetItemIterator it(form.list()); *it; ++it) {
            // The two lookups have to agree for each row. An entry left over from a removed or
            // moved row would show here.
            EXPECT_EQ(form.rowOf(form.itemOf(*it)), *it);
            EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded())
                << (*it)->text(0).toStdString();
        }
        for (ProjectItem* item : form.selectedItems())
            EXPECT_TRUE(form.rowOf(item)->isSelected());
    }
}

TEST_F(PlanListDialogTest, CellsShowAndStoreThePlansSettings) {
    Project& lobby = static_cast<Project&>(*childNamed(root, "Lobby"));
    // Zero means different things in the two cells: an interval of 0 is shown as the default, a
    // call time of 0 as midnight.
    lobby.callInterval = 0;
    lobby.callTime = 0;
    lobby.hotKey = 0x4000 | 0x74;  // Ctrl+F5
    Project& scene = planIn(root, "_");
    scene.setSceneId(12);
    scene.callInterval = 5 * kOneMinute;

    ProjectCfgForm form(root, false, false, context);
    ProjectGroup& work = form.workingRoot();
    Project& lobbyCopy = static_cast<Project&>(*childNamed(work, "Lobby"));
    Project& sceneCopy = static_cast<Project&>(*childNamed(work, "_"));
    // The row pointers are used until the end of the test, so changing a cell has to update its
    // row in place.
    QTreeWidgetItem* lobbyRow = form.rowOf(&lobbyCopy);
    QTreeWidgetItem* sceneRow = form.rowOf(&sceneCopy);
    EXPECT_EQ(lobbyRow->text(ProjectCfgForm::kColInterval), QStringLiteral("默认"));
    EXPECT_EQ(lobbyRow->text(ProjectCfgForm::kColCallTime), QStringLiteral("00:00:00"));
    EXPECT_EQ(lobbyRow->text(ProjectCfgForm::kColUser), QStringLiteral("<所有用户>"));
    EXPECT_EQ(lobbyRow->text(ProjectCfgForm::kColHotKey), QStringLiteral("Ctrl+F5"));
    EXPECT_EQ(sceneRow->text(ProjectCfgForm::kColName), QStringLiteral("场景12"));
    EXPECT_EQ(sceneRow->text(ProjectCfgForm::kColInterval), QStringLiteral("00:05:00"));
    // A group row shows its name only.
    EXPECT_EQ(form.rowOf(childNamed(work, "Floor"))->text(ProjectCfgForm::kColInterval), QString());

    // The name cell of a scene's plan stores nothing until its text changes.
    form.setCell(sceneCopy, ProjectCfgForm::kColName, QStringLiteral("场景12"));
    // Storing the shown text would fix the name, and it would no longer follow the scene number.
    EXPECT_EQ(sceneCopy.caption(), QStringLiteral("_"));

    // Rights: the four keywords, then the accounts.
    const QStringList choices = form.model().userChoices();
    // Four keywords and at least one account; the lookups below depend on it.
    ASSERT_GE(choices.size(), 5);
    EXPECT_EQ(choices.mid(0, 4),
              (QStringList{"<所有用户>", "<管理员>", "<超级用户>", "<普通用户>"}));
    EXPECT_EQ(choices.last(), QStringLiteral("Operator"));
    // Keywords are stored in braces and an account by its plain name, so one cannot be taken for
    // the other. The list ends with choice 0, which stores an empty text and leaves the plan open
    // to everyone.
    const struct {
        int choice;
        QString stored;
    } rights[] = {{1, "{Admin}"},
                  {2, "{Super}"},
                  {3, "{Normal}"},
                  {int(choices.size()) - 1, "Operator"},
                  {0, ""}};
    for (const auto& r : rights) {
        form.setCell(lobbyCopy, ProjectCfgForm::kColUser, r.choice);
        EXPECT_EQ(lobbyCopy.user, r.stored);
        // The way back: the stored text has to lead to the same entry in the list.
        EXPECT_EQ(form.model().userChoiceIndex(lobbyCopy), r.choice);
    }

    // The cell works with a position in its list, and what is stored is the button number
    // belonging to it: position 2 stores 58.
    form.setCell(lobbyCopy, ProjectCfgForm::kColButton, 2);
    EXPECT_EQ(lobbyCopy.buttonIndex, 58);
    form.setCell(lobbyCopy, ProjectCfgForm::kColInterval, 90 * kOneSecond);
    EXPECT_EQ(lobbyRow->text(ProjectCfgForm::kColInterval), QStringLiteral("00:01:30"));
    // Changed on the row itself, as a click would do it, so this goes through the widget's signal
    // and not through setCell().
    lobbyRow->setCheckState(ProjectCfgForm::kColTimed, Qt::Checked);
    EXPECT_TRUE(lobbyCopy.callByTime);

    // The hot key field follows the focused plan and stores into it.
    form.select({&lobbyCopy});
    EXPECT_EQ(form.hotKeyEdit()->keySequence().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+F5"));
    // Setting the field has to reach the plan and the cell without a further call, converted from
    // Qt's key sequence to the stored modifier bit and key code.
    form.hotKeyEdit()->setKeySequence(QKeySequence(QStringLiteral("Alt+F9")));
    EXPECT_EQ(lobbyCopy.hotKey, 0x8000 | 0x78);
    EXPECT_EQ(lobbyRow->text(ProjectCfgForm::kColHotKey), QStringLiteral("Alt+F9"));
    // The caller's tree is untouched until OK.
    EXPECT_EQ(lobby.hotKey, 0x4000 | 0x74);
}

TEST_F(PlanListDialogTest, TheEntryCopiesBackOnOkOnly) {
    root.callInterval = 30 * kOneMinute;
    // Cancel comes first: it must leave "Lobby" and 30 minutes in place, so the OK pass starts
    // from the same tree.
    for (const bool ok : {false, true}) {
        // showProjectCfgForm() does not return until the dialog closes. The timer fires inside its
        // event loop, finds the dialog as the active modal window, edits it and closes it.
        QTimer::singleShot(0, [ok] {
            auto* form = qobject_cast<ProjectCfgForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            form->setCell(*form->workingRoot().at(0), ProjectCfgForm::kColName,
                          QStringLiteral("Renamed"));
            // The field holds the interval of the root group. Two minutes have to arrive there as
            // a fraction of a day, and only with OK.
            form->defaultInterval()->setTime(QTime(0, 2));
            ok ? form->accept() : form->reject();
        });
        EXPECT_EQ(showProjectCfgForm(root, false, false, context), ok);
        EXPECT_EQ(root.at(0)->caption(), ok ? QStringLiteral("Renamed") : QStringLiteral("Lobby"));
        EXPECT_DOUBLE_EQ(root.callInterval, ok ? 2 * kOneMinute : 30 * kOneMinute);
        EXPECT_EQ(root.count(), 3);
    }
}

}  // namespace

namespace {

QStringList placeholdersOf(const QString& text) {
    QStringList out;
    // Takes "%" and the character after it, then goes on behind both: "%1 of %2" gives "%1" and
    // "%2". A "%" at the very end is ignored. The order is kept, so comparing two lists also
    // requires the same order in both languages.
    for (qsizetype i = text.indexOf(QLatin1Char('%')); i >= 0 && i + 1 < text.size();
         i = text.indexOf(QLatin1Char('%'), i + 2))
        out << text.mid(i, 2);
    return out;
}

TEST(PlanDialogTexts, EveryTextHasChineseAndEnglishWithTheSamePlaceholders) {
    // Starts with the names of the other plan texts and grows with each one checked, so a name
    // used in both tables or twice in this one is reported.
    QSet<QString> names;
    for (const PlanText& t : planTexts())
        names.insert(QString::fromLatin1(t.name));
    for (const PlanText& t : planDialogTexts()) {
        const QString chinese = QString::fromUtf16(t.chinese);
        const QString english = QString::fromUtf8(t.english);
        EXPECT_FALSE(chinese.isEmpty()) << t.name;
        EXPECT_FALSE(english.isEmpty()) << t.name;
        EXPECT_EQ(placeholdersOf(chinese), placeholdersOf(english)) << t.name;
        // A language file holds one text per line.
        EXPECT_FALSE(chinese.contains(QLatin1Char('\n')) || english.contains(QLatin1Char('\n')))
            << t.name;
        EXPECT_FALSE(names.contains(QString::fromLatin1(t.name))) << t.name;
        names.insert(QString::fromLatin1(t.name));
        // Holds as long as no translation is in force, which is why the test below has to reset
        // the texts when it is done.
        EXPECT_EQ(dialogText(t.name), chinese) << t.name;
    }
}

TEST(PlanDialogTexts, DialogsShowTheCurrentLanguage) {
    // Looks names up as a language file would. The caption of the OK button is not in the plan
    // dialog table and is added by hand; other names give an empty text.
    const auto english = [](const QString& name) -> QString {
        for (const PlanText& t : planDialogTexts()) {
            if (name == QLatin1String(t.name))
                return QString::fromUtf8(t.english);
        }
        if (name == QLatin1String("SBtnDlgOk"))
            return QStringLiteral("&OK");
        return {};
    };
    FakePlanContext context;
    ProjectGroup root;
    { ProjectCfgForm registering(root, false, false, context); }  // the texts it shows
    resourceTexts().translate(english);
    {
        ProjectCfgForm form(root, false, false, context);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("System plans"));
        EXPECT_EQ(form.list()->headerItem()->text(ProjectCfgForm::kColInterval),
                  QStringLiteral("Cycle interval"));
        EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(),
                  QStringLiteral("&OK"));
        EXPECT_EQ(form.hotKeyEdit()->findChild<QLineEdit*>()->placeholderText(),
                  QStringLiteral("Press a shortcut"));
        // The longer captions fit their columns.
        const QFontMetrics metrics = form.list()->header()->fontMetrics();
        // Stops before the hot key column, which is left out of the width check. The width has to
        // exceed the text, not just equal it.
        for (int column = 0; column < ProjectCfgForm::kColHotKey; ++column) {
            const QString caption = form.list()->headerItem()->text(column);
            EXPECT_GT(form.list()->columnWidth(column), metrics.horizontalAdvance(caption))
                << caption.toStdString();
        }
    }
    // The texts are shared by the whole process, so leaving English in place would carry over into
    // later tests. A dialog made after this shows Chinese again.
    resourceTexts().reset();
    ProjectCfgForm form(root, false, false, context);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("系统预案设置"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(),
              QStringLiteral("确定(&O)"));
}

}  // namespace
