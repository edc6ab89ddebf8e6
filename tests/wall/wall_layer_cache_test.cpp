// The layer cache of the wall picture: a repaint that reuses kept layers gives the same
// pixels as one painted from nothing, on a wall with every kind of item, and every input of
// a kept layer that changes makes it drawn again.

#include "foundation/ini/ini_file.h"
#include "wall/wall_colors.h"
#include "wall_test_support.h"

#include <gtest/gtest.h>
#include <QTest>

#include <QFont>
#include <QPainter>
#include <functional>
#include <memory>

namespace vx {
namespace {

// Differing pixels of two pictures (all of them when the sizes differ).
qint64 differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return qint64{a.width()} * a.height() + qint64{b.width()} * b.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += (p[col] & 0xFFFFFF) != (q[col] & 0xFFFFFF);
    }
    return n;
}

QImage gradient(QColor from, QColor to) {
    QImage img(97, 61, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 97, 61);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(img.rect(), g);
    return img;
}

// A wall with gaps, overlapping rows, cells inside screens, a bottom step, a greyed screen,
// channel cells with texts and borders, titles from the owner, a background picture, windows
// of every kind (plain, locked, grouped, split with a highlighted pane, previews, without a
// caption, with window information) and small screens of fixed and free groups with texts,
// channel names, borders, own colours and a highlighted range.
struct RichWall : test::CanvasFixture {
    RichWall() {
        WallSetup s;
        s.rowCount = 3;
        s.colCount = 4;
        s.combWidth = 800;
        s.combHeight = 600;
        s.combSpcW = 20;
        s.combSpcH = -10;
        s.subRowCount = 2;
        s.subColCount = 3;
        s.bottomMonitor = true;
        s.bottomMonitorCount = 2;
        canvas.setupWall(s);
        canvas.setShowWndInfo(true);
        canvas.setBackground(gradient(Qt::darkCyan, Qt::yellow));
        canvas.setForeAlpha(70);
        canvas.setScreenEnabled(1, 1, false);

        owner.cellModeFn = [](int row, int col) { return row == 0 && col == 3; };
        owner.cellPaintFn = [](int row, int, TColor& color, QString& text, BorderFlags& b) {
            color = row == 0 ? colors::clYellow : colors::clNone;
            text = QStringLiteral("CH %1").arg(row + 1);
            b.left = b.bottom = true;
        };
        owner.cellIdFn = [](int row, int col, QString& id, int& size, TColor& color) {
            if (row == 1 && col == 2) {
                id = QStringLiteral("屏幕 7");
                size = 20;
                color = colors::clRed;
            }
        };
        owner.smallScrPaintFn = [](const SmallScr& s, QString& text, QString& chlName,
                                   BorderFlags& b) {
            if (s.col == 0)
                chlName = QStringLiteral("HDMI 3");
            if (s.col == 1) {
                text += QStringLiteral("\r\n第二行");
                b.top = b.right = true;
            }
        };
        QImage preview(16, 9, QImage::Format_RGB32);
        preview.fill(Qt::magenta);
        owner.previewFn = [preview](const WndObj& w) { return w.wndId == 4 ? preview : QImage(); };

        WndObj* plain = addWindow(Rect(100, 100, 1500, 900));
        plain->caption = QStringLiteral("HDMI-1 输入");
        WndObj* locked = addWindow(Rect(1200, 300, 2000, 1000));
        locked->locked = true;
        locked->caption = QStringLiteral("Locked");
        addWindow(Rect(200, 1000, 900, 1500), 2)->caption = QStringLiteral("G1");
        addWindow(Rect(900, 1100, 1600, 1700), 2)->caption = QStringLiteral("G2");
        WndObj* split = addWindow(Rect(1700, 1250, 2900, 1750));
        split->mode = WndMode::wmSub4;
        split->activeSub = 3;
        split->wndId = 4;
        WndObj* bare = addWindow(Rect(2500, 100, 3100, 500));
        bare->showCaption = false;
        bare->color = colors::clOlive;
        canvas.setSelected(split);

        IniFile ini;
        const struct {
            const char* section;
            int rows, cols;
        } groups[] = {{"SmallScr.L.", 2, 1}, {"SmallScr.T.", 1, 3}, {"SmallScr.U.", 1, 2}};
        for (const auto& g : groups) {
            ini.writeBool(QLatin1String(g.section), QStringLiteral("Active"), true);
            ini.writeInteger(QLatin1String(g.section), QStringLiteral("RowCount"), g.rows);
            ini.writeInteger(QLatin1String(g.section), QStringLiteral("ColCount"), g.cols);
        }
        canvas.loadSmallScrs(ini);
        for (int i = 0; i < canvas.getSmallScrCount(4); ++i) {
            const int x = 3400 + i * 500;
            canvas.getSmallScr(4, i)->freeRect = Rect(x, 200, x + 400, 500);
        }
        canvas.setSmallScrVisible(true);
        canvas.updateSmallScrRects();
        canvas.getSmallScr(2, 0)->backColor = colors::clTeal;
        canvas.model().multiSelection = {canvas.getSmallScr(4, 1)};
        canvas.setSmallScrDesignMode(true);
        canvas.fitAll();
    }

