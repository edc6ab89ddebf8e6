// One read of the controller's lines through the device manager, on a clock the test holds:
// lines that hold no frame are never a read's answer (the read takes the frame behind them or
// waits on for it until its deadline), and a read that ends with nothing says whether it
// waited or could not wait at all.

#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/loopback_peers.h"
#include "foundation/device/manual_clock.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

using namespace vx;
using vx::test::pumpUntil;

namespace {

constexpr int kReadMs = 5000;

// A device manager on a manual clock whose controller is a scripted UDP peer that answers
// nothing by itself; the test sends the peer's datagrams.
struct LineReadRig {
    test::ManualClock clock;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<test::UdpPeer> peer = std::make_unique<test::UdpPeer>(nullptr);
    std::unique_ptr<DeviceMagr> magr;

    explicit LineReadRig(bool devMode = false) {
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.remotePort = peer->port();
        settings->ctl.forwardPort = peer->port();
        settings->ctl.localPort = 0;
        DeviceMagr::Options o;
        o.settings = settings;
        o.clock = &clock;
        o.deviceSocketBasePort = 0;
        o.devMode = devMode;
        magr = std::make_unique<DeviceMagr>(std::move(o));
        magr->setActive(true);
    }

    // Connects, and lets the peer learn where to send (its datagrams go to the last sender).
    bool connect() {
        if (!magr->connectNet(0, peer->port(), peer->port(), "127.0.0.1", false))
            return false;
        if (!magr->sendRaw("<REID>", ComType::ctCtrl))
            return false;
        return pumpUntil([&] { return peer->received.size() == 1; }, 30000);
    }

    // Holds the link as an exchange does, so every line that comes is kept for reading.
    bool holdLink() {
        std::optional<bool> taken;
        magr->beginExclusiveLater(false, 1000, [&taken](bool t) { taken = t; });
        pumpUntil([&] { return taken.has_value(); }, 30000);
        return taken.value_or(false);
    }

    // Sends the datagrams and waits until the device manager keeps `kept` lines.
    bool arrive(const QByteArrayList& datagrams, int kept) {
        for (const QByteArray& d : datagrams)
            peer->sendToLast(d);
        return pumpUntil([&] { return magr->replyListSize() == kept; }, 30000);
    }
};

}  // namespace

TEST(ControllerLineReads, LinesThatHoldNoFrameAreSkippedNeverAnsweredAsNothing) {
    // Datagrams from the controller's own address that hold no frame: text without brackets
    // (a bare "ERR" is shorter than a frame), an opened frame never closed, a large blob.
    const QByteArrayList stray = {"ERR", "<RCOR,1,2", QByteArray(4000, 'x')};
    enum class Frame { KeptBeforeTheRead, ComesWhileTheReadWaits, Never };
    const struct {
        const char* name;
        Frame frame;
    } cases[] = {
        {"stray lines, then the frame, all kept before the read", Frame::KeptBeforeTheRead},
        {"stray lines kept; the frame comes while the read waits", Frame::ComesWhileTheReadWaits},
        {"stray lines only: nothing, at the deadline", Frame::Never},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineReadRig rig;
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.holdLink());
        QByteArrayList first = stray;
        if (c.frame == Frame::KeptBeforeTheRead)
            first.append("<RCOR,OK>");
        ASSERT_TRUE(rig.arrive(first, int(first.size())));

        std::optional<LineRead> got;
        const qint64 start = rig.clock.nowMs();
        rig.magr->readControllerLineLater(kReadMs, false, [&got](LineRead r) { got = r; });
        if (c.frame != Frame::KeptBeforeTheRead) {
            // The stray lines are dropped while the read goes on waiting.
            ASSERT_TRUE(pumpUntil([&] { return got || rig.magr->replyListSize() == 0; }, 30000));
            EXPECT_FALSE(got.has_value()) << "answered: " << got->line.value_or("(nothing)").data();
            rig.clock.advance(kReadMs - 1);
            pumpUntil([] { return false; }, 30);
            EXPECT_FALSE(got.has_value());
        }
        if (c.frame == Frame::ComesWhileTheReadWaits)
            rig.peer->sendToLast("<RCOR,OK>");
        if (c.frame == Frame::Never)
            rig.clock.advance(1);
        ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }, 30000));
        if (c.frame == Frame::Never) {
            EXPECT_EQ(got->line, std::nullopt);
            EXPECT_FALSE(got->couldNotWait);
            EXPECT_EQ(rig.clock.nowMs() - start, kReadMs);
        } else {
            EXPECT_EQ(got->line, QByteArray("RCOR,OK"));
        }
        EXPECT_EQ(rig.magr->pendingWaits(), 0);
        rig.magr->endExclusive();
    }
}

