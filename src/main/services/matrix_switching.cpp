/*
 * Sends a matrix input either to a given output port or to whatever is selected on the wall. The
 * targets are tried in a fixed order: front matrix kinds are refused, then a canvas in channel
 * mode or a selected monitor takes the monitor range, then comes a selected wall window, and last
 * the selected controller input. The console and the wall operations are held by reference, so
 * both must outlive this object.
 */
#include "main/services/matrix_switching.h"

#include "drivers/matrix/matrix_console.h"
#include "drivers/panels/display_walls.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/context/main_context.h"
#include "main/look/shell_texts.h"
#include "main/wallops/monitor_matrix_inputs.h"
#include "main/wallops/source_drop.h"
#include "main/wallops/wall_operations.h"
#include "wall/wnd_mgr.h"

namespace vx {

MatrixSwitching::MatrixSwitching(std::unique_ptr<SourceSwitching> inner,
                                 matrix::MatrixConsole& console, WallOperations& ops)
    : ForwardingSourceSwitching(std::move(inner)), console_(console), ops_(ops) {}

bool MatrixSwitching::routeMatrixInput(ComType kind, int input, int outputPort) {
    if (!console_.route(kind, input, outputPort))
        return false;
    return true;
}

void MatrixSwitching::doSwitchMatrixInput(ComType kind, int input) {
    if (matrix::isFrontMatrixKind(kind)) {
        showError(shellText("SFrontMatrixNoSwitch"));
        return;
    }
    WndMgr* canvas = ops_.currentCanvas();
    if (!canvas)
        return;
    // The cast of a null selection gives null, so a canvas with nothing selected passes both this
    // test and the window test and ends in switchSelectedInput.
    const bool monitorSelected = dynamic_cast<SmallScr*>(canvas->selected()) != nullptr;
    if (canvas->channelMode() || monitorSelected) {
        // Only a non-empty cell range of kind 1 can be switched; any other range gets the error
        // text, and the canvas is redrawn either way.
        if (canvas->cellRangeKind() == 1 && !canvas->isCellRangeEmpty())
            switchMonitors(kind, input);
        else
            showError(DisplayWalls::noPanelControlText());
        canvas->redraw();
        return;
    }
    if (auto* wnd = dynamic_cast<WndObj*>(canvas->selected())) {
        ops_.drops().switchMatrixIntoWnd(ops_.currentGroup(), *wnd, kind, input);
        canvas->redraw();
        return;
    }
    switchSelectedInput(kind, input);
    canvas->redraw();
}

void MatrixSwitching::switchMonitors(ComType kind, int input) {
    WndMgr& canvas = *ops_.currentCanvas();
    MonitorSwitchHooks hooks;
    hooks.send = [this, kind](std::span<const int> inputs, std::span<const int> outputs) {
        return console_.batchSwitch(kind, inputs, outputs);
    };
    hooks.showError = [](const QString& text) { showError(text); };
    switchMonitorRange(canvas, kind, input, hooks);
}

void MatrixSwitching::switchSelectedInput(ComType kind, int input) {
    const std::optional<SelectedChannelInfo> sel = ops_.panels().selectedChannelInfo();
    // No selection, a placeholder and a channel missing from the list all become a null entry, so
    // one message covers the three cases.
    const ChannelData* entry = sel && !sel->placeholder
                                   ? ops_.channels().findChannel(sel->channel, sel->subChannel)
                                   : nullptr;
    if (!entry) {
        showError(resText("SDstWndUnknown"));
        return;
    }
    const FreeInputSearch search = ops_.search();
    if (!search.isMatrixChannel(kind, entry)) {
        showError(resText("SDstWindowTypeError"));
        return;
    }
    // The port is read only after the type check, since it has a meaning for this kind only when
    // the entry is a channel of that matrix.
    const int port = search.matrixOutputPort(*entry);
    if (port <= 0) {
        showError(resText("SDstWindowPortError"));
        return;
    }
    console_.route(kind, input, port);
}

}  // namespace vx
