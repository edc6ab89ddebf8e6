#include "main/shell/window_ui_state.h"

#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/users/frm_login.h"
#include "foundation/users/user_mgr.h"
#include "foundation/users/user_rights_rules.h"
#include "main/channels/channel_list.h"
#include "foundation/device/device_magr.h"
#include "main/connection/controller_connection.h"
#include "main/connection/controller_info.h"
#include "main/services/plan_services.h"
#include "main/services/main_services.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/ribbon_widget.h"
#include "main/wallops/source_panels.h"
#include "settings/ctrlset_texts.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QDockWidget>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <deque>

namespace vx {

namespace {

constexpr int kIdleUpdateMs = 100;
// The user switch: the pause after the windows closed, the bound of the wait for the device
// queue, and how long a refused second switch is told in the status bar.
constexpr int kSwitchSettleMs = 1000;
constexpr int kSwitchIdleWaitMs = 30000;
constexpr int kSwitchBusyMessageMs = 5000;
const QString kDesignedCaption = QStringLiteral("designedCaption");

}  // namespace

WindowUiState::WindowUiState(MainWindow& window, const ControllerInfo& info)
    : QObject(&window), window_(window), info_(info) {
    idle_ = new QTimer(this);
    idle_->setObjectName(QStringLiteral("tmrUpdateActions"));
    idle_->setInterval(kIdleUpdateMs);
    connect(idle_, &QTimer::timeout, this, &WindowUiState::updateActions);
    idle_->start();
    // A panel placed in the navigation bar (or gone from it) may bring widgets the rules name.
    if (NavBarWidget* bar = window.navBar())
        connect(bar, &NavBarWidget::contentChanged, this, [this] { lookAgain_ = true; });
    window.actions().setHandler(QStringLiteral("actSwitchUser"), [this] { switchUser(); });
    addOwnSweepEntries();
    applyUserRights();
    updateNewWindowActions();
    updateActions();
}

WindowUiState::~WindowUiState() {
    window_.actions().setHandler(QStringLiteral("actSwitchUser"), {});
}

UiFacts WindowUiState::gatherFacts() const {
    UiFacts f;
    const UserMgr& users = userMgr();
    f.userMode = users.CurrentUserMode;
    f.edition = EditionSwitches::fromEdition(getOEMConfig());

    MainContext& c = window_.context();
    const ChannelList& channels = c.channels();
    f.channelLogoSupport = info_.channelLogoSupport;
    f.baseMaps = info_.baseMaps;
    f.outputMapSupport = info_.outputMapSupport;
    f.cropsSupported = channels.cropsSupported;
    f.hotStandby = getHotStandbyConfig().enabled;
    const TimeSheduleConfig& schedule = getTimeSheduleConfig();
    f.schedule = {schedule.showScheduler, schedule.openDev1Cap, schedule.closeDev1Cap,
                  schedule.openDev2Cap, schedule.closeDev2Cap};
    f.outputChannelMode = info_.outputChannelMode;
    f.deviceKind = info_.deviceKind;
    f.decoderInputs = channels.decoderInputsPresent;
    f.vncInputs = channels.vncInputsPresent;
    f.previewCards = info_.previewCards;
    f.pluginHost = pluginHost() != nullptr;
    f.mapHasContent = c.services().maps->hasMap();

    const int group = info_.hasGroups ? c.currentGroup() : 0;
    f.group = group;
    if (const WndMgr* canvas = c.canvas(group)) {
        f.channelMode = canvas->channelMode();
        f.canvasLocked = canvas->locked();
        f.canvasHasWindows = canvas->getWndCount() > 0;
        for (int g = 0; g < kSmallScrGroupCount; ++g) {
            const bool any = canvas->getSmallScrCount(g) > 0;
            f.canvasHasSmallScreens = f.canvasHasSmallScreens || any;
            if (g < 4)
                f.monitorGroups[size_t(g)] = any;
        }
        f.smallScrVisible = canvas->smallScrVisible();
        // Only a window the canvas shows counts as selected (a selection left over from a
        // window that is gone enables nothing).
        if (const auto* wnd = dynamic_cast<const WndObj*>(canvas->selected());
            wnd && !f.channelMode && canvas->model().indexOf(wnd) >= 0) {
            f.windowSelected = true;
            f.selectedWndLocked = wnd->locked;
            f.selectedWndGroup = wnd->wndGroup;
            f.selectedWndInGroup = wnd->wndGroup != 0;
            f.selectedWndRatio = wnd->ratio;
        }
    }
    if (panels_) {
        if (const std::optional<SelectedChannelInfo> sel = panels_->selectedChannelInfo();
            sel && sel->cropPos < 0 && !sel->placeholder) {
            f.inputSelected = true;
            f.inputSignalType = int(sel->signalType);
            f.inputSubChannel = sel->subChannel;
        }
    }
    for (const auto& hook : hooks_)
        hook(f);
    return f;
}

void WindowUiState::apply(const UiState& state) {
    RibbonWidget* ribbon = window_.ribbon();
    const OEMConfig& edition = getOEMConfig();
    for (const auto& [name, s] : state) {
        if (name == QLatin1String("barQuickAccess")) {
            const bool want =
                s.visible.value_or(true) && !edition.office2003Style && !edition.styleCZ;
            if (ribbon->quickAccessVisible() != want) {
                ribbon->setQuickAccessVisible(want);
                ++writes_;
            }
            continue;
        }
        if (QWidget* w = ribbon->itemWidget(name)) {
            if (s.visible && ribbon->itemWidgetVisible(name) != *s.visible) {
                ribbon->setItemWidgetVisible(name, *s.visible);
                ++writes_;
            }
            if (s.enabled && w->isEnabled() != *s.enabled) {
                w->setEnabled(*s.enabled);
                ++writes_;
            }
            continue;
        }
        QAction* a = window_.action(name);
        if (!a) {
            // A widget of a side panel (the scene list's and the plan panel's buttons).
            if (QWidget* side = sideWidget(name)) {
                applyToWidget(*side, s);
                unresolved_.remove(name);
            } else {
                unresolved_.insert(name);
            }
            continue;
        }
        if (s.visible && a->isVisible() != *s.visible) {
            a->setVisible(*s.visible);
            ++writes_;
        }
        // A hidden action counts as disabled whatever it is told; its state is written once
        // it shows.
        if (s.enabled && a->isVisible() && a->isEnabled() != *s.enabled) {
            a->setEnabled(*s.enabled);
            ++writes_;
        }
        if (s.checked && a->isCheckable() && a->isChecked() != *s.checked) {
            a->setChecked(*s.checked);
            ++writes_;
        }
        std::optional<QString> caption = s.caption;
        if (!caption && s.defaultCaption) {
            const QVariant designed = a->property(kDesignedCaption.toLatin1().constData());
            if (designed.isValid())
                caption = designed.toString();
        }
        if (caption && a->text() != *caption) {
            a->setText(*caption);
            a->setToolTip(*caption);
            ++writes_;
        }
    }
}

QWidget* WindowUiState::sideWidget(const QString& name) {
    const auto known = sideWidgets_.constFind(name);
    if (known != sideWidgets_.cend()) {
        if (*known)
            return *known;
        lookAgain_ = true;  // found before and gone since: its panel was made anew
    }
    if (!lookAgain_)
        return nullptr;
    // One walk for every name at once, nearest to the window first: the window's own widgets
    // and its panels (floated off it too), not those of the dialogs and other windows over it
    // (a dialog's list may hold thousands).
    lookAgain_ = false;
    ++sideWalks_;
    sideWidgets_.clear();
    std::deque<QObject*> pending{&window_};
    while (!pending.empty()) {
        const QObject* parent = pending.front();
        pending.pop_front();
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || (w->isWindow() && !qobject_cast<QDockWidget*>(w)))
                continue;
            if (const QString n = w->objectName(); !n.isEmpty() && !sideWidgets_.contains(n))
                sideWidgets_.insert(n, w);
            pending.push_back(w);
        }
    }
    return sideWidgets_.value(name);
}

