/*
 * Fills two ribbon bars, one from the external tool lines held here and one from the controller
 * list in the window's config, and acts on clicks. A button passes on just a number: a line index
 * counted from 0 for tools, a position counted from 1 for controllers. The click handler parses or
 * reads the list afresh and looks that number up, so a changed list needs its bar rebuilt. The
 * constructor builds both bars, and each editing dialog rebuilds its own on OK.
 */
#include "main/shell/window_tools.h"

#include "foundation/app/refused_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "main/launch/ext_tools_form.h"
#include "main/launch/ip_mgr_form.h"
#include "main/rights/rights_checks.h"
#include "main/shell/action_catalogue.h"
#include "main/shell/action_set.h"
#include "main/shell/icon_theme.h"
#include "main/shell/main_window.h"
#include "main/shell/ribbon_widget.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTimer>

namespace vx {

namespace {
const QString kToolsBar = QStringLiteral("barExtTools");
const QString kControlsBar = QStringLiteral("barControls");
}  // namespace

WindowTools::WindowTools(MainWindow& window, Hooks hooks)
    : QObject(&window), window_(window), hooks_(std::move(hooks)) {
    // The three hooks defaulted here are called without a test later. The other two may stay empty
    // and are tested before each call.
    if (!hooks_.editExtTools)
        hooks_.editExtTools = [this](QStringList& lines) {
            return showExtToolsCfg(lines, &window_);
        };
    if (!hooks_.editControllerIps)
        hooks_.editControllerIps = [this] {
            return showIPMgr(window_.context().config(), &window_);
        };
    if (!hooks_.runTool)
        hooks_.runTool = [](const QString& path) { return vx::runExtTool(path); };
    ActionSet& a = window.actions();
    a.setHandler(QStringLiteral("actExtTools"), [this] { editExtTools(); });
    a.setHandler(QStringLiteral("btnIPManager"), [this] { showControllerIPs(); });
    // The lines must be loaded first, as the menu is built from them.
    lines_ = loadExtToolsFile();
    buildExtToolsMenu();
    buildControllerIPBar();
}

// The handlers capture this object, so they are emptied before it goes. That needs the window's
// action set to be still alive.
WindowTools::~WindowTools() {
    window_.actions().setHandler(QStringLiteral("actExtTools"), {});
    window_.actions().setHandler(QStringLiteral("btnIPManager"), {});
}

void WindowTools::editExtTools() {
    if (!checkRight(Right::Admin, &window_))
        return;
    // The dialog edits a copy, so cancelling leaves the lines in use untouched.
    QStringList lines = lines_;
    if (!hooks_.editExtTools(lines))
        return;
    lines_ = lines;
    // A failed save is only reported: the edited lines still apply until the program ends.
    if (!saveExtToolsFile(lines_))
        showError(QStringLiteral("Config/ExtTools.dat"), &window_);
    buildExtToolsMenu();
}

// Must also be called after setExtToolLines, since existing buttons keep their old line numbers.
void WindowTools::buildExtToolsMenu() {
    RibbonWidget* ribbon = window_.ribbon();
    // The window is the actions' parent and would keep them until it closes, so old ones are
    // deleted here, after leaving the ribbon.
    for (QAction* a : toolActions_) {
        ribbon->removeRuntimeAction(kToolsBar, a);
        delete a;
    }
    toolActions_.clear();
    const std::vector<ExtTool> tools = parseExtTools(lines_);
    const QIcon fallback = themeIcon(actionIconName(QStringLiteral("ExtTool")));
    QFileIconProvider icons;
    for (const ExtToolButton& b :
         extToolButtons(tools, [](const QString& p) { return QFileInfo::exists(p); })) {
        const ExtTool& tool = tools[size_t(b.line)];
        auto* a = new QAction(tool.title, &window_);
        a->setObjectName(QStringLiteral("ExtTool%1").arg(b.line));
        a->setToolTip(tool.title);
        a->setData(b.line);
        const QIcon fileIcon = icons.icon(QFileInfo(tool.path));
        a->setIcon(fileIcon.isNull() ? fallback : fileIcon);
        const int line = b.line;
        connect(a, &QAction::triggered, this, [this, line] { runExtTool(line); });
        ribbon->addRuntimeAction(kToolsBar, a, b.beginGroup);
        toolActions_.append(a);
    }
}

void WindowTools::runExtTool(int line) {
    const std::vector<ExtTool> tools = parseExtTools(lines_);
    // The lines may have changed since the button was made, so a number outside the list does
    // nothing.
    if (line < 0 || line >= int(tools.size()))
        return;
    if (!hooks_.runTool(tools[size_t(line)].path))
        showError(QStringLiteral("%1: %2").arg(tools[size_t(line)].title, tools[size_t(line)].path),
                  &window_);
}

void WindowTools::showControllerIPs() {
    if (!checkRight(Right::NotNormalUser, &window_))
        return;
    if (hooks_.editControllerIps())
        buildControllerIPBar();
}

void WindowTools::buildControllerIPBar() {
    RibbonWidget* ribbon = window_.ribbon();
    for (QAction* a : ipActions_) {
        ribbon->removeRuntimeAction(kControlsBar, a);
        // The action was added to the window too, so it is taken out of both places.
        window_.removeAction(a);
        delete a;
    }
    ipActions_.clear();
    const std::vector<ControllerIp> list = readControllerIps(window_.context().config());
    const QIcon icon = themeIcon(actionIconName(QStringLiteral("ControllerIP")));
    for (int b = 1; b <= int(list.size()); ++b) {
        const ControllerIp& c = list[size_t(b - 1)];
        auto* a = new QAction(c.name, &window_);
        a->setObjectName(QStringLiteral("ControllerIP%1").arg(b));
        a->setToolTip(c.name);
        a->setData(b);
        a->setIcon(icon);
        if (!c.hotKey.isEmpty()) {
            a->setShortcut(QKeySequence::fromString(c.hotKey, QKeySequence::PortableText));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, [this, b] { selectControllerIP(b); });
        // Added to the window itself so that the hot key works without the button being in view.
        window_.addAction(a);
        ribbon->addRuntimeAction(kControlsBar, a, b == 1);
        ipActions_.append(a);
    }
}

void WindowTools::selectControllerIP(int number) {
    // Repointing the controller link changes the stored settings: not for normal users,
    // whether by button or by hot key.
    if (!checkRight(Right::NotNormalUser, &window_))
        return;
    const std::vector<ControllerIp> list = readControllerIps(window_.context().config());
    // Button 1 stands for list[0]; 0 or a number past the end changes nothing.
    if (number < 1 || number > int(list.size()))
        return;
    IniSetting& settings = getIniSetting();
    // Copied before the assignments below, so that a failed save can put the old values back.
    const IniSettingValues before = settings;
    settings.ctlSet.netIP = list[size_t(number - 1)].ip;
    settings.ctlSet.netSelect = true;
    settings.ctlSet.comSelect = false;
    // Not stored: the link stays as it was, and the operator is told.
    QString notWritten;
    if (!settings.saveNowOrRestore(before, &notWritten)) {
        showError(fileNotWrittenText(notWritten), &window_);
        return;
    }
    // Reached only once the new address is stored.
    if (hooks_.reconnect)
        hooks_.reconnect();
    if (hooks_.createLargeControls)
        hooks_.createLargeControls();
    if (QTimer* t = window_.timer(QStringLiteral("tmrCheckTcpLink"))) {
        // With netUsetcp off the timer is left as it is, not stopped.
        if (settings.ctlSet.netUsetcp && settings.ctlSet.netSelect)
            t->start();
    }
}

}  // namespace vx
