#pragma once
// What a log-in leaves open, and what a user switch does with each before the new user works:
// the inventory. Each feature adds its entries where it is composed (tool windows, modes, texts
// on the status line, selections, keys it holds); the switch sweeps them all once the new
// user logged in, before it clears walls or connects again, and re-checks the rest against
// the new user's rights when it ends. Beyond the entries, every tool window of the console's
// own still open beside the main window is closed too, unless it is marked as outliving a
// switch (foundation/ui/user_switch_marks.h): a window nobody listed leaves nothing behind.

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace vx {

// What is left open.
enum class LeftOpen { ToolWindow, Mode, StatusText, Selection, HotKey };
// What the switch does with it.
enum class AtSwitch {
    Closed,     // the window goes
    Ended,      // the mode ends as its own Cancel ends it
    Cleared,    // the text or selection goes
    Rechecked,  // it stays for what the new user's rights admit (`why` says how)
    Kept,       // it stays whoever is logged in (`why` says why)
};

struct SwitchSweepEntry {
    QString name;
    LeftOpen kind = LeftOpen::ToolWindow;
    AtSwitch action = AtSwitch::Closed;
    QString why;  // for Rechecked and Kept
    // Whether it is open (shown, under way, held) now; unset for entries that cannot tell.
    std::function<bool()> isOpen;
    // Closes, ends, clears or re-checks it; unset for kept entries.
    std::function<void()> sweep;
};

class UserSwitchSweep {
public:
    // A second entry of the same name replaces the first.
    void add(SwitchSweepEntry entry);
    void remove(const QString& name);
    const std::vector<SwitchSweepEntry>& entries() const { return entries_; }
    const SwitchSweepEntry* find(const QString& name) const;

    // Every entry's sweep in the order they were added, then the tool windows left beside
    // `mainWindow` close.
    void run(QWidget* mainWindow);

    // The console's windows shown beside `mainWindow` that a switch closes: visible windows
    // (not menus, tool tips, the main window nor its panels floated off it) not marked as
    // outliving a switch.
    static QList<QWidget*> toolWindowsLeft(const QWidget* mainWindow);

private:
    std::vector<SwitchSweepEntry> entries_;
};

}  // namespace vx