void WindowUiState::applyToWidget(QWidget& w, const ItemState& s) {
    if (s.visible && w.isHidden() == *s.visible) {
        w.setVisible(*s.visible);
        ++writes_;
    }
    if (s.enabled && w.isEnabled() != *s.enabled) {
        w.setEnabled(*s.enabled);
        ++writes_;
    }
}

void WindowUiState::applyUserRights() {
    // A pass of the rights looks for the side panels' widgets anew.
    lookAgain_ = true;
    apply(userRightsRules(gatherFacts()));
}

void WindowUiState::applySidePanelRights(const UiFacts& facts) {
    // Side panels may come after the rights pass: theirs is applied again with each update
    // (writing changed values only).
    UiState side;
    for (auto& [name, s] : userRightsRules(facts)) {
        if (!window_.ribbon()->itemWidget(name) && !window_.action(name) &&
            name != QLatin1String("barQuickAccess"))
            side.emplace(name, s);
    }
    apply(side);
}

void WindowUiState::updateNewWindowActions() {
    apply(newWindowRules(gatherFacts()));
}

void WindowUiState::updateActions() {
    const UiFacts facts = gatherFacts();
    apply(idleUpdateRules(facts));
    applySidePanelRights(facts);
    // The windows' captions offer their close button only to a user who may close them.
    const bool mayClose = mayRun(WallAction::CloseWindow, currentUserRights());
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (WndMgr* canvas = window_.context().canvas(g))
            canvas->setCloseButtonShown(mayClose);
    }
}

