/*
 * Row moving, child reordering and time texts for the plan dialogs. moveOnePlace only computes an
 * order of old indexes, while reorderChildren changes a project to match a list of items. Times
 * are fractions of a day, and 0 doubles as the default interval.
 */
#include "plans/plan_edit_rules.h"

#include "foundation/delphi/date_time.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_items.h"

#include <QTime>
#include <numeric>

namespace vx::plans {

std::vector<int> moveOnePlace(int count, std::span<const int> selected, bool up,
                              const std::function<bool(int)>& movable) {
    std::vector<int> order(size_t(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    if (count <= 0)
        return order;
    std::vector<bool> chosen(order.size(), false);
    for (int i : selected) {
        if (i >= 0 && i < count)
            chosen[size_t(i)] = true;
    }
    const auto canMove = [&movable](int oldIndex) { return !movable || movable(oldIndex); };
    // Places whose row stays where it is; a selected row behind one stays too.
    std::vector<bool> stuck(order.size(), false);
    // Walks from the edge the rows move towards, so a selected block keeps its order. With 4 rows,
    // 0 and 2 selected and up, row 0 sticks at the edge and row 2 passes row 1: 0, 2, 1, 3.
    const int step = up ? -1 : 1;
    for (int n = 0; n < count; ++n) {
        const int p = up ? n : count - 1 - n;
        const int row = order[size_t(p)];
        if (!chosen[size_t(row)])
            continue;
        const int q = p + step;
        if (q < 0 || q >= count || stuck[size_t(q)] || !canMove(row) ||
            !canMove(order[size_t(q)])) {
            stuck[size_t(p)] = true;
            continue;
        }
        std::swap(order[size_t(p)], order[size_t(q)]);
    }
    return order;
}

bool reorderChildren(Project& parent, const std::vector<ProjectItem*>& order) {
    bool changed = false;
    for (int i = 0; i < int(order.size()); ++i) {
        // Looked up afresh each time, since earlier moves shift the items behind them.
        const int at = parent.indexOf(order[size_t(i)]);
        if (at >= 0 && at != i) {
            parent.move(at, i);
            changed = true;
        }
    }
    return changed;
}

QString planTimeText(double dayFraction) {
    return delphiTimeOf(dayFraction).toString(QStringLiteral("HH:mm:ss"));
}

double planTimeValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The first form that fits wins: "7:30" fails the two with seconds and is read by the last.
    // Blank or unreadable text gives 0, the same as midnight.
    for (const QString& form :
         {QStringLiteral("H:mm:ss.zzz"), QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(t, form);
        if (time.isValid())
            return toDelphiTime(time);
    }
    return 0;
}

QString planIntervalText(double dayFraction) {
    if (dayFraction == 0)
        return dialogText("SPlanDlgDefault");
    return planTimeText(dayFraction);
}

}  // namespace vx::plans
