// Feeds arbitrary bytes to the plan file reader: the tree of groups, plans and steps, also
// steps of kinds this console does not know (kept with the bytes they were read from).
// Whatever loads must save, load again and settle on the same bytes, keep the same unknown
// steps, and never save a tree the reader refuses. The wall groups each plan's steps act on
// (its command lines read as controller frames) stay within the four groups, and the groups
// a controller has only add to them.

#include "plans/plan_items.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using vx::plans::ProjectGroup;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ProjectGroup first;
    if (!first.loadFromStream(input))
        return 0;
    // Items stored without a Guid get one, so the first save may differ from the input;
    // from there on writing must reach a fixed point.
    for (const vx::plans::Project* plan : vx::plans::collectPlans(first)) {
        const int named = plan->wallGroups(0);
        const int all = plan->wallGroups(0xF);
        if ((all & ~0xF) != 0 || (named & ~all) != 0)
            std::abort();  // a group outside 0..3, or one the controller's groups took away
    }
    const QByteArray saved = first.saveToStream();
    ProjectGroup second;
    if (!second.loadFromStream(saved))
        std::abort();  // what was written does not load
    if (vx::plans::unknownItemNames(second) != vx::plans::unknownItemNames(first))
        std::abort();  // an unknown step was lost or changed
    const QByteArray resaved = second.saveToStream();
    if (resaved != saved)
        std::abort();  // writing is not stable
    // A copy is all or nothing and writes the same tree.
    ProjectGroup copy;
    if (!copy.copyFrom(second) || copy.saveToStream() != resaved)
        std::abort();
    return 0;
}