void WindowUiState::applyAll() {
    applyUserRights();
    updateNewWindowActions();
    updateActions();
}

void WindowUiState::switchUser() {
    if (switching_) {
        window_.statusBar()->showMessage(ctrlset::text("SCtrlBusy"), kSwitchBusyMessageMs);
        return;
    }
    // The log-in form may tick or untick hot standby: the console's data then lives in another
    // device folder, and its frames may go to another controller.
    const bool standbyBefore = getHotStandbyConfig().enabled;
    const bool loggedIn = steps_.showLogin ? steps_.showLogin() : showLogin(nullptr);
    if (!loggedIn)
        return;
    const bool standbyChanged = getHotStandbyConfig().enabled != standbyBefore;
    MainContext& c = window_.context();
    const UserMgr& users = userMgr();
    // The login stored the new name in the file; the window's own copy of the file follows,
    // so the next automatic save of the layout keeps it.
    {
        const EncryptIniFile stored(FrmLogin::configIniFile(), false);
        const QString section = QStringLiteral("Login");
        const QString key = QStringLiteral("LastUser");
        c.config().writeString(section, key, stored.readString(section, key, users.CurrentUser));
    }
    c.operationLog().addOperationLog(QStringLiteral("SwitchUser"),
                                     QStringLiteral("User:%1 login.").arg(users.CurrentUser));
    // What the user before left open goes first: a mode that holds the controller's commands
    // back ends before the walls are cleared for the new user.
    sweep_.run(&window_);
    // With hot standby changed the scene list is read once connected again, from the folder
    // then in use, never beside the other folder's data.
    if (!standbyChanged && steps_.reloadSceneList)
        steps_.reloadSceneList();
    // The new user's rights apply from the log-in on: the reconnection below may take long
    // (the controller silent), and nothing the user before had stays his meanwhile.
    applyAll();
    Q_EMIT userLoggedIn();
    if (PlanService* plans = c.services().plans.get())
        plans->refreshTree();
    const OEMConfig& edition = getOEMConfig();
    const bool groups = steps_.hasGroups ? steps_.hasGroups() : info_.hasGroups;
    const bool groupRights = edition.supportGroupPermit && groups;
    if (!groupRights && !standbyChanged) {
        switching_ = true;
        finishSwitch();
        return;
    }
    if (groupRights) {
        if (edition.supportLargeScr && steps_.createLargeControls)
            steps_.createLargeControls();
        // Only the groups the controller drives: the others would refuse (and be sent again
        // while it does not answer).
        if (steps_.closeAllWindows) {
            for (int g = 0; g < MainContext::kGroupCount; ++g) {
                if (g == 0 || (info_.hasGroups && info_.deviceGroupValid[size_t(g)]))
                    steps_.closeAllWindows(g);
            }
        }
    }
    // The windows close on the controller, the queue drains, then the console connects again
    // and sets the walls up for the new user's groups: each step goes on from the one before.
    switching_ = true;
    QPointer<WindowUiState> self(this);
    using Done = SwitchSteps::Done;
    auto afterApply = [self, standbyChanged] {
        if (!self)
            return;
        if (standbyChanged && self->steps_.reloadSceneList)
            self->steps_.reloadSceneList();
        if (!standbyChanged) {
            self->finishSwitch();
            return;
        }
        // Another controller, or the one in service again: the walls' controls follow the
        // wall links of the folder now in use, and the canvases show what it holds.
        if (getOEMConfig().supportLargeScr && self->steps_.createLargeControls)
            self->steps_.createLargeControls();
        if (!self->steps_.readWallsBack) {
            self->finishSwitch();
            return;
        }
        self->steps_.readWallsBack([self] {
            if (self)
                self->finishSwitch();
        });
    };
    auto afterConnect = [self, afterApply] {
        if (!self)
            return;
        if (self->steps_.applyDeviceConfig)
            self->steps_.applyDeviceConfig(afterApply);
        else
            afterApply();
    };
    auto afterIdle = [self, afterConnect] {
        if (!self)
            return;
        if (self->steps_.connectDevice)
            self->steps_.connectDevice(true, afterConnect);
        else
            afterConnect();
    };
    auto afterDelay = [self, afterIdle] {
        if (!self)
            return;
        if (self->steps_.waitIdle)
            self->steps_.waitIdle(kSwitchIdleWaitMs, afterIdle);
        else
            afterIdle();
    };
    if (steps_.delay)
        steps_.delay(kSwitchSettleMs, Done(afterDelay));
    else
        afterDelay();
}

