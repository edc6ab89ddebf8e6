// The painted picture: pixel probes of fills, blends, highlights and shadows.

#include "wall/wall_painter.h"
#include "foundation/ini/ini_file.h"
#include "wall/paint_effects.h"
#include "wall/wall_colors.h"
#include "wall_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::CanvasFixture;

// Renders the canvas to an image and compares single pixels with colours worked out beside the
// test. px() turns a pixel into a TColor, with red in the low byte, while blend() and greyOf()
// repeat the painter's integer arithmetic so that results match exactly. Probe points given in
// wall units pass through at() to become client pixels. Tests change windows, canvas settings or
// scripted owner answers and then render again. The last tests call the font and pixel functions
// directly or outline an LED wall.
TColor px(const QImage& img, QPoint p) {
    const QColor c = img.pixelColor(p);
    return rgb(c.red(), c.green(), c.blue());
}

// Weights each channel by (256 - a) and a, then divides by 256 and drops the fraction. Red of
// 0xECAD6F over kBack at 180: (76 x 0 + 180 x 111) >> 8 = 78.
TColor blend(TColor under, TColor over, int a) {
    auto ch = [&](int shift) {
        return (((256 - a) * ((under >> shift) & 0xFF) + a * ((over >> shift) & 0xFF)) >> 8);
    };
    return rgb(ch(0), ch(8), ch(16));
}

// Takes half of green and a quarter of red and blue, keeps a quarter of the sum and sets bit 0x40,
// so the grey lies between 64 and 127. For kBack: 41 + 56 + 0 = 97, 97 >> 2 = 24, 24 | 0x40 = 88.
TColor greyOf(TColor c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    const int v = ((b / 4 + g / 2 + r / 4) >> 2) | 0x40;
    return rgb(v, v, v);
}

struct PaintFixture : CanvasFixture, ::testing::Test {
    PaintFixture() { canvas.setShowWndInfo(false); }
    QImage render() { return canvas.renderToImage(); }
    static constexpr TColor kBack = 0xA67000;
    static constexpr TColor kDesktop = 0xE9C0A1;
};

TEST_F(PaintFixture, DesktopWallAndShadow) {
    const QImage img = render();
    EXPECT_EQ(img.size(), QSize(1000, 800));  // no scroll bars
    EXPECT_EQ(px(img, QPoint(3, 3)), kDesktop);
    EXPECT_EQ(px(img, at(200, 150)), kBack);
    EXPECT_EQ(px(img, at(1100, 1000)), kBack);
    // Screen lines are black; the first shadow row below the wall is 98 dark.
    EXPECT_EQ(px(img, at(800, 150)), colors::clBlack);
    // The bottom edge is converted first and then moved by one client pixel; one wall unit would
    // be half a pixel at this scale.
    const QPoint below = at(800, 1200) + QPoint(0, 1);
    EXPECT_EQ(px(img, below), blend(kDesktop, colors::clBlack, shadowOpacity(1, 7)));
    canvas.setShowShadow(false);
    EXPECT_EQ(px(render(), below), kDesktop);
}

TEST_F(PaintFixture, WindowFillsLockedBlendAndGroupColour) {
    WndObj* red = addWindow(Rect(100, 100, 700, 500));
    red->color = colors::clRed;
    EXPECT_EQ(px(render(), at(450, 450)), colors::clRed);
    red->locked = true;
    // Locked windows let the screen show through. Red over kBack at weight 85: red 85 x 255 >> 8 =
    // 84, green 171 x 112 >> 8 = 74, blue 171 x 166 >> 8 = 110.
    EXPECT_EQ(px(render(), at(450, 450)), blend(kBack, colors::clRed, 85));

    WndObj* a = addWindow(Rect(900, 100, 1300, 400), 2);
    a->wndId = 5;
    WndObj* b = addWindow(Rect(900, 700, 1300, 1000), 2);
    b->wndId = 3;
    WndObj* lone = addWindow(Rect(100, 700, 500, 1000));
    lone->wndId = 6;
    const QImage img = render();
    // Both members of group 2 take the colour of id 3, the lower of their ids, although the window
    // with id 5 was added first.
    EXPECT_EQ(px(img, at(1100, 300)), wndColor(3));
    EXPECT_EQ(px(img, at(1100, 900)), wndColor(3));
    EXPECT_EQ(px(img, at(300, 900)), wndColor(6));
}

