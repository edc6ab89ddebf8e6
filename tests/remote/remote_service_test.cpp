#include "fake_console.h"
#include "remote/remote_service.h"
#include "remote/remote_texts.h"
#include "remote/web_page.h"
#include "testsupport/user_kinds.h"
#include "foundation/lang/lang_mgr.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <map>

namespace vx::remote {
namespace {

using test::FakeConsole;

class RemoteServiceTest : public ::testing::Test {
protected:
    // A call of an operation with integer and text arguments in parameter order (outs skipped).
    static SoapCall soapCall(Op op, const std::vector<SoapValue>& ins) {
        SoapCall c;
        c.spec = &operationSpec(op);
        size_t next = 0;
        for (const ParamSpec& p : c.spec->params) {
            c.args.push_back(p.dir == ParamDir::Out || next >= ins.size() ? SoapValue{}
                                                                           : ins[next++]);
        }
        return c;
    }
    SoapAnswer call(Op op, std::vector<SoapValue> ins, const QString& user = QStringLiteral("Admin")) {
        return service.call(soapCall(op, ins), user);
    }
    // Arguments that make each state-changing operation go on a console that lets it.
    static const std::map<Op, std::vector<SoapValue>>& goingArgs() {
        static const std::map<Op, std::vector<SoapValue>> args = {
            {Op::SetControllerInputName, {n(1), s("x")}},
            {Op::CreateWindow, {n(0), n(1), n(0), n(0), n(0), n(10), n(10)}},
            {Op::CloseWindow, {n(1)}},
            {Op::CloseAllWindows, {}},
            {Op::SetWindowInput, {n(1), n(2), n(0)}},
            {Op::SetWindowPos, {n(1), n(0), n(0), n(10), n(10)}},
            {Op::SetWindowZOrder, {n(1), n(2)}},
            {Op::SwitchDecorderSourceToInput, {s("S1"), n(9), n(1)}},
            {Op::RecallScene, {n(3)}},
            {Op::RecallSceneEx, {n(3)}},
            {Op::SaveScene, {n(4), s("x")}},
            {Op::RecallProject, {n(0)}},
            {Op::OpenLargeScreen, {}},
            {Op::CloseLargeScreen, {}},
            {Op::RecallLargeScreen, {n(3)}},
            {Op::SetCurrentGroup, {n(2)}},
        };
        return args;
    }
    // The "return" element's text of an answer.
    static QString result(const SoapAnswer& a) {
        const qsizetype at = a.body.indexOf("<return");
        const qsizetype from = a.body.indexOf('>', at) + 1;
        return QString::fromUtf8(a.body.mid(from, a.body.indexOf("</return>") - from));
    }
    static SoapValue n(int v) { return SoapValue::ofInt(v); }
    static SoapValue s(const char* v) { return SoapValue::ofString(QString::fromUtf8(v)); }

