// The places of an outside listener follow from the descriptors free, never from its own caps
// alone; and a pool keeps its last places for addresses that hold few.

#include "foundation/net/descriptor_reserve.h"

#include <gtest/gtest.h>

namespace vx::net {
namespace {

// With the soft limit at 1,024 a listener once took 2,048 connections (its own cap).
TEST(ListenerPlaces, FollowFromTheDescriptorsFreeBeyondTheReserve) {
    const struct {
        const char* what;
        int free, wanted, wantedPerAddress;
        ListenerPlaces expect;  // connections, per address, strangers, per stranger, draining
    } cases[] = {
        // (1024 - 128 - 128) / 4 = 192 each: a quarter drains, the rest serves.
        {"soft limit 1,024", 1024 - 128, 2048, 256, {144, 144, 18, 2, 48}},
        // Never more draining than the own cap of connections.
        {"plenty", 1 << 20, 2048, 256, {2048, 256, 256, 32, 2048}},
        {"small own caps", 1 << 20, 64, 8, {64, 8, 8, 1, 64}},
        {"nothing beyond the reserve", 100, 64, 8, {12, 8, 1, 1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ListenerPlaces p = listenerPlacesFrom(c.free, c.wanted, c.wantedPerAddress);
        EXPECT_EQ(p.connections, c.expect.connections);
        EXPECT_EQ(p.perAddress, c.expect.perAddress);
        EXPECT_EQ(p.strangers, c.expect.strangers);
        EXPECT_EQ(p.strangersPerAddress, c.expect.strangersPerAddress);
        EXPECT_EQ(p.draining, c.expect.draining);
        EXPECT_LE(kOutsideListeners * (p.connections + p.draining),
                  std::max(c.free - kDescriptorReserve, kOutsideListeners * kMinListenerShare));
    }
}

TEST(ListenerPlaces, APoolKeepsItsLastQuarterForAddressesThatHoldFew) {
    const struct {
        int open, cap, fromAddress, perAddress;
        bool takes;
    } cases[] = {
        {0, 16, 0, 8, true},
        {11, 16, 7, 8, true},    // below three quarters
        {11, 16, 8, 8, false},   // the address holds its share
        {12, 16, 2, 8, false},   // three quarters taken: an address holding two waits
        {12, 16, 1, 8, true},
        {15, 16, 0, 8, true},
        {16, 16, 0, 8, false},   // full
    };
    for (const auto& c : cases) {
        EXPECT_EQ(poolTakes(c.open, c.cap, c.fromAddress, c.perAddress), c.takes)
            << c.open << "/" << c.cap << " holding " << c.fromAddress;
    }
}

}  // namespace
}  // namespace vx::net
