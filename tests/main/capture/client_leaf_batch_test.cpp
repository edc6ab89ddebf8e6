// New capture clients reach the custom source tree in one pass per burst: one save and one
// rebuild for any number of clients, in their order of arrival, without those that left
// before the pass.

#include "main/capture/client_leaf_batch.h"

#include <gtest/gtest.h>
#include <QTest>

namespace vx {
namespace {

struct Recorder {
    std::vector<std::vector<PendingClientLeaf>> passes;
    int refreshes = 0;
    ClientLeafBatch batch{[this](const std::vector<PendingClientLeaf>& l) { passes.push_back(l); },
                          [this] { ++refreshes; }};
    // The batch's pass ran; a wait that runs out fails the test rather than checking what
    // came before it.
    void settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !batch.pending(); }, 5000))
            << "the batch still waits after 5 s";
    }
};

QString idOf(int i) {
    return QStringLiteral("{pc-%1}").arg(i);
}

TEST(ClientLeafBatch, ABurstOfNewClientsGoesInOncePerTurnInOrder) {
    Recorder r;
    std::vector<PendingClientLeaf> expected;
    for (int i = 0; i < 240; ++i) {
        const VNCType type = i % 3 ? VNCType::vtVNC : VNCType::vtQXDE;
        r.batch.add(idOf(i), type);
        r.batch.requestRefresh();  // each tick also changes the list's captions
        expected.push_back({idOf(i), type});
    }
    EXPECT_TRUE(r.passes.empty());  // nothing while the burst is being read
    r.settle();
    ASSERT_EQ(r.passes.size(), 1u);
    EXPECT_EQ(r.passes[0], expected);
    EXPECT_EQ(r.refreshes, 0);  // the rebuild showed the captions too

    // The next burst is a pass of its own.
    r.batch.add(idOf(500), VNCType::vtVNC);
    r.settle();
    ASSERT_EQ(r.passes.size(), 2u);
    EXPECT_EQ(r.passes[1], (std::vector<PendingClientLeaf>{{idOf(500), VNCType::vtVNC}}));
}

TEST(ClientLeafBatch, RefreshesAloneAreMergedAndLeaversNeverGoIn) {
    Recorder r;
    for (int i = 0; i < 50; ++i)
        r.batch.requestRefresh();
    r.settle();
    EXPECT_EQ(r.refreshes, 1);
    EXPECT_TRUE(r.passes.empty());

    // A client that left before the pass (named in other letter case) never goes in; when
    // none is left, nothing is saved.
    r.batch.add(idOf(1), VNCType::vtVNC);
    r.batch.add(idOf(2), VNCType::vtVNC);
    r.batch.forget(QStringLiteral("{PC-1}"));
    r.settle();
    ASSERT_EQ(r.passes.size(), 1u);
    EXPECT_EQ(r.passes[0], (std::vector<PendingClientLeaf>{{idOf(2), VNCType::vtVNC}}));
    r.batch.add(idOf(3), VNCType::vtVNC);
    r.batch.forget(idOf(3));
    r.settle();
    EXPECT_EQ(r.passes.size(), 1u);

    // flush() puts what waits in at once, for an edit that must see it.
    r.batch.add(idOf(4), VNCType::vtVNC);
    r.batch.flush();
    EXPECT_EQ(r.passes.size(), 2u);
    EXPECT_FALSE(r.batch.pending());
}

}  // namespace
}  // namespace vx
