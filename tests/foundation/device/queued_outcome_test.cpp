// A queued frame whose caller learns later how the controller answered it, against the
// controller emulator.

#include "foundation/device/queued_outcome.h"
#include "foundation/device/emulator_link_fixture.h"
#include "foundation/device/input_card_blocks.h"

#include <QTest>

using namespace vx;
using vx::test::Via;

namespace {

class QueuedOutcomeTest : public test::EmulatorLinkTest {};

TEST_P(QueuedOutcomeTest, EachFrameReportsTheControllersAnswerOnce) {
    emulator->faults().setFor(QStringLiteral("wdc3"), emu::FaultRule::refused(1));
    VncParams p;
    p.bytes = {5, 10, 0, 0, 7};
    p.value1 = 5900;
    p.value2 = 1;
    const QByteArray frame = *vncParamsFrame(p);
    EXPECT_EQ(frame, QByteArray("<wdc3,5,10,0,0,7,5900,1>"));

    QObject owner;
    std::vector<FrameOutcome> outcomes;
    const auto record = [&outcomes](FrameOutcome o) { outcomes.push_back(o); };
    ASSERT_TRUE(queueWithOutcome(*magr, frame, kVNCParamsTimeoutMs, &owner, record));
    ASSERT_TRUE(queueWithOutcome(*magr, frame, kVNCParamsTimeoutMs, &owner, record));
    // An owner that is gone by the answer hears nothing.
    {
        QObject gone;
        ASSERT_TRUE(queueWithOutcome(*magr, frame, kVNCParamsTimeoutMs, &gone, record));
    }
    EXPECT_FALSE(queueWithOutcome(*magr, QByteArray(), kVNCParamsTimeoutMs, &owner, record));
    EXPECT_TRUE(outcomes.empty());  // nothing is answered before the queue runs
    ASSERT_TRUE(QTest::qWaitFor([this] { return results.size() == 3; }, 10000));
    EXPECT_EQ(outcomes,
              (std::vector<FrameOutcome>{FrameOutcome::Refused, FrameOutcome::Confirmed}));
}

INSTANTIATE_TEST_SUITE_P(Links, QueuedOutcomeTest, ::testing::Values(Via::Udp, Via::Serial),
                         test::viaName);

}  // namespace
