/*
 * Shows a matrix input on display-wall panels in steps whose order matters: the matrix switches
 * the input onto the outputs wired to the panels, the wired panels' cell info records it, and the
 * panels are told to show the input that the matrix feeds. PanelMatrixSwitching reads the
 * selection from the canvas and passes the call to the wrapped switching when it names no panels.
 * Otherwise it hands 1-based cells to switchPanelRange, whose panel step finishes in a callback
 * after the return.
 */
#include "main/wallops/panel_matrix_inputs.h"

#include "drivers/matrix/matrix_console.h"
#include "drivers/matrix/matrix_state.h"
#include "drivers/panels/display_walls.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/delphi/rect.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/services/large_control.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "main/channels/matrix_kinds.h"
#include "main/look/shell_texts.h"
#include "main/wallops/wall_operations.h"
#include "wall/wnd_mgr.h"

#include <vector>

namespace vx {

namespace {

// The signal family of a matrix kind: the first-level kind of its cascade pair.
std::optional<ComType> matrixFamily(ComType kind) {
    if (isPrimaryMatrix(kind))
        return kind;
    if (isSecondMatrix(kind))
        return matrixPartner(kind);
    return std::nullopt;
}

}  // namespace

std::optional<LargeChannel> panelInputForMatrix(ComType kind, LargeChannelSet channels) {
    const std::optional<ComType> family = matrixFamily(kind);
    for (int code = 0; code < kLargeChannelCount; ++code) {
        const auto channel = static_cast<LargeChannel>(code);
        // matrixKindOfChannel and family can both be empty, and two empty values compare equal;
        // that is how a kind outside the cascade pairs finds a panel input.
        if (channels.contains(channel) && DisplayWalls::matrixKindOfChannel(code) == family)
            return channel;
    }
    return std::nullopt;
}

PanelSwitchResult switchPanelRange(LargeControl& wall, const LargeConfig& config, const Rect& cells,
                                   ComType kind, int input, const PanelSwitchHooks& hooks) {
    // A hook may be left empty, and calling an empty std::function throws, so messages go through
    // this check.
    const auto tell = [](const std::function<void(const QString&)>& show, const QString& text) {
        if (show)
            show(text);
    };
    const std::optional<LargeChannel> code = panelInputForMatrix(kind, config.channels);
    if (!code) {
        tell(hooks.showError, resText("SChannelNotFound"));
        return PanelSwitchResult::NoPanelInput;
    }
    struct Wired {
        int row;
        int col;
    };
    std::vector<Wired> wired;
    std::vector<int> outputs;
    bool incomplete = false;
    // Both ends are included: top and bottom 2 with left 1 and right 3 visit (2,1), (2,2) and
    // (2,3).
    for (int row = cells.top; row <= cells.bottom; ++row) {
        for (int col = cells.left; col <= cells.right; ++col) {
            const int id = config.getScreenId(row, col, wall.rows(), wall.cols());
            // A link that is missing or no number reads as 0 and counts as not wired; the panel is
            // left out of the matrix switch but still belongs to the range switched below.
            const int output =
                strToIntDef(config.getChannelMap(*code, QString::number(id)).trimmed(), 0);
            if (output <= 0) {
                incomplete = true;
                continue;
            }
            wired.push_back({row, col});
            outputs.push_back(output);
        }
    }
    PanelSwitchResult result = PanelSwitchResult::NoneWired;
    if (!wired.empty()) {
        // The one input is repeated for each output, so three wired panels and input 5 give {5, 5,
        // 5}; wired and outputs grow together, which keeps the two lists equally long.
        const std::vector<int> inputs(wired.size(), input);
        result = hooks.send && hooks.send(inputs, outputs) ? PanelSwitchResult::Sent
                                                           : PanelSwitchResult::NotSent;
        // Leaving here keeps the recorded ports in step with the matrix; with NoneWired the code
        // goes on and still switches the panels.
        if (result == PanelSwitchResult::NotSent)
            return result;
        // Each panel remembers the matrix input it shows on that panel input.
        const QString key = largeChannelName(*code);
        for (const Wired& w : wired) {
            // Read, change one name and write back, so that the ports recorded for the panel's
            // other inputs survive.
            LargeCellInfo info = wall.readCellInfo(w.row, w.col);
            QStringList ports = splitCommaText(info.matrixPort);
            setValueOfName(ports, key, QString::number(input));
            info.matrixPort = joinCommaText(ports);
            wall.writeCellInfo(w.row, w.col, info);
        }
    }
    if (incomplete)
        tell(hooks.showError, shellText("SMatrixLinkIncomplete"));
    // The panels switch after this returns; cells that could not switch are told then, with
    // the matrix's part when it switched.
    const bool matrixSwitched = result == PanelSwitchResult::Sent;
    // Told from the panels' completion: in a wall notice unless the caller tells it.
    std::function<void(const QString&)> warn = hooks.showWarning;
    if (!warn)
        warn = [](const QString& text) { tellWallNotice(PromptKind::Warning, text); };
    // The whole range is switched, unwired cells included. The callback owns copies of what it
    // uses, since the locals are gone by the time it runs.
    wall.switchChannel(
        cells, static_cast<int>(*code), true,
        [tell, matrixSwitched, warn = std::move(warn)](const CellCommandResult& switched) {
            // Only NoneWired gets here, as a refused matrix switch returned earlier.
            if (!matrixSwitched) {
                if (const QString text = DisplayWalls::cellFailureText(switched); !text.isEmpty())
                    tell(warn, text);
                return;
            }
            QStringList lines;
            if (!switched.failedIds.isEmpty())
                lines << delphiFormat(shellText("SPanelMatrixSwitchedScreensOff"),
                                      {switched.failedIds});
            if (!switched.unansweredIds.isEmpty())
                lines << delphiFormat(shellText("SPanelMatrixSwitchedScreensUnanswered"),
                                      {switched.unansweredIds});
            if (!switched.unconfirmedIds.isEmpty())
                lines << delphiFormat(shellText("SPanelMatrixSwitchedScreensUnconfirmed"),
                                      {switched.unconfirmedIds});
            if (!lines.isEmpty())
                tell(warn, lines.join(QStringLiteral("\r\n")));
        });
    return result;
}

PanelMatrixSwitching::PanelMatrixSwitching(std::unique_ptr<SourceSwitching> inner,
                                           matrix::MatrixConsole& console, WallOperations& ops,
                                           std::function<LargeControl*(int, int)> walls,
                                           std::function<void()> panelsChanged)
    : ForwardingSourceSwitching(std::move(inner)),
      console_(console),
      ops_(ops),
      walls_(std::move(walls)),
      panelsChanged_(std::move(panelsChanged)) {}

void PanelMatrixSwitching::doSwitchMatrixInput(ComType kind, int input) {
    WndMgr* canvas = ops_.currentCanvas();
    // Front matrices and selections without panels: the wrapped switching decides.
    if (!canvas || !walls_ || matrix::isFrontMatrixKind(kind) || canvas->isCellRangeEmpty())
        return inner().doSwitchMatrixInput(kind, input);
    const int group = ops_.currentGroup();
    // The selected screens: the wall's cells in direct mode, or a side wall's monitors.
    int wallKind = -1;
    // Side groups 0 to 3 become wall kinds 1 to 4, so group 2 is kind 3; kind 0 is taken by the
    // main wall. Anything else stays at -1 and goes to the wrapped switching.
    if (canvas->cellRangeKind() == 0 && canvas->channelMode())
        wallKind = 0;
    else if (canvas->cellRangeKind() == 1 && canvas->cellRangeGroup() >= 0 &&
             canvas->cellRangeGroup() < 4)
        wallKind = canvas->cellRangeGroup() + 1;
    // Side walls belong to the first wall group, as their monitors do.
    const int wallGroup = wallKind == 0 ? group : 0;
    LargeControl* wall = wallKind >= 0 ? walls_(wallKind, wallGroup) : nullptr;
    const LargeConfig* config = wallKind >= 0 ? getLargeConfig(wallKind, wallGroup) : nullptr;
    if (!wall || !wall->protocol() || !config)
        return inner().doSwitchMatrixInput(kind, input);
    const Rect range = canvas->cellRange();
    // The canvas counts cells from 0 and switchPanelRange from 1: a single cell at column 2, row 1
    // becomes Rect(3, 2, 3, 2), which its inclusive loops visit once.
    const Rect cells(range.left + 1, range.top + 1, range.right + 1, range.bottom + 1);
    PanelSwitchHooks hooks;
    // Capturing this is enough because send runs inside switchPanelRange; showWarning is left
    // empty, so the panels' later outcome becomes a wall notice.
    hooks.send = [this, kind](std::span<const int> inputs, std::span<const int> outputs) {
        return console_.batchSwitch(kind, inputs, outputs);
    };
    hooks.showError = [](const QString& text) { showError(text); };
    switchPanelRange(*wall, *config, cells, kind, input, hooks);
    if (panelsChanged_)
        panelsChanged_();
    canvas->redraw();
}

}  // namespace vx
