#pragma once
// The rules of the plan step editor ("系统预案编辑") without its widgets: which step kinds the
// installation offers, which device links a step may be set to, adding a step (its own dialog
// first, where it has one), deleting and moving steps; and the check of the custom command
// lines ("自定义命令设置"). It works on the editor's working copy of one plan.

#include "foundation/settings/com_type.h"
#include "plans/plan_items.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vx::plans {

class PlanEditContext;

// The first line (0-based) of a custom step that cannot be sent as written
// (isValidCommandLine); blank lines, which send nothing, pass. None when all pass.
std::optional<int> firstBadCommandLine(const QStringList& lines);

class ProjectStepsModel {
public:
    // Opens a step's own dialog; true on OK.
    using EditStep = std::function<bool(ProjectItem& step)>;

    ProjectStepsModel(Project& plan, const PlanEditContext& context);

    Project& plan() const { return plan_; }

    // The kinds "新功能项" offers, in menu order: the controller scene (not in channel-only
    // editions), decoder modes and sources (decoder editions with decoder inputs), screen
    // capture (capture editions with capture inputs), matrix routing (a matrix driver), the
    // matrix's scenes and cycle groups (a driver that has them), matrix cycling (a matrix
    // driver), the display-wall scene (a wall whose controller recalls panel scenes) and
    // custom commands.
    std::vector<StepKind> offeredKinds() const;
    // The links the device cell offers for a step, in link order: those of its set that are
    // enabled, and its current one; never the controller in channel-only editions.
    std::vector<ComType> linkChoices(const ProjectItem& step) const;
    // The first enabled link of a step's set (never the controller in channel-only editions).
    std::optional<ComType> firstEnabledLink(const ProjectItem& step) const;

    // Makes a step of that kind on the first enabled link of its set. A kind with a dialog of
    // its own opens it first (`editOwn`), and Cancel discards the step. Otherwise, or on OK,
    // the step is appended and returned.
    ProjectItem* addStep(StepKind kind, const EditStep& editOwn);
    // "编辑" applies to steps with a dialog of their own.
    static bool canEdit(const ProjectItem* step);

    // Frees the steps of the rows (indexes in any order); returns how many went.
    int remove(std::span<const int> rows);
    // Moves the steps of the rows one place; the new order (element k: the old row of the
    // step now at k).
    std::vector<int> moveUp(std::span<const int> rows);
    std::vector<int> moveDown(std::span<const int> rows);

    // The command cell: the lines as one comma text.
    static QString cmdsText(const ProjectItem& step);

private:
    std::vector<int> moveRows(std::span<const int> rows, bool up);
    bool linkOffered(ComType link) const;

    Project& plan_;
    const PlanEditContext& context_;
};

}  // namespace vx::plans
