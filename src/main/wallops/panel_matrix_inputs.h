#pragma once
// Matrix inputs on display-wall panels. In direct mode the operator selects panels of the
// wall (or monitors of a side wall the console controls) and shows a matrix input there:
// each panel is wired to a matrix output for one of its own inputs (the wall settings'
// matrix port links, per panel number), so the matrix switches the input onto those outputs,
// each panel remembers which matrix input it shows on that panel input, and the panels are
// switched to that panel input.

#include "foundation/settings/com_type.h"
#include "foundation/settings/large_channel.h"
#include "main/services/source_switching.h"

#include <QString>
#include <functional>
#include <optional>
#include <span>

namespace vx::matrix {
class MatrixConsole;
}

namespace vx {

class LargeConfig;
class LargeControl;
class WallOperations;
struct Rect;

// The first panel input of `channels`, in code order, that a matrix of `kind` feeds: an
// input of the matrix's signal family (VGA, video, DVI, HDMI, SDI; a matrix and the matrix
// cascaded in front of it share one); a matrix of no such family (the audio matrix) takes
// the inputs of none (none, the user inputs, main input and video, TTL, YUV).
std::optional<LargeChannel> panelInputForMatrix(ComType kind, LargeChannelSet channels);

struct PanelSwitchHooks {
    // Switches inputs[k] to outputs[k] on the kind's matrix; false when not all went out.
    std::function<bool(std::span<const int> inputs, std::span<const int> outputs)> send;
    std::function<void(const QString&)> showError;
    // The panels' outcome, told when they have switched (none: a wall notice, see
    // tellWallNotice).
    std::function<void(const QString&)> showWarning;
};

enum class PanelSwitchResult {
    NoPanelInput,  // the wall has no panel input a matrix of that kind feeds
    NoneWired,     // no selected panel is wired to a matrix output
    Sent,
    NotSent,  // the matrix did not take the switch: nothing recorded, no panel switched
};

// Shows matrix input `input` of `kind` on `cells` (1-based columns and rows) of `wall`, wired
// as `config` says: the wired panels' outputs are switched (rows top to bottom, columns left
// to right), each records the input for that panel input once the matrix took it, panels
// without an output are told about, and the panels then show that panel input (panels that
// are off or cooling down are named).
PanelSwitchResult switchPanelRange(LargeControl& wall, const LargeConfig& config, const Rect& cells,
                                   ComType kind, int input, const PanelSwitchHooks& hooks);

// The console's switching with the panels' path in front: with the canvas in direct mode
// and its wall's panels selected, or with monitors of a side wall the console controls
// selected, a matrix input goes onto those panels; everything else goes to the switching it
// wraps.
class PanelMatrixSwitching final : public ForwardingSourceSwitching {
public:
    // walls: the display-wall runtime of a kind (0 main wall, 1..4 left, right, top, bottom)
    // and wall group; null when there is none.
    // panelsChanged: after panels were switched (the display-wall panel shows them again).
    PanelMatrixSwitching(std::unique_ptr<SourceSwitching> inner, matrix::MatrixConsole& console,
                         WallOperations& ops, std::function<LargeControl*(int, int)> walls,
                         std::function<void()> panelsChanged = {});

    void doSwitchMatrixInput(ComType kind, int input) override;

private:
    matrix::MatrixConsole& console_;
    WallOperations& ops_;
    std::function<LargeControl*(int, int)> walls_;
    std::function<void()> panelsChanged_;
};

}  // namespace vx
