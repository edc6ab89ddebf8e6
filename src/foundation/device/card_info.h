#pragma once
// The controller's unsolicited card report ("RCN4"): three values and up to eight more.

#include <QList>

namespace vx {

struct CardInfo {
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    QList<int> values;  // at most eight
    bool operator==(const CardInfo&) const = default;
};

}  // namespace vx
