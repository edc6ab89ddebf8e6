/*
 * Builds the wall operations and the window menu over the main window's canvases and routes the
 * named window actions to them. The constructor makes the operations first, then the menu that
 * refers to them, then sets the action handlers. Those handlers hold a bare pointer to the
 * operations, so each name is remembered and its handler is taken out again on destruction.
 */
#include "main/shell/window_wall_ops.h"

#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/sources/input_src_sel_form.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/window_menu.h"

namespace vx {

WindowWallOps::WindowWallOps(MainWindow& window, DeviceMagr& magr,
                             const ControllerInfo& controllerInfo)
    : window_(window) {
    WallOpsEnvironment env;
    env.saveLayout = [&window] { window.saveLayout(); };
    env.dialogParent = &window;
    env.inputSrcSelForm = [&window](const QString& kindName,
                                    const std::vector<InputPickCandidate>& windows,
                                    const std::function<void(ChannelData*)>& closeInput) {
        return showInputSrcSelForm(kindName, inputSrcWindows(windows, closeInput), &window);
    };
    // The callbacks in env hold the window by reference, so the window must outlive the
    // operations. env is moved from here and must not be used afterwards.
    ops_ = std::make_unique<WallOperations>(window.context(), magr, controllerInfo, noPanels_,
                                            WallOpsOptions::fromEdition(getOEMConfig()),
                                            std::move(env));
    ops_->attachCanvases();
    windowMenu_ = std::make_unique<WindowMenu>(
        *ops_, [&window](const QString& name) { return window.action(name); }, &window);
    windowMenu_->attachCanvases();
    wireActions();
}

void WindowWallOps::followConnection(WindowConnection& connection) {
    // With the operations as receiver, Qt drops both connections when they are destroyed, even if
    // the connection object lives on.
    for (auto signal : {&WindowConnection::wallWindowsRead, &WindowConnection::inputChannelsRebuilt})
        QObject::connect(&connection, signal, ops_.get(), &WallOperations::updateAllWndCaptions);
}

// The body runs before the members are destroyed, so no handler is left pointing at freed
// operations.
WindowWallOps::~WindowWallOps() {
    // The actions outlive the operations: back to "not available".
    for (const QString& name : wired_)
        window_.actions().setHandler(name, {});
}

void WindowWallOps::wire(const QString& name, std::function<void()> handler) {
    window_.actions().setHandler(name, std::move(handler));
    wired_ << name;
}

void WindowWallOps::wireActions() {
    WallOperations* ops = ops_.get();
    wire(QStringLiteral("actNewWnd"), [ops] { ops->newWnd(); });
    // Each handler keeps its own copy of n: actNewWnd3 calls newWndNumbered(3).
    for (int n = 1; n <= 8; ++n)
        wire(QStringLiteral("actNewWnd%1").arg(n), [ops, n] { ops->newWndNumbered(n); });
    wire(QStringLiteral("actCloseWnd"), [ops] { ops->closeSelectedWnd(); });
    wire(QStringLiteral("actCloseAllWnd"), [ops] { ops->closeAllCurrent(); });
    wire(QStringLiteral("actLockWnd"), [ops] { ops->toggleCanvasLock(); });
    wire(QStringLiteral("actWndTop"), [ops] { ops->wndTop(); });
    wire(QStringLiteral("actWndBottom"), [ops] { ops->wndBottom(); });
    wire(QStringLiteral("actWndProp"), [ops] { ops->editWndProperties(); });
}

}  // namespace vx