TEST_F(PaintFixture, RefusedWindowIsNotPaintedButStillHit) {
    WndObj* w = addWindow(Rect(100, 100, 700, 500));
    w->color = colors::clRed;
    owner.paintFilter = [](const WndObj&) { return false; };
    EXPECT_EQ(px(render(), at(450, 450)), kBack);
    const QPoint p = at(450, 450);
    EXPECT_EQ(canvas.hitTest(p.x(), p.y(), false).wnd, w);
}

TEST_F(PaintFixture, CaptionColourFollowsSelection) {
    WndObj* w = addWindow(Rect(100, 100, 700, 500));
    const QPoint inCaption = canvas.wallToClient(QPoint(100, 100)) + QPoint(20, 8);
    EXPECT_EQ(px(render(), inCaption), colors::clGray);
    canvas.setSelected(w);
    EXPECT_EQ(px(render(), inCaption), colors::clNavy);
}

// A window the controller did not confirm has a red caption, selected or not.
TEST_F(PaintFixture, AnUnconfirmedWindowsCaptionIsRed) {
    WndObj* w = addWindow(Rect(100, 100, 700, 500));
    w->unconfirmed = true;
    const Rect cap = canvas.geometry().getCaptionRect(*w);
    const QPoint mid((cap.left + cap.right) / 2, (cap.top + cap.bottom) / 2);
    EXPECT_EQ(px(render(), mid), colors::clRed);
    canvas.setSelected(w);
    EXPECT_EQ(px(render(), mid), colors::clMaroon);
    w->unconfirmed = false;
    canvas.redraw();
    EXPECT_EQ(px(render(), mid), colors::clNavy);
}

TEST_F(PaintFixture, CurrentCellHighlightAndGreyedScreen) {
    // The point is x = column, y = row: (1, 0) is the upper right screen, which holds wall point
    // (1000, 150).
    canvas.setCurrentCell(QPoint(1, 0));
    const QImage img = render();
    EXPECT_EQ(px(img, at(1000, 150)), blend(kBack, 0xECAD6F, 180));
    EXPECT_EQ(px(img, at(200, 150)), kBack);
    canvas.clearCurrentCell();
    canvas.setScreenEnabled(1, 1, false);
    EXPECT_EQ(px(render(), at(1100, 1000)), greyOf(kBack));
}

TEST_F(PaintFixture, ForeAlphaBlendsOverABackgroundPicture) {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(toQColor(colors::clLime));
    canvas.setBackground(picture);
    canvas.setForeAlpha(50);
    QImage img = render();
    // Percent becomes a weight out of 256: 50 gives 127 for the wall colour and 129 for the
    // picture. Green of kBack over lime is (127 x 112 + 129 x 255) >> 8 = 184.
    const int b = 50 * 255 / 100;
    auto over = [&](TColor front, TColor back) {
        auto ch = [&](int s) {
            return (b * ((front >> s) & 0xFF) + (256 - b) * ((back >> s) & 0xFF)) >> 8;
        };
        return rgb(ch(0), ch(8), ch(16));
    };
    EXPECT_EQ(px(img, at(200, 150)), over(kBack, colors::clLime));
    EXPECT_EQ(px(img, QPoint(3, 3)), colors::clLime);
    canvas.setForeAlpha(100);
    // Full opacity must bypass the blend: a weight of 255 would turn the blue 166 into 255 x 166
    // >> 8 = 165.
    EXPECT_EQ(px(render(), at(200, 150)), kBack);
    canvas.setBackground(QImage());
    canvas.setForeAlpha(50);
    EXPECT_EQ(px(render(), at(200, 150)), kBack);  // no picture: no blend
}

TEST_F(PaintFixture, GapsAreFilledBlack) {
    WallSetup s;
    s.combSpcW = 40;
    canvas.setupWall(s);
    // The first screen ends at 800 and the gap is 40 wide, so 820 is its middle.
    EXPECT_EQ(px(render(), at(820, 150)), colors::clBlack);
}