    // An edition with group rights: the accounts' group limits count.
    const vx::test::WithGroupRights groupRights{true};
    FakeConsole console;
    RemoteService service{&console};
};

TEST_F(RemoteServiceTest, CurrentGroupCountsFromOneAndLastsAcrossCalls) {
    EXPECT_EQ(result(call(Op::SetCurrentGroup, {n(1)})), QStringLiteral("true"));
    EXPECT_EQ(result(call(Op::GetCurrentGroup, {})), QStringLiteral("0"));
    EXPECT_EQ(result(call(Op::SetCurrentGroup, {n(2)})), QStringLiteral("true"));
    // The next calls of the same service act on group 1.
    EXPECT_EQ(result(call(Op::GetCurrentGroup, {})), QStringLiteral("1"));
    call(Op::RecallScene, {n(3)});
    call(Op::CloseAllWindows, {});
    EXPECT_EQ(console.calls, QStringList({"recall 3 group 1", "close all 1"}));
    // Groups that are not valid or out of range leave it.
    for (int g : {0, 3, 5, -1, 257}) {
        EXPECT_EQ(result(call(Op::SetCurrentGroup, {n(g)})), QStringLiteral("false")) << g;
        EXPECT_EQ(result(call(Op::IsValidGroup, {n(g)})), QStringLiteral("false")) << g;
    }
    EXPECT_EQ(service.currentGroup(), 1);
}

// A window call changes the console at once and answers true only once the controller took
// its commands: at once when the console knows it then, else when they ended.
TEST_F(RemoteServiceTest, WindowCallsAnswerTrueOnlyForWhatTheControllerTook) {
    const std::vector<SoapValue> create{n(0), n(1), n(0), n(0), n(0), n(10), n(10)};
    console.commandsTaken = false;
    EXPECT_EQ(result(call(Op::CreateWindow, create)), QStringLiteral("false"));
    console.commandsTaken = std::nullopt;  // not known at once: not claimed
    EXPECT_EQ(result(call(Op::CloseAllWindows, {})), QStringLiteral("false"));
    EXPECT_EQ(console.calls.size(), 2);

    // Started, the answer waits for the commands' end and carries the id used.
    for (const bool taken : {true, false}) {
        SoapCall c;
        c.spec = &operationSpec(Op::CreateWindow);
        c.args = create;
        std::optional<bool> outcome;
        EXPECT_FALSE(service.start(c, QStringLiteral("Admin"), [&](bool ok) { outcome = ok; }));
        ASSERT_TRUE(console.commandsEnd);
        EXPECT_FALSE(outcome);
        std::exchange(console.commandsEnd, nullptr)(taken);
        ASSERT_EQ(outcome, taken);
        const SoapAnswer a = service.finish(c, *outcome);
        EXPECT_EQ(result(a), QLatin1String(taken ? "true" : "false"));
        const QRegularExpression id(QStringLiteral("<AWndId[^>]*>%1</AWndId>").arg(console.wnds.back().id));
        EXPECT_TRUE(id.match(QString::fromUtf8(a.body)).hasMatch()) << a.body.constData();
    }
    // A window call refused by the console answers at once, without waiting.
    SoapCall none;
    none.spec = &operationSpec(Op::CloseWindow);
    none.args = {n(999)};
    const std::optional<SoapAnswer> refused =
        service.start(none, QStringLiteral("Admin"), [](bool) { ADD_FAILURE(); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(result(*refused), QStringLiteral("false"));
}

// Until the console reaches its wall (connected, or in demo mode: the first-start question is
// open meanwhile) every window call changes nothing, called or started, and says why (as a
// scene recall or save does); the reads still answer.
TEST_F(RemoteServiceTest, WindowCallsBeforeTheWallIsReachedSayWhyAndChangeNothing) {
    console.ready = false;
    const QByteArray why = remoteText("SRemoteWallNotReached").toUtf8();
    for (const auto& [op, ins] : goingArgs()) {
        if (!RemoteService::changesWindows(op))
            continue;
        SCOPED_TRACE(operationSpec(op).name);
        const SoapAnswer called = call(op, ins);
        EXPECT_TRUE(called.body.contains(why)) << called.body.constData();
        SoapCall sc = soapCall(op, ins);
        const std::optional<SoapAnswer> started =
            service.start(sc, QStringLiteral("Admin"), [](bool) { ADD_FAILURE(); });
        ASSERT_TRUE(started);
        EXPECT_TRUE(started->body.contains(why)) << started->body.constData();
    }
    EXPECT_TRUE(console.calls.isEmpty()) << console.calls.join(u'\n').toStdString();
    EXPECT_EQ(result(call(Op::GetWindowCount, {})), QStringLiteral("2"));

    console.ready = true;
    EXPECT_EQ(result(call(Op::CloseWindow, {n(1)})), QStringLiteral("true"));
    EXPECT_EQ(console.calls, QStringList{"close 1"});
}

TEST_F(RemoteServiceTest, SceneIdsOutsideOneTo255AreRefusedNotWrapped) {
    for (int id : {0, 256, 257, -1, 512}) {
        EXPECT_EQ(result(call(Op::RecallScene, {n(id)})), QStringLiteral("false")) << id;
        EXPECT_EQ(result(call(Op::SaveScene, {n(id), s("x")})), QStringLiteral("false")) << id;
        EXPECT_EQ(result(call(Op::RecallLargeScreen, {n(id)})), QStringLiteral("false")) << id;
    }
    EXPECT_TRUE(console.calls.isEmpty()) << console.calls.join(u';').toStdString();
    EXPECT_EQ(result(call(Op::RecallScene, {n(255)})), QStringLiteral("true"));
}

TEST_F(RemoteServiceTest, ABusyRecallAndAPlanBehindAnotherSayWhy) {
    console.busy = true;
    const SoapAnswer recall = call(Op::RecallScene, {n(3)});
    EXPECT_TRUE(recall.fault);
    EXPECT_TRUE(recall.body.contains(
        remoteText("SRemoteSceneBusy").replace(QStringLiteral("%d"), QStringLiteral("3")).toUtf8()))
        << recall.body.constData();
    const SoapAnswer plan = call(Op::RecallProject, {n(0)});
    EXPECT_TRUE(plan.fault);
    EXPECT_TRUE(plan.body.contains(remoteText("SRemotePlanBusy").toUtf8())) << plan.body.constData();
}

// A state-changing call the console refuses answers a fault that says why, never a bare
// false: every such operation of the service, on a group without a display wall, on a wall
// that neither switches power nor keeps scenes, while another plan runs, and while the
// console (a recall or the connection) or the display wall is busy; called, or started as
// the HTTP side starts it. The answers of the calls that go keep their type.
TEST_F(RemoteServiceTest, EveryRefusedCallSaysWhy) {
    const QString group2 = QStringLiteral("%d");
    // The scene the going arguments name.
    const auto ofScene = [](const char* name, Op op) {
        return remoteText(name).replace(QStringLiteral("%d"),
                                        QString::number(goingArgs().at(op)[0].i));
    };
    const struct {
        const char* what;
        std::function<void(FakeConsole&)> set;
        std::map<Op, QString> reasons;  // the refusals expected; every other call goes
    } situations[] = {
        {"the current group has no display wall",
         [](FakeConsole& c) { c.displayWalls = c.poweredWalls = c.sceneWalls = 1; },
         {{Op::OpenLargeScreen, remoteText("SRemoteNoDisplayWall")},
          {Op::CloseLargeScreen, remoteText("SRemoteNoDisplayWall")},
          {Op::RecallLargeScreen, remoteText("SRemoteNoDisplayWall")}}},
        {"the display wall neither switches power nor keeps scenes",
         [](FakeConsole& c) { c.poweredWalls = c.sceneWalls = 0; },
         {{Op::OpenLargeScreen, remoteText("SRemoteWallNoPower")},
          {Op::CloseLargeScreen, remoteText("SRemoteWallNoPower")},
          {Op::RecallLargeScreen, remoteText("SRemoteWallNoScenes")}}},
        {"another plan runs", [](FakeConsole& c) { c.planBusy = true; },
         {{Op::RecallProject, remoteText("SRemotePlanBusy")}}},
        {"a recall or the connection holds the console", [](FakeConsole& c) { c.busy = true; },
         {{Op::RecallScene, ofScene("SRemoteSceneBusy", Op::RecallScene)},
          {Op::RecallSceneEx, ofScene("SRemoteSceneBusy", Op::RecallSceneEx)},
          {Op::SaveScene, ofScene("SRemoteSceneSaveBusy", Op::SaveScene)},
          {Op::RecallProject, remoteText("SRemotePlanBusy")}}},
        {"the display wall is busy with an earlier command",
         [](FakeConsole& c) { c.busyWalls = 15; },
         {{Op::OpenLargeScreen, remoteText("SRemoteWallBusy")},
          {Op::CloseLargeScreen, remoteText("SRemoteWallBusy")}}},
    };
    for (const auto& situation : situations) {
        for (const OperationSpec& spec : operations()) {
            if (!spec.changesState)
                continue;
            SCOPED_TRACE(std::string(situation.what) + ": " + spec.name);
            const auto args = goingArgs().find(spec.op);
            ASSERT_NE(args, goingArgs().end()) << "no going arguments for this operation";
            FakeConsole fresh;
            situation.set(fresh);
            RemoteService svc(&fresh);
            // The calls act on the second group.
            ASSERT_FALSE(svc.call(soapCall(Op::SetCurrentGroup, {n(2)}), QStringLiteral("Admin")).fault);
            fresh.calls.clear();
            const SoapAnswer a = svc.call(soapCall(spec.op, args->second), QStringLiteral("Admin"));
            const auto reason = situation.reasons.find(spec.op);
            if (reason == situation.reasons.end()) {
                EXPECT_FALSE(a.fault) << a.body.constData();
                EXPECT_NE(result(a), QStringLiteral("false")) << a.body.constData();
                continue;
            }
            EXPECT_TRUE(a.fault);
            EXPECT_TRUE(fresh.calls.isEmpty()) << fresh.calls.join(u';').toStdString();
            const QString why = QString(reason->second).replace(group2, QStringLiteral("2"));
            ASSERT_FALSE(reason->second.isEmpty()) << "an unregistered reason";
            EXPECT_TRUE(a.body.contains(why.toUtf8())) << a.body.constData();
            // Started, it is answered at once with the same fault.
            SoapCall started = soapCall(spec.op, args->second);
            const std::optional<SoapAnswer> s =
                svc.start(started, QStringLiteral("Admin"), [](bool) { ADD_FAILURE(); });
            ASSERT_TRUE(s);
            EXPECT_TRUE(s->fault);
            EXPECT_TRUE(fresh.calls.isEmpty()) << fresh.calls.join(u';').toStdString();
            EXPECT_TRUE(s->body.contains(why.toUtf8())) << s->body.constData();
        }
    }
}

TEST_F(RemoteServiceTest, InputNamesWithLineBreaksAreRefusedAndOthersStoredAsGiven) {
    const struct {
        int index;
        const char* name;
        const char* answer;
        const char* stored;  // the console's rename call; empty: none
    } cases[] = {
        {0, "a\rb", "false", ""},
        {0, "a\nb", "false", ""},
        {9, "ok", "false", ""},  // the console refuses the index
        {1, "Lobby, east", "true", "rename 1 Lobby, east"},
        {1, "key=value", "true", "rename 1 key=value"},
        {0, "=", "true", "rename 0 ="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.calls.clear();
        EXPECT_EQ(result(call(Op::SetControllerInputName, {n(c.index), s(c.name)})), QLatin1String(c.answer));
        EXPECT_EQ(console.calls.join(u';'), QString::fromUtf8(c.stored));
    }
}

TEST_F(RemoteServiceTest, WindowInputWithChannelZeroChangesNothing) {
    EXPECT_EQ(result(call(Op::SetWindowInput, {n(7), n(0), n(0)})), QStringLiteral("false"));
    EXPECT_EQ(result(call(Op::SetWindowInput, {n(8), n(1), n(0)})), QStringLiteral("false"));
    EXPECT_TRUE(console.calls.isEmpty());
}

TEST_F(RemoteServiceTest, PlanNamesAndListsKeepTheirStoredCaptions) {
    const SoapAnswer one = call(Op::GetProject, {n(0)});
    EXPECT_TRUE(one.body.contains(QStringLiteral("<AProjectName xsi:type=\"xsd:string\">场景12<").toUtf8()))
        << one.body.constData();
    const SoapAnswer all = call(Op::GetAllProjects, {});
    EXPECT_EQ(result(all), QStringLiteral("3"));
    EXPECT_TRUE(all.body.contains("0,_&#13;\n1,Night&#13;\n2,Ops&#13;\n")) << all.body.constData();
    const SoapAnswer bad = call(Op::GetProject, {n(3)});
    EXPECT_TRUE(bad.body.contains("<AProjectId xsi:type=\"xsd:int\">-1</AProjectId>"));
    EXPECT_TRUE(bad.body.contains("<AProjectName xsi:type=\"xsd:string\"/>")) << bad.body.constData();
}

TEST_F(RemoteServiceTest, ListFieldsCannotAddFieldsOrLines) {
    const SoapAnswer inputs = call(Op::GetAllControllerInputs, {});
    // "Cam,"east"" is quoted with doubled quotes; "Dec\r\nx" is quoted so its break stays in
    // its field.
    EXPECT_TRUE(inputs.body.contains("2,0,&quot;Cam,&quot;&quot;east&quot;&quot;&quot;,DVI,2,0&#13;\n"))
        << inputs.body.constData();
    EXPECT_TRUE(inputs.body.contains("9,1,&quot;Dec&#13;\nx&quot;,DECODER,9,1&#13;\n"));
    EXPECT_TRUE(inputs.body.contains("1,0,&quot;PC 1&quot;,VGA,1,1&#13;\n"));
}

TEST_F(RemoteServiceTest, TheRemoteUsersRightsDecide) {
    const struct {
        const char* user;
        Op op;
        std::vector<SoapValue> ins;
        bool refused;
    } cases[] = {
        {"Nobody", Op::GetWindowCount, {}, true},  // not an account: nothing at all
        {"Operator", Op::GetWindowCount, {}, false},
        {"Operator", Op::RecallProject, {n(1)}, true},   // plan of administrators
        {"Operator", Op::RecallProject, {n(2)}, false},  // plan of that user
        {"Admin", Op::RecallProject, {n(2)}, true},      // another user's plan
        {"Operator", Op::SaveScene, {n(4), s("x")}, true},  // normal users save no scenes
        {"GroupTwo", Op::RecallScene, {n(3)}, true},  // group 0 is not his
        {"GroupTwo", Op::CreateWindow, {n(0), n(1), n(0), n(0), n(0), n(10), n(10)}, true},
        {"GroupTwo", Op::SetCurrentGroup, {n(1)}, true},
        {"GroupTwo", Op::SetCurrentGroup, {n(2)}, false},
        {"GroupTwo", Op::IsValidGroup, {n(1)}, false},  // reading is allowed
    };
    for (const auto& c : cases) {
        FakeConsole fresh;
        RemoteService svc(&fresh);
        SoapCall sc;
        sc.spec = &operationSpec(c.op);
        size_t next = 0;
        for (const ParamSpec& p : sc.spec->params)
            sc.args.push_back(p.dir == ParamDir::Out || next >= c.ins.size() ? SoapValue{} : c.ins[next++]);
        const SoapAnswer a = svc.call(sc, QString::fromLatin1(c.user));
        EXPECT_EQ(a.fault, c.refused) << c.user << " " << sc.spec->name << " " << a.body.constData();
        if (c.refused) {
            EXPECT_TRUE(fresh.calls.isEmpty()) << c.user << " " << sc.spec->name;
            EXPECT_TRUE(a.body.contains("<faultcode>SOAP-ENV:Client</faultcode>"));
        }
    }
}

TEST_F(RemoteServiceTest, TheOperatorsGroupRightsApplyToo) {
    console.accounts.push_back({QStringLiteral("Desk"), 1, 2});
    console.operatorName = QStringLiteral("Desk");
    EXPECT_TRUE(call(Op::RecallScene, {n(3)}).fault);
    EXPECT_TRUE(console.calls.isEmpty());
}

// A plan runs whole or not at all: one that recalls a scene on a wall group the remote user
// may not operate is not run by the service nor by the page, which say why and do not offer
// it (the window's runner asks only the operator's groups). Where group limits do not count
// it runs.
TEST_F(RemoteServiceTest, APlanOnAWallGroupTheRemoteUserMayNotOperateIsNotRun) {
    const struct {
        const char* what;
        int wallGroups;  // bit g: a step acts on wall group g
        bool controllerHasGroups;
        bool refused;
    } cases[] = {
        {"scenes of group 1", 0b01, true, true},
        {"scenes of groups 1 and 2", 0b11, true, true},
        {"scenes of group 2", 0b10, true, false},
        {"no scene step", 0, true, false},
        {"a controller without groups", 0b01, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConsole fresh;
        fresh.hasGroups = c.controllerHasGroups;
        fresh.planList[0].wallGroups = c.wallGroups;
        RemoteService svc(&fresh);
        SoapCall sc;
        sc.spec = &operationSpec(Op::RecallProject);
        sc.args = {n(0)};
        const SoapAnswer a = svc.call(sc, QStringLiteral("GroupTwo"));  // wall group 2 only
        EXPECT_EQ(a.fault, c.refused) << a.body.constData();
        EXPECT_EQ(a.body.contains("拒绝：预案没有运行；远程用户无权操作墙组 1"), c.refused)
            << a.body.constData();
        const Account groupTwo = *fresh.account(QStringLiteral("GroupTwo"));
        const QString page = runPageCommand(fresh, {"project", 0, 0}, groupTwo);
        EXPECT_EQ(page.contains(QStringLiteral("没有操作此预案的墙组的权限")), c.refused)
            << page.toStdString();
        EXPECT_EQ(buildPage(fresh, {}, groupTwo, {}, {}).contains(QStringLiteral("场景12")),
                  !c.refused);
        EXPECT_EQ(fresh.calls.isEmpty(), c.refused) << fresh.calls.join(u';').toStdString();
    }
}

// The service keeps the window's rules for every operation that changes something: the
// edition's user permits and the scenes' user rules refuse the remote user what the window
// refuses the same user (here the operator is of the same kind), with the reason.
TEST_F(RemoteServiceTest, EveryChangingCallKeepsTheWindowsRulesForEachKindOfUser) {
    const std::vector<SoapValue> window = {n(0), n(1), n(0), n(0), n(0), n(10), n(10)};
    const struct {
        const char* what;
        Op op;
        std::vector<SoapValue> ins;
        const char* marks;  // per kind of user (testsupport/user_kinds.h)
    } paths[] = {
        {"open a window", Op::CreateWindow, window, "+++ ++- +++"},
        {"close a window", Op::CloseWindow, {n(1)}, "+++ ++- +++"},
        {"close all windows", Op::CloseAllWindows, {}, "+++ ++- +++"},
        {"change a window's layer", Op::SetWindowZOrder, {n(1), n(2)}, "+++ ++- +++"},
        {"move a window", Op::SetWindowPos, {n(1), n(0), n(0), n(10), n(10)}, "+++ +++ +++"},
        {"open the display wall", Op::OpenLargeScreen, {}, "+++ +++ ++-"},
        {"close the display wall", Op::CloseLargeScreen, {}, "+++ +++ ++-"},
        {"recall an administrators' scene", Op::RecallScene, {n(9)}, "+-- +-- +--"},
        {"recall it with the windows", Op::RecallSceneEx, {n(9)}, "+-- +-- +--"},
        {"recall another scene", Op::RecallScene, {n(3)}, "+++ +++ +++"},
        {"save a scene", Op::SaveScene, {n(4), s("x")}, "++- ++- ++-"},
        {"recall a scene of the display wall", Op::RecallLargeScreen, {n(3)}, "+++ ++- ++-"},
        {"rename an input", Op::SetControllerInputName, {n(1), s("x")}, "+++ ++- ++-"},
    };
    for (const auto& path : paths) {
        for (size_t k = 0; k < vx::test::kUserKinds.size(); ++k) {
            const vx::test::UserKind& kind = vx::test::kUserKinds[k];
            SCOPED_TRACE(std::string(path.what) + ", " + kind.name);
            const vx::test::WithEditionOf edition(kind);
            FakeConsole fresh;
            fresh.accounts.push_back({QStringLiteral("Desk"), kind.mode, 15});
            fresh.operatorName = QStringLiteral("Desk");
            fresh.adminScenes = {9};
            RemoteService svc(&fresh);
            SoapCall sc;
            sc.spec = &operationSpec(path.op);
            size_t next = 0;
            for (const ParamSpec& p : sc.spec->params)
                sc.args.push_back(p.dir == ParamDir::Out || next >= path.ins.size() ? SoapValue{}
                                                                                    : path.ins[next++]);
            const SoapAnswer a = svc.call(sc, QStringLiteral("Desk"));
            const bool allowed = vx::test::admits(path.marks, k);
            EXPECT_EQ(a.fault, !allowed) << a.body.constData();
            EXPECT_EQ(fresh.calls.isEmpty(), !allowed) << fresh.calls.join(u';').toStdString();
            if (!allowed)
                EXPECT_TRUE(a.body.contains(QStringLiteral("拒绝：").toUtf8())) << a.body.constData();
            else
                EXPECT_EQ(result(a), QStringLiteral("true")) << a.body.constData();
        }
    }
}

// The remote service's refusals were in English whatever the console's language: each is in
// the language chosen.
TEST_F(RemoteServiceTest, APlanTheRunnerRefusesSaysWhyInTheConsolesLanguage) {
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                            QStringLiteral("/../../lang"));
    const struct {
        int language;
        const char* plan;
        const char* group;
    } languages[] = {
        {1033, "Refused: the operator may not run this plan.",
         "Refused: the plan was not run; a step of it acts on a wall group the operator may not "
         "operate."},
        {2052, "拒绝：操作员无权运行此预案。", "拒绝：预案没有运行；它的步骤作用的墙组，操作员无权操作。"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(l.language)));
        console.refusePlans = true;
        const SoapAnswer a = call(Op::RecallProject, {n(0)});
        EXPECT_TRUE(a.fault);
        EXPECT_TRUE(a.body.contains(l.plan)) << a.body.constData();
        // A plan of a wall group the operator may not operate was not run either, and says so.
        console.refusePlans = false;
        console.planOfOtherGroup = true;
        const SoapAnswer group = call(Op::RecallProject, {n(0)});
        EXPECT_TRUE(group.fault);
        EXPECT_TRUE(group.body.contains(l.group)) << group.body.constData();
        console.planOfOtherGroup = false;
    }
    // A plan behind another that runs is not run either, and says so.
    console.busy = true;
    const SoapAnswer busy = call(Op::RecallProject, {n(0)});
    EXPECT_TRUE(busy.fault);
    EXPECT_TRUE(busy.body.contains(remoteText("SRemotePlanBusy").toUtf8())) << busy.body.constData();
}

// After a user switch the calls act on the first group the new operator may use, not on the
// group an earlier user chose; a group change shows that group's wall on the console.
TEST_F(RemoteServiceTest, AUserSwitchMovesTheCurrentGroupToTheNewUsersFirst) {
    EXPECT_EQ(result(call(Op::SetCurrentGroup, {n(2)})), QStringLiteral("true"));
    EXPECT_EQ(console.wallGroup, 1);
    console.accounts.push_back({QStringLiteral("Desk"), 2, 1});
    console.operatorName = QStringLiteral("Desk");
    console.validGroups = 1;
    service.followUserSwitch();
    EXPECT_EQ(result(call(Op::GetCurrentGroup, {})), QStringLiteral("0"));
    EXPECT_FALSE(call(Op::CloseAllWindows, {}).fault);
    EXPECT_EQ(console.calls, QStringList{"close all 0"});
    // A user with no group of the first: his first one.
    console.validGroups = 4;
    service.followUserSwitch();
    EXPECT_EQ(service.currentGroup(), 2);
}

// A super user limited to a group other than the first: the calls act on his group from
// the log-in on, as after a switch, not only once the client chose it; a later change of
// the groups he may use keeps a group he still may use.
TEST_F(RemoteServiceTest, TheCurrentGroupStartsOnTheOperatorsFirstGroup) {
    FakeConsole limited;
    limited.accounts.push_back({QStringLiteral("Desk"), 1, 2});
    limited.operatorName = QStringLiteral("Desk");
    limited.validGroups = 2;
    RemoteService svc(&limited);
    EXPECT_EQ(svc.currentGroup(), 1);
    SoapCall close;
    close.spec = &operationSpec(Op::CloseAllWindows);
    const SoapAnswer a = svc.call(close, QStringLiteral("Desk"));
    EXPECT_FALSE(a.fault) << a.body.constData();
    EXPECT_EQ(limited.calls, QStringList{"close all 1"});

    // A console given later (the window is composed after the service) and groups learnt
    // only once connected.
    RemoteService late;
    limited.validGroups = 0;
    late.setConsole(&limited);
    EXPECT_EQ(late.currentGroup(), 0);
    limited.validGroups = 2;
    late.keepValidGroup();
    EXPECT_EQ(late.currentGroup(), 1);
    limited.validGroups = 6;
    late.setConsole(&limited);
    ASSERT_EQ(late.currentGroup(), 1);
    late.keepValidGroup();
    EXPECT_EQ(late.currentGroup(), 1);
}

// A console whose device calls end later, as the console's recalls, saves and switches do.
class LaterDeviceConsole final : public FakeConsole {
public:
    void switchDecoderSourceLater(const QString&, int, int, std::function<void(bool)> done) override {
        held.push_back(std::move(done));
    }
    void recallSceneLater(int, int, std::function<void(RecallOutcome)> done) override {
        held.push_back([done = std::move(done)](bool ok) {
            done(ok ? RecallOutcome::Recalled : RecallOutcome::Failed);
        });
    }
    void saveSceneLater(int, const QString&, int, std::function<void(bool)> done) override {
        held.push_back(std::move(done));
    }
    std::vector<std::function<void(bool)>> held;
};

// call() answers a device call only with an outcome known at once: one that ends later is
// started, answered false (start() and finish() answer it once it ended), and its late end
// changes nothing.
TEST_F(RemoteServiceTest, ADeviceCallEndingLaterIsNotAnsweredTrueByCall) {
    const struct {
        Op op;
        std::vector<SoapValue> ins;
    } cases[] = {
        {Op::RecallScene, {n(3)}},
        {Op::RecallSceneEx, {n(3)}},
        {Op::SaveScene, {n(4), s("x")}},
        {Op::SwitchDecorderSourceToInput, {s("S1"), n(9), n(1)}},
        {Op::OpenLargeScreen, {}},
        {Op::CloseLargeScreen, {}},
        {Op::RecallLargeScreen, {n(3)}},
    };
    for (const auto& c : cases) {
        LaterDeviceConsole later;
        later.wallPowerLater = true;
        RemoteService svc(&later);
        SoapCall sc;
        sc.spec = &operationSpec(c.op);
        size_t next = 0;
        for (const ParamSpec& p : sc.spec->params)
            sc.args.push_back(p.dir == ParamDir::Out || next >= c.ins.size() ? SoapValue{} : c.ins[next++]);
        const SoapAnswer a = svc.call(sc, QStringLiteral("Admin"));
        EXPECT_FALSE(a.fault) << sc.spec->name;
        EXPECT_EQ(result(a), QStringLiteral("false")) << sc.spec->name;
        const size_t held = later.held.size() + later.wallPowerEnds.size();
        ASSERT_EQ(held, 1u) << sc.spec->name;
        if (!later.held.empty())
            later.held.front()(true);
        else
            later.wallPowerEnds.front()(WallPowerOutcome::Done, QString());
    }
}

// The display wall's power (and a scene its panels keep) answers with the panels' answer,
// never the queueing: true only once every panel carried it out (or it went out to panels
// that never answer); false when the panels did not answer (it may still take effect),
// refused or were not reached. The answer waits for them; a busy wall is refused at once with
// the reason.
TEST_F(RemoteServiceTest, TheWallsPowerAnswersWithThePanelsAnswer) {
    const struct {
        const char* what;
        WallPowerOutcome outcome;
        bool answer;
    } endings[] = {
        {"answered", WallPowerOutcome::Done, true},
        {"sent to panels that never answer", WallPowerOutcome::Sent, true},
        {"not answered", WallPowerOutcome::Unconfirmed, false},
        {"refused or not reached", WallPowerOutcome::Failed, false},
    };
    for (const Op op : {Op::OpenLargeScreen, Op::CloseLargeScreen, Op::RecallLargeScreen}) {
        const std::vector<SoapValue> ins =
            op == Op::RecallLargeScreen ? std::vector<SoapValue>{n(3)} : std::vector<SoapValue>{};
        for (const auto& e : endings) {
            SCOPED_TRACE(std::string(operationSpec(op).name) + ", " + e.what);
            FakeConsole later;
            later.wallPowerLater = true;
            RemoteService svc(&later);
            SoapCall c = soapCall(op, ins);
            std::optional<bool> outcome;
            ASSERT_FALSE(svc.start(c, QStringLiteral("Admin"), [&](bool ok) { outcome = ok; }));
            ASSERT_EQ(later.wallPowerEnds.size(), 1u);
            EXPECT_FALSE(outcome);  // nothing before the panels answered
            later.wallPowerEnds.front()(e.outcome, QString());
            ASSERT_EQ(outcome, e.answer);
            EXPECT_EQ(result(svc.finish(c, *outcome)), QLatin1String(e.answer ? "true" : "false"));
            // Answered at once by call() the same way.
            FakeConsole atOnce;
            atOnce.wallPowerOutcome = e.outcome;
            RemoteService direct(&atOnce);
            EXPECT_EQ(result(direct.call(c, QStringLiteral("Admin"))),
                      QLatin1String(e.answer ? "true" : "false"));
        }
        if (op == Op::RecallLargeScreen)
            continue;  // a panel scene goes whatever else the wall does
        // Refusals come at once and say why; nothing is switched.
        FakeConsole busy;
        busy.busyWalls = 1;
        RemoteService svc(&busy);
        SoapCall c = soapCall(op, {});
        const std::optional<SoapAnswer> refused =
            svc.start(c, QStringLiteral("Admin"), [](bool) { ADD_FAILURE(); });
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->fault);
        EXPECT_TRUE(refused->body.contains(
            remoteText("SRemoteWallBusy").replace(QStringLiteral("%d"), QStringLiteral("1")).toUtf8()))
            << refused->body.constData();
        EXPECT_TRUE(busy.calls.isEmpty());
    }
}

TEST_F(RemoteServiceTest, WithoutAConsoleEveryCallIsAServerFault) {
    RemoteService idle;
    SoapCall c;
    c.spec = &operationSpec(Op::GetWindowCount);
    const SoapAnswer a = idle.call(c, QStringLiteral("Admin"));
    EXPECT_TRUE(a.fault);
    EXPECT_TRUE(a.body.contains("SOAP-ENV:Server"));
}

}  // namespace
}  // namespace vx::remote
