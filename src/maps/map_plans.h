#pragma once
// What the picture map needs of the system plans, given by the console: the plan tree to
// place buttons from, and running a plan. The map never reaches the plan library itself.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vx::maps {

struct MapPlanNode {
    QString guid;     // braced Guid
    QString caption;  // as lists show it ("场景7" for a plan made from scene 7)
    bool group = false;
    bool callable = true;  // the current user may run it (plans; groups always true)
    std::vector<MapPlanNode> children;  // of a group
};

enum class MapPlanRun { Ran, Busy, Refused, NotFound };

// How a plan that ran ended: the notices its steps told (none: every step went out).
using PlanEnded = std::function<void(const QStringList& failures)>;

class MapPlans {
public:
    virtual ~MapPlans() = default;
    // Every group and plan, whatever the current user may run.
    virtual std::vector<MapPlanNode> planTree() const = 0;
    // Runs the plan through the console's one plan runner; `ended` is called once a plan
    // that ran has ended (never for one that did not run).
    virtual MapPlanRun runPlan(const QString& guid, PlanEnded ended) = 0;
};

// The plans and groups of a tree by Guid, without regard to case: the tree is walked once,
// each look-up then costs no walk. The tree must stay as it is while the index is used.
class PlanNodeIndex {
public:
    PlanNodeIndex() = default;
    explicit PlanNodeIndex(const std::vector<MapPlanNode>& tree);
    // The first node of that Guid in tree order; none when there is none.
    const MapPlanNode* find(const QString& guid) const;

private:
    QHash<QString, const MapPlanNode*> byGuid_;  // by case-folded Guid
};

}  // namespace vx::maps
