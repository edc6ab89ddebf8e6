// The plan runner against recording devices and a clock the test sets: every step kind,
// matrix routes in commands of the driver's size, rights on every call path, the busy
// guard, plan cycling, daily calls, matrix cycling, preloading, plans made from a scene,
// removal of plans of deleted scenes, re-initialising and the plan search.

#include "plans/plan_runner.h"
#include "plans/plan_texts.h"
#include "drivers/matrix/script_matrix.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "plan_edit_fake.h"
#include "plan_fakes.h"
#include "plans/plan_list_dialog.h"
#include "testsupport/descriptor_limit.h"
#include "testsupport/temp_data_root.h"
#include "testsupport/user_kinds.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <optional>

using namespace vx;
using namespace vx::plans;
using namespace vx::plantest;

namespace {

QStringList linesOf(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

}  // namespace

class PlanRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        usersRoot = new test::TempDataRoot;
        users = new UserMgr(usersRoot->file(QStringLiteral("Config/UserData.vdt")),
                            UserMgr::Defaults{});
        UserItem& op = users->UserCollection.add();
        op.UserName = QStringLiteral("Operator");
        op.UserType = 2;
    }
    static void TearDownTestSuite() {
        delete users;
        delete usersRoot;
    }

    void SetUp() override {
        users->CurrentUser = QStringLiteral("admin");
        users->CurrentUserMode = 0;
        helper.setUsers(users);
        helper.init(root.file(QStringLiteral("Config/00-00-00-00/VXProject.dat")));
    }

    Project& addPlan(const char* caption, Project* parent = nullptr) {
        Project& p = (parent ? *parent : helper.root()).add<Project>();
        p.setCaption(QString::fromUtf8(caption));
        helper.rebuildProjectList();
        return p;
    }
    template <class T>
    T& addStep(Project& plan, QStringList cmds = {}) {
        T& s = plan.add<T>();
        s.setCmds(cmds);
        return s;
    }

    static inline test::TempDataRoot* usersRoot = nullptr;
    static inline UserMgr* users = nullptr;
    test::TempDataRoot root;
    FakePlanClock clock;
    FakePlanDevices devices;
    ProjectHelper helper{devices, clock};
};

TEST_F(PlanRunnerTest, EveryStepKindRunsInOrderAndWrongLinesAreSkipped) {
    devices.addInput(9).decoder = true;
    devices.inputs.back().netDecoderKind = true;
    devices.addInput(10).strmMediaMapped = true;
    devices.addInput(11).vnc = true;
    devices.addInput(12);  // no decoder
    devices.sources = {QStringLiteral("CAM1"), QStringLiteral("CAM2")};
    devices.clients[QStringLiteral("PC1")] = QStringLiteral("{PC-1}");
    devices.addDriver(ComType::ctMatrixVga, 1, 100);
    devices.addDriver(ComType::ctMatrixDVI, 8);

    Project& plan = addPlan("all");
    auto& scene = addStep<ProjectCtrlItem>(plan);
    scene.setSceneId(200);  // scene ids above 71 are as good as any
    scene.setMonId(2);
    auto& wall = addStep<ProjectLargeScrSceneItem>(plan);
    wall.setSceneId(3);
    addStep<ProjectCtrlItem>(plan).setEnabled(false);
    addStep<ProjectDecoderModeItem>(plan,
                                    linesOf({"9,4", "10,1", "11,1", "12,1", "9", "x,1", "9,7"}));
    addStep<ProjectDecoderItem>(
        plan, linesOf({"CAM1,9,2", "CAM2,10,1", "GONE,9,1", "CAM1,9", "CAM1,12,0", "CAM2,9,x"}));
    addStep<ProjectVNCItem>(plan, linesOf({"pc1,11,0", "PC2,11,0", "PC1,11"}));
    auto& routes = addStep<ProjectMatrixItem>(plan, linesOf({"1=2", "x=3", "4=0", "5=6"}));
    auto& mscene = addStep<ProjectMatrixGroupItem>(plan);
    mscene.setComType(ComType::ctMatrixDVI);
    mscene.setSceneId(7);
    auto& mcycle = addStep<ProjectMatrixCycleGroupItem>(plan);
    mcycle.setComType(ComType::ctMatrixDVI);
    mcycle.setSceneId(2);
    mcycle.setMonId(9);
    addStep<ProjectCustomItem>(plan, linesOf({"#<call,2>", "AA 55"}));
    auto& raw = addStep<ProjectCustomItem>(plan, linesOf({" #<rs,1> ", "aa55,01", ""}));
    raw.setComType(ComType::ctMatrixAudio);
    addStep<ProjectMatrixCycleItem>(plan);  // runs from the timer only
    (void)routes;

    EXPECT_EQ(helper.callProject(plan), CallResult::Ran);
    EXPECT_EQ(devices.take(), linesOf({
                                  "scene 200@2",
                                  "wall scene 3@0",
                                  "mode 9=4",
                                  "mode 10=1",
                                  "source CAM1>9.2",
                                  "stream CAM2>10.1",
                                  "source CAM2>9.-1",
                                  "capture {PC-1}>11.0",
                                  "send 1 S101>2",
                                  "status 1 1>2",
                                  "send 1 S105>6",
                                  "status 1 5>6",
                                  "send 5 R7",
                                  "send 5 C2@9",
                                  "wall 12 #<call,2>|AA 55",
                                  "send 11 <rs,1>",
                                  "send 11 AA 55 01",
                              }));
    EXPECT_TRUE(helper.modeChannels().test(9));
    EXPECT_FALSE(helper.modeChannels().test(10));  // fed by a media server, not a network decoder
    EXPECT_EQ(helper.currentGuid(), plan.guid());
    EXPECT_EQ(devices.busyChanges, 2);
    ASSERT_FALSE(devices.status.isEmpty());
    EXPECT_EQ(devices.status.last(), QStringLiteral("[08:00:00] all"));
    EXPECT_FALSE(helper.isBusy());

    // Links not in use, drivers without scenes and a wall without controller: skipped.
    devices.disabled = {toIndex(ComType::ctMatrixVga), toIndex(ComType::ctMatrixAudio)};
    devices.drivers[toIndex(ComType::ctMatrixDVI)]->scenes = false;
    devices.hasDisplayWall = false;
    helper.callProject(plan);
    EXPECT_EQ(devices.take().filter(QStringLiteral("send")), linesOf({"send 5 C2@9"}));
}

TEST_F(PlanRunnerTest, AScriptedMatrixGetsItsCommandsLaterInThePlansOrder) {
    matrix::setMatrixScriptHostPath(QStringLiteral(VX_MATRIX_SCRIPT_HOST));
    MatrixScript script;
    script.idStr = QStringLiteral("plan-script");
    script.maxSceneCount = 8;
    script.script = QStringLiteral(
        "Matrix.SetRetCode(Matrix.Cmd() == 'call' ? 'call ' + Matrix.SceneId()"
        " : Matrix.InPort() + '>' + Matrix.OutPort());");
    devices.otherDrivers[toIndex(ComType::ctMatrixVga)] =
        std::make_unique<matrix::ScriptMatrix>(script);
    devices.settings[toIndex(ComType::ctMatrixVga)].comSet.portStart = 100;

    Project& plan = addPlan("scripted");
    addStep<ProjectMatrixItem>(plan, linesOf({"1=2", "5=6"}));
    auto& call = addStep<ProjectMatrixGroupItem>(plan);
    call.setComType(ComType::ctMatrixVga);
    call.setSceneId(7);
    addStep<ProjectCustomItem>(plan, linesOf({"#typed"})).setComType(ComType::ctMatrixVga);
    EXPECT_EQ(helper.callProject(plan), CallResult::Ran);
    // Nothing waited for the script on this thread, each route is recorded once its command
    // went out, and the typed line keeps its place after the commands built for the steps
    // before it.
    EXPECT_TRUE(devices.take().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return devices.log.size() == 6; }, 60000));
    EXPECT_EQ(devices.take(), linesOf({"send 1 101>2", "status 1 1>2", "send 1 105>6",
                                       "status 1 5>6", "send 1 call 7", "send 1 typed"}));
}

