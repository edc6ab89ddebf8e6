/*
 * Turns a retention index into its caption, its number of days and a row's purge day.
 */
#include "foundation/oplog/log_retention.h"

#include <array>

namespace vx {

QStringList logRetentionNames() {
    return {QStringLiteral("一年"),   QStringLiteral("半年"),   QStringLiteral("三个月"),
            QStringLiteral("一个月"), QStringLiteral("半个月"), QStringLiteral("一个星期")};
}

int logRetentionDays(int index) {
    constexpr std::array<int, 6> kDays{365, 183, 90, 30, 15, 7};
    return index >= 0 && index < static_cast<int>(kDays.size()) ? kDays[index] : 0;
}

// An index outside the table adds 0 days, giving `day` itself.
QDate logDeleteDate(int index, const QDate& day) {
    return day.addDays(logRetentionDays(index));
}

}  // namespace vx
