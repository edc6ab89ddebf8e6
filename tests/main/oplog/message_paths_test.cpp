// Records that worker threads post reach the user-interface thread: communications records
// go to the monitor in the system code page, alarm and plug-in records to the log list.

#include "foundation/monitor/monitor_data_list.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/text/gbk_codec.h"
#include "main/oplog/comm_log_channel.h"
#include "main/oplog/log_list_model.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <thread>

using namespace vx;

namespace {

// Turns the event loop until `done` holds or the time is up.
template <typename F>
bool waitFor(F done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(MessagePaths, CommunicationRecordFromAWorkerReachesTheMonitorOnTheUiThread) {
    CommLogChannel& channel = commLogChannel();
    QCoreApplication::sendPostedEvents(&channel);  // records of earlier tests
    monitorDataList().clear();
    QThread* deliveredOn = nullptr;
    const auto c =
        QObject::connect(&channel, &CommLogChannel::recorded, &channel,
                         [&](const CommLogInfo&) { deliveredOn = QThread::currentThread(); });

    // The Thai letter is not in the system code page.
    std::thread worker([] {
        postCommLog(QStringLiteral("DoSwitchDecSource"), QStringLiteral("解码器"),
                    QStringLiteral("Channel=3 SubChannel=0 ก"));
    });
    worker.join();
    EXPECT_EQ(monitorDataList().count(), 0);  // nothing before the UI thread runs

    ASSERT_TRUE(waitFor([] { return monitorDataList().count() == 1; }));
    const MonitorRecord& r = monitorDataList().at(0);
    EXPECT_EQ(r.kindText, QStringLiteral("DoSwitchDecSource"));
    EXPECT_EQ(r.portText, QStringLiteral("解码器"));
    EXPECT_EQ(r.data, gbk::encode(u"Channel=3 SubChannel=0 ?"));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    QObject::disconnect(c);
}

TEST(MessagePaths, EmptyCommunicationRecordIsDroppedQuietly) {
    QCoreApplication::sendPostedEvents(&commLogChannel());
    monitorDataList().clear();
    int recorded = 0;
    QObject receiver;  // the counting ends with the test, also when an assertion ends it early
    QObject::connect(&commLogChannel(), &CommLogChannel::recorded, &receiver,
                     [&](const CommLogInfo&) { ++recorded; });
    postCommLog(QStringLiteral("k"), QStringLiteral("s"), QString());
    ASSERT_TRUE(waitFor([&] { return recorded == 1; }));
    EXPECT_EQ(monitorDataList().count(), 0);
}

TEST(MessagePaths, AlarmRecordsFromWorkersReachTheLogListInOrder) {
    QCoreApplication::sendPostedEvents(&alarmLogChannel());
    LogListModel model;
    const QDateTime arrival(QDate(2024, 1, 2), QTime(3, 4, 5));
    model.setClock([&] { return arrival; });
    followLogRecords(alarmLogChannel(), model);

    std::thread worker([] {
        alarmLogChannel().addAlarmLog(QStringLiteral("报警主机"), QStringLiteral("防区"),
                                      QDateTime(QDate(2024, 1, 1), QTime(1, 1, 1)),
                                      QStringLiteral("first"));
        alarmLogChannel().addPluginLog(QStringLiteral("second"));
    });
    worker.join();
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(model.items()[0].caption, QStringLiteral("2024-01-01 01:01:01 000"));
    EXPECT_EQ(model.items()[0].source, QStringLiteral("报警主机"));
    EXPECT_EQ(model.items()[0].content, QStringLiteral("first"));
    EXPECT_EQ(model.items()[1].source, QStringLiteral("IPC设备"));
    EXPECT_EQ(model.items()[1].type, QStringLiteral("日志"));
    EXPECT_EQ(model.items()[1].content, QStringLiteral("second"));
}

}  // namespace
