#pragma once
// What the picture map needs of the system plans, given by the console: the plan tree to
// place buttons from, and running a plan. The map never reaches the plan library itself.

#include <QString>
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

class MapPlans {
public:
    virtual ~MapPlans() = default;
    // Every group and plan, whatever the current user may run.
    virtual std::vector<MapPlanNode> planTree() const = 0;
    // Runs the plan through the console's one plan runner.
    virtual MapPlanRun runPlan(const QString& guid) = 0;
};

// The plan or group of that Guid (without regard to case) anywhere in the tree; none when
// there is none.
const MapPlanNode* findPlanNode(const std::vector<MapPlanNode>& tree, const QString& guid);

}  // namespace vx::maps
