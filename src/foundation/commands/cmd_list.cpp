/*
 * Keeps commands in the order they were added and returns copies by index, with a bounds check.
 */
#include "foundation/commands/cmd_list.h"

namespace vx {

int CmdList::add(const QByteArray& cmd) {
    cmds_.push_back(cmd);
    return count() - 1;
}

void CmdList::clear() {
    cmds_.clear();
}

QByteArray CmdList::getCmd(int index) const {
    if (index < 0 || index >= count())
        return {};
    return cmds_[static_cast<size_t>(index)];
}

}  // namespace vx