    QImage renderWithCache(bool on) {
        canvas.setLayerCacheEnabled(on);
        return canvas.renderToImage();
    }
};

TEST(WallLayerCache, RepaintFromKeptLayersEqualsAFreshPaint) {
    RichWall f;
    const QImage fresh = f.renderWithCache(false);
    const QImage firstPaint = f.renderWithCache(true);    // draws and keeps the wall
    const QImage secondPaint = f.canvas.renderToImage();  // keeps the wall with its windows
    const QImage thirdPaint = f.canvas.renderToImage();   // copies the kept layers
    EXPECT_EQ(differingPixels(firstPaint, fresh), 0);
    EXPECT_EQ(differingPixels(secondPaint, fresh), 0);
    EXPECT_EQ(differingPixels(thirdPaint, fresh), 0);
    // The small screens and titles are in the picture at all.
    EXPECT_GT(f.canvas.getSmallScrCount(0), 0);
    EXPECT_GT(f.owner.cellIdQueries, 0);
}

// Each change of an input of a kept layer: the next repaint with the cache equals a fresh
// paint of the changed wall, and the change shows in the picture.
TEST(WallLayerCache, EveryChangedInputRedrawsItsLayer) {
    struct Case {
        const char* what;
        std::function<void(RichWall&)> change;
    };
    const Case cases[] = {
        {"zoom", [](RichWall& f) { f.canvas.setDispRate(f.canvas.dispRate() * 0.8); }},
        {"scroll",
         [](RichWall& f) {
             f.canvas.setDispRate(0.4);
             f.canvas.renderToImage();
             f.canvas.setLogicLeft(f.canvas.logicLeft() + 37);
         }},
        {"control resized", [](RichWall& f) { f.canvas.resize(900, 700); }},
        {"screen colour", [](RichWall& f) { f.canvas.setScreenBackColor(colors::clGreen); }},
        {"shadow off", [](RichWall& f) { f.canvas.setShowShadow(false); }},
        {"background picture",
         [](RichWall& f) { f.canvas.setBackground(gradient(Qt::white, Qt::darkRed)); }},
        {"font", [](RichWall& f) { f.canvas.setFont(QFont(f.canvas.font().family(), 15)); }},
        {"cell title text",
         [](RichWall& f) {
             f.owner.cellIdFn = [](int row, int col, QString& id, int&, TColor&) {
                 if (row == 0 && col == 0)
                     id = QStringLiteral("主屏");
             };
         }},
        {"cell title size and colour",
         [](RichWall& f) {
             f.owner.cellIdFn = [](int, int, QString&, int& size, TColor& color) {
                 size = 9;
                 color = colors::clBlue;
             };
         }},
        {"titles above the windows", [](RichWall& f) { f.canvas.setCellTitleStayOnTop(true); }},
        {"channel cell colour",
         [](RichWall& f) {
             f.owner.cellPaintFn = [](int, int, TColor& color, QString&, BorderFlags&) {
                 color = colors::clFuchsia;
             };
         }},
        {"another channel cell",
         [](RichWall& f) {
             f.owner.cellModeFn = [](int row, int col) { return row == 2 && col == 0; };
         }},
        {"channel mode with a cell range",
         [](RichWall& f) {
             f.canvas.setChannelMode(true);
             f.canvas.renderToImage();
             f.canvas.setCellRange(Rect(1, 0, 2, 1));
         }},
        {"screen shape",
         [](RichWall& f) {
             WallSetup s;
             s.rowCount = 2;
             s.colCount = 5;
             s.subColCount = 2;
             f.canvas.setupWall(s);
         }},
        {"greyed screen", [](RichWall& f) { f.canvas.setScreenEnabled(3, 0, false); }},
        {"window moved",
         [](RichWall& f) { f.canvas.getWnd(0)->wndRect = Rect(300, 300, 1700, 1100); }},
        {"window caption", [](RichWall& f) { f.canvas.getWnd(0)->caption = "DVI-9"; }},
        {"window colour", [](RichWall& f) { f.canvas.getWnd(0)->color = colors::clAqua; }},
        {"window locked", [](RichWall& f) { f.canvas.getWnd(0)->locked = true; }},
        {"window selected", [](RichWall& f) { f.canvas.setSelected(f.canvas.getWnd(0)); }},
        {"window order", [](RichWall& f) { f.canvas.setWndZOrder(f.canvas.getWnd(0), 6); }},
        {"window split", [](RichWall& f) { f.canvas.getWnd(0)->mode = WndMode::wmSub9; }},
        {"window refused by the owner",
         [](RichWall& f) { f.owner.paintFilter = [](const WndObj& w) { return w.wndId != 1; }; }},
        {"window preview",
         [](RichWall& f) {
             QImage other(16, 9, QImage::Format_RGB32);
             other.fill(Qt::cyan);
             f.owner.previewFn = [other](const WndObj&) { return other; };
         }},
        {"window information off", [](RichWall& f) { f.canvas.setShowWndInfo(false); }},
        {"canvas locked", [](RichWall& f) { f.canvas.setLocked(true); }},
        {"small screen colour",
         [](RichWall& f) { f.canvas.getSmallScr(2, 1)->backColor = colors::clMaroon; }},
        {"small screen text",
         [](RichWall& f) {
             f.owner.smallScrPaintFn = [](const SmallScr&, QString& text, QString& chlName,
                                          BorderFlags&) {
                 text = QStringLiteral("X");
                 chlName = QStringLiteral("SDI");
             };
         }},
        {"small screen moved",
         [](RichWall& f) {
             f.canvas.getSmallScr(4, 0)->freeRect = Rect(3300, 900, 3800, 1300);
             f.canvas.updateSmallScrRects();
         }},
        {"small screen selected",
         [](RichWall& f) { f.canvas.setSelected(f.canvas.getSmallScr(0, 1)); }},
        {"small screen range highlighted",
         [](RichWall& f) {
             f.canvas.setSmallScrDesignMode(false);
             f.canvas.setSelected(f.canvas.getSmallScr(2, 0));
             f.canvas.setCellRangeKind(1);
             f.canvas.setCellRangeGroup(2);
             f.canvas.setCellRange(Rect(0, 0, 1, 0));
         }},
        {"small screens hidden", [](RichWall& f) { f.canvas.setSmallScrVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RichWall f;
        f.renderWithCache(true);
        const QImage before = f.canvas.renderToImage();
        c.change(f);
        const QImage cached = f.canvas.renderToImage();
        const QImage fresh = f.renderWithCache(false);
        EXPECT_EQ(differingPixels(cached, fresh), 0);
        EXPECT_GT(differingPixels(before, fresh), 0) << "the change does not show";
    }
}

// Two copies of a wall changed alike, one painted with the cache and one without: after every
// step both pictures are the same.
template <typename Wall>
struct Twins {
    Twins() { fresh->canvas.setLayerCacheEnabled(false); }
    std::unique_ptr<Wall> cached = std::make_unique<Wall>();
    std::unique_ptr<Wall> fresh = std::make_unique<Wall>();
    void step(const char* what, const std::function<void(Wall&)>& change, int paints = 1) {
        SCOPED_TRACE(what);
        change(*cached);
        change(*fresh);
        const QImage expected = fresh->canvas.renderToImage();
        for (int i = 0; i < paints; ++i)
            EXPECT_EQ(differingPixels(cached->canvas.renderToImage(), expected), 0) << i;
    }
};

void moveBy(WndObj* w, int dx, int dy) {
    w->wndRect = w->wndRect.translated(dx, dy);
}

// Windows dragged over others are recomposed from the kept base and window pictures; a kept
// window picture is drawn again when the window's content changes.
TEST(WallLayerCache, DraggedWindowsMatchAFreshPaintAtEveryStep) {
    Twins<RichWall> t;
    t.step("settled", [](RichWall&) {}, 3);
    for (int i = 0; i < 4; ++i)
        t.step("plain window dragged", [](RichWall& f) { moveBy(f.canvas.getWnd(0), 90, 60); });
    t.step("caption of a window above it", [](RichWall& f) {
        f.canvas.getWnd(2)->caption = QStringLiteral("改了");
        moveBy(f.canvas.getWnd(0), 90, 60);
    });
    t.step("preview of a window above it", [](RichWall& f) {
        QImage other(8, 8, QImage::Format_RGB32);
        other.fill(Qt::darkGreen);
        f.owner.previewFn = [other](const WndObj& w) {
            return w.wndId == 4 ? other : QImage();
        };
    });
    t.step("dropped", [](RichWall&) {}, 3);
    for (int i = 0; i < 3; ++i)
        t.step("locked window dragged", [](RichWall& f) { moveBy(f.canvas.getWnd(1), -70, 80); });
    t.step("split window selected and dragged over the wall's edge", [](RichWall& f) {
        f.canvas.setSelected(f.canvas.getWnd(4));
        moveBy(f.canvas.getWnd(4), 900, 0);
    }, 2);
    t.step("locked split window selected", [](RichWall& f) {
        f.canvas.getWnd(4)->locked = true;
        moveBy(f.canvas.getWnd(4), -1500, 0);
    }, 2);
    t.step("top window dragged partly out of view", [](RichWall& f) {
        moveBy(f.canvas.getWnd(f.canvas.getWndCount() - 1), 2600, -900);
    }, 2);
    t.step("zoomed in while dragging", [](RichWall& f) {
        f.canvas.setDispRate(0.6);
        moveBy(f.canvas.getWnd(0), -40, -40);
    }, 2);
    t.step("a window removed", [](RichWall& f) { f.canvas.deleteWnd(2, false); }, 2);
    t.step("brought to the top", [](RichWall& f) {
        f.canvas.setWndZOrder(f.canvas.getWnd(0), f.canvas.getWndCount() - 1);
    }, 2);
}

// An LED wall with windows: kept like a grid wall, and the selection of LED screens and the
// rubber band that chooses them show at once.
struct LEDWall : test::CanvasFixture {
    LEDWall() {
        canvas.setupLEDWall(2, 2);
        const struct {
            int x, y, w, h;
        } screens[] = {{0, 0, 1200, 800}, {1200, 0, 900, 800}, {0, 800, 2100, 600}};
        for (const auto& s : screens) {
            LEDScreen* e = canvas.addLEDScreen();
            e->x = s.x;
            e->y = s.y;
            e->width = s.w;
            e->height = s.h;
        }
        canvas.sortLEDScreens();
        addWindow(Rect(100, 100, 1300, 900))->caption = QStringLiteral("LED 1");
        addWindow(Rect(800, 500, 1900, 1300))->locked = true;
        canvas.fitAll();
    }
};

TEST(WallLayerCache, LEDWallsAndRubberBandsMatchAFreshPaint) {
    Twins<LEDWall> t;
    EXPECT_TRUE(t.cached->canvas.ledWallMode());
    t.step("settled", [](LEDWall&) {}, 3);
    EXPECT_GT(t.cached->canvas.layerCacheBytes(), 0);
    t.step("window dragged", [](LEDWall& f) { moveBy(f.canvas.getWnd(0), 200, 100); }, 2);
    t.step("design mode", [](LEDWall& f) { f.canvas.setLEDDesignMode(true); }, 2);
    t.step("LED screen chosen", [](LEDWall& f) {
        f.canvas.model().multiSelection = {f.canvas.getLEDScreen(1)};
    }, 2);
    // A band from outside the screens across two of them, moved step by step.
    const Rect first = t.cached->canvas.geometry().getLEDPixelRect(0);
    const QPoint from(first.left - 3, first.top - 3);
    t.step("band started", [from](LEDWall& f) {
        test::sendMove(f.canvas, from);
        QTest::mousePress(&f.canvas, Qt::LeftButton, Qt::NoModifier, from);
    });
    for (int i = 1; i <= 3; ++i) {
        t.step("band moved", [from, i](LEDWall& f) {
            test::sendMove(f.canvas, from + QPoint(60 * i, 40 * i), Qt::LeftButton);
        }, 2);
    }
    t.step("band released", [from](LEDWall& f) {
        QTest::mouseRelease(&f.canvas, Qt::LeftButton, Qt::NoModifier, from + QPoint(180, 120));
    }, 2);
}

// The rubber band of a cell range on a grid wall lies over the kept wall and windows.
TEST(WallLayerCache, CellRangeBandMatchesAFreshPaint) {
    Twins<RichWall> t;
    t.step("settled", [](RichWall&) {}, 3);
    // The channel cell of the first row, last column starts a cell range.
    const Rect cell = t.cached->canvas.geometry().getScreenPixelRect(0, 3);
    const QPoint from((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    t.step("range started", [from](RichWall& f) {
        test::sendMove(f.canvas, from);
        QTest::mousePress(&f.canvas, Qt::LeftButton, Qt::NoModifier, from);
    });
    for (int i = 1; i <= 3; ++i) {
        t.step("range dragged", [from, i](RichWall& f) {
            test::sendMove(f.canvas, from - QPoint(50 * i, -30 * i), Qt::LeftButton);
        }, 2);
    }
    t.step("range released", [from](RichWall& f) {
        QTest::mouseRelease(&f.canvas, Qt::LeftButton, Qt::NoModifier, from - QPoint(150, -90));
    }, 2);
}

// Many windows as large as the view: the kept pictures stay within their budget and the
// windows left over are drawn directly, still giving the same picture.
// Windows laid out a slice at a time join the base; their own pictures stay kept, so a change
// of the lowest window (it is selected) places the others from their pictures rather than
// drawing them all anew: the kept pictures do not grow by more than that window's own.
struct WindowGrid : test::CanvasFixture {
    WindowGrid() { canvas.resize(800, 600); }
    // Eight more windows in rows of six, as a layout lays out one slice.
    void addSlice(int slice) {
        for (int i = slice * 8; i < slice * 8 + 8; ++i)
            addWindow(Rect(i % 6 * 640, i / 6 * 540, i % 6 * 640 + 600, i / 6 * 540 + 500));
    }
};

TEST(WallLayerCache, WindowsInTheBaseKeepTheirPictures) {
    using Grid = WindowGrid;
    Twins<Grid> t;
    for (int slice = 0; slice < 3; ++slice)
        t.step("a slice of windows laid out", [slice](Grid& f) { f.addSlice(slice); }, 2);
    const qint64 before = t.cached->canvas.layerCacheBytes();
    t.step("the lowest window selected", [](Grid& f) { f.canvas.setSelected(f.canvas.getWnd(0)); });
    // The lowest window's picture: its client rectangle, a pixel more each way.
    const QPoint from = t.cached->at(0, 0);
    const QPoint to = t.cached->at(600, 500);
    const qint64 oneWindow = qint64{to.x() - from.x() + 2} * (to.y() - from.y() + 2) * 4;
    EXPECT_LE(t.cached->canvas.layerCacheBytes() - before, oneWindow);
}

// While the view keeps its size the wall and base pictures are drawn again in the memory they
// hold: a layout adding windows a slice at a time makes a new base at nearly every paint, and
// a fresh picture of the view's size each time costs new memory pages, which a busy machine
// hands out slowly (tens of milliseconds a paint). Painted once or twice a slice, as the
// layout and a later repaint do.
TEST(WallLayerCache, NewBasesAreDrawnInTheMemoryTheBaseHeld) {
    for (const int paints : {1, 2}) {
        SCOPED_TRACE(paints);
        Twins<WindowGrid> t;
        t.step("the first slice", [](WindowGrid& f) { f.addSlice(0); }, paints);
        const auto memory = t.cached->canvas.layerCache().pictureMemory();
        EXPECT_NE(memory.base, nullptr);
        for (int slice = 1; slice < 5; ++slice) {
            t.step("a slice of windows laid out", [slice](WindowGrid& f) { f.addSlice(slice); },
                   paints);
            EXPECT_EQ(t.cached->canvas.layerCache().pictureMemory(), memory) << slice;
        }
    }
}

TEST(WallLayerCache, KeptPicturesStayWithinTheBudget) {
    struct BigWindows : test::CanvasFixture {
        BigWindows() {
            canvas.resize(1920, 1080);
            for (int i = 0; i < 12; ++i)
                addWindow(Rect(i * 10, i * 10, 2000 + i * 10, 1600 + i * 10));
            canvas.setDispRate(2.0);
        }
    };
    Twins<BigWindows> t;
    t.step("settled", [](BigWindows&) {}, 3);
    for (int i = 0; i < 3; ++i)
        t.step("lowest window dragged", [](BigWindows& f) { moveBy(f.canvas.getWnd(0), 30, 20); });
    EXPECT_LE(t.cached->canvas.layerCacheBytes(), WallLayerCache::kBudgetBytes);
    EXPECT_LT(WallLayerCache::kBudgetBytes, 32LL * 1024 * 1024);
}

}  // namespace
}  // namespace vx