void WindowUiState::addOwnSweepEntries() {
    MainWindow* w = &window_;
    const auto canvases = [w] {
        std::vector<WndMgr*> out;
        for (int g = 0; g < MainContext::kGroupCount; ++g) {
            if (WndMgr* canvas = w->context().canvas(g))
                out.push_back(canvas);
        }
        return out;
    };
    sweep_.add({QStringLiteral("canvasSelection"), LeftOpen::Selection, AtSwitch::Cleared, {},
                [canvases] {
                    for (WndMgr* c : canvases()) {
                        if (c->selected())
                            return true;
                    }
                    return false;
                },
                [canvases] {
                    for (WndMgr* c : canvases())
                        c->setSelected(nullptr);
                }});
    sweep_.add({QStringLiteral("canvasGesture"), LeftOpen::Mode, AtSwitch::Ended, {},
                [canvases] {
                    for (WndMgr* c : canvases()) {
                        if (c->interactionState() != InteractionState::isIdle)
                            return true;
                    }
                    return false;
                },
                [canvases] {
                    for (WndMgr* c : canvases())
                        c->cancelInteraction();
                }});
    sweep_.add({QStringLiteral("statusMessage"), LeftOpen::StatusText, AtSwitch::Cleared, {},
                [w] { return !w->statusBar()->currentMessage().isEmpty(); },
                [w] { w->statusBar()->clearMessage(); }});
    // The plans' line: the notices told to the user before, and a current plan (with its
    // matrix cycling) the new user may not run.
    sweep_.add({QStringLiteral("planNotices"), LeftOpen::StatusText, AtSwitch::Cleared, {}, {},
                [w] {
                    if (PlanService* plans = w->context().services().plans.get())
                        plans->userSwitched();
                }});
    // What the switch re-checks when it ends, and what stays whoever is logged in.
    struct Known {
        const char* name;
        LeftOpen kind;
        AtSwitch action;
        const char* why;
    };
    static constexpr Known kKnown[] = {
        {"ribbon", LeftOpen::ToolWindow, AtSwitch::Rechecked,
         "the rights pass, the new-window pass and the idle update run for the new user"},
        {"planTreeAndKeys", LeftOpen::HotKey, AtSwitch::Rechecked,
         "the plan tree, the plans' keys and bar buttons are made again with the plans the new "
         "user may run"},
        {"sceneListAndKeys", LeftOpen::HotKey, AtSwitch::Rechecked,
         "the scene list and its system-wide keys are read again for the new user"},
        {"wallGroupTabs", LeftOpen::Selection, AtSwitch::Rechecked,
         "with group rights the walls are cleared and set up again for the new user's groups; "
         "the tabs show only those"},
        {"planCycling", LeftOpen::Mode, AtSwitch::Rechecked,
         "the switch stays as stored; cycling calls only plans the new user may run"},
        {"planUnderWay", LeftOpen::Mode, AtSwitch::Kept,
         "a plan under way ends as its caller started it: stopping it halfway would leave the "
         "walls half switched"},
        {"decoderSceneTour", LeftOpen::Mode, AtSwitch::Kept,
         "open to every user; it runs on the decoder cards"},
        {"localView", LeftOpen::Mode, AtSwitch::Kept, "the local live view is open to every user"},
        {"matrixKeypad", LeftOpen::Mode, AtSwitch::Kept,
         "each key goes to the matrix as it is pressed; the console holds no entry"},
        {"alarmPopup", LeftOpen::ToolWindow, AtSwitch::Kept, "an alarm is for whoever is on duty"},
        {"floatedPanels", LeftOpen::ToolWindow, AtSwitch::Rechecked,
         "a panel of the main window floated off it stays; the rights pass re-checks its "
         "buttons"},
        {"deviceQuestions", LeftOpen::ToolWindow, AtSwitch::Kept,
         "a question about a device asked by a timer or the link is for whoever is on duty"},
    };
    for (const Known& k : kKnown) {
        sweep_.add({QString::fromLatin1(k.name), k.kind, k.action, QString::fromLatin1(k.why), {},
                    {}});
    }
    sweep_.add({QStringLiteral("otherToolWindows"), LeftOpen::ToolWindow, AtSwitch::Closed,
                QStringLiteral("every other window shown beside the main window"),
                [w] { return !UserSwitchSweep::toolWindowsLeft(w).isEmpty(); }, {}});
}

