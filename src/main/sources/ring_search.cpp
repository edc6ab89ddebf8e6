/*
 * Walks list positions as a ring and returns the first one the caller's predicate accepts,
 * touching no list itself. The mode sets the start and direction, and the current position marks
 * where the walk ends.
 */
#include "main/sources/ring_search.h"

namespace vx {

int findInRing(int count, int current, RingSearchMode mode,
               const std::function<bool(int)>& matches) {
    if (count <= 0)
        return -1;
    const int c = (current >= 0 && current < count) ? current : 0;
    int start = 0;
    int step = 1;
    switch (mode) {
        case RingSearchMode::FromTop:
            start = 0;
            break;
        case RingSearchMode::FromHere:
            start = c;
            break;
        case RingSearchMode::Previous:
            start = c - 1;
            step = -1;
            break;
        case RingSearchMode::Next:
            start = c + 1;
            break;
    }
    // Adding count before the second modulo keeps a negative start in range: with 5 items and c 0,
    // Previous starts at -1, which becomes 4.
    int i = ((start % count) + count) % count;
    // The walk ends when it comes back to c; c itself is tested only when the walk starts
    // on it.
    bool first = true;
    for (int n = 0; n < count; ++n) {
        if (i == c && !first)
            break;
        // Next or Previous lands on c at once only in a one-item list, which then gives -1.
        if (i == c && first && mode != RingSearchMode::FromTop && mode != RingSearchMode::FromHere)
            break;
        if (matches(i))
            return i;
        first = false;
        i = ((i + step) % count + count) % count;
    }
    return -1;
}

bool containsIgnoringCase(const QString& text, const QString& part) {
    return text.toLower().contains(part.toLower());
}

}  // namespace vx
