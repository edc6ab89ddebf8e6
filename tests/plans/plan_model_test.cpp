// The plan tree: new items, the input lists of matrix cycling, the rights rule, lookups,
// moving and deleting items, and copies.

#include "foundation/users/user_mgr.h"
#include "plans/plan_items.h"
#include "plans/plan_texts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

using namespace vx;
using namespace vx::plans;

namespace {

// The plan's list takes ownership of the new step. The returned reference stays usable as long as
// the tree holds the item.
ProjectItem& addStepOf(Project& plan, StepKind kind) {
    return plan.append(createProjectItem(kind));
}

}  // namespace

// Each row is created by class name alone, and its kind and class name are then read back. A class
// registered under the wrong kind therefore fails here.
TEST(PlanItems, NewItemsHaveAFreshIdentityTheirKindsCaptionAndLink) {
    const QRegularExpression guidForm(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    struct Case {
        StepKind kind;
        QString className;
        QString caption;
        ComType link;
        // A bit mask in which bit k stands for ComType(k): 1 is bit 0, 4096 is 1 << 12, 0xFFE is
        // bits 1 to 11 and 0x3FFFFF bits 0 to 21. With 0 the item offers no choice of link but
        // still reports the one in the link column.
        quint32 links;
        // Written as a sum of single bits, so a failing row shows which flag differs.
        int flags;
    };
    const Case cases[] = {
        {StepKind::Ctrl, "TVXProjectCtrlItem", QStringLiteral("拼接器场景调用"), ComType::ctCtrl, 1, 2 + 8},
        {StepKind::LargeScrScene, "TVXProjectLargeScrSceneItem", QStringLiteral("大屏幕场景调用"),
         ComType::ctLargeScr, 4096, 2 + 8},
        {StepKind::DecoderMode, "TVXProjectDecoderModeItem", QStringLiteral("IP解码卡模式切换"),
         ComType::ctCtrl, 0, 32},
        {StepKind::Decoder, "TVXProjectDecoderItem", QStringLiteral("IP视频源切换"), ComType::ctCtrl, 0, 32},
        {StepKind::VNC, "TVXProjectVNCItem", QStringLiteral("网络抓屏切换"), ComType::ctCtrl, 0, 32},
        {StepKind::MatrixCycle, "TVXProjectMatrixCycleItem", QStringLiteral("矩阵软件巡切"), ComType::ctCtrl,
         0, 32},
        {StepKind::Matrix, "TVXProjectMatrixItem", QStringLiteral("矩阵通道切换"), ComType::ctMatrixVga,
         0xFFE, 1 + 16 + 32},
        {StepKind::MatrixGroup, "TVXProjectMatrixGroupItem", QStringLiteral("矩阵群组调用"),
         ComType::ctMatrixVga, 0xFFE, 1 + 2 + 32},
        {StepKind::MatrixCycleGroup, "TVXProjectMatrixCycleGroupItem", QStringLiteral("矩阵巡切群组调用"),
         ComType::ctMatrixVga, 0xFFE, 1 + 2 + 8 + 32},
        {StepKind::Custom, "TVXProjectCustomItem", QStringLiteral("自定义命令"), ComType::ctLargeScr,
         0x3FFFFF, 1 + 16 + 32},
        {StepKind::Plan, "TVXProject", QStringLiteral("新预案"), ComType::ctCtrl, 0, 0},
        {StepKind::Group, "TVXProjectGroup", QStringLiteral("新分组"), ComType::ctCtrl, 0, 0},
    };
    QSet<QString> guids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        const auto item = createProjectItem(c.className);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->kind(), c.kind);
        EXPECT_EQ(item->streamClassName(), c.className);
        EXPECT_TRUE(item->enabled());
        EXPECT_EQ(item->caption(), c.caption);
        EXPECT_EQ(item->comType(), c.link);
        EXPECT_EQ(item->comTypes(), c.links);
        EXPECT_EQ(item->editFlags(), c.flags);
        EXPECT_TRUE(guidForm.match(item->guid()).hasMatch()) << item->guid().toStdString();
        QString hex = item->guid();
        // Without its four dashes the GUID has 34 characters: 32 hex digits between two braces.
        // mid(1, 30) skips the opening brace and leaves out the last two digits. With the leading
        // letter that makes 31 characters, and the name never starts with a digit.
        hex.remove(QLatin1Char('-'));
        EXPECT_EQ(item->name(), QLatin1Char('A') + hex.mid(1, 30));
        EXPECT_EQ(item->name().size(), 31);
        guids.insert(item->guid());
    }
    // The set drops duplicates, so its size equals the number of rows only if no two items share a
    // GUID.
    EXPECT_EQ(guids.size(), int(std::size(cases)));
    EXPECT_FALSE(createProjectItem(u"TVXProjectItem"));
    EXPECT_FALSE(createProjectItem(u"TVXBaseProjectMatrixItem"));

    const Project plan;
    // Times and intervals are fractions of a day: 8.0 / 24 is 08:00, 30.0 / (24 * 60) is thirty
    // minutes. The comparisons are exact, so a default must come out as the very same double.
    EXPECT_EQ(plan.callTime, 8.0 / 24);
    // Zero means the plan has no dwell of its own, and cycling then uses the root group's
    // callInterval.
    EXPECT_EQ(plan.callInterval, 0);
    EXPECT_EQ(plan.buttonIndex, -1);
    const ProjectGroup group;
    EXPECT_EQ(group.callInterval, 30.0 / (24 * 60));
    const ProjectMatrixCycleItem cycle;
    EXPECT_TRUE(cycle.group().autoMode);
    EXPECT_FALSE(cycle.group().enabled);
    EXPECT_EQ(cycle.group().defaultInterval, 1.0 / (24 * 60));
}

