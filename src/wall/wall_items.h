#pragma once
// The objects a wall canvas shows: wall windows, LED screens of an LED wall, and small
// screens (monitors) in six groups around the wall. Rectangles are in wall coordinates unless
// said otherwise.

#include "foundation/delphi/color.h"
#include "wall/signal_type.h"
#include "wall/wall_types.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

// Base of the canvas items, so that the selection can hold any of them.
class VXObj {
public:
    virtual ~VXObj() = default;
};

class WndObj;
using WndList = std::vector<std::unique_ptr<WndObj>>;

// One wall window. Its position in the owning list is its layer (1 = bottom).
class WndObj : public VXObj {
public:
    explicit WndObj(const WndList* owner = nullptr) : ownerList(owner) {}

    // List index in the owning list, -1 when it is in none.
    int getIndex() const;
    int getLayer() const { return getIndex() + 1; }

    const WndList* ownerList = nullptr;
    Rect restoreRect;    // before the last fit, maximize, move or resize; all zero = none
    Rect dragStartRect;  // working copy while moved with its window group
    int wndId = 0;
    std::uint8_t wndGroup = 0;  // 0 none, 1..4
    std::uint8_t channel = 0;
    std::uint8_t subChannel = 0;
    SignalType wndType = SignalType::NoType;
    Rect wndRect;
    QString caption;
    bool subValid = false;  // owner data: a crop of the source is shown
    Rect subRect;           // owner data: the crop
    bool showCaption = true;
    bool locked = false;  // position locked
    TColor color = colors::clNone;
    WndMode mode = WndMode::wmSingle;
    int activeSub = 0;       // 1-based pane last clicked, 0 none
    std::uint8_t ratio = 0;  // 0 free, 1 4:3, 2 16:9, 3 16:10, 4 keep proportions
    // The controller did not confirm the window as the canvas shows it (its opening, move or
    // layer was sent but never answered): the wall may differ. Drawn marked.
    bool unconfirmed = false;
    // Where the controller last reported or confirmed the window (read back from it, or its
    // opening, move or size answered); none for a window it never took.
    std::optional<Rect> heldRect;
};

// One LED screen of an LED wall (wall coordinates before the LED origin is taken off).
class LEDScreen : public VXObj {
public:
    int number = 0;
    int ownerValue1 = 0;
    int ownerValue2 = 0;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

inline constexpr int kSmallScrGroupCount = 6;
// Prefixes of the six groups: left, right, top, bottom, then two freely placed groups.
inline constexpr std::array<const char*, kSmallScrGroupCount> smallScrGroupPrefixes{
    "L.", "R.", "T.", "B.", "U.", "C."};
constexpr bool isValidSmallScrGroup(int group) {
    return group >= 0 && group < kSmallScrGroupCount;
}
// Groups 4 and 5 are placed freely and named by column alone.
constexpr bool isFreeSmallScrGroup(int group) {
    return group == 4 || group == 5;
}

// One small screen (monitor) beside the wall.
class SmallScr : public VXObj {
public:
    // "L.1-2": prefix, column + 1, row + 1; free groups "U.3": prefix and column + 1.
    QString getName() const;
    bool isNumbered() const { return isFreeSmallScrGroup(scrGroup); }

    int col = 0;
    int row = 0;
    std::uint8_t scrGroup = 0;
    Rect scrRect = kNullRect;  // cached client rectangle; none while the group is inactive
    TColor chlColor = colors::clDefault;
    TColor backColor = colors::clDefault;
    int outPort = 0;
    std::uint8_t scrType = 1;
    Rect freeRect = kNullRect;  // position of a free screen; none = not placed
    QString title;
    int subNo = 0;
    int inputNo = 0;
    TColor titleColor = colors::clDefault;
    QString note;
};

using SmallScrList = std::vector<std::unique_ptr<SmallScr>>;

class SmallScrGroup {
public:
    SmallScrList items;  // row by row
    double dispRate = 1.0;
    int rowCount = 0;
    int colCount = 0;
    bool active = false;
    int cellWidth = 1024;  // with cellHeight: the aspect of the group's cells
    int cellHeight = 768;
    bool useConn = false;  // owner data
};

// Result of a hit test.
struct WndHitInfo {
    WndHitType hitType = WndHitType::htNone;
    bool inCell = false;
    int row = -1;
    int col = -1;  // column, or list index of the LED screen hit
    WndObj* wnd = nullptr;
    int subWnd = 0;  // 1-based pane, 0 none
    SmallScr* smallScr = nullptr;
    LEDScreen* ledScreen = nullptr;
    std::uint8_t button = 0;  // caption button 0..3
    std::uint8_t edge = 0;    // 0 left, 1 top-left, 2 top, ... 7 bottom-left
};

}  // namespace vx
