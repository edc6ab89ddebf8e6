// The system plans at ten times a large site. A site is taken as 200 plans in 20 groups (each
// plan a scene step and a window command); ten times it is 2,000 in 200 groups. Through the
// plan list dialog, as the operator works it: open (the working copy and its tree), a new
// plan added after a plan in the middle, that plan deleted; the plan file's save and load;
// and a plan in the middle recalled by the plan runner (its steps run on stand-in devices).
// Each is timed at the site's size (the floor, in the same run) and at ten times it;
// "<step>_ratio" is the second over the first. Goal: at most 10 (the sizes' ratio: no step
// grows faster than its plans). The work is checked: the add and delete change the plans by
// one, the loaded file holds every plan and the recalled plan ran.
//
// BM_PlanListActsShown: the plan list dialog shown as the console shows it (its rows with the
// console's own pictures), over 1,000 plans in 100 groups against 100 in 10 in the same run:
// opened, then a plan chosen in the middle and the operator's actions one after another, each
// from the turning loop with the list repainted: a new plan, that plan deleted, up, down, out
// of its group and back in. The window's longest stall at each size and their ratio (goal:
// under 100 ms at both).

#include "bench_support.h"
#include "main/services/plan_service.h"
#include "toolkit_start.h"
#include "plans/plan_edit_fake.h"
#include "plans/plan_fakes.h"
#include "plans/plan_file.h"
#include "plans/plan_list_dialog.h"
#include "plans/plan_runner.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <string>

