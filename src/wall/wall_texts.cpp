/*
 * Fetches the canvas's texts by name through one shared table and fills a window's numbers into
 * their markers.
 */
#include "wall/wall_texts.h"

#include "foundation/delphi/rect.h"

#include <mutex>

namespace vx {
namespace {

// The functions below use these names as plain strings, so rename both together.
constexpr TranslatedText kWallTexts[] = {
    {"SWndInfoId", u"窗口标识: %1", "Window: %1"},
    {"SWndInfoOrder", u"叠放序号: %1", "Stacking order: %1"},
    {"SWndInfoPos", u"窗口位置: (%1, %2)", "Position: (%1, %2)"},
    {"SWndInfoSize", u"窗口大小: (%1 x %2)", "Size: (%1 x %2)"},
    {"SWndUnconfirmedMark", u"[未确认]", "[Not confirmed]"},
};

std::once_flag gWallTextsRegistered;

QString wallText(const char* name) {
    return tableText(kWallTexts, gWallTextsRegistered, name);
}

}  // namespace

std::span<const TranslatedText> wallTexts() {
    return kWallTexts;
}

QStringList windowInfoLines(int wndId, int order, const Rect& rect) {
    // Each arg() fills the lowest-numbered marker left, so left goes to %1 and top to %2 even if a
    // translation swaps them.
    return {wallText("SWndInfoId").arg(wndId), wallText("SWndInfoOrder").arg(order),
            wallText("SWndInfoPos").arg(rect.left).arg(rect.top),
            wallText("SWndInfoSize").arg(rect.width()).arg(rect.height())};
}

QString unconfirmedWindowMark() {
    return wallText("SWndUnconfirmedMark");
}

}  // namespace vx
