/*
 * Builds the console's main window, shapes it for the edition in use and takes it through first
 * show, closing and clean-up. The constructor first creates every widget, action and timer, then
 * reads settings, removes what the edition lacks and opens the listeners. Work that needs a
 * visible window waits for the first show event. A close passes through one question, whose answer
 * may come later from a password check, and then asks the program to end. Clean-up runs once, and
 * saves the layout and flushes the files unless a restore has replaced them.
 */
#include "main/shell/main_window.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/restored_files.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/app_version.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/lang/screen_dpi.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/cn_translate_form.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/look/shell_texts.h"
#include "main/services/main_services.h"
#include "main/shell/action_set.h"
#include "main/shell/close_query.h"
#include "main/shell/console_status_bar.h"
#include "main/shell/enc_dec_account.h"
#include "main/shell/listener_ports.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/refused_file_reporter.h"
#include "main/shell/ribbon_layout.h"
#include "main/shell/ribbon_widget.h"
#include "main/oplog/status_bar_texts.h"
#include "main/shell/status_text_panel.h"
#include "main/shell/user_rights.h"
#include "main/startup/app_title.h"
#include "wall/wnd_mgr.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <utility>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <cstdio>

namespace vx {
namespace {

// The wall tabs hand the keyboard focus to their bar, which is hidden while the controller
// has one wall group: Tab then reached a bar that cannot take it and went no further. The
// tabs take Tab only while their bar shows.
class TabBarFocusFollower final : public QObject {
public:
    // The tabs are the parent, so the follower lives as long as they do and needs no owner. The
    // policy is set at once as well, because no event arrives for a bar that is already hidden.
    TabBarFocusFollower(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
        tabs->tabBar()->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // These two events come when the bar itself is shown or hidden, even while the window
        // around it is not on screen. Plain show and hide events would miss a change made before
        // the window is shown.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            follow();
        return QObject::eventFilter(watched, event);
    }

private:
    void follow() {
        // isHidden() asks whether the bar itself was hidden. Before the window is shown
        // isVisible() is false for every child, and testing it would take the focus from a bar
        // that is about to show.
        const Qt::FocusPolicy policy = tabs_->tabBar()->isHidden() ? Qt::NoFocus : Qt::TabFocus;
        tabs_->setFocusPolicy(policy);
        tabs_->tabBar()->setFocusPolicy(policy);
    }

