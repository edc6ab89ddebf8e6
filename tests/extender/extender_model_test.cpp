#include "extender/extender_model.h"
#include "extender/box_protocol.h"
#include "extender/extender_texts.h"

#include <gtest/gtest.h>

namespace vx::extender {
namespace {

BoxRecord box(int type, const QString& mac, const QString& ip, const QString& alias = {}) {
    BoxRecord b;
    b.deviceType = type;
    b.mac = mac;
    b.deviceId = QStringLiteral("ID-") + mac;
    b.alias = alias;
    b.interfaces.append({"e0", ip, "255.255.255.0", "10.0.0.1", mac});
    if (type == kTxBox) {
        b.usbH1Status = 2;
        b.usbH2Status = 1;
    } else {
        b.usbD1Status = 1;
        b.usbD2Status = 1;
    }
    return b;
}

void applyAll(ExtenderModel& m) {
    for (int i = 0; i < 1000 && m.applyNext(); ++i) {
    }
}

TEST(ExtenderModel, DiscoveredBoxesBecomeRowsOneRecordPerTick) {
    ExtenderModel m;
    m.discoveryStarted();
    EXPECT_TRUE(m.discovering());
    m.boxDiscovered(box(kTxBox, "t1", "10.0.0.2", QStringLiteral("坐席")));
    EXPECT_FALSE(m.discovering());
    m.boxDiscovered(box(kRxBox, "r1", "10.0.0.3"));
    m.boxDiscovered(box(kTxBox, "t1", "10.0.0.2"));  // heard twice (two adapters): one waits
    m.boxDiscovered(box(kRxBox, "r2", "10.0.0.3"));  // same address, other MAC
    EXPECT_EQ(m.pendingCount(), 3);
    EXPECT_TRUE(m.applyNext());
    EXPECT_EQ(m.txRows().size(), 1);
    EXPECT_EQ(m.rxRows().size(), 0);
    applyAll(m);
    ASSERT_EQ(m.txRows().size(), 1);
    ASSERT_EQ(m.rxRows().size(), 2);
    const BoxRow& t = m.txRows()[0];
    EXPECT_EQ(t.displayName(), QStringLiteral("坐席"));
    EXPECT_EQ(t.usb1Text, QStringLiteral("键盘"));
    EXPECT_EQ(t.usb2Text, QStringLiteral("鼠标"));
    EXPECT_EQ(t.stateText, QStringLiteral("无"));
    EXPECT_EQ(m.rxRows()[0].displayName(), "ID-r1");
    EXPECT_EQ(m.rxRows()[0].usb1Text, QStringLiteral("计算机"));
    EXPECT_FALSE(m.rxRows()[0].box.duplicate);
    EXPECT_TRUE(m.rxRows()[1].box.duplicate);
}

TEST(ExtenderModel, StatusOfflineAndRediscovery) {
    ExtenderModel m;
    m.boxDiscovered(box(kTxBox, "t1", "10.0.0.2"));
    m.boxDiscovered(box(kRxBox, "r1", "10.0.0.3"));
    applyAll(m);

    BoxStatusReport s;
    s.mac = "t1";
    s.deviceType = kTxBox;
    s.usbH1Status = 0;
    s.usbH2Status = 7;  // not a known state: the cell stays
    s.relationIp = "10.0.0.3";
    s.linkState = 1;
    s.online = true;
    m.boxStatus(s);
    applyAll(m);
    EXPECT_EQ(m.txRows()[0].usb1Text, QStringLiteral("无"));
    EXPECT_EQ(m.txRows()[0].usb2Text, QStringLiteral("鼠标"));
    EXPECT_EQ(m.txRows()[0].stateText, QStringLiteral("连接超时"));
    EXPECT_EQ(m.txRows()[0].box.relationIp, "10.0.0.3");

    // A status with device type 0 removes nothing.
    BoxStatusReport none;
    m.boxStatus(none);
    applyAll(m);
    EXPECT_EQ(m.txRows().size() + m.rxRows().size(), 2);

    // Offline: the rows stay with their values, marked, and are named once; an answer (a
    // login or discovery) clears the mark and changes no value.
    const BoxRow txBefore = m.txRows()[0], rxBefore = m.rxRows()[0];
    for (int round = 0; round < 2; ++round) {
        m.boxOffline({"10.0.0.3", "r1", kRxBox});
        m.boxOffline({"10.0.0.2", "t1", kTxBox});
        applyAll(m);
        EXPECT_EQ(m.takeNewlySilent().size(), round == 0 ? 2 : 0);
    }
    ASSERT_EQ(m.rxRows().size(), 1);
    ASSERT_EQ(m.txRows().size(), 1);
    EXPECT_FALSE(m.rxRows()[0].box.online);
    EXPECT_FALSE(m.txRows()[0].box.online);
    EXPECT_EQ(m.silentCount(), 2);
    EXPECT_EQ(m.txRows()[0].stateText, txBefore.stateText);
    EXPECT_EQ(m.txRows()[0].box.relationIp, "10.0.0.3");
    EXPECT_EQ(m.rxRows()[0].usb1Text, rxBefore.usb1Text);
    BoxStatusReport answered;
    answered.mac = "r1";
    answered.deviceType = kRxBox;
    answered.online = true;
    answered.answerOnly = true;
    m.boxStatus(answered);
    answered.mac = "t1";
    answered.deviceType = kTxBox;
    m.boxStatus(answered);
    applyAll(m);
    EXPECT_TRUE(m.rxRows()[0].box.online);
    EXPECT_TRUE(m.txRows()[0].box.online);
    EXPECT_EQ(m.silentCount(), 0);
    EXPECT_EQ(m.rxRows()[0].usb1Text, rxBefore.usb1Text);
    EXPECT_EQ(m.txRows()[0].usb1Text, txBefore.usb1Text);
    EXPECT_EQ(m.txRows()[0].stateText, txBefore.stateText);
    m.boxOffline({"10.0.0.3", "r1", kRxBox});
    applyAll(m);
    EXPECT_EQ(m.takeNewlySilent(), QStringList{m.rxRows()[0].displayName() + " (10.0.0.3)"});
    EXPECT_EQ(m.takeNewlyBack().size(), 2);  // the two answers above
    // A discovery answer alone keeps the mark (the box is on the network but does not answer
    // its checks): not told back, not told silent again by the next failed check.
    m.boxDiscovered(box(kRxBox, "r1", "10.0.0.3"));
    applyAll(m);
    EXPECT_EQ(m.rxRows().size(), 1);
    EXPECT_FALSE(m.rxRows()[0].box.online);
    EXPECT_FALSE(m.rxRows()[0].box.duplicate);
    m.boxOffline({"10.0.0.3", "r1", kRxBox});
    applyAll(m);
    EXPECT_TRUE(m.takeNewlySilent().isEmpty());
    EXPECT_TRUE(m.takeNewlyBack().isEmpty());
    answered.mac = "r1";
    answered.deviceType = kRxBox;
    m.boxStatus(answered);
    applyAll(m);
    EXPECT_TRUE(m.rxRows()[0].box.online);
    EXPECT_EQ(m.takeNewlyBack(), QStringList{m.rxRows()[0].displayName() + " (10.0.0.3)"});

    // An offline report removes a record still queued before any row is added.
    m.boxDiscovered(box(kRxBox, "r9", "10.0.0.9"));
    m.boxOffline({"10.0.0.9", "r9", kRxBox});
    EXPECT_EQ(m.pendingCount(), 1);
    applyAll(m);
    EXPECT_EQ(m.rxRows().size(), 1);
}

// With 200 boxes answering every cycle, one record of each kind waits per box (the newest
// state), and one tick brings the lists up to date.
// A box is gone only when it was silent as a discovery cycle opened and nothing of it (a
// discovery answer or a check's answer) came before the cycle ended; a box that falls silent
// meanwhile needs the next whole cycle. Any answer brings a gone box back.
TEST(ExtenderModel, OnlyAWholeSearchWithoutAWordMarksABoxGone) {
    enum When { BeforeTheCycle, DuringTheCycle };
    enum Heard { Nothing, DiscoveryAnswer, CheckAnswer };
    const struct {
        const char* name;
        When silent;
        Heard heard;
        bool goneAtItsEnd;
    } cases[] = {
        {"silent before, nothing heard", BeforeTheCycle, Nothing, true},
        {"silent before, answered discovery", BeforeTheCycle, DiscoveryAnswer, false},
        {"silent before, answered a check", BeforeTheCycle, CheckAnswer, false},
        {"fell silent during the cycle", DuringTheCycle, Nothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtenderModel m;
        m.boxDiscovered(box(kRxBox, "r1", "10.0.0.3"));
        m.boxDiscovered(box(kTxBox, "t1", "10.0.0.2"));
        applyAll(m);
        auto fallSilent = [&m] {
            m.boxOffline({"10.0.0.2", "t1", kTxBox});
            applyAll(m);
        };
        if (c.silent == BeforeTheCycle)
            fallSilent();
        m.discoveryStarted();
        m.boxDiscovered(box(kRxBox, "r1", "10.0.0.3"));
        if (c.silent == DuringTheCycle)
            fallSilent();
        BoxStatusReport answer;
        answer.mac = "t1";
        answer.deviceType = kTxBox;
        answer.online = true;
        answer.answerOnly = true;
        if (c.heard == DiscoveryAnswer)
            m.boxDiscovered(box(kTxBox, "t1", "10.0.0.2"));
        if (c.heard == CheckAnswer)
            m.boxStatus(answer);
        m.discoveryEnded();  // the answers are still waiting to be applied
        EXPECT_EQ(m.txRows()[0].gone, c.goneAtItsEnd);
        EXPECT_EQ(m.takeNewlyGone(),
                  c.goneAtItsEnd ? QStringList{QStringLiteral("ID-t1 (10.0.0.2)")} : QStringList{});
        applyAll(m);
        EXPECT_FALSE(m.rxRows()[0].gone);
        if (c.heard != Nothing)
            continue;
        // Still silent through the next whole cycle: gone (told once).
        m.discoveryStarted();
        m.discoveryEnded();
        EXPECT_TRUE(m.txRows()[0].gone);
        EXPECT_EQ(m.takeNewlyGone().size(), c.goneAtItsEnd ? 0 : 1);
        EXPECT_FALSE(m.txRows()[0].box.online);
        EXPECT_EQ(m.silentCount(), 1);
        // An answer brings it back.
        m.boxStatus(answer);
        applyAll(m);
        EXPECT_FALSE(m.txRows()[0].gone);
        EXPECT_TRUE(m.txRows()[0].box.online);
        EXPECT_EQ(m.silentCount(), 0);
    }
}

TEST(ExtenderModel, TwoHundredBoxesKeepOneWaitingRecordEachAndOneTickCatchesUp) {
    ExtenderModel m;
    int changes = 0;
    QObject::connect(&m, &ExtenderModel::rowsChanged, [&changes] { ++changes; });
    const auto macOf = [](int i) { return QStringLiteral("m%1").arg(i); };
    const auto ipOf = [](int i) { return QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1); };
    const auto status = [&](int i, int linkState) {
        BoxStatusReport s;
        s.mac = macOf(i);
        s.deviceType = i < 100 ? kTxBox : kRxBox;
        s.usbH1Status = 1;
        s.usbH2Status = 1;
        s.relationIp = i < 100 ? ipOf(100 + i) : QString();
        s.linkState = linkState;
        s.online = true;
        return s;
    };
    // Three discovery answers and three status reports of each box before the first tick; the
    // last status says "connected".
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) {
            BoxRecord b = box(i < 100 ? kTxBox : kRxBox, macOf(i), ipOf(i));
            b.usbH1Status = round;
            m.boxDiscovered(b);
        }
        for (int i = 0; i < 200; ++i)
            m.boxStatus(status(i, round == 2 ? 0 : 1));
    }
    EXPECT_EQ(m.pendingCount(), 400);
    EXPECT_EQ(m.applyPending(), 400);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(m.txRows().size(), 100);
    ASSERT_EQ(m.rxRows().size(), 100);
    for (const BoxRow& row : m.txRows()) {
        EXPECT_EQ(row.box.linkState, 0) << row.box.mac.toStdString();
        EXPECT_EQ(row.stateText, linkStateText(0, kmText("SNone")));
    }
    // A further cycle: one waiting record per box again, applied in one tick.
    for (int i = 0; i < 200; ++i) {
        m.boxDiscovered(box(i < 100 ? kTxBox : kRxBox, macOf(i), ipOf(i)));
        m.boxDiscovered(box(i < 100 ? kTxBox : kRxBox, macOf(i), ipOf(i)));
    }
    EXPECT_EQ(m.pendingCount(), 200);
    EXPECT_EQ(m.applyPending(), 200);
    EXPECT_EQ(m.pendingCount(), 0);
    EXPECT_EQ(m.applyPending(), 0);
    EXPECT_EQ(changes, 2);
}

