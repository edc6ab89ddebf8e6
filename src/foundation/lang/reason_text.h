#pragma once
// A reason told after a sentence, as in "The restore failed. The backup file is damaged
// (record 8)." and "数据恢复失败！备份文件已损坏（第 8 条记录）": reasons are registered as
// parts ("the backup file is damaged (record %d)") that also go after a colon, so the one
// that follows a whole sentence is made a sentence of its own here.

#include <QString>

namespace vx {

// The reason as a sentence: its first letter a capital, and a full stop at its end when it
// ends in a Latin letter, digit or bracket without a closing mark. A Chinese reason is kept.
QString reasonAsSentence(const QString& reason);
// `sentence`, then `separator` and the reason as a sentence; `sentence` alone when the
// reason is empty.
QString sentenceWithReason(const QString& sentence, const QString& reason,
                           const QString& separator = QStringLiteral(" "));

}  // namespace vx
