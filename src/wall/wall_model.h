#pragma once
// Everything one wall canvas shows and remembers, without any widget: the wall's shape, the
// display options, the view (zoom and scroll), the windows, LED screens and small-screen
// groups, and the selection. Geometry, layout, hit testing and painting read and change it
// through the free functions and small classes beside it.

#include "foundation/delphi/color.h"
#include "wall/wall_items.h"

#include <QPoint>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

// Shape of a grid wall (set through setupWall; FullWidth/FullHeight also on an LED wall).
struct WallShape {
    int rowCount = 2;
    int colCount = 2;
    int combWidth = 800;  // one screen in wall units
    int combHeight = 600;
    int combSpcW = 0;  // gap between screens; negative = overlap
    int combSpcH = 0;
    int subRowCount = 2;  // cells per screen (LED wall: per LED screen)
    int subColCount = 2;
    int fullWidth = 1600;  // the last column/row reaches the full size
    int fullHeight = 1200;
    bool fullMode = false;  // one outline, no screen lines or cell numbers
    bool bottomMonitor = false;
    int bottomMonitorCount = 0;  // screens present in the bottom row

    int pitchX() const { return combWidth + combSpcW; }
    int pitchY() const { return combHeight + combSpcH; }
    int gridWidth() const { return colCount * pitchX() - combSpcW; }
    int gridHeight() const { return rowCount * pitchY() - combSpcH; }
};

// Display and behaviour switches the owner sets.
struct WallOptions {
    bool locked = false;    // no window can be moved, resized or closed with the mouse
    bool viewMode = false;  // every hit test answers htNone
    int foreAlpha = 80;     // percent of the picture over the background picture
    bool cellTitleStayOnTop = false;
    bool smallScrDesignMode = false;
    bool ledDesignMode = false;
    bool touchMode = false;
    bool showWndInfo = true;
    bool autoSnapScreen = true;
    bool autoSnapWnd = true;
    int autoSnapSize = 5;  // client pixels
    TColor desktopColor = 0xE9C0A1;
    TColor screenBackColor = 0xA67000;
    bool showShadow = true;
    bool mainScrVisible = true;
    bool channelMode = false;
    // A window's caption offers its close button (not to a user who may not close windows).
    bool closeButton = true;
    int group = 0;  // the owner's wall group; not used by the canvas
};

// Sizes that follow the screen's pixels per inch.
struct CaptionMetrics {
    int captionHeight = 17;
    int buttonWidth = 14;
    int buttonHeight = 12;
    static CaptionMetrics forPpi(double ppi);
};

// Zoom, scroll offsets and what the control contributes to the view.
struct Viewport {
    double dispRate = 0.3;  // client pixels per wall unit, 0.05..1.0
    int logicLeft = 0;      // scroll offsets in client pixels
    int logicTop = 0;
    int controlWidth = 0;
    int controlHeight = 0;
    bool hBarVisible = false;
    bool vBarVisible = false;
    int hBarHeight = 16;  // thickness of the horizontal scroll bar
    int vBarWidth = 16;   // thickness of the vertical scroll bar
};

inline constexpr double kMinDispRate = 0.05;
inline constexpr double kMaxDispRate = 1.0;

using LEDList = std::vector<std::unique_ptr<LEDScreen>>;

class WallModel {
public:
    WallModel();
    WallModel(const WallModel&) = delete;
    WallModel& operator=(const WallModel&) = delete;

    WallShape shape;
    WallOptions options;
    Viewport view;
    CaptionMetrics metrics;

    bool ledWallMode = false;
    Rect ledBounds;  // union of the LED screens; its left and top are the LED origin

    // Snap guides, in insertion order without duplicates.
    std::vector<int> gridGuidesX, gridGuidesY;
    std::vector<int> ledGuidesX, ledGuidesY;

    bool smallScrVisible = false;

    // Selection: a window, small screen or LED screen; the design modes' multi-selection.
    VXObj* selected = nullptr;
    std::vector<VXObj*> multiSelection;
    Rect cellRange = kNullRect;  // columns and rows
    int cellRangeKind = 0;       // 0 wall cells, 1 small screens, 2 LED screens
    int cellRangeGroup = 0;      // small-screen group when the kind is 1
    QPoint currentCell{-1, -1};  // column, row

    // Windows, bottom layer first.
    const WndList& wnds() const { return wnds_; }
    WndObj* addWnd();  // smallest free id, on top
    // With the id given (the caller knows it is free), on top: nothing is searched.
    WndObj* addWnd(int wndId);
    int getFreeWndId() const;
    int getWndCount() const { return static_cast<int>(wnds_.size()); }
    WndObj* getWnd(int index) const { return wnds_.at(static_cast<std::size_t>(index)).get(); }
    WndObj* findWnd(int wndId) const;
    int indexOfWnd(int wndId) const;
    int indexOf(const WndObj* wnd) const;
    WndObj* topWnd() const { return wnds_.empty() ? nullptr : wnds_.back().get(); }
    // Frees the window; every reference the model holds to it is dropped first.
    void removeWnd(int index);
    void clearWnds();
    // Moves a window to another list position (its layer - 1).
    void moveWnd(int from, int to);

    // LED screens.
    LEDList& leds() { return leds_; }
    const LEDList& leds() const { return leds_; }
    LEDScreen* addLEDScreen();
    void clearLEDScreens();
    void deleteLEDScreen(int index);  // ignored when out of range
    int getLEDCount() const { return static_cast<int>(leds_.size()); }
    LEDScreen* getLEDScreen(int index) const {
        return leds_.at(static_cast<std::size_t>(index)).get();
    }
    int indexOfLED(const LEDScreen* screen) const;

    // Small-screen groups 0..5; an index outside that range gives none, 0 or false.
    SmallScrGroup* getSmallScrGroup(int group) const;
    int getSmallScrCount(int group) const;
    SmallScr* getSmallScr(int group, int index) const;
    SmallScr* findSmallScr(int group, int row, int col) const;
    bool isSmallScrGroupActive(int group) const;
    bool anySmallScrGroupActive() const;
    // Replace a group or only its screens; references to the freed screens are dropped first.
    void replaceSmallScrGroup(int group, std::unique_ptr<SmallScrGroup> replacement);
    void replaceSmallScrs(int group, SmallScrList screens);

    // Screen enabled flags of the grid (outside the grid: false / ignored).
    bool isScreenEnabled(int col, int row) const;
    void setScreenEnabled(int col, int row, bool enabled);
    void resetScreenEnabled();  // all present screens enabled

    bool isInMultiSelection(const VXObj* obj) const;

    // Called with every item just before it is freed, after the model dropped its own
    // references, so that holders elsewhere (interaction state) can drop theirs.
    std::function<void(const VXObj*)> onItemFreed;

private:
    void forget(const VXObj* obj);

    WndList wnds_;
    LEDList leds_;
    std::array<std::unique_ptr<SmallScrGroup>, kSmallScrGroupCount> groups_;
    std::vector<bool> screenEnabled_;
};

}  // namespace vx