TEST_F(PlanRunnerTest, RoutesGoOutInCommandsOfTheDriversSize) {
    const struct {
        int routes;
        int max;
        QStringList ranges;  // first-last input of each command
    } cases[] = {
        {40, 16, {"1-16", "17-32", "33-40"}},
        {16, 16, {"1-16"}},
        {17, 16, {"1-16", "17-17"}},
        {1, 16, {"1-1"}},
        {40, 64, {"1-40"}},
        {0, 16, {}},
        {3, 2, {"1-2", "3-3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.routes) + " at " + std::to_string(c.max));
        FakePlanDevices d;
        d.addDriver(ComType::ctMatrixHDMI, c.max, 1000);
        FakePlanClock k;
        ProjectHelper h(d, k);
        h.setUsers(users);
        ProjectGroup& tree = h.root();
        Project& plan = tree.add<Project>();
        auto& step = plan.add<ProjectMatrixItem>();
        step.setComType(ComType::ctMatrixHDMI);
        QStringList lines;
        for (int i = 1; i <= c.routes; ++i)
            lines << QStringLiteral("%1=%2").arg(i).arg(100 + i);
        step.setCmds(lines);
        h.callProject(plan);
        const QStringList log = d.take();
        // Every route is recorded once its command went out (inputs as the operator numbers
        // them) ...
        EXPECT_EQ(log.filter(QStringLiteral("status")).size(), c.routes);
        if (c.routes > 0) {
            EXPECT_TRUE(log.first().startsWith(QStringLiteral("send 7 ")));
            EXPECT_EQ(log.value(1), QStringLiteral("status 7 1>101"));
        }
        // ... in ceil(n / max) commands, inputs raised by the first input port.
        QStringList ranges;
        for (const QString& line : log.filter(QStringLiteral("send"))) {
            const QStringList pairs = line.section(QLatin1Char(' '), 2).mid(1).split(u',');
            ranges << QStringLiteral("%1-%2")
                          .arg(pairs.first().section(u'>', 0, 0).toInt() - 1000)
                          .arg(pairs.last().section(u'>', 0, 0).toInt() - 1000);
        }
        EXPECT_EQ(ranges, c.ranges);
    }
}

TEST_F(PlanRunnerTest, RightsAreCheckedOnEveryPathAndARefusedPlanDoesNotBecomeCurrent) {
    Project& open = addPlan("open");
    addStep<ProjectCtrlItem>(open).setSceneId(1);
    Project& admins = addPlan("admins");
    admins.user = QStringLiteral("{Admin}");
    admins.callByTime = true;
    admins.callTime = 8.5 / 24;
    admins.callByCycle = true;
    addStep<ProjectCtrlItem>(admins).setSceneId(2);
    helper.rebuildProjectList();
    users->CurrentUser = QStringLiteral("Operator");
    users->CurrentUserMode = 2;

    EXPECT_EQ(helper.callProject(open), CallResult::Ran);
    devices.take();
    EXPECT_EQ(helper.callProject(admins), CallResult::Refused);
    EXPECT_EQ(helper.callProjectAt(1), CallResult::Refused);
    EXPECT_EQ(helper.callProjectByGuid(admins.guid()), CallResult::Refused);
    EXPECT_EQ(helper.callProjectAt(5), CallResult::NotFound);
    EXPECT_EQ(helper.callProjectByGuid(helper.root().guid()), CallResult::NotFound);
    EXPECT_EQ(helper.currentGuid(), open.guid());
    EXPECT_TRUE(devices.status.last().contains(QStringLiteral("admins")));

    // Daily call and cycling leave it alone too.
    helper.doTimedCall();  // notes the time
    clock.advance(60 * 60 * 1000);
    helper.doTimedCall();
    clock.advance(60 * 60 * 1000);
    helper.doProjectCycle();
    EXPECT_TRUE(devices.take().isEmpty());
    EXPECT_EQ(helper.currentGuid(), open.guid());

    users->CurrentUser = QStringLiteral("admin");
    users->CurrentUserMode = 0;
    EXPECT_EQ(helper.callProjectAt(1), CallResult::Ran);
    EXPECT_EQ(devices.take(), linesOf({"scene 2@0"}));
}

TEST_F(PlanRunnerTest, WhileAPlanRunsOthersAreDroppedAndTheTreeIsNotReplaced) {
    Project& first = addPlan("first");
    addStep<ProjectCtrlItem>(first).setSceneId(1);
    addStep<ProjectCtrlItem>(first).setSceneId(3);
    Project& second = addPlan("second");
    addStep<ProjectCtrlItem>(second).setSceneId(2);
    const QString firstGuid = first.guid();
    QSignalSpy busy(&helper, &ProjectHelper::busyChanged);
    CallResult inner = CallResult::Ran;
    PlanFileStatus reload = PlanFileStatus::Loaded;
    SaveSceneResult saved = SaveSceneResult::Saved;
    devices.duringRecall = [&] {
        inner = helper.callProject(second);
        reload = helper.init(helper.planFile());
        saved = helper.saveSceneAsProject(1, 0, QStringLiteral("x"), false, false);
        // An edit that frees the running plan: the run goes on from its copy.
        helper.root().remove(&first);
    };
    EXPECT_EQ(helper.callProject(first), CallResult::Ran);
    EXPECT_EQ(inner, CallResult::Busy);
    EXPECT_EQ(reload, PlanFileStatus::Busy);
    EXPECT_EQ(saved, SaveSceneResult::Failed);
    EXPECT_EQ(devices.take(), linesOf({"scene 1@0", "scene 3@0"}));
    EXPECT_EQ(helper.currentGuid(), firstGuid);
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
    EXPECT_EQ(helper.callProject(static_cast<Project&>(helper.root())), CallResult::NotFound);
}

TEST_F(PlanRunnerTest, AStepStartsWhenTheCommandsOfTheStepBeforeWentOut) {
    devices.addDriver(ComType::ctMatrixVga, 1);
    Project& plan = addPlan("steps");
    addStep<ProjectMatrixItem>(plan, linesOf({"1=2", "3=4"}));
    addStep<ProjectCtrlItem>(plan).setSceneId(5);
    addStep<ProjectCustomItem>(plan, linesOf({"#a", "#b"})).setComType(ComType::ctMatrixVga);
    Project& other = addPlan("other");
    addStep<ProjectCtrlItem>(other).setSceneId(6);
    QSignalSpy busy(&helper, &ProjectHelper::busyChanged);
    devices.later = true;

    EXPECT_EQ(helper.callProject(plan), CallResult::Ran);
    // Both routes are handed over; each is recorded once it went out, and the scene waits
    // until both did.
    EXPECT_EQ(devices.take(), linesOf({"send 1 S1>2", "send 1 S3>4"}));
    EXPECT_TRUE(helper.isBusy());
    EXPECT_EQ(helper.callProject(other), CallResult::Busy);
    ASSERT_TRUE(devices.releaseOne());
    EXPECT_EQ(devices.take(), linesOf({"status 1 1>2"}));
    ASSERT_TRUE(devices.releaseOne());
    EXPECT_EQ(devices.take(), linesOf({"status 1 3>4", "scene 5@0", "send 1 a", "send 1 b"}));
    EXPECT_TRUE(helper.isBusy());
    ASSERT_TRUE(devices.releaseOne());
    EXPECT_FALSE(helper.isBusy());
    ASSERT_EQ(busy.count(), 2);
    EXPECT_FALSE(busy[1][0].toBool());
    EXPECT_EQ(devices.busyChanges, 2);
    EXPECT_EQ(helper.callProject(other), CallResult::Ran);
}

TEST_F(PlanRunnerTest, ARunnerThatGoesMidPlanSendsNothingMore) {
    FakePlanDevices d;
    d.addDriver(ComType::ctMatrixVga, 1);
    d.later = true;
    FakePlanClock k;
    auto h = std::make_unique<ProjectHelper>(d, k);
    h->setUsers(users);
    Project& plan = h->root().add<Project>();
    plan.add<ProjectMatrixItem>().setCmds(linesOf({"1=2"}));
    auto& after = plan.add<ProjectCustomItem>();
    after.setCmds(linesOf({"#after"}));
    after.setComType(ComType::ctMatrixVga);
    ASSERT_EQ(h->callProject(plan), CallResult::Ran);
    EXPECT_EQ(d.take(), linesOf({"send 1 S1>2"}));
    h.reset();
    while (d.releaseOne()) {
    }
    EXPECT_TRUE(d.take().isEmpty());
}

TEST_F(PlanRunnerTest, CyclingRunsTheNextCycledPlanAfterItsDwell) {
    Project& a = addPlan("A");
    Project& b = addPlan("B");
    Project& c = addPlan("C");
    for (Project* p : {&a, &b, &c}) {
        p->callByCycle = true;
        addStep<ProjectCtrlItem>(*p).setSceneId(helper.indexOf(p) + 1);
    }
    helper.root().callInterval = 30.0 / (24 * 60);
    helper.callProject(c);
    devices.take();
    clock.advance(30 * 60 * 1000 - 1000);
    helper.doProjectCycle();
    EXPECT_TRUE(devices.take().isEmpty());
    clock.advance(1000);
    helper.doProjectCycle();
    EXPECT_EQ(devices.take(), linesOf({"scene 1@0"}));  // after C comes A
    EXPECT_EQ(helper.currentGuid(), a.guid());

    // A plan's own dwell replaces the root's, but never below 5 seconds.
    a.callInterval = 2.0 / (24 * 60 * 60);
    clock.advance(4999);
    helper.doProjectCycle();
    EXPECT_TRUE(devices.take().isEmpty());
    clock.advance(1);
    helper.doProjectCycle();
    EXPECT_EQ(devices.take(), linesOf({"scene 2@0"}));

    // The only cycled plan, current: never run again by cycling.
    a.callByCycle = false;
    c.callByCycle = false;
    clock.advance(24 * 60 * 60 * 1000);
    helper.doProjectCycle();
    EXPECT_TRUE(devices.take().isEmpty());

    // The configuration opened again (a reconnection): the dwell runs on from the last call.
    c.callByCycle = true;
    ASSERT_TRUE(helper.save());
    helper.callProject(b);
    devices.take();
    const QString current = b.guid();
    ASSERT_EQ(helper.init(helper.planFile()), PlanFileStatus::Loaded);  // new plan objects
    ASSERT_TRUE(helper.setCurrentProject(current));
    clock.advance(29 * 60 * 1000);
    helper.doProjectCycle();
    EXPECT_TRUE(devices.take().isEmpty());
    clock.advance(60 * 1000);
    helper.doProjectCycle();
    EXPECT_EQ(devices.take(), linesOf({"scene 3@0"}));
}

// The current plan a stored configuration names comes back at a connection or a log-in only
// when the user logged in may run it (else it would be cycling's start point and shown
// current); nothing ran then, so the status line is left as it was, never stamped now.
TEST_F(PlanRunnerTest, RestoredCurrentPlanIsOneTheUserMayRunAndNothingIsStamped) {
    Project& everyone = addPlan("Everyone");
    auto& group2 = addStep<ProjectCtrlItem>(everyone);
    group2.setSceneId(1);
    group2.setMonId(1);  // wall group 2
    Project& admins = addPlan("Administrators");
    admins.user = QString::fromUtf16(kUserAdmin);
    Project& supers = addPlan("Super users");
    supers.user = QString::fromUtf16(kUserSuper);
    Project& wall1 = addPlan("Wall 1");
    addStep<ProjectCtrlItem>(wall1).setSceneId(2);  // wall group 1
    ProjectGroup& folder = helper.root().add<ProjectGroup>();
    helper.rebuildProjectList();
    const struct {
        const char* who;
        int mask;
    } masks[] = {{"every wall group", 0xF}, {"wall group 2", 0b0010}};
    const int mode = users->CurrentUserMode;
    for (const test::UserKind& kind : test::kUserKinds) {
        for (const auto& m : masks) {
            SCOPED_TRACE(std::string(kind.name) + ", " + m.who);
            const test::WithEditionOf edition(kind);
            users->CurrentUserMode = kind.mode;
            devices.groupMask = m.mask;
            const struct {
                const ProjectItem& item;
                bool restored;
            } cases[] = {
                {everyone, true},
                {admins, kind.mode == 0},
                {supers, kind.mode <= 1},
                {wall1, (m.mask & 1) != 0},
                {folder, true},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.item.caption().toStdString());
                devices.status.clear();
                clock.advance(1000);
                EXPECT_EQ(helper.setCurrentProject(c.item.guid()), c.restored);
                EXPECT_EQ(helper.currentGuid(), c.restored ? c.item.guid() : QString());
                EXPECT_TRUE(devices.status.isEmpty()) << devices.status.join('|').toStdString();
            }
        }
    }
    users->CurrentUserMode = mode;
}

// Without a current plan in the list (none yet, a group made current by an edited file, or
// one a user switch dropped because the new user may not run it) cycling looks at every plan
// from the first on: the only cycled plan is run wherever it stands, the last one included.
TEST_F(PlanRunnerTest, CyclingWithoutACurrentPlanReachesEveryCycledPlan) {
    enum class Start { NoCurrent, GroupCurrent, CurrentDroppedBySwitch };
    const struct {
        const char* name;
        Start start;
        int cycled;  // index of the only cycled plan (0..2)
    } rows[] = {
        {"no current, first cycled", Start::NoCurrent, 0},
        {"no current, last cycled", Start::NoCurrent, 2},
        {"group current, last cycled", Start::GroupCurrent, 2},
        {"dropped at a switch, last cycled", Start::CurrentDroppedBySwitch, 2},
        {"dropped at a switch, middle cycled", Start::CurrentDroppedBySwitch, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        helper.root().clear();
        users->CurrentUser = QStringLiteral("admin");
        users->CurrentUserMode = 0;
        ProjectGroup& g = helper.root().add<ProjectGroup>();
        Project* plans[3] = {&addPlan("A"), &addPlan("B", &g), &addPlan("C", &g)};
        for (int i = 0; i < 3; ++i) {
            plans[i]->callByCycle = i == row.cycled;
            addStep<ProjectCtrlItem>(*plans[i]).setSceneId(i + 1);
        }
        helper.rebuildProjectList();
        helper.setCurrentProject(QString());  // none
        if (row.start == Start::GroupCurrent) {
            ASSERT_TRUE(helper.setCurrentProject(g.guid()));
        }
        if (row.start == Start::CurrentDroppedBySwitch) {
            // The administrator's own plan is current; a normal user logs in.
            Project& own = addPlan("admins", &g);
            own.user = QStringLiteral("{Admin}");
            addStep<ProjectCtrlItem>(own).setSceneId(9);
            helper.rebuildProjectList();
            ASSERT_EQ(helper.callProject(own), CallResult::Ran);
            users->CurrentUser = QStringLiteral("Operator");
            users->CurrentUserMode = 2;
            helper.userSwitched();
            ASSERT_TRUE(helper.currentGuid().isEmpty());
        }
        devices.take();
        clock.advance(30 * 60 * 1000);
        helper.doProjectCycle();
        EXPECT_EQ(devices.take(),
                  linesOf({QStringLiteral("scene %1@0").arg(row.cycled + 1).toUtf8().constData()}));
        EXPECT_EQ(helper.currentGuid(), plans[row.cycled]->guid());
    }
}

TEST_F(PlanRunnerTest, PreloadingConnectsTheNextCycledPlansSourcesAndClearsTheRest) {
    auto& quad = devices.addInput(1);
    quad.decoder = quad.netDecoderKind = true;
    quad.mode = 4;  // sixteen sub-inputs
    auto& nine = devices.addInput(2);
    nine.decoder = nine.netDecoderKind = true;
    nine.mode = 3;
    auto& single = devices.addInput(3);
    single.decoder = single.netDecoderKind = true;
    devices.sources = {QStringLiteral("S1"), QStringLiteral("S2")};

    Project& a = addPlan("A");
    a.callByCycle = true;
    addStep<ProjectDecoderModeItem>(a, linesOf({"1,4", "2,3", "3,0"}));
    Project& b = addPlan("B");
    b.callByCycle = true;
    addStep<ProjectDecoderItem>(b, linesOf({"S1,1,3", "S2,1,16", "S1,5000,1", "S1,1,17"}));
    helper.setPreloadNext(true);
    helper.callProject(b);
    devices.take();
    clock.advance(30 * 60 * 1000);
    helper.doProjectCycle();  // runs A, preloads B
    QStringList log = devices.take();
    EXPECT_EQ(log.mid(0, 3), linesOf({"mode 1=4", "mode 2=3", "mode 3=0"}));
    log = log.mid(3);
    EXPECT_EQ(log.mid(0, 2), linesOf({"preload 1.3=S1", "preload 1.16=S2"}));
    // Channels the mode step set and B leaves alone: every sub-input of their mode.
    QStringList cleared2;
    for (int sub = 1; sub <= 9; ++sub)
        cleared2 << QStringLiteral("preload 2.%1=").arg(sub);
    EXPECT_EQ(log.mid(2, 9), cleared2);
    EXPECT_EQ(log.mid(11, 1), linesOf({"preload 3.0="}));
    // The split decoder B fills: its other sub-inputs, all sixteen of them.
    QStringList cleared1;
    for (int sub = 1; sub <= 16; ++sub) {
        if (sub != 3 && sub != 16)
            cleared1 << QStringLiteral("preload 1.%1=").arg(sub);
    }
    EXPECT_EQ(log.mid(12), cleared1);
}

TEST_F(PlanRunnerTest, DailyCallsFireOnceWhenTheirTimeHasPassed) {
    Project& eight = addPlan("eight");
    eight.callByTime = true;
    eight.callTime = 8.0 / 24;
    addStep<ProjectCtrlItem>(eight).setSceneId(8);
    Project& midnight = addPlan("midnight");
    midnight.callByTime = true;
    midnight.callTime = 0;  // 00:00 is a time like any other
    addStep<ProjectCtrlItem>(midnight).setSceneId(24);

    clock.time = QTime(7, 59, 58);
    for (int i = 0; i < 5; ++i) {
        helper.doTimedCall();
        clock.advance(1000);
    }
    EXPECT_EQ(devices.take(), linesOf({"scene 8@0"}));  // once, at 08:00:00
    clock.time = QTime(23, 59, 59);
    helper.doTimedCall();
    clock.advance(1000);
    helper.doTimedCall();
    EXPECT_EQ(devices.take(), linesOf({"scene 24@0"}));
    clock.advance(1000);
    helper.doTimedCall();
    EXPECT_TRUE(devices.take().isEmpty());

    // Started at 09:00: not that day.
    helper.init(helper.planFile());
    Project& late = addPlan("late");
    late.callByTime = true;
    addStep<ProjectCtrlItem>(late).setSceneId(1);
    clock.time = QTime(9, 0);
    helper.doTimedCall();
    clock.advance(1000);
    helper.doTimedCall();
    EXPECT_TRUE(devices.take().isEmpty());
}

// Plans called by time at one minute: one whose scene step waits for the wall keeps the
// runner busy, and the others due then run, in their order, once it ended, each once. A
// plan whose time came while the runner stayed busy past the end of its day is told as
// skipped.
TEST_F(PlanRunnerTest, TimedPlansDueWhileAnotherRunsRunWhenItEnds) {
    const auto timedPlan = [&](const char* caption, int scene, QTime time) -> Project& {
        Project& p = addPlan(caption);
        p.callByTime = true;
        p.callTime = time.msecsSinceStartOfDay() / 86400000.0;
        addStep<ProjectCtrlItem>(p).setSceneId(scene);
        return p;
    };
    timedPlan("first", 1, QTime(8, 0));
    timedPlan("second", 2, QTime(8, 0));
    timedPlan("third", 3, QTime(8, 0));
    devices.holdScenes = true;
    const auto tick = [&] {
        helper.doTimedCall();
        clock.advance(1000);
    };
    const auto answerWall = [&] {
        ASSERT_EQ(devices.heldScenes.size(), 1u);
        auto done = std::move(devices.heldScenes.front());
        devices.heldScenes.pop_front();
        done(PlanDevices::SceneRecall::Recalled);
    };
    clock.time = QTime(7, 59, 59);
    tick();
    tick();  // 08:00:00
    EXPECT_EQ(devices.take(), linesOf({"scene 1@0"}));
    EXPECT_TRUE(helper.isBusy());
    // The wall takes its time: nothing more goes out meanwhile.
    tick();
    tick();
    EXPECT_TRUE(devices.take().isEmpty());
    answerWall();
    EXPECT_FALSE(helper.isBusy());
    tick();
    EXPECT_EQ(devices.take(), linesOf({"scene 2@0"}));
    answerWall();
    // Without a wait the rest run at the same check.
    devices.holdScenes = false;
    tick();
    EXPECT_EQ(devices.take(), linesOf({"scene 3@0"}));
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_TRUE(devices.take().isEmpty());
    for (const char* caption : {"first", "second", "third"})
        EXPECT_FALSE(devices.status.contains(timedPlanSkippedText(QString::fromUtf8(caption))));

    // That evening at 23:59:59 a plan holds the runner past midnight: the other one's time
    // has gone with its day.
    helper.init(helper.planFile());
    timedPlan("late", 4, QTime(23, 59, 59));
    timedPlan("latest", 5, QTime(23, 59, 59));
    devices.holdScenes = true;
    clock.time = QTime(23, 59, 58);
    tick();
    tick();  // 23:59:59
    EXPECT_EQ(devices.take(), linesOf({"scene 4@0"}));
    tick();  // 00:00:00 of the next day
    answerWall();
    devices.status.clear();
    tick();
    EXPECT_TRUE(devices.take().isEmpty());
    EXPECT_EQ(devices.status, QStringList{timedPlanSkippedText(QStringLiteral("latest"))});
    EXPECT_EQ(devices.notices, QStringList{timedPlanSkippedText(QStringLiteral("latest"))});
    // Told once.
    tick();
    EXPECT_EQ(devices.status.size(), 1);
}

// The clock put forward past the times of several timed plans (the same day, or a later day)
// once ran every one of them at once, in list order, so the wall ended with whichever came
// last in the list. Only the latest of them runs, the others are told; none of them runs at a
// later check, also when the latest keeps the runner busy.
TEST_F(PlanRunnerTest, TheClockPutForwardPastSeveralTimedPlansRunsOnlyTheLatest) {
    const auto timedPlan = [&](const char* caption, int scene, QTime time) {
        Project& p = addPlan(caption);
        p.callByTime = true;
        p.callTime = time.msecsSinceStartOfDay() / 86400000.0;
        addStep<ProjectCtrlItem>(p).setSceneId(scene);
    };
    // The wall takes the scene the runner waits for.
    const auto answerWall = [&] {
        ASSERT_EQ(devices.heldScenes.size(), 1u);
        auto done = std::move(devices.heldScenes.front());
        devices.heldScenes.pop_front();
        done(PlanDevices::SceneRecall::Recalled);
    };
    const struct {
        const char* what;
        int daysForward;
        bool holdWall;
    } cases[] = {
        {"the same day", 0, false},
        {"a later day", 1, false},
        {"the same day, the wall slow to answer", 0, true},
    };
    int day = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        helper.init(helper.planFile());
        // In list order the latest is neither first nor last.
        timedPlan("noon", 12, QTime(12, 0));
        timedPlan("afternoon", 15, QTime(15, 0));
        timedPlan("morning", 8, QTime(8, 0));
        timedPlan("evening", 20, QTime(20, 0));
        devices.take();
        devices.status.clear();
        devices.notices.clear();
        // Each case on days of its own: what the runner remembers of a day stays.
        day += 10;
        clock.date = QDate(2026, 3, 2).addDays(day);
        devices.holdScenes = c.holdWall;
        clock.time = QTime(7, 0);
        helper.doTimedCall();  // notes the time
        clock.advance(1000);
        helper.doTimedCall();
        clock.date = clock.date.addDays(c.daysForward);
        clock.time = QTime(16, 0);
        helper.doTimedCall();
        EXPECT_EQ(devices.take(), linesOf({"scene 15@0"}));
        if (c.holdWall)
            answerWall();
        for (int i = 0; i < 5; ++i) {
            clock.advance(1000);
            helper.doTimedCall();
        }
        EXPECT_TRUE(devices.take().isEmpty());
        for (const char* earlier : {"noon", "morning"}) {
            EXPECT_TRUE(devices.notices.contains(
                timedPlanOvertakenText(QString::fromUtf8(earlier), QStringLiteral("afternoon"))))
                << earlier << ": " << devices.notices.join(u'\n').toStdString();
        }
        // Nothing else, but on a later day the plans of the day the clock left (their times
        // came while it was put forward) are told as skipped, as ever.
        const QStringList expected = [&] {
            QStringList out{timedPlanOvertakenText(QStringLiteral("noon"), QStringLiteral("afternoon")),
                            timedPlanOvertakenText(QStringLiteral("morning"), QStringLiteral("afternoon"))};
            if (c.daysForward > 0) {
                for (const char* caption : {"noon", "afternoon", "morning", "evening"})
                    out << timedPlanSkippedText(QString::fromUtf8(caption));
            }
            return out;
        }();
        QStringList told = devices.notices;
        told.sort();
        QStringList wanted = expected;
        wanted.sort();
        EXPECT_EQ(told, wanted) << devices.notices.join(u'\n').toStdString();
        // The evening's time has not come: it runs then.
        clock.time = QTime(20, 0);
        helper.doTimedCall();
        EXPECT_EQ(devices.take(), linesOf({"scene 20@0"}));
        if (c.holdWall)
            answerWall();
    }
}

TEST_F(PlanRunnerTest, MatrixCyclingDealsInputsInItsWindowAndDwell) {
    devices.addDriver(ComType::ctMatrixVga, 1);
    devices.addInput(1).matrixKinds = 1u << toIndex(ComType::ctMatrixVga);
    devices.inputs.back().matrixPort = 5;
    devices.addInput(2).matrixKinds = 1u << toIndex(ComType::ctMatrixVga);
    devices.inputs.back().matrixPort = 6;
    devices.addInput(3);  // not fed by the matrix

    Project& plan = addPlan("cycle");
    auto& step = addStep<ProjectMatrixCycleItem>(plan);
    MatrixCycleGroupData& d = step.group();
    d.defaultInterval = 5.0 / (24 * 60 * 60);  // below the minimum of ten seconds
    MatrixCycleItem& item = d.autoList.add();
    item.enabled = true;
    item.setInputs(QStringLiteral("1-3"));
    helper.callProject(plan);
    devices.take();

    helper.doMatrixCycle();
    EXPECT_EQ(devices.take(),
              linesOf({"send 1 S1>5", "status 1 1>5", "send 1 S2>6", "status 1 2>6"}));
    clock.advance(9999);
    helper.doMatrixCycle();
    EXPECT_TRUE(devices.take().isEmpty());
    clock.advance(1);
    helper.doMatrixCycle();
    EXPECT_EQ(devices.take().filter(QStringLiteral("send")),
              linesOf({"send 1 S3>5", "send 1 S1>6"}));

    // Manual list: the item's own output.
    d.autoMode = false;
    MatrixCycleItem& manual = d.group.add();
    manual.enabled = true;
    manual.output = 9;
    manual.interval = 20.0 / (24 * 60 * 60);
    manual.setInputs(QStringLiteral("4,7"));
    helper.doMatrixCycle();
    clock.advance(10000);
    helper.doMatrixCycle();
    clock.advance(10000);
    helper.doMatrixCycle();
    EXPECT_EQ(devices.take().filter(QStringLiteral("send")),
              linesOf({"send 1 S4>9", "send 1 S7>9"}));

    // Windows: across midnight, and 00:00 to 00:00 for always.
    const struct {
        QTime start, end, now;
        bool runs;
    } windows[] = {
        {QTime(22, 0), QTime(6, 0), QTime(23, 30), true},
        {QTime(22, 0), QTime(6, 0), QTime(5, 0), true},
        {QTime(22, 0), QTime(6, 0), QTime(12, 0), false},
        {QTime(0, 0), QTime(0, 0), QTime(12, 0), true},
        {QTime(9, 0), QTime(17, 0), QTime(12, 0), true},
        {QTime(9, 0), QTime(17, 0), QTime(18, 0), false},
    };
    for (const auto& w : windows) {
        d.startTime = w.start.msecsSinceStartOfDay() / 86400000.0;
        d.endTime = w.end.msecsSinceStartOfDay() / 86400000.0;
        clock.time = w.now;
        clock.advance(60000);
        helper.doMatrixCycle();
        EXPECT_EQ(!devices.take().isEmpty(), w.runs) << w.now.toString().toStdString();
    }
    // Not while another plan runs, and only for the current plan.
    helper.setCurrentProject(QString());
    clock.advance(60000);
    helper.doMatrixCycle();
    EXPECT_TRUE(devices.take().isEmpty());
}

TEST_F(PlanRunnerTest, AWallSavedAsAPlanHoldsItsSceneRoutesSourcesAndClients) {
    PlanChannel vga;
    vga.channel = 1;
    vga.matrixKinds = 1u << toIndex(ComType::ctMatrixVga);
    vga.matrixInput = 3;
    vga.matrixPort = 5;
    PlanChannel quad;
    quad.channel = 9;
    quad.decoder = quad.netDecoderKind = true;
    quad.mode = 1;
    PlanChannel pane = quad;
    pane.subChannel = 2;
    pane.mode = 0;
    pane.sourceId = QStringLiteral("S2");
    PlanChannel capture;
    capture.channel = 11;
    capture.vnc = true;
    capture.sourceId = QStringLiteral("PC1");
    devices.inputs = {vga, quad, pane, capture};
    devices.inputs[2].listed = true;
    PlanChannel pane1 = pane;
    pane1.subChannel = 1;
    pane1.sourceId = QStringLiteral("S1");
    devices.inputs.push_back(pane1);
    devices.windows = {vga, vga, quad, pane, capture};

    ASSERT_EQ(helper.saveSceneAsProject(200, 1, QStringLiteral("_"), true, false),
              SaveSceneResult::Saved);
    ASSERT_EQ(helper.projects().size(), 1u);
    const Project& plan = *helper.projects()[0];
    EXPECT_EQ(plan.shownCaption(), QStringLiteral("场景200"));
    EXPECT_TRUE(plan.callByCycle);
    EXPECT_EQ(plan.user, QStringLiteral("{Super}"));
    ASSERT_EQ(plan.count(), 5);
    EXPECT_EQ(plan.at(0)->kind(), StepKind::Ctrl);
    EXPECT_EQ(plan.at(0)->sceneId(), 200);
    EXPECT_EQ(plan.at(0)->monId(), 1);
    EXPECT_EQ(plan.at(1)->comType(), ComType::ctMatrixVga);
    EXPECT_EQ(plan.at(1)->cmds(), linesOf({"3=5"}));
    EXPECT_EQ(plan.at(1)->caption(),
              QStringLiteral("矩阵通道切换 - ") + comTypeToStr(ComType::ctMatrixVga));
    EXPECT_EQ(plan.at(2)->kind(), StepKind::DecoderMode);
    // The pane's window records its decoder's mode, not a single-input mode.
    EXPECT_EQ(plan.at(2)->cmds(), linesOf({"9,1"}));
    EXPECT_EQ(plan.at(3)->cmds(), linesOf({"S1,9,1", "S2,9,2"}));
    EXPECT_EQ(plan.at(4)->cmds(), linesOf({"PC1,11,0"}));
    EXPECT_TRUE(QFileInfo::exists(helper.planFile()));

    // Saving the scene again asks first, also for a plan moved into a group; No keeps all.
    ProjectGroup& g = helper.root().add<ProjectGroup>();
    ASSERT_TRUE(helper.root().at(0)->moveTo(g));
    helper.commitEdits();
    const QByteArray before = root.read(QStringLiteral("Config/00-00-00-00/VXProject.dat"));
    QStringList asked;
    auto previous =
        setPromptService(std::make_shared<FunctionPromptService>([&asked](const PromptRequest& r) {
            asked << r.text;
            return PromptButton::No;
        }));
    EXPECT_EQ(helper.saveSceneAsProject(200, 1, QStringLiteral("again"), false, false),
              SaveSceneResult::Kept);
    EXPECT_EQ(asked, QStringList{QStringLiteral("编号为200场景预案已经存在，是否进行覆盖保存？")});
    EXPECT_EQ(root.read(QStringLiteral("Config/00-00-00-00/VXProject.dat")), before);
    EXPECT_EQ(g.count(), 1);
    setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    EXPECT_EQ(helper.saveSceneAsProject(200, 1, QStringLiteral("again"), false, false),
              SaveSceneResult::Saved);
    setPromptService(previous);
    EXPECT_EQ(g.count(), 0);
    ASSERT_EQ(helper.projects().size(), 1u);
    EXPECT_EQ(helper.projects()[0]->caption(), QStringLiteral("again"));
    EXPECT_EQ(helper.projects()[0]->user, QString());

    EXPECT_EQ(helper.saveSceneAsProject(0, 0, QStringLiteral("x"), false, false),
              SaveSceneResult::Failed);
    EXPECT_EQ(helper.saveSceneAsProject(256, 0, QStringLiteral("x"), false, false),
              SaveSceneResult::Failed);
}

TEST_F(PlanRunnerTest, PlansOfMissingScenesGoAndPlansOfExistingScenesStay) {
    const auto scenePlan = [this](const char* caption, int scene, int group) -> Project& {
        Project& p = addPlan(caption);
        auto& s = addStep<ProjectCtrlItem>(p);
        s.setSceneId(scene);
        s.setMonId(group);
        return p;
    };
    scenePlan("s5", 5, 0);
    scenePlan("s72", 72, 0);
    scenePlan("s255", 255, 0);
    scenePlan("s9", 9, 0);
    scenePlan("other group", 9, 1);
    addPlan("no scene");
    ProjectGroup& g = helper.root().add<ProjectGroup>();
    scenePlan("inside", 9, 0).moveTo(g);
    helper.rebuildProjectList();
    std::bitset<256> scenes;
    scenes.set(5);
    scenes.set(72);
    scenes.set(255);
    EXPECT_EQ(helper.removeProjectsOfMissingScenes(0, scenes), 1);
    QStringList left;
    for (const Project* p : helper.projects())
        left << p->caption();
    EXPECT_EQ(left, linesOf({"s5", "s72", "s255", "other group", "no scene", "inside"}));
    ProjectGroup reread;
    ASSERT_EQ(loadPlanFile(reread, helper.planFile()), PlanFileStatus::Loaded);
    EXPECT_EQ(collectPlans(reread).size(), 6u);
    EXPECT_EQ(helper.removeProjectsOfMissingScenes(4, {}), 0);

    // Scenes the operator deleted take their plans along, also from inside a group; a scene
    // without a plan and a scene of another group change nothing.
    const int deleted[] = {72, 9, 33};
    EXPECT_EQ(helper.removeProjectsOfScenes(0, deleted), 2);
    left.clear();
    for (const Project* p : helper.projects())
        left << p->caption();
    EXPECT_EQ(left, linesOf({"s5", "s255", "other group", "no scene"}));
    ASSERT_EQ(loadPlanFile(reread, helper.planFile()), PlanFileStatus::Loaded);
    EXPECT_EQ(collectPlans(reread).size(), 4u);
}

TEST_F(PlanRunnerTest, OpeningAnotherControllerWithoutAPlanFileStartsEmpty) {
    Project& p = addPlan("first controller");
    helper.callProject(p);
    ASSERT_TRUE(helper.save());
    QSignalSpy changed(&helper, &ProjectHelper::projectsChanged);
    EXPECT_EQ(helper.init(root.file(QStringLiteral("Config/11-22-33-44/VXProject.dat"))),
              PlanFileStatus::Missing);
    EXPECT_EQ(helper.root().count(), 0);
    EXPECT_TRUE(helper.projects().empty());
    EXPECT_TRUE(helper.currentGuid().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(helper.init(root.file(QStringLiteral("Config/00-00-00-00/VXProject.dat"))),
              PlanFileStatus::Loaded);
    ASSERT_EQ(helper.projects().size(), 1u);
    EXPECT_EQ(helper.projects()[0]->caption(), QStringLiteral("first controller"));
}

TEST_F(PlanRunnerTest, APlanFileThatCannotBeReadIsNeitherDamagedNorReplaced) {
    addPlan("stored");
    ASSERT_TRUE(helper.save());
    const QString file = helper.planFile();
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray whole = stored.readAll();
    stored.close();
    const QString other = root.file(QStringLiteral("Config/11-22-33-44/VXProject.dat"));
    ASSERT_TRUE(QDir().mkpath(QDir(other).filePath(QStringLiteral("inner"))));
    const struct {
        const char* name;
        QString path;
        bool noDescriptors;
    } cases[] = {
        {"a folder in its place", other, false},
        {"no descriptor left", file, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlanFileStatus status = PlanFileStatus::Loaded;
        bool saved = true;
        {
            std::optional<test::NoFreeDescriptors> none;
            if (c.noDescriptors) {
                none.emplace();
                ASSERT_TRUE(none->active());
            }
            status = helper.init(c.path);
        }
        EXPECT_EQ(status, PlanFileStatus::Unreadable);
        EXPECT_EQ(helper.root().count(), 0);
        // Readable again, or not: a tree that never saw the file does not replace it.
        addPlan("made meanwhile");
        saved = helper.save();
        EXPECT_FALSE(saved);
        const QFileInfo there(c.path);
        EXPECT_TRUE(
            there.absoluteDir()
                .entryList({there.fileName() + QStringLiteral(".damaged-*")}, QDir::AllEntries)
                .isEmpty());
        if (c.noDescriptors) {
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
            EXPECT_EQ(stored.readAll(), whole);
            stored.close();
        } else {
            EXPECT_TRUE(QFileInfo(QDir(c.path).filePath(QStringLiteral("inner"))).isDir());
        }
    }
    // Read once more, the file's tree is back and saves go on.
    ASSERT_EQ(helper.init(file), PlanFileStatus::Loaded);
    ASSERT_EQ(helper.projects().size(), 1u);
    EXPECT_EQ(helper.projects()[0]->caption(), QStringLiteral("stored"));
    EXPECT_TRUE(helper.save());
}

TEST_F(PlanRunnerTest, ADailyPlanRunsOncePerDayAndCallTimeWhateverTheClockDoes) {
    Project& eight = addPlan("eight");
    eight.callByTime = true;
    eight.callTime = 8.0 / 24;
    addStep<ProjectCtrlItem>(eight).setSceneId(8);
    const auto at = [&](QTime t) {
        clock.time = t;
        helper.doTimedCall();
        return devices.take().size();
    };
    const auto nextDay = [&](QTime t) {
        clock.date = clock.date.addDays(1);
        return at(t);
    };
    const auto dayBack = [&](QTime t) {
        clock.date = clock.date.addDays(-1);
        return at(t);
    };
    const struct {
        const char* name;
        std::function<qsizetype()> step;
        qsizetype runs;
    } steps[] = {
        {"first check notes the time", [&] { return at(QTime(7, 0)); }, 0},
        {"08:00 passes", [&] { return at(QTime(8, 0, 1)); }, 1},
        {"the clock is put back an hour", [&] { return at(QTime(7, 0, 1)); }, 0},
        {"08:00 passes again that day", [&] { return at(QTime(8, 0, 2)); }, 0},
        {"put back across midnight", [&] { return dayBack(QTime(23, 0)); }, 0},
        {"08:00 again on the day before", [&] { return at(QTime(8, 30)); }, 0},
        {"the next day", [&] { return nextDay(QTime(7, 59)); }, 0},
        {"its own day after the put-back one", [&] { return nextDay(QTime(9, 0)); }, 1},
        {"a new call time the same day",
         [&] {
             eight.callTime = 10.0 / 24;
             return at(QTime(10, 0));
         },
         1},
        {"a day after it", [&] { return nextDay(QTime(10, 1)); }, 1},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.step(), s.runs) << s.name;
}

// What the daily call remembers of each plan survives every reload of the tree: the plan list
// saved with OK (its working copy was taken while the dialog opened), and the device folder
// opened again, as a reconnection, a hot-standby switch and the error path of a connection
// do. A plan waiting behind a running one still runs once that one ends; a plan run today
// does not run again when the clock is put back over its time.
TEST_F(PlanRunnerTest, EveryReloadOfTheTreeKeepsWhatTheDailyCallRemembers) {
    FakePlanContext context;
    std::unique_ptr<ProjectCfgForm> form;
    const auto openList = [&] {
        form = std::make_unique<ProjectCfgForm>(helper.root(), false, false, context);
    };
    const auto saveList = [&] {
        ASSERT_TRUE(form->applyTo(helper.root()));
        EXPECT_TRUE(helper.commitEdits());
        form.reset();
    };
    const auto reopenFolder = [&] {
        EXPECT_EQ(helper.init(helper.planFile()), PlanFileStatus::Loaded);
    };
    const struct {
        const char* path;
        std::function<void()> before;  // while the plans are still idle
        std::function<void()> reload;
    } paths[] = {
        {"the plan list saved", openList, saveList},
        {"a reconnection", [] {}, reopenFolder},
        {"a hot-standby switch", [] {}, reopenFolder},
        {"the error path of a connection", [] {}, reopenFolder},
    };
    const auto timedPlan = [&](const char* caption, int scene, QTime time) {
        Project& p = addPlan(caption);
        p.callByTime = true;
        p.callTime = time.msecsSinceStartOfDay() / 86400000.0;
        addStep<ProjectCtrlItem>(p).setSceneId(scene);
        helper.rebuildProjectList();
    };
    const auto at = [&](QTime t) {
        clock.time = t;
        helper.doTimedCall();
        return devices.take();
    };
    const auto answerWall = [&] {
        ASSERT_EQ(devices.heldScenes.size(), 1u);
        auto done = std::move(devices.heldScenes.front());
        devices.heldScenes.pop_front();
        done(PlanDevices::SceneRecall::Recalled);
    };
    int folder = 0;
    const auto freshFolder = [&] {
        return helper.init(root.file(QStringLiteral("Config/00-00-00-%1/VXProject.dat")
                                         .arg(++folder, 2, 10, QLatin1Char('0'))));
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        {
            SCOPED_TRACE("a plan waiting behind a running one");
            ASSERT_EQ(freshFolder(), PlanFileStatus::Missing);
            clock.date = QDate(2026, 3, 2);
            timedPlan("long", 1, QTime(10, 5));
            timedPlan("next", 2, QTime(10, 5, 5));
            ASSERT_TRUE(helper.save());
            devices.holdScenes = true;
            EXPECT_TRUE(at(QTime(10, 4, 59)).isEmpty());
            path.before();
            EXPECT_EQ(at(QTime(10, 5)), linesOf({"scene 1@0"}));
            for (int s = 1; s <= 8; ++s)
                EXPECT_TRUE(at(QTime(10, 5, s)).isEmpty());
            answerWall();
            path.reload();
            devices.holdScenes = false;
            EXPECT_EQ(at(QTime(10, 5, 9)), linesOf({"scene 2@0"}));
            EXPECT_TRUE(at(QTime(10, 5, 10)).isEmpty());
        }
        {
            SCOPED_TRACE("a plan run today");
            ASSERT_EQ(freshFolder(), PlanFileStatus::Missing);
            timedPlan("ten", 10, QTime(10, 0));
            ASSERT_TRUE(helper.save());
            clock.date = QDate(2026, 3, 2);
            EXPECT_TRUE(at(QTime(9, 59, 59)).isEmpty());
            path.before();
            EXPECT_EQ(at(QTime(10, 0)), linesOf({"scene 10@0"}));
            path.reload();
            // The clock is put back over its time.
            EXPECT_TRUE(at(QTime(9, 59, 30)).isEmpty());
            EXPECT_TRUE(at(QTime(10, 0)).isEmpty());
            EXPECT_TRUE(at(QTime(10, 0, 30)).isEmpty());
            // Its next day comes as ever.
            clock.date = clock.date.addDays(1);
            EXPECT_EQ(at(QTime(10, 0, 1)), linesOf({"scene 10@0"}));
        }
    }
}

TEST_F(PlanRunnerTest, TheSearchWrapsAndSkipsPlansTheUserMayNotRun) {
    Project& a1 = addPlan("A1");
    addPlan("B");
    Project& a2 = addPlan("A2");
    Project& hidden = addPlan("A3");
    hidden.user = QStringLiteral("{Admin}");
    users->CurrentUserMode = 2;
    EXPECT_EQ(helper.findProject(QStringLiteral("A"), 1, &a1), &a1);
    EXPECT_EQ(helper.findProject(QStringLiteral("A"), 3, &a1), &a2);
    EXPECT_EQ(helper.findProject(QStringLiteral("A"), 3, &a2), &a1);  // past the hidden one
    EXPECT_EQ(helper.findProject(QStringLiteral("A"), 2, &a1), &a2);
    EXPECT_EQ(helper.findProject(QStringLiteral("a"), 1, &a1), nullptr);  // letter case counts
    EXPECT_EQ(helper.findProject(QStringLiteral("B"), 3, nullptr)->caption(), QStringLiteral("B"));
    EXPECT_EQ(helper.findProject(QString(), 1, &a1), nullptr);
}

TEST_F(PlanRunnerTest, ActionsTreeNodesStatusAndOutOfRangeSteps) {
    Project& hot = addPlan("hot");
    hot.hotKey = 0x4031;
    Project& button = addPlan("button");
    button.buttonIndex = 61;
    ProjectGroup& g = helper.root().add<ProjectGroup>();
    g.setCaption(QStringLiteral("G"));
    Project& admins = addPlan("_", &g);
    admins.setSceneId(4);
    admins.user = QStringLiteral("{Admin}");
    helper.rebuildProjectList();

    const std::vector<PlanAction> actions = helper.actionEntries();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].index, 0);
    EXPECT_EQ(actions[0].hotKey, 0x4031);
    EXPECT_FALSE(actions[0].barButton);
    EXPECT_EQ(actions[1].index, 1);
    EXPECT_TRUE(actions[1].barButton);
    EXPECT_EQ(actions[1].imageIndex, 61);

    users->CurrentUserMode = 2;
    auto nodes = helper.treeEntries(helper.root(), true);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].image, 66);
    EXPECT_EQ(nodes[1].image, 61);
    EXPECT_EQ(nodes[2].image, 1);
    EXPECT_TRUE(nodes[2].children.empty());  // the group stays, its plan is hidden
    nodes = helper.treeEntries(helper.root(), false);
    ASSERT_EQ(nodes[2].children.size(), 1u);
    EXPECT_EQ(nodes[2].children[0].text, QStringLiteral("场景4"));

    users->CurrentUserMode = 0;
    auto& bad = addStep<ProjectCtrlItem>(hot);
    bad.setSceneId(300);
    addStep<ProjectCtrlItem>(hot).setSceneId(3);
    clock.time = QTime(14, 5, 9);
    helper.callProject(hot);
    EXPECT_EQ(devices.take(), linesOf({"scene 3@0"}));
    EXPECT_EQ(devices.status.first(), QStringLiteral("[14:05:09] hot"));
    EXPECT_TRUE(devices.status.last().contains(bad.caption()));
    EXPECT_TRUE(helper.setCurrentProject(button.guid().toLower()));
    EXPECT_EQ(helper.currentGuid(), button.guid());
    EXPECT_FALSE(helper.setCurrentProject(QStringLiteral("{none}")));
    EXPECT_TRUE(helper.currentGuid().isEmpty());
}