namespace {

using namespace vx;
using namespace vx::plans;
using bench::msOf;

void fillPlans(ProjectGroup& root, int plans) {
    for (int g = 0; g < plans / 10; ++g) {
        auto& group = root.add<ProjectGroup>();
        group.setCaption(QStringLiteral("Group %1").arg(g));
        for (int k = 0; k < 10; ++k) {
            auto& plan = group.add<Project>();
            plan.setCaption(QStringLiteral("Plan %1").arg(g * 10 + k));
            plan.callByCycle = true;
            plan.add<ProjectCtrlItem>().setSceneId(1 + k);
            auto& window = plan.add<ProjectCustomItem>();
            window.setComType(ComType::ctCtrl);
            window.setCmds({QStringLiteral("#<open,9,3,0,0,0,960,540>")});
        }
    }
}

int countPlans(const Project& p) {
    int n = 0;
    for (const auto& item : p.items())
        n += item->isGroup() ? countPlans(static_cast<const Project&>(*item)) : 1;
    return n;
}

// The steps at `plans` plans; an empty text when the work happened.
std::string timeSteps(int plans, bench::StepTimes& times) {
    constexpr int kEdits = 5;
    struct {
        double open = 0, add = 0, remove = 0, save = 0, load = 0, recall = 0;
    } t;
    plantest::FakePlanContext context;
    context.accounts().CurrentUserMode = 0;
    context.accounts().CurrentUser = QStringLiteral("admin");
    ProjectGroup root;
    fillPlans(root, plans);

    std::unique_ptr<ProjectCfgForm> form;
    t.open = msOf([&] {
        form = std::make_unique<ProjectCfgForm>(root, false, true, context);
        form->show();
    });
    form->editSteps = [](Project&) { return true; };
    QTreeWidget& list = *form->list();
    QTreeWidgetItem* middle = list.topLevelItem(list.topLevelItemCount() / 2)->child(5);
    ProjectItem* anchor = form->itemOf(middle);
    t.add = t.remove = 0;
    for (int i = 0; i < kEdits; ++i) {
        form->select({anchor});
        t.add += msOf([&] { form->newAction()->trigger(); });
        if (countPlans(form->workingRoot()) != plans + 1)
            return "a new plan was not added";
        t.remove += msOf([&] { form->deleteAction()->trigger(); });
        if (countPlans(form->workingRoot()) != plans)
            return "the new plan was not deleted";
    }
    t.add /= kEdits;
    t.remove /= kEdits;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VXProject.dat"));
    bool saved = false;
    t.save = msOf([&] { saved = savePlanFile(root, file); });
    ProjectGroup loaded;
    PlanFileStatus read = PlanFileStatus::Missing;
    t.load = msOf([&] { read = loadPlanFile(loaded, file); });
    if (!saved || read != PlanFileStatus::Loaded || countPlans(loaded) != plans)
        return "the plan file did not keep every plan";

    plantest::FakePlanClock clock;
    plantest::FakePlanDevices devices;
    ProjectHelper helper(devices, clock);
    helper.setUsers(&context.accounts());
    if (helper.init(file) != PlanFileStatus::Loaded)
        return "the plan runner did not load the plan file";
    CallResult result = CallResult::NotFound;
    t.recall = msOf([&] { result = helper.callProjectAt(plans / 2); });
    if (result != CallResult::Ran)
        return "the plan runner did not recall the plan";
    times = {{"open", t.open}, {"add", t.add},   {"delete", t.remove},
             {"save", t.save}, {"load", t.load}, {"recall", t.recall}};
    return {};
}

// The plan dialogs' surroundings with the pictures the console's rows show.
class ConsolePictures final : public plantest::FakePlanContext {
public:
    QIcon inputImage(int index) const override {
        return planTreeImage(index == ProjectListModel::kGroupImage ? 1 : 0);
    }
    QIcon buttonImage(int index) const override {
        return index < 0 ? QIcon() : planButtonImage(index);
    }
};

std::string actShown(int plans, bench::StallProbe& probe) {
    ConsolePictures context;
    context.accounts().CurrentUserMode = 0;
    context.accounts().CurrentUser = QStringLiteral("admin");
    const auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    ProjectGroup root;
    fillPlans(root, plans);
    std::unique_ptr<ProjectCfgForm> form;
    std::string why;
    // One step from the turning loop, the list repainted after it.
    const auto step = [&](const char* phase, const std::function<void()>& act) {
        probe.setPhase(phase);
        bool done = false;
        QTimer::singleShot(0, [&] {
            act();
            if (form)
                form->list()->viewport()->repaint();
            done = true;
        });
        bench::turnUntil([&] { return done; }, 120000);
        bench::turnFor(50);
    };
    probe.startTicking();
    step("open", [&] {
        form = std::make_unique<ProjectCfgForm>(root, false, true, context);
        form->editSteps = [](Project&) { return true; };
        form->show();
    });
    QTreeWidget& list = *form->list();
    Project& group = static_cast<Project&>(*form->workingRoot().at(plans / 20));
    ProjectItem* anchor = group.at(5);
    const auto count = [&] { return countPlans(form->workingRoot()); };
    step("select", [&] { form->select({anchor}); });
    step("new plan", [&] { form->newAction()->trigger(); });
    if (count() != plans + 1 || group.count() != 11)
        why = "a new plan was not added";
    step("delete", [&] { form->deleteAction()->trigger(); });
    if (why.empty() && count() != plans)
        why = "the new plan was not deleted";
    step("select", [&] { form->select({anchor}); });
    step("up", [&] { form->upAction()->trigger(); });
    step("down", [&] { form->downAction()->trigger(); });
    if (why.empty() && group.indexOf(anchor) != 5)
        why = "the plan did not move up and down";
    step("left", [&] { form->leftAction()->trigger(); });
    if (why.empty() && anchor->project() != &form->workingRoot())
        why = "the plan did not leave its group";
    step("right", [&] { form->rightAction()->trigger(); });
    if (why.empty() && (anchor->project() == &form->workingRoot() ||
                        list.topLevelItemCount() != plans / 10))
        why = "the plan did not go back into a group";
    probe.setPhase("closed");
    form.reset();
    bench::turnFor(50);
    setPromptService(previous);
    return why;
}

void BM_PlanListActsShown(benchmark::State& state) {
    bench::startToolkitAsTheConsoleDoes();
    bench::stallAtTenthAndFull(state, 1000, actShown);
    state.counters["plans"] = 1000;
}
BENCHMARK(BM_PlanListActsShown)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlansAtTenTimesASite(benchmark::State& state) {
    bench::surveyAtTenTimes(state, 200, timeSteps);
}
BENCHMARK(BM_PlansAtTenTimesASite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
