#pragma once
// Binds the main window to the rights rules (rights/ui_rules.h): gathers the facts (current
// user, edition, controller, current canvas and its selection, the selected input), runs
// the rights pass, the new-window pass and the idle update, and writes the answers into the
// actions and ribbon items, each property only when its value changes. The idle update runs
// every 100 ms. The user switch ("切换用户") lives here too, since it ends by running all
// three passes.

#include "main/rights/ui_rules.h"
#include "main/shell/user_switch_sweep.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <vector>
#include <QSet>
#include <QStringList>
#include <functional>

class QTimer;
class QWidget;

namespace vx {

class MainWindow;
class SourcePanels;
class WallOperations;
class ControllerConnection;
class DeviceMagr;
struct ControllerInfo;

class WindowUiState : public QObject {
    Q_OBJECT
public:
    // What the user switch runs besides the passes; unset steps are skipped. The steps that
    // talk to the controller or wait take a completion: the switch goes on from it, and the
    // window's thread never waits meanwhile.
    struct SwitchSteps {
        using Done = std::function<void()>;
        std::function<bool()> showLogin;  // true when a user logged in
        std::function<void(int group)> closeAllWindows;
        std::function<void(bool showSettings, Done done)> connectDevice;
        std::function<void(Done done)> applyDeviceConfig;
        // The windows of the walls read back from the controller onto the canvases.
        std::function<void(Done done)> readWallsBack;
        std::function<void()> createLargeControls;
        // Until the device queue is idle, at most `ms`.
        std::function<void(int ms, Done done)> waitIdle;
        std::function<void(int ms, Done done)> delay;
        std::function<bool()> hasGroups;
        // The current group's scene list, read again for the new user.
        std::function<void()> reloadSceneList;
    };

    WindowUiState(MainWindow& window, const ControllerInfo& info);
    ~WindowUiState() override;

    // The selected controller input (not owned; may be none).
    void setSourcePanels(SourcePanels* panels) { panels_ = panels; }
    // Adds the facts other features know (display-wall controllers, alarm items, preview
    // cards, the power controller); each runs, in the order added, after the window's own
    // facts are gathered.
    void addFactsHook(std::function<void(UiFacts&)> hook) { hooks_.push_back(std::move(hook)); }
    void setSwitchSteps(SwitchSteps steps) { steps_ = std::move(steps); }
    // The steps, for features composed after this one to add theirs.
    SwitchSteps& switchSteps() { return steps_; }
    // What a log-in leaves open: features add their entries; the switch sweeps them once the
    // new user logged in. The window's own are there from the start: the canvases' selections
    // and gestures, the status line's texts, the plans' notices and current plan, the ribbon,
    // the plan tree and keys and the scene list's keys.
    UserSwitchSweep& sweep() { return sweep_; }

    UiFacts gatherFacts() const;
    void applyUserRights();
    void updateNewWindowActions();
    void updateActions();
    // The three passes, as after a user switch or a connection.
    void applyAll();
    // "切换用户". The switch goes on after the login asynchronously; a switch asked for while
    // one runs is refused (the status bar says the console is talking to the controller). A
    // log-in that ticked or unticked hot standby connects again: the device folder changed.
    void switchUser();
    bool switching() const { return switching_; }

Q_SIGNALS:
    // A new user logged in at a switch: his rights apply from now on, before the switch sets
    // the walls up again (the walls, panels and plans shown follow them at once).
    void userLoggedIn();
    // A user switch ended: the rules of the new user apply.
    void userSwitched();

public:
    QTimer* idleTimer() const { return idle_; }
    // The items of the rules that named nothing in the window when they were last applied
    // (neither an action, a ribbon item nor a widget of a side panel).
    QStringList unresolvedItems() const { return QStringList(unresolved_.begin(), unresolved_.end()); }
    // Number of property writes so far (unchanged values are not written).
    int writeCount() const { return writes_; }
    // Number of walks over the window's widgets looking for widgets of the side panels: one
    // when the panels may have changed (a panel placed or gone, a pass of the rights), never
    // one per idle update.
    int sideWidgetWalks() const { return sideWalks_; }

private:
    void apply(const UiState& state);
    void applyToWidget(QWidget& w, const ItemState& s);
    // The side panel's widget of that name; none when the window has none.
    QWidget* sideWidget(const QString& name);
    void applySidePanelRights(const UiFacts& facts);
    // The switch after the wall groups were set up again for the new user.
    void finishSwitch();
    void addOwnSweepEntries();

    MainWindow& window_;
    const ControllerInfo& info_;
    SourcePanels* panels_ = nullptr;
    std::vector<std::function<void(UiFacts&)>> hooks_;
    SwitchSteps steps_;
    UserSwitchSweep sweep_;
    QTimer* idle_ = nullptr;
    int writes_ = 0;
    bool switching_ = false;
    QSet<QString> unresolved_;
    // The side panels' widgets found so far by name (none: the window had none when it was
    // last walked); walked again only once the panels may have changed.
    QHash<QString, QPointer<QWidget>> sideWidgets_;
    bool lookAgain_ = true;
    int sideWalks_ = 0;
};

// The switch's steps that talk to the controller: connecting and setting the walls up over
// the connection, the pause and the wait for the device queue as timers of the device
// manager. Each completes later; the window's thread never waits for them.
void setDeviceSwitchSteps(WindowUiState::SwitchSteps& steps, ControllerConnection& link,
                          DeviceMagr& magr);

}  // namespace vx
