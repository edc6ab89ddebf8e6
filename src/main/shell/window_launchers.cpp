/*
 * Connects named actions of the main window to handlers that open settings dialogs, sync windows
 * and the communications monitor, and that run backup and restore. The constructor registers
 * handlers through wire, which records the names so the destructor can detach them. A typical
 * handler tests a right, fetches a service from the window's context, shows its dialog and then
 * applies the outcome. Backup and restore finish later: beginWait locks the window, and a callback
 * guarded by a QPointer calls endWait before it shows anything. A successful restore ends in the
 * restart hook, which receives the steps built by restartSteps.
 */
#include "main/shell/window_launchers.h"

#include "backup/backup_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/monitor/com_monitor_form.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/extender_tool.h"
#include "foundation/ui/prompt.h"
#include "foundation/settings/device_paths.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "foundation/users/user_rights_rules.h"
#include "main/rights/rights_checks.h"
#include "scenes/scene_store.h"
#include "main/services/not_available.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/window_ui_state.h"
#include "main/services/backup_service.h"
#include "main/services/main_services.h"
#include "foundation/lang/reason_text.h"

#include <QAction>
#include <QTabWidget>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <cstdlib>

namespace vx {

namespace {

// A failure text with its reason on the next line (when there is one).
QString withReason(const QString& text, const QString& reason) {
    return sentenceWithReason(text, reason, QStringLiteral("\r\n"));
}

}  // namespace

QString backupFileFilter() {
    // Through the backup texts, which register themselves: the dialog may open before any
    // other backup text was shown.
    return backup::text("SBakFileFilter") + QStringLiteral(";;*.daved");
}

WindowLaunchers::WindowLaunchers(MainWindow& window, Hooks hooks)
    : QObject(&window), window_(window), hooks_(std::move(hooks)) {
    // The two file choosers and the restart hook get defaults because they are called untested
    // later, and calling an empty std::function throws. The other hooks may stay empty: setupCom
    // skips a missing reconnect, a missing hasGroups counts as no groups, and without
    // snapshotPossible the backup goes on with no snapshot.
    if (!hooks_.chooseBackupFile)
        hooks_.chooseBackupFile = [this] {
            return QFileDialog::getSaveFileName(&window_, QString(), QString(), backupFileFilter());
        };
    if (!hooks_.chooseRestoreFile)
        hooks_.chooseRestoreFile = [this] {
            return QFileDialog::getOpenFileName(&window_, QString(), QString(), backupFileFilter());
        };
    if (!hooks_.restart)
        hooks_.restart = [](const RestartSteps& steps) { restartApplication(steps); };
    wire("actSetupCom", [this] { setupCom(); });
    wire("actSystemSet", [this] { systemSet(); });
    wire("actUseNet", [this] {
        const QAction* a = window_.action(QStringLiteral("actUseNet"));
        window_.context().options().useNetOrCom = a && a->isChecked();
    });
    // The check box itself is the flag the settings dialogs read.
    wire("actShowBgDDR3", [] {});
    wire("actWebServer", [this] { webServer(); });
    wire("actSetupMap", [this] { setupMap(); });
    wire("actMap", [this] { showMap(); });
    wire("actSetupTimeSchedule", [this] { setupTimeSchedule(); });
    wire("actSetupUser", [this] { setupUser(); });
    wire("actDeviceInfo", [this] { deviceInfo(); });
    wire("btnDataSync", [this] { dataSync(); });
    wire("btnAdvanceSync", [this] { advancedSync(); });
    wire("dxBarLargeButton15", [this] { extenderTool(); });
    wire("actMonitor", [this] { monitor(); });
    wire("actF2", [this] { f2(); });
    wire("actBackup", [this] { backup(); });
    wire("actRestore", [this] { restore(); });
    if (QAction* a = window.action(QStringLiteral("actUseNet")))
        a->setChecked(window.context().options().useNetOrCom);
    // A restart asked for by the backup service takes the same steps as the one at the end of
    // restore. The handler captures this, so the destructor has to clear it.
    window.context().services().backup->setRestartHandler(
        [this] { hooks_.restart(restartSteps()); });
}

WindowLaunchers::~WindowLaunchers() {
    // Work still under way may report after this object is gone; its callback then finds a null
    // QPointer and does nothing. Without this loop the window would stay disabled, busy and under
    // the wait cursor. The handlers cleared below capture this and must not outlive it.
    while (waiting_ > 0)
        endWait();
    window_.context().services().backup->setRestartHandler({});
    for (const QString& name : wired_)
        window_.actions().setHandler(name, {});
}

ControllerDialogs* WindowLaunchers::controllerDialogs() {
    ControllerDialogs* dialogs = window_.context().services().controllerDialogs.get();
    if (dialogs->available())
        return dialogs;
    showFeatureNotAvailable(&window_);
    return nullptr;
}

BackupService* WindowLaunchers::backupService() {
    BackupService* backup = window_.context().services().backup.get();
    if (backup->available())
        return backup;
    showFeatureNotAvailable(&window_);
    return nullptr;
}

QString WindowLaunchers::lastBackupError() {
    return window_.context().services().backup->lastError();
}

void WindowLaunchers::wire(const char* name, std::function<void()> handler) {
    const QString n = QString::fromLatin1(name);
    window_.actions().setHandler(n, std::move(handler));
    wired_ << n;
}

void WindowLaunchers::setupCom() {
    if (window_.isBusy() || !checkRight(Right::Admin, &window_))
        return;
    ControllerDialogs* dialogs = controllerDialogs();
    if (!dialogs)
        return;
    bool ok = false;
    window_.beginBusy();
    ok = dialogs->showIOSetting(&window_);
    window_.endBusy();
    if (!ok)
        return;
    if (hooks_.reconnect)
        hooks_.reconnect();
    // Read after the dialog has closed and the reconnect was asked for, so the test sees the
    // settings as they stand now. The timer is started only when both switches are set.
    const CtlSet& link = getIniSetting().ctlSet;
    if (link.netUsetcp && link.netSelect) {
        if (QTimer* t = window_.timer(QStringLiteral("tmrCheckTcpLink")))
            t->start();
    }
}

void WindowLaunchers::systemSet() {
    if (!checkItemRight(QStringLiteral("actSystemSet"), &window_))
        return;
    MainContext& c = window_.context();
    CodecDialogs* dialogs = c.services().codecDialogs.get();
    if (!dialogs->available()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    MainOptions& o = c.options();
    // The dialog works on copies, so leaving it without acceptance changes no option. Once
    // accepted, UseNetOrCom is written to the configuration here, while the touch and pre-connect
    // values go into the options, from which saveWindowLayout writes them.
    bool touch = o.touchMode;
    bool preConnect = o.decoderPreConnectEnable;
    bool network = o.useNetOrCom;
    if (!dialogs->showSystemSetForm(touch, preConnect, network, &window_))
        return;
    o.touchMode = touch;
    o.decoderPreConnectEnable = preConnect;
    o.useNetOrCom = network;
    window_.applyTouchMode(touch);
    c.config().writeBool(QStringLiteral("IPCard"), QStringLiteral("UseNetOrCom"), network);
    // The choice holds for this run either way; the operator learns when the file that keeps
    // it for the next start could not be written.
    if (!c.config().updateFile())
        showError(fileNotWrittenText(c.config().fileName()), &window_);
    if (QAction* a = window_.action(QStringLiteral("actUseNet")))
        a->setChecked(network);
}

void WindowLaunchers::webServer() {
    if (!checkRight(Right::Admin, &window_))
        return;
    if (!window_.context().services().webControlServer->showSettings(&window_))
        showFeatureNotAvailable(&window_);
}

void WindowLaunchers::setupMap() {
    if (!checkItemRight(QStringLiteral("actSetupMap"), &window_))
        return;
    MainServices& s = window_.context().services();
    // Editions with local live video place cameras on the web map instead.
    const bool web = getOEMConfig().supportLocPlay;
    // Just the service that will be used is tested. With supportLocPlay set, an unavailable web
    // map ends here even if the picture maps are available; in other editions it is the reverse.
    if (web ? !s.webMaps->available() : !s.maps->available()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    if (web)
        s.webMaps->showSetup(&window_);
    else
        s.maps->setupMap(s.plans.get(), &window_);
}

void WindowLaunchers::showMap() {
    MainServices& s = window_.context().services();
    if (!s.maps->available()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    s.maps->showMap(s.plans.get(), &window_);
}

void WindowLaunchers::setupTimeSchedule() {
    if (!checkItemRight(QStringLiteral("actSetupTimeSchedule"), &window_))
        return;
    ControllerDialogs* dialogs = controllerDialogs();
    if (!dialogs)
        return;
    dialogs->showTimeScheduleForm(&window_);
}

void WindowLaunchers::setupUser() {
    if (!checkRight(Right::Admin, &window_))
        return;
    ControllerDialogs* dialogs = controllerDialogs();
    if (!dialogs)
        return;
    dialogs->showUserMgr(hooks_.hasGroups && hooks_.hasGroups(), &window_);
}

void WindowLaunchers::deviceInfo() {
    ControllerDialogs* dialogs = controllerDialogs();
    if (!dialogs)
        return;
    dialogs->showDeviceInfo(&window_);
}

void WindowLaunchers::dataSync() {
    // The sync replaces this console's configuration and accounts with another's.
    if (!checkItemRight(QStringLiteral("btnDataSync"), &window_))
        return;
    BackupService* backup = backupService();
    if (!backup)
        return;
    backup->showDataSyncForm(&window_);
}

// The callbacks look the form and the service up when they run instead of keeping pointers,
// because either window may have been opened or closed since. They capture the main window at
// most, not this launcher, so the entries do not depend on its lifetime.
void WindowLaunchers::followUserSwitches(WindowUiState& ui) {
    ui.sweep().add({QStringLiteral("comMonitor"), LeftOpen::ToolWindow, AtSwitch::Closed, {},
                    [] { return comMonitorForm() != nullptr; },
                    [] {
                        if (ComMonitorForm* form = comMonitorForm())
                            form->close();
                    }});
    MainWindow* w = &window_;
    ui.sweep().add({QStringLiteral("dataSync"), LeftOpen::ToolWindow, AtSwitch::Closed, {}, {},
                    [w] {
                        if (BackupService* backup = w->context().services().backup.get())
                            backup->closeDataSyncForm();
                    }});
}

void WindowLaunchers::advancedSync() {
    // The sync replaces this console's configuration and accounts with another's.
    if (!checkRight(Right::Admin, &window_))
        return;
    BackupService* backup = backupService();
    if (!backup)
        return;
    MainContext& c = window_.context();
    const QString section = QStringLiteral("Option");
    const QString key = QStringLiteral("SynchronizeAddress");
    QString remote = c.config().readString(section, key);
    const bool groups = hooks_.hasGroups && hooks_.hasGroups();
    // Handed over as a callback, so channels, scene names and tab captions are collected when the
    // form asks for them. It captures this, so the launcher must live as long as the form can call
    // it.
    auto gather = [this, groups] {
        backup::SyncTextData d;
        const ChannelList& list = window_.context().channels();
        for (int i = 0; i < list.count(); ++i) {
            const ChannelData* ch = list.at(i);
            if (ch && !ch->isPlaceholder())
                d.channels.append({ch->channel, ch->subChannel, ch->getDisplayName()});
        }
        const EncryptIniFile device(getDeviceConfigPath() + QStringLiteral("/Config.ini"), false);
        // Without groups just group 0 is read, with them 0 to 3. One caption is added per group,
        // empty where there is no tab, so a caption's index stays its group number: with groups
        // and two tabs the list holds two captions, then two empty strings.
        for (int g = 0; g < (groups ? 4 : 1); ++g) {
            for (const SceneEntry& e : scene::readNamesSection(device, scene::namesSection(g))) {
                // A stored name of a single underscore is replaced by one made from the number: id
                // 3 becomes 场景3.
                const QString name = e.name == u"_" ? QStringLiteral("场景%1").arg(e.id) : e.name;
                d.scenes.append({g, e.id, name});
            }
            QTabWidget* tabs = window_.wallTabs();
            d.groupCaptions << (tabs && g < tabs->count() ? tabs->tabText(g) : QString());
        }
        return d;
    };
    if (backup->showDataSync2Form(groups, remote, gather, &window_))
        c.config().writeString(section, key, remote);
}

void WindowLaunchers::extenderTool() {
    // The vx:: prefix is needed because inside this method the plain name means the member
    // function itself, not the free function tested here.
    if (!vx::extenderTool()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    showKBMain(&window_);
}

void WindowLaunchers::monitor() {
    if (!checkItemRight(QStringLiteral("actMonitor"), &window_))
        return;
    MonitorSendRoute route;
    // Checked again at every send: the window may outlive the administrator's log-in.
    route.refusal = [] {
        // An unset answer from mayUse counts as a refusal. Empty text lets the frame go; other
        // text is the reason it was refused.
        return mayUse(QStringLiteral("actMonitor"), currentUserRights()).value_or(false)
                   ? QString()
                   : rightsErrorText();
    };
    route.supportLargeScr = getOEMConfig().supportLargeScr;
    // The sender is copied into the lambda, so a later setWallSender call does not reach a route
    // already handed to the monitor. With no sender the result is an empty optional.
    route.sendToWall = [send = wallSender_](ComType kind, const QByteArray& bytes) {
        return send ? send(kind, bytes) : std::optional<int>();
    };
    // Queued as the device commands go: a matrix switcher is logged in first when it needs it.
    route.sendToDevice = [](const QByteArray& bytes, ComType kind,
                            MonitorSendRoute::DeviceSendDone done) {
        sendMonitorBytesToDevice(getDeviceMagr(), bytes, kind, std::move(done));
    };
    QPointer<MainWindow> w = &window_;
    showComMonitor(route, &window_.context().config(), [w](bool stopped) {
        QTimer* t = w ? w->timer(QStringLiteral("tmrInputStatus")) : nullptr;
        if (!t)
            return;
        if (stopped)
            t->stop();
        else
            t->start();
    });
}

void WindowLaunchers::f2() {
    // Only administrators of editions that hide the combination setup reach it this way.
    if (!getOEMConfig().hideCombSetup)
        return;
    if (!checkRight(Right::Admin, &window_))
        return;
    if (QAction* a = window_.action(QStringLiteral("actSetupComb")))
        a->trigger();
}

// The console is busy (its busy counter) and the window disabled with a wait cursor.
void WindowLaunchers::beginWait() {
    // Waits are counted, and just the step from 0 to 1 locks the window. Qt stacks override
    // cursors and the window counts its busy calls, so one lock must be matched by exactly one
    // unlock.
    if (waiting_++ == 0) {
        window_.beginBusy();
        window_.setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void WindowLaunchers::endWait() {
    // Undoes beginWait in reverse order when the count returns to 0. A call without an open wait
    // changes nothing: the first test stops the decrement, so the count cannot go below 0.
    if (waiting_ > 0 && --waiting_ == 0) {
        QApplication::restoreOverrideCursor();
        window_.setEnabled(true);
        window_.endBusy();
    }
}

void WindowLaunchers::backup() {
    if (!checkItemRight(QStringLiteral("actBackup"), &window_))
        return;
    // A request made during a wait is dropped without a message, so two packages are not worked on
    // at once.
    if (!backupService() || waiting_ > 0)
        return;
    if (!hooks_.snapshotPossible) {
        backupWith(false);
        return;
    }
    // The controller is asked whether it gives a snapshot; the window waits for nothing.
    beginWait();
    QPointer<WindowLaunchers> self(this);
    // The hook has to call back in each outcome, failure included: apart from the destructor,
    // nothing else ends this wait. The wait ends before backupWith so that its dialogs open over
    // an enabled window with the normal cursor.
    hooks_.snapshotPossible([self](bool snapshot) {
        if (!self)
            return;
        self->endWait();
        self->backupWith(snapshot);
    });
}

void WindowLaunchers::backupWith(bool snapshot) {
    BackupService* backup = backupService();
    if (!backup)
        return;
    int flags = backup_content::kProjectSettings | backup_content::kUserData |
                backup_content::kHardwareSnapshot;
    if (!backup->editBackupContents(flags, snapshot, false, &window_))
        return;
    const QString file = hooks_.chooseBackupFile();
    if (file.isEmpty())
        return;
    // The wait begins before the call, not after it. Should the service call back before
    // backupToFileLater returns, endWait finds the count at 1 and unlocks; in the other order it
    // would find 0 and do nothing, and the window would then be locked with no callback left to
    // free it.
    beginWait();
    QPointer<WindowLaunchers> self(this);
    backup->backupToFileLater(flags, file, [self](bool ok) {
        if (!self)
            return;
        self->endWait();
        if (ok)
            showInformation(resText("SBackupSucc"), &self->window_);
        else
            showError(withReason(resText("SBackupFail"), self->lastBackupError()), &self->window_);
    });
}

void WindowLaunchers::restore() {
    if (!checkItemRight(QStringLiteral("actRestore"), &window_))
        return;
    BackupService* backup = backupService();
    if (!backup || waiting_ > 0)
        return;
    if (!askYesNo(resText("SRestoreQuery"), false, &window_))
        return;
    const QString file = hooks_.chooseRestoreFile();
    if (file.isEmpty())
        return;
    // The flags are read before contents are chosen, so a file that is no valid package stops the
    // restore with nothing changed yet.
    std::optional<int> flags = backup->readBackupFlags(file);
    if (!flags) {
        showError(resText("SInvalidBackupFile"), &window_);
        return;
    }
    // The dialog changes chosen, while flags keeps what the package holds. Its second argument is
    // true just when the package's hardware bit is set.
    int chosen = *flags;
    if (!backup->editBackupContents(chosen, (*flags & backup_content::kHardwareSnapshot) != 0, true,
                                    &window_))
        return;
    // The files are placed at once; the snapshot's send and the scenes' rebuild finish later.
    beginWait();
    QPointer<WindowLaunchers> self(this);
    backup->restoreFromFileLater(chosen, file, [self](bool ok) {
        if (!self)
            return;
        self->endWait();
        if (!ok) {
            showError(withReason(resText("SRestoreFail"), self->lastBackupError()), &self->window_);
            return;
        }
        showInformation(resText("SRestoreSucc"), &self->window_);
        // The restart comes after the message and only on success; a failed restore returns above
        // and leaves the program running.
        self->hooks_.restart(self->restartSteps());
    });
}

// Packs the steps as callbacks; nothing is closed or started until the restart hook runs them.
// They capture the window pointer at most, so the window must be alive when releaseLinks runs, but
// the launcher need not be.
RestartSteps WindowLaunchers::restartSteps() {
    RestartSteps steps;
    MainWindow* w = &window_;
    steps.releaseLinks = [w] {
        if (QUdpSocket* s = w->nameListener())
            s->close();
        if (QUdpSocket* s = w->messenger())
            s->close();
        w->context().services().webControlServer->setActive(false);
        // A fresh device manager on ports the system chooses takes the place of the old one,
        // which closes its serial ports and sockets as it goes.
        DeviceMagr::Options fresh;
        fresh.deviceSocketBasePort = 0;
        resetDeviceMagr(std::move(fresh));
    };
    steps.startNew = [] { return startSelfAgain(); };
    // No message box here: its event loop would run timers over the freed links.
    steps.reportFailure = [] {
        debugLog(QStringLiteral("Restart"),
                 QStringLiteral("could not start ") + QCoreApplication::applicationFilePath());
    };
    // The restored files stay as they are: nothing of this process is written (not even the
    // accounts, which the usual end saves).
    steps.terminate = [] {
        // std::_Exit runs no destructors or atexit handlers and may drop buffered C output, so the
        // streams are flushed first. Skipping the normal shutdown keeps its late saves from
        // overwriting the restored files.
        std::fflush(nullptr);
        std::_Exit(0);
    };
    return steps;
}

}  // namespace vx
