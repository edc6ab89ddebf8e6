/*
 * Decides which steps a plan can be given and which device links they can use, and changes the
 * plan to match, without touching a widget. Edition, drivers, inputs and enabled devices are asked
 * of the context on each call and not cached, so answers follow its present state. The plan is
 * held by reference and must outlive the model. Rows are positions in it at the time of the call,
 * so a caller's row numbers are stale after a change.
 */
#include "plans/plan_steps_model.h"

#include "drivers/matrix/matrix_driver.h"
#include "foundation/delphi/comma_text.h"
#include "plans/plan_edit_context.h"
#include "plans/plan_edit_rules.h"
#include "plans/plan_runner.h"

#include <algorithm>

namespace vx::plans {

std::optional<int> firstBadCommandLine(const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming serves only the test for blank lines; the check itself sees the line with its
        // outer spaces.
        if (!lines[i].trimmed().isEmpty() && !isValidCommandLine(lines[i]))
            return i;
    }
    return std::nullopt;
}

ProjectStepsModel::ProjectStepsModel(Project& plan, const PlanEditContext& context)
    : plan_(plan), context_(context) {}

std::vector<StepKind> ProjectStepsModel::offeredKinds() const {
    std::vector<StepKind> out;
    if (!context_.channelVersion()) {
        out.push_back(StepKind::Ctrl);
        if (context_.supportDecoder() && context_.hasDecoderInputs()) {
            out.push_back(StepKind::DecoderMode);
            out.push_back(StepKind::Decoder);
        }
        if (context_.supportVNC() && context_.hasVNCInputs())
            out.push_back(StepKind::VNC);
    }
    // One pass over the matrix links gathers these facts first, because the kinds that depend on
    // them are pushed in menu order. One driver with a feature is enough to offer it.
    bool driver = false;
    bool scenes = false;
    bool cycleGroups = false;
    // Counts on the matrix link types having consecutive values, with both ends included.
    for (int i = toIndex(ComType::ctMatrixVga); i <= toIndex(ComType::ctMatrixAudio); ++i) {
        if (const matrix::MatrixDriver* d = context_.matrixDriver(ComType(i))) {
            driver = true;
            scenes = scenes || d->supportsScene();
            cycleGroups = cycleGroups || d->supportsCycleGroup();
        }
    }
    if (driver)
        out.push_back(StepKind::Matrix);
    if (scenes)
        out.push_back(StepKind::MatrixGroup);
    if (cycleGroups)
        out.push_back(StepKind::MatrixCycleGroup);
    if (driver)
        out.push_back(StepKind::MatrixCycle);
    if (context_.canRecallPanelScenes())
        out.push_back(StepKind::LargeScrScene);
    // Added without a condition, so the menu is never empty.
    out.push_back(StepKind::Custom);
    return out;
}

bool ProjectStepsModel::linkOffered(ComType link) const {
    return !(link == ComType::ctCtrl && context_.channelVersion());
}

std::vector<ComType> ProjectStepsModel::linkChoices(const ProjectItem& step) const {
    std::vector<ComType> out;
    const quint32 set = step.comTypes();
    for (int i = 0; i < kComTypeCount; ++i) {
        const auto link = ComType(i);
        if (!linkOffered(link))
            continue;
        // Bit i of the set stands for link i. With set 5 (links 0 and 2), link 2 disabled and link
        // 1 current, the result is 0 and 1. The set has 32 bits, so the shift is valid only while
        // kComTypeCount is at most 32.
        if (((set >> i) & 1u && context_.isDeviceEnabled(link)) || link == step.comType())
            out.push_back(link);
    }
    return out;
}

std::optional<ComType> ProjectStepsModel::firstEnabledLink(const ProjectItem& step) const {
    const quint32 set = step.comTypes();
    for (int i = 0; i < kComTypeCount; ++i) {
        const auto link = ComType(i);
        if ((set >> i) & 1u && linkOffered(link) && context_.isDeviceEnabled(link))
            return link;
    }
    return std::nullopt;
}

ProjectItem* ProjectStepsModel::addStep(StepKind kind, const EditStep& editOwn) {
    std::unique_ptr<ProjectItem> step = createProjectItem(kind);
    if (!step || step->isPlan())
        return nullptr;
    // The link is set before the dialog opens because the matrix dialog is given the step's link.
    // With no enabled link the step keeps the one it was created with.
    if (step->editFlags() & edit_flag::kComType) {
        if (const std::optional<ComType> link = firstEnabledLink(*step))
            step->setComType(*link);
    }
    // The step is not yet in the plan, so a cancel simply frees it. With an empty editOwn the
    // dialog is skipped and the step is appended.
    if ((step->editFlags() & edit_flag::kOwnDialog) && editOwn && !editOwn(*step))
        return nullptr;
    return &plan_.append(std::move(step));
}

bool ProjectStepsModel::canEdit(const ProjectItem* step) {
    return step && (step->editFlags() & edit_flag::kOwnDialog);
}

int ProjectStepsModel::remove(std::span<const int> rows) {
    // Steps are collected before the first removal, since each removal shifts the rows behind it:
    // once row 1 is gone, the old row 2 is row 1. A row given twice is taken once, or its step
    // would be removed again after being freed.
    std::vector<ProjectItem*> steps;
    for (int row : rows) {
        ProjectItem* step = plan_.at(row);
        if (step && std::find(steps.begin(), steps.end(), step) == steps.end())
            steps.push_back(step);
    }
    for (ProjectItem* step : steps)
        plan_.remove(step);
    return int(steps.size());
}

std::vector<int> ProjectStepsModel::moveRows(std::span<const int> rows, bool up) {
    // Each element names the old row of the step that goes there: moving row 2 of three steps up
    // gives 0, 2, 1. The pointers are gathered in that order before the plan is rearranged.
    const std::vector<int> order = moveOnePlace(plan_.count(), rows, up);
    std::vector<ProjectItem*> steps;
    for (int old : order)
        steps.push_back(plan_.at(old));
    reorderChildren(plan_, steps);
    return order;
}

std::vector<int> ProjectStepsModel::moveUp(std::span<const int> rows) {
    return moveRows(rows, true);
}

std::vector<int> ProjectStepsModel::moveDown(std::span<const int> rows) {
    return moveRows(rows, false);
}

QString ProjectStepsModel::cmdsText(const ProjectItem& step) {
    return joinCommaText(step.cmds());
}

}  // namespace vx::plans