    QTabWidget* tabs_;
};

constexpr int kDesignFontSize = 8;
constexpr int kWebServicePort = 6060;
constexpr int kStatusMessageMs = 15000;
const QString kOption = QStringLiteral("Option");

// The format holds one %1, filled with the user current at the moment of the call, so a login row
// and a later logout row may name different users.
QString operationUserText(const char* format) {
    return QString::fromLatin1(format).arg(userMgr().CurrentUser);
}

}  // namespace

MainWindow::MainWindow(MainServices services, QWidget* parent)
    : QMainWindow(parent), context_(std::move(services)) {
    setObjectName(QStringLiteral("FrmMain"));
    // First: settings read while the window is built may be refused.
    refusedFiles_ = new RefusedFileReporter(this, [this](const QString& text) {
        // A file that could not be read, or a save refused for it: on the status line and
        // in the log list, with no box (loads and saves also run on remote and timed paths).
        statusBar()->showMessage(text, kStatusMessageMs);
        alarmLogChannel().addAlarmLog(resText("SControllerName"), resText("sLoginfoView_Warning"),
                                      QDateTime(), text);
    });
    // The widgets, actions, groups and timers must exist before formCreate, which uses them
    // without testing for null.
    buildWindow();
    formCreate();
}

MainWindow::~MainWindow() = default;

// --- Building ------------------------------------------------------------------------------

void MainWindow::buildWindow() {
    // The private help action: F1 asks for the help text, which is empty.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("HelpKey"));

    // Comes before every bar: the ribbon, the classic bars and the zoom bar take their actions
    // from this set by name. The group model likewise has to exist before buildCentralArea hands
    // it to the navigation bar.
    actions_ = new ActionSet(this);
    navGroups_ = std::make_unique<NavGroupModel>();

    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    ribbon_ = new RibbonWidget(*actions_, top);
    topLayout->addWidget(ribbon_);
    // Creates the two classic bars that the next lines put under the ribbon. Both looks are always
    // built; shapeForEdition later shows the one the edition wants.
    buildClassicBars();
    topLayout->addWidget(classicMenu_);
    topLayout->addWidget(classicToolBar_);
    setMenuWidget(top);

    buildCentralArea();
    buildStatusBar();
    buildTimers();
    // The toolkit's own buttons that show a sign, no word (a bar's "more" button, the tabs'
    // scroll arrows), say what they do, as the console's own do.
    followLanguage(this, [this] {
        // Qt itself gives these buttons their object names, so a Qt that names them otherwise
        // would leave them without a tip, with no error.
        for (QToolButton* b : findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            b->setToolTip(shellText("SMoreButtonsHint"));
        for (QToolButton* b : findChildren<QToolButton*>(QStringLiteral("ScrollLeftButton")))
            b->setToolTip(shellText("STabsLeftHint"));
        for (QToolButton* b : findChildren<QToolButton*>(QStringLiteral("ScrollRightButton")))
            b->setToolTip(shellText("STabsRightHint"));
    });

    // The ribbon's module switch shows and hides the navigation bar.
    if (auto* modules = qobject_cast<QCheckBox*>(ribbon_->itemWidget(QStringLiteral("chkList"))))
        connect(modules, &QCheckBox::toggled, navBar_, &QWidget::setVisible);
}

// Fills the classic menus and the tool bar from their tables. They show the same QAction objects
// as the ribbon, so hiding or disabling an action by name takes effect here too. A table name that
// the action set lacks is left out.
void MainWindow::buildClassicBars() {
    classicMenu_ = new QMenuBar(this);
    classicMenu_->setObjectName(QStringLiteral("barManagerBar"));
    for (const MenuDef& m : classicMenus()) {
        QMenu* menu = classicMenu_->addMenu(m.caption);
        for (const RibbonItemDef& item : m.items) {
            // A group that begins while the menu is still empty, for instance because the entries
            // before it had no action, gets no separator at the top.
            if (item.beginGroup && !menu->isEmpty())
                menu->addSeparator();
            if (QAction* a = actions_->get(item.name))
                menu->addAction(a);
        }
    }
    classicToolBar_ = new QToolBar(this);
    classicToolBar_->setObjectName(QStringLiteral("barToolBar"));
    followLanguage(classicToolBar_,
                   [this] { classicToolBar_->setWindowTitle(shellText("SToolBarCaption")); });
    for (const RibbonItemDef& item : classicToolBarItems()) {
        if (item.beginGroup && !classicToolBar_->actions().isEmpty())
            classicToolBar_->addSeparator();
        if (QAction* a = actions_->get(item.name))
            classicToolBar_->addAction(a);
    }
}

// Builds the navigation bar on the left and, on the right, the wall tabs above the log list.
// Afterwards connects the splitters and tabs to the layout and the context.
void MainWindow::buildCentralArea() {
    splNav_ = new QSplitter(Qt::Horizontal, this);
    splNav_->setObjectName(QStringLiteral("splNav"));
    splNav_->setChildrenCollapsible(false);
    navBar_ = new NavBarWidget(*navGroups_, splNav_);
    // Set once navBar_ exists, since the callback uses it unchecked. From here on a change in the
    // model redraws the bar.
    navGroups_->changed = [this] { navBar_->sync(); };
    // What the operator makes of a group is stored at once: the stored layout is applied
    // again whenever the program shows a group (and after a user switch), and must not undo
    // it.
    connect(navBar_, &NavBarWidget::groupChangedByOperator, this, [this](const QString& name) {
        const NavGroup* g = navGroups_->find(name);
        if (!g)
            return;
        // In the Outlook view the thing to keep is which group is open; in the other view it is
        // the layout of the one group that changed.
        if (layoutEdition().outlookStyle)
            navGroups_->saveOpenGroup(context_.config());
        else
            navGroups_->saveGroupLayout(*g, context_.config());
    });

    splAlarm_ = new QSplitter(Qt::Vertical, splNav_);
    splAlarm_->setObjectName(QStringLiteral("pnlMain"));
    splAlarm_->setChildrenCollapsible(false);
    wallTabs_ = new QTabWidget(splAlarm_);
    wallTabs_->setObjectName(QStringLiteral("tcMain"));
    // Groups count from 0 in code and from 1 for the operator: group 0 is the object WndMgr0 under
    // the tab numbered 1. The context gets each canvas too, and the layout and touch mode code
    // goes through all of them by group number.
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        auto* canvas = new WndMgr(wallTabs_);
        canvas->setObjectName(QStringLiteral("WndMgr%1").arg(g));
        canvas->setGroup(g);
        wallTabs_->addTab(canvas, shellText("SWallNameFmt").arg(g + 1));
        context_.setCanvas(g, canvas);
    }
    logPanel_ = new QWidget(splAlarm_);
    logPanel_->setObjectName(QStringLiteral("pnlAlarm"));
    auto* logLayout = new QVBoxLayout(logPanel_);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logList_ = new QTreeView(logPanel_);
    logList_->setObjectName(QStringLiteral("cxlstLoginfo"));
    logList_->setRootIsDecorated(false);
    logList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    logLayout->addWidget(logList_);
    logPanel_->hide();
    new TabBarFocusFollower(wallTabs_);
    splAlarm_->addWidget(wallTabs_);
    splAlarm_->addWidget(logPanel_);
    splAlarm_->setStretchFactor(0, 1);

    // The adding order fixes the indexes: 0 is the navigation bar, 1 the walls and log. The
    // stretch given to index 1 makes the right side take the extra width when the window grows.
    splNav_->addWidget(navBar_);
    splNav_->addWidget(splAlarm_);
    splNav_->setStretchFactor(1, 1);
    setCentralWidget(splNav_);

    // The operator's drag goes into layout_, from which currentLayout starts at the next save.
    // While loadLayout runs, the flag keeps sizes that are only being applied from being taken for
    // the operator's choice.
    connect(splNav_, &QSplitter::splitterMoved, this, [this] {
        if (!loadingLayout_)
            layout_.navBarWidth = navBar_->width();
    });
    connect(splAlarm_, &QSplitter::splitterMoved, this, [this] {
        if (!loadingLayout_ && logPanel_->isVisible())
            layout_.alarmHeight = logPanel_->height();
    });
    // Connected after the tabs were added: the first addTab makes index 0 current and emits this
    // signal, which therefore does not reach the context.
    connect(wallTabs_, &QTabWidget::currentChanged, this,
            [this](int index) { context_.setCurrentGroup(index); });
}

void MainWindow::buildStatusBar() {
    auto* bar = new ConsoleStatusBar(this);
    setStatusBar(bar);
    // Kept under its own type, because QMainWindow::statusBar() returns a plain QStatusBar without
    // the message width and the skin name.
    statusBar_ = bar;
    bar->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* panel = new StatusTextPanel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Panels 0 to 2 are 150 pixels wide at least and as wide as their text while the bar
        // has room: a plan's outcome is read whole, not cut after its first words.
        if (i < 3)
            panel->setMinimumWidth(150);
        // The hot-standby state is read whole however long the plan line grows.
        if (i == int(StatusPanel::HotStandby))
            panel->setKeepWhole(true);
        // Panel 3 alone has a stretch, so it takes the width that the other panels and widgets
        // leave over.
        bar->addPanel(panel, i == 3 ? 1 : 0);
        statusPanels_[size_t(i)] = panel;
    }
    progressBar_ = new QProgressBar(bar);
    progressBar_->setObjectName(QStringLiteral("pbProgress"));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setFixedWidth(100);
    progressBar_->setTextVisible(false);
    bar->addPanel(progressBar_);

