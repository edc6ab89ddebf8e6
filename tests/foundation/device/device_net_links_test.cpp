// Datagrams on the shared device socket are credited to the device whose command waits for
// them, also when several devices (two device kinds on one switcher) send to one address
// and port.

#include "foundation/device/device_net_links.h"
#include "foundation/device/loopback_peers.h"
#include "foundation/device/manual_clock.h"

#include <gtest/gtest.h>

using namespace vx;
using vx::test::waitFor;

namespace {

// A switcher that answers every command with "R" and the command.
QByteArrayList answerWithCommand(const QByteArray& frame) {
    return {"R" + frame};
}

MatrixComSet linkTo(quint16 port) {
    MatrixComSet link;
    link.comType = link_kind::kUdp;
    link.remoteIP = QStringLiteral("127.0.0.1");
    link.remotePort = port;
    return link;
}

}  // namespace

TEST(DeviceNetLinks, RepliesGoToTheDeviceWhoseCommandWaitsForThem) {
    const struct {
        const char* name;
        // Each round: the devices that send one after the other before any answer is read.
        std::vector<std::vector<int>> rounds;
    } cases[] = {
        // Device 0 spoke to the switcher first; device 3's later command gets its own reply.
        {"a later command of another device", {{0}, {3}}},
        // Both wait at once: the replies come in the order of the commands.
        {"two commands waiting at once", {{5, 2}}},
        {"the higher device first, then both again", {{9}, {9, 4}, {4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::UdpPeer switcher(answerWithCommand);
        test::ManualClock clock;
        DeviceNetLinks links(clock, 0);
        const MatrixComSet link = linkTo(switcher.port());
        for (const std::vector<int>& round : c.rounds) {
            for (int device : round) {
                links.dropReceived(device);
                ASSERT_TRUE(links.sendUdp(device, "Q" + QByteArray::number(device), {}, link,
                                          QStringLiteral("->")));
            }
            for (int device : round) {
                ASSERT_TRUE(waitFor([&] { return links.hasReceived(device); }, 10000));
                EXPECT_EQ(links.takeReceived(device), "RQ" + QByteArray::number(device));
            }
            for (int device = 0; device < kDeviceCount; ++device)
                EXPECT_FALSE(links.hasReceived(device)) << device;
        }
    }
}