void WindowUiState::finishSwitch() {
    window_.loadLayout();
    applyAll();
    Q_EMIT userSwitched();
    QPointer<WindowUiState> self(this);
    auto end = [self] {
        if (!self)
            return;
        self->switching_ = false;
        if (PlanService* plans = self->window_.context().services().plans.get())
            plans->refreshTree();
    };
    if (getOEMConfig().orvaskUserPermit && steps_.connectDevice)
        steps_.connectDevice(false, end);
    else
        end();
}

void setDeviceSwitchSteps(WindowUiState::SwitchSteps& steps, ControllerConnection& link,
                          DeviceMagr& magr) {
    using Done = WindowUiState::SwitchSteps::Done;
    QPointer<ControllerConnection> connection(&link);
    QPointer<DeviceMagr> device(&magr);
    steps.connectDevice = [connection](bool showSettings, Done done) {
        if (connection)
            connection->connectDevice(showSettings, std::move(done));
    };
    steps.applyDeviceConfig = [connection](Done done) {
        if (!connection)
            return;
        connection->applyDeviceConfig([done = std::move(done)](bool) {
            if (done)
                done();
        });
    };
    steps.readWallsBack = [connection](Done done) {
        if (connection)
            connection->readWallsBack(std::move(done));
    };
    steps.waitIdle = [device](int ms, Done done) {
        if (device)
            device->waitIdleLater(ms, [done = std::move(done)](bool) { done(); });
    };
    steps.delay = [device](int ms, Done done) {
        if (device)
            device->delayLater(ms, std::move(done));
    };
}

}  // namespace vx