    // The zoom bar "缩放".
    auto* scale = new QToolBar(bar);
    scale->setObjectName(scaleBar().name);
    scale->setWindowTitle(scaleBar().caption);
    for (const RibbonItemDef& item : scaleBar().items) {
        // A track bar has no QAction in this bar; it is a slider of its own, found later by its
        // object name.
        if (item.kind == RibbonItemKind::TrackBar) {
            auto* slider = new QSlider(Qt::Horizontal, scale);
            slider->setObjectName(item.name);
            slider->setToolTip(item.caption);
            slider->setFixedWidth(120);
            scale->addWidget(slider);
            continue;
        }
        QAction* a = actions_->get(item.name);
        if (!a)
            continue;
        scale->addAction(a);
        if (!item.dropDown.isEmpty()) {
            auto* menu = new QMenu(scale);
            for (const QString& entry : item.dropDown) {
                if (QAction* e = actions_->get(entry))
                    menu->addAction(e);
            }
            // The menu belongs to the shared action and not to this bar's button, so any other bar
            // or menu that shows the action offers the same drop-down.
            a->setMenu(menu);
        }
    }
    bar->addPanel(scale);
}

// Makes one timer per table row and starts those marked as running. They are kept under the
// lower-case name, so timer() finds them in any letter case. What a tick does is connected
// elsewhere, by looking the timer up.
void MainWindow::buildTimers() {
    for (const TimerDef& d : mainTimerTable()) {
        auto* t = new QTimer(this);
        t->setObjectName(d.name);
        t->setInterval(d.intervalMs);
        if (d.running)
            t->start();
        timers_.insert(d.name.toLower(), t);
    }
}

// --- Creation ------------------------------------------------------------------------------

