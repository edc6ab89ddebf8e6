/*
 * Finds a window's position by scanning its owning list on each call, so it stays right after
 * reordering, and builds small-screen names from zero-based cells.
 */
#include "wall/wall_items.h"

namespace vx {

int WndObj::getIndex() const {
    if (!ownerList)
        return -1;
    for (std::size_t i = 0; i < ownerList->size(); ++i) {
        if ((*ownerList)[i].get() == this)
            return static_cast<int>(i);
    }
    return -1;
}

QString SmallScr::getName() const {
    // The check keeps scrGroup inside the prefix table.
    const QString prefix = isValidSmallScrGroup(scrGroup)
                               ? QString::fromLatin1(smallScrGroupPrefixes[scrGroup])
                               : QString();
    if (isNumbered())
        return QStringLiteral("%1%2").arg(prefix).arg(col + 1);
    return QStringLiteral("%1%2-%3").arg(prefix).arg(col + 1).arg(row + 1);
}

}  // namespace vx
