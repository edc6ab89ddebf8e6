// The system plans at ten times a large site. A site is taken as 200 plans in 20 groups (each
// plan a scene step and a window command); ten times it is 2,000 in 200 groups. Through the
// plan list dialog, as the operator works it: open (the working copy and its tree), a new
// plan added after a plan in the middle, that plan deleted; the plan file's save and load;
// and a plan in the middle recalled by the plan runner (its steps run on stand-in devices).
// Each is timed at the site's size (the floor, in the same run) and at ten times it;
// "<step>_ratio" is the second over the first. Goal: at most 10 (the sizes' ratio: no step
// grows faster than its plans). The work is checked: the add and delete change the plans by
// one, the loaded file holds every plan and the recalled plan ran.

#include "bench_support.h"
#include "plans/plan_edit_fake.h"
#include "plans/plan_fakes.h"
#include "plans/plan_file.h"
#include "plans/plan_list_dialog.h"
#include "plans/plan_runner.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QTemporaryDir>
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

void BM_PlansAtTenTimesASite(benchmark::State& state) {
    bench::surveyAtTenTimes(state, 200, timeSteps);
}
BENCHMARK(BM_PlansAtTenTimesASite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