void MainWindow::formCreate() {
    // A live reference, not a copy: shapeChannelVersion switches features off in it, and the tests
    // further down have to see that.
    OEMConfig& edition = getOEMConfig();

    // Window and font.
    formFontSize_ = CnTranslateForm::scaledFontSize(kDesignFontSize, getScreenDPI(false));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(formFontSize_);
    setFont(f);
    setMinimumSize(800, 560);
    resize(kDefaultWidth, kDefaultHeight);
    // Shrinks the default size to the free screen area but never below the minimum: an area 760
    // wide gives max(800, min(width, 760)) = 800, so on a very small screen the window sticks out.
    // The move comes after the resize, as it centres by the final size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (area.width() < width() || area.height() < height())
            resize(std::max(minimumWidth(), std::min(width(), area.width())),
                   std::max(minimumHeight(), std::min(height(), area.height())));
        move(area.center() - rect().center());
    }

    // The edition's version text.
    if (!edition.appVer.isEmpty()) {
        // Works on a copy, so the edition keeps its placeholder. With version 5.0 the text "Pro
        // $ver$" becomes "Pro 5.0"; a text without the placeholder replaces the version whole.
        QString version = edition.appVer;
        version.replace(QStringLiteral("$VER$"), appVersion(), Qt::CaseInsensitive);
        setAppVersion(version);
    }
    setWindowTitle(applicationTitle());
    setWindowIcon(QApplication::windowIcon());

    readStartOptions();
    openNameListener();

    // Canvases and the ribbon's first tab.
    ribbon_->setCurrentTab(QStringLiteral("RibbonTab1"));

    // Local playback editions: the alarm configuration.
    if (edition.supportLocPlay) {
        context_.services().alarms->loadConfig();
        context_.services().alarms->applyConfig();
    }

    // Progress of device exchanges and of backup packages.
    connect(&getDeviceMagr(), &DeviceMagr::progress, this, &MainWindow::setProgress);
    context_.services().backup->setProgressHandler([this](int p) { setProgress(p); });

    // Both run before the bars are moved and before the tests for single features below: the
    // second may clear supportVNC, and then the screen-capture part takes its other branch.
    shapeForEdition(edition);
    shapeChannelVersion(edition);

    // Plans: the plan service fills the group when it is composed.
    if (!edition.supportProject)
        navGroups_->hideForGood(nav_group::kProject);

    if (edition.channelVersion) {
        // Channel editions: a smaller ribbon.
        ribbon_->moveBar(QStringLiteral("barSetup"), QStringLiteral("RibbonTab2"),
                         QStringLiteral("RibbonTab1"), 0);
        // Counted after barSetup has moved in, so the language bar lands before the last two: with
        // 5 bars it goes to index 3. With fewer than two the position is held at 0.
        const int count = int(ribbon_->barsOf(QStringLiteral("RibbonTab1")).size());
        ribbon_->moveBar(QStringLiteral("barLanguage"), QStringLiteral("RibbonTab2"),
                         QStringLiteral("RibbonTab1"), std::max(0, count - 2));
        // Only after both bars have left this tab, or they would be cleared along with it.
        ribbon_->clearTab(QStringLiteral("RibbonTab2"));
        for (const char* bar : {"barWindow", "barWndOp", "barTest", "barScene"})
            ribbon_->removeBar(QString::fromLatin1(bar));
        actions_->setVisible(QStringLiteral("actRefreshScene"), false);
        actions_->setVisible(QStringLiteral("actInMapDev"), false);
    }
    if (!edition.supportExtTools)
        ribbon_->removeBar(QStringLiteral("barExtTools"));
    if (!edition.allowChangeSkin)
        ribbon_->removeBar(QStringLiteral("barLook"));

    // Comes before the screen-capture, decoder, camera control and meeting groups get their state
    // below, so the edition's rules are applied on top of the stored layout.
    loadLayout();

    // Screen-capture clients.
    if (edition.supportVNC) {
        // The timer is stopped in both branches, so it stands still after creation whatever its
        // table row says.
        setNavBarGroupVisible(nav_group::kVNC, false, true);
        timer(QStringLiteral("tmrVNC"))->stop();
        openMessenger();
    } else {
        timer(QStringLiteral("tmrVNC"))->stop();
        navGroups_->hideForGood(nav_group::kVNC);
    }

    // Decoder sources and stream media servers.
    MainServices& s = context_.services();
    s.streamMediaServers->loadFromIni(context_.config(), QStringLiteral("SRV"),
                                      QStringLiteral("StrmMediaSrvItems"));
    if (edition.supportDecoder) {
        s.decoderSources->loadVendorProfiles(configFile(QStringLiteral("CameraFactory.dat")));
        setNavBarGroupVisible(nav_group::kDec, false, true);
        s.decoderSources->load(context_.config());
    } else {
        navGroups_->hideForGood(nav_group::kDec);
    }

    if (!edition.channelVersion)
        startWebServices();

    if (!edition.supportLocPlay) {
        ribbon_->removeBar(QStringLiteral("BarControlOpt"));
        navGroups_->hideForGood(nav_group::kPTZ);
    }

    // Network server and meeting sources.
    actions_->setVisible(QStringLiteral("btnNetworkServer"), edition.networkServer);
    setNavBarGroupVisible(nav_group::kMeeting, edition.networkServer, true);

    context_.options().ipDecIndex =
        context_.config().readInteger(QStringLiteral("IPDec"), QStringLiteral("Index"), 1);
    // May write to the config: an incomplete stored account is replaced by the default one here,
    // before the first show connects to devices.
    context_.encDecAccount() = ensureEncDecAccount(context_.config());

    // Leaves through close(), so the menu entry meets the same question and clean-up as the
    // window's close button.
    actions_->setHandler(QStringLiteral("actFileExit"), [this] { close(); });
}

void MainWindow::readStartOptions() {
    const EncryptIniFile& c = context_.config();
    MainOptions& o = context_.options();
    o.useNetOrCom = c.readBool(QStringLiteral("IPCard"), QStringLiteral("UseNetOrCom"), false);
    o.logRetention = c.readInteger(QStringLiteral("Loginfo"), QStringLiteral("DeleteTime"), 5);
}

// Opens the channel-name listener. It is on unless the config turns it off, and then no socket is
// made at all, which is why cleanUp tests the pointer. A failure is reported and the window goes
// on without the listener.
void MainWindow::openNameListener() {
    const EncryptIniFile& c = context_.config();
    if (!c.readBool(QStringLiteral("NCSE"), QStringLiteral("UdpSwicth"), true))
        return;
    nameListener_ = new QUdpSocket(this);
    nameListener_->setObjectName(QStringLiteral("NCSE_CnUDP"));
    std::optional<QString> fileText;
    // When nothing can be read, fileText stays without a value and the configured port is tried
    // first. Only the first 256 bytes count, and Latin-1 turns any byte into a character, so odd
    // content gives no decoding error, merely no number.
    if (const std::optional<QByteArray> bytes =
            readWholeFile(appFile(QStringLiteral("NCSE.txt")), 64 * 1024))
        fileText = QString::fromLatin1(bytes->left(256));
    const int configured = c.readInteger(QStringLiteral("NCSE"), QStringLiteral("Port"), 6000);
    const PortChoice choice = openNameListenerPort(fileText, configured, [this](quint16 port) {
        return nameListener_->bind(QHostAddress::AnyIPv4, port);
    });
    if (!choice.port) {
        // The detail reads like "6000, 6001, ... 6010: " and then the socket's error, which
        // belongs to the last port tried, not to each one.
        reportListenerFailure(
            shellText("SNameListenerFailed"),
            describeTriedPorts(choice.tried) + QStringLiteral(": ") + nameListener_->errorString());
    }
}

