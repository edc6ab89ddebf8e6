// The alarm list's channel: plug-in log lines in the chosen language, and a flood of records
// from foreign threads reaching the window's thread in order, a bounded number per turn of
// its event loop, with what could not wait counted and said.

#include "alarms/alarm_texts.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/plugins/alarm_log.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <thread>
#include <vector>

namespace vx::alarms {
namespace {

// Collects what the channel delivers.
class Delivered {
public:
    Delivered() {
        QCoreApplication::sendPostedEvents(&alarmLogChannel());
        vx::test::pumpUntil([] { return alarmLogChannel().waitingRecords() == 0; }, 5000);
        connection_ = QObject::connect(&alarmLogChannel(), &AlarmLogChannel::recordPosted,
                                       [this](const LogInfoRec& r) { records.push_back(r); });
    }
    ~Delivered() { QObject::disconnect(connection_); }
    std::vector<LogInfoRec> records;

private:
    QMetaObject::Connection connection_;
};

// English as the English language file gives it: the alarm tables' English texts.
void chooseEnglish() {
    registerAlarmTexts();
    resourceTexts().translate([](const QString& name) -> QString {
        for (auto table : {alarmMessageTexts(), alarmDialogTexts()}) {
            for (const AlarmText& t : table) {
                if (name == QLatin1String(t.name))
                    return QString::fromUtf8(t.english);
            }
        }
        return {};
    });
}

TEST(AlarmLogChannel, PluginLinesFollowTheChosenLanguage) {
    Delivered delivered;
    const struct {
        bool english;
        const char* source;
        const char* category;
    } cases[] = {
        {true, "IP camera", "Log"},
        {false, "IPC设备", "日志"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        if (c.english)
            chooseEnglish();
        else
            resourceTexts().reset();
        delivered.records.clear();
        std::thread plugin([] { alarmLogChannel().addPluginLog(QStringLiteral("HKNetSDK armed")); });
        plugin.join();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return delivered.records.size() == 1; }));
        EXPECT_EQ(delivered.records[0].source, QString::fromUtf8(c.source));
        EXPECT_EQ(delivered.records[0].type, QString::fromUtf8(c.category));
        EXPECT_EQ(delivered.records[0].content, QStringLiteral("HKNetSDK armed"));
    }
    resourceTexts().reset();
}

TEST(AlarmLogChannel, AFloodArrivesInOrderAFewHundredRecordsPerTurn) {
    Delivered delivered;
    constexpr int kRecords = 1000;
    std::thread worker([] {
        for (int i = 0; i < kRecords; ++i)
            alarmLogChannel().addAlarmLog(QStringLiteral("s"), QStringLiteral("c"), QDateTime(),
                                          QString::number(i));
    });
    worker.join();
    EXPECT_TRUE(delivered.records.empty());
    // One turn of the window's loop delivers one batch; the rest waits for later turns.
    QCoreApplication::sendPostedEvents(&alarmLogChannel());
    EXPECT_EQ(int(delivered.records.size()), AlarmLogChannel::kRecordsPerTurn);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return int(delivered.records.size()) == kRecords; }, 10000));
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(delivered.records[std::size_t(i)].content, QString::number(i));
}

TEST(AlarmLogChannel, RecordsBeyondTheBoundAreCountedAndSaid) {
    Delivered delivered;
    constexpr int kOver = 7;
    std::thread worker([] {
        for (int i = 0; i < AlarmLogChannel::kMaxWaitingRecords + kOver; ++i)
            alarmLogChannel().addAlarmLog(QStringLiteral("s"), QStringLiteral("c"), QDateTime(),
                                          QStringLiteral("r"));
    });
    worker.join();
    EXPECT_EQ(alarmLogChannel().waitingRecords(), AlarmLogChannel::kMaxWaitingRecords);
    ASSERT_TRUE(vx::test::pumpUntil(
        [&] { return int(delivered.records.size()) == AlarmLogChannel::kMaxWaitingRecords + 1; },
        60000));
    EXPECT_EQ(delivered.records.back().content,
              QStringLiteral("报警列表来不及显示，略去了 7 条记录"));
    EXPECT_EQ(delivered.records.back().source, QStringLiteral("应用主程序"));
}

}  // namespace
}  // namespace vx::alarms
