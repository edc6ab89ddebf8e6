/*
 * Joins the scene engine to the main window: it builds the matrix routes, the scene operations,
 * the hot keys and the list panel, and puts its own wrappers into the shared services. Control
 * comes in from window actions, menus, list rows and typed keys, passes through a rights check or
 * dialog where one applies, and ends in the scene operations, which call back through the host
 * methods for canvases, groups, busy state and reports. A rebuilt list comes back as a signal that
 * renews the menu, shortcuts and ribbon buttons. On a new connection, waiting sync text files are
 * imported before the list is loaded. Construction and destruction are order-sensitive, because
 * the parts hold references to one another.
 */
#include "main/services/scene_service.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/scene_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/services/large_control.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "foundation/users/user_rights_rules.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/connection/controller_connection.h"
#include "main/look/shell_texts.h"
#include "main/services/main_services.h"
#include "main/services/not_available.h"
#include "main/services/plan_service.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/ribbon_widget.h"
#include "main/shell/user_rights.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_matrices.h"
#include "main/wallops/source_panels.h"
#include "main/wallops/wall_operations.h"
#include "scenes/global_hot_key.h"
#include "scenes/scene_dialogs.h"
#include "scenes/scene_list_panel.h"
#include "scenes/sync_text_import.h"
#include "wall/wnd_mgr.h"

#include <QPointer>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>

namespace vx {

namespace {

// How long a scene failure told without a box stays in the status bar.
constexpr int kFailureMessageMs = 15000;

// The main window's view of the current wall's attributes (written by the wall operations
// after lock, group, ratio and close-all changes).
class SceneAttrsPanel final : public ScenePanel {
public:
    explicit SceneAttrsPanel(MainScenes& scenes) : scenes_(scenes) {}
    // Writes nothing, and tells nobody, when there is no device data, the group has no canvas, or
    // the group or scene number is out of range. Scene 0 and kMaxSceneId itself are both accepted.
    void saveSceneWindowAttrs(int scene, int group) override {
        EncryptIniFile* ini = scenes_.deviceData();
        WndMgr* canvas = scenes_.canvas(group);
        if (ini && canvas && scene::isValidGroup(group) && scene >= 0 &&
            scene <= scene::kMaxSceneId)
            scene::saveWindowAttrs(*ini, group, scene, *canvas);
    }

private:
    MainScenes& scenes_;
};

// Backup packages and data sync read the scene layout files and a restore replaces them:
// the files recalls left waiting are written first.
class SceneFlushingBackup final : public BackupService {
public:
    // Takes ownership of the wrapped service, which must not be null because the methods call it
    // without a check. Those that save, restore or open a sync form flush first; the rest pass
    // straight through.
    SceneFlushingBackup(std::unique_ptr<BackupService> inner, std::function<void()> flush)
        : inner_(std::move(inner)), flush_(std::move(flush)) {}
    // Gives the wrapped service back to the caller. The wrapper is empty afterwards, so it must be
    // dropped without another call.
    std::unique_ptr<BackupService> release() { return std::move(inner_); }

