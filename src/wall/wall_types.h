#pragma once
// Small enumerations and value types of the wall canvas.

#include "foundation/delphi/rect.h"

#include <cstdint>

namespace vx {

// The rectangle that means "none" wherever a rectangle may be absent.
inline constexpr Rect kNullRect{-1, -1, -1, -1};
inline constexpr Rect nullRect() {
    return kNullRect;
}
inline constexpr bool isNullRect(const Rect& r) {
    return r == kNullRect;
}
inline constexpr bool rectEquals(const Rect& a, const Rect& b) {
    return a == b;
}

// What is being dragged onto a canvas.
enum class DropSourceType : std::uint8_t {
    stNone,        // nothing the canvas accepts
    stController,  // an input channel (or sub-channel) of the wall controller
    stMatrix,      // an input of a matrix switcher (the drop's link kind tells which)
    stVNC,         // a network screen-capture client
    stDecSource,   // a decoder video source
    stRDVSource,   // a video-meeting source
};

// Split mode of a window's picture; panes are numbered from 1 row by row.
enum class WndMode : std::uint8_t { wmSingle, wmSub4, wmTwo, wmSub9, wmSub16, wmSingleCycle };

struct PaneGrid {
    int rows = 0;  // 0: the window is not split
    int cols = 0;
};
// Rows and columns of panes; {0, 0} for the unsplit modes.
constexpr PaneGrid paneGrid(WndMode mode) {
    switch (mode) {
        case WndMode::wmSub4:
            return {2, 2};
        case WndMode::wmTwo:
            return {2, 1};
        case WndMode::wmSub9:
            return {3, 3};
        case WndMode::wmSub16:
            return {4, 4};
        default:
            return {0, 0};
    }
}

// What a client point lies on.
enum class WndHitType : std::uint8_t {
    htNone,      // nothing
    htScreen,    // the wall outside any window
    htCell,      // a screen in channel mode, or an LED screen
    htCell2,     // a screen the owner reports in channel mode
    htButton,    // a caption button of a window
    htResize,    // a resize edge or corner of a window
    htCaption,   // a window's caption bar (touch mode: its upper half)
    htClient,    // the rest of a window
    htSmallScr,  // a small screen
};

// The canvas's interaction state machine.
enum class InteractionState : std::uint8_t {
    isIdle,
    isResizing,
    isMoving,
    isButtonDown,
    isCreatePending,
    isCreating,
    isCellRangeDrag,
    isSmallScrRangeDrag,
    isSmallScrBand,
    isSmallScrMove,
    isLEDBand,
    isLEDMove,
};

// Dashed borders asked for by the owner on the left, top, right and bottom side.
struct BorderFlags {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    constexpr bool any() const { return left || top || right || bottom; }
};

// The modifier keys that change hit testing and snapping (Ctrl looks through windows; Ctrl
// or Alt turns snapping off).
struct KeyMods {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// Caption button kinds, left to right.
enum WndButton : int {
    kButtonFitCells = 0,
    kButtonMaximize = 1,
    kButtonRestore = 2,
    kButtonClose = 3
};

}  // namespace vx