// Called only for editions with screen capture, so messenger_ too has to be tested before use. Its
// ports are fixed; no setting changes them.
void MainWindow::openMessenger() {
    messenger_ = new QUdpSocket(this);
    messenger_->setObjectName(QStringLiteral("VNCMessenger"));
    const PortChoice choice = openMessengerPort(
        [this](quint16 port) { return messenger_->bind(QHostAddress::AnyIPv4, port); });
    if (!choice.port) {
        reportListenerFailure(
            shellText("SMessengerFailed"),
            describeTriedPorts(choice.tried) + QStringLiteral(": ") + messenger_->errorString());
    }
}

// Starts the remote control service and then the web control server, each reporting on its own.
// One failing does not stop the other. The status line holds a single message, so a second failure
// replaces the first there, while the debug log gets both.
void MainWindow::startWebServices() {
    MainServices& s = context_.services();
    const QString failed = shellText("SWebServiceFailed");
    const ServiceStart web = s.remoteControl->startWebService(kWebServicePort);
    // The error names the address and the port the service was to listen on.
    if (web.isFailure())
        reportListenerFailure(failed, web.error);
    const IniSetting& settings = getIniSetting();
    // The port is set before the server is switched on or off, so it does not start on an earlier
    // port. Both results are looked at together, and only the first failure is told.
    const ServiceStart port = s.webControlServer->setPort(settings.webServerPort);
    const ServiceStart active = s.webControlServer->setActive(settings.webServerUse);
    for (const ServiceStart& r : {port, active}) {
        if (r.isFailure()) {
            reportListenerFailure(failed, r.error);
            break;
        }
    }
}

void MainWindow::showStatusMessage(const QString& text) {
    statusBar()->showMessage(text, kStatusMessageMs);
}

// Fits a message to the status line by cutting the middle of one part, such as a long name, and
// leaving the words around it whole. Without such a part in the text, or without room, the line
// comes back uncut.
QString MainWindow::statusLineText(const QString& text, const QString& shortenable) const {
    const QString line = text.simplified();
    // Simplified like the line itself: a name with two blanks in a row would otherwise not be
    // found in it. Only its first occurrence is shortened.
    const QString part = shortenable.simplified();
    const qsizetype at = part.isEmpty() ? -1 : line.indexOf(part);
    const int room = statusBar_ ? statusBar_->messageWidth() - kStatusMessageInset : 0;
    if (at < 0 || room <= 0)
        return line;
    const QFontMetrics metrics = statusBar()->fontMetrics();
    const QString before = line.left(at);
    const QString after = line.mid(at + part.size());
    QString shown = line;
    // The part's own width is cut by what the line is over; a few more pixels where the
    // joined line measures wider than its pieces.
    for (int over = metrics.horizontalAdvance(line) - room, extra = 0;
         over > 0 && extra <= 64; extra += 4) {
        // With room 300, a line of 340 and a part of 120, the first try gives the part 120 - 40 =
        // 80. Should the joined line still measure 303, the next try gives 76. If the words around
        // the part are too wide by themselves, the width ends at 0 and the result is still too
        // long.
        const int width = metrics.horizontalAdvance(part) - over - extra;
        shown = before + metrics.elidedText(part, Qt::ElideMiddle, std::max(0, width)) + after;
        if (metrics.horizontalAdvance(shown) <= room)
            break;
    }
    return shown;
}

void MainWindow::reportListenerFailure(const QString& text, const QString& detail) {
    debugLog(QStringLiteral("Listener"), text + QStringLiteral(" (") + detail + u')');
    statusBar()->showMessage(text + QStringLiteral(" (") + detail + u')', kStatusMessageMs);
}

