// A reason told after a whole sentence is a sentence of its own, in either language.
#include "foundation/lang/reason_text.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Outer spaces are trimmed, the first letter is capitalised and a full stop is added unless the
// reason already ends in one, so "  no rights " is told as "No rights.". The Chinese reasons gain
// no stop, and an empty reason leaves the sentence as it was, with no trailing space.
TEST(ReasonText, AReasonAfterASentenceIsASentenceOfItsOwn) {
    const struct {
        const char* sentence;
        const char* reason;
        const char* told;
    } cases[] = {
        {"The restore failed.", "the backup file is damaged (record 8)",
         "The restore failed. The backup file is damaged (record 8)."},
        {"Data sync failed.", "the peer did not answer", "Data sync failed. The peer did not answer."},
        {"Data sync failed.", "The peer refused.", "Data sync failed. The peer refused."},
        {"Data sync failed.", "cannot write \"/data/x\"", "Data sync failed. Cannot write \"/data/x\"."},
        {"Data sync failed.", "  no rights ", "Data sync failed. No rights."},
        {"Data sync failed.", "", "Data sync failed."},
        {"数据恢复失败！", "备份文件已损坏（第 8 条记录）", "数据恢复失败！ 备份文件已损坏（第 8 条记录）"},
        {"数据同步失败！", "对方没有应答", "数据同步失败！ 对方没有应答"},
        // A reason that starts with a name keeps it.
        {"Backup failed.", "/tmp/x: no space", "Backup failed. /tmp/x: no space."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sentenceWithReason(QString::fromUtf8(c.sentence), QString::fromUtf8(c.reason)),
                  QString::fromUtf8(c.told))
            << c.reason;
    }
    // The third argument replaces the single space that the rows above get by default; the reason
    // is still capitalised and closed with a stop.
    EXPECT_EQ(sentenceWithReason(QStringLiteral("Failed."), QStringLiteral("no rights"),
                                 QStringLiteral("\r\n")),
              QStringLiteral("Failed.\r\nNo rights."));
}

}  // namespace
}  // namespace vx
