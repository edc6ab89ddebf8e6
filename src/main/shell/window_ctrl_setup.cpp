/*
 * Four named window actions lead here to the controller's setup dialogs, and what a dialog changed
 * is carried on to the canvases. A changed combination takes one of two ways: in demo mode the
 * wall options are written and applied at once, otherwise the windows of the driven groups are
 * closed and a reconnect follows a second later. The monitor setup stores and redraws the first
 * canvas, while the output map and the display control just pass the wall geometry to their
 * dialogs. Each hook is tested before its call, so an unset one skips its step.
 */
#include "main/shell/window_ctrl_setup.h"

#include "foundation/config/oem_config.h"
#include "foundation/device/card_type_names.h"
#include "foundation/settings/ini_setting.h"
#include "main/connection/controller_info.h"
#include "main/rights/rights_checks.h"
#include "main/services/controller_dialogs.h"
#include "main/services/main_services.h"
#include "main/services/not_available.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/wallops/monitor_matrix_inputs.h"
#include "wall/wnd_mgr.h"

#include <QPointer>
#include <algorithm>
#include <QTimer>

namespace vx {

// Offline, the card list is not looked at, so an old one cannot limit the wall. Cards of types 10,
// 31 and 5 give 2 + 2 + 0 = 4 channels; a list with no counted type gives 144.
int availableWallChannels(const ControllerInfo& info, bool offline) {
    constexpr int kUnknown = 144;
    if (offline)
        return kUnknown;
    int channels = 0;
    for (quint8 code : info.cards.types) {
        const int type = cardTypeOfListCode(code);
        if (type == 10 || type == 14 || type == 31 || type == 32)
            channels += 2;
    }
    return channels > 0 ? channels : kUnknown;
}

// The controller info is kept by reference: each launch sees its values of that moment, and it
// must outlive this object.
WindowCtrlSetup::WindowCtrlSetup(MainWindow& window, const ControllerInfo& info, Hooks hooks)
    : QObject(&window), window_(window), info_(info), hooks_(std::move(hooks)) {
    // Each name is noted as it is bound, because the destructor unbinds just the noted ones. A
    // handler set past this helper would keep a dangling `this`.
    auto wire = [this](const char* name, std::function<void()> handler) {
        window_.actions().setHandler(QString::fromLatin1(name), std::move(handler));
        wired_ << QString::fromLatin1(name);
    };
    wire("actSetupComb", [this] { setupComb(); });
    wire("actSetupOutChl", [this] { setupOutputChannels(); });
    wire("actVeltrix", [this] { displayControl(); });
    wire("actSetupSmallScr", [this] { setupMonitors(); });
}

WindowCtrlSetup::~WindowCtrlSetup() {
    for (const QString& name : wired_)
        window_.actions().setHandler(name, {});
}

void WindowCtrlSetup::setupComb() {
    if (window_.isBusy() || !checkRight(Right::Admin, &window_))
        return;
    ControllerDialogs* dialogs = window_.context().services().controllerDialogs.get();
    // This edition has its own dialog and ends here: no window is closed and no reconnect follows.
    if (dialogs->available() && getOEMConfig().channelVersion) {
        window_.beginBusy();
        const bool stored = dialogs->showCombSet2(&window_);
        window_.endBusy();
        if (stored && hooks_.applyDeviceConfig)
            hooks_.applyDeviceConfig();
        return;
    }
    if (!dialogs->available()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    window_.beginBusy();
    // The channel limit goes to the grid dialog only; the other one is opened without it.
    const bool changed =
        info_.yxMode
            ? dialogs->showYxCombSet(&window_)
            : dialogs->showCombSet(info_.deviceKind,
                                   availableWallChannels(info_, window_.context().offlineMode()),
                                   &window_);
    window_.endBusy();
    if (!changed)
        return;
    if (window_.context().offlineMode() && window_.context().demoChosen()) {
        // Demo mode: no controller rebuilds its outputs, and connecting again would only meet
        // the silence and the first-start question. The layout the operator chose is stored
        // (no controller's combination will be) and applied to the canvases; their windows
        // stay.
        getIniSetting().writeWallOptions(window_.context().config());
        if (hooks_.applyDeviceConfig)
            hooks_.applyDeviceConfig();
        return;
    }
    // Only the groups the controller drives: the others would refuse and be read back.
    for (int g = 0; g < kWallGroupCount; ++g) {
        // The first group always counts as present. With hasGroups false only group 0 is emptied,
        // whatever the valid flags of the others say.
        const bool present = g == 0 || (info_.hasGroups && info_.deviceGroupValid[size_t(g)]);
        if (present && hooks_.closeAllWindows)
            hooks_.closeAllWindows(g);
    }
    // The controller rebuilds its outputs first; then the walls are read back.
    QPointer<WindowCtrlSetup> self = this;
    // The method returns before the reconnect happens. With this object as the timer's context,
    // the shot is dropped if the object goes within that second.
    QTimer::singleShot(1000, this, [self] {
        if (self && self->hooks_.reconnect)
            self->hooks_.reconnect();
    });
}

void WindowCtrlSetup::setupOutputChannels() {
    if (!checkRight(Right::Admin, &window_))
        return;
    ControllerDialogs* dialogs = window_.context().services().controllerDialogs.get();
    if (!dialogs->available()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    std::array<bool, 4> valid{};
    std::array<int, 4> rows{};
    std::array<int, 4> columns{};
    for (int g = 0; g < kWallGroupCount; ++g) {
        const WallGroupGeometry& geo = info_.groups[size_t(g)];
        valid[size_t(g)] = g == 0 || info_.deviceGroupValid[size_t(g)];
        // With ledCount 6 this mode reports 1 row and 6 columns. Otherwise the two fields cross
        // over: geo.columns 2 and geo.rows 3 give 2 rows and 3 columns.
        if (info_.yxMode) {
            rows[size_t(g)] = 1;
            columns[size_t(g)] = geo.ledCount;
        } else {
            rows[size_t(g)] = geo.columns;  // screens down
            columns[size_t(g)] = geo.rows;  // screens across
        }
    }
    dialogs->editOutputChannels(info_.hasGroups, valid, rows, columns, info_.yxMode, &window_);
}

void WindowCtrlSetup::setupMonitors() {
    if (window_.isBusy() || !checkRight(Right::Admin, &window_))
        return;
    ControllerDialogs* dialogs = window_.context().services().controllerDialogs.get();
    WndMgr* canvas = window_.canvas(0);
    if (!dialogs->available() || !canvas) {
        showFeatureNotAvailable(&window_);
        return;
    }
    // A dialog that is not confirmed leaves before anything is stored or redrawn.
    if (!dialogs->showSmallScrForm(*canvas, &window_))
        return;
    // Without device data the monitors are still shown on the canvas, only not stored.
    if (EncryptIniFile* data = window_.context().deviceData())
        saveMonitors(*canvas, *data);
    // The rectangles are updated before the redraw so that it paints the new ones.
    canvas->updateSmallScrRects();
    canvas->redraw();
}

void WindowCtrlSetup::displayControl() {
    ControllerDialogs* dialogs = window_.context().services().controllerDialogs.get();
    if (!dialogs->available()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    // The group indexes a table of four, so a hook's answer of -1 becomes 0 and 7 becomes 3; an
    // unset hook means group 0.
    const int group = std::clamp(hooks_.currentGroup ? hooks_.currentGroup() : 0, 0, 3);
    const WallGroupGeometry& geo = info_.groups[size_t(group)];
    // The wall may be null here; the dialog is opened all the same, with the geometry alone.
    LargeControl* wall = hooks_.displayWall ? hooks_.displayWall(group) : nullptr;
    dialogs->showVeltrixForm(geo.columns, geo.rows, wall, &window_);  // screens down, across
}

}  // namespace vx