// A plan that recalls a scene on a wall group the user may not operate is not run at all,
// whichever way it is called, and the status line says which group; one of his groups runs.
TEST_F(PlanRunnerTest, APlanOfAnotherUsersWallGroupIsNotRunAndSaysWhy) {
    Project& second = addPlan("Second");
    auto& step = addStep<ProjectCtrlItem>(second);
    step.setSceneId(3);
    step.setMonId(1);
    Project& first = addPlan("First");
    addStep<ProjectLargeScrSceneItem>(first).setSceneId(2);
    helper.rebuildProjectList();
    devices.groupMask = 2;  // wall group 2 only
    EXPECT_EQ(helper.callProject(second), CallResult::Ran);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 10000));
    EXPECT_EQ(devices.take(), linesOf({"scene 3@1"}));
    devices.status.clear();
    EXPECT_EQ(helper.callProject(first), CallResult::GroupRefused);
    EXPECT_EQ(helper.callProjectByGuid(first.guid()), CallResult::GroupRefused);
    EXPECT_TRUE(devices.take().isEmpty());
    EXPECT_FALSE(helper.isBusy());
    EXPECT_EQ(helper.currentGuid(), second.guid());
    EXPECT_EQ(devices.status.value(0), QStringLiteral("预案 First 没有运行：当前用户不能操作墙组 1。"));
}

