// Model objects, names, colours and list handling of the wall canvas.

#include "wall/wall_model.h"
#include "wall/signal_type.h"
#include "wall/wall_colors.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Checks the data behind the canvas by value, without painting: names, colours, and the lists of
// windows, LED screens and small screens. The model tests each start from an empty WallModel, fill
// it through its add or replace calls and read back ids, indices and references. The colour tests
// call free functions directly. The last test builds a whole WndMgr to read its starting values.
TEST(SignalTypeTest, NamesIncludingSharedOnes) {
    const struct {
        SignalType type;
        const char* name;
    } cases[] = {
        {SignalType::NoType, "NoType"},   {SignalType::NETGround, "NETGround"},
        {SignalType::sVideo4, "mVIDEO"},  {SignalType::sVideo8, "mVIDEO"},
        {SignalType::VIDEO8, "mVIDEO"},   {SignalType::DPII, "DP"},
        {SignalType::CVBS8, "CVBS"},      {SignalType::CVBS16, "CVBS"},
        {SignalType::IPCVBS16, "IPCVBS"}, {SignalType::AVCN, "AVCN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(signalTypeName(c.type), QString::fromLatin1(c.name)) << int(c.type);
    // Pinning the number as well as the names catches an enumerator inserted or removed before
    // this one, which would shift it.
    EXPECT_EQ(int(SignalType::IPCVBS16), 34);
    EXPECT_TRUE(signalTypeName(static_cast<SignalType>(35)).isEmpty());
}

TEST(WallModelTest, FreeWindowIdFillsTheFirstGap) {
    WallModel m;
    EXPECT_EQ(m.getFreeWndId(), 1);
    // addWnd() already gives an id, which is overwritten here to leave 3 unused: the windows end
    // up as 1, 2, 4 at indices 0, 1, 2.
    for (int id : {1, 2, 4})
        m.addWnd()->wndId = id;
    EXPECT_EQ(m.getFreeWndId(), 3);
    EXPECT_EQ(m.addWnd()->wndId, 3);
    // The new window is fourth in the list although its id is 3, so the layer counts positions
    // from 1 and does not follow ids.
    EXPECT_EQ(m.getWnd(3)->getLayer(), 4);
    EXPECT_EQ(m.indexOfWnd(4), 2);
    EXPECT_EQ(m.indexOfWnd(9), -1);
}

TEST(WallModelTest, NewWindowDefaults) {
    WallModel m;
    const WndObj* w = m.addWnd();
    EXPECT_TRUE(w->showCaption);
    EXPECT_EQ(w->color, colors::clNone);
    EXPECT_EQ(w->wndRect, Rect());
    EXPECT_EQ(w->restoreRect, Rect());
    EXPECT_EQ(w->ratio, 0);
    EXPECT_EQ(w->getIndex(), 0);
}

TEST(WallModelTest, RemovingAnItemDropsEveryReferenceFirst) {
    WallModel m;
    std::vector<const VXObj*> freed;
    m.onItemFreed = [&](const VXObj* o) {
        // Checked inside the callback because the order matters: the reference must be gone before
        // the item is reported as freed.
        EXPECT_NE(m.selected, o);
        freed.push_back(o);
    };
    WndObj* w = m.addWnd();
    LEDScreen* e = m.addLEDScreen();
    m.selected = w;
    m.multiSelection = {e};
    m.removeWnd(0);
    EXPECT_EQ(m.selected, nullptr);
    m.deleteLEDScreen(0);
    EXPECT_TRUE(m.multiSelection.empty());
    EXPECT_EQ(freed.size(), 2u);
}

TEST(WallModelTest, DeleteLEDScreenIgnoresIndicesOutOfRange) {
    WallModel m;
    m.addLEDScreen();
    for (int index : {-1, 1, 100})
        m.deleteLEDScreen(index);
    EXPECT_EQ(m.getLEDCount(), 1);
}

TEST(WallModelTest, SmallScreenGroupIndicesAreChecked) {
    WallModel m;
    // Groups run from 0 to 5; 6 is the first past the end and 255 the largest value the eight-bit
    // scrGroup can hold.
    for (int g : {-1, 6, 255}) {
        EXPECT_EQ(m.getSmallScrGroup(g), nullptr);
        EXPECT_EQ(m.getSmallScrCount(g), 0);
        EXPECT_EQ(m.getSmallScr(g, 0), nullptr);
        EXPECT_EQ(m.findSmallScr(g, 0, 0), nullptr);
        EXPECT_FALSE(m.isSmallScrGroupActive(g));
    }
    EXPECT_EQ(m.getSmallScr(0, 0), nullptr);  // valid group, no screen
}

TEST(WallModelTest, ActiveGroupWithoutScreensCountsAsInactive) {
    WallModel m;
    m.getSmallScrGroup(2)->active = true;
    // The flag alone is not enough: the same group turns active below once it owns a screen.
    EXPECT_FALSE(m.isSmallScrGroupActive(2));
    EXPECT_FALSE(m.anySmallScrGroupActive());
    auto s = std::make_unique<SmallScr>();
    s->scrGroup = 2;
    SmallScrList list;
    list.push_back(std::move(s));
    m.replaceSmallScrs(2, std::move(list));
    EXPECT_TRUE(m.isSmallScrGroupActive(2));
}

TEST(SmallScrTest, Names) {
    const struct {
        int group, col, row;
        const char* name;
    } cases[] = {
        {1, 2, 0, "R.3-1"}, {0, 0, 1, "L.1-2"}, {3, 4, 2, "B.5-3"},
        {4, 2, 0, "U.3"},   {5, 0, 7, "C.1"},
    };
    // Groups 0 to 3 are named by column and row, each counted from 1; groups 4 and 5 by the column
    // alone, so column 0 in row 7 gives C.1.
    for (const auto& c : cases) {
        SmallScr s;
        s.scrGroup = static_cast<std::uint8_t>(c.group);
        s.col = c.col;
        s.row = c.row;
        EXPECT_EQ(s.getName(), QString::fromLatin1(c.name));
        EXPECT_EQ(s.isNumbered(), c.group >= 4);
    }
}

TEST(WallColorsTest, WindowColoursRepeatEveryEightIds) {
    EXPECT_EQ(wndColor(1), wndColor(9));
    EXPECT_NE(wndColor(1), wndColor(2));
    // Hue 0 at saturation 0.6 and lightness 0.65: red 219, green and blue 112.
    EXPECT_EQ(wndColor(0), rgb(219, 112, 112));
    EXPECT_EQ(wndColor(8), wndColor(0));
    // A negative id keeps its sign in the remainder; the hue wraps round.
    EXPECT_EQ(wndColor(-1), wndColor(7));
}

TEST(WallColorsTest, HslGreyAndPrimaries) {
    EXPECT_EQ(hslToColor(0.3, 0.0, 0.5), rgb(128, 128, 128));  // 127.5 rounds to even
    EXPECT_EQ(hslToColor(0.0, 1.0, 0.5), rgb(255, 0, 0));
    EXPECT_EQ(hslToColor(1.0 / 3.0, 1.0, 0.5), rgb(0, 255, 0));
    EXPECT_EQ(hslToColor(2.0 / 3.0, 1.0, 0.5), rgb(0, 0, 255));
}

TEST(WallColorsTest, ColourTextOrDefault) {
    EXPECT_EQ(strToColorDef(QStringLiteral("clRed")), colors::clRed);
    // The hexadecimal digits run blue, green, red, so FF in the highest of the three bytes is
    // blue.
    EXPECT_EQ(strToColorDef(QStringLiteral("$00FF0000")), colors::clBlue);
    EXPECT_EQ(strToColorDef(QStringLiteral("blue-ish")), colors::clDefault);
    EXPECT_EQ(strToColorDef(QString()), colors::clDefault);
}

TEST(WndMgrModelTest, NewCanvasDefaults) {
    WndMgr c;
    EXPECT_EQ(c.fullWidth(), 1600);
    EXPECT_EQ(c.fullHeight(), 1200);
    EXPECT_EQ(c.rowCount(), 2);
    EXPECT_DOUBLE_EQ(c.dispRate(), 0.3);
    EXPECT_EQ(c.foreAlpha(), 80);
    EXPECT_TRUE(c.isCellRangeEmpty());
    EXPECT_FALSE(c.smallScrVisible());
    EXPECT_FALSE(c.hasCurrentCell());
    // The painter tests repeat these two colours as kDesktop and kBack, so a changed default must
    // be changed there too.
    EXPECT_EQ(c.desktopColor(), 0xE9C0A1);
    EXPECT_EQ(c.screenBackColor(), 0xA67000);
}

}  // namespace
}  // namespace vx
