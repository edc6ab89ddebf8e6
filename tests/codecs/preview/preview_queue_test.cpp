// The ready queue's bounds and the delivery rules of a batch.

#include "codecs/preview/preview_queue.h"

#include <gtest/gtest.h>

namespace vx::codecs::test {
namespace {

// Covers the queue between decoding and delivery. Packets and pictures wait in one ready list;
// takeReady() hands over the whole batch and deliverPreviewBatch() calls one handler per item,
// with the queue passed along to take buffers back. acquireFrame() refuses a picture when too much
// is waiting or a side is 0.
TEST(PreviewQueue, AFullQueueRefusesPictures) {
    PreviewQueue q;
    for (int i = 0; i < PreviewQueue::kMaxReady; ++i)
        q.pushPacket(PreviewItem::Packet, "p");
    EXPECT_TRUE(q.acquireFrame(8, 8, 0).has_value());  // 10 waiting: still room
    q.pushPacket(PreviewItem::Packet, "p");
    EXPECT_FALSE(q.acquireFrame(8, 8, 0).has_value());  // 11 waiting
    EXPECT_FALSE(PreviewQueue().acquireFrame(0, 8, 0).has_value());
}

TEST(PreviewQueue, DeliveredPicturesAreReusedUpToThePoolSize) {
    PreviewQueue q;
    for (int i = 0; i < 8; ++i) {
        auto f = q.acquireFrame(4, 4, i);
        ASSERT_TRUE(f);
        // Moving passes the picture buffer to the queue; the frame must not be used here
        // afterwards.
        q.pushFrame(std::move(*f));
    }
    QImage kept;
    PreviewDeliveryHandlers h;
    h.frame = [&](const QImage& img, int no) {
        if (no == 0)
            kept = img;  // a receiver that holds on to a picture
    };
    deliverPreviewBatch(q.takeReady(), h, q);
    EXPECT_EQ(q.poolCount(), PreviewQueue::kMaxPool + 1);
    // A pooled buffer of the same size comes back; the held one never does.
    auto again = q.acquireFrame(4, 4, 9);
    ASSERT_TRUE(again);
    EXPECT_NE(again->bitmap.constBits(), kept.constBits());
}

// The kinds in the order they are queued, and the handler calls expected from delivering them as
// one batch.
struct BatchCase {
    const char* name;
    std::vector<PreviewItem::Kind> kinds;
    QStringList expected;
};

// Four items count as short, six as a backlog. In the second case frame0 has no layout before it
// and is dropped; the packet after the layout does not use it up, so frame1 passes and frame2 is
// dropped.
TEST(PreviewDelivery, BacklogKeepsOnlyPicturesAfterALayout) {
    using K = PreviewItem::Kind;
    const BatchCase cases[] = {
        {"short batch delivers every picture",
         {K::Packet, K::Frame, K::Packet, K::Frame},
         {"packet", "frame0", "packet", "frame1"}},
        {"long batch drops pictures without a layout in front",
         {K::Packet, K::Frame, K::InfoPacket, K::Packet, K::Frame, K::Frame},
         {"MayLost, Queue.Count: 6", "packet", "info", "packet", "frame1"}},
        {"a layout is used once",
         {K::InfoPacket, K::Frame, K::Frame, K::InfoPacket, K::Frame, K::Frame},
         {"MayLost, Queue.Count: 6", "info", "frame0", "info", "frame2"}},
    };
    for (const BatchCase& c : cases) {
        PreviewQueue q;
        // Numbers pictures as they are queued, so dropped ones leave gaps in the delivered
        // numbers.
        int no = 0;
        for (K k : c.kinds) {
            if (k == K::Frame) {
                auto f = q.acquireFrame(2, 2, no++);
                q.pushFrame(std::move(*f));
            } else {
                q.pushPacket(k, "x");
            }
        }
        QStringList got;
        PreviewDeliveryHandlers h;
        h.infoPacket = [&](const QByteArray&) { got << QStringLiteral("info"); };
        h.packet = [&](const QByteArray&) { got << QStringLiteral("packet"); };
        h.frame = [&](const QImage&, int n) { got << QStringLiteral("frame%1").arg(n); };
        h.log = [&](const QString& t) { got << t; };
        deliverPreviewBatch(q.takeReady(), h, q);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(q.readyCount(), 0);
    }
}

}  // namespace
}  // namespace vx::codecs::test