    bool available() const override { return inner_->available(); }
    void setProgressHandler(std::function<void(int)> handler) override {
        inner_->setProgressHandler(std::move(handler));
    }
    bool backupToFile(int flags, const QString& fileName) override {
        flush_();
        return inner_->backupToFile(flags, fileName);
    }
    std::optional<int> readBackupFlags(const QString& fileName) override {
        return inner_->readBackupFlags(fileName);
    }
    bool restoreFromFile(int flags, const QString& fileName) override {
        flush_();
        return inner_->restoreFromFile(flags, fileName);
    }
    void backupToFileLater(int flags, const QString& fileName,
                           std::function<void(bool)> done) override {
        // The flush runs now, in the caller, before the work is handed on, so the waiting layout
        // files are written by the time the inner service can start.
        flush_();
        inner_->backupToFileLater(flags, fileName, std::move(done));
    }
    void restoreFromFileLater(int flags, const QString& fileName,
                              std::function<void(bool)> done) override {
        flush_();
        inner_->restoreFromFileLater(flags, fileName, std::move(done));
    }
    QString lastError() const override { return inner_->lastError(); }
    QStringList lastWarnings() const override { return inner_->lastWarnings(); }
    bool editBackupContents(int& flags, bool snapshotPossible, bool restoreMode,
                            QWidget* parent) override {
        return inner_->editBackupContents(flags, snapshotPossible, restoreMode, parent);
    }
    void showDataSyncForm(QWidget* parent) override {
        flush_();
        inner_->showDataSyncForm(parent);
    }
    void closeDataSyncForm() override { inner_->closeDataSyncForm(); }
    bool showDataSync2Form(bool groupMode, QString& remoteIP,
                           std::function<backup::SyncTextData()> gatherNames,
                           QWidget* parent) override {
        flush_();
        return inner_->showDataSync2Form(groupMode, remoteIP, std::move(gatherNames), parent);
    }
    void setRestartHandler(std::function<void()> restart) override {
        inner_->setRestartHandler(std::move(restart));
    }

private:
    std::unique_ptr<BackupService> inner_;
    std::function<void()> flush_;
};

// A copy of the edition switches, taken once when the constructor builds the scene operations. The
// dialogs below ask getOEMConfig() again each time they open.
SceneEdition editionOf(const OEMConfig& oem) {
    SceneEdition e;
    e.useSoftScene = oem.useSoftScene;
    e.supportProject = oem.supportProject;
    e.channelVersion = oem.channelVersion;
    e.userPermits = oem.orvaskUserPermit;
    return e;
}

}  // namespace

// The members are built in the order they depend on each other: the routes first, since the scene
// operations take them by reference, then the hot keys, then the panel that uses both. The window,
// device manager, connection and wall operations are held by reference and must outlive this
// object.
MainScenes::MainScenes(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                       WallOperations& wallOps)
    : window_(window), magr_(magr), connection_(connection), wallOps_(wallOps) {
    MainSceneRoutes::Links links;
    // These callbacks refer to the wall operations passed in, not to a copy, so each call sees the
    // wall as it is at that moment.
    links.search = [&wallOps] { return wallOps.search(); };
    links.useCustomInputSrc = [&wallOps] { return wallOps.panels().useCustomInputSrc(); };
    links.matrixSet = [](ComType kind) { return getIniSetting().matrix(kind); };
    links.send = [&magr](const QByteArrayList& commands, ComType kind, QObject* receiver,
                         std::function<void(bool)> done) {
        // The device manager reports two values; the routes need just the second, whether all
        // commands went out. An empty `done` is allowed and skipped.
        magr.sendDeviceCommandsLater(commands, kind, receiver,
                                     [done = std::move(done)](int, bool all) {
                                         if (done)
                                             done(all);
                                     });
    };
    devices_ = std::make_unique<MainSceneRoutes>(window.context().services(), std::move(links));
    ops_ = std::make_unique<SceneOperations>(
        magr_, magr_.jobs(), *this, *devices_, SceneLayoutFiles([] { return getDeviceConfigPath(); }),
        LocalSceneFiles(dataRoot()), editionOf(getOEMConfig()));
    hotKeys_ = std::make_unique<GlobalHotKey>(makeHotKeyBackend(&window));
    // Without a navigation bar page for the list, the panel becomes a hidden child of the window.
    // It must still exist, because menu actions, typed keys and list reloads all go through it.
    QWidget* host = window.navBar() ? window.navBar()->content(nav_group::kSceneList) : nullptr;
    panel_ = new SceneListPanel(*ops_, hotKeys_.get(), host ? host : &window);
    if (host && host->layout())
        host->layout()->addWidget(panel_);
    else if (!host)
        panel_->hide();
    // The rights are worked out at each call rather than stored, so the panel follows a change of
    // user without being rebuilt.
    panel_->setViewer([] {
        const OEMConfig& oem = getOEMConfig();
        const UserMgr& users = userMgr();
        return SceneListViewer{isPermitSuperUser(oem, users), isPermitNormalUser(oem, users),
                               isMinPermitUser(oem, users)};
    });
    panel_->setMayEdit([] { return !userMgr().isNormalUser(); });
    // Each rebuilt list replaces the scene actions as a whole. They hold row positions, which
    // would point at the wrong scenes if they outlived the list they came from.
    connect(panel_, &SceneListPanel::listRebuilt, this,
            [this](int, const std::vector<SceneListRow>& rows) { rebuildSceneActions(rows); });
    connect(panel_, &SceneListPanel::typedNumberChanged, this,
            [this](const QString& text) { window_.setStatusText(4, text); });
    connect(panel_, &SceneListPanel::typedNumberRefused, this,
            [this](const QString& why) { window_.showStatusMessage(why); });

    MainServices& services = window.context().services();
    services.scenePanel = std::make_unique<SceneAttrsPanel>(*this);
    // The existing backup service moves into the wrapper and the wrapper takes its place. The raw
    // pointer is kept so that the destructor can tell whether the wrapper is still the installed
    // service.
    auto backup = std::make_unique<SceneFlushingBackup>(std::move(services.backup),
                                                        [this] { ops_->layoutWrites().flush(); });
    backup_ = backup.get();
    services.backup = std::move(backup);

    // The stored handlers capture `this`, so a name bound here must also stand in the destructor's
    // list, where its handler is emptied.
    const auto bind = [&](const char* name, void (MainScenes::*handler)()) {
        window.actions().setHandler(QString::fromLatin1(name),
                                    [this, handler] { (this->*handler)(); });
    };
    bind("actSaveSceneToDev", &MainScenes::saveSceneToDevice);
    bind("actReadSceneFromDev", &MainScenes::readSceneFromDevice);
    bind("actRefreshScene", &MainScenes::refreshScene);
    bind("actSceneMgr", &MainScenes::sceneManager);
    bind("actSaveScene", &MainScenes::saveSceneFile);
    bind("actOpenScene", &MainScenes::openSceneFile);
    // The menu has no parent and setMenu does not take ownership, so the destructor deletes it. It
    // is filled just before it shows, which keeps it in step with the folder and the current
    // group.
    openMenu_ = new QMenu;
    openMenu_->setObjectName(QStringLiteral("pmOpenScene"));
    connect(openMenu_, &QMenu::aboutToShow, this, &MainScenes::rebuildOpenSceneMenu);
    if (QAction* open = window_.action(QStringLiteral("actOpenScene")))
        open->setMenu(openMenu_);

    // The list shows one group at a time, so changing the wall tab loads the list of the group now
    // in front.
    if (QTabWidget* tabs = window.wallTabs())
        connect(tabs, &QTabWidget::currentChanged, this, [this](int) { reloadList(); });
    // The import comes first, so that the list loaded right after it already shows the imported
    // scene names.
    connect(&connection.connection(), &ControllerConnection::connected, this, [this] {
        importSyncTextFiles();
        reloadList();
    });
    // Installed on the application, the filter sees the events of all widgets in this thread;
    // eventFilter() narrows them to key presses inside the main window.
    qApp->installEventFilter(this);
}

// Takes the parts out in a safe order for their references: keys stop first, waiting layout files
// are written while the scene operations still live, and then the services, menus and handlers
// that point here are detached before the panel is deleted.
MainScenes::~MainScenes() {
    qApp->removeEventFilter(this);
    ops_->layoutWrites().flush();
    MainServices& services = window_.context().services();
    // Unwraps the backup service just when the wrapper is still the installed one. If another
    // service has replaced it, the pointer is compared but not followed, and the replacement
    // stays.
    if (backup_ && services.backup.get() == backup_)
        services.backup = static_cast<SceneFlushingBackup*>(backup_)->release();
    // An empty row list removes the ribbon buttons and the actions. It may also create the scene
    // menu if none was made yet, so the menu is deleted after this call.
    rebuildSceneActions({});
    if (QAction* read = window_.action(QStringLiteral("actReadSceneFromDev")))
        read->setMenu(nullptr);
    delete sceneMenu_;
    if (QAction* open = window_.action(QStringLiteral("actOpenScene")))
        open->setMenu(nullptr);
    delete openMenu_;
    for (const char* name : {"actSaveSceneToDev", "actReadSceneFromDev", "actRefreshScene",
                             "actSceneMgr", "actSaveScene", "actOpenScene"})
        window_.actions().setHandler(QString::fromLatin1(name), {});
    window_.context().services().scenePanel = std::make_unique<UnavailableScenePanel>();
    delete panel_;  // it clears the hot keys it made
    hotKeys_->clear();
}

// Replaces the menu entries, shortcuts and ribbon buttons made from the previous list. Buttons
// leave the ribbon first: each is a child of its scene action and is destroyed with it, so
// deleting the actions earlier would leave dead pointers in sceneButtons_.
void MainScenes::rebuildSceneActions(const std::vector<SceneListRow>& rows) {
    for (QAction* b : sceneButtons_) {
        if (window_.ribbon())
            window_.ribbon()->removeRuntimeAction(QStringLiteral("barScene"), b);
    }
    sceneButtons_.clear();
    for (QAction* a : sceneActions_)
        delete a;
    sceneActions_.clear();
    // The menu is made once and reused; later rebuilds change its contents while it stays attached
    // to the read action.
    if (!sceneMenu_) {
        sceneMenu_ = new QMenu;
        sceneMenu_->setObjectName(QStringLiteral("pmOpenDevScene"));
        if (QAction* read = window_.action(QStringLiteral("actReadSceneFromDev")))
            read->setMenu(sceneMenu_);
    }
    sceneMenu_->clear();
    bool first = true;
    for (const SceneListRow& r : rows) {
        auto* a = new QAction(r.text(), &window_);
        a->setToolTip(r.text());
        a->setVisible(r.visible);
        // The key goes from the stored text to a key value and back to portable text for Qt. Zero
        // means no key, and a row marked as a system hot key gets no window shortcut here.
        const ShortCut key = shortCutFromText(r.attrs.hotKey);
        if (key != 0 && !r.systemHotKey)
            a->setShortcut(
                QKeySequence::fromString(shortCutToText(key), QKeySequence::PortableText));
        // The position in the list is captured, not the scene number, because recallAt() works on
        // rows. The copy is needed since the row itself is gone when the action fires.
        const int position = r.position;
        connect(a, &QAction::triggered, this, [this, position] { panel_->recallAt(position); });
        window_.addAction(a);
        sceneMenu_->addAction(a);
        sceneActions_.push_back(a);
        if (r.quickButton && r.visible && window_.ribbon()) {
            // The button triggers the scene action instead of recalling by itself, so menu,
            // shortcut and ribbon share one path. A negative image index leaves it without an
            // icon.
            auto* b = new QAction(r.name, a);
            b->setToolTip(r.text());
            if (r.attrs.imageIndex >= 0)
                b->setIcon(planButtonImage(r.attrs.imageIndex));
            connect(b, &QAction::triggered, a, &QAction::trigger);
            // `first` marks the first button actually added, not the first row. With three rows of
            // which the second and third are visible quick buttons, the second passes true and the
            // third false.
            window_.ribbon()->addRuntimeAction(QStringLiteral("barScene"), b, first);
            sceneButtons_.push_back(b);
            first = false;
        }
    }
}

void MainScenes::reloadList(int newId) {
    panel_->loadSceneList(currentGroup(), newId);
}

namespace {

// The lines of a sync text file of the restore folder; nothing when it is missing.
std::optional<QStringList> readSyncTextFile(const QString& file) {
    const std::optional<QByteArray> bytes = readWholeFile(file, 1024 * 1024);
    // A file that could not be read is told apart from an empty one. The empty file still gives a
    // list, so the importer goes on to handle it and removes it.
    if (!bytes)
        return std::nullopt;
    // The two-character line end stands first in the pattern so that it counts as one break.
    // "0=A\r\n1=B" gives two lines; matching \r alone first would put an empty line between them.
    return IniFile::decodeText(*bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
}

}  // namespace

// Applies up to three text files from the restore folder and removes each one it has read, so that
// a later connection does not apply it again over newer changes. The files are independent: a
// missing one does not hold up the others.
void MainScenes::importSyncTextFiles() {
    const QString folder = getDeviceRestorePath();
    // A controller without groups has just group 0, so keys for higher groups in the files are
    // ignored.
    const int groups = connection_.connection().info().hasGroups ? scene::kGroupCount : 1;
    EncryptIniFile* ini = deviceData();
    // Without device data there is nowhere to put the names, so scenes.txt stays in the folder for
    // the next connection.
    if (ini) {
        if (const std::optional<QStringList> lines =
                readSyncTextFile(folder + QStringLiteral("scenes.txt"))) {
            scene::importSyncSceneNames(*ini, *lines, groups);
            QFile::remove(folder + QStringLiteral("scenes.txt"));
        }
    }
    if (const std::optional<QStringList> lines =
            readSyncTextFile(folder + QStringLiteral("lgconfig.txt"))) {
        // The keys are group numbers written as text, plus "device" for the sender. The links are
        // applied as mobile ones just when the trimmed device value is exactly "mobile"; a missing
        // key counts as not mobile.
        const std::map<QString, QString> keys = scene::syncKeyValues(*lines);
        const auto device = keys.find(QStringLiteral("device"));
        const bool mobile = device != keys.end() && device->second.trimmed() == u"mobile";
        for (int g = 0; g < groups; ++g) {
            const auto it = keys.find(QString::number(g));
            // A group without a key, or without a configuration, is skipped and keeps its present
            // link settings.
            LargeConfig* link = it == keys.end() ? nullptr : getLargeConfig(0, g);
            if (!link)
                continue;
            scene::applyLargeLink(*link, it->second, mobile);
            link->save();
        }
        QFile::remove(folder + QStringLiteral("lgconfig.txt"));
    }
    if (const std::optional<QStringList> lines =
            readSyncTextFile(folder + QStringLiteral("lgCap.txt"))) {
        const std::map<QString, QString> keys = scene::syncKeyValues(*lines);
        IniSetting& settings = getIniSetting();
        bool changed = false;
        for (int g = 0; g < groups; ++g) {
            const auto it = keys.find(QString::number(g));
            if (it == keys.end())
                continue;
            // Tab order is group order, so tab g carries the name of group g. The tab is set even
            // if the stored name already matches, while the settings are saved once after the loop
            // and just when a name differed.
            if (QTabWidget* tabs = window_.wallTabs(); tabs && g < tabs->count())
                tabs->setTabText(g, it->second);
            if (settings.groupName[size_t(g)] != it->second) {
                settings.groupName[size_t(g)] = it->second;
                changed = true;
            }
        }
        if (changed)
            settings.save();
        QFile::remove(folder + QStringLiteral("lgCap.txt"));
    }
}

// True means refused, with the message already shown: the caller has only to return.
bool MainScenes::normalUserRefused() {
    if (!userMgr().isNormalUser())
        return false;
    showError(resText("SOpNeedMgr"), &window_);
    return true;
}

void MainScenes::saveSceneToDevice() {
    if (normalUserRefused())
        return;
    const int group = currentGroup();
    WndMgr* c = canvas(group);
    // In channel mode the scene is kept by the wall's panels, so saving goes there. The check for
    // normal users above covers that path too, since savePanelScene() has none of its own.
    if (c && c->channelMode()) {
        savePanelScene(group);
        return;
    }
    const OEMConfig& oem = getOEMConfig();
    SceneSaveToDeviceForm::Options o;
    o.saveMode = true;
    o.useSoftScene = oem.useSoftScene;
    o.supportProject = oem.supportProject;
    o.maxId = sceneDialogMaxId(readSceneNumberFile(), false, oem.useSoftScene);
    EncryptIniFile& config = window_.context().config();
    // The last accepted choice of also making a plan is offered again. It is written back after
    // the dialog is accepted, so cancelling does not change it.
    const bool plan =
        config.readBool(QStringLiteral("Option"), QStringLiteral("AutoProject"), false);
    // The dialog works on a copy of the names, so what it does to them does not reach the list
    // held by the scene operations; the chosen name gets there through saveSceneToDevice().
    SceneNameList names = ops_->names(group);
    SceneSaveToDeviceForm form(o, scene::proposedId(names), plan, &names, &window_);
    if (form.exec() != QDialog::Accepted)
        return;
    ops_->saveSceneToDevice(form.sceneId(), form.sceneName(), group, form.planFlag());
    config.writeBool(QStringLiteral("Option"), QStringLiteral("AutoProject"), form.planFlag());
}

void MainScenes::readSceneFromDevice() {
    const int group = currentGroup();
    WndMgr* c = canvas(group);
    LargeControl* panels = panelRuntime(group);
    // Both conditions are needed: in channel mode with panels that cannot load scenes, the read
    // falls through to the controller's scenes.
    if (c && c->channelMode() && panels && panels->canLoadScene()) {
        readPanelScene(group);
        return;
    }
    SceneSaveToDeviceForm::Options o;
    o.saveMode = false;
    o.maxId = sceneDialogMaxId(readSceneNumberFile(), false, getOEMConfig().useSoftScene);
    SceneSaveToDeviceForm form(o, 1, false, &ops_->names(group), &window_);
    if (form.exec() == QDialog::Accepted)
        ops_->recallSceneChecked(form.sceneId(), group, false);
}

// Null when no lookup was set or the group has no panels, so callers must test the result.
LargeControl* MainScenes::panelRuntime(int group) const {
    return panelRuntime_ ? panelRuntime_(group) : nullptr;
}

// True means the recall was accepted, not that it went out; `sent` tells that later. With no
// panels, or panels that cannot load scenes, the answer is false and `sent` is dropped without
// being called.
bool MainScenes::recallLargeScreenScene(int id, int group, std::function<void(bool)> sent) {
    LargeControl* panels = panelRuntime(group);
    return panels && panels->canLoadScene() && panels->loadScene(id, std::move(sent));
}

void MainScenes::tellPanelSceneNotSent(const QString& text) {
    debugLog(QStringLiteral("SaveScene"), text);
    // It comes from the wall's link after the dialog closed: a box that stops nothing.
    PromptRequest request;
    request.kind = PromptKind::Error;
    request.text = text;
    request.parent = &window_;
    prompts().askLater(request, [](PromptButton) {});
}

void MainScenes::savePanelScene(int group) {
    LargeControl* panels = panelRuntime(group);
    if (!panels || !panels->canSaveScene()) {
        // The wall's panels keep no scenes (or no display wall is set up for the group).
        showFeatureNotAvailable(&window_);
        return;
    }
    const OEMConfig& oem = getOEMConfig();
    SceneSaveToDeviceForm::Options o;
    o.saveMode = true;
    o.panelScene = true;
    o.useSoftScene = oem.useSoftScene;
    o.supportProject = oem.supportProject;
    // The second argument is true for panel scenes and false for controller scenes, here as in the
    // read dialogs, so the limit is worked out for the right kind.
    o.maxId = sceneDialogMaxId(readSceneNumberFile(), true, oem.useSoftScene);
    SceneNameList& names = ops_->channelModeNames(group);
    SceneSaveToDeviceForm form(o, scene::proposedId(names), false, &names, &window_);
    if (form.exec() != QDialog::Accepted)
        return;
    // A save that did not go out is told, queued or not.
    QPointer<MainScenes> self(this);
    // The text is made now because the answer may come after this method has returned and the
    // dialog is gone. The guarded pointer likewise covers the main object closing first.
    const QString notSent = shellText("SPanelSceneSaveNotSent").arg(form.sceneId());
    if (!panels->saveScene(form.sceneId(), [self, notSent](bool sent) {
            if (self && !sent)
                self->tellPanelSceneNotSent(notSent);
        }))
        tellPanelSceneNotSent(notSent);
    ops_->saveSceneToDevice(form.sceneId(), form.sceneName(), group, form.planFlag());
}

void MainScenes::readPanelScene(int group) {
    // Reading checks the panel scene right here, since readSceneFromDevice() does not refuse
    // normal users before it branches.
    if (!mayRun(WallAction::PanelScene, currentUserRights())) {
        showError(rightsErrorText(), &window_);
        return;
    }
    SceneSaveToDeviceForm::Options o;
    o.saveMode = false;
    o.panelScene = true;
    o.maxId = sceneDialogMaxId(readSceneNumberFile(), true, getOEMConfig().useSoftScene);
    SceneSaveToDeviceForm form(o, 1, false, &ops_->channelModeNames(group), &window_);
    if (form.exec() != QDialog::Accepted)
        return;
    // Not queued, or queued and the wall's link did not take it: told.
    QPointer<MainScenes> self(this);
    const QString failed = shellText("SPanelSceneRecallFailed").arg(form.sceneId());
    if (!recallLargeScreenScene(form.sceneId(), group, [self, failed](bool sent) {
            if (self && !sent)
                self->tellPanelSceneNotSent(failed);
        }))
        showError(failed, &window_);
}

void MainScenes::refreshScene() {
    // The operator's own action: a refresh that did not happen is told in a box.
    ops_->recallScene(0, currentGroup(), false, {}, FailureNotice::Box);
}

void MainScenes::readWallsAgain() {
    connection_.readWallsFromDevice({});
}

// Lets the user edit a working model of the group's scenes, then applies it. Generation 3
// controllers are asked first, and the local data follow their answers; for other generations the
// changes are applied at once with nothing confirmed.
void MainScenes::sceneManager() {
    if (normalUserRefused())
        return;
    EncryptIniFile* ini = deviceData();
    if (!ini)
        return;
    const int group = currentGroup();
    SceneManagerModel model(group, ops_->names(group), *ini);
    QStringList userNames;
    for (int i = 0; i < userMgr().UserCollection.count(); ++i)
        userNames << userMgr().UserCollection.at(i).UserName;
    const bool rights = isPermitAdmin(getOEMConfig(), userMgr());
    SceneMgrForm::setIconProvider(planButtonImage);
    SceneMgrForm form(model, userNames, rights, &window_);
    if (form.exec() != QDialog::Accepted)
        return;
    if (controllerGeneration() != 3) {
        applySceneManager(model, group, rights, false, {});
        return;
    }
    // The controller names and deletes the scenes first, on the worker; the console's data
    // follow what it confirmed.
    const SceneManagerModel::ControllerChanges changes = model.controllerChanges(ops_->names(group));
    // This method returns before the worker is done, and the dialog's model goes with it. The copy
    // keeps the edits alive until the answers are applied.
    auto kept = std::make_shared<SceneManagerModel>(model);
    magr_.jobs().run(
        [changes, deviceGroup = deviceGroupNo(group)](ControllerChannel& ch) {
            SceneCommands commands(ch);
            SceneManagerModel::ControllerChanges done;
            // Collects what the controller accepted, where 0 means success. If scenes 4 and 7 are
            // renamed and 7 answers with another value, `done` holds just 4. One refusal does not
            // stop the rest.
            for (const auto& [id, name] : changes.renames) {
                if (commands.renameScene(id, deviceGroup, name) == 0)
                    done.renames.emplace_back(id, name);
            }
            for (int id : changes.deletes) {
                if (commands.deleteScene(id, deviceGroup) == 0)
                    done.deletes.push_back(id);
            }
            return done;
        },
        [this, kept, group, rights](SceneManagerModel::ControllerChanges confirmed) {
            applySceneManager(*kept, group, rights, true, confirmed);
        },
        this);
}

void MainScenes::applySceneManager(const SceneManagerModel& model, int group, bool rights,
                                   bool inController,
                                   const SceneManagerModel::ControllerChanges& confirmed) {
    // The device data are fetched again instead of being carried through the job, because they may
    // have changed or gone while the controller was working.
    EncryptIniFile* ini = deviceData();
    if (!ini)
        return;
    SceneManagerModel::Effects fx;
    // Nothing is sent from here: the effect just looks up whether the controller confirmed the
    // change. Number and name must both match, so a different name for a confirmed scene does not
    // pass.
    fx.renameInController = [&confirmed](int id, const QString& name) {
        return std::find(confirmed.renames.begin(), confirmed.renames.end(),
                         std::make_pair(id, name)) != confirmed.renames.end();
    };
    fx.deleteInController = [&confirmed](int id) {
        return std::find(confirmed.deletes.begin(), confirmed.deletes.end(), id) !=
               confirmed.deletes.end();
    };
    QList<int> deleted;
    // Called while the model is being applied; it removes the scene's files and notes the number,
    // so that the plans made from it can be removed afterwards.
    fx.removeFiles = [this, group, &deleted](int id) {
        ops_->removeSceneFiles(group, id);
        deleted << id;
    };
    model.apply(ops_->names(group), *ini, inController, rights, fx);
    // Saving comes after the model has changed the names, and the list is reloaded last, so that
    // it shows the finished state.
    ops_->saveSceneNames(group);
    // The plans made from the scenes that went go with them.
    if (PlanService* plans = window_.context().services().plans.get(); plans && !deleted.isEmpty())
        plans->removeProjectsOfScenes(group, deleted);
    reloadList();
}

void MainScenes::saveSceneFile() {
    if (normalUserRefused())
        return;
    SceneSaveForm form(&window_);
    if (form.exec() == QDialog::Accepted)
        ops_->saveSceneFile(form.sceneId(), form.sceneName(), currentGroup());
}

void MainScenes::openSceneFile() {
    const int group = currentGroup();
    const QString file = QFileDialog::getOpenFileName(
        &window_, QString(), ops_->localFiles().folder(group), QStringLiteral("*.scd"));
    if (file.isEmpty())
        return;
    // The wall is cleared only once a file is chosen; cancelling the file dialog leaves the
    // windows as they are.
    closeAllWindows(group);
    ops_->loadSceneFile(file, group);
}

void MainScenes::rebuildOpenSceneMenu() {
    openMenu_->clear();
    const int group = currentGroup();
    const QString folder = ops_->localFiles().folder(group);
    for (const QString& file : ops_->localFiles().files(group)) {
        QAction* a = openMenu_->addAction(QFileInfo(file).completeBaseName());
        // Folder and file name are joined as they are, so the folder text must end with its
        // separator. The entry's title drops just the last extension: "wall.v2.scd" shows as
        // "wall.v2".
        const QString path = folder + file;
        // The group and path belong to the moment the menu was filled, so the file opens on the
        // group whose folder was listed.
        connect(a, &QAction::triggered, this, [this, group, path] {
            closeAllWindows(group);
            ops_->loadSceneFile(path, group);
        });
    }
}

// --- SceneHost ---------------------------------------------------------------------------

WndMgr* MainScenes::canvas(int group) const {
    return window_.canvas(group);
}

int MainScenes::currentGroup() const {
    return window_.context().currentGroup();
}

bool MainScenes::isGroupValid(int group) const {
    return connection_.connection().isGroupValid(group);
}

bool MainScenes::controllerHasGroups() const {
    return connection_.connection().info().hasGroups;
}

int MainScenes::wallGroupsPresent() const {
    return connection_.connection().groupsPresent();
}

int MainScenes::deviceGroupNo(int group) const {
    return connection_.connection().getDeviceGroupNo(group);
}

bool MainScenes::isBusy() const {
    return window_.isBusy();
}

void MainScenes::beginBusy() {
    window_.beginBusy();
}

void MainScenes::endBusy() {
    window_.endBusy();
}

// A device kind outside 1 to 3 counts as generation 1: kind 3 gives 3, while 0 and 7 both give 1.
// Callers can therefore rely on a value in that range.
int MainScenes::controllerGeneration() const {
    const int kind = connection_.connection().info().deviceKind;
    return kind >= 1 && kind <= 3 ? kind : 1;
}

// Generation 3 and development mode are always the second format, whatever was recorded. Otherwise
// the answer is the connection's record, which sceneFormat2Found() updates.
std::optional<bool> MainScenes::sceneFormat2() const {
    if (controllerGeneration() == 3 || magr_.isDevMode())
        return true;
    return connection_.connection().info().sceneFormat2;
}

void MainScenes::sceneFormat2Found(bool format2) {
    connection_.connection().info().sceneFormat2 = format2;
}

std::optional<SignalType> MainScenes::channelSignalType(int channel) const {
    if (const ChannelData* c = window_.context().channels().findChannel(channel, 0))
        return c->signalType;
    return std::nullopt;
}

ReadBackInputCheck MainScenes::inputCheck() const {
    return readBackInputCheck(window_.context().channels());
}

void MainScenes::updateWndCaption(WndObj& wnd) {
    wallOps_.updateWndCaption(wnd);
}

void MainScenes::addOperationLog(const QString& tag, const QString& text) {
    window_.context().operationLog().addOperationLog(tag, text);
}

// Told without a box, so that a failure does not stop the operator: the text stays in the status
// bar for a while and also goes to the operation log. reportDone() leaves the log alone.
void MainScenes::reportFailure(const QString& tag, const QString& text) {
    window_.statusBar()->showMessage(text, kFailureMessageMs);
    addOperationLog(tag, text);
}

void MainScenes::reportDone(const QString& text) {
    window_.statusBar()->showMessage(text, kFailureMessageMs);
}

SceneFingerprint MainScenes::fingerprint(int group) const {
    // The group indexes the geometry array below, so an invalid one gets an empty fingerprint
    // instead of a read past its ends.
    if (!scene::isValidGroup(group))
        return {};
    const WallGroupGeometry& g = connection_.connection().info().groups[size_t(group)];
    return SceneFingerprint{g.combination.scrLine, g.combination.scrColumn,
                            g.combination.timing.deLength, g.combination.timing.deHeight};
}

EncryptIniFile* MainScenes::deviceData() const {
    return window_.context().deviceData();
}

const UserMgr& MainScenes::users() const {
    return userMgr();
}

void MainScenes::closeAllWindows(int group) {
    wallOps_.closeAllWindows(group);
}

void MainScenes::sceneListChanged(int group, int newId) {
    // A change in a group that is not in front needs no reload now; its list is loaded when its
    // tab is selected.
    if (group == currentGroup())
        panel_->loadSceneList(group, newId);
}

bool MainScenes::saveSceneAsPlan(int id, int group, const QString& planName) {
    PlanService* plans = window_.context().services().plans.get();
    return plans && plans->available() && plans->saveSceneAsProject(id, group, planName);
}

void MainScenes::controllerScenesListed(int group, const std::bitset<256>& ids) {
    if (PlanService* plans = window_.context().services().plans.get())
        plans->removeProjectsOfMissingScenes(group, ids);
}

// True lets the recall go on; false means cancelled, already open, or no canvas to preview on.
bool MainScenes::confirmScenePreview(int id, int group) {
    // One preview at a time: the hot key pressed again while it is open opens no second one
    // (the open one is the answer to it), so the scene is recalled once.
    if (previewOpen_)
        return false;
    previewOpen_ = true;
    // Clears the flag on every way out, including the early returns below. A flag left set would
    // refuse all later previews.
    const auto closed = qScopeGuard([this] { previewOpen_ = false; });
    // A window drag under way ends here, the window back where the controller has it: the
    // preview takes the pointer, and the canvas never sees the button go up.
    for (int g = 0; g < scene::kGroupCount; ++g) {
        // All groups are looked at, not just the one being recalled, because the drag may be under
        // way on another wall's canvas.
        if (WndMgr* c = canvas(g); c && c->interactionState() != InteractionState::isIdle) {
            c->cancelInteraction();
            c->releaseMouse();
            c->redraw();
        }
    }
    // A confirmation function, when set, answers in place of the dialog.
    if (previewConfirm_)
        return previewConfirm_(id, group);
    WndMgr* source = canvas(group);
    if (!source)
        return false;
    ScenePreviewForm form(&window_);
    form.showSceneLayout(ops_->sceneName(group, id), *source, id, getDeviceConfigPath());
    return form.exec() == QDialog::Accepted;
}

// Watches typed keys for scene numbers and hands them to the list panel. It returns false on every
// path, so the key still reaches the widget it was meant for.
bool MainScenes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs are windows of their own, so digits typed into them stop here and do not count as a
    // scene number.
    if (!widget || widget->window() != &window_)
        return false;
    // A key the filter saw on a child comes here again on its way up to the parents.
    if (event == lastKey_ && lastKeyTarget_ && widget != lastKeyTarget_ &&
        widget->isAncestorOf(lastKeyTarget_))
        return false;
    // Remembered before the tests below, so a key turned down at a child is also ignored when it
    // climbs to the parents. A new event may reuse the old address, which is why the widget is
    // compared as well as the pointer.
    lastKey_ = event;
    lastKeyTarget_ = widget;
    // Typing into an edit box is not a scene number.
    for (QWidget* w : {QApplication::focusWidget(), widget}) {
        // Both the focus widget and the receiver are tested, since a key that an edit box leaves
        // unhandled can arrive at a plain parent while the box still has the focus.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Combinations with Ctrl or Alt are commands, not typing. Shift is let through.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    QChar c;
    // Return and the keypad's Enter both become the same character, so either ends a number. Keys
    // without text, such as the arrows, give the panel nothing.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        c = u'\r';
    else if (!key->text().isEmpty())
        c = key->text().at(0);
    else
        return false;
    panel_->typeKey(c);
    return false;
}

// Called once the matrices exist, because the routes are built earlier, in the MainScenes
// constructor, without these two hooks. The matrices are captured by reference and must live as
// long as the routes may call them.
void wireSceneMatrices(MainScenes& scenes, WindowMatrices& matrices) {
    scenes.routes().setMatrixHooks([&matrices](ComType kind) { return matrices.switchCode(kind); },
                                   [&matrices](ComType kind, int input, int output) {
                                       matrices.setMatrixStatus(kind, input, output);
                                   });
}

}  // namespace vx