// A plan whose scene was not recalled (the controller lacks it) or not answered is not left
// on the status line as run: the line says which scene of which plan did not come, and an
// unanswered recall says it may still take effect. The plan's other steps still run.
TEST_F(PlanRunnerTest, ASceneThatWasNotRecalledIsToldUnderThePlansCaption) {
    const struct {
        const char* plan;
        bool recalled;
        bool unanswered;
        const char16_t* told;  // nothing: only the plan's line
    } rows[] = {
        {"Morning", true, false, nullptr},
        {"Evening", false, false, u"预案 Evening 的场景 4 没有调用。"},
        {"Night", false, true,
         u"预案 Night 的场景 4：控制器没有应答，调用可能稍后仍会生效；控制器再应答时会重新读取墙上的窗口。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plan);
        devices.recalls = row.recalled;
        devices.recallsUnanswered = row.unanswered;
        clock.steady += 60 * 1000;  // the previous row's notice has had its time
        devices.status.clear();
        Project& plan = addPlan(row.plan);
        addStep<ProjectCtrlItem>(plan).setSceneId(4);
        addStep<ProjectLargeScrSceneItem>(plan).setSceneId(2);
        clock.time = QTime(8, 0, 0);
        ASSERT_EQ(helper.callProject(plan), CallResult::Ran);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 10000));
        EXPECT_EQ(devices.take(), linesOf({"scene 4@0", "wall scene 2@0"}));
        QStringList expected{QStringLiteral("[08:00:00] ") + QLatin1String(row.plan)};
        if (row.told)
            expected << QString::fromUtf16(row.told);
        EXPECT_EQ(devices.status, expected);
    }
}