TEST(PlanItems, CycleInputListsParseAsTheOperatorWritesThem) {
    const struct {
        const char* text;
        // Entries are split at commas and spaces, and one that cannot be read adds nothing instead
        // of failing the whole list. Ranges must ascend and start at 1 or above, so "9-2" and
        // "0-3" are empty. Order and repeats are kept: "3,1-3" gives 3 twice. In "1 - 3" the
        // spaces part the numbers from the dash, so it is two inputs and no range.
        QList<int> inputs;
    } cases[] = {
        {"2-9,15,20", {2, 3, 4, 5, 6, 7, 8, 9, 15, 20}},
        {"9-2", {}},
        {"0-3", {}},
        {"a-b", {}},
        {"0", {}},
        {"1 - 3", {1, 3}},
        {"3,1-3", {3, 1, 2, 3}},
        {"4 5,,6", {4, 5, 6}},
        {"\"7 - 8\"", {7, 8}},
        {"", {}},
        {"-5", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCycleInputs(QString::fromUtf8(c.text)), c.inputs) << c.text;

    MatrixCycleItem item;
    // The setter trims the text and parses it into inputList in the same call, so text and list
    // agree as long as changes go through it.
    item.setInputs(QStringLiteral("  1-3  "));
    EXPECT_EQ(item.inputs(), QStringLiteral("1-3"));
    EXPECT_EQ(item.inputList, (QList<int>{1, 2, 3}));
}

TEST(PlanItems, RightsFollowTheUserTypeOrTheNamedAccount) {
    test::TempDataRoot root;
    UserMgr users(root.file(QStringLiteral("Config/UserData.vdt")), UserMgr::Defaults{});
    UserItem& op = users.UserCollection.add();
    op.UserName = QStringLiteral("Operator");
    op.UserType = 2;
    UserItem& boss = users.UserCollection.add();
    boss.UserName = QStringLiteral("Boss");
    boss.UserType = 0;

    const struct {
        const char* planUser;
        const char* current;
        // A lower mode has more rights. {Admin} admits 0 only, {Super} up to 1 and {Normal} up to
        // 2. These keyword rows use "x", which is no account, to show that the mode alone decides
        // them. A named plan ignores the mode and compares the account name without regard to
        // case.
        int mode;
        bool allowed;
    } cases[] = {
        {"", "Operator", 2, true},
        {"{Admin}", "Boss", 0, true},
        {"{Admin}", "Operator", 1, false},
        {"{Super}", "x", 1, true},
        {"{super}", "x", 1, true},  // keywords without regard to case
        {"{SUPER}", "x", 2, false},
        {"{Normal}", "x", 2, true},
        {"{Normal}", "x", 3, false},
        {"Operator", "operator", 2, true},
        {"Operator", "Boss", 0, false},  // a named plan is hidden even from administrators
        {"Gone", "Gone", 0, false},      // the account was deleted: nobody may run it
    };
    for (const auto& c : cases) {
        Project plan;
        plan.user = QString::fromUtf8(c.planUser);
        users.CurrentUser = QString::fromUtf8(c.current);
        users.CurrentUserMode = c.mode;
        EXPECT_EQ(plan.userCanCall(users), c.allowed) << c.planUser << " / " << c.current;
    }

    const struct {
        const char* user;
        QString text;
    } texts[] = {
        {"", QStringLiteral("<所有用户>")},         {"{admin}", QStringLiteral("<管理员>")},
        {"{Super}", QStringLiteral("<超级用户>")},  {"{Normal}", QStringLiteral("<普通用户>")},
        {"Operator", QStringLiteral("Operator")},
    };
    // userText() gets no user manager, so it can only translate the keywords. Any other name comes
    // back as it stands, whether or not the account exists.
    for (const auto& t : texts) {
        Project plan;
        plan.user = QString::fromUtf8(t.user);
        EXPECT_EQ(plan.userText(), t.text);
    }
}

TEST(PlanItems, GuidLookupSearchesTheTreeAndOnlyTreeSkipsSteps) {
    ProjectGroup root;
    Project& a = root.add<Project>();
    ProjectGroup& g = root.add<ProjectGroup>();
    Project& b = g.add<Project>();
    ProjectItem& step = addStepOf(b, StepKind::Ctrl);
    ProjectItem& stepOfA = addStepOf(a, StepKind::Matrix);

    // GUIDs are stored in upper case, so the lower-case argument shows that the lookup ignores
    // case.
    EXPECT_EQ(root.findByGuid(b.guid().toLower(), true), &b);
    EXPECT_EQ(root.findByGuid(g.guid(), true), &g);
    // The search includes the item it starts from.
    EXPECT_EQ(root.findByGuid(root.guid(), true), &root);
    EXPECT_EQ(root.findByGuid(step.guid(), false), &step);
    EXPECT_EQ(root.findByGuid(step.guid(), true), nullptr);
    EXPECT_EQ(root.findByGuid(stepOfA.guid(), false), &stepOfA);
    EXPECT_EQ(a.findByGuid(stepOfA.guid(), true), nullptr);
    EXPECT_EQ(root.findByGuid(QStringLiteral("{nothing}"), false), nullptr);

    // Plans come depth first in tree order, and groups are left out while their contents are
    // included.
    EXPECT_EQ(collectPlans(root), (std::vector<Project*>{&a, &b}));
}

TEST(PlanItems, MovingKeepsTheTreeATreeAndDeletingASelectionFreesEachOnce) {
    ProjectGroup root;
    ProjectGroup& g = root.add<ProjectGroup>();
    ProjectGroup& inner = g.add<ProjectGroup>();
    Project& p = inner.add<Project>();
    addStepOf(p, StepKind::Ctrl);
    Project& q = root.add<Project>();

    // A group cannot go into itself or into a group below it.
    EXPECT_FALSE(g.moveTo(inner));
    // A group that owned itself, directly or through a group below it, would be cut off from the
    // root and never be freed.
    EXPECT_FALSE(g.moveTo(g));
    EXPECT_EQ(g.project(), &root);
    // Moving into another list appends; a place moves within the list.
    EXPECT_TRUE(q.moveTo(g));
    // A move changes the owner but not the object, so references such as q stay valid.
    EXPECT_EQ(q.project(), &g);
    EXPECT_EQ(g.indexOf(&q), 1);
    EXPECT_TRUE(q.moveTo(g, 0));
    EXPECT_EQ(g.indexOf(&q), 0);
    EXPECT_TRUE(q.moveTo(g));  // already there: it stays
    EXPECT_EQ(g.indexOf(&q), 0);
    // The caller now owns the item. Without a parent list it refuses moveTo() and can only come
    // back through append().
    const auto free = q.detach();
    ASSERT_TRUE(free);
    EXPECT_EQ(free->project(), nullptr);
    EXPECT_FALSE(free->moveTo(root));
    // The clone keeps the GUID, which the last check relies on. The detached original stays alive
    // until then for the comparison.
    root.append(std::unique_ptr<ProjectItem>(free->clone()));

    // The group, a plan inside it and the plan's step selected together.
    std::vector<ProjectItem*> selection{p.at(0), &g, &p, &p};
    // Deleting the group first would leave the pointers to its plan and step dangling. The result
    // counts the distinct items selected: step, group and plan make 3, with the repeated plan
    // counted once and the unselected inner group not at all. From here g, inner and p refer to
    // freed items.
    EXPECT_EQ(deleteItems(selection), 3);
    EXPECT_EQ(root.count(), 1);
    EXPECT_EQ(root.at(0)->guid(), free->guid());
}

TEST(PlanItems, CopiesTakeEveryValueAlsoEmptiedOnes) {
    ProjectGroup source;
    Project& plan = source.add<Project>();
    plan.setCaption(QString());
    plan.user.clear();
    plan.callTime = 0;
    auto& cycle = plan.add<ProjectMatrixCycleItem>();
    cycle.group().autoList.add().setInputs(QStringLiteral("1-4"));

    // The target starts with other values, so a copy that skipped empty or zero fields would leave
    // them behind and fail.
    Project target;
    target.user = QStringLiteral("{Admin}");
    target.setCaption(QStringLiteral("old"));
    target.callTime = 0.5;
    ASSERT_TRUE(target.copyFrom(plan));
    EXPECT_EQ(target.caption(), QString());
    EXPECT_EQ(target.user, QString());
    EXPECT_EQ(target.callTime, 0);
    // The identity is copied too, so a copy kept in the same tree would share its GUID with the
    // source.
    EXPECT_EQ(target.guid(), plan.guid());
    ASSERT_EQ(target.count(), 1);
    const auto& copied = static_cast<const ProjectMatrixCycleItem&>(*target.at(0));
    ASSERT_EQ(copied.group().autoList.count(), 1);
    EXPECT_EQ(copied.group().autoList[0].inputList, (QList<int>{1, 2, 3, 4}));

    // A cycling step whose list was emptied in the copy is emptied by copying back.
    ProjectMatrixCycleItem edited;
    ASSERT_TRUE(edited.copyFrom(cycle));
    edited.group().autoList.clear();
    ASSERT_TRUE(cycle.copyFrom(edited));
    EXPECT_EQ(cycle.group().autoList.count(), 0);

    EXPECT_FALSE(target.copyFrom(cycle));  // another class
}

TEST(PlanItems, ShownCaptionsAndModeNames) {
    Project plan;
    // On a plan the caption "_" is a placeholder, shown as the scene's number. A step shows it
    // literally.
    plan.setCaption(QStringLiteral("_"));
    plan.setSceneId(12);
    EXPECT_EQ(plan.shownCaption(), QStringLiteral("场景12"));
    ProjectCtrlItem step;
    step.setCaption(QStringLiteral("_"));
    EXPECT_EQ(step.shownCaption(), QStringLiteral("_"));

    EXPECT_EQ(decoderModeName(0), QStringLiteral("单路输入（高清）"));
    EXPECT_EQ(decoderModeName(3), QStringLiteral("九路输入（D1）"));
    EXPECT_EQ(decoderModeName(4), QStringLiteral("十六路输入（CIF）"));
    // Modes 0 to 4 have names, and 5, just past them, gives this fixed text.
    EXPECT_EQ(decoderModeName(5), QStringLiteral("wmSingleCycle"));
    EXPECT_EQ(replaceScenePlanQuestion(7), QStringLiteral("编号为7场景预案已经存在，是否进行覆盖保存？"));
}

TEST(PlanItems, StepNumbersHaveRanges) {
    const struct {
        StepKind kind;
        int scene;
        int mon;
        bool ok;
    } cases[] = {
        {StepKind::Ctrl, 255, 3, true},   {StepKind::Ctrl, 256, 0, false},
        {StepKind::Ctrl, 5, 4, false},    {StepKind::Ctrl, -1, 0, false},
        {StepKind::LargeScrScene, 72, 0, true},
        {StepKind::LargeScrScene, 1, -1, false},
        {StepKind::MatrixGroup, 255, 9999, true},  // the monitor is not used
        {StepKind::MatrixGroup, 300, 0, false},
        {StepKind::MatrixCycleGroup, 1, 255, true},
        {StepKind::MatrixCycleGroup, 1, 256, false},
        {StepKind::Custom, 9999, 9999, true},
    };
    for (const auto& c : cases) {
        auto item = createProjectItem(c.kind);
        // The setters accept any number, and only numbersInRange() judges it, by the step's kind.
        // The plan runner leaves out a step that fails this check and goes on with the next one.
        item->setSceneId(c.scene);
        item->setMonId(c.mon);
        EXPECT_EQ(item->numbersInRange(), c.ok)
            << item->streamClassName().toStdString() << " " << c.scene << " " << c.mon;
    }
}

TEST(PlanItems, EveryTextHasChineseAndEnglish) {
    QSet<QString> names;
    for (const PlanText& t : planTexts()) {
        EXPECT_FALSE(QString::fromUtf16(t.chinese).isEmpty()) << t.name;
        EXPECT_FALSE(QString::fromUtf8(t.english).isEmpty()) << t.name;
        // Texts are looked up by name, so with a repeated name one of the two could not be
        // reached.
        EXPECT_FALSE(names.contains(QString::fromLatin1(t.name))) << t.name;
        names.insert(QString::fromLatin1(t.name));
        EXPECT_EQ(planText(t.name), QString::fromUtf16(t.chinese)) << t.name;
    }
}
