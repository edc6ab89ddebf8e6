#include "main/sources/ring_search.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace vx;
using M = RingSearchMode;

TEST(RingSearch, WalksTheRingFromTheSelection) {
    struct Case {
        int count;
        int current;
        M mode;
        std::set<int> matching;
        int expected;
        std::vector<int> tested;  // empty: not checked
    };
    const Case cases[] = {
        // From the top: everything before the selection, all when it is the first.
        {5, 0, M::FromTop, {3}, 3, {0, 1, 2, 3}},
        {5, 2, M::FromTop, {3}, -1, {0, 1}},
        {5, 2, M::FromTop, {1, 3}, 1, {}},
        // From here: the selection first, then around once.
        {5, 2, M::FromHere, {2}, 2, {2}},
        {5, 2, M::FromHere, {1}, 1, {2, 3, 4, 0, 1}},
        // Previous: backwards, never the selection itself.
        {5, 2, M::Previous, {4}, 4, {1, 0, 4}},
        {5, 2, M::Previous, {2}, -1, {1, 0, 4, 3}},
        {5, 0, M::Previous, {0, 3}, 3, {4, 3}},
        // Next: forwards, never the selection itself.
        {5, 4, M::Next, {1}, 1, {0, 1}},
        {5, 2, M::Next, {2}, -1, {3, 4, 0, 1}},
        // A single item that is selected is found only from here or from the top.
        {1, 0, M::Next, {0}, -1, {}},
        {1, 0, M::Previous, {0}, -1, {}},
        {1, 0, M::FromHere, {0}, 0, {}},
        {1, 0, M::FromTop, {0}, 0, {}},
        // A selection outside the list counts as the first item.
        {3, 7, M::Next, {0}, -1, {1, 2}},
        {0, 0, M::FromHere, {}, -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> tested;
        const int found = findInRing(c.count, c.current, c.mode, [&](int i) {
            tested.push_back(i);
            return c.matching.count(i) != 0;
        });
        EXPECT_EQ(found, c.expected) << c.count << " " << c.current << " " << int(c.mode);
        if (!c.tested.empty()) {
            EXPECT_EQ(tested, c.tested) << c.count << " " << c.current << " " << int(c.mode);
        }
    }
}

TEST(RingSearch, ContainsIgnoresLetterCase) {
    EXPECT_TRUE(containsIgnoringCase(QStringLiteral("HDMI输入3"), QStringLiteral("hdmi")));
    EXPECT_TRUE(containsIgnoringCase(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(containsIgnoringCase(QStringLiteral("VGA"), QStringLiteral("dvi")));
}
