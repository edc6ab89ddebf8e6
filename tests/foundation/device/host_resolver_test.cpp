// Host names of the device links: looked up in the background once, kept for a while, and
// frames for them sent in order once the name is known.
#include "foundation/device/controller_net_link.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/device_net_links.h"
#include "foundation/device/host_resolver.h"
#include "loopback_peers.h"
#include "manual_clock.h"
#include "testsupport/event_wait.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

// A resolver the test answers by hand: every asked name waits in `asked` until answer().
struct HandResolver {
    // The callback is kept with its name, so a test decides when a look-up ends and can check the
    // state while it is still running.
    struct Ask {
        QString name;
        HostResolver::Answer answer;
    };
    // One entry is added for each look-up started, so the size doubles as the count of look-ups
    // and the index follows their order.
    std::vector<Ask> asked;
    // The returned function holds a pointer to this object. Declare the HandResolver before the
    // HostResolver that uses it, so that it is destroyed after it.
    HostResolver::Lookup lookup() {
        return [this](const QString& name, QObject*, HostResolver::Answer answer) {
            asked.push_back({name, std::move(answer)});
        };
    }
    // The callback runs inside this call, so results can be checked on the next line without an
    // event loop. An index with no look-up behind it throws from at().
    void answer(size_t i, const QList<QHostAddress>& addresses, const QString& error = {}) {
        asked.at(i).answer(addresses, error);
    }
};

// A slow resolver (answers from the event loop after `ms`) or a failing one.
HostResolver::Lookup timedLookup(int ms, bool fails, int* calls) {
    // The counter is held by pointer and must outlive the resolver that is given this function.
    return [ms, fails, calls](const QString&, QObject* context, HostResolver::Answer answer) {
        // Counted when the look-up is asked for, not when it is answered, so a look-up still
        // running is included.
        ++*calls;
        // Qt drops the call if the context object is destroyed before the timer fires. A
        // successful answer lists the IPv6 loopback first, so frames reach an IPv4 peer only if
        // the resolver passes over it.
        QTimer::singleShot(ms, context, [answer = std::move(answer), fails] {
            if (fails)
                answer({}, QStringLiteral("Host not found"));
            else
                answer({QHostAddress(QStringLiteral("::1")), QHostAddress::LocalHost}, {});
        });
    };
}

// Blanks around the address are ignored. An IPv6 address written out is accepted here, although a
// name that resolves to IPv6 alone fails in a test further down.
TEST(HostResolver, AnAddressTextNeedsNoLookUp) {
    test::ManualClock clock;
    HandResolver hand;
    HostResolver r(clock, hand.lookup());
    for (const char* text : {"127.0.0.1", " 10.1.2.3 ", "::1"}) {
        const HostResolver::Result got = r.known(QString::fromLatin1(text));
        EXPECT_EQ(got.state, HostResolver::State::Known) << text;
    }
    // An empty name fails at once instead of being unknown, so no caller is left waiting for it.
    EXPECT_EQ(r.known(QString()).state, HostResolver::State::Failed);
    EXPECT_EQ(r.known(QStringLiteral("wall-ctl")).state, HostResolver::State::Unknown);
    // Asking known() about the name above started nothing: it reports what is stored, and
    // resolve() is the call that looks up.
    EXPECT_TRUE(hand.asked.empty());
}

