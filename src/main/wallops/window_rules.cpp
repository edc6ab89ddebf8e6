/*
 * Holds the small decisions behind opening and changing wall windows: which group and window
 * number to use, which sizes are acceptable, where a new window goes and how it is coloured. The
 * functions work from their arguments alone and neither send anything nor change a window, so
 * callers apply the results themselves. The one lasting effect is the registration of the message
 * texts, which happens when the first of them is asked for.
 */
#include "main/wallops/window_rules.h"

#include "foundation/delphi/format_text.h"
#include "foundation/delphi/rounding.h"
#include "foundation/lang/lang_mgr.h"
#include "wall/wall_colors.h"
#include "wall/wall_geometry.h"
#include "wall/wall_model.h"

#include <algorithm>

namespace vx {
namespace {

constexpr RegisteredText kWindowRuleTexts[] = {
    {"SWndIdTaken", u"窗口 %d 已在屏幕上，不能再打开同一编号的窗口。"},
    {"SInputNeedsTarget", u"请先在屏幕墙上选择一个窗口或一块空屏幕，再双击输入。"},
    {"SInputNoSignal", u"“%s”没有可显示的信号。"},
    {"SNetGroundNeedsCell", u"网络背景只能在一块空屏幕上打开，不能切换到窗口中。"},
};

QString windowRuleText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kWindowRuleTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

std::span<const RegisteredText> windowRuleTexts() {
    return kWindowRuleTexts;
}

QString wndIdTakenText(int wndId) {
    return delphiFormat(windowRuleText("SWndIdTaken"), {wndId});
}

QString inputNeedsTargetText() {
    return windowRuleText("SInputNeedsTarget");
}

QString inputNoSignalText(const QString& caption) {
    return delphiFormat(windowRuleText("SInputNoSignal"), {caption});
}

QString netGroundNeedsCellText() {
    return windowRuleText("SNetGroundNeedsCell");
}

int currentWallGroup(bool hasGroups, int tabIndex) {
    // Tab 5 gives group 3 and tab -1 gives group 0; without groups the tab is ignored.
    return hasGroups ? std::clamp(tabIndex, 0, 3) : 0;
}

// The meaning of `value` depends on the source: a finished window number, an offset from
// kScreenWndIdBase, or a remote wish. A remote 7 stays 7, while 0 or less takes freeId. No branch
// checks whether the number is already in use.
int chooseWndId(WndIdSource source, int value, int freeId) {
    switch (source) {
        case WndIdSource::ChannelMode:
        case WndIdSource::NewWndAction:
            return value;
        case WndIdSource::ScreenWindow:
            return kScreenWndIdBase + value;
        case WndIdSource::Remote:
            return value > 0 ? value : freeId;
        case WndIdSource::Free:
            break;
    }
    return freeId;
}

bool isNewWndDrop(bool alwaysCreateNewWnd, bool ctrlHeld, bool windowUnderPoint) {
    // False only when a window lies under the point, Ctrl is not held and the always-create choice
    // is off.
    return alwaysCreateNewWnd || ctrlHeld || !windowUnderPoint;
}

bool isTooSmallDrawn(const Rect& r) {
    // One short side is enough to refuse the rectangle; a side exactly at its minimum passes.
    return r.width() < kMinDrawnWidth || r.height() < kMinDrawnHeight;
}

bool isSendableRect(const Rect& r) {
    // Also refuses rectangles whose edges are swapped, since their width or height is negative.
    return r.width() > 0 && r.height() > 0;
}

QPoint newWndOrigin(unsigned randomX, unsigned randomY) {
    // The remainder is taken while the number is still unsigned, so the offset cannot turn
    // negative. Each coordinate lies between kNewWndOffset and kNewWndOffset + kNewWndSpread - 1.
    return {kNewWndOffset + int(randomX % kNewWndSpread),
            kNewWndOffset + int(randomY % kNewWndSpread)};
}

QSize numberedNewWndSize(int combWidth, int combHeight) {
    // Each side is rounded on its own: 1920 x 1080 gives 1536 x 864.
    return {int(delphiRound(0.8 * combWidth)), int(delphiRound(0.8 * combHeight))};
}

std::optional<Rect> screenWindowRect(const WallModel& model, int screenNo, bool fullWall) {
    const WallShape& s = model.shape;
    // Screens count from 1. The column test also protects the division below, and the range test
    // comes before the full-wall case, so a bad screen number gives no rectangle there either.
    if (screenNo <= 0 || s.colCount <= 0 || screenNo > s.colCount * s.rowCount)
        return std::nullopt;
    if (fullWall)
        return Rect(0, 0, s.fullWidth, s.fullHeight);
    // Screens run row by row: with 4 columns, screen 6 has index 5 and so lies at row 1, column 1,
    // both counted from 0.
    const int row = (screenNo - 1) / s.colCount;
    const int col = (screenNo - 1) % s.colCount;
    return WallGeometry(model).getScreenRect(row, col);
}

WindowPlacement windowPlacement(const WndObj& wnd) {
    WindowPlacement p;
    p.wndId = wnd.wndId;
    p.channel = wnd.channel;
    p.subChannel = wnd.subChannel;
    p.wndRect = wnd.wndRect;
    // The crop rectangle is copied whether or not it is valid, so a reader has to look at subValid
    // first.
    p.subValid = wnd.subValid;
    p.subRect = wnd.subRect;
    return p;
}

// The group comes from the caller, and the rectangle's edges are turned into a position and a
// size.
oplog::WindowLogValues windowLogValues(int deviceGroup, const WndObj& wnd) {
    oplog::WindowLogValues v;
    v.group = deviceGroup;
    v.wndId = wnd.wndId;
    v.caption = wnd.caption;
    v.channel = wnd.channel;
    v.subChannel = wnd.subChannel;
    v.left = wnd.wndRect.left;
    v.top = wnd.wndRect.top;
    v.width = wnd.wndRect.width();
    v.height = wnd.wndRect.height();
    return v;
}

TColor wndTypeColor(SignalType type) {
    // The start value never reaches hslToColor: each case sets a hue and the default returns grey.
    double hue = -1;
    switch (type) {
        case SignalType::VGA:
            hue = 0.15;
            break;
        case SignalType::DVI:
            hue = 0.85;
            break;
        case SignalType::VIDEO:
            hue = 0.32;
            break;
        case SignalType::HDMI:
            hue = 0.75;
            break;
        case SignalType::SDI:
            hue = 0.62;
            break;
        case SignalType::sVideo4:
        case SignalType::sVideo8:
        case SignalType::VIDEO8:
            hue = 0.45;
            break;
        default:
            return 0x808080;
    }
    // Saturation and lightness are the same for every type, so the hue alone tells the types
    // apart; the three cases that share 0.45 look alike.
    return hslToColor(hue, 0.6, 0.65);
}

}  // namespace vx