// A matrix or device that does not answer a step's commands, or cannot be reached, is told
// on the status line as such, naming the step and the device, for routes, matrix scenes and
// typed lines alike: a command left unanswered may still take effect, one not sent did not;
// the plan goes on with its next step and ends.
TEST_F(PlanRunnerTest, AStepWhoseDeviceDidNotAnswerIsTold) {
    devices.addDriver(ComType::ctMatrixVga, 1);
    Project& plan = addPlan("Night");
    ProjectItem& routes = addStep<ProjectMatrixItem>(plan, linesOf({"1=2"}));
    routes.setCaption(QStringLiteral("Routes"));
    ProjectItem& lines = addStep<ProjectCustomItem>(plan, linesOf({"#a"}));
    lines.setComType(ComType::ctMatrixVga);
    lines.setCaption(QStringLiteral("Lines"));
    addStep<ProjectCtrlItem>(plan).setSceneId(3);
    clock.time = QTime(21, 0, 0);
    using Send = PlanDevices::DeviceSend;
    const struct {
        const char* what;
        Send outcome;
        const char16_t* told;  // "%1": the step; nothing when all went out
    } rows[] = {
        {"answers", Send::Done, nullptr},
        {"silent", Send::Unanswered,
         u"预案步骤 %1：设备 VGA矩阵 没有应答，命令可能没有生效，也可能稍后生效。"},
        {"unreachable", Send::NotSent, u"预案步骤 %1：命令没有发出，连接不上设备 VGA矩阵。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const bool answers = row.outcome == Send::Done;
        devices.answers = answers;
        devices.unanswered = row.outcome;
        devices.status.clear();
        devices.notices.clear();
        std::optional<QStringList> ended;
        ASSERT_EQ(helper.callProject(plan, [&](const QStringList& f) { ended = f; }),
                  CallResult::Ran);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 10000));
        // A route is recorded only when its commands went out.
        EXPECT_EQ(devices.take(),
                  answers ? linesOf({"send 1 S1>2", "status 1 1>2", "send 1 a", "scene 3@0"})
                          : linesOf({"send 1 S1>2", "send 1 a", "scene 3@0"}));
        // Both are logged under the plan's caption; the second waits until the first could
        // be read.
        const QString told = row.told ? QString::fromUtf16(row.told) : QString();
        const QStringList reasons{told.arg(QStringLiteral("Routes")),
                                  told.arg(QStringLiteral("Lines"))};
        const QStringList named{QStringLiteral("预案 Night：") + reasons[0],
                                QStringLiteral("预案 Night：") + reasons[1]};
        const QStringList shown =
            answers ? QStringList{QStringLiteral("[21:00:00] Night")}
                    : QStringList{QStringLiteral("[21:00:00] Night"), named[0]};
        EXPECT_EQ(devices.status, shown);
        EXPECT_EQ(devices.notices, answers ? QStringList{} : named);
        // Whoever ran the plan hears each reason once.
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, answers ? QStringList{} : reasons);
        // The notices' hold passes before the next run, the wall clock staying.
        for (int i = 0; i < 3; ++i) {
            clock.steady += ProjectHelper::kNoticeHoldMs;
            helper.tick(false);
        }
    }
}