// Askers that arrive during a look-up join it, and the answer is then kept until its lifetime has
// run out to the millisecond.
TEST(HostResolver, OneLookUpAnswersEveryAskerInOrderAndIsKeptForItsLifetime) {
    test::ManualClock clock;
    HandResolver hand;
    HostResolver r(clock, hand.lookup());
    std::vector<int> order;
    QHostAddress got;
    for (int i = 0; i < 3; ++i)
        r.resolve(i == 1 ? QStringLiteral("WALL-CTL") : QStringLiteral("wall-ctl"),
                  [&, i](const HostResolver::Result& res) {
                      // The index is captured by value, so the list shows which asker was called
                      // and when. The address is overwritten by each callback and ends as the last
                      // one's.
                      order.push_back(i);
                      got = res.address;
                  });
    ASSERT_EQ(hand.asked.size(), 1u);  // one look-up for the name, whatever its case
    EXPECT_TRUE(r.lookingUp(QStringLiteral("wall-ctl")));
    EXPECT_TRUE(order.empty());
    // The IPv4 address is taken, whatever comes first.
    hand.answer(0, {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("10.0.0.7"))});
    // One answer released the three askers in the order they asked, the one in capitals among
    // them.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(got, QHostAddress(QStringLiteral("10.0.0.7")));

    // The manual clock has not moved since the answer, so this is the last millisecond of the
    // lifetime. One more and the entry is gone: the limit itself is already outside.
    clock.advance(HostResolver::kLifetimeMs - 1);
    EXPECT_EQ(r.known(QStringLiteral("wall-ctl")).address, QHostAddress(QStringLiteral("10.0.0.7")));
    clock.advance(1);
    EXPECT_EQ(r.known(QStringLiteral("wall-ctl")).state, HostResolver::State::Unknown);
    r.resolve(QStringLiteral("wall-ctl"), [](const HostResolver::Result&) {});
    EXPECT_EQ(hand.asked.size(), 2u);  // looked up again after its lifetime
}

// A failure is stored like an answer, but for the retry pause instead of the lifetime, so repeated
// sends to a dead name do not each start a look-up.
TEST(HostResolver, AFailedLookUpNamesTheHostAndIsRetriedAfterAPause) {
    struct Case {
        const char* what;
        QList<QHostAddress> addresses;
        QString error;
    };
    // The second case arrives without an error text. The resolver has to turn an answer with no
    // IPv4 address into a failure itself and still word an error naming the host.
    const Case cases[] = {{"not found", {}, QStringLiteral("Host not found")},
                          {"IPv6 only", {QHostAddress(QStringLiteral("fe80::1"))}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ManualClock clock;
        HandResolver hand;
        HostResolver r(clock, hand.lookup());
        HostResolver::Result got;
        r.resolve(QStringLiteral("Panel-7"), [&](const HostResolver::Result& res) { got = res; });
        hand.answer(0, c.addresses, c.error);
        EXPECT_EQ(got.state, HostResolver::State::Failed);
        // The text keeps the name as the asker wrote it, capitals included, while the calls below
        // find the same entry in lower case.
        EXPECT_TRUE(got.error.contains(u"Panel-7")) << got.error.toStdString();
        // Within the pause a send fails at once, without a new look-up.
        clock.advance(HostResolver::kRetryAfterMs - 1);
        EXPECT_EQ(r.known(QStringLiteral("panel-7")).state, HostResolver::State::Failed);
        clock.advance(1);
        // Exactly at the end of the pause a new look-up is allowed. The count of 2 includes the
        // first one.
        r.resolve(QStringLiteral("panel-7"), [](const HostResolver::Result&) {});
        EXPECT_EQ(hand.asked.size(), 2u);
    }
}

// Builds a UDP request whose destination travels with it in ctl, so requests for different hosts
// can be mixed on one link.
NetSendRequest datagramTo(const QString& host, quint16 port, const QByteArray& frame) {
    NetSendRequest r;
    r.frame = frame;
    r.monitorData = frame;
    r.kindText = QStringLiteral("->test");
    r.ctl.netIP = host;
    r.ctl.remotePort = port;
    r.ctl.netUsetcp = false;
    return r;
}

TEST(ControllerNetLinkNames, FramesForANameWaitInOrderForItsLookUp) {
    test::UdpPeer peer(nullptr);
    int calls = 0;
    ControllerNetLink::Options options;
    // With an empty adapter list the test does not depend on the network interfaces of the machine
    // it runs on.
    options.adapters = [] { return QList<BroadcastAdapter>{}; };
    // The answer needs the event loop, which does not run before pumpUntil below. The checks on
    // waiting frames therefore hold however slowly the machine gets there.
    options.lookup = timedLookup(300, false, &calls);
    ControllerNetLink link(steadyClock(), options);
    ASSERT_TRUE(link.bindCtrlSocket(0));
    const QString host = QStringLiteral("wall-controller.test");
    // The sends come back at once, before the name is known.
    EXPECT_TRUE(link.send(datagramTo(host, peer.port(), "<a,1>")));
    bool laterDone = false, laterOk = false;
    link.sendLater(datagramTo(host, peer.port(), "<b,2>"), {}, [&](bool ok) {
        laterDone = true;
        laterOk = ok;
    });
    // A frame for an address waits behind them too: frames leave in the order sent.
    EXPECT_TRUE(link.send(datagramTo(QStringLiteral("127.0.0.1"), peer.port(), "<c,3>")));
    // Two frames wait for the name and the third, which has an address, waits for its turn behind
    // them.
    EXPECT_EQ(link.framesAwaitingLookup(), 3);
    EXPECT_FALSE(laterDone);
    EXPECT_TRUE(peer.received.isEmpty());

    // The 10 seconds are an upper limit; the wait ends as soon as the third frame is in.
    ASSERT_TRUE(test::pumpUntil([&] { return peer.received.size() >= 3; }, 10000));
    EXPECT_EQ(peer.received, (QByteArrayList{"<a,1>", "<b,2>", "<c,3>"}));
    EXPECT_TRUE(laterDone && laterOk);
    // Known now: the next frame goes at once, without another look-up.
    EXPECT_TRUE(link.send(datagramTo(host, peer.port(), "<d,4>")));
    EXPECT_EQ(link.framesAwaitingLookup(), 0);
    EXPECT_TRUE(test::pumpUntil([&] { return peer.received.size() >= 4; }, 10000));
    // Three frames named this host: two shared the running look-up and the last used the stored
    // answer.
    EXPECT_EQ(calls, 1);
}

TEST(ControllerNetLinkNames, ALookUpThatFailsFailsItsFramesNamingTheHost) {
    test::UdpPeer peer(nullptr);
    int calls = 0;
    ControllerNetLink::Options options;
    options.adapters = [] { return QList<BroadcastAdapter>{}; };
    options.lookup = timedLookup(100, true, &calls);
    ControllerNetLink link(steadyClock(), options);
    ASSERT_TRUE(link.bindCtrlSocket(0));
    QSignalSpy failed(&link, &ControllerNetLink::sendFailed);
    const QString host = QStringLiteral("gone.test");
    // True means the frame was accepted, not that it left. What goes wrong later is reported
    // through sendFailed.
    EXPECT_TRUE(link.send(datagramTo(host, peer.port(), "<a,1>")));
    // Left empty until the callback runs, so a missing callback can be told from one that reported
    // failure.
    std::optional<bool> later;
    link.sendLater(datagramTo(host, peer.port(), "<b,2>"), {}, [&](bool ok) { later = ok; });
    ASSERT_TRUE(test::pumpUntil([&] { return later.has_value(); }, 10000));
    EXPECT_FALSE(*later);
    // A frame given to sendLater is reported twice when it fails: through its own callback and
    // through the signal.
    ASSERT_EQ(failed.size(), 2);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(host));
    // Within the pause after a failure the next send fails at once, said the same way.
    EXPECT_FALSE(link.send(datagramTo(host, peer.port(), "<c,3>")));
    EXPECT_EQ(failed.size(), 3);
    EXPECT_EQ(calls, 1);
    // The condition is never met, so the loop runs for the full 100 ms. Without that time a
    // datagram sent by mistake might not have been read yet, and the empty list below would prove
    // little.
    test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(peer.received.isEmpty());
}

