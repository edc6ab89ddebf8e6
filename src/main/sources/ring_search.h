#pragma once
// The search of the source lists' filter boxes: the list is walked as a ring from the
// position of the selected item, and the first item that matches is the next one to select.

#include <QString>
#include <functional>

namespace vx {

// Where a search starts and which way it walks, from the selected position c:
//   FromTop   the first item, forward, stopping before c (all items when c is 0);
//   FromHere  c, forward, all items once;
//   Previous  c - 1, backward, stopping before c;
//   Next      c + 1, forward, stopping before c.
enum class RingSearchMode { FromTop = 0, FromHere = 1, Previous = 2, Next = 3 };

// The position of the first item the walk finds matching, or -1 (also for an empty list).
// `current` outside the list counts as 0.
int findInRing(int count, int current, RingSearchMode mode,
               const std::function<bool(int)>& matches);

// Whether `text` contains `part`, both compared lower-cased.
bool containsIgnoringCase(const QString& text, const QString& part);

}  // namespace vx
