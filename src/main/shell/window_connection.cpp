/*
 * Joins the main window to the controller connection: it owns the connection and the operation
 * log, and as the connection's host it passes calls on to the window's canvases, files, status
 * bar, tabs and source panels. The first show connects, then reads the logo state, then the walls,
 * each step started by the callback of the one before. Later reads follow an unconfirmed window
 * command, a controller that answers again, or the refresh action. wallReadsRunning_,
 * rereadsRunning_ and answerReadPending_ tie these reads together, so that an answer during a
 * running read does not start another.
 */
#include "main/shell/window_connection.h"

#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_connection.h"
#include "main/connection/hot_standby_actions.h"
#include "main/connection/link_supervision.h"
#include "main/connection/wall_groups.h"
#include "main/connection/window_readback.h"
#include "main/context/operation_log_writer.h"
#include "main/look/shell_texts.h"
#include "main/oplog/log_list_model.h"
#include "main/oplog/log_viewer_action.h"
#include "main/oplog/operation_log.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/user_rights.h"
#include "main/sources/input_source_panels.h"
#include "main/startup/process_exit.h"
#include "main/wallops/window_command_watch.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <utility>

namespace vx {

namespace {

// The window's operation-log entries go to the log database, written on the log's writer
// thread.
class DatabaseLogWriter : public OperationLogWriter {
public:
    explicit DatabaseLogWriter(OperationLog& log) : log_(log) {}
    void addOperationLog(const QString& action, const QString& content) override {
        log_.queueOperationLog(action, content);
    }

private:
    OperationLog& log_;
};

// How long the status bar tells of a window command the controller did not confirm.
constexpr int kWindowCommandMessageMs = 15000;

}  // namespace

// The connection receives `*this` as its host while this object is still being built, so its
// constructor must not call back into the host. The log gets the link name as a function and so
// can ask for the current one whenever it needs it.
WindowConnection::WindowConnection(MainWindow& window, DeviceMagr& magr, ConnectionOptions options)
    : window_(window),
      connection_(std::make_unique<ControllerConnection>(magr, *this, options)),
      operationLog_(std::make_unique<OperationLog>(
          window.context().config(),
          OperationLog::Sources{{}, [&magr] { return magr.controllerLinkName(); }, {}})) {
    supervision_ =
        new LinkSupervision(*connection_, window.timer(QStringLiteral("tmrCheckTcpLink")), this);
    window.context().setOperationLog(std::make_shared<DatabaseLogWriter>(*operationLog_));
    if (QTimer* status = window.timer(QStringLiteral("tmrStatus")))
        connect(status, &QTimer::timeout, this, [this] { connection_->statusTick(); });

    // The first show connects; the logo switch and the walls' windows are read back once the
    // connection finished online (the window goes on meanwhile).
    MainWindow::FirstShowSteps steps;
    // The callback ends early in offline mode and with the channelVersion option, so neither the
    // logo state nor the walls are read from here then. Otherwise setWallsRead(true) runs once the
    // wall read has ended, whatever its result, because readWallsFromDevice calls `done` in both
    // cases.
    steps.connectDevice = [this] {
        connection_->connectDevice(true, [this] {
            if (connection_->options().channelVersion || connection_->deviceMagr().offlineMode())
                return;
            connection_->readLogoState(
                [this] { readWallsFromDevice([this] { setWallsRead(true); }); });
        });
    };
    window.setFirstShowSteps(std::move(steps));

    wireActions();
    wireLogList();
    watchWindowCommands();
    connect(&magr, &DeviceMagr::serialPortLost, this, &WindowConnection::tellLinkProblem);
}

WindowConnection::~WindowConnection() {
    // The window's writer must not outlive the log it writes to.
    window_.context().setOperationLog(nullptr);
}

void WindowConnection::wireActions() {
    ActionSet& actions = window_.actions();
    actions.setHandler(QStringLiteral("actHotStandbyConfig"),
                       [this] { hotStandbyConfig(*connection_); });
    actions.setHandler(QStringLiteral("actHotStandBySwitch"),
                       [this] { hotStandbySwitch(*connection_, *supervision_); });
    actions.setHandler(QStringLiteral("actRefreshScene"), [this] { refreshCurrentWall(); });
    // When the viewer reports true, the log's retention is copied into the context's options,
    // which would otherwise keep the older value.
    actions.setHandler(QStringLiteral("actLoginfo"), [this] {
        if (openLogViewer(*operationLog_, userMgr(), defaultLogViewerOpener(&window_)))
            window_.context().options().logRetention = operationLog_->retention();
    });
}

// The model is created before the view is looked up, so tellLinkProblem can add entries even in a
// window without a log list. In that case the alarm records are not followed and no menu is built.
void WindowConnection::wireLogList() {
    logList_ = new LogListModel(this);
    QTreeView* view = window_.logList();
    if (!view)
        return;
    attachLogListView(*view, *logList_);
    followLogRecords(alarmLogChannel(), *logList_);

    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("LogInfoPM"));
    // Created without a caption; followLanguage supplies the text, so that it can change with the
    // language.
    QAction* clear = menu->addAction(QString());
    clear->setObjectName(QStringLiteral("MenuItem1"));
    followLanguage(clear, [] { return shellText("SLogListClear"); });
    connect(clear, &QAction::triggered, logList_, &LogListModel::clearList);
    QAction* save = menu->addAction(QString());
    save->setObjectName(QStringLiteral("MenuItem3"));
    followLanguage(save, [] { return shellText("SLogListSaveAs"); });
    connect(save, &QAction::triggered, this, [this] {
        // The file question is handed over as a function, which leaves it to saveLogListAs whether
        // and when to ask.
        saveLogListAs(*logList_, [this] {
            return QFileDialog::getSaveFileName(&window_, QString(), QString(),
                                                logListFileFilter());
        });
    });
    // Qt emits customContextMenuRequested only under this policy. A tree view is a scroll area, so
    // the position is given in viewport coordinates and has to be mapped through the viewport;
    // mapping through the view itself would shift the menu.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, menu,
            [menu, view](const QPoint& pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
}

// --- ConnectionHost --------------------------------------------------------------------------

WndMgr* WindowConnection::canvas(int group) {
    return window_.canvas(group);
}

int WindowConnection::currentGroup() const {
    return window_.context().currentGroup();
}

EncryptIniFile& WindowConnection::mainConfig() {
    return window_.context().config();
}

EncryptIniFile* WindowConnection::deviceData() {
    return window_.context().deviceData();
}

EncryptIniFile& WindowConnection::reopenDeviceData() {
    return window_.context().openDeviceData();
}

void WindowConnection::beginBusy() {
    window_.beginBusy();
}

void WindowConnection::endBusy() {
    window_.endBusy();
}

bool WindowConnection::isBusy() const {
    return window_.isBusy();
}

// The enum value is passed on as a plain number, so StatusPanel has to keep the numbering that the
// window's setStatusText takes.
void WindowConnection::setStatusText(StatusPanel panel, const QString& text) {
    window_.setStatusText(int(panel), text);
}

void WindowConnection::setWallsRead(bool read) {
    window_.context().setWallsRead(read);
}

// The context learns the new mode before the marks are dropped, so a redraw caused by that already
// finds it set. A repeated offline notice finds no marks left and redraws nothing.
void WindowConnection::offlineModeChanged(bool offline, bool demoChosen) {
    window_.context().setOfflineMode(offline);
    window_.context().setDemoChosen(demoChosen);
    if (offline)
        dropUnconfirmedMarks();
}

void WindowConnection::dropUnconfirmedMarks() {
    // Without a controller nothing can confirm a window, and the canvas is the wall.
    for (int g = 0; g < kWallGroupCount; ++g) {
        WndMgr* canvas = window_.canvas(g);
        if (!canvas)
            continue;
        // Collects the changes so that a canvas is redrawn once after all its windows, and not at
        // all when none was marked.
        bool changed = false;
        for (int i = 0; i < canvas->getWndCount(); ++i) {
            WndObj* wnd = canvas->getWnd(i);
            if (!wnd->unconfirmed)
                continue;
            // With the mark gone, the shown place becomes the held one as well. Windows without a
            // mark are skipped, so their heldRect is not touched.
            wnd->unconfirmed = false;
            wnd->heldRect = wnd->wndRect;
            changed = true;
        }
        if (changed)
            canvas->redraw();
    }
}

bool WindowConnection::isAdmin() const {
    return userMgr().isAdmin();
}

int WindowConnection::userGroupMask() const {
    return userMgr().CurrentGroup;
}

bool WindowConnection::showIOSetting() {
    return window_.context().services().controllerDialogs->showIOSetting(&window_);
}

bool WindowConnection::showHotStandbyConfig() {
    return window_.context().services().controllerDialogs->showHotStandbyConfig(&window_);
}

bool WindowConnection::showHotStandbySwitch() {
    return window_.context().services().controllerDialogs->showHotStandbySwitch(&window_);
}

// The files have to be flushed first: once the process is being ended there is no later step here
// that could write what is still in memory.
void WindowConnection::terminateProcess(int exitCode) {
    window_.context().flushFiles();
    endProcessNow(exitCode);
}

// Does nothing without an available plan service. init() runs before the stored cycling and
// project are applied to the service.
void WindowConnection::initPlans() {
    MainContext& c = window_.context();
    PlanService* plans = c.services().plans.get();
    if (!plans || !plans->available())
        return;
    plans->init();
    // The current values serve as defaults of the reads, so a missing key leaves the cycling and
    // the current project as they were. Without device data neither is touched.
    if (EncryptIniFile* data = c.deviceData()) {
        const QString section = QStringLiteral("SysScene");
        c.options().projectCycle =
            data->readBool(section, QStringLiteral("ProjectCycle"), c.options().projectCycle);
        plans->restoreCycling(c.options().projectCycle);
        plans->setCurrentProject(
            data->readString(section, QStringLiteral("CurrProject"), plans->currentProjectId()));
    }
}

void WindowConnection::reloadDeviceFolderData() {
    MainServices& services = window_.context().services();
    services.maps->reload();
    // The power sequencer's settings are the device folder's: its ribbon buttons follow them
    // at the next update of the interface rules.
    if (getOEMConfig().supportTimeSchedule)
        services.controllerDialogs->loadTimeScheduleConfig();
}

void WindowConnection::setLogoActionChecked(bool checked) {
    if (QAction* a = window_.action(QStringLiteral("actTextFlag")))
        a->setChecked(checked);
}

// Built anew on each call from the edition, the user, the channel list and the panels, so it is a
// snapshot and not to be kept. Without source panels the custom tree counts as not in use.
SourcePanelFacts WindowConnection::sourcePanelFacts() const {
    SourcePanelFacts facts;
    facts.restrictedNormalUser = isPermitNormalUser(getOEMConfig(), userMgr());
    const ChannelList& channels = window_.context().channels();
    facts.vncInputs = channels.vncInputsPresent;
    facts.decoderInputs = channels.decoderInputsPresent;
    facts.customSourceTreeInUse = sources_ && sources_->customTreeInUse();
    return facts;
}

void WindowConnection::loadInputSources() {
    if (sources_)
        sources_->loadInputSources();
}

// The signal goes out with or without source panels, and after their rebuild when there are some,
// so a listener does not run against half-rebuilt panels.
void WindowConnection::rebuildInputChannels(const ControllerInfo& info) {
    if (sources_)
        sources_->rebuildInputChannels(info, window_.context().offlineMode());
    Q_EMIT inputChannelsRebuilt();
}

void WindowConnection::refreshInputPanels() {
    if (sources_)
        sources_->updateSourcePanels();
}

// Copies its facts from the connection's info, so it must be called when that info is filled.
void WindowConnection::connectionFinished() {
    if (!sources_)
        return;
    const ControllerInfo& info = connection_->info();
    sources_->setControllerFacts({info.deviceKind, info.channelLogoSupport, info.inputStatusMode,
                                  info.inputStatusPortCounts});
}

// Whoever sets codecCardReader takes over the duty to call `done`. Without a reader `done` runs
// before this method returns, so the caller must be ready for both an immediate and a later call.
void WindowConnection::readCodecCardsLater(ControllerInfo& info, std::function<void()> done) {
    if (codecCardReader)
        codecCardReader(info, std::move(done));
    else
        done();
}

// The count goes up before the read and down first thing in the callback, so listeners and `done`
// already see this read as ended. While it is above 0, rereadWallsAfterAnswer leaves the work to
// the running read.
void WindowConnection::readWallsFromDevice(std::function<void()> done) {
    ++wallReadsRunning_;
    WindowReadback(*connection_).readWallsFromDevice([this, done = std::move(done)](bool read) {
        --wallReadsRunning_;
        Q_EMIT wallWindowsRead();
        wallReadEnded(read);
        if (done)
            done();
    });
}

// Settles what rereadWallsAfterAnswer left open when it found a read running. The flag is cleared
// as it is tested, so if several reads end one after another, the first one settles it and the
// rest pass silently.
void WindowConnection::wallReadEnded(bool read) {
    // The read that ran when the controller answered again is the one after its return: its
    // canvas is told as read from the controller once, only when it was.
    if (!std::exchange(answerReadPending_, false))
        return;
    if (read)
        tellLinkProblem(windowRereadOnAnswerText());
    else
        connection_->deviceMagr().commandUnanswered();  // read again at its next answer
}

// Gathers validity and name for each group, lets planGroupTabs decide and then applies the plan.
// With fewer tabs than groups it does nothing, because the loops below use the group number as the
// tab index.
void WindowConnection::updateGroupTabs() {
    QTabWidget* tabs = window_.wallTabs();
    if (!tabs || tabs->count() < kWallGroupCount)
        return;
    std::array<bool, kWallGroupCount> valid{};
    std::array<QString, kWallGroupCount> names;
    for (int g = 0; g < kWallGroupCount; ++g) {
        valid[size_t(g)] = connection_->isGroupValid(g);
        names[size_t(g)] = getIniSetting().groupName[size_t(g)];
    }
    const GroupTabs plan = planGroupTabs(valid, names, tabs->currentIndex());
    for (int g = 0; g < kWallGroupCount; ++g) {
        tabs->setTabVisible(g, plan.visible[size_t(g)]);
        tabs->setTabText(g, plan.captions[size_t(g)]);
    }
    tabs->tabBar()->setVisible(plan.barVisible);
    // Compared after the tabs were shown or hidden: QTabWidget moves to another tab by itself when
    // the current one is hidden, and the plan's choice has to win.
    if (tabs->currentIndex() != plan.current)
        tabs->setCurrentIndex(plan.current);
    // A user none of whose wall groups is known (the controller did not tell them) sees no
    // wall: the page of a group he may not work on is not shown either.
    if (QWidget* page = tabs->currentWidget(); page && page->isHidden() != plan.noWall)
        page->setVisible(!plan.noWall);
    Q_EMIT groupTabsUpdated();
}

// Picks the lowest valid group: with group 0 invalid and groups 1 and 2 valid, tab 1 is selected.
// If no group is valid the current tab stays.
void WindowConnection::selectFirstGroup() {
    QTabWidget* tabs = window_.wallTabs();
    if (!tabs)
        return;
    for (int g = 0; g < kWallGroupCount && g < tabs->count(); ++g) {
        if (connection_->isGroupValid(g)) {
            if (tabs->currentIndex() != g)
                tabs->setCurrentIndex(g);
            return;
        }
    }
}

// Gives the command watch its ways into the window. The groups it passes are in the controller's
// numbering and are turned into canvas numbers here. The signal connected at the end covers the
// other case, a controller that was silent and answers again.
void WindowConnection::watchWindowCommands() {
    WindowCommandWatch::Hooks hooks;
    hooks.tell = [this](const QString& text) { tellLinkProblem(text); };
    hooks.reread = [this](int deviceGroup, std::function<void(bool)> done) {
        return rereadDeviceGroup(deviceGroup, std::move(done));
    };
    // False tells the watch that the canvas or the window does not exist. Setting the mark leaves
    // heldRect alone, so it keeps the last confirmed place while wndRect shows the wanted one;
    // clearing it makes the two equal. The canvas is redrawn just when the mark changes.
    hooks.mark = [this](int deviceGroup, int wndId, bool unconfirmed) {
        WndMgr* canvas = window_.canvas(groupOfDeviceGroup(deviceGroup));
        WndObj* wnd = canvas ? canvas->findWnd(wndId) : nullptr;
        if (!wnd)
            return false;
        // A confirmed opening, move or size carries the whole window: the controller holds it
        // where the canvas shows it.
        // Without a controller (demo mode) there is nothing to confirm a window.
        if (unconfirmed && connection_->deviceMagr().offlineMode())
            unconfirmed = false;
        if (!unconfirmed)
            wnd->heldRect = wnd->wndRect;
        if (wnd->unconfirmed != unconfirmed) {
            wnd->unconfirmed = unconfirmed;
            canvas->redraw();
        }
        return true;
    };
    // Device groups count from 1 and the array from 0, so group 2 reads entry 1, and the range
    // test must come before the index. Group 0, and every group on a controller without groups,
    // counts as existing.
    hooks.groupExists = [this](int deviceGroup) {
        const ControllerInfo& info = connection_->info();
        if (!info.hasGroups || deviceGroup == 0)
            return true;
        return deviceGroup >= 1 && deviceGroup <= kWallGroupCount &&
               info.deviceGroupValid[size_t(deviceGroup - 1)];
    };
    commandWatch_ = new WindowCommandWatch(std::move(hooks), this);
    commandWatch_->watch(connection_->deviceMagr());
    connect(&connection_->deviceMagr(), &DeviceMagr::controllerAnsweredAgain, this,
            &WindowConnection::rereadWallsAfterAnswer);
}

void WindowConnection::rereadWallsAfterAnswer() {
    // A read after an answer that fails again waits for the next answer, a few times.
    static constexpr int kMaxFailuresInRow = 3;
    ControllerConnection& c = *connection_;
    if (c.deviceMagr().offlineMode() || c.options().channelVersion || c.connecting())
        return;  // nothing to read, or the connection reads the walls itself
    if (rereadsRunning_ > 0 || (commandWatch_ && commandWatch_->rereadWaiting()))
        return;  // the read after the failure runs now or soon, after the answer, told itself
    if (wallReadsRunning_ > 0) {
        answerReadPending_ = true;  // a read of the walls runs: told with its outcome
        return;
    }
    // Counted like the other wall reads, so a further answer during this one sets
    // answerReadPending_ instead of starting a second read. The callback clears that flag itself,
    // because its own outcome covers that answer too.
    ++wallReadsRunning_;
    WindowReadback(c).readWallsFromDevice([this](bool allRead) {
        --wallReadsRunning_;
        answerReadPending_ = false;
        Q_EMIT wallWindowsRead();
        // The first and second failure in a row report an unanswered command, so that the next
        // answer brings another read. The third sets the count back to 0 and asks for nothing
        // more, which ends the row; a success resets the count as well.
        if (allRead) {
            answerRereadFailures_ = 0;
            tellLinkProblem(windowRereadOnAnswerText());
        } else if (++answerRereadFailures_ < kMaxFailuresInRow) {
            connection_->deviceMagr().commandUnanswered();
        } else {
            answerRereadFailures_ = 0;
        }
    });
}

// The text goes to the status bar for 15000 ms, which is 15 seconds, and to the log list as a
// warning. `shortenable` matters just for the status line; the log entry gets `text` whole.
void WindowConnection::tellLinkProblem(const QString& text, const QString& shortenable) {
    window_.statusBar()->showMessage(window_.statusLineText(text, shortenable),
                                     kWindowCommandMessageMs);
    if (logList_)
        logList_->addLogListItem(resText("SControllerName"), resText("sLoginfoView_Warning"),
                                 QDateTime(), text);
}

// Turns the controller's group number into a canvas number: 3 becomes 2, and 0 stays 0 instead of
// becoming -1. Without groups every number leads to canvas 0.
int WindowConnection::groupOfDeviceGroup(int deviceGroup) const {
    return connection_->info().hasGroups ? std::max(0, deviceGroup - 1) : 0;
}

// The return value tells whether the request was taken, `done` whether the windows were read.
// False means the window is busy and `done` will not be called, so the watch has to ask again.
// Offline, `done(false)` runs before the method returns true.
bool WindowConnection::rereadDeviceGroup(int deviceGroup, std::function<void(bool)> done) {
    ControllerConnection& c = *connection_;
    if (c.deviceMagr().offlineMode()) {
        done(false);  // nothing to read: the wall is not there
        return true;
    }
    if (isBusy())
        return false;
    // The window is busy until the windows are on the canvas. A read that gets nothing is
    // made again when the controller answers.
    ++rereadsRunning_;
    WindowReadback(c).readWall(groupOfDeviceGroup(deviceGroup),
                               [this, done = std::move(done)](bool read) {
                                   // Lowered before commandUnanswered(), because
                                   // rereadWallsAfterAnswer turns away while this count is above 0
                                   // and the answer that should bring the next read would be lost.
                                   --rereadsRunning_;
                                   if (read)
                                       Q_EMIT wallWindowsRead();
                                   else
                                       connection_->deviceMagr().commandUnanswered();
                                   done(read);
                               });
    return true;
}

void WindowConnection::refreshCurrentWall() {
    ControllerConnection& c = *connection_;
    if (c.deviceMagr().offlineMode() || isBusy())
        return;
    ++wallReadsRunning_;
    // If the current group is not valid, group 0 is read instead.
    WindowReadback(c).readWall(c.isGroupValid(currentGroup()) ? currentGroup() : 0,
                               [this](bool read) {
                                   // The count goes down before wallReadEnded, which then also
                                   // settles an answer that arrived while this refresh was
                                   // running.
                                   --wallReadsRunning_;
                                   if (read)
                                       Q_EMIT wallWindowsRead();
                                   else
                                       checkDeviceResult(-1, true);
                                   wallReadEnded(read);
                               });
}

// The group's visibility is set even if the window has no such timer. start() on a running QTimer
// begins its interval anew, so calling this again puts off the next tick.
void WindowConnection::setVncGroupWished(bool visible, bool timerRuns) {
    window_.setNavBarGroupVisible(nav_group::kVNC, visible, true);
    if (QTimer* t = window_.timer(QStringLiteral("tmrVNC")))
        timerRuns ? t->start() : t->stop();
}

void WindowConnection::setDecoderGroupWished(bool visible) {
    window_.setNavBarGroupVisible(nav_group::kDec, visible, true);
}

void WindowConnection::setEncoderCardButtonVisible(bool visible) {
    window_.actions().setVisible(QStringLiteral("BtnInOutSetRelation"), visible);
}

// Puts the interval back to 1000 ms, one second. setInterval does not start a stopped timer, so
// this changes the pace of the check and does not switch it on.
void WindowConnection::resetPreviewCardCheck() {
    if (QTimer* t = window_.timer(QStringLiteral("tmrCheckPreviewCard")))
        t->setInterval(1000);
}

ReadBackInputCheck WindowConnection::inputCheck() const {
    return readBackInputCheck(window_.context().channels());
}

}  // namespace vx
