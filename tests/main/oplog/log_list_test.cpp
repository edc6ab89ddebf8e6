// The log list: rows and their time captions, clearing, saving to ".log" files and the view
// following the newest row.

#include "foundation/text/gbk_codec.h"
#include "main/oplog/log_list_model.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QMutex>
#include <QTreeView>

#include <vector>

using namespace vx;

namespace {

class LogListTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setClock([this] { return arrival; });
    }

    test::TempDataRoot root;
    LogListModel model;
    QDateTime arrival{QDate(2024, 5, 6), QTime(7, 8, 9, 12)};
};

TEST_F(LogListTest, RowsShowTimeSourceTypeAndContent) {
    model.addLogListItem(QStringLiteral("报警主机"), QStringLiteral("防区"),
                         QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 7)),
                         QStringLiteral("防区1报警"));
    model.addLogListItem(QStringLiteral("IPC设备"), QStringLiteral("日志"), QDateTime(),
                         QStringLiteral("no time given"));
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("2023-12-31 23:59:58 007"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("报警主机"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("防区"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("防区1报警"));
    // A record without a time is dated on arrival.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("2024-05-06 07:08:09 012"));

    const QStringList headers{QStringLiteral("时间"), QStringLiteral("来源"),
                              QStringLiteral("类型"), QStringLiteral("内容")};
    const std::vector<int> widths{150, 160, 130, 400};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(logListColumns()[c].width, widths[size_t(c)]);
    }
}

TEST_F(LogListTest, ClearEmptiesTheListUnderTheAlarmStateLock) {
    QMutex lock;
    model.setAlarmStateLock(&lock);
    model.addLogListItem(QStringLiteral("a"), QStringLiteral("b"), QDateTime(),
                         QStringLiteral("c"));
    model.clearList();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(lock.tryLock());  // released again
    lock.unlock();
}

TEST_F(LogListTest, SavingWritesLogFilesAndAppends) {
    const QString chosen = root.file(QStringLiteral("x.txt"));
    const QString written = root.file(QStringLiteral("x.log"));

    // An empty list saves nothing and creates no file.
    EXPECT_FALSE(saveLogListAs(model, [&] { return chosen; }));
    EXPECT_FALSE(QFile::exists(written));

    model.addLogListItem(QStringLiteral("来源"), QStringLiteral("类型"), QDateTime(),
                         QStringLiteral("内容"));
    EXPECT_FALSE(saveLogListAs(model, [] { return QString(); }));  // cancelled
    ASSERT_TRUE(saveLogListAs(model, [&] { return chosen; }));
    EXPECT_FALSE(QFile::exists(chosen));
    const QByteArray line = gbk::encode(u"2024-05-06 07:08:09 012 来源 类型 内容\r\n");
    EXPECT_EQ(root.read(QStringLiteral("x.log")), line);

    ASSERT_TRUE(saveLogListAs(model, [&] { return chosen; }));
    EXPECT_EQ(root.read(QStringLiteral("x.log")), line + line);

    // A folder where the file should be is a file error.
    QDir(root.path()).mkpath(QStringLiteral("busy.log"));
    EXPECT_FALSE(model.saveLogList(root.file(QStringLiteral("busy.log"))));
}

TEST(LogListFileName, ExtensionBecomesLog) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("/tmp/x.txt"), QStringLiteral("/tmp/x.log")},
        {QStringLiteral("/tmp/x"), QStringLiteral("/tmp/x.log")},
        {QStringLiteral("/tmp/x.tar.gz"), QStringLiteral("/tmp/x.tar.log")},
        {QStringLiteral("/tmp/a.d/x"), QStringLiteral("/tmp/a.d/x.log")},
        {QStringLiteral("/tmp/x.log"), QStringLiteral("/tmp/x.log")},
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ(logListFileName(chosen), expected) << chosen.toStdString();
}

// A tree view that counts how often it is asked to scroll.
class CountingTreeView : public QTreeView {
public:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        ++scrolls;
        QTreeView::scrollTo(index, hint);
    }
    int scrolls = 0;
};

TEST_F(LogListTest, ViewSelectsAndShowsTheNewestRowOnTheNextTurn) {
    CountingTreeView view;
    attachLogListView(view, model);
    EXPECT_EQ(view.columnWidth(3), 400);
    for (int i = 0; i < 3; ++i)
        model.addLogListItem(QStringLiteral("s"), QStringLiteral("t"), QDateTime(),
                             QString::number(i));
    EXPECT_EQ(view.scrolls, 0);  // not while the records arrive
    ASSERT_TRUE(test::pumpUntil([&] { return view.currentIndex().row() == 2; }));
    EXPECT_EQ(view.scrolls, 1);
    model.clearList();
    model.addLogListItem(QStringLiteral("s"), QStringLiteral("t"), QDateTime(),
                         QStringLiteral("x"));
    ASSERT_TRUE(test::pumpUntil([&] { return view.currentIndex().row() == 0 && view.scrolls == 2; }));
}

TEST_F(LogListTest, BurstScrollsOnceAndKeepsTheNewestRowsUpToTheBound) {
    CountingTreeView view;
    view.resize(900, 222);
    attachLogListView(view, model);
    // Three bursts of 5,000 records, each within one turn of the event loop: each burst
    // scrolls once, and the list drops its oldest rows past the bound.
    int sent = 0;
    for (int burst = 1; burst <= 3; ++burst) {
        for (int i = 0; i < 5000; ++i, ++sent)
            model.addLogListItem(QStringLiteral("s"), QStringLiteral("t"), QDateTime(),
                                 QString::number(sent));
        ASSERT_LE(model.rowCount(), kLogListMaxRows);
        const QString newest = QString::number(sent - 1);
        ASSERT_TRUE(test::pumpUntil([&] {
            return view.currentIndex().isValid() &&
                   view.currentIndex().row() == model.rowCount() - 1 &&
                   model.items().last().content == newest;
        }));
        EXPECT_LE(view.scrolls, burst) << "burst " << burst;
    }
    // Each time a row would be the 10,001st the list goes back to 9,000 rows (at records
    // 10,001, 11,002, 12,003, 13,004 and 14,005): 15,000 records leave the newest 9,995.
    ASSERT_EQ(model.rowCount(), 9995);
    EXPECT_EQ(model.items().first().content, QStringLiteral("5005"));
    EXPECT_EQ(model.items().last().content, QStringLiteral("14999"));
}

}  // namespace
