#pragma once
// The ordered list of command byte strings a driver hands to a transport.

#include <QByteArray>
#include <vector>

namespace vx {

class CmdList {
public:
    // Appends a command and returns its index (the new count minus one).
    int add(const QByteArray& cmd);
    void clear();
    int count() const { return static_cast<int>(cmds_.size()); }
    // The raw bytes of the command at index; an index outside 0..count-1 gives no bytes.
    QByteArray getCmd(int index) const;

private:
    std::vector<QByteArray> cmds_;
};

}  // namespace vx