// Every kind of step that drives a device tells a device that did not take its commands or
// its source (device commands left unanswered as possibly still taking effect), and the plan
// still ends; with the devices taking them nothing is told. One plan of one step per kind.
TEST_F(PlanRunnerTest, EveryDeviceStepKindTellsADeviceThatDidNotTakeIt) {
    devices.addInput(9).decoder = true;
    devices.inputs.back().netDecoderKind = true;
    devices.addInput(10).strmMediaMapped = true;
    devices.addInput(11).vnc = true;
    devices.sources = {QStringLiteral("CAM1")};
    devices.clients[QStringLiteral("PC1")] = QStringLiteral("{PC-1}");
    devices.addDriver(ComType::ctMatrixVga, 1);
    devices.addDriver(ComType::ctMatrixDVI, 8);
    const struct {
        const char* what;
        std::function<void(Project&)> step;
        const char* sent;  // what the devices were asked for
        bool commands = false;  // device commands: a device that answers them left one
    } kinds[] = {
        {"matrix routes", [this](Project& p) { addStep<ProjectMatrixItem>(p, linesOf({"1=2"})); },
         "send 1 S1>2", true},
        {"matrix scene",
         [this](Project& p) {
             auto& s = addStep<ProjectMatrixGroupItem>(p);
             s.setComType(ComType::ctMatrixDVI);
             s.setSceneId(7);
         },
         "send 5 R7", true},
        {"matrix lines",
         [this](Project& p) {
             addStep<ProjectCustomItem>(p, linesOf({"#a"})).setComType(ComType::ctMatrixVga);
         },
         "send 1 a", true},
        {"display wall lines",
         [this](Project& p) { addStep<ProjectCustomItem>(p, linesOf({"#on"})); }, "wall 12 #on"},
        {"display wall scene",
         [this](Project& p) { addStep<ProjectLargeScrSceneItem>(p).setSceneId(3); },
         "wall scene 3@0"},
        {"decoder mode",
         [this](Project& p) { addStep<ProjectDecoderModeItem>(p, linesOf({"9,4"})); },
         "mode 9=4"},
        {"decoder source",
         [this](Project& p) { addStep<ProjectDecoderItem>(p, linesOf({"CAM1,9,1"})); },
         "source CAM1>9.1"},
        {"stream server source",
         [this](Project& p) { addStep<ProjectDecoderItem>(p, linesOf({"CAM1,10,1"})); },
         "stream CAM1>10.1"},
        {"screen capture",
         [this](Project& p) { addStep<ProjectVNCItem>(p, linesOf({"PC1,11,0"})); },
         "capture {PC-1}>11.0"},
    };
    clock.time = QTime(7, 0, 0);
    const QString notTaken = QStringLiteral("预案步骤的设备没有应答，命令没有全部生效。");
    for (const auto& k : kinds) {
        Project& plan = addPlan(k.what);
        k.step(plan);
        // A device that left commands unanswered is named with its step.
        const ProjectItem& step = *plan.items().front();
        const QString noAnswer = stepNoAnswerText(step.shownCaption(), comTypeToStr(step.comType()));
        EXPECT_TRUE(noAnswer.contains(step.shownCaption()) &&
                    noAnswer.contains(comTypeToStr(step.comType())));
        const QString unanswered =
            planStepNoticeText(plan.shownCaption(), k.commands ? noAnswer : notTaken);
        for (const bool answers : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (answers ? " taken" : " not taken"));
            devices.answers = answers;
            devices.status.clear();
            devices.notices.clear();
            const QString run = helper.projectStatusText(plan);  // "[time] caption"
            ASSERT_EQ(helper.callProject(plan), CallResult::Ran);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 10000));
            EXPECT_TRUE(devices.take().contains(QString::fromUtf8(k.sent)));
            const QStringList expected = answers ? QStringList{run} : QStringList{run, unanswered};
            EXPECT_EQ(devices.status, expected);
            const QStringList logged = answers ? QStringList() : QStringList{unanswered};
            EXPECT_EQ(devices.notices, logged);
            // The notice's hold passes before the next plan.
            clock.advance(ProjectHelper::kNoticeHoldMs);
            helper.tick(false);
        }
    }
}