TEST(ControllerNetLinkNames, TheControllerPeerIsTakenOnceItsNameIsKnown) {
    // Datagrams are taken only from the controller: a name for it is looked up first.
    test::UdpPeer peer(nullptr);
    int calls = 0;
    ControllerNetLink::Options options;
    options.adapters = [] { return QList<BroadcastAdapter>{}; };
    options.lookup = timedLookup(100, false, &calls);
    ControllerNetLink link(steadyClock(), options);
    ASSERT_TRUE(link.bindCtrlSocket(0));
    QByteArrayList lines;
    QObject::connect(&link, &ControllerNetLink::linesReceived,
                     [&](const QByteArrayList& l, const QString&) { lines += l; });
    link.setControllerPeer(QStringLiteral("ctl.test"), peer.port(), 0);
    // No frame has been sent so far: naming the peer is enough to start the look-up.
    ASSERT_TRUE(test::pumpUntil([&] { return calls == 1; }, 5000));
    // A count of 1 shows only that the look-up began, so its end is awaited separately before the
    // peer answers.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return link.resolver().known(QStringLiteral("ctl.test")).state ==
                     HostResolver::State::Known; },
        5000));
    // The peer now answers from the looked-up address.
    link.send(datagramTo(QStringLiteral("ctl.test"), peer.port(), "<ping,1>"));
    ASSERT_TRUE(test::pumpUntil([&] { return !peer.received.isEmpty(); }, 5000));
    peer.sendToLast("<ping,OK>");
    EXPECT_TRUE(test::pumpUntil([&] { return !lines.isEmpty(); }, 5000));
    // The reply was matched to the looked-up address; had it been taken for a stranger's, it would
    // have been counted here.
    EXPECT_EQ(link.strangerDatagrams(), 0);
}

