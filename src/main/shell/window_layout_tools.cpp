/*
 * Ties the window's layout actions to a LayoutTools object that carries them out. The constructor
 * first gives that object hooks for progress, tree refresh, wall refresh, saving and button
 * states, then creates it, and then attaches handlers that hold a plain pointer to it. It also
 * adds maximise, group and ratio entries to the wall's window menu. The window, connection, wall
 * operations and panels are held by reference or pointer, so they must outlive this object; the
 * destructor detaches the handlers before the tools are freed.
 */
#include "main/shell/window_layout_tools.h"

#include "foundation/users/user_rights_rules.h"
#include "main/channels/channel_list.h"
#include "main/look/language_list.h"
#include "main/connection/controller_connection.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/window_menu.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QMenu>

namespace vx {

namespace {

// An action's position in these three tables is the tag passed to LayoutTools, so the order
// carries meaning: actFourWnd is split 2, actGroupNone is group 0 and actCustomRatio is ratio 4.
// The constructor's loop indexes each table from 0 to 4, so they must keep five entries each.
const char* const kSplitActions[] = {"actOneWnd", "actTwoWnd", "actFourWnd", "actEightWnd",
                                     "actSixthWnd"};
const char* const kGroupActions[] = {"actGroupNone", "actGroup1", "actGroup2", "actGroup3",
                                     "actGroup4"};
const char* const kRatioActions[] = {"actUnlockRatio", "act4Ratio3", "act16Ratio9", "act16Ratio10",
                                     "actCustomRatio"};

}  // namespace

WindowLayoutTools::WindowLayoutTools(MainWindow& window, DeviceMagr& magr,
                                     WindowConnection& connection, WindowWallOps& wallOps,
                                     InputSourcePanels* panels)
    : QObject(&window), window_(window), panels_(panels) {
    LayoutTools::Hooks hooks;
    hooks.setProgress = [&window](int p) { window.setProgress(p); };
    // The rebuild comes first so that the selection is made in the tree as it stands afterwards.
    // Without panels there is no tree to refresh.
    hooks.refreshInputTree = [panels](const ChannelData& input) {
        if (!panels)
            return;
        panels->controllerPanel().rebuild();
        panels->controllerPanel().selectEntry(&input);
    };
    hooks.refreshCurrentWall = [&connection] { connection.refreshCurrentWall(); };
    hooks.saveLayout = [&window] { window.saveLayout(); };
    // Enter is the opposite of Apply and Cancel: while editing it is disabled and the other two
    // are enabled, so pre-editing cannot be entered twice from the buttons.
    hooks.preEditButtons = [&window](bool editing) {
        if (QAction* a = window.action(QStringLiteral("btnEnter")))
            a->setEnabled(!editing);
        for (const char* name : {"btnApply", "btnCancel"}) {
            if (QAction* a = window.action(QString::fromLatin1(name)))
                a->setEnabled(editing);
        }
    };
    hooks.dialogParent = &window;
    tools_ = std::make_unique<LayoutTools>(window.context(), wallOps.operations(), magr,
                                           connection.connection().info(), std::move(hooks));
    // Taken after tools_ is filled, since the handlers below copy this pointer. tools_ must not be
    // replaced while they are attached, or they would call a freed object.
    LayoutTools* t = tools_.get();

    for (int tag = 0; tag < 5; ++tag) {
        wire(QString::fromLatin1(kSplitActions[tag]), [t, tag] { t->splitLayout(tag); });
        wire(QString::fromLatin1(kGroupActions[tag]), [t, tag] { t->setWndGroup(tag); });
        wire(QString::fromLatin1(kRatioActions[tag]), [t, tag] { t->setRatio(tag); });
    }
    wire(QStringLiteral("actBatchOpenWnd"), [&window, &wallOps] {
        // Offered only to a user who may clear the wall and open windows.
        WallOperations& ops = wallOps.operations();
        // The second right is asked only if the first is granted, so a user who lacks both is told
        // once. Success just reveals btnOpenWndTest; the split itself runs when that button is
        // used, with the same tag 2 as actFourWnd.
        if (ops.mayRunOrTell(WallAction::CloseAll) && ops.mayRunOrTell(WallAction::CreateWindow))
            window.actions().setVisible(QStringLiteral("btnOpenWndTest"), true);
    });
    wire(QStringLiteral("btnOpenWndTest"), [t] { t->splitLayout(2); });
    wire(QStringLiteral("actMaxToSingleScreen"), [t] { t->maxToSingleScreen(); });
    wire(QStringLiteral("actMaxToCurScreen"), [t] { t->maxToCurScreen(); });
    wire(QStringLiteral("actMaxToFullScreen"), [t] { t->maxToFullScreen(); });
    wire(QStringLiteral("actMaxAllToSingleScreen"), [t] { t->maxAllToSingleScreen(); });
    // Pre-editing holds the controller's commands back and sends the wall again: the buttons'
    // rule is checked where they run.
    wire(QStringLiteral("btnEnter"), [t, &window] {
        if (checkItemRight(QStringLiteral("btnEnter"), &window))
            t->preEditEnter();
    });
    wire(QStringLiteral("btnApply"), [t, &window] {
        if (checkItemRight(QStringLiteral("btnApply"), &window))
            t->preEditApply();
    });
    wire(QStringLiteral("btnCancel"), [t, &window] {
        if (checkItemRight(QStringLiteral("btnCancel"), &window))
            t->preEditCancel();
    });
    wire(QStringLiteral("actOutputChannelMode4"), [t] { t->outputChannelMode(4); });
    wire(QStringLiteral("actOutputChannelMode8"), [t] { t->outputChannelMode(8); });
    wire(QStringLiteral("actTestWnd"), [t] { t->testWnd(); });
    wire(QStringLiteral("actSmallScrVisible"), [t] { t->toggleSmallScrVisible(); });
    wire(QStringLiteral("actSetSubWin"), [t] { t->setWndCrop(); });
    // The window's own action passes true, while the entry in the input panels' menu passes false.
    wire(QStringLiteral("actVGAAutoWnd"), [t] { t->vgaAuto(true); });
    // These handlers go to the panels and not through wire, so wired_ does not hold their names. A
    // handler added here must also be added to the list in the destructor.
    if (panels) {
        panels->setMenuHandler(QStringLiteral("actAddSubWin"), [t] { t->addCrop(); });
        panels->setMenuHandler(QStringLiteral("actEditSubWin"), [t] { t->editCrop(); });
        panels->setMenuHandler(QStringLiteral("actDelSubWin"), [t] { t->deleteCrop(); });
        panels->setMenuHandler(QStringLiteral("actVGAAuto"), [t] { t->vgaAuto(false); });
    }
    extendWindowMenu(wallOps);
}

WindowLayoutTools::~WindowLayoutTools() {
    for (const QString& name : wired_)
        window_.actions().setHandler(name, {});
    if (panels_) {
        for (const char* name : {"actAddSubWin", "actEditSubWin", "actDelSubWin", "actVGAAuto"})
            panels_->setMenuHandler(QString::fromLatin1(name), {});
    }
}

void WindowLayoutTools::wire(const QString& name, std::function<void()> handler) {
    window_.actions().setHandler(name, std::move(handler));
    wired_ << name;
}

void WindowLayoutTools::extendWindowMenu(WindowWallOps& wallOps) {
    QMenu* menu = wallOps.windowMenu().menu();
    if (!menu)
        return;
    menu->addSeparator();
    for (const char* name : {"actMaxToSingleScreen", "actMaxToCurScreen", "actMaxToFullScreen",
                             "actSetSubWin", "actVGAAutoWnd"}) {
        if (QAction* a = window_.action(QString::fromLatin1(name)))
            menu->addAction(a);
    }
    // The submenu shows the caption from mainWindowCaption, while the designed caption is kept
    // beside it as a property, so the original text is still at hand when the shown one differs.
    QMenu* groups = menu->addMenu(
        mainWindowCaption(QStringLiteral("miWndGroup"), windowMenuCaption("miWndGroup")));
    groups->setObjectName(QStringLiteral("miWndGroup"));
    groups->setProperty(kMenuDesignedCaption, windowMenuCaption("miWndGroup"));
    for (const char* name : kGroupActions)
        groups->addAction(window_.action(QString::fromLatin1(name)));
    QMenu* ratios = menu->addMenu(
        mainWindowCaption(QStringLiteral("miWndRatio"), windowMenuCaption("miWndRatio")));
    ratios->setObjectName(QStringLiteral("miWndRatio"));
    ratios->setProperty(kMenuDesignedCaption, windowMenuCaption("miWndRatio"));
    for (const char* name : kRatioActions)
        ratios->addAction(window_.action(QString::fromLatin1(name)));
    // The VGA adjustment of a window only where the controller and the window have it.
    connect(menu, &QMenu::aboutToShow, this, [this, &wallOps] {
        const WndObj* wnd = wallOps.operations().selectedWnd();
        const bool vga =
            window_.context().channels().vgaAutoSupported && wnd && wnd->wndType == SignalType::VGA;
        window_.actions().setVisible(QStringLiteral("actVGAAutoWnd"), vga);
    });
}

}  // namespace vx
