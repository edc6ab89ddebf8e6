/*
 * Keeps named clean-up entries in a list and runs them at a user switch, then closes the tool
 * windows that are still visible. The windows are collected only after the sweeps, so one that a
 * sweep has hidden or closed is not closed again.
 */
#include "main/shell/user_switch_sweep.h"

#include "foundation/ui/user_switch_marks.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace vx {

void UserSwitchSweep::add(SwitchSweepEntry entry) {
    for (SwitchSweepEntry& e : entries_) {
        if (e.name == entry.name) {
            // Replacing in place keeps the entry's position, and with it its turn in run().
            e = std::move(entry);
            return;
        }
    }
    entries_.push_back(std::move(entry));
}

void UserSwitchSweep::remove(const QString& name) {
    std::erase_if(entries_, [&name](const SwitchSweepEntry& e) { return e.name == name; });
}

// The pointer refers into the vector, so a later add() or remove() can invalidate it.
const SwitchSweepEntry* UserSwitchSweep::find(const QString& name) const {
    for (const SwitchSweepEntry& e : entries_) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

void UserSwitchSweep::run(QWidget* mainWindow) {
    // A sweep may add or remove entries (a window closing takes its entry along): a copy.
    const std::vector<SwitchSweepEntry> entries = entries_;
    for (const SwitchSweepEntry& e : entries) {
        if (e.sweep)
            e.sweep();
    }
    // Closing one window may delete another in the list; the guarded pointer then turns null and
    // is skipped.
    QList<QPointer<QWidget>> left;
    for (QWidget* w : toolWindowsLeft(mainWindow))
        left << w;
    for (const QPointer<QWidget>& w : left) {
        if (w)
            w->close();
    }
}

QList<QWidget*> UserSwitchSweep::toolWindowsLeft(const QWidget* mainWindow) {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows are passed over, so they stay as they are.
        if (w == mainWindow || !w->isVisible() || outlivesUserSwitch(*w))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop ||
            qobject_cast<QMenu*>(w))
            continue;
        // A panel of the main window floated off it stays: the rights pass re-checks it.
        if (qobject_cast<QDockWidget*>(w))
            continue;
        out << w;
    }
    return out;
}

}  // namespace vx
