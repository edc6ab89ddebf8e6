/*
 * Checks the path of monitor traffic from typed text to bytes, and from stored records to what is
 * shown and saved. The text tests call free functions that keep no state between calls: the
 * history list, for one, is passed in and handed back. The table tests add records to a list and
 * read them through a model built on it, so they also cover how the two stay in step.
 */
#include "foundation/monitor/monitor_text.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/monitor_table_model.h"
#include "foundation/text/gbk_codec.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace vx;

TEST(MonitorText, TypedTextBecomesBytes) {
    struct Case {
        const char16_t* text;
        bool ascii;
        // Empty bytes and nullopt differ: "zz" gives an empty result, while text that is too long
        // gives none.
        std::optional<QByteArray> bytes;
    };
    // Byte strings with an explicit length need it where a zero byte occurs, since a plain literal
    // would end there.
    const Case cases[] = {
        {u"A1 b2 3", false, QByteArray("\xA1\xB2\x03")},
        {u"0x1f", false, QByteArray("\x01\x0F", 2)},  // "x" dropped; the odd "F" is 0F
        {u"zz", false, QByteArray()},
        {u"1.2", false, QByteArray("\x00\x02", 2)},  // "1." is no number
        {u"  <REID>  ", true, QByteArray("<REID>")},
        {u"中", true, QByteArray("\xD6\xD0")},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(monitorSendBytes(text, c.ascii), c.bytes) << text.toStdString();
    }
    EXPECT_EQ(monitorSendBytes(QString(8192, u'A'), false)->size(), 4096);
    // 8194 digits would make 4097 bytes, one past the limit: the whole text is refused, not cut to
    // 4096.
    EXPECT_EQ(monitorSendBytes(QString(8194, u'A'), false), std::nullopt);
}

TEST(MonitorText, HistoryKeepsTenNewestFirst) {
    QStringList h;
    for (int i = 1; i <= 10; ++i)
        h = pushMonitorHistory(h, QString::number(i));
    EXPECT_EQ(h.first(), QStringLiteral("10"));
    EXPECT_EQ(h.size(), 10);
    h = pushMonitorHistory(h, QStringLiteral("new"));
    EXPECT_EQ(h.size(), 10);
    EXPECT_EQ(h.first(), QStringLiteral("new"));
    EXPECT_FALSE(h.contains(QStringLiteral("1")));  // the oldest went
    // "5" is still in the list here, so it moves to the front instead of appearing twice.
    h = pushMonitorHistory(h, QStringLiteral("5"));
    EXPECT_EQ(h.first(), QStringLiteral("5"));
    EXPECT_EQ(h.count(QStringLiteral("5")), 1);
}

TEST(MonitorText, ColumnsAndSavedLines) {
    MonitorRecord r{QStringLiteral("->控制器"), QStringLiteral("1.2.3.4:5"),
                    QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5, 67)), "<a>"};
    EXPECT_EQ(monitorTimeText(r.time), QStringLiteral("13:04:05.067"));
    // Each byte is followed by a space, the last one too, and saved lines keep it before the line
    // end.
    EXPECT_EQ(monitorDataText(r.data, false), QStringLiteral("3C 61 3E "));
    EXPECT_EQ(monitorDataText(r.data, true), QStringLiteral("<a>"));
    EXPECT_EQ(monitorSaveLine(r, true), QStringLiteral("[13:04:05.067][->控制器][1.2.3.4:5] <a>"));
    test::TempDataRoot root;
    const QString path = root.file("saved.txt");
    ASSERT_TRUE(saveMonitorRecords({r, r}, false, path));
    EXPECT_EQ(root.read("saved.txt"),
              gbk::encode(u"[13:04:05.067][->控制器][1.2.3.4:5] 3C 61 3E \r\n"
                          u"[13:04:05.067][->控制器][1.2.3.4:5] 3C 61 3E \r\n"));
}

TEST(MonitorTable, ShowsTheNewestOnTopAndKeeps500Rows) {
    MonitorDataList list;
    MonitorTableModel model(list);
    for (int i = 1; i <= 501; ++i)
        list.add(QStringLiteral("k"), QStringLiteral("p"), QByteArray::number(i));
    EXPECT_EQ(model.rowCount(), 500);
    EXPECT_EQ(model.dataTextAt(0), monitorDataText("501", false));
    // Row 0 holds 501, so row 499 holds 501 - 499 = 2; record 1 has dropped out.
    EXPECT_EQ(model.recordAt(499).data, QByteArray("2"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("数据"));
    // The switch applies to rows already there: row 0 read "35 30 31 " before and now reads "501".
    model.setAsciiData(true);
    EXPECT_EQ(model.data(model.index(0, MonitorTableModel::DataColumn)).toString(),
              QStringLiteral("501"));
}

TEST(MonitorTable, ALockedViewDoesNotChangeUntilUnlocked) {
    MonitorDataList list;
    MonitorTableModel model(list);
    list.add(QStringLiteral("k"), QString(), "first");
    model.setLocked(true);
    list.add(QStringLiteral("k"), QString(), "second");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.recordAt(0).data, QByteArray("first"));
    // The lock holds back only the view; the list goes on recording, which lets unlocking show
    // "second" without another add.
    EXPECT_EQ(list.count(), 2);
    model.setLocked(false);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.recordAt(0).data, QByteArray("second"));
}