// Chooses the classic or the ribbon look and removes what the edition does not offer. The order
// counts: the CZ style comes after the general switches because it hides the quick access bar that
// the ribbon look has just shown.
void MainWindow::shapeForEdition(OEMConfig& edition) {
    if (!edition.allowChangeLang)
        ribbon_->removeBar(QStringLiteral("barLanguage"));
    const bool classic = edition.office2003Style;
    ribbon_->setTabHeadersVisible(!classic);
    ribbon_->setTabGroupsVisible(!classic);
    ribbon_->setQuickAccessVisible(!classic);
    classicMenu_->setVisible(classic);
    classicToolBar_->setVisible(classic);
    navBar_->setOutlookView(edition.outlookStyle);
    if (edition.hideWndToolBar)
        ribbon_->removeBar(QStringLiteral("barWndOp"));
    if (edition.styleCZ) {
        ribbon_->setApplicationButtonVisible(false);
        ribbon_->setQuickAccessVisible(false);
        ribbon_->setTabShown(QStringLiteral("RibbonTab1"), false);
        ribbon_->setTabShown(QStringLiteral("RibbonTab2"), false);
        // The first tab was made current earlier and is hidden now, so the current one has to
        // change with it.
        ribbon_->setCurrentTab(QStringLiteral("RibbonTabCZ"));
    } else {
        ribbon_->setTabShown(QStringLiteral("RibbonTabCZ"), false);
    }
    if (edition.isLogoInRibbon()) {
        const Picture* logo = edition.getLogoGraphic();
        // Without a picture an empty image is passed, but the edition's place and size for the
        // logo are set all the same.
        ribbon_->setLogo(
            logo ? logo->toImage() : QImage(),
            {edition.logo2Right, edition.logo2Top, edition.logo2Width, edition.logo2Height});
    }
}

// For a channel edition, hides the groups and actions it does not have and changes the shared
// edition settings themselves, so all later readers see the features as off. Other editions only
// get the scene list and one action set by their own switches.
void MainWindow::shapeChannelVersion(OEMConfig& edition) {
    if (edition.channelVersion) {
        // Switched off for this run.
        edition.supportInputSrc = false;
        edition.supportVNC = false;
        actions_->setVisible(QStringLiteral("actVeltrix"), false);
        actions_->setVisible(QStringLiteral("actInMapDev"), false);
        for (const QString& g : {nav_group::kInputSrc, nav_group::kDec, nav_group::kVNC,
                                 nav_group::kControl, nav_group::kSceneList, nav_group::kCustom})
            navGroups_->hideForGood(g);
        return;
    }
    setNavBarGroupVisible(nav_group::kSceneList, edition.supportSceneList, true);
    actions_->setVisible(QStringLiteral("actVeltrix"),
                         context_.services().controllerDialogs->isVeltrixEnabled());
}

// --- Status bar ----------------------------------------------------------------------------

void MainWindow::setStatusText(int panel, const QString& text) {
    // A panel number outside the range is ignored here, and statusText answers it with an empty
    // text, so callers need not test it.
    if (panel >= 0 && panel < kStatusPanelCount)
        statusPanels_[size_t(panel)]->setText(text);
}

void MainWindow::setStatusSkinName(const QString& skinName) {
    for (StatusTextPanel* panel : statusPanels_)
        panel->setSkinName(skinName);
    statusBar_->setSkinName(skinName);
}

QString MainWindow::statusText(int panel) const {
    if (panel < 0 || panel >= kStatusPanelCount)
        return {};
    return statusPanels_[size_t(panel)]->text();
}

void MainWindow::setProgress(int percent) {
    // The bar repaints itself at the next turn of the loop: a long job turns it between its
    // slices. The wall is not repainted for a step of progress. A job at its end (100) leaves
    // the bar empty, however it ended: a full bar would stay until the next job.
    progressBar_->setValue(percent >= 100 ? 0 : std::max(percent, 0));
}

// Gives what the bar shows and not what was reported: 40 reads 40, but a finished job (100) and a
// negative value both read 0.
int MainWindow::progress() const {
    return progressBar_->value();
}

QAction* MainWindow::action(const QString& name) const {
    return actions_->get(name);
}

// Null for an unknown name. This class uses the result unchecked, so the timer table must keep
// tmrVNC, tmrSceneCycle, tmrCheckTcpLink and tmrStatus.
QTimer* MainWindow::timer(const QString& name) const {
    return timers_.value(name.toLower(), nullptr);
}

// --- Layout --------------------------------------------------------------------------------

LayoutEdition MainWindow::layoutEdition() const {
    const OEMConfig& e = getOEMConfig();
    // Filled by position, so the order has to match the fields of LayoutEdition.
    return {e.outlookStyle, e.office2003Style, e.supportLocPlay};
}

void MainWindow::loadLayout() {
    loadingLayout_ = true;
    // Starts from the values in use, so whatever the loader leaves alone keeps its present value
    // instead of a blank one.
    WindowLayout layout = layout_;
    loadWindowLayout(context_.config(), layoutEdition(), layout, context_.options(), *navGroups_);
    applyLayout(layout);
    loadingLayout_ = false;
}

void MainWindow::applyLayout(const WindowLayout& layout) {
    layout_ = layout;
    // Limits only what is shown: a stored 100 is laid out as 250, while layout_ still holds 100
    // until the operator drags the splitter.
    const int navWidth = std::clamp(layout.navBarWidth, 250, 600);
    splNav_->setSizes({navWidth, std::max(1, width() - navWidth)});
    // The log height is not limited, so the rest could fall below zero: height 560 with a log of
    // 700 gives the sizes 1 and 700, which QSplitter then fits into the space there is.
    splAlarm_->setSizes({std::max(1, height() - layout.alarmHeight), layout.alarmHeight});
    navBar_->sync();
    // Only ever adds the maximized state; a layout without it leaves the window as it is.
    if (layout.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (WndMgr* c = canvas(g)) {
            c->setLocked(layout.wndLocked[size_t(g)]);
            c->setForeAlpha(layout.alpha[size_t(g)]);
        }
    }
    // In the classic look the tab groups were hidden by shapeForEdition, and the stored switch
    // must not bring them back.
    if (!getOEMConfig().office2003Style)
        ribbon_->setTabGroupsVisible(layout.showTabGroups);
}

