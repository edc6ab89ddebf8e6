/*
 * Edits the small-screen groups and the monitors' rectangles directly in a WallModel. The group
 * settings make a round trip: they are read out as plain values and later written back with a
 * resize and a save into the ini. The layout functions work on monitor pointers and change
 * freeRect, except that scaling may change a group's dispRate instead. They neither save nor
 * redraw, so a caller has to do both after using them.
 */
#include "settings/monitor_setup.h"

#include "foundation/delphi/rounding.h"
#include "foundation/ini/ini_file.h"
#include "wall/small_screen_store.h"
#include "wall/wall_items.h"
#include "wall/wall_model.h"

#include <QPoint>
#include <algorithm>
#include <set>

namespace vx::monitors {

std::array<GroupChoice, 6> choicesOf(const WallModel& model) {
    std::array<GroupChoice, 6> out;
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        const SmallScrGroup* group = model.getSmallScrGroup(g);
        // A group the model lacks keeps the default choice: inactive, with no rows or columns.
        if (!group)
            continue;
        out[size_t(g)] = {group->active, group->rowCount, group->colCount, group->useConn};
    }
    return out;
}

void apply(WallModel& model, const std::array<GroupChoice, 6>& choices, IniFile& ini) {
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        SmallScrGroup* group = model.getSmallScrGroup(g);
        if (!group)
            continue;
        const GroupChoice& c = choices[size_t(g)];
        group->active = c.active;
        const bool free = isFreeSmallScrGroup(g);
        // A free group is one row unless the choice keeps the rows it was read with.
        resizeSmallScrGroup(model, g, free ? std::max(1, c.rows) : c.rows, c.columns, ini);
        // A free group ends up with the flag off, whatever the choice says.
        group->useConn = !free && c.useConn;
    }
    saveSmallScrs(model, ini);
}

std::vector<SmallScr*> unplaced(const WallModel& model) {
    std::vector<SmallScr*> out;
    for (int g : {kCustomGroup, kOutputGroup}) {
        const SmallScrGroup* group = model.getSmallScrGroup(g);
        if (!group || !group->active)
            continue;
        for (const auto& s : group->items) {
            // A null freeRect is the mark of a monitor without a place; place() and unplace()
            // switch a monitor between the two states.
            if (isNullRect(s->freeRect))
                out.push_back(s.get());
        }
    }
    return out;
}

std::vector<SmallScr*> numbered(const std::vector<SmallScr*>& selection) {
    std::vector<SmallScr*> out;
    std::copy_if(selection.begin(), selection.end(), std::back_inserter(out),
                 [](const SmallScr* s) { return s->isNumbered(); });
    return out;
}

void place(const WallModel& model, const std::vector<SmallScr*>& screens,
           const std::vector<QPoint>& wall) {
    // The shorter of the two lists sets the limit, so monitors without a point stay as they are.
    for (size_t i = 0; i < screens.size() && i < wall.size(); ++i) {
        SmallScr* s = screens[i];
        const SmallScrGroup* group = model.getSmallScrGroup(s->scrGroup);
        if (!group)
            continue;
        const int w = delphiRoundInt(group->cellWidth * group->dispRate);
        const int h = delphiRoundInt(group->cellHeight * group->dispRate);
        s->freeRect = Rect::fromSize(wall[i].x(), wall[i].y(), w, h);
    }
}

void unplace(const std::vector<SmallScr*>& screens) {
    for (SmallScr* s : screens)
        s->freeRect = kNullRect;
}

void alignCentres(std::vector<SmallScr*> screens, bool horizontal) {
    if (screens.size() < 2)
        return;
    const auto start = [horizontal](const SmallScr* s) {
        return horizontal ? s->freeRect.left : s->freeRect.top;
    };
    const auto end = [horizontal](const SmallScr* s) {
        return horizontal ? s->freeRect.right : s->freeRect.bottom;
    };
    std::stable_sort(screens.begin(), screens.end(),
                     [&](const SmallScr* a, const SmallScr* b) { return start(a) < start(b); });
    // Example: monitors at 0..100 and 300..500 give the target (0 + 500) / 2 = 250; the first has
    // its centre at 50 and moves by 200, the second at 400 and moves by -150. The end used is that
    // of the monitor starting last, even if another one reaches further.
    const int target = (start(screens.front()) + end(screens.back())) / 2;
    for (SmallScr* s : screens) {
        const int shift = target - (start(s) + end(s)) / 2;
        Rect& r = s->freeRect;
        if (horizontal) {
            r.left += shift;
            r.right += shift;
        } else {
            r.top += shift;
            r.bottom += shift;
        }
    }
}

void sameSize(const std::vector<SmallScr*>& screens) {
    if (screens.size() < 2)
        return;
    const Rect& first = screens.front()->freeRect;
    // The model size is that of the first monitor in list order, not of the leftmost one.
    for (size_t i = 1; i < screens.size(); ++i) {
        Rect& r = screens[i]->freeRect;
        r = Rect::fromSize(r.left, r.top, first.width(), first.height());
    }
}

void spaceEvenly(std::vector<SmallScr*> screens, bool horizontal) {
    if (screens.size() < 3)
        return;
    const auto start = [horizontal](const SmallScr* s) {
        return horizontal ? s->freeRect.left : s->freeRect.top;
    };
    const auto extent = [horizontal](const SmallScr* s) {
        return horizontal ? s->freeRect.width() : s->freeRect.height();
    };
    std::stable_sort(screens.begin(), screens.end(),
                     [&](const SmallScr* a, const SmallScr* b) { return start(a) < start(b); });
    const SmallScr* first = screens.front();
    const SmallScr* last = screens.back();
    long long sizes = 0;
    for (const SmallScr* s : screens)
        sizes += extent(s);
    // Example: sizes 100, 50 and 100 starting at 0, 120 and 400 span 500, so 250 is free and each
    // of the two gaps gets 125; the middle monitor moves to 225. When the sizes exceed the span
    // the step is negative and the monitors overlap evenly.
    const double free = double(start(last) + extent(last) - start(first)) - double(sizes);
    const double step = free / double(screens.size() - 1);
    int before = 0;  // sizes of the monitors between the first and this one
    for (size_t i = 1; i + 1 < screens.size(); ++i) {
        SmallScr* s = screens[i];
        // The multiple of the step is rounded, not the step itself, so rounding errors do not add
        // up along the row.
        const int to = start(first) + extent(first) + before + delphiRoundInt(double(i) * step);
        const int shift = to - start(s);
        Rect& r = s->freeRect;
        if (horizontal) {
            r.left += shift;
            r.right += shift;
        } else {
            r.top += shift;
            r.bottom += shift;
        }
        before += extent(s);
    }
}

void scale(WallModel& model, const std::vector<SmallScr*>& screens, double factor) {
    std::set<int> groups;
    for (SmallScr* s : screens) {
        if (s->isNumbered()) {
            Rect& r = s->freeRect;
            r = Rect::fromSize(r.left, r.top, delphiRoundInt(r.width() * factor),
                               delphiRoundInt(r.height() * factor));
        } else if (groups.insert(s->scrGroup).second) {
            // The set lets each group through once; otherwise three selected monitors of one side
            // would multiply the rate three times.
            if (SmallScrGroup* g = model.getSmallScrGroup(s->scrGroup))
                g->dispRate *= factor;
        }
    }
}

}  // namespace vx::monitors
