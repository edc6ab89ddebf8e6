/*
 * Indexes the plan tree by case-folded Guid in a hash that points at the tree's own nodes.
 */
#include "maps/map_plans.h"

#include <utility>

namespace vx::maps {

PlanNodeIndex::PlanNodeIndex(const std::vector<MapPlanNode>& tree) {
    // Tree order without recursion: a node, then its children, then its next sibling.
    std::vector<std::pair<const std::vector<MapPlanNode>*, size_t>> stack{{&tree, 0}};
    while (!stack.empty()) {
        auto& [nodes, next] = stack.back();
        if (next == nodes->size()) {
            stack.pop_back();
            continue;
        }
        // The step to the next sibling is taken before the push below: push_back may move the
        // stack's storage, which leaves nodes and next dangling.
        const MapPlanNode& n = (*nodes)[next++];
        // QHash::insert() would replace an earlier entry, so the check keeps the first node.
        if (const QString key = n.guid.toCaseFolded(); !byGuid_.contains(key))
            byGuid_.insert(key, &n);
        if (n.group && !n.children.empty())
            stack.push_back({&n.children, 0});
    }
}

const MapPlanNode* PlanNodeIndex::find(const QString& guid) const {
    return byGuid_.value(guid.toCaseFolded(), nullptr);
}

}  // namespace vx::maps