// Begins with layout_, where the splitter handlers keep the two sizes, and reads from the widgets
// what nobody records as it changes: maximized state, locks, transparency and tab groups.
WindowLayout MainWindow::currentLayout() const {
    WindowLayout l = layout_;
    l.maximized = isMaximized();
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (const WndMgr* c = canvas(g)) {
            l.wndLocked[size_t(g)] = c->locked();
            l.alpha[size_t(g)] = c->foreAlpha();
        }
    }
    l.showTabGroups = ribbon_->tabGroupsVisible();
    return l;
}

void MainWindow::saveLayout() {
    PlanLayout plans;
    plans.projectCycle = context_.options().projectCycle;
    const PlanService* service = context_.services().plans.get();
    // The service may be absent, hence the test before the call. Without usable plans the current
    // project is saved as an empty id.
    plans.hasPlans = service && service->available();
    plans.currentProject = plans.hasPlans ? service->currentProjectId() : QString();
    saveWindowLayout(context_.config(), context_.deviceData(), layoutEdition(), currentLayout(),
                     context_.options(), *navGroups_, plans);
}

void MainWindow::setNavBarGroupVisible(const QString& group, bool visible, bool remember) {
    navGroups_->setNavBarGroupVisible(group, visible, remember, context_.config());
}

int MainWindow::readGroupState(const QString& group) const {
    return navGroups_->readGroupState(group, context_.config());
}

void MainWindow::setGroupState(const QString& group, int state) {
    navGroups_->setGroupState(group, state, context_.config());
}

void MainWindow::resetGroupLayout() {
    navGroups_->resetGroupLayout(context_.config());
}

// --- Touch mode ----------------------------------------------------------------------------

void MainWindow::registerInputTree(QWidget* tree) {
    // Null and repeated trees are dropped. Registering does not apply the touch look: a tree added
    // later gets it at the next applyTouchMode.
    if (tree && !inputTrees_.contains(tree))
        inputTrees_.append(tree);
}

void MainWindow::applyTouchMode(bool on) {
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (WndMgr* c = canvas(g))
            c->setTouchMode(on);
    }
    for (const QPointer<QWidget>& tree : inputTrees_) {
        // A tree that has been destroyed turns its guarded pointer null and is passed over, so
        // owners need not unregister.
        if (!tree)
            continue;
        QFont f = tree->font();
        // The touch look: a larger font, which makes larger rows to hit with a finger.
        f.setPointSize(on ? formFontSize_ * 2 : formFontSize_);
        // The size comes from the form's font and not from the tree's present one, so switching on
        // twice does not grow it: 9 becomes 18 and stays 18, and switching off returns to 9.
        tree->setFont(f);
        tree->setProperty("touchMode", on);
    }
}

// --- Showing, closing, clean-up ------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        // Set before the call, since firstShow may minimize the window and pump further show
        // events, which must not start it again.
        shown_ = true;
        firstShow();
    }
}

// Does what needs the window on screen, in a fixed order: preview window, devices, reading back
// the walls, fitting the view, timers and the login row. The steps that were not supplied are
// skipped.
void MainWindow::firstShow() {
    const OEMConfig& edition = getOEMConfig();
    MainServices& s = context_.services();
    s.preview->createPreviewWindow();
    // The walls count as read only once readBack has run. Offline, in a channel edition or without
    // that step, the mark stays false.
    context_.setWallsRead(false);

    if (firstShowSteps_.connectDevice)
        firstShowSteps_.connectDevice();
    if (edition.supportTimeSchedule)
        s.controllerDialogs->loadTimeScheduleConfig();
    if (!edition.channelVersion && !context_.offlineMode() && firstShowSteps_.readBack) {
        firstShowSteps_.readBack();
        context_.setWallsRead(true);
    }

    if (WndMgr* c = currentCanvas())
        c->fitAll();
    if (!edition.channelVersion)
        timer(QStringLiteral("tmrSceneCycle"))->start();

    if (startMinimized_) {
        showMinimized();
        // Queued, so hiding to the tray happens after this show event has been dealt with. The
        // handler is tested when the call arrives, not when it is posted, and the call is dropped
        // if the window is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hideToTray_)
                    hideToTray_();
            },
            Qt::QueuedConnection);
        startMinimized_ = false;
    }

    const CtlSet& link = getIniSetting().ctlSet;
    // The link check runs only when the network is chosen and uses TCP; with either one off the
    // timer is not started here.
    if (link.netSelect && link.netUsetcp)
        timer(QStringLiteral("tmrCheckTcpLink"))->start();

    context_.operationLog().addOperationLog(QStringLiteral("Login"),
                                            operationUserText("User:%1 login."));

    if (firstShowSteps_.fillControllerList)
        firstShowSteps_.fillControllerList();
    // Reaches only the canvases and the trees registered by now.
    applyTouchMode(context_.options().touchMode);
    refusedFiles_->start();
}