TEST(ExtenderModel, StatusCyclesWaitForDiscoveryAndForTheInterval) {
    ExtenderModel m;
    m.setLastCycle(0);
    EXPECT_FALSE(m.statusCycleDue(30000, 20000));  // no rows
    m.boxDiscovered(box(kTxBox, "t1", "10.0.0.2"));
    m.boxDiscovered(box(kRxBox, "r1", "10.0.0.3"));
    applyAll(m);
    EXPECT_FALSE(m.statusCycleDue(19999, 20000));
    m.discoveryStarted();
    EXPECT_FALSE(m.statusCycleDue(30000, 20000));
    // Nobody answered this cycle: its end releases the commands and the cycles.
    m.discoveryEnded();
    ASSERT_TRUE(m.statusCycleDue(30000, 20000));
    const QList<BoxTaskData> tasks = m.startStatusCycle(30000);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].kind, TaskKind::TxStatus);
    EXPECT_EQ(tasks[0].txIp, "10.0.0.2");
    EXPECT_EQ(tasks[0].seq, 1);
    EXPECT_EQ(tasks[1].kind, TaskKind::RxOnline);
    EXPECT_EQ(tasks[1].rxIp, "10.0.0.3");
    EXPECT_EQ(tasks[1].seq, 2);
    EXPECT_TRUE(m.cycleBusy());
    EXPECT_FALSE(m.statusCycleDue(60000, 20000));
    m.taskDone(1);
    EXPECT_FALSE(m.cycleBusy());
    EXPECT_FALSE(m.statusCycleDue(49999, 20000));
    EXPECT_TRUE(m.statusCycleDue(50000, 20000));
}

