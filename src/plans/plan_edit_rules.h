#pragma once
// Small rules the plan dialogs share: moving selected rows one place, and the time cells
// (times of day and dwell times held as day fractions).

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace vx::plans {

class Project;
class ProjectItem;

// The new order of `count` rows after moving the selected ones (indexes in any order) one
// place up or down: element k is the old index of the row that goes to place k. A selected
// row moves past one unselected neighbour; a row that cannot move (at the end, or behind a
// selected row that could not) stays, and so does every row for which `movable` answers
// false, which nothing passes either.
std::vector<int> moveOnePlace(int count, std::span<const int> selected, bool up,
                              const std::function<bool(int)>& movable = {});
// Rearranges rows into an order moveOnePlace gave.
template <class T>
void applyOrder(std::vector<T>& rows, const std::vector<int>& order) {
    std::vector<T> moved;
    moved.reserve(rows.size());
    for (int old : order)
        moved.push_back(std::move(rows[size_t(old)]));
    rows = std::move(moved);
}
// Puts the children of a plan or group into `order` (a permutation of them); true when one
// changed its place.
bool reorderChildren(Project& parent, const std::vector<ProjectItem*>& order);

// A day fraction as "HH:mm:ss" (the time of day; a whole day and more wraps).
QString planTimeText(double dayFraction);
// The day fraction of "H:mm", "H:mm:ss" or "H:mm:ss.zzz"; 0 for an empty text or one that does
// not read as a time.
double planTimeValue(const QString& text);
// A dwell time as interval cells show it: "默认" for 0 (the default one applies), else the time.
QString planIntervalText(double dayFraction);

}  // namespace vx::plans
