// Meeting sources: the stored list, the sources made from discovered servers, the record the
// input card takes, the switching rules, and the decoder scene cycle's start and stop.

#include "codecs/ip_scene_cycle.h"
#include "codecs/sources/meeting_sources.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace vx::codecs {
namespace {

TEST(MeetingSources, StoredListRoundTripsAndShortLinesGiveEmptySources) {
    EncryptIniFile ini(QString(), false);
    RdvSourceMgr list;
    list.items.push_back({QStringLiteral("10.1.1.9主码流"), QStringLiteral("10.1.1.2"), 1, 11, 2,
                          QStringLiteral("10.1.1.9"), QStringLiteral("{A}")});
    saveMeetingSources(ini, list);
    EXPECT_EQ(ini.readString(QStringLiteral("RDV"), QStringLiteral("RDVSources.0")),
              QStringLiteral("10.1.1.9主码流,10.1.1.2,1,11,2,10.1.1.9,{A}"));
    ini.writeInteger(QStringLiteral("RDV"), QStringLiteral("RDVSources.Count"), 3);
    ini.writeString(QStringLiteral("RDV"), QStringLiteral("RDVSources.1"), QStringLiteral("short,line"));
    ini.writeString(QStringLiteral("RDV"), QStringLiteral("RDVSources.2"),
                    QStringLiteral("n,1.2.3.4,x,y,z,5.6.7.8,{B}"));
    RdvSourceMgr loaded;
    loadMeetingSources(ini, loaded);
    ASSERT_EQ(loaded.items.size(), 3u);
    EXPECT_EQ(loaded.items[0].termIp, QStringLiteral("10.1.1.9"));
    EXPECT_TRUE(loaded.items[1].name.isEmpty());
    EXPECT_TRUE(loaded.items[1].ip.isEmpty());
    EXPECT_EQ(loaded.items[2].port, 1);  // defaults for non-numbers
    EXPECT_EQ(loaded.items[2].type, 11);
    EXPECT_EQ(loaded.items[2].protocol, 2);
}

TEST(MeetingSources, AudioStreamsAreLeftOut) {
    NetworkServer server;
    server.ip = QStringLiteral("10.1.1.2");
    for (quint8 type : {1, 2, 3}) {
        TermInfo t;
        t.termIP = QStringLiteral("10.1.1.9");
        t.streamType = type;
        server.terms.push_back(t);
    }
    const RdvSourceMgr list = meetingSourcesFromServers({server});
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[1].port, 2);
    EXPECT_EQ(list.items[0].ip, QStringLiteral("10.1.1.2"));
    EXPECT_TRUE(list.items[0].idStr.startsWith(u'{'));
    EXPECT_NE(list.items[0].idStr, list.items[1].idStr);
    NetworkServer audioOnly = server;
    audioOnly.terms.erase(audioOnly.terms.begin(), audioOnly.terms.begin() + 2);
    EXPECT_TRUE(meetingSourcesFromServers({audioOnly}).items.empty());
}

// The list shows each stream with the server that offers it, the stream's name as shown
// (the stored name keeps its stored form); a stored name of another form keeps its text.
TEST(MeetingSources, TheListShowsTheServerOfEachStream) {
    NetworkServer server;
    server.ip = QStringLiteral("127.0.97.10");
    for (quint8 type : {1, 2}) {
        TermInfo t;
        t.termIP = QStringLiteral("127.0.97.21");
        t.streamType = type;
        server.terms.push_back(t);
    }
    NetworkServer second = server;
    second.ip = QStringLiteral("127.0.97.11");
    RdvSourceMgr list = meetingSourcesFromServers({server, second});
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].name, QStringLiteral("127.0.97.21主码流"));
    QStringList shown;
    for (const RdvSource& s : list.items)
        shown << meetingSourceCaption(s);
    EXPECT_EQ(shown, QStringList({QStringLiteral("127.0.97.21主码流（服务器 127.0.97.10）"),
                                  QStringLiteral("127.0.97.21辅码流（服务器 127.0.97.10）"),
                                  QStringLiteral("127.0.97.21主码流（服务器 127.0.97.11）"),
                                  QStringLiteral("127.0.97.21辅码流（服务器 127.0.97.11）")}));
    list.items[0].name = QStringLiteral("Hall");
    EXPECT_EQ(meetingSourceCaption(list.items[0]), QStringLiteral("Hall（服务器 127.0.97.10）"));
}