TEST_F(PaintFixture, ChannelCellsTakeTheOwnersColour) {
    canvas.setChannelMode(true);
    // color arrives already set to the screen's own colour; a cell the owner leaves alone keeps
    // it, as (0, 0) does here.
    owner.cellPaintFn = [](int row, int col, TColor& color, QString&, BorderFlags&) {
        if (row == 0 && col == 1)
            color = colors::clYellow;
    };
    const QImage img = render();
    EXPECT_EQ(px(img, at(1200, 300)), colors::clYellow);
    EXPECT_EQ(px(img, at(400, 300)), kBack);
}

TEST_F(PaintFixture, SmallScreenFillAndSelection) {
    IniFile ini;
    ini.writeBool(QStringLiteral("SmallScr.R."), QStringLiteral("Active"), true);
    ini.writeInteger(QStringLiteral("SmallScr.R."), QStringLiteral("RowCount"), 1);
    ini.writeInteger(QStringLiteral("SmallScr.R."), QStringLiteral("ColCount"), 1);
    canvas.loadSmallScrs(ini);
    canvas.setSmallScrVisible(true);
    SmallScr* s = canvas.findSmallScr(1, 0, 0);
    ASSERT_NE(s, nullptr);
    s->backColor = colors::clTeal;
    const QPoint p(s->scrRect.left + 10, s->scrRect.bottom - 6);
    EXPECT_EQ(px(render(), p), colors::clTeal);
    // Teal has no red, so the XOR gives red 0x40 = 64 and the highlight makes it (76 x 64 + 180 x
    // 111) >> 8 = 97.
    canvas.setSelected(s);
    // Selected: XOR-ed fill under the range highlight.
    EXPECT_EQ(px(render(), p), blend(colors::clTeal ^ 0x203040, 0xECAD6F, 180));
}

TEST_F(PaintFixture, CellTitlesAreAskedUnlessFullMode) {
    render();
    EXPECT_EQ(owner.cellIdQueries, 4);
    WallSetup s;
    s.fullMode = true;
    canvas.setupWall(s);
    owner.cellIdQueries = 0;
    render();
    EXPECT_EQ(owner.cellIdQueries, 0);
}

TEST_F(PaintFixture, PreviewFillsTheWindowBelowItsCaptionOrTheSplitArea) {
    WndObj* w = addWindow(Rect(100, 100, 700, 500));
    w->color = colors::clRed;
    QImage preview(8, 8, QImage::Format_RGB32);
    preview.fill(toQColor(colors::clLime));
    owner.previewFn = [&](const WndObj&) { return preview; };
    const Rect r = canvas.geometry().getWndClientRect(*w);
    const int ch = canvas.model().metrics.captionHeight;
    QImage img = render();
    EXPECT_EQ(px(img, at(400, 400)), colors::clLime);
    EXPECT_EQ(px(img, QPoint(r.left + 20, r.top + ch + 2)), colors::clLime);
    EXPECT_EQ(px(img, QPoint(r.left + 20, r.top + ch / 2)), colors::clGray);  // caption

    // A split window shows it in the area under its pane lines only.
    w->mode = WndMode::wmSub4;
    // The split layout says where the preview starts: two pixels above inner.top the window colour
    // still shows, five below it the preview does.
    const SubWndLayout panes = canvas.geometry().getSubWndLayout(*w, 1);
    img = render();
    EXPECT_EQ(px(img, QPoint(r.left + 20, panes.inner.top - 2)), colors::clRed);
    EXPECT_EQ(px(img, QPoint(r.left + 20, panes.inner.top + 5)), colors::clLime);
}

