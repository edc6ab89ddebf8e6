// The order and pace of a wall's commands: the gap on the clock, the link's hold after a
// command, plain sends ahead of the rest of an operation, bounded waiting and dropping.

#include "drivers/panels/panel_sequencer.h"
#include "foundation/device/manual_clock.h"

#include "panel_fixture.h"

#include <QStringList>

using namespace vx;
using test::pumpUntil;

namespace {

struct SequencerRig {
    test::ManualClock clock;
    int gap = 0;
    QStringList started;
    // The command running, answered by the test (or at once when `answerAtOnce`).
    std::function<void(PanelSendResult)> pending;
    bool answerAtOnce = true;
    int holdMs = 0;
    PanelSequencer seq{clock, [this] { return gap; },
                       [this](const PanelCommand& c, std::function<void(PanelSendResult)> done) {
                           started << QString::fromLatin1(c.data);
                           if (answerAtOnce)
                               done(PanelSendResult{true, {}, holdMs, false});
                           else
                               pending = std::move(done);
                       }};

    // Answers the command that runs.
    void answer(bool sent) {
        std::function<void(PanelSendResult)> done = std::move(pending);
        pending = nullptr;
        done(PanelSendResult{sent, {}, 0, false});
    }

    static PanelUnit unit(QStringList commands, QStringList* reports = nullptr,
                          const QString& name = {}) {
        PanelUnit u;
        for (const QString& c : commands)
            u.commands.push_back(PanelCommand{Rect(), true, c.toLatin1(), false, false, {}});
        if (reports)
            u.done = [reports, name](bool ok, const QByteArray&) {
                *reports << name + (ok ? QStringLiteral(" ok") : QStringLiteral(" failed"));
            };
        return u;
    }
};

TEST(PanelSequencer, PlainSendsGoBetweenTheCommandsOfARunningOperation) {
    SequencerRig rig;
    rig.answerAtOnce = false;
    QStringList reports;
    std::vector<PanelUnit> units;
    units.push_back(SequencerRig::unit({"a1", "a2"}, &reports, "cell 1"));
    units.push_back(SequencerRig::unit({"b1"}, &reports, "cell 2"));
    bool finished = false;
    ASSERT_TRUE(rig.seq.startOperation(std::move(units), [&] { finished = true; }));
    EXPECT_FALSE(rig.seq.startOperation({}, {}));  // one operation at a time
    EXPECT_EQ(rig.started, QStringList{"a1"});
    // A relay request arrives while a1 awaits its answer.
    ASSERT_TRUE(rig.seq.addPlain(SequencerRig::unit({"r"}, &reports, "relay")));
    rig.answer(true);
    EXPECT_EQ(rig.started, (QStringList{"a1", "r"}));
    rig.answer(false);
    rig.answer(true);
    rig.answer(true);
    EXPECT_EQ(rig.started, (QStringList{"a1", "r", "a2", "b1"}));
    EXPECT_EQ(reports, (QStringList{"relay failed", "cell 1 ok", "cell 2 ok"}));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(rig.seq.idle());
}

TEST(PanelSequencer, TheGapAndTheLinksHoldPaceTheCommandsOnTheClock) {
    SequencerRig rig;
    rig.gap = 30;
    rig.holdMs = 0;
    // The gap counts from the start: nothing goes out before the clock says so.
    ASSERT_TRUE(rig.seq.addPlain(SequencerRig::unit({"x", "y"})));
    pumpUntil([] { return false; }, 60);
    EXPECT_TRUE(rig.started.isEmpty());
    rig.clock.advance(30);
    ASSERT_TRUE(pumpUntil([&] { return rig.started.size() == 1; }));
    pumpUntil([] { return false; }, 60);
    EXPECT_EQ(rig.started.size(), 1);
    rig.clock.advance(30);
    ASSERT_TRUE(pumpUntil([&] { return rig.started.size() == 2; }));

    // A link that asks for a pause longer than the gap holds the next command that long.
    rig.holdMs = 100;
    ASSERT_TRUE(rig.seq.addPlain(SequencerRig::unit({"p", "q"})));
    rig.clock.advance(30);
    ASSERT_TRUE(pumpUntil([&] { return rig.started.size() == 3; }));
    rig.clock.advance(60);
    pumpUntil([] { return false; }, 60);
    EXPECT_EQ(rig.started.size(), 3);
    rig.clock.advance(40);
    ASSERT_TRUE(pumpUntil([&] { return rig.started.size() == 4; }));
}

TEST(PanelSequencer, WaitingIsBoundedAndClearingDropsEverythingUnreported) {
    SequencerRig rig;
    rig.answerAtOnce = false;
    QStringList reports;
    int accepted = 0;
    for (int i = 0; i < PanelSequencer::kMaxPendingPlain + 5; ++i)
        accepted += rig.seq.addPlain(SequencerRig::unit({"c"}, &reports, "c")) ? 1 : 0;
    EXPECT_EQ(accepted, PanelSequencer::kMaxPendingPlain);
    rig.seq.clear();
    rig.answer(true);  // the command that ran reports nowhere
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(rig.seq.idle());
    EXPECT_EQ(rig.started.size(), 1);
}

TEST(PanelSequencer, AUnitWithoutCommandsReportsInItsPlaceAndAFixedOutcomeWins) {
    SequencerRig rig;
    QStringList reports;
    std::vector<PanelUnit> units;
    units.push_back(SequencerRig::unit({"a"}, &reports, "a"));
    PanelUnit note = SequencerRig::unit({}, &reports, "note");
    units.push_back(std::move(note));
    PanelUnit fixed = SequencerRig::unit({"", ""}, &reports, "nothing to send");
    fixed.fixedOutcome = false;
    units.push_back(std::move(fixed));
    ASSERT_TRUE(rig.seq.startOperation(std::move(units), {}));
    EXPECT_EQ(reports, (QStringList{"a ok", "note ok", "nothing to send failed"}));
    EXPECT_EQ(rig.started, (QStringList{"a", "", ""}));
}

}  // namespace