TEST(MeetingSources, TheCardRecord) {
    RdvSource s;
    s.ip = QString(200, u'a');
    s.port = 0x0102;
    s.termIp = QStringLiteral("10.1.1.9");
    const QByteArray r = meetingSourceRecord(s, 3);
    ASSERT_EQ(r.size(), 312);
    EXPECT_EQ(r[0], char(11));
    EXPECT_EQ(r[1], char(3));
    EXPECT_EQ(r.mid(2, 128), QByteArray(127, 'a') + '\0');  // cut to 127 characters
    EXPECT_EQ(r[130], char(1));
    EXPECT_EQ(r[131], char(0x02));
    EXPECT_EQ(r[132], char(0x01));
    EXPECT_EQ(r.mid(133, 9), QByteArray("10.1.1.9\0", 9));
    EXPECT_EQ(r.mid(165), QByteArray(147, '\0'));
}

TEST(MeetingSources, SwitchingRules) {
    const struct {
        int sub;
        bool decoderII, single;
        MeetingSwitchCheck expected;
    } cases[] = {
        {2, false, true, MeetingSwitchCheck::NeedsDecoderII},  // sub-input 2 of a DECODER2
        {2, true, true, MeetingSwitchCheck::Ok},
        {0, false, false, MeetingSwitchCheck::NotSingleMode},  // main input of a wmSub4 decoder
        {0, false, true, MeetingSwitchCheck::Ok},
        {-1, true, true, MeetingSwitchCheck::NegativeSubChannel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkMeetingSwitch(c.sub, c.decoderII, c.single), c.expected) << c.sub;
}

// A cycle thread that runs until asked to stop.
// Runs until it is stopped and the test lets it end (at most a minute).
class LoopThread : public QThread {
public:
    std::atomic<bool> stop{false};
    static inline std::atomic<int> made{0};
    static inline std::atomic<bool> mayEnd{true};
    void run() override {
        ++made;
        for (int i = 0; i < 12000 && !(stop && mayEnd); ++i)
            QThread::msleep(5);
    }
};

TEST(IpSceneCycle, OneThreadAtMostAndStoppingDoesNotWait) {
    LoopThread::made = 0;
    std::vector<QPointer<QThread>> threads;
    IpSceneCycle cycle([&]() -> QThread* {
        auto* t = new LoopThread;
        threads.emplace_back(t);
        return t;
    }, [](QThread* t) { static_cast<LoopThread*>(t)->stop = true; });
    EXPECT_TRUE(cycle.start());
    EXPECT_FALSE(cycle.start());  // a second start starts nothing
    EXPECT_TRUE(cycle.running());
    // The thread does not end before the test lets it: a stop that waited for it would
    // find it still running after the stop.
    LoopThread::mayEnd = false;
    cycle.stop();
    ASSERT_FALSE(threads[0].isNull());
    EXPECT_FALSE(threads[0]->isFinished());
    LoopThread::mayEnd = true;
    EXPECT_FALSE(cycle.running());
    // The thread ends on its own and frees itself.
    ASSERT_TRUE(vx::test::pumpUntil([&] { return threads[0].isNull(); }, 60000));
    EXPECT_TRUE(cycle.start());
    cycle.stop();
    ASSERT_EQ(threads.size(), 2u);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return threads[1].isNull(); }, 60000));
}

}  // namespace
}  // namespace vx::codecs
