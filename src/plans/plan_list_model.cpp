/*
 * Carries out the operator's list commands on a plan tree it holds by reference. The move commands
 * reduce the raw selection to siblings in list order before touching the tree, so the later steps
 * work with one parent and a known order. Places are counted among the shown rows and then mapped
 * back onto the full list of children. The commands that add depth clear the refusal text on entry
 * and set it only when the level limit stops them, so a caller reads it right after a null result.
 */
#include "plans/plan_list_model.h"

#include "foundation/users/user_mgr.h"
#include "plans/plan_edit_rules.h"
#include "plans/plan_texts.h"

#include <algorithm>

namespace vx::plans {

ProjectListModel::ProjectListModel(ProjectGroup& root, bool permitOption, bool isPermitAdmin,
                                   const UserMgr& users)
    : root_(root), permitOption_(permitOption), isPermitAdmin_(isPermitAdmin), users_(users) {}

bool ProjectListModel::canDelete(std::span<ProjectItem* const> selection) const {
    return !restricted() && !selection.empty();
}

// Groups answer isPlan as well, so they are excluded by the separate isGroup test.
bool ProjectListModel::canEdit(const ProjectItem* focused) const {
    return !restricted() && focused && focused->isPlan() && !focused->isGroup();
}

// Walks from the item up to the root, which is not tested itself. For a restricted user one group
// he may not call hides everything below it, however deep.
bool ProjectListModel::shown(const ProjectItem& item) const {
    if (!item.isPlan())
        return false;
    for (const ProjectItem* p = &item; p && p != &root_; p = p->project()) {
        if (restricted() && !static_cast<const Project*>(p)->userCanCall(users_))
            return false;
    }
    return true;
}

// Tests just the children's own rights, not those of the parent or the groups above it. For a
// parent that has no row itself, the result can therefore differ from what shown says about the
// same children.
std::vector<ProjectItem*> ProjectListModel::shownChildren(const Project& parent) const {
    std::vector<ProjectItem*> out;
    for (const auto& item : parent.items()) {
        if (item->isPlan() &&
            (!restricted() || static_cast<const Project&>(*item).userCanCall(users_)))
            out.push_back(item.get());
    }
    return out;
}

Project& ProjectListModel::insertTarget(ProjectItem* focused) const {
    if (focused && focused->isGroup())
        return static_cast<Project&>(*focused);
    if (focused && focused->project() && focused->project()->isGroup())
        return *focused->project();
    return root_;
}

Project* ProjectListModel::addPlan(ProjectItem* focused,
                                   const std::function<bool(Project&)>& editSteps) {
    refusal_.clear();
    if (!canCreate())
        return nullptr;
    // An empty plan needs one level, so a target without room is refused before the editor opens
    // and no steps are entered in vain.
    if (insertTarget(focused).level() + 1 > kMaxPlanLevels) {
        refusal_ = planTooDeepText(kMaxPlanLevels);
        return nullptr;
    }
    auto plan = std::make_unique<Project>();
    plan->setCaption(newPlanCaption());
    plan->callByCycle = true;
    if (editSteps && !editSteps(*plan))
        return nullptr;
    // The editor may have given the plan levels of its own, so the depth is checked again with its
    // real height. A target at level 2 and a plan of 3 levels need 2 + 3 = 5 levels.
    Project& target = insertTarget(focused);
    if (target.level() + plan->levels() > kMaxPlanLevels) {
        refusal_ = planTooDeepText(kMaxPlanLevels);
        return nullptr;
    }
    return static_cast<Project*>(&target.append(std::move(plan)));
}

ProjectGroup* ProjectListModel::addGroup(ProjectItem* focused) {
    refusal_.clear();
    if (!canCreate())
        return nullptr;
    if (insertTarget(focused).level() + 1 > kMaxPlanLevels) {
        refusal_ = planTooDeepText(kMaxPlanLevels);
        return nullptr;
    }
    auto group = std::make_unique<ProjectGroup>();
    group->setCaption(newGroupCaption());
    return static_cast<ProjectGroup*>(&insertTarget(focused).append(std::move(group)));
}

int ProjectListModel::remove(std::span<ProjectItem* const> selection) {
    if (!canDelete(selection))
        return 0;
    return deleteItems(selection);
}

// One null item, or one with another parent, empties the whole result instead of being skipped, so
// callers need only test for empty. Items without a parent, such as the root, give an empty result
// too. Repeats collapse: items at places 4, 1, 4 come back as those at 1 and 4. A result that is
// not empty guarantees that front()->project() is not null.
std::vector<ProjectItem*> ProjectListModel::siblingsInOrder(
    std::span<ProjectItem* const> selection) const {
    if (selection.empty() || !selection.front())
        return {};
    Project* parent = selection.front()->project();
    if (!parent)
        return {};
    std::vector<ProjectItem*> out;
    for (ProjectItem* item : selection) {
        if (!item || item->project() != parent)
            return {};
        if (std::find(out.begin(), out.end(), item) == out.end())
            out.push_back(item);
    }
    std::sort(out.begin(), out.end(), [parent](const ProjectItem* a, const ProjectItem* b) {
        return parent->indexOf(a) < parent->indexOf(b);
    });
    return out;
}

bool ProjectListModel::sameParent(std::span<ProjectItem* const> selection) const {
    return !siblingsInOrder(selection).empty();
}

bool ProjectListModel::moveVertically(std::span<ProjectItem* const> selection, bool up) {
    const std::vector<ProjectItem*> chosen = siblingsInOrder(selection);
    if (chosen.empty())
        return false;
    Project& parent = *chosen.front()->project();
    // The rows of the parent, moved among themselves; children without rows keep their places.
    const std::vector<ProjectItem*> rows = shownChildren(parent);
    // Places are counted among the shown rows, not among all children; a chosen item without a row
    // is dropped.
    std::vector<int> picked;
    for (ProjectItem* item : chosen) {
        const auto it = std::find(rows.begin(), rows.end(), item);
        if (it != rows.end())
            picked.push_back(int(it - rows.begin()));
    }
    const std::vector<int> order = moveOnePlace(int(rows.size()), picked, up);
    std::vector<ProjectItem*> children;
    for (const auto& item : parent.items())
        children.push_back(item.get());
    // Deals the shown rows in their new order into the slots that shown rows held before, while
    // hidden children stay put. With children A, h, B, C, where h is hidden, and the order 0, 2,
    // 1, the slots become A, h, C, B.
    size_t next = 0;
    for (ProjectItem*& child : children) {
        if (std::find(rows.begin(), rows.end(), child) != rows.end())
            child = rows[size_t(order[next++])];
    }
    return reorderChildren(parent, children);
}

bool ProjectListModel::moveUp(std::span<ProjectItem* const> selection) {
    return moveVertically(selection, true);
}

bool ProjectListModel::moveDown(std::span<ProjectItem* const> selection) {
    return moveVertically(selection, false);
}

bool ProjectListModel::moveLeft(std::span<ProjectItem* const> selection) {
    const std::vector<ProjectItem*> chosen = siblingsInOrder(selection);
    if (chosen.empty())
        return false;
    Project* group = chosen.front()->project();
    Project* outer = group->project();
    if (!outer)
        return false;  // top-level rows
    // The items are moved in list order, so they keep their order among themselves behind the
    // outer group's children.
    for (ProjectItem* item : chosen)
        item->moveTo(*outer);
    return true;
}

ProjectItem* ProjectListModel::moveRight(std::span<ProjectItem* const> selection) {
    refusal_.clear();
    const std::vector<ProjectItem*> chosen = siblingsInOrder(selection);
    if (chosen.empty())
        return nullptr;
    Project& parent = *chosen.front()->project();
    const std::vector<ProjectItem*> rows = shownChildren(parent);
    const auto first = std::find(rows.begin(), rows.end(), chosen.front());
    // The neighbour is taken from the shown rows, so a hidden sibling in between is passed over
    // and is not used as the target. It stays null when the first chosen item is the top row.
    ProjectItem* above = first != rows.end() && first != rows.begin() ? *(first - 1) : nullptr;
    // One level down for all of them, or for none.
    for (const ProjectItem* item : chosen) {
        // Checked for every item before a group is made or anything moves, so a refusal leaves the
        // tree untouched. Under a parent at level 1, an item of 2 levels needs 1 + 1 + 2 = 4.
        if (parent.level() + 1 + item->levels() > kMaxPlanLevels) {
            refusal_ = planTooDeepText(kMaxPlanLevels);
            return nullptr;
        }
    }
    Project* target = nullptr;
    if (above && above->isGroup()) {
        target = static_cast<Project*>(above);
    } else {
        auto group = std::make_unique<ProjectGroup>();
        group->setCaption(newGroupCaption());
        target = static_cast<Project*>(&parent.append(std::move(group)));
    }
    for (ProjectItem* item : chosen)
        item->moveTo(*target);
    return target;
}

QString ProjectListModel::nameText(const ProjectItem& item) {
    return item.shownCaption();
}

// A plan from an unnamed scene shows a generated caption. Storing that text after an edit that
// changed nothing would turn it into a fixed name that no longer follows the language.
void ProjectListModel::setName(ProjectItem& item, const QString& text) {
    if (text != nameText(item))
        item.setCaption(text);
}

QStringList ProjectListModel::userChoices() const {
    const auto bracketed = [](const QString& text) -> QString {
        return QLatin1Char('<') + text + QLatin1Char('>');
    };
    // The order of these four entries is tied to cases 0 to 3 in setUserChoice; change both
    // together.
    QStringList out = {bracketed(allUsersText()), bracketed(adminUsersText()),
                       bracketed(superUsersText()), bracketed(normalUsersText())};
    for (const UserItem& u : users_.UserCollection)
        out << u.UserName;
    return out;
}

int ProjectListModel::userChoiceIndex(const Project& plan) const {
    return int(userChoices().indexOf(plan.userText()));
}

void ProjectListModel::setUserChoice(Project& plan, int index) const {
    const QStringList choices = userChoices();
    // Also catches the -1 that userChoiceIndex gives for unmatched rights, so the plan keeps the
    // user it has.
    if (index < 0 || index >= choices.size())
        return;
    switch (index) {
        case 0:
            plan.user.clear();
            break;
        case 1:
            plan.user = QString::fromUtf16(kUserAdmin);
            break;
        case 2:
            plan.user = QString::fromUtf16(kUserSuper);
            break;
        case 3:
            plan.user = QString::fromUtf16(kUserNormal);
            break;
        default:
            // User names follow the four fixed entries, so index 4 is the first user. Names are
            // stored without brackets.
            plan.user = choices[index];
            break;
    }
}

}  // namespace vx::plans
