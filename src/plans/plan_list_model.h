#pragma once
// The rules of the plan list dialog ("系统预案设置") without its widgets: which plans and groups
// a user sees, what he may do with them, where new plans and groups go, deleting, and moving
// rows up, down, out of and into groups. It works on the dialog's working copy of the tree.
//
// A restricted user is one for whom the edition's user-permit option is on while he is not a
// permitted administrator: he sees only the plans and groups he may call (with everything
// below them), cannot create, delete or edit steps and cannot see or change the rights, but
// can rename, reorder and re-time what he sees. What he does not see stays as it is.

#include "plans/plan_items.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <span>
#include <vector>

namespace vx {
class UserMgr;
}

namespace vx::plans {

class ProjectListModel {
public:
    // The quick button pictures offered, in list order (-1: no button).
    static constexpr std::array<int, 12> kButtonImages{-1, 66, 58, 59, 60, 61,
                                                       62, 63, 64, 65, 81, 82};
    // The pictures of the rows in the input image list.
    static constexpr int kGroupImage = 19;
    static constexpr int kPlanImage = 34;

    ProjectListModel(ProjectGroup& root, bool permitOption, bool isPermitAdmin,
                     const UserMgr& users);

    ProjectGroup& root() const { return root_; }
    bool restricted() const { return permitOption_ && !isPermitAdmin_; }
    // New plans and groups.
    bool canCreate() const { return !restricted(); }
    bool rightsVisible() const { return !restricted(); }
    bool canDelete(std::span<ProjectItem* const> selection) const;
    // The step editor of the focused row (a plan, not a group).
    bool canEdit(const ProjectItem* focused) const;

    // Whether a plan or group has a row (for a restricted user: only those he may call, and
    // only below groups that have a row).
    bool shown(const ProjectItem& item) const;
    // The children of a plan or group that have rows, in list order.
    std::vector<ProjectItem*> shownChildren(const Project& parent) const;

    // Where new plans and groups go: the focused row when it is a group (as its last child),
    // else the focused row's group, else the root.
    Project& insertTarget(ProjectItem* focused) const;
    // "新预案": a plan that takes part in cycling; `editSteps` edits its steps, and on true the
    // plan is inserted (and returned), on false discarded. None for a restricted user.
    Project* addPlan(ProjectItem* focused, const std::function<bool(Project&)>& editSteps);
    // "新分组": a group inserted at once. None for a restricted user.
    ProjectGroup* addGroup(ProjectItem* focused);
    // Frees the selected items (an item below another selected one goes with it, so each is
    // freed once). Returns how many selected items went; 0 for a restricted user.
    int remove(std::span<ProjectItem* const> selection);

    // Up, down, left and right act only on a selection whose rows share one parent row.
    bool sameParent(std::span<ProjectItem* const> selection) const;
    // One place among the rows of their parent (rows not shown keep their places).
    bool moveUp(std::span<ProjectItem* const> selection);
    bool moveDown(std::span<ProjectItem* const> selection);
    // Out of their group: each becomes the last child of the group's parent. Nothing happens
    // on top-level rows.
    bool moveLeft(std::span<ProjectItem* const> selection);
    // Into the group of the row just above the first selected row; when that row is not a
    // group (or there is none), into a new group "新分组" made at the end of the selection's
    // parent. Returns the group they went into (to be expanded); none when nothing moved.
    ProjectItem* moveRight(std::span<ProjectItem* const> selection);
    // Why the last addPlan, addGroup or moveRight did nothing when it was refused because
    // something would lie deeper than kMaxPlanLevels (planTooDeepText); empty otherwise.
    const QString& refusal() const { return refusal_; }

    // --- Cells ---------------------------------------------------------------------------
    // The name cell: the caption ("场景" and the scene number for a plan made from an unnamed
    // scene).
    static QString nameText(const ProjectItem& item);
    // Stores an edited name; a text equal to what the cell showed changes nothing.
    static void setName(ProjectItem& item, const QString& text);
    // The rights drop-down: "<所有用户>", "<管理员>", "<超级用户>", "<普通用户>", then every
    // user name.
    QStringList userChoices() const;
    // The item showing a plan's rights (by its text); -1 when none does.
    int userChoiceIndex(const Project& plan) const;
    // Item 0 stores an empty user, 1 "{Admin}", 2 "{Super}", 3 "{Normal}", later items the
    // user name.
    void setUserChoice(Project& plan, int index) const;

private:
    // The selection in list order when it shares one parent; empty otherwise.
    std::vector<ProjectItem*> siblingsInOrder(std::span<ProjectItem* const> selection) const;
    bool moveVertically(std::span<ProjectItem* const> selection, bool up);

    ProjectGroup& root_;
    QString refusal_;
    bool permitOption_;
    bool isPermitAdmin_;
    const UserMgr& users_;
};

}  // namespace vx::plans
