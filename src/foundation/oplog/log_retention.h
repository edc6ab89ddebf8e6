#pragma once
// How long a new operation-log row stays: the viewer's "保存时间" list and the purge day the
// row writer stores with each row.

#include <QDate>
#include <QStringList>

namespace vx {

// "一年", "半年", "三个月", "一个月", "半个月", "一个星期" (index 0 to 5).
QStringList logRetentionNames();
constexpr int kDefaultLogRetention = 5;  // "一个星期"

// Days kept for a retention index: 365, 183, 90, 30, 15 or 7; 0 for any other index.
int logRetentionDays(int index);
// The row's DeleteTime for a row written on `day`.
QDate logDeleteDate(int index, const QDate& day);

}  // namespace vx