TEST_F(PaintFixture, SelectedSplitWindowHighlightsItsActivePane) {
    WndObj* w = addWindow(Rect(100, 100, 700, 500));
    w->color = colors::clRed;
    w->mode = WndMode::wmSub4;
    // Pane numbers count from 1, so 4 is the last of the four; the highlight stays inside it and
    // leaves pane 1 red.
    w->activeSub = 4;
    Rect pane;
    ASSERT_TRUE(canvas.geometry().getSubWndRect(*w, 4, pane));
    const QPoint inPane((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
    Rect first;
    canvas.geometry().getSubWndRect(*w, 1, first);
    const QPoint inFirst((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    EXPECT_EQ(px(render(), inPane), colors::clRed);  // not selected: no highlight
    canvas.setSelected(w);
    const QImage img = render();
    EXPECT_EQ(px(img, inPane), blend(colors::clRed, 0xECAD6F, 180));
    EXPECT_EQ(px(img, inFirst), colors::clRed);
}

TEST_F(PaintFixture, WindowsStayOffScreensInChannelMode) {
    WndObj* w = addWindow(Rect(100, 100, 1500, 500));  // across screens (0, 0) and (0, 1)
    w->color = colors::clRed;
    // The owner answers per screen, so the wall as a whole need not be in channel mode; the window
    // is cut off where such a screen begins.
    owner.cellModeFn = [](int row, int col) { return row == 0 && col == 1; };
    const QImage img = render();
    EXPECT_EQ(px(img, at(450, 350)), colors::clRed);
    EXPECT_EQ(px(img, at(1100, 350)), kBack);
}

TEST_F(PaintFixture, OnlyResizableWindowsShowCaptionButtons) {
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    const Rect b = canvas.geometry().getCaptionButtonRect(*w, kButtonClose);
    const QPoint face(b.left + 1, b.top + 1);
    EXPECT_EQ(px(render(), face), colorToRgb(colors::clBtnFace));
    for (int variant = 0; variant < 3; ++variant) {
        // Each pass sets all three conditions, so that one holds at a time: a locked window, a
        // grouped window, a locked canvas.
        w->locked = variant == 0;
        w->wndGroup = variant == 1 ? 1 : 0;
        canvas.setLocked(variant == 2);
        const QImage img = render();
        EXPECT_NE(px(img, face), colorToRgb(colors::clBtnFace)) << variant;
    }
}

TEST(SmallScrFontTest, FontFollowsTheTextArea) {
    // The text area is measured in multiples of the second argument: below 3 x 13 = 39 the font
    // shrinks in proportion, at 50 it stays, and at 100 it grows against 6 x 13 = 78. Fractions
    // are dropped and 7 is the smallest size.
    EXPECT_EQ(fitSmallScrFontSize(9, 13, 16), 7);  // 9 x 16 / 39 = 3, raised to 7
    EXPECT_EQ(fitSmallScrFontSize(9, 13, 30), 7);
    EXPECT_EQ(fitSmallScrFontSize(9, 13, 50), 9);
    EXPECT_EQ(fitSmallScrFontSize(9, 13, 100), 11);  // 9 x 100 / 78
    EXPECT_EQ(fitSmallScrFontSize(20, 13, 38), 19);  // 20 x 38 / 39
}

TEST(PaintEffectsTest, BlendGreyAndShadowArithmetic) {
    QImage frame(4, 1, QImage::Format_RGB32);
    frame.fill(QColor(100, 150, 200));
    QImage over(4, 1, QImage::Format_RGB32);
    over.fill(QColor(0, 0, 0));
    blendFrom(frame, over, Rect(0, 0, 2, 1), 128);
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(50, 75, 100));
    EXPECT_EQ(frame.pixelColor(2, 0), QColor(100, 150, 200));
    greyRect(frame, Rect(2, 0, 10, 1));
    EXPECT_EQ(frame.pixelColor(3, 0), QColor(0x65, 0x65, 0x65));  // (50 + 75 + 25) >> 2 | 0x40
    shadowPixel(frame, 99, 0, 200);                               // outside: ignored
    EXPECT_EQ(shadowOpacity(1, 4), 86);                           // round(3/4 x 0.45 x 255)
    EXPECT_EQ(shadowOpacity(4, 4), 0);
}

TEST(PaintEffectsTest, LEDWallOutlineMarksChosenScreens) {
    test::CanvasFixture f;
    f.canvas.setupLEDWall(1, 1);
    for (int i = 0; i < 2; ++i) {
        LEDScreen* e = f.canvas.addLEDScreen();
        e->number = i + 1;
        e->x = i * 800;
        e->width = 800;
        e->height = 600;
    }
    f.canvas.sortLEDScreens();
    f.canvas.centerView();
    // Index 1 is looked up after sorting, because sorting may change the order.
    f.canvas.model().multiSelection = {f.canvas.getLEDScreen(1)};
    const QImage img = f.canvas.renderToImage();
    const Rect second = f.canvas.geometry().getLEDPixelRect(1);
    EXPECT_EQ(px(img, QPoint(second.left + 50, second.top)), 0x2244EE);
    EXPECT_EQ(px(img, QPoint(second.left + 50, second.top + 50)), 0xA67000);
}

}  // namespace
}  // namespace vx