TEST(ControllerNetLinkNames, AQueuedFrameTimesOutOnlyAfterItsHostWasLookedUp) {
    // The look-up takes longer than the frame's time-out: the time-out counts from when the
    // frame went, so the controller's answer confirms it and it is written once.
    test::UdpPeer controller;  // answers "<word,OK>"
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netSelect = true;
    settings->ctl.netIP = QStringLiteral("wall-controller.test");
    settings->ctl.remotePort = controller.port();
    DeviceMagr::Options o;
    o.settings = settings;
    o.deviceSocketBasePort = 0;
    int calls = 0;
    // 600 ms is longer than three time-outs of 150 ms. Counted from queueing, they would end at
    // 450 ms, and the frame would be given up before its host was known.
    o.net.lookup = timedLookup(600, false, &calls);
    o.net.adapters = [] { return QList<BroadcastAdapter>{}; };
    DeviceMagr magr(std::move(o));
    magr.setActive(true);
    ASSERT_TRUE(magr.connectNet(0, controller.port(), controller.port(), settings->ctl.netIP, false));
    std::vector<QueuedFrameResult> results;
    QObject::connect(&magr, &DeviceMagr::frameFinished,
                     [&](const QueuedFrameResult& r) { results.push_back(r); });
    // Zero means the frame was queued. The second argument is its reply time-out in milliseconds.
    ASSERT_EQ(magr.queueCommand("<open,1,2,0,0,0,100,100>", 150), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return !results.empty(); }, 10000));
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    // One send, and one datagram at the controller below, show that waiting for the name used up
    // no attempt.
    EXPECT_EQ(results[0].sends, 1);
    EXPECT_EQ(controller.received.size(), 1);
    EXPECT_EQ(calls, 1);
}

TEST(DeviceNetLinkNames, UdpFramesForANameWaitInOrderOrFailNamingTheHost) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing resolver" : "slow resolver");
        test::UdpPeer peer(nullptr);
        DeviceNetLinks links(steadyClock(), 0);
        int calls = 0;
        // The look-up is replaced before the first send, so the system's resolver is not asked for
        // the made-up name.
        links.resolver().setLookup(timedLookup(200, fails, &calls));
        QSignalSpy failed(&links, &DeviceNetLinks::udpSendFailed);
        MatrixComSet set;
        set.remoteIP = QStringLiteral("switcher.test");
        set.remotePort = peer.port();
        // The two sends use different device numbers, 3 and 4, so the failure signals can be
        // matched to their frames. Both are accepted while the name is still unknown.
        EXPECT_TRUE(links.sendUdp(3, "<s,1>", "<s,1>", set, QStringLiteral("->m")));
        EXPECT_TRUE(links.sendUdp(4, "<s,2>", "<s,2>", set, QStringLiteral("->m")));
        EXPECT_TRUE(peer.received.isEmpty());
        if (fails) {
            ASSERT_TRUE(test::pumpUntil([&] { return failed.size() == 2; }, 10000));
            EXPECT_TRUE(failed.at(0).at(1).toString().contains(u"switcher.test"));
            // The signal carries the device number first and the error text second; the failures
            // come in the order of the sends.
            EXPECT_EQ(failed.at(1).at(0).toInt(), 4);
        } else {
            ASSERT_TRUE(test::pumpUntil([&] { return peer.received.size() == 2; }, 10000));
            EXPECT_EQ(peer.received, (QByteArrayList{"<s,1>", "<s,2>"}));
            EXPECT_TRUE(failed.isEmpty());
        }
        // Both devices name the same host and share one look-up, whether it succeeds or fails.
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
}  // namespace vx