TEST(ControllerLineReads, AReadSaysWhetherItWaitedOrCouldNotWait) {
    struct Case {
        const char* name;
        bool devMode;
        std::function<void(LineReadRig&)> setup;
        // The read is made on this thread (a blocking read) rather than queued.
        bool onThisThread;
        // The read waits for its deadline (the test moves the clock past it).
        bool waits;
    };
    const Case cases[] = {
        {"the link is not active", false, [](LineReadRig& r) { r.magr->setActive(false); },
         false, false},
        {"a serial controller link without its port", false,
         [](LineReadRig& r) {
             r.settings->ctl.netSelect = false;
             r.settings->ctl.comSelect = true;
         },
         false, false},
        {"developer mode on the network takes only what has come", true, [](LineReadRig&) {},
         false, false},
        {"a blocking read on the window's thread", false, [](LineReadRig&) {}, true, false},
        {"nothing came until the deadline", false, [](LineReadRig&) {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineReadRig rig(c.devMode);
        ASSERT_TRUE(rig.connect());
        c.setup(rig);
        std::optional<LineRead> got;
        if (c.onThisThread) {
            got = rig.magr->readLine(kReadMs);
            EXPECT_EQ(rig.magr->ownerThreadWaits(), 1);
        } else {
            rig.magr->readControllerLineLater(kReadMs, false, [&got](LineRead r) { got = r; });
        }
        if (c.waits) {
            pumpUntil([] { return false; }, 30);
            EXPECT_FALSE(got.has_value());
            rig.clock.advance(kReadMs);
        }
        ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }, 30000));
        EXPECT_EQ(got->line, std::nullopt);
        EXPECT_EQ(got->couldNotWait, !c.waits);
        EXPECT_EQ(rig.magr->pendingWaits(), 0);
    }
}

// A read sequence on the worker that is stopped while its read waits: the read ends at once,
// saying it could not wait, so the sequence's loop does not ask again.
TEST(ControllerLineReads, AStoppedSequencesReadSaysItCouldNotWait) {
    LineReadRig rig;
    ASSERT_TRUE(rig.connect());
    struct Seen {
        std::mutex mutex;
        std::optional<LineRead> read;
        int reads = 0;
    };
    auto seen = std::make_shared<Seen>();
    rig.magr->jobs().run(
        [seen](ControllerChannel& ch) {
            const LineRead read = ch.readLine(kReadMs);
            std::lock_guard lock(seen->mutex);
            seen->read = read;
            ++seen->reads;
        },
        [] {});
    ASSERT_TRUE(pumpUntil([&] { return rig.magr->pendingWaits() == 1; }, 30000));
    rig.magr->jobs().cancel();
    EXPECT_EQ(rig.magr->pendingWaits(), 0);
    ASSERT_TRUE(pumpUntil(
        [&] {
            std::lock_guard lock(seen->mutex);
            return seen->read.has_value();
        },
        30000));
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->read->line, std::nullopt);
    EXPECT_TRUE(seen->read->couldNotWait);
    EXPECT_EQ(seen->reads, 1);
}
