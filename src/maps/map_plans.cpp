#include "maps/map_plans.h"

namespace vx::maps {

const MapPlanNode* findPlanNode(const std::vector<MapPlanNode>& tree, const QString& guid) {
    for (const MapPlanNode& n : tree) {
        if (n.guid.compare(guid, Qt::CaseInsensitive) == 0)
            return &n;
        if (n.group) {
            if (const MapPlanNode* found = findPlanNode(n.children, guid))
                return found;
        }
    }
    return nullptr;
}

}  // namespace vx::maps
