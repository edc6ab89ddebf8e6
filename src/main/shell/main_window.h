#pragma once
// The console's main window: the ribbon, the navigation groups on the left, the four wall
// canvases in tabs with the log list below them, and the status bar. A thin front end: its
// state lives in MainContext and its rules in the small classes beside this file (layout
// keys, group visibility, close query, listener ports, the encoder/decoder account), which
// tests drive without a screen.
//
// Life cycle: the constructor builds everything in its fixed creation order; the first
// show connects to the controller (through the steps the connection sets) and writes the
// "Login" record; close asks closeQuery(); cleanUp() writes "Logout", saves the layout,
// releases the services and writes the files. The process then ends at once (see
// startup/run_console.h); tests call cleanUp() and go on.

#include "main/context/main_context.h"
#include "main/shell/window_layout.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenuBar;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;
class QUdpSocket;

namespace vx {

class RefusedFileReporter;

class ActionSet;
class NavBarWidget;
class NavGroupModel;
class OEMConfig;
class RibbonWidget;
class ConsoleStatusBar;
class StatusTextPanel;
class WndMgr;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Status bar text panels 0..4 (0 controller id, 1 PTZ and joystick, 2 plan and decoder
    // scene cycle, 3 hot standby, 4 scene hot-key digits); the progress bar and the zoom bar
    // follow them.
    static constexpr int kStatusPanelCount = 5;
    // The first size of the window: wide enough for the fullest ribbon tab (smaller screens
    // get their available area).
    static constexpr int kDefaultWidth = 1366;
    static constexpr int kDefaultHeight = 768;

    // What the first show runs of the controller connection; unset steps are skipped.
    struct FirstShowSteps {
        // Connect with the settings dialog allowed.
        std::function<void()> connectDevice;
        // Read the logo state and the walls back (only online and outside ChannelVersion
        // editions); the walls-read flag is set afterwards.
        std::function<void()> readBack;
        // Fill the controller address buttons of the ribbon.
        std::function<void()> fillControllerList;
    };

    explicit MainWindow(MainServices services = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainContext& context() { return context_; }
    const MainContext& context() const { return context_; }

    // --- Canvases, busy counter, status bar ----------------------------------------------
    WndMgr* canvas(int group) const { return context_.canvas(group); }
    WndMgr* currentCanvas() const { return context_.currentCanvas(); }
    QTabWidget* wallTabs() const { return wallTabs_; }
    void beginBusy() { context_.beginBusy(); }
    void endBusy() { context_.endBusy(); }
    bool isBusy() const { return context_.isBusy(); }
    // Tells the operator on the status line for a while.
    void showStatusMessage(const QString& text);
    // The text on one line (simplified), as the status bar's message line (above the panels)
    // shows it whole: when it is wider than that line, `shortenable` (a part of it, such as a
    // port's path) gives way in its middle. The text as it is before the window was laid out.
    QString statusLineText(const QString& text, const QString& shortenable = {}) const;
    // The pixels of the message line a text leaves free (a margin at its end).
    static constexpr int kStatusMessageInset = 10;
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;
    // Status panel 2: the running plan's text (the plans set it).
    void setPlanStatusText(const QString& text) { setStatusText(2, text); }
    // The skin in use: the status texts are white under a skin whose name contains "Black".
    void setStatusSkinName(const QString& skinName);
    // The progress bar (0..100; 100, the end of a job, empties it).
    void setProgress(int percent);
    int progress() const;

    // --- Parts of the window -------------------------------------------------------------
    ActionSet& actions() { return *actions_; }
    QAction* action(const QString& name) const;
    RibbonWidget* ribbon() const { return ribbon_; }
    NavGroupModel& navGroups() { return *navGroups_; }
    NavBarWidget* navBar() const { return navBar_; }
    QWidget* logPanel() const { return logPanel_; }
    QTreeView* logList() const { return logList_; }
    QMenuBar* classicMenuBar() const { return classicMenu_; }
    QToolBar* classicToolBar() const { return classicToolBar_; }
    // The timer of that name ("tmrStatus", ...); null when none.
    QTimer* timer(const QString& name) const;
    // The channel-name listener and the screen-capture messenger; bound to their port, or
    // unbound when every port failed (null when switched off).
    QUdpSocket* nameListener() const { return nameListener_; }
    QUdpSocket* messenger() const { return messenger_; }
    int formFontSize() const { return formFontSize_; }

    // --- Start-up flags and steps --------------------------------------------------------
    void setStartMinimized(bool value) { startMinimized_ = value; }
    bool startMinimized() const { return startMinimized_; }
    void setSilent(bool value) { silent_ = value; }
    bool silent() const { return silent_; }
    void setFirstShowSteps(FirstShowSteps steps) { firstShowSteps_ = std::move(steps); }
    // Hides the window to the tray (the tray feature sets it); unset, the window stays
    // minimised.
    void setHideToTray(std::function<void()> hide) { hideToTray_ = std::move(hide); }
    bool hasShown() const { return shown_; }

    // --- The way out -----------------------------------------------------------------------
    // Every way out (the close button, Exit in the ribbon, the menu or the tray, a stop
    // signal, the end of the desktop session) closes the window; once a close is accepted
    // the console ends through `end`, once, also when the window was hidden in the tray. By
    // the console's start sets it to end the application's event loop with code 0, after which
    // the clean-up runs.
    void setEndHook(std::function<void()> end) { end_ = std::move(end); }
    // The close a stop signal or the session's end asks for: without any question.
    void endWithoutQuestions();
    // The session manager's save before the session ends (or a checkpoint): the layout and
    // the files are written without a question and the console runs on.
    void commitData();
    bool endRequested() const { return endRequested_; }

    // --- Layout and navigation groups ----------------------------------------------------
    void loadLayout();
    void saveLayout();
    // The layout values as the widgets hold them now.
    WindowLayout currentLayout() const;
    void setNavBarGroupVisible(const QString& group, bool visible, bool remember);
    int readGroupState(const QString& group) const;
    void setGroupState(const QString& group, int state);
    void resetGroupLayout();

    // --- Touch mode ----------------------------------------------------------------------
    // Every canvas's touch mode; the registered input trees get their touch look (larger
    // font and rows) or the form's font size.
    void applyTouchMode(bool on);
    void registerInputTree(QWidget* tree);

    // --- Shutdown ------------------------------------------------------------------------
    // The close question: true when the window may close now. A restricted user's password
    // is checked off the window's thread: meanwhile the window shows a busy cursor, a second
    // close waits for that check, and the window closes itself once the password is accepted.
    bool closeQuery();
    bool checkingClose() const { return closeCheck_ != nullptr; }
    // "Logout" record, layout save, services released, files written. Runs once.
    void cleanUp();
    bool isCleanedUp() const { return cleanedUp_; }

Q_SIGNALS:
    // The clean-up is about to release the services: a part that keeps what a service owns
    // (a panel showing its lists) lets go of it now, since the part may outlive the service.
    void releasingServices();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes the files that wait; those that could not be written are logged and returned.
    QStringList flushFilesLogged();
    void buildWindow();
    void buildCentralArea();
    void buildStatusBar();
    void buildClassicBars();
    void buildTimers();
    void formCreate();
    void readStartOptions();
    void openNameListener();
    void openMessenger();
    void shapeForEdition(OEMConfig& edition);
    void shapeChannelVersion(OEMConfig& edition);
    void startWebServices();
    void reportListenerFailure(const QString& text, const QString& detail);
    void applyLayout(const WindowLayout& layout);
    void firstShow();
    void formClose();
    LayoutEdition layoutEdition() const;

    MainContext context_;
    ActionSet* actions_ = nullptr;
    RibbonWidget* ribbon_ = nullptr;
    std::unique_ptr<NavGroupModel> navGroups_;
    NavBarWidget* navBar_ = nullptr;
    QSplitter* splNav_ = nullptr;
    QSplitter* splAlarm_ = nullptr;
    QTabWidget* wallTabs_ = nullptr;
    QWidget* logPanel_ = nullptr;
    QTreeView* logList_ = nullptr;
    QMenuBar* classicMenu_ = nullptr;
    QToolBar* classicToolBar_ = nullptr;
    ConsoleStatusBar* statusBar_ = nullptr;
    std::array<StatusTextPanel*, kStatusPanelCount> statusPanels_{};
    QProgressBar* progressBar_ = nullptr;
    QHash<QString, QTimer*> timers_;  // lower-case name
    QUdpSocket* nameListener_ = nullptr;
    QUdpSocket* messenger_ = nullptr;
    RefusedFileReporter* refusedFiles_ = nullptr;  // child
    QList<QPointer<QWidget>> inputTrees_;

    WindowLayout layout_;
    int formFontSize_ = 8;
    bool startMinimized_ = false;
    bool silent_ = false;
    bool shown_ = false;
    bool cleanedUp_ = false;
    bool loadingLayout_ = false;
    FirstShowSteps firstShowSteps_;
    std::function<void()> hideToTray_;
    void requestEnd();
    std::function<void()> end_;
    bool endRequested_ = false;
    QObject* closeCheck_ = nullptr;  // child while a password check for closing runs
    bool closeAccepted_ = false;
};

}  // namespace vx