// Display-wall lines the wall's link queued but did not send (a TCP wall refusing the
// connection, a serial line gone) are told as not taken, as lines it could not queue are.
TEST_F(PlanRunnerTest, DisplayWallLinesQueuedButNotSentAreTold) {
    clock.time = QTime(7, 0, 0);
    Project& plan = addPlan("walls");
    addStep<ProjectCustomItem>(plan, linesOf({"#on"}));
    const QString unanswered = planStepNoticeText(
        plan.shownCaption(), QStringLiteral("预案步骤的设备没有应答，命令没有全部生效。"));
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent" : "queued, not sent");
        devices.answers = true;
        devices.wallLinesSent = sent;
        devices.notices.clear();
        ASSERT_EQ(helper.callProject(plan), CallResult::Ran);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 10000));
        EXPECT_TRUE(devices.take().contains(QStringLiteral("wall 12 #on")));
        EXPECT_EQ(devices.notices, sent ? QStringList() : QStringList{unanswered});
        clock.advance(ProjectHelper::kNoticeHoldMs);
        helper.tick(false);
    }
    devices.wallLinesSent = true;
}

// Four plans due at one time, one refused to the user and the others' scenes not recalled:
// every notice goes to the operation log, and each stays on the status line for its hold time
// before the next one, the plans' own status coming back after the last.
TEST_F(PlanRunnerTest, PlanNoticesAreLoggedAndEachStaysReadableBeforeTheNext) {
    const auto timedPlan = [&](const char* caption, int scene) -> Project& {
        Project& p = addPlan(caption);
        p.callByTime = true;
        p.callTime = 10.0 / 24;
        addStep<ProjectCtrlItem>(p).setSceneId(scene);
        return p;
    };
    timedPlan("one", 1);
    timedPlan("two", 2).user = QStringLiteral("{Admin}");
    timedPlan("three", 3);
    timedPlan("four", 4);
    helper.rebuildProjectList();
    users->CurrentUser = QStringLiteral("Operator");
    users->CurrentUserMode = 2;
    devices.recalls = false;
    clock.time = QTime(9, 59, 59);
    helper.tick(false);
    clock.advance(1000);
    helper.tick(false);
    const QStringList told{sceneNotRecalledText(QStringLiteral("one"), 1),
                           planRefusedText(QStringLiteral("two")),
                           sceneNotRecalledText(QStringLiteral("three"), 3),
                           sceneNotRecalledText(QStringLiteral("four"), 4)};
    EXPECT_EQ(devices.notices, told);
    // What the status line shows, second by second, as runs of one text.
    QStringList shown;
    std::vector<qint64> heldMs;
    for (int second = 0; second < 60; ++second) {
        const QString now = devices.status.last();
        if (shown.isEmpty() || shown.last() != now) {
            shown << now;
            heldMs.push_back(0);
        }
        heldMs.back() += 1000;
        clock.advance(1000);
        helper.tick(false);
    }
    EXPECT_EQ(shown, told + QStringList{QStringLiteral("[10:00:00] four")});
    for (size_t i = 0; i < size_t(told.size()) && i < heldMs.size(); ++i)
        EXPECT_GE(heldMs[i], ProjectHelper::kNoticeHoldMs) << told[qsizetype(i)].toStdString();
    EXPECT_EQ(devices.notices, told);
    users->CurrentUser = QStringLiteral("admin");
    users->CurrentUserMode = 0;
}

// Whoever runs a plan hears how it ended once its last step went out: with the notices of
// the steps that failed, or none; a plan that did not run never ends.
TEST_F(PlanRunnerTest, APlanEndsWithTheReasonsOfItsFailedSteps) {
    Project& plan = addPlan("P6");
    addStep<ProjectCtrlItem>(plan).setSceneId(6);
    addStep<ProjectLargeScrSceneItem>(plan).setSceneId(2);
    devices.holdScenes = true;
    for (const bool recalled : {true, false}) {
        SCOPED_TRACE(recalled ? "recalled" : "not recalled");
        std::optional<QStringList> ended;
        ASSERT_EQ(helper.callProject(plan, [&](const QStringList& f) { ended = f; }),
                  CallResult::Ran);
        EXPECT_FALSE(ended.has_value());  // the wall has not answered yet
        ASSERT_EQ(devices.heldScenes.size(), 1u);
        auto answer = std::move(devices.heldScenes.front());
        devices.heldScenes.pop_front();
        answer(recalled ? PlanDevices::SceneRecall::Recalled
                        : PlanDevices::SceneRecall::NotRecalled);
        ASSERT_TRUE(ended.has_value());
        const QStringList failures =
            recalled ? QStringList{} : QStringList{sceneNotRecalledText(QStringLiteral("P6"), 6)};
        EXPECT_EQ(*ended, failures);
    }
    // Busy or refused: no end to hear of.
    int ends = 0;
    ASSERT_EQ(helper.callProject(plan), CallResult::Ran);
    EXPECT_EQ(helper.callProject(plan, [&](const QStringList&) { ++ends; }), CallResult::Busy);
    devices.heldScenes.front()(PlanDevices::SceneRecall::Recalled);
    devices.heldScenes.clear();
    plan.user = QStringLiteral("{Admin}");
    users->CurrentUser = QStringLiteral("Operator");
    users->CurrentUserMode = 2;
    EXPECT_EQ(helper.callProject(plan, [&](const QStringList&) { ++ends; }), CallResult::Refused);
    EXPECT_EQ(ends, 0);
    users->CurrentUser = QStringLiteral("admin");
    users->CurrentUserMode = 0;
}

// Two plans close together, the controller silent: the first recalls a scene and hands a
// decoder a source that answers only after the first ended and the second, run by hand, is
// under way; the second's routes cannot be sent. Each notice names the plan whose step failed
// in the operation log (the rows of two plans are otherwise alike), and the second's caller
// hears only its own step's reason.
TEST_F(PlanRunnerTest, ANoticeNamesThePlanItCameFromAlsoWhenItComesDuringTheNext) {
    devices.addInput(9).decoder = true;
    devices.inputs.back().netDecoderKind = true;
    devices.sources = {QStringLiteral("CAM1")};
    devices.addDriver(ComType::ctMatrixVga, 1);
    Project& first = addPlan("first");
    first.callByTime = true;
    first.callTime = QTime(10, 5, 0).msecsSinceStartOfDay() / 86400000.0;
    addStep<ProjectCtrlItem>(first).setSceneId(9);
    addStep<ProjectDecoderItem>(first, linesOf({"CAM1,9,1"}));
    Project& second = addPlan("second");
    addStep<ProjectMatrixItem>(second, linesOf({"1=1"}));
    devices.recalls = false;
    devices.recallsUnanswered = true;
    devices.holdOutcomes = true;
    devices.answers = false;
    devices.unanswered = PlanDevices::DeviceSend::NotSent;
    devices.later = true;
    clock.time = QTime(10, 4, 59);
    helper.tick(false);
    clock.advance(1000);
    helper.tick(false);
    EXPECT_EQ(devices.take(), linesOf({"scene 9@0", "source CAM1>9.1"}));
    ASSERT_FALSE(helper.isBusy());
    clock.advance(5000);
    std::optional<QStringList> ended;
    ASSERT_EQ(helper.callProject(second, [&](const QStringList& f) { ended = f; }),
              CallResult::Ran);
    ASSERT_EQ(devices.heldOutcomes.size(), 1u);
    devices.heldOutcomes.front()();  // the first plan's decoder did not take its source
    ASSERT_TRUE(devices.releaseOne());  // the second plan's routes were not sent
    EXPECT_FALSE(helper.isBusy());
    const QString notSent = stepNotSentText(second.items().front()->shownCaption(),
                                            comTypeToStr(ComType::ctMatrixVga));
    EXPECT_EQ(devices.notices,
              (QStringList{sceneUnansweredText(QStringLiteral("first"), 9),
                           QStringLiteral("预案 first：预案步骤的设备没有应答，命令没有全部生效。"),
                           QStringLiteral("预案 second：") + notSent}));
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, QStringList{notSent});
}