TEST(ExtenderModel, ChecksFiltersAndSearch) {
    ExtenderModel m;
    m.boxDiscovered(box(kTxBox, "t1", "10.0.0.2", "desk one"));
    m.boxDiscovered(box(kTxBox, "t2", "10.0.0.4", "Desk two"));
    m.boxDiscovered(box(kTxBox, "t3", "192.168.100.200"));
    applyAll(m);
    m.setRelation(0, "10.0.0.3");
    m.setRelation(1, "10.0.0.5");
    m.filterTxByRx("10.0.0.3");
    EXPECT_FALSE(m.txRows()[0].hidden);
    EXPECT_TRUE(m.txRows()[1].hidden);
    EXPECT_FALSE(m.txRows()[2].hidden);  // no link: shown
    m.setChecked(1, true);
    m.checkAllShown();
    EXPECT_EQ(m.checkedTxRows(), (QList<int>{0, 2}));
    m.invertShown();
    EXPECT_TRUE(m.checkedTxRows().isEmpty());
    m.invertShown();
    EXPECT_EQ(m.checkedTxRows(), (QList<int>{0, 2}));

    const struct {
        const char* text;
        std::array<bool, 3> shown;
    } cases[] = {
        {"", {true, true, true}},
        {"  10.0.0.4 ", {false, true, false}},
        {"1.2.3.4", {false, false, false}},  // a short address is an address
        {"192.168.100.200", {false, false, true}},  // so is a long one
        {"desk", {true, false, false}},             // letter case counts
        {"ID-t3", {false, false, true}},            // no alias: the device id
    };
    for (const auto& c : cases) {
        m.search(kTxBox, QString::fromUtf8(c.text));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(!m.txRows()[i].hidden, c.shown[i]) << c.text << " row " << i;
    }
}

}  // namespace
}  // namespace vx::extender
