#pragma once
// How a source becomes a window: a source dropped on a wall canvas, a window drawn for the
// selected source, a double click in a source list, an input thumbnail dragged onto the
// wall. Decides whether the window under the point is re-sourced or a new window is made,
// which controller input carries a source that is not an input of its own (a screen-capture
// client, a decoder or meeting source, a matrix input, through the cascade of a second-level
// matrix), asks the operator to free an input when all are busy, and sends the switches and
// then the window command with its operation-log record.
//
// A switch that does not succeed ends the drop: no window is made or changed for a source
// that never reached an input.

#include "foundation/settings/com_type.h"
#include "main/wallops/input_freeing.h"
#include "wall/wall_owner.h"

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

class ChannelData;
class WallOperations;
class WndMgr;
struct SelectedChannelInfo;

class SourceDrop {
public:
    explicit SourceDrop(WallOperations& ops) : ops_(ops) {}

    // Retries after the operator freed an input stop after this many rounds.
    static constexpr int kMaxFreeRounds = 32;

    // The canvas's drop report.
    void onWndDragDrop(WndMgr& canvas, const DropSourceInfo& source, const WndHitInfo& hit);

    // Creates or re-sources a window for the source selected in the custom source tree or
    // the controller input trees. `wnd` is a drawn window (switchSelected false) or none
    // (a double click in the custom source list: switchSelected true, the current cell or
    // the selected window). True when handled (the window was opened or moved).
    bool doWndCreateOrSwitch(int group, WndObj* wnd, bool switchSelected);

    // A double click in the custom source list. On a canvas in channel mode or with a monitor
    // selected only a matrix input can go: it is switched onto the target, other sources are
    // refused with a message. Otherwise as doWndCreateOrSwitch on the current group with the
    // current cell or the selected window. True when something was switched or sent.
    bool activateCustomSource();

    // A double click on an input of the controller input trees: the current cell gets a new
    // window, else the selected window is switched. Placeholders and inputs without a type
    // are no source.
    bool putSelectedChannelOnWall(const SelectedChannelInfo& selection);

    // An input thumbnail dropped at a client point of the current canvas: a window under the
    // point gets the input, a screen gets a new window. No operation-log record.
    bool dropThumbnail(QPoint clientPoint, const ChannelData& input);

    // A matrix input onto a wall window: routed to the output feeding the window's input, or
    // to a free controller input that then becomes the window's source (the window is moved
    // on the controller). True when something was switched.
    bool switchMatrixIntoWnd(int group, WndObj& wnd, ComType kind, int input);

private:
    struct Drop;

    // Runs `attempt` until it is done. An attempt that finds no free input returns the
    // windows that could give up theirs; the operator is asked to free one and it runs
    // again, until the operator frees nothing or kMaxFreeRounds have passed.
    void retryWithFreedInput(const std::function<std::optional<InputPickList>()>& attempt);

    bool isNewWnd(Drop& d) const;
    // The end of doWndCreateOrSwitch once the source is (or is not) on the window: a window
    // made for it goes again when it is not, else the controller opens or moves it.
    bool finishCreateOrSwitch(int group, WndMgr& canvas, WndObj* wnd, bool created,
                              bool switchSelected, bool handled);
    // The input shown by a window; none for no window or a placeholder.
    // The window's input is fed by a stream media server (a decoder source dropped on it
    // opens there).
    bool streamFed(const WndObj* wnd) const;
    ChannelData* inputOf(const WndObj* wnd, bool usePane) const;
    bool createOrMoveChannelWnd(Drop& d, const QString& caption, int channel, int subChannel,
                                SignalType type);
    void showSwitched(WndMgr& canvas, WndObj& wnd);

    void dropVNC(Drop& d);
    void dropDecSource(Drop& d);
    void dropMeetingSource(Drop& d);
    void dropMatrix(Drop& d);

    // While `kind` is a second-level matrix: route the input over a cascade link to the
    // first-level matrix (asking to free a link when none is free); false when it stops.
    bool cascadeToFirstLevel(ComType& kind, int& input);
    // Finds an input for a matrix input (asking to free one when all are busy) and routes
    // the matrix input to its port; the input, or none when it stops.
    ChannelData* routeToFreeInput(WndMgr& canvas, ComType kind, int input, const Rect& target);
    // The matrix output port wired to an input; 0 when it has none.
    int matrixPortOf(const ChannelData& entry) const;

    // The branches of doWndCreateOrSwitch for the custom source tree's leaves.
    bool switchControllerLeaf(WndMgr& canvas, WndObj* wnd, int channel, int subChannel);
    bool switchMatrixLeaf(WndMgr& canvas, WndObj* wnd, bool switchSelected, ComType kind,
                          int input);
    // `done` gets whether the window now shows the source or client; a card may answer
    // after these return (a controller input's answer comes at once).
    void switchVNCLeaf(WndMgr& canvas, WndObj* wnd, bool switchSelected, const QString& id,
                       std::function<void(bool)> done);
    void switchDecSourceLeaf(WndMgr& canvas, WndObj* wnd, const QString& id,
                             std::function<void(bool)> done);
    bool switchFromInputTrees(WndMgr& canvas, WndObj* wnd);

    WallOperations& ops_;
    // Drops finished later check it: the operations may go first.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace vx