// Answers whether this close may go on. For a restricted user it says no first and lets the
// password check close the window later; a second attempt during that check is refused without
// another prompt.
bool MainWindow::closeQuery() {
    if (silent_)
        return true;
    if (closeCheck_)
        return false;  // the typed password is still being checked
    // The check's lifeline: the answer is delivered only while this object exists, so deleting it
    // cancels a running check. closeEvent relies on that.
    auto* check = new QObject(this);
    const CloseAnswer answer = mayCloseMainWindow(
        silent_, isMinPermitUser(getOEMConfig(), userMgr()), userMgr(), check,
        [this, check](bool mayClose) {
            check->deleteLater();  // its watcher is still delivering this answer
            closeCheck_ = nullptr;
            unsetCursor();
            if (!mayClose)
                return;
            // Lets the close() that follows pass closeEvent without asking again.
            closeAccepted_ = true;
            close();
        },
        this);
    // The answer is already final and the callback will not come, so the object can go at once.
    if (answer != CloseAnswer::Checking) {
        delete check;
        return answer == CloseAnswer::Close;
    }
    closeCheck_ = check;
    setCursor(Qt::BusyCursor);
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Tested from left to right: an end already asked for skips the question, and so does an
    // accepted password. The exchange uses up that acceptance, so it serves for one close only.
    if (!endRequested_ && !std::exchange(closeAccepted_, false) && !closeQuery()) {
        event->ignore();
        return;
    }
    // A password check still running is dropped: the window closes anyway.
    delete std::exchange(closeCheck_, nullptr);
    // The busy cursor was set for the check that has just been dropped, and its callback will no
    // longer reset it.
    unsetCursor();
    formClose();
    event->accept();
    // A hidden window (in the tray) never counts as the last one closed: the end is asked
    // for here, whichever way the close came.
    requestEnd();
}

void MainWindow::requestEnd() {
    // closeEvent and endWithoutQuestions both come here in one shutdown; the flag lets end_ run
    // once. It also makes every later closeEvent pass without a question.
    if (std::exchange(endRequested_, true))
        return;
    if (end_)
        end_();
}

void MainWindow::endWithoutQuestions() {
    // Stays set for the rest of the run, so cleanUp also knows not to wait on a box.
    silent_ = true;
    // Nothing may keep a stopped console: a close refused all the same still ends it, and so
    // does one asked while the close question is open (the window is closing already, so
    // close() does nothing then): the end ends the question's loop too.
    close();
    requestEnd();
}

void MainWindow::formClose() {
    context_.services().preview->freePreviewWindow();
    // Only the status timer stops at the close; the others run on until cleanUp.
    timer(QStringLiteral("tmrStatus"))->stop();
}

void MainWindow::cleanUp() {
    if (cleanedUp_)
        return;
    // Set before the work starts, so a second call, or a commitData that arrives meanwhile, does
    // nothing.
    cleanedUp_ = true;
    // After a restore the files on disk are the restored ones: nothing this window holds
    // (layout, settings, the services' files) is written over them on the way out.
    const bool keepRestoredFiles = filesRestored();
    if (!keepRestoredFiles) {
        // The row and the layout are written while the services are still there: saveLayout asks
        // the plan service for the current project.
        context_.operationLog().addOperationLog(QStringLiteral("Logout"),
                                                operationUserText("User:%1 logout."));
        saveLayout();
    }
    // Stopped before the services are released, so that no tick works on something already gone.
    // Timers and sockets are closed after a restore too.
    for (QTimer* t : timers_)
        t->stop();
    if (nameListener_)
        nameListener_->close();
    if (messenger_)
        messenger_->close();
    // After a restore the services are not released here and nothing is flushed, since either
    // could write old data over the restored files.
    if (keepRestoredFiles)
        return;
    // Emitted while the services still exist, so directly connected receivers can let go of them
    // in time.
    Q_EMIT releasingServices();
    context_.releaseServices();
    // A full disk may refuse the log's row as well: an operator who left by the window is also
    // told in one box. A console stopped from outside (silent: a signal, the session's end, a
    // lost display) waits on no box.
    const QStringList notWritten = flushFilesLogged();
    if (!notWritten.isEmpty() && !silent_)
        showError(notWritten.join(u'\n'));
}

// Saves without ending anything: the window may live on afterwards. After cleanUp the services are
// gone, and after a restore the files must stay as they are, so both cases write nothing.
void MainWindow::commitData() {
    if (cleanedUp_ || filesRestored())
        return;
    saveLayout();
    flushFilesLogged();
}

QStringList MainWindow::flushFilesLogged() {
    // What could not be written goes to the operation log and to standard error.
    QStringList notWritten;
    // Yields the paths that failed, so an empty result means that all was written. cleanUp calls
    // this after releasing the services, so the operation log has to stay usable until then.
    for (const QString& path : context_.flushFiles()) {
        const QString text = fileNotWrittenText(path);
        context_.operationLog().addOperationLog(QStringLiteral("File"), text);
        std::fprintf(stderr, "%s\n", qPrintable(text));
        notWritten << text;
    }
    return notWritten;
}

}  // namespace vx