TEST(PlanCommandLines, EditorsRefuseLinesThatAreNeitherTextNorWholeBytes) {
    const struct {
        const char* line;
        bool ok;
    } cases[] = {
        {"#<call,2>", true}, {"AA 55 01", true}, {"aa55,01", true}, {" AA55 ", true}, {"#", false},
        {"AA 5", false},     {"A A", false},     {"0x55", false},   {"GG", false},    {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidCommandLine(QString::fromUtf8(c.line)), c.ok) << c.line;
}

TEST_F(PlanRunnerTest, TheSecondTimerDrivesMatrixCyclingDailyCallsAndPlanCyclingInOrder) {
    devices.addDriver(ComType::ctMatrixVga, 1);
    helper.root().callInterval = 20.0 / (24 * 60 * 60);
    Project& a = addPlan("A");
    a.callByCycle = true;
    addStep<ProjectCtrlItem>(a).setSceneId(1);
    auto& cycle = addStep<ProjectMatrixCycleItem>(a);
    cycle.group().autoMode = false;
    MatrixCycleItem& item = cycle.group().group.add();
    item.enabled = true;
    item.output = 9;
    item.interval = 10.0 / (24 * 60 * 60);
    item.setInputs(QStringLiteral("1,2"));
    Project& b = addPlan("B");
    b.callByCycle = true;
    addStep<ProjectCtrlItem>(b).setSceneId(2);
    Project& c = addPlan("C");
    c.callByTime = true;
    c.callTime = (8.0 + 30.0 / 3600) / 24;  // 08:00:30
    addStep<ProjectCtrlItem>(c).setSceneId(3);

    clock.time = QTime(8, 0);
    helper.callProject(a);
    devices.take();
    QStringList seen;
    for (int second = 1; second <= 60; ++second) {
        clock.advance(1000);
        helper.tick(true);
        for (const QString& line : devices.take()) {
            if (!line.startsWith(QLatin1String("status")))
                seen << QStringLiteral("%1 %2").arg(second).arg(line);
        }
    }
    EXPECT_EQ(seen, linesOf({
                        "1 send 1 S1>9",   // A's matrix cycling, at once
                        "11 send 1 S2>9",  // after its ten seconds
                        "20 scene 2@0",    // twenty seconds after A: B
                        "30 scene 3@0",    // C's daily time
                        "50 scene 1@0",    // twenty seconds after C: back to A
                        "51 send 1 S1>9",  // A's cycling again (its dwell long over)
                    }));
}

// Every kind of plan step the registry knows, on every link it may address, acts on the wall
// groups its kind says: a controller or display-wall scene on its group; a command line for a
// display wall on the wall's group; a controller's line on the wall it names (the first when
// it names none), the batch brackets on none, any other controller line on every group the
// controller has; matrix, decoder and screen-capture steps on none. On every path that runs a
// plan, a user who may not operate one of those groups runs nothing of the plan and is told
// which group; one who may runs it.
TEST_F(PlanRunnerTest, EveryStepKindOnEveryPathObeysTheUsersWallGroups) {
    devices.addInput(9).decoder = true;
    devices.inputs.back().netDecoderKind = true;
    devices.addInput(11).vnc = true;
    devices.sources = {QStringLiteral("CAM1")};
    devices.clients[QStringLiteral("PC1")] = QStringLiteral("{PC-1}");
    for (int k = 1; k <= 11; ++k)
        devices.addDriver(ComType(k), 1);
    devices.presentGroups = 0b0011;  // a controller with two wall groups

    struct StepCase {
        QString what;
        std::function<void(Project&)> add;
        int groups;  // bit g: wall group g
    };
    std::vector<StepCase> cases;
    const auto controllerLines = [](QStringList lines) {
        return [lines](Project& plan) {
            auto& s = plan.add<ProjectCustomItem>();
            s.setComType(ComType::ctCtrl);
            s.setCmds(lines);
        };
    };
    // The wall group of each display wall's link, as the links are laid out.
    const std::map<ComType, int> wallLinks{
        {ComType::ctLargeScr, 0},  {ComType::ctLargeLeft, 0}, {ComType::ctLargeRight, 0},
        {ComType::ctLargeTop, 0},  {ComType::ctLargeBottom, 0}, {ComType::ctLargeScr2, 1},
        {ComType::ctLargeScr3, 2}, {ComType::ctLargeScr4, 3},
    };
    for (const QString& className : projectItemClassNames()) {
        const std::unique_ptr<ProjectItem> sample = createProjectItem(className);
        ASSERT_TRUE(sample) << className.toStdString();
        const StepKind kind = sample->kind();
        if (kind == StepKind::Plan || kind == StepKind::Group)
            continue;
        std::vector<ComType> links;
        for (int k = 0; k < kComTypeCount; ++k) {
            if ((sample->comTypes() & (1u << k)) != 0)
                links.push_back(ComType(k));
        }
        if (links.empty())
            links.push_back(sample->comType());
        for (const ComType link : links) {
            for (const int target : {0, 1}) {
                const QString what = className + u' ' + comTypeToStr(link) +
                                     QStringLiteral(" aimed at wall group %1").arg(target + 1);
                const auto step = [kind, link](Project& plan) -> ProjectItem& {
                    ProjectItem& s = plan.append(createProjectItem(kind));
                    s.setComType(link);
                    return s;
                };
                switch (kind) {
                    case StepKind::Ctrl:
                    case StepKind::LargeScrScene:
                        cases.push_back({what, [step, target](Project& p) {
                                             ProjectItem& s = step(p);
                                             s.setSceneId(3);
                                             s.setMonId(target);
                                         },
                                         1 << target});
                        break;
                    case StepKind::DecoderMode:
                        cases.push_back({what, [step](Project& p) { step(p).setCmds({"9,1"}); }, 0});
                        break;
                    case StepKind::Decoder:
                        cases.push_back(
                            {what, [step](Project& p) { step(p).setCmds({"CAM1,9,0"}); }, 0});
                        break;
                    case StepKind::VNC:
                        cases.push_back(
                            {what, [step](Project& p) { step(p).setCmds({"PC1,11,0"}); }, 0});
                        break;
                    case StepKind::MatrixCycle:
                        cases.push_back({what, [step](Project& p) { step(p); }, 0});
                        break;
                    case StepKind::Matrix:
                        cases.push_back({what, [step](Project& p) { step(p).setCmds({"3=1"}); }, 0});
                        break;
                    case StepKind::MatrixGroup:
                    case StepKind::MatrixCycleGroup:
                        // The monitor column of a cycle group is the switcher's output.
                        cases.push_back({what, [step, target](Project& p) {
                                             ProjectItem& s = step(p);
                                             s.setSceneId(1);
                                             s.setMonId(target + 1);
                                         },
                                         0});
                        break;
                    case StepKind::Custom:
                        if (link == ComType::ctCtrl) {
                            cases.push_back(
                                {what,
                                 controllerLines({QStringLiteral("#<open,9,3,0,0,0,960,540,%1>")
                                                      .arg(target + 1)}),
                                 1 << target});
                        } else if (const auto wall = wallLinks.find(link); wall != wallLinks.end()) {
                            cases.push_back(
                                {what, [step](Project& p) { step(p).setCmds({"#PWON"}); },
                                 1 << wall->second});
                        } else {
                            cases.push_back({what, [step](Project& p) { step(p).setCmds({"AA 55"}); },
                                             0});
                        }
                        break;
                    case StepKind::Plan:
                    case StepKind::Group:
                        break;
                }
            }
        }
    }
    // The controller's own lines, by what they name.
    cases.push_back({QStringLiteral("a window line naming no group"),
                     controllerLines({QStringLiteral("#<shut,9>")}), 0b01});
    cases.push_back({QStringLiteral("a scene recalled on device group 2"),
                     controllerLines({QStringLiteral("#<call,4,2>")}), 0b10});
    cases.push_back({QStringLiteral("the batch brackets around a window of group 2"),
                     controllerLines({QStringLiteral("#<PRSW>"),
                                      QStringLiteral("#<sall,2>"), QStringLiteral("#<ENSW>")}),
                     0b10});
    cases.push_back({QStringLiteral("a line for the controller as a whole"),
                     controllerLines({QStringLiteral("#<rinp,1>")}), 0b11});
    cases.push_back({QStringLiteral("a line in bytes"), controllerLines({QStringLiteral("3C 3E")}),
                     0b11});
    cases.push_back({QStringLiteral("a disabled step on group 1"),
                     [](Project& p) {
                         auto& s = p.add<ProjectCtrlItem>();
                         s.setSceneId(3);
                         s.setEnabled(false);
                     },
                     0});

    enum class Path { Operator, Number, Guid, Daily, Cycling };
    const std::pair<Path, const char*> paths[] = {
        {Path::Operator, "the tree, a hot key or a bar button"},
        {Path::Number, "a plan's number: its action, the remote service, the web page"},
        {Path::Guid, "alarm linkage or a picture map"},
        {Path::Daily, "the daily call"},
        {Path::Cycling, "plan cycling"},
    };
    const struct {
        const char* who;
        int mask;
    } users[] = {{"a user of every group", 0xF}, {"a user of wall group 2", 0b0010}};
    const auto firstGroupRefusedOf = [](int groups, int mask) {
        for (int g = 0; g < 4; ++g) {
            if ((groups & ~mask & (1 << g)) != 0)
                return g;
        }
        return -1;
    };

    // Cycling goes on from the current plan to the next one, after the shortest dwell.
    Project& before = addPlan("Before");
    helper.root().callInterval = 0;
    for (const StepCase& c : cases) {
        for (const auto& user : users) {
            for (const auto& [path, pathName] : paths) {
                SCOPED_TRACE(c.what.toStdString() + ", " + user.who + ", " + pathName);
                devices.groupMask = user.mask;
                Project& plan = addPlan("Under test");
                c.add(plan);
                plan.callByCycle = path == Path::Cycling;
                plan.callByTime = path == Path::Daily;
                plan.callTime = (clock.time.msecsSinceStartOfDay() + 5000) / 86400000.0;
                helper.rebuildProjectList();
                EXPECT_EQ(plan.wallGroups(devices.presentGroups), c.groups);
                EXPECT_EQ(helper.mayCall(plan), (c.groups & ~user.mask) == 0);
                devices.take();
                devices.notices.clear();
                helper.setCurrentProject(path == Path::Cycling ? before.guid() : QString());
                std::optional<CallResult> result;
                switch (path) {
                    case Path::Operator:
                        result = helper.callByOperator(plan);
                        break;
                    case Path::Number:
                        result = helper.callProjectAt(helper.indexOf(&plan));
                        break;
                    case Path::Guid:
                        result = helper.callProjectByGuid(plan.guid());
                        break;
                    case Path::Daily:
                        helper.doTimedCall();  // notes the time
                        clock.advance(10000);
                        helper.doTimedCall();
                        break;
                    case Path::Cycling:
                        clock.advance(6000);  // past the dwell after the last plan
                        helper.doProjectCycle();
                        break;
                }
                ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 10000));
                const int refused = firstGroupRefusedOf(c.groups, user.mask);
                if (refused < 0) {
                    if (result) {
                        EXPECT_EQ(*result, CallResult::Ran);
                    }
                    EXPECT_EQ(helper.currentGuid(), plan.guid());
                } else {
                    if (result) {
                        EXPECT_EQ(*result, CallResult::GroupRefused);
                    }
                    EXPECT_TRUE(devices.take().isEmpty());
                    EXPECT_NE(helper.currentGuid(), plan.guid());
                    // Cycling passes over a plan the user may not run, without a word.
                    if (path != Path::Cycling) {
                        EXPECT_EQ(devices.notices.value(0),
                                  planGroupRefusedText(plan.shownCaption(), refused + 1));
                    }
                }
                helper.root().remove(&plan);
                helper.rebuildProjectList();
                clock.advance(11000);  // the notice told had its time
            }
        }
    }
}

// A user switch takes the notices told to the user before off the status line (the log keeps
// them), and a current plan the new user may not run is current no more, so its matrix
// cycling ends; one he may run stays current.
TEST_F(PlanRunnerTest, AUserSwitchTakesTheNoticesAndAPlanTheNewUserMayNotRunAlong) {
    devices.addDriver(ComType::ctMatrixVga, 1);
    Project& own = addPlan("Wall 1 cycling");
    auto& cycle = addStep<ProjectMatrixCycleItem>(own);
    cycle.setComType(ComType::ctMatrixVga);
    auto& scene = addStep<ProjectCtrlItem>(own);
    scene.setSceneId(3);
    Project& far = addPlan("Wall 3");
    auto& farScene = addStep<ProjectCtrlItem>(far);
    farScene.setSceneId(4);
    farScene.setMonId(2);
    helper.rebuildProjectList();
    devices.groupMask = 0b0011;
    ASSERT_EQ(helper.callProject(own), CallResult::Ran);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 10000));
    EXPECT_EQ(helper.callProject(far), CallResult::GroupRefused);
    const QString notice = planGroupRefusedText(QStringLiteral("Wall 3"), 3);
    EXPECT_EQ(devices.status.last(), notice);
    const qsizetype logged = devices.notices.size();

    // A user of wall groups 1 and 2 again: the plan stays current, the notice goes.
    helper.userSwitched();
    EXPECT_EQ(devices.status.last(), QString());
    EXPECT_EQ(devices.notices.size(), logged);
    EXPECT_EQ(helper.currentGuid(), own.guid());
    clock.advance(60000);
    helper.tick(false);
    EXPECT_EQ(devices.status.last(), QString());  // no notice waits to come back

    // A user of wall group 2 only: the plan of wall group 1 is current no more.
    devices.groupMask = 0b0010;
    helper.userSwitched();
    EXPECT_TRUE(helper.currentGuid().isEmpty());
}
