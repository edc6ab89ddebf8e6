/*
 * Paints a video wall into a caller's QImage: background, screens, windows, small screens,
 * selection marks, titles and the cut-out of a shorter bottom row, in that order. A paint starts
 * by dropping the owner's earlier answers; the helpers then ask lazily and remember each reply, so
 * that the cache keys and the drawing see the same values. When a layer cache is set, the wall,
 * the lowest unchanged windows, single window pictures and the small screens are reused as long as
 * the bytes of their inputs match. The frame, overlay and state pointers are shared by the drawing
 * methods and hold only while a paint runs.
 */
#include "wall/wall_painter.h"

#include "foundation/delphi/rounding.h"
#include "wall/paint_effects.h"
#include "wall/wall_colors.h"
#include "wall/wall_geometry.h"
#include "wall/wall_owner.h"
#include "wall/wall_texts.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// Colours have the Delphi byte order, with blue in the high byte: 0xECAD6F is red 0x6F, green 0xAD
// and blue 0xEC.
constexpr TColor kSelectionFill = 0xECAD6F;
constexpr TColor kSelectionPen = 0x8C4D1F;
constexpr TColor kBorderPen = 0x31664F;
constexpr TColor kLEDSelectedPen = 0x2244EE;
constexpr TColor kTitleDefault = 0x404040;
constexpr TColor kChannelNameDefault = 0x00FF33;
// Out of 255, so a locked window lets about two thirds of what lies below it show through.
constexpr int kLockedAlpha = 85;

// Width 0 makes a cosmetic pen, which stays one pixel wide under a scaling painter.
QPen pen(TColor color, Qt::PenStyle style = Qt::SolidLine) {
    QPen p(toQColor(color));
    p.setWidth(0);
    // Qt's own dotted style leaves two units free after each dot; this pattern alternates one on
    // and one off.
    if (style == Qt::DotLine)
        p.setDashPattern({1.0, 1.0});
    else
        p.setStyle(style);
    return p;
}

// GDI lines leave out their end point.
void hLine(QPainter& p, int x1, int x2, int y) {
    // Qt includes the end point, hence the - 1: from 3 to 6 the pixels 3, 4 and 5 are set. An
    // empty or reversed span draws nothing.
    if (x2 > x1)
        p.drawLine(x1, y, x2 - 1, y);
}
void vLine(QPainter& p, int x, int y1, int y2) {
    if (y2 > y1)
        p.drawLine(x, y1, x, y2 - 1);
}

// A rectangle smaller than twice `by` comes out empty or inverted, so callers test isEmpty()
// before they draw into the result.
Rect shrunk(const Rect& r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Orders the corners, so a drag up or to the left works too: from (50, 40) to (20, 60) gives left
// 20, top 40, right 50, bottom 60.
Rect rectBetween(QPoint a, QPoint b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
            std::max(a.y(), b.y())};
}

// The range holds cell numbers and includes its right and bottom ends, unlike the pixel rectangles
// here. The column comes before the row in the arguments. A null range matches no cell.
bool inRange(const Rect& range, int col, int row) {
    return !isNullRect(range) && col >= range.left && col <= range.right && row >= range.top &&
           row <= range.bottom;
}

QImage glyph(int index, int w, int h) {
    // Premultiplied, as painting wants it, so that drawing does not convert it each time.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QPen pn(Qt::black);
    pn.setWidth(std::max(1, h / 8));
    p.setPen(pn);
    const int m = std::max(1, w / 5);
    // An outline drawn by Qt covers one pixel more than its rectangle, hence the extra - 1. For a
    // 10 by 9 image the margin is 2 and the box 5 by 4, so the outline fills columns 2 to 7 and
    // leaves two free on either side.
    const QRect box(m, m, w - 2 * m - 1, h - 2 * m - 1);
    switch (index) {
        case 0:  // fit to cells: a box divided in four
            p.drawRect(box);
            p.drawLine(box.center().x(), box.top(), box.center().x(), box.bottom());
            p.drawLine(box.left(), box.center().y(), box.right(), box.center().y());
            break;
        case 1:  // maximize: a box with a heavy top
            p.drawRect(box);
            p.drawLine(box.left(), box.top() + 1, box.right(), box.top() + 1);
            break;
        case 2: {  // restore: two boxes
            const QRect back = box.adjusted(box.width() / 3, 0, 0, -box.height() / 3);
            const QRect front = box.adjusted(0, box.height() / 3, -box.width() / 3, 0);
            p.drawRect(back);
            p.fillRect(front, Qt::transparent);
            p.drawRect(front);
            break;
        }
        default:  // close: a cross
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
            break;
    }
    return img;
}

}  // namespace

// The order of the images is the button index that drawCaptionButtons uses for both the picture
// and its rectangle, so the two must change together. At 144 ppi the scale is 1.5 and an image is
// 15 by 14 pixels.
std::array<QImage, 4> makeCaptionButtonImages(double ppi) {
    const double scale = ppi / 96.0;
    // With 4 pixels the box in glyph is still one pixel wide; with 3 nothing would be left of it.
    const int w = std::max(4, static_cast<int>(delphiRound(10 * scale)));
    const int h = std::max(4, static_cast<int>(delphiRound(9 * scale)));
    return {glyph(0, w, h), glyph(1, w, h), glyph(2, w, h), glyph(3, w, h)};
}

// Keeps the area between three and six text lines high, where `h` is the line height at `size`.
// With size 9 and h 15, an area of 180 gives 9 * 180 / 90 = 18, one of 60 leaves 9, and one of 30
// gives 6, which is raised to 7. A line height of 0 leaves the size as it is.
int fitSmallScrFontSize(int size, int h, int areaHeight) {
    if (h > 0 && 6 * h < areaHeight) {
        size = size * areaHeight / (6 * h);
    } else if (h > 0 && areaHeight < 3 * h) {
        size = size * areaHeight / (3 * h);
        if (size <= 6)
            size = 7;
    }
    return std::max(1, size);
}

// Looks up the laid-out text by font key first and then by text, and lays it out on a miss. The
// reference points into the cache, and a later call may clear it, so use it at once.
const QStaticText& TextCache::line(const QString& text, const QFont& font, const QString& fontKey) {
    auto texts = texts_.find(fontKey);
    if (texts == texts_.end())
        texts = texts_.insert(fontKey, {});
    auto it = texts->find(text);
    if (it == texts->end()) {
        // Tested only on a miss and before the insert, so the cache holds at most 8193 texts,
        // counted over all fonts.
        if (count_ > 8192) {
            // Texts come and go with windows; start afresh now and then.
            texts_.clear();
            count_ = 0;
            // Clearing removed this font's table as well, so the iterator must be set anew before
            // the insert below.
            texts = texts_.insert(fontKey, {});
        }
        QStaticText prepared(text);
        // Otherwise Qt guesses the format, and a caption that looks like HTML would be shown as
        // rich text.
        prepared.setTextFormat(Qt::PlainText);
        prepared.prepare(QTransform(), font);
        it = texts->insert(text, prepared);
        ++count_;
    }
    return *it;
}

// Uses the cache that was handed in, if there is one, so that laid-out texts can outlive this
// painter; otherwise its own.
void WallPainter::drawLine(QPainter& p, int x, int y, const QString& text, const QFont& font) {
    TextCache& cache = texts_ ? *texts_ : ownTexts_;
    p.setFont(font);
    // The key of the painter's own font was made once at the start of the paint. Comparing
    // addresses spares building it again for each line of text; another font object pays for its
    // key here.
    p.drawStaticText(x, y, cache.line(text, font, &font == &font_ ? fontKey_ : font.key()));
}

WallPainter::WallPainter(const WallModel& model, WallCanvasOwner* owner, QObject* sender)
    : m_(model), owner_(owner), sender_(sender) {}

// Asks the owner at most once per grid cell and paint. The table holds -1 for not asked, 0 for no
// and 1 for yes, row by row: with four columns, row 2 and column 1 are entry 9.
bool WallPainter::cellMode(int row, int col) {
    if (!owner_)
        return false;
    const auto i = static_cast<std::size_t>(row * m_.shape.colCount + col);
    // On an LED wall the table is empty, and a negative index turns into a huge one; both end here
    // and go straight to the owner.
    if (i >= cellModes_.size())
        return owner_->getCellMode(sender_, row, col);
    if (cellModes_[i] < 0)
        cellModes_[i] = owner_->getCellMode(sender_, row, col) ? 1 : 0;
    return cellModes_[i] != 0;
}

// The caller must make sure that there is an owner and that the cell lies within the grid, as
// neither is checked here. The answer keeps its presets where the owner changes nothing.
const WallPainter::CellPaint& WallPainter::cellPaint(int row, int col) {
    CellPaint& a = cellPaints_[static_cast<std::size_t>(row * m_.shape.colCount + col)];
    if (!a.asked) {
        a.asked = true;
        owner_->cellPaint(sender_, row, col, a.color, a.text, a.flags);
    }
    return a;
}

// Built once per paint, and used by wallKey as well as drawCellTitles. The list runs in the order
// of the LED screens, or row by row over the grid, and stays empty for a wall in full mode.
const std::vector<WallPainter::CellTitle>& WallPainter::cellTitles(const WallGeometry&) {
    if (cellTitles_)
        return *cellTitles_;
    std::vector<CellTitle>& titles = cellTitles_.emplace();
    if (m_.ledWallMode) {
        for (int i = 0; i < m_.getLEDCount(); ++i) {
            const LEDScreen& e = *m_.getLEDScreen(i);
            CellTitle t{QStringLiteral("[%1,%2,%3]").arg(e.number).arg(e.x).arg(e.y), 8, 0x000044};
            // An LED screen has no row and column, so its index goes out as the row and the column
            // is a fixed 1.
            if (owner_)
                owner_->getCellId(sender_, i, 1, t.id, t.size, t.color);
            titles.push_back(std::move(t));
        }
    } else if (!m_.shape.fullMode) {
        titles.reserve(static_cast<std::size_t>(m_.shape.rowCount * m_.shape.colCount));
        for (int r = 0; r < m_.shape.rowCount; ++r) {
            for (int c = 0; c < m_.shape.colCount; ++c) {
                // Numbers run from 1 along each row: with three columns, row 1 and column 2 get 1
                // * 3 + 2 + 1 = 6.
                CellTitle t{QString::number(r * m_.shape.colCount + c + 1), 14, 0x444444};
                if (owner_)
                    owner_->getCellId(sender_, r, c, t.id, t.size, t.color);
                titles.push_back(std::move(t));
            }
        }
    }
    return titles;
}

// Answers are kept by the address of the screen, which is enough because paint empties the table
// each time. The screen's own name is the preset text.
const WallPainter::SmallScrTexts& WallPainter::smallScrTexts(const SmallScr& screen) {
    auto it = smallScrTexts_.find(&screen);
    if (it == smallScrTexts_.end()) {
        SmallScrTexts t{screen.getName(), {}, {}};
        if (owner_)
            owner_->smallScrPaint(sender_, const_cast<SmallScr&>(screen), t.text, t.chlName,
                                  t.flags);
        it = smallScrTexts_.insert(&screen, t);
    }
    return *it;
}

namespace {

// The inputs of a cached layer, written one after the other.
class KeyWriter {
public:
    // Appends to `out` without clearing it, and keeps a reference, so the array must outlive the
    // writer.
    explicit KeyWriter(QByteArray& out) : out_(out) {}
    // Writes the bytes as they lie in memory, without a type mark. Two keys are comparable only
    // when the same code wrote them in the same order within one run of the program.
    KeyWriter& operator<<(qint64 v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    KeyWriter& operator<<(int v) { return *this << qint64{v}; }
    KeyWriter& operator<<(bool v) { return *this << qint64{v ? 1 : 0}; }
    // Compares by bits, not by value: 0.0 and -0.0 give different keys, which costs a redraw but
    // never shows a stale picture.
    KeyWriter& operator<<(double v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    // The length goes first so that neighbouring texts cannot run together: "ab" with "c" and "a"
    // with "bc" would otherwise give the same bytes. A QChar has two bytes.
    KeyWriter& operator<<(const QString& v) {
        *this << qint64{v.size()};
        out_.append(reinterpret_cast<const char*>(v.constData()), v.size() * 2);
        return *this;
    }
    KeyWriter& operator<<(const Rect& r) { return *this << r.left << r.top << r.right << r.bottom; }
    // Packs the four sides into one number: left and bottom give 1 + 8 = 9.
    KeyWriter& operator<<(const BorderFlags& f) {
        return *this << ((f.left ? 1 : 0) | (f.top ? 2 : 0) | (f.right ? 4 : 0) |
                         (f.bottom ? 8 : 0));
    }

private:
    QByteArray& out_;
};

// Keeps a copy of `frame` in `kept`, in the memory `kept` holds when it has the frame's size
// and format and is its own: a fresh picture of the view's size at each paint costs new memory
// pages, which a busy machine hands out slowly.
void keepLayerPicture(QImage& kept, const QImage& frame) {
    if (kept.size() != frame.size() || kept.format() != frame.format() || frame.depth() != 32 ||
        !kept.isDetached()) {
        // A deep copy, since plain assignment would share the pixels with the frame, and the next
        // write to the frame would then have to allocate a new image.
        kept = frame.copy();
        return;
    }
    copyRect(kept, frame, Rect(0, 0, frame.width(), frame.height()));
}

}  // namespace

// The size of the window pictures is a running total, which placeWnd and composeWindows must
// adjust whenever they replace or drop a picture.
qint64 WallLayerCache::bytes() const {
    qint64 n = wall_.sizeInBytes() + base_.sizeInBytes() + wndBytes_;
    for (const QImage& img : small_)
        n += img.sizeInBytes();
    return n;
}

// Collects the inputs of drawWall. Whatever that method or its helpers come to read must be added
// here too, or a changed value would go on showing the old wall picture. Building the key already
// asks the owner; the drawing reuses those answers.
QByteArray WallPainter::wallKey(const WallGeometry&, const WallBackground& background) {
    QByteArray key;
    key.reserve(1024);
    KeyWriter k(key);
    const WallShape& s = m_.shape;
    const Viewport& v = m_.view;
    const WallOptions& o = m_.options;
    // The image's cache key changes when its pixels do, so a new background is noticed without
    // comparing pictures.
    k << frame_->width() << frame_->height() << background.image().cacheKey()
      << background.image().width() << background.image().height() << qint64{o.desktopColor};
    k << s.rowCount << s.colCount << s.combWidth << s.combHeight << s.combSpcW << s.combSpcH
      << s.subRowCount << s.subColCount << s.fullWidth << s.fullHeight << s.fullMode
      << s.bottomMonitor << s.bottomMonitorCount;
    k << v.dispRate << v.logicLeft << v.logicTop << v.controlWidth << v.controlHeight
      << v.hBarVisible << v.vBarVisible << v.hBarHeight << v.vBarWidth << wallClient_;
    k << qint64{o.screenBackColor} << o.channelMode << o.cellTitleStayOnTop << o.showShadow;
    k << font_.key() << (owner_ != nullptr) << m_.ledWallMode << o.mainScrVisible
      << o.ledDesignMode;
    // The pixel rectangles stand in for the place and size of each LED screen, and the selection
    // decides its pen and its drawing pass.
    if (m_.ledWallMode) {
        const WallGeometry geo(m_);
        for (int i = 0; i < m_.getLEDCount(); ++i)
            k << geo.getLEDPixelRect(i) << m_.isInMultiSelection(m_.getLEDScreen(i));
    }
    // The same condition as the highlight in drawGridWall; outside channel mode the range does not
    // show in the wall layer and must not make it stale.
    if (o.channelMode && m_.cellRangeKind == 0)
        k << m_.cellRange;
    if (owner_ && !m_.ledWallMode) {
        for (int r = 0; r < s.rowCount; ++r) {
            for (int c = 0; c < s.colCount; ++c) {
                const bool mode = cellMode(r, c);
                // The mode is written for each cell, since it tells whether colour, text and
                // borders follow. That keeps keys with different cell modes apart.
                k << mode;
                if (o.channelMode || mode) {
                    const CellPaint& a = cellPaint(r, c);
                    k << qint64{a.color} << a.text << a.flags;
                }
            }
        }
    }
    // Titles that stay on top are drawn by paint after the windows and are no part of the wall
    // layer.
    if (!o.cellTitleStayOnTop) {
        for (const CellTitle& t : cellTitles(WallGeometry(m_)))
            k << t.id << t.size << qint64{t.color};
    }
    return key;
}

// Fills the whole frame with the background and the wall, either from the kept picture or by
// drawing. An empty key means no caching, and then `layers_` may be null, so the key must be
// tested before the cache is touched.
void WallPainter::drawWall(const WallGeometry& geo, const WallBackground& background,
                           QByteArray key) {
    const QSize view = frame_->size();
    if (!key.isEmpty() && key == layers_->wallKey_ && layers_->wall_.size() == view) {
        copyRect(*frame_, layers_->wall_, Rect(0, 0, view.width(), view.height()));
        return;
    }
    // The frame is reused between paints. Where the background does not reach, the last picture
    // would still show without this fill.
    if (background.image().width() < view.width() || background.image().height() < view.height())
        frame_->fill(toQColor(m_.options.desktopColor));
    copyRect(*frame_, background.image(), Rect(0, 0, view.width(), view.height()));
    if (m_.ledWallMode)
        drawLEDWall(geo);
    else if (m_.options.mainScrVisible)
        drawGridWall(geo);
    if (!key.isEmpty()) {
        // Taken before a window is drawn, so the kept picture holds the wall alone.
        keepLayerPicture(layers_->wall_, *frame_);
        layers_->wallKey_ = std::move(key);
    }
}

// `index` is the window's place in the model's list, for which paint has sized the table. A
// preview is asked only for a window that may be painted, and without an owner the presets hold.
const WallPainter::WndAnswers& WallPainter::wndAnswers(WndObj& wnd, int index) {
    WndAnswers& a = wndAnswers_[static_cast<std::size_t>(index)];
    if (!a.asked) {
        a.asked = true;
        if (owner_) {
            owner_->wndPaint(sender_, wnd, a.allow);
            if (a.allow)
                a.preview = owner_->wndPreview(sender_, wnd);
        }
    }
    return a;
}

// The inputs that are the same for all windows, built once per paint. They go into each window's
// content key, so a change here, such as another hovered button, makes the kept window pictures
// stale together.
QByteArray WallPainter::wndCommonKey() {
    QByteArray key;
    KeyWriter k(key);
    const CaptionMetrics& mt = m_.metrics;
    const WndHitInfo& hover = state_->hover;
    k << m_.options.showWndInfo << m_.options.locked << m_.options.closeButton
      << mt.captionHeight << mt.buttonWidth
      << mt.buttonHeight << static_cast<int>(state_->state) << static_cast<int>(hover.hitType)
      << static_cast<int>(hover.button) << fontKey_;
    if (buttons_) {
        for (const QImage& img : *buttons_)
            k << img.cacheKey();
    }
    return key;
}

// Makes two keys. The content key covers what the window looks like apart from its position, and
// decides whether its own picture can be reused. The placement key adds index, rectangle and
// cacheability, and decides whether the base layer still holds the window as it is now.
WallPainter::WndKeys WallPainter::wndKeys(const WallGeometry& geo, WndObj& w, int index,
                                          const QByteArray& common) {
    WndKeys keys;
    const WndAnswers& a = wndAnswers(w, index);
    const Rect r = geo.getWndClientRect(w);
    KeyWriter placement(keys.placement);
    placement << index << a.allow << r;
    // A refused window needs no content, but its refusal is in the placement key, so a base that
    // shows the window no longer fits once the owner refuses it.
    if (!a.allow)
        return keys;
    keys.visible = r.intersected(Rect(0, 0, frame_->width(), frame_->height()));
    const bool selected = m_.selected == &w;
    const SubWndLayout panes = geo.getSubWndLayout(w, w.activeSub);
    // Must stay the same test as the one before selectionBox in drawWnd.
    const bool paneBox = panes.split && selected && !isNullRect(panes.pane);
    const Rect wallInside{wallClient_.left + 1, wallClient_.top + 1, wallClient_.right,
                          wallClient_.bottom};
    // A locked window's highlighted pane is blended with what lies below the window, and a
    // pane cut by the wall's edge depends on where the window is: those are drawn directly.
    keys.cacheable = !keys.visible.isEmpty() &&
                     !(paneBox && (w.locked || panes.pane.intersected(wallInside) != panes.pane));
    // Repeats the colour choice of drawWnd, and the two must agree. Windows of one group share the
    // colour of their lowest id: with ids 7, 4 and 9 each takes the colour of 4.
    TColor brush = w.color;
    if (brush == colors::clNone) {
        int id = w.wndId;
        if (w.wndGroup != 0) {
            for (const auto& other : m_.wnds()) {
                if (other->wndGroup == w.wndGroup)
                    id = std::min(id, other->wndId);
            }
        }
        brush = wndColor(id);
    }
    keys.content = common;
    KeyWriter k(keys.content);
    // Size and cut-off part are written relative to the window. A window moved within the view
    // therefore keeps its key, while one whose left edge goes to -30 gets an offset of 30 and a
    // new picture.
    k << r.width() << r.height() << (keys.visible.left - r.left) << (keys.visible.top - r.top)
      << keys.visible.width() << keys.visible.height() << qint64{brush}
      << static_cast<int>(w.wndGroup) << w.locked << geo.canResize(w) << static_cast<int>(w.mode)
      << w.activeSub << w.showCaption << w.caption << w.unconfirmed << selected
      << (state_->hover.wnd == &w)
      << a.preview.cacheKey() << a.preview.isNull();
    // The info text shows these values, so with it switched on even a plain move needs a new
    // picture.
    if (m_.options.showWndInfo)
        k << w.wndId << index << w.wndRect;
    placement << keys.cacheable;
    keys.placement += keys.content;
    return keys;
}

// The area windows may cover. It starts one pixel inside the wall, so the left and top outlines
// stay visible: a wall from 0 to 800 allows columns 1 to 800.
QRegion WallPainter::wndClip(const WallGeometry& geo) {
    QRegion clip(QRect(wallClient_.left + 1, wallClient_.top + 1, wallClient_.width(),
                       wallClient_.height()));
    if (!m_.ledWallMode && owner_) {
        for (int r = 0; r < m_.shape.rowCount; ++r) {
            for (int c = 0; c < m_.shape.colCount; ++c) {
                if (cellMode(r, c)) {
                    const Rect s = geo.getScreenPixelRect(r, c);
                    // Direct channel cells are cut out together with two pixels more to the right
                    // and below, so windows do not paint over them.
                    clip -= QRegion(QRect(s.left, s.top, s.width() + 2, s.height() + 2));
                }
            }
        }
    }
    return clip;
}

// Puts one window on the frame, from its kept picture if the content key still matches. The
// picture belongs to the window's address and covers only the part inside the view.
void WallPainter::placeWnd(const WallGeometry& geo, WndObj& wnd, int index, const WndKeys& keys,
                           const QRegion& clip) {
    if (!keys.cacheable) {
        drawWindow(geo, wnd, index, clip);
        return;
    }
    WallLayerCache::WndImage& kept = layers_->wndImages_[&wnd];
    kept.used = true;
    const QPoint at(keys.visible.left, keys.visible.top);
    if (kept.key != keys.content || kept.image.isNull()) {
        // The old picture leaves the total before it is replaced; a null image counts as 0 bytes.
        layers_->wndBytes_ -= kept.image.sizeInBytes();
        QImage own(keys.visible.width(), keys.visible.height(), QImage::Format_RGB32);
        QImage ownOverlay;
        QImage* const frame = frame_;
        QImage* const overlay = overlay_;
        // drawWnd works on these members, so they point to the window's own image for a moment.
        // `origin_` moves view coordinates to that image's corner. All three must be set back
        // before anything else is drawn.
        frame_ = &own;
        overlay_ = &ownOverlay;
        origin_ = at;
        // Drawn opaque even when the window is locked, as the blending happens when the picture is
        // copied to the frame. Blending here as well would apply it twice.
        drawWnd(geo, wnd, QRegion(keys.visible.toQRect()), 255,
                wndAnswers(wnd, index).preview);
        frame_ = frame;
        overlay_ = overlay;
        origin_ = QPoint();
        kept.key = keys.content;
        kept.image = std::move(own);
        layers_->wndBytes_ += kept.image.sizeInBytes();
    }
    // Drawn directly, a locked window is blended within the wall only.
    const QRegion area = wnd.locked ? clip & QRegion(wallClient_.toQRect()) : clip;
    // The rectangles of a QRegion do not overlap, so no pixel of a locked window is blended twice.
    for (const QRect& part : area & QRegion(keys.visible.toQRect()))
        copyRectAt(*frame_, kept.image, at, Rect::fromQRect(part), wnd.locked ? kLockedAlpha : 256);
}

// Draws the wall and, if asked, the windows. Without a cache both are drawn in full. With one,
// hidden windows leave the base layer untouched.
void WallPainter::drawScene(const WallGeometry& geo, const WallBackground& background,
                            bool windows) {
    if (!layers_) {
        drawWall(geo, background, {});
        if (windows)
            drawWindows(geo);
        return;
    }
    QByteArray wall = wallKey(geo, background);
    if (!windows) {
        drawWall(geo, background, std::move(wall));
        return;
    }
    composeWindows(geo, background, std::move(wall));
}

// Starts from the base picture, which holds the wall and a run of the lowest windows, and places
// the rest above it. Suppose window 2 of five is dragged: the first paint builds a new base with
// windows 0 and 1, and the following ones copy that base and place only windows 2, 3 and 4.
void WallPainter::composeWindows(const WallGeometry& geo, const WallBackground& background,
                                 QByteArray wall) {
    WallLayerCache& c = *layers_;
    const QByteArray common = wndCommonKey();
    const auto n = m_.wnds().size();
    std::vector<WndKeys> keys;
    keys.reserve(n);
    std::vector<QByteArray> placements;
    placements.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys.push_back(wndKeys(geo, *m_.wnds()[i], static_cast<int>(i), common));
        placements.push_back(keys.back().placement);
    }
    const QSize view = frame_->size();

    // The base still holds the wall and its windows when they all are the lowest windows now.
    std::size_t from = 0;
    // The count is compared before std::equal, which reads one placement for each window in the
    // base and would otherwise run past the end.
    const bool baseFits = !c.base_.isNull() && c.base_.size() == view && c.baseWallKey_ == wall &&
                          c.baseWnds_.size() <= n &&
                          std::equal(c.baseWnds_.begin(), c.baseWnds_.end(), placements.begin());
    if (baseFits) {
        copyRect(*frame_, c.base_, Rect(0, 0, view.width(), view.height()));
        from = c.baseWnds_.size();
    } else {
        // A new base: the wall and the windows below the first one that changed since the
        // last paint (a window being dragged and everything above it stay out).
        std::size_t same = 0;
        // Counts from the bottom up and stops at the first difference. A window above a changed
        // one cannot go into the base, because the changed one has to lie below it.
        while (same < n && same < c.lastWnds_.size() && c.lastWnds_[same] == placements[same])
            ++same;
        drawWall(geo, background, wall);
        const QRegion clip = wndClip(geo);
        for (; from < same; ++from)
            placeWnd(geo, *m_.wnds()[from], static_cast<int>(from), keys[from], clip);
        keepLayerPicture(c.base_, *frame_);
        c.baseWallKey_ = wall;
        c.baseWnds_.assign(placements.begin(), placements.begin() + static_cast<std::ptrdiff_t>(same));
    }
    // When the base holds all windows, the frame is finished and the kept pictures stay as they
    // are.
    if (from < n) {
        const QRegion clip = wndClip(geo);
        for (auto& kept : c.wndImages_)
            kept.used = false;
        // The windows in the base keep their pictures: a later paint that cannot use the base
        // (a window below them changed, such as the lowest one selected) places them from
        // their pictures instead of drawing them all anew.
        for (std::size_t i = 0; i < from; ++i) {
            const auto kept = c.wndImages_.find(m_.wnds()[i].get());
            if (kept != c.wndImages_.end())
                kept->used = true;
        }
        // The windows that stayed as the last paint placed them join the base before the first
        // one that did not: windows added on top since (a layout laid out a slice at a time)
        // are then the only ones a later paint places.
        std::size_t stable = 0;
        // Suppose the base holds 6 windows, the last paint had 10, and now there are 12. Then
        // `stable` is 10, and the base grows to 10 windows before window 10 is placed.
        while (stable < n && stable < c.lastWnds_.size() && c.lastWnds_[stable] == placements[stable])
            ++stable;
        for (std::size_t i = from; i < n; ++i) {
            // Has to come before this window is placed, while the frame shows just the stable
            // ones. If no window changed, the comparison after the loop extends the base instead.
            if (i == stable && stable > from && stable < n) {
                keepLayerPicture(c.base_, *frame_);
                c.baseWnds_.assign(placements.begin(),
                                   placements.begin() + static_cast<std::ptrdiff_t>(stable));
            }
            placeWnd(geo, *m_.wnds()[i], static_cast<int>(i), keys[i], clip);
        }
        // Windows that stayed the same for two paints are likely to stay: they join the base.
        if (placements == c.lastWnds_) {
            // Nothing but the wall and the windows has been drawn so far, so the frame can serve
            // as the base as it is.
            keepLayerPicture(c.base_, *frame_);
            c.baseWnds_ = placements;
        }
        // Pictures no longer needed go; then the oldest windows' pictures while over budget.
        const qint64 budget = WallLayerCache::kBudgetBytes - (c.bytes() - c.wndBytes_);
        for (auto it = c.wndImages_.begin(); it != c.wndImages_.end();) {
            if (!it->used || c.wndBytes_ > budget) {
                c.wndBytes_ -= it->image.sizeInBytes();
                it = c.wndImages_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Stored on each pass, also when the base sufficed, as the next paint finds changed windows by
    // comparing with it.
    c.lastWnds_ = std::move(placements);
}

// Shared by the key and the drawing, so both agree on what is highlighted. Outside design mode the
// cell range counts only within its own group, because columns and rows repeat from group to
// group.
bool WallPainter::smallScrHighlighted(const SmallScr& s, int g) const {
    return m_.options.smallScrDesignMode
               ? m_.isInMultiSelection(&s)
               : m_.cellRangeKind != 0 && dynamic_cast<SmallScr*>(m_.selected) &&
                     m_.cellRangeGroup == g && inRange(m_.cellRange, s.col, s.row);
}

// Collects what the small screens' pictures depend on. An empty result means that they must be
// drawn directly and not kept.
QByteArray WallPainter::smallScrKey() {
    QByteArray key;
    KeyWriter k(key);
    k << frame_->width() << frame_->height() << font_.key() << qint64{m_.options.screenBackColor};
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        if (!m_.isSmallScrGroupActive(g))
            continue;
        k << g;
        for (const auto& s : m_.getSmallScrGroup(g)->items) {
            const SmallScrTexts& t = smallScrTexts(*s);
            const Rect& r = s->scrRect;
            // Borders of an empty rectangle may reach outside it; such a picture is not kept.
            if (!isNullRect(r) && r.isEmpty() && t.flags.any())
                return {};
            k << r << qint64{s->backColor} << qint64{s->titleColor} << qint64{s->chlColor}
              << (m_.selected == s.get()) << smallScrHighlighted(*s, g) << t.text << t.chlName
              << t.flags;
        }
    }
    return key;
}

// Draws one complete picture. The caller keeps both images between calls, and they are replaced
// only when the view's size or the format differs. The steps run from the lowest layer to the
// highest, so moving one changes what covers what.
void WallPainter::paint(QImage& frame, QImage& overlay, const WallBackground& background,
                        const PaintState& state) {
    const WallGeometry geo(m_);
    // At least one pixel each way, since an image of size 0 is null and cannot be painted on.
    const QSize view = geo.getViewSize().expandedTo(QSize(1, 1));
    if (frame.size() != view || frame.format() != QImage::Format_RGB32)
        frame = QImage(view, QImage::Format_RGB32);
    if (overlay.size() != view || overlay.format() != QImage::Format_RGB32)
        overlay = QImage(view, QImage::Format_RGB32);
    frame_ = &frame;
    overlay_ = &overlay;
    state_ = &state;
    fontKey_ = font_.key();
    wallClient_ = geo.getWallClientRect();
    const WallOptions& o = m_.options;

    // An LED wall has no grid cells, so its tables stay empty.
    const std::size_t cells = m_.ledWallMode ? 0
                                             : static_cast<std::size_t>(m_.shape.rowCount) *
                                                   static_cast<std::size_t>(m_.shape.colCount);
    // From here on the answers of the last paint are gone, and each question reaches the owner
    // afresh.
    cellModes_.assign(cells, -1);
    cellPaints_.assign(cells, CellPaint{});
    cellTitles_.reset();
    smallScrTexts_.clear();

    wndAnswers_.assign(m_.wnds().size(), WndAnswers{});

    drawScene(geo, background, !o.ledDesignMode && o.mainScrVisible && !o.channelMode);

    if (!o.ledDesignMode)
        drawSmallScrs();
    // The rubber band lies over everything drawn so far, so the layers below it are kept.
    drawRubberBand();

    if (!m_.ledWallMode) {
        const QPoint cc = m_.currentCell;
        // The point holds the column in x and the row in y, and a negative value marks no cell. A
        // selected window or screen takes precedence over the current cell.
        if (!o.channelMode && !m_.selected && cc.x() >= 0 && cc.y() >= 0) {
            Rect r = geo.getScreenPixelRect(cc.y(), cc.x());
            selectionBox({r.left + 1, r.top + 1, r.right, r.bottom}, 180, true);
        }
        drawGreyedScreens(geo);
    }
    if (o.cellTitleStayOnTop)
        drawCellTitles(geo);
    // Comes after windows and titles, because it puts the background back over whatever reached
    // into the missing screens.
    if (!m_.ledWallMode)
        drawBottomStep(geo, background.image());

    // Works on the finished frame, after the layers were kept, so they hold unblended pictures and
    // this opacity need not be in their keys.
    if (background.hasBackground() && o.foreAlpha < 100)
        blendOverBackground(frame, background.image(), o.foreAlpha);

    // The images belong to the caller, so no pointer to them or to the state is kept after the
    // paint.
    frame_ = overlay_ = nullptr;
    state_ = nullptr;
}

void WallPainter::drawLEDWall(const WallGeometry& geo) {
    const WallOptions& o = m_.options;
    {
        // The block ends this painter before drawCellTitles opens its own, as Qt allows one active
        // painter per image.
        QPainter p(frame_);
        const Rect outline{wallClient_.left, wallClient_.top, wallClient_.right + 1,
                           wallClient_.bottom + 1};
        gdiFrame(p, outline, colors::clBlack, o.ledDesignMode ? Qt::DotLine : Qt::SolidLine);
        // The chosen screens are drawn in the second pass, so their coloured frames lie over those
        // of overlapping neighbours.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < m_.getLEDCount(); ++i) {
                const bool chosen = m_.isInMultiSelection(m_.getLEDScreen(i));
                if (chosen != (pass == 1))
                    continue;
                const Rect r = geo.getLEDPixelRect(i);
                gdiRectangle(p, r, chosen ? kLEDSelectedPen : colors::clBlack, o.screenBackColor);
                p.save();
                p.setClipRect(wallClient_.toQRect());
                p.setPen(pen(colors::clBlack, Qt::DotLine));
                const int sc = m_.shape.subColCount, sr = m_.shape.subRowCount;
                // Multiplying before dividing spreads the rounding: a width of 100 in three parts
                // gives lines at 33 and 66.
                for (int k = 1; k < sc; ++k)
                    vLine(p, r.left + k * r.width() / sc, r.top, r.bottom);
                for (int k = 1; k < sr; ++k)
                    hLine(p, r.left, r.right, r.top + k * r.height() / sr);
                p.restore();
            }
        }
    }
    if (!o.cellTitleStayOnTop)
        drawCellTitles(geo);
}

void WallPainter::drawGridWall(const WallGeometry& geo) {
    const WallOptions& o = m_.options;
    {
        QPainter p(frame_);
        p.fillRect(wallClient_.toQRect(), toQColor(o.screenBackColor));
    }
    // Cell colours go below the grid lines; the second pass draws the texts above lines and
    // selection, so the blending does not tint them.
    drawChannelCells(geo, true);
    drawScreenLines(geo, true);
    drawScreenLines(geo, false);
    if (o.channelMode && m_.cellRangeKind == 0) {
        for (int r = 0; r < m_.shape.rowCount; ++r) {
            for (int c = 0; c < m_.shape.colCount; ++c) {
                if (inRange(m_.cellRange, c, r)) {
                    const Rect s = geo.getScreenPixelRect(r, c);
                    selectionBox({s.left + 1, s.top + 1, s.right, s.bottom}, 180, true);
                }
            }
        }
    }
    drawChannelCells(geo, false);
    if (!o.cellTitleStayOnTop)
        drawCellTitles(geo);
    if (o.showShadow)
        drawWallShadow(*frame_, wallClient_);
}

// The first pass fills cells and draws their dashed borders, the second writes the texts. Without
// an owner there is nothing to show. The test for which cells take part matches the one in
// wallKey.
void WallPainter::drawChannelCells(const WallGeometry& geo, bool firstPass) {
    if (!owner_)
        return;
    QPainter p(frame_);
    p.setFont(font_);
    const QFontMetrics fm(font_);
    for (int r = 0; r < m_.shape.rowCount; ++r) {
        for (int c = 0; c < m_.shape.colCount; ++c) {
            if (!m_.options.channelMode && !cellMode(r, c))
                continue;
            Rect cell = geo.getScreenPixelRect(r, c);
            cell.left += 1;
            cell.top += 1;
            const CellPaint& a = cellPaint(r, c);
            const TColor color = a.color;
            const QString& text = a.text;
            const BorderFlags& flags = a.flags;
            if (firstPass) {
                if (color != colors::clNone && !cell.isEmpty())
                    p.fillRect(cell.toQRect(), toQColor(color));
                dashedBorders(p, cell, flags);
            } else if (!text.isEmpty()) {
                const QRect bounds = fm.boundingRect(text);
                // Centres the text, but never starts above the cell: with a height of 10 and a
                // text of 16 the offset would be -3.
                const int top =
                    std::max(cell.top, cell.top + (cell.height() - bounds.height()) / 2);
                p.setPen(Qt::black);
                p.drawText(QRect(cell.left, top, cell.width(), bounds.height()),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
            }
        }
    }
}

void WallPainter::dashedBorders(QPainter& p, const Rect& r, const BorderFlags& f) {
    if (!f.any())
        return;
    p.save();
    p.setPen(pen(kBorderPen, Qt::DashDotDotLine));
    // The right and bottom ends are exclusive, so 4 there matches 3 at the left and top. In a
    // rectangle from 0 to 100 the lines stand at 3 and 96, with three pixels free outside each.
    // Without a border on a side, the crossing lines run up to that edge.
    const int l = r.left + (f.left ? 3 : 0);
    const int t = r.top + (f.top ? 3 : 0);
    const int rr = r.right - (f.right ? 4 : 0);
    const int b = r.bottom - (f.bottom ? 4 : 0);
    if (f.left)
        vLine(p, l, t, b);
    if (f.top)
        hLine(p, l, rr, t);
    if (f.right)
        vLine(p, rr, t, b);
    if (f.bottom)
        hLine(p, l, rr, b);
    p.restore();
}

// Runs twice, first for the filled gaps and then for the lines, so that no fill covers a line. A
// wall in full mode has just its outer frame.
void WallPainter::drawScreenLines(const WallGeometry& geo, bool fillPass) {
    const WallShape& s = m_.shape;
    QPainter p(frame_);
    if (s.fullMode) {
        if (!fillPass)
            gdiFrame(p, geo.mapToClient(Rect(0, 0, s.fullWidth, s.fullHeight)), colors::clBlack);
        return;
    }
    const Rect w = wallClient_;
    // Horizontal lines and gaps.
    for (int i = 0; i <= s.rowCount; ++i) {
        const int y = i == s.rowCount ? s.fullHeight : i * s.pitchY();
        if (i > 0 && i < s.rowCount && s.combSpcH != 0) {
            // The gap lies just above row i. A negative gap means overlapping screens: with -20
            // and y at 1000 the band runs from 1020 to 1000, which normalized() puts in order.
            // Gaps are black; overlaps are grey and get a frame in the second pass.
            const Rect band = geo.mapToClient(Rect(0, y - s.combSpcH, s.fullWidth, y).normalized());
            if (fillPass) {
                p.fillRect(band.toQRect(),
                           toQColor(s.combSpcH > 0 ? colors::clBlack : colors::clGray));
            } else if (s.combSpcH < 0) {
                gdiFrame(p, {band.left, band.top + 1, band.right + 1, band.bottom - 1},
                         colors::clBlack);
            }
        } else if (!fillPass) {
            p.setPen(pen(colors::clBlack));
            hLine(p, w.left, w.right, geo.wallToClient(0, y).y());
        }
        if (!fillPass && s.subRowCount > 1 && i < s.rowCount && !m_.options.channelMode) {
            p.setPen(pen(colors::clBlack, Qt::DotLine));
            for (int k = 1; k < s.subRowCount; ++k) {
                // Divides the screen without its gap: a height of 1080 in four parts gives lines
                // at 270, 540 and 810 below its top.
                const int yy = y + s.combHeight * k / s.subRowCount;
                // The wall's full height may end within the last row, and lines beyond it are left
                // out.
                if (yy < s.fullHeight)
                    hLine(p, w.left, w.right, geo.wallToClient(0, yy).y());
            }
        }
    }
    // Vertical lines and gaps; they end one pixel lower.
    for (int i = 0; i <= s.colCount; ++i) {
        const int x = i == s.colCount ? s.fullWidth : i * s.pitchX();
        if (i > 0 && i < s.colCount && s.combSpcW != 0) {
            // As with the rows, the gap lies just before column i, and a negative one is turned
            // round.
            const Rect band =
                geo.mapToClient(Rect(x - s.combSpcW, 0, x, s.fullHeight).normalized());
            if (fillPass) {
                p.fillRect(band.toQRect(),
                           toQColor(s.combSpcW > 0 ? colors::clBlack : colors::clGray));
            } else if (s.combSpcW < 0) {
                gdiFrame(p, {band.left + 1, band.top, band.right - 1, band.bottom + 1},
                         colors::clBlack);
            }
        } else if (!fillPass) {
            p.setPen(pen(colors::clBlack));
            vLine(p, geo.wallToClient(x, 0).x(), w.top, w.bottom + 1);
        }
        if (!fillPass && s.subColCount > 1 && i < s.colCount && !m_.options.channelMode) {
            p.setPen(pen(colors::clBlack, Qt::DotLine));
            for (int k = 1; k < s.subColCount; ++k) {
                const int xx = x + s.combWidth * k / s.subColCount;
                if (xx < s.fullWidth)
                    vLine(p, geo.wallToClient(xx, 0).x(), w.top, w.bottom + 1);
            }
        }
    }
}

// Called once per picture, either for the wall layer, with titles at the top left, or by paint
// after the windows, with titles at the bottom left.
void WallPainter::drawCellTitles(const WallGeometry& geo) {
    QPainter p(frame_);
    const bool atBottom = m_.options.cellTitleStayOnTop;
    auto draw = [&](const Rect& area, const QString& id, int size, TColor color) {
        if (area.isEmpty() || id.isEmpty())
            return;
        QFont f = font_;
        // Qt rejects a point size of 0 or less, and the owner may have answered one.
        f.setPointSize(std::max(1, size));
        p.setFont(f);
        p.setPen(toQColor(color));
        p.setClipRect(area.toQRect());
        p.drawText(area.toQRect(),
                   Qt::AlignLeft | (atBottom ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextSingleLine,
                   id);
        p.setClipping(false);
    };
    const std::vector<CellTitle>& titles = cellTitles(geo);
    if (m_.ledWallMode) {
        for (int i = 0; i < m_.getLEDCount() && i < static_cast<int>(titles.size()); ++i) {
            const CellTitle& t = titles[static_cast<std::size_t>(i)];
            // A screen of 12 pixels or less in either direction has no area left after the margin
            // of 6, and so no title.
            draw(shrunk(geo.getLEDPixelRect(i), 6), t.id, t.size, t.color);
        }
        return;
    }
    // The list is empty in full mode, so this return must come before the indexing below.
    if (m_.shape.fullMode)
        return;
    std::size_t i = 0;
    for (int r = 0; r < m_.shape.rowCount; ++r) {
        for (int c = 0; c < m_.shape.colCount; ++c, ++i) {
            // Relies on cellTitles filling the list row by row in this same order.
            const CellTitle& t = titles[i];
            draw(shrunk(geo.getScreenPixelRect(r, c), 6), t.id, t.size, t.color);
        }
    }
}

void WallPainter::drawRubberBand() {
    switch (state_->state) {
        case InteractionState::isCellRangeDrag:
        case InteractionState::isSmallScrRangeDrag:
        case InteractionState::isSmallScrBand:
        case InteractionState::isLEDBand:
            selectionBox(rectBetween(state_->downPoint, state_->cursorPoint), 100, false);
            break;
        default:
            break;
    }
}

// Paints an opaque box on the overlay and blends that area into the frame. `r` is in view
// coordinates, and `origin_` shifts it when a window's own picture is being drawn. Whatever the
// overlay held there is lost.
void WallPainter::selectionBox(const Rect& r, int alpha, bool clipToWall) {
    if (r.isEmpty())
        return;
    // A window's own picture comes with an empty overlay, which gets its pixels only if a box is
    // really drawn.
    if (overlay_->size() != frame_->size())
        *overlay_ = QImage(frame_->size(), QImage::Format_RGB32);
    const Rect local = r.translated(-origin_.x(), -origin_.y());
    {
        QPainter p(overlay_);
        p.fillRect(local.toQRect(), toQColor(kSelectionFill));
        if (r.width() > 3 && r.height() > 3) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(pen(kSelectionPen));
            p.setBrush(Qt::NoBrush);
            // The outline covers one pixel more than this size: a box 100 wide gets an outline of
            // 98, with one column of plain fill on either side.
            p.drawRoundedRect(
                QRect(local.left + 1, local.top + 1, r.width() - 3, r.height() - 3), 2, 2);
        }
    }
    Rect area = r;
    // Only the blended part is cut, so the box keeps its outline shape where the wall ends.
    if (clipToWall) {
        area = area.intersected(
            {wallClient_.left + 1, wallClient_.top + 1, wallClient_.right, wallClient_.bottom});
    }
    blendFrom(*frame_, *overlay_, area.translated(-origin_.x(), -origin_.y()), alpha);
}

// Follows the order of the list, so later windows lie above earlier ones.
void WallPainter::drawWindows(const WallGeometry& geo) {
    const QRegion clip = wndClip(geo);
    int index = 0;
    for (const auto& wnd : m_.wnds())
        drawWindow(geo, *wnd, index++, clip);
}

void WallPainter::drawWindow(const WallGeometry& geo, WndObj& wnd, int index,
                             const QRegion& clip) {
    // A locked window is drawn on the overlay and then blended. The overlay takes the frame's
    // pixels for that area first, so places the clip leaves out, such as channel cells, are
    // blended with themselves and stay unchanged.
    const int alpha = wnd.locked ? kLockedAlpha : 255;
    const WndAnswers& answers = wndAnswers(wnd, index);
    if (!answers.allow)
        return;
    // Only the window's own area of the overlay is blended back.
    if (wnd.locked)
        copyRect(*overlay_, *frame_, geo.getWndClientRect(wnd));
    drawWnd(geo, wnd, clip, alpha, answers.preview);
}

// Draws body, preview and pane lines, then the pane highlight, then the caption with texts and
// buttons. An alpha of 255 goes straight to the frame; a lower one goes to the overlay and is
// blended at the end. The caller must have prepared the overlay in that case.
void WallPainter::drawWnd(const WallGeometry& geo, WndObj& wnd, const QRegion& clip, int alpha,
                          const QImage& preview) {
    const Rect r = geo.getWndClientRect(wnd);
    QImage& target = alpha == 255 ? *frame_ : *overlay_;
    const int ch = m_.metrics.captionHeight;
    const SubWndLayout panes = geo.getSubWndLayout(wnd, wnd.activeSub);
    const bool selected = m_.selected == &wnd;

    {
        QPainter p(&target);
        // Has to come before the clip, which is given in view coordinates and is shifted along
        // with the drawing.
        p.translate(-origin_);
        p.setClipRegion(clip);
        TColor brush = wnd.color;
        if (brush == colors::clNone) {
            int id = wnd.wndId;
            if (wnd.wndGroup != 0) {
                for (const auto& other : m_.wnds()) {
                    if (other->wndGroup == wnd.wndGroup)
                        id = std::min(id, other->wndId);
                }
            }
            brush = wndColor(id);
        }
        gdiRectangle(p, r, colors::clBlack, brush);
        {
            if (!preview.isNull()) {
                // In a split window the preview starts one pixel lower, below the dotted line that
                // the first pass of the row loop draws. Otherwise it fills the body below the
                // caption.
                const Rect dest = panes.split
                                      ? Rect(panes.inner.left, panes.inner.top + 1,
                                             panes.inner.right, panes.inner.bottom)
                                      : Rect(r.left + 1, r.top + ch - 1, r.right - 1, r.bottom - 1);
                if (!dest.isEmpty())
                    p.drawImage(dest.toQRect(), preview);
            }
        }
        if (panes.split) {
            const Rect in = panes.inner;
            p.setPen(pen(colors::clBlack, Qt::DotLine));
            for (int k = 1; k < panes.cols; ++k)
                vLine(p, in.left + in.width() * k / panes.cols, in.top, in.bottom);
            // Starts at 0, unlike the columns, to draw a line between the caption and the panes.
            for (int k = 0; k < panes.rows; ++k)
                hLine(p, in.left, in.right, in.top + in.height() * k / panes.rows);
        }
    }
    if (panes.split && selected && !isNullRect(panes.pane))
        selectionBox(panes.pane, 180, true);

    {
        // A second painter, because selectionBox in between writes to the frame and the overlay
        // with its own means.
        QPainter p(&target);
        p.translate(-origin_);
        p.setClipRegion(clip);
        p.setFont(font_);
        const Rect cap = geo.getCaptionRect(wnd);
        // A window the controller did not confirm has a red caption that says so.
        const TColor capColor = wnd.unconfirmed ? (selected ? colors::clMaroon : colors::clRed)
                                                : (selected ? colors::clNavy : colors::clGray);
        if (!cap.isEmpty())
            p.fillRect(cap.toQRect(), toQColor(capColor));
        const bool resizable = geo.canResize(wnd);
        if (wnd.wndGroup != 0 || wnd.showCaption || wnd.unconfirmed) {
            // The parts are joined in this order: group 2 with the caption Lobby reads "[2]Lobby",
            // with the mark in front if the window is unconfirmed.
            QString text;
            if (wnd.unconfirmed)
                text = unconfirmedWindowMark() + u' ';
            if (wnd.wndGroup != 0)
                text += QStringLiteral("[%1]").arg(wnd.wndGroup);
            if (wnd.showCaption)
                text += wnd.caption;
            Rect area = cap;
            if (resizable)
                area.right = geo.getCaptionButtonRect(wnd, 0).left - 1;
            if (!area.isEmpty() && !text.isEmpty()) {
                p.save();
                // Intersecting keeps the window clip; replacing it would let the text run over
                // channel cells and the wall's edge.
                p.setClipRect(area.toQRect(), Qt::IntersectClip);
                p.setPen(toQColor(selected || wnd.unconfirmed ? colors::clWhite : colors::clSilver));
                drawLine(p, area.left + 2, area.top + 1, text, font_);
                p.restore();
            }
        }
        if (m_.options.showWndInfo) {
            const Rect info{r.left + 2, cap.bottom + 4, r.right - 2, r.bottom - 2};
            if (!info.isEmpty()) {
                // The number shown is the window's place in the list, counted from 1, which is why
                // wndKeys includes the index when the info is on.
                const QStringList lines =
                    windowInfoLines(wnd.wndId, m_.indexOf(&wnd) + 1, wnd.wndRect);
                p.save();
                p.setClipRect(info.toQRect(), Qt::IntersectClip);
                p.setPen(Qt::black);
                // Line by line from the top left; lines below the area are not drawn.
                const int step = QFontMetrics(font_).lineSpacing();
                int y = info.top;
                for (const QString& line : lines) {
                    // The test is on the top of the line, so a line that fits only in part is
                    // still drawn and cut by the clip.
                    if (y >= info.bottom)
                        break;
                    drawLine(p, info.left, y, line, font_);
                    y += step;
                }
                p.restore();
            }
        }
        if (resizable)
            drawCaptionButtons(geo, p, wnd);
    }
    // The blend covers the window only within the wall, and comes after the painter on the overlay
    // has ended.
    if (alpha < 255)
        blendFrom(*frame_, *overlay_, r.intersected(wallClient_), alpha);
}

void WallPainter::drawCaptionButtons(const WallGeometry& geo, QPainter& p, const WndObj& wnd) {
    const Rect cap = geo.getCaptionRect(wnd);
    p.save();
    p.setClipRect(cap.translated(1, 1).toQRect(), Qt::IntersectClip);
    const QColor face = toQColor(colors::clBtnFace);
    const QColor shadow = toQColor(colors::clBtnShadow);
    const QColor light = toQColor(colors::clBtnHighlight);
    const WndHitInfo& hover = state_->hover;
    const bool onThis = hover.hitType == WndHitType::htButton && hover.wnd == &wnd;
    for (int i = 0; i < 4; ++i) {
        const Rect b = geo.getCaptionButtonRect(wnd, i);
        // Leaves out buttons that start below the caption or lie wholly to its left, as happens in
        // very small windows.
        if (!(b.top < cap.bottom && b.right > cap.left) || b.isEmpty())
            continue;
        p.fillRect(b.toQRect(), face);
        if (buttons_) {
            const QImage& img = (*buttons_)[static_cast<std::size_t>(i)];
            // Centres the image: one 10 pixels wide on a button of 16 starts 3 pixels in.
            p.drawImage(b.left + (b.width() - img.width()) / 2,
                        b.top + (b.height() - img.height()) / 2, img);
        }
        // A pressed button has its dark edges at the top and left, a merely hovered one at the
        // bottom and right. In other states, and for the other buttons, the face stays flat.
        const bool held =
            onThis && hover.button == i && state_->state == InteractionState::isButtonDown;
        const bool raised =
            onThis && hover.button == i && state_->state == InteractionState::isIdle;
        if (held || raised) {
            const QColor topLeft = held ? shadow : light;
            const QColor bottomRight = held ? light : shadow;
            p.setPen(topLeft);
            hLine(p, b.left, b.right, b.top);
            vLine(p, b.left, b.top, b.bottom);
            p.setPen(bottomRight);
            hLine(p, b.left, b.right, b.bottom - 1);
            vLine(p, b.right - 1, b.top, b.bottom);
        }
    }
    p.restore();
}

void WallPainter::drawSmallScrs() {
    if (!m_.smallScrVisible)
        return;
    // Each small screen fills its whole rectangle and draws nothing outside it, so within
    // those rectangles the picture comes from the small screens alone.
    QByteArray key = layers_ ? smallScrKey() : QByteArray();
    const QSize view = frame_->size();
    // The key covers texts, colours, selection and rectangles, so a match lets the kept pieces be
    // copied back without drawing. The two lists run in parallel.
    if (!key.isEmpty() && key == layers_->smallKey_) {
        for (std::size_t i = 0; i < layers_->smallArea_.size(); ++i) {
            const QRect& r = layers_->smallArea_[i];
            copyRectAt(*frame_, layers_->small_[i], r.topLeft(), Rect::fromQRect(r));
        }
        return;
    }
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        if (!m_.isSmallScrGroupActive(g))
            continue;
        for (const auto& s : m_.getSmallScrGroup(g)->items) {
            // The box goes below the highlight and the texts above it, so each screen is drawn in
            // two passes before the next begins.
            drawSmallScr(*s, true);
            if (smallScrHighlighted(*s, g) && !isNullRect(s->scrRect)) {
                const Rect r = s->scrRect;
                selectionBox({r.left + 1, r.top + 1, r.right, r.bottom}, 180, false);
            }
            drawSmallScr(*s, false);
        }
    }
    if (!layers_)
        return;
    // Emptied before the early return, so that an uncacheable picture does not leave an older one
    // behind.
    layers_->smallKey_.clear();
    layers_->smallArea_.clear();
    layers_->small_.clear();
    if (key.isEmpty())
        return;
    const QRect viewRect(QPoint(0, 0), view);
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        if (!m_.isSmallScrGroupActive(g))
            continue;
        for (const auto& s : m_.getSmallScrGroup(g)->items) {
            if (isNullRect(s->scrRect) || s->scrRect.isEmpty())
                continue;
            const QRect r = s->scrRect.toQRect() & viewRect;
            if (r.isEmpty())
                continue;
            layers_->smallArea_.push_back(r);
            // Cut from the frame after all small screens are drawn. Where two overlap, both pieces
            // hold the final pixels, so the order of copying them back does not matter.
            layers_->small_.push_back(frame_->copy(r));
        }
    }
    layers_->smallKey_ = std::move(key);
}

// The first pass draws the box with its dashed borders; the second writes the title at the top and
// the channel name below it.
void WallPainter::drawSmallScr(SmallScr& s, bool firstPass) {
    const SmallScrTexts& texts = smallScrTexts(s);
    const QString& text = texts.text;
    const QString& chlName = texts.chlName;
    const BorderFlags& flags = texts.flags;
    if (isNullRect(s.scrRect))
        return;
    QPainter p(frame_);
    if (firstPass) {
        TColor brush = s.backColor == colors::clDefault ? m_.options.screenBackColor : s.backColor;
        // Converted to plain RGB first, as a system colour is an index and not a mix of channels.
        // White, 0xFFFFFF, becomes 0xDFCFBF when selected.
        if (m_.selected == &s)
            brush = colorToRgb(brush) ^ 0x203040;
        gdiRectangle(p, s.scrRect, colors::clBlack, brush);
        dashedBorders(p, s.scrRect, flags);
        return;
    }
    Rect area = shrunk(s.scrRect, 2);
    if (area.isEmpty())
        return;
    QFont f = font_;
    const int ah = area.height();
    // A font sized in pixels reports a point size of -1, and 9 is used in its place.
    f.setPointSize(
        fitSmallScrFontSize(f.pointSize() > 0 ? f.pointSize() : 9, QFontMetrics(f).height(), ah));
    p.setFont(f);
    const QFontMetrics fm(f);
    const int hh = fm.height();
    // A top margin of 5 percent, at most 5 pixels: a height of 60 gives 3 and one of 200 gives 5.
    area.top += std::min(static_cast<int>(delphiRound(ah * 0.05)), 5);
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = plain.split(u'\n');
    // With exactly two lines, the second may wrap. A text 250 wide in an area of 100 takes
    // ceil(2.5) = 3 lines, so 2 extra. An empty second line gives -1 and takes no room.
    int extra = 0;
    if (lines.size() == 2 && area.width() > 0)
        extra =
            static_cast<int>(std::ceil(double(fm.horizontalAdvance(lines[1])) / area.width())) - 1;
    const int block = (hh + 2) * (static_cast<int>(lines.size()) + extra);
    p.setPen(toQColor(s.titleColor == colors::clDefault ? kTitleDefault : s.titleColor));
    p.setClipRect(shrunk(s.scrRect, 2).toQRect());
    p.drawText(QRect(area.left, area.top, area.width(), std::max(0, area.bottom - area.top)),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, plain);
    if (chlName.isEmpty())
        return;
    const int e = area.top + block;
    // Assumes that the channel name is as high as the title block, and centres it in what remains.
    // With the area from 0 to 200 and a block of 20, 160 remain, less 10 makes 150, and the name
    // starts at 20 + 75 = 95. If nothing remains, it follows the title directly.
    int rest = area.bottom - e - block;
    const int g = std::max(rest / 2, 2);
    rest -= std::min(g, 10);
    const int top = rest > 0 ? e + rest / 2 : e;
    p.setPen(toQColor(s.chlColor == colors::clDefault ? kChannelNameDefault : s.chlColor));
    p.drawText(QRect(area.left, top, area.width(), std::max(0, area.bottom - top)),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, chlName);
}

// Greys what is already on the frame, so windows that reach over a disabled screen are greyed
// there as well. The model takes the column first.
void WallPainter::drawGreyedScreens(const WallGeometry& geo) {
    for (int r = 0; r < m_.shape.rowCount; ++r) {
        for (int c = 0; c < m_.shape.colCount; ++c) {
            if (!m_.isScreenEnabled(c, r))
                greyRect(*frame_, geo.getScreenPixelRect(r, c));
        }
    }
}

// The bottom row may have fewer screens than the others. With four columns and a count of 2, the
// places of columns 2 and 3 get the background back, and the shadow is then drawn along the new
// edge.
void WallPainter::drawBottomStep(const WallGeometry& geo, const QImage& background) {
    const WallShape& s = m_.shape;
    if (!s.bottomMonitor || s.bottomMonitorCount >= s.colCount)
        return;
    const int row = s.rowCount - 1;
    const Rect first = geo.getScreenPixelRect(row, s.bottomMonitorCount);
    const Rect last = geo.getScreenPixelRect(row, s.colCount - 1);
    const bool channel = m_.options.channelMode;
    // Reaches 8 pixels past the right and bottom edges, to take away what was drawn outside the
    // wall there as well. In channel mode it also starts 4 pixels further left.
    const Rect step{channel ? first.left - 4 : first.left + 1, first.top + 1, last.right + 8,
                    first.bottom + 8};
    // Takes the background from the same position, so it joins up with the surroundings.
    copyRect(*frame_, background, step);
    if (!m_.options.showShadow)
        return;
    constexpr int kWidth = 7;
    for (int y = step.top; y < step.bottom; ++y) {
        for (int x = step.left; x < step.right; ++x) {
            const int below = y - first.top;    // from the screens above
            const int beside = x - first.left;  // from the last bottom screen
            int a = 0;
            // Under the screens the distance is measured straight down. To the right of the last
            // one it is measured from the corner, which rounds the shadow: 3 across and 4 down
            // count as 5.
            if (x <= last.right)
                a = shadowOpacity(below, kWidth);
            else
                a = shadowOpacity(std::hypot(double(x - last.right), double(below)), kWidth);
            // The last bottom screen casts a shadow to its right, rounded below its lower edge in
            // the same way. Where two shadows meet the stronger one counts, so the inner corner
            // does not get darker than either.
            if (!channel) {
                if (y <= first.bottom)
                    a = std::max(a, shadowOpacity(beside, kWidth));
                else
                    a = std::max(a,
                                 shadowOpacity(std::hypot(double(beside), double(y - first.bottom)),
                                               kWidth));
            }
            shadowPixel(*frame_, x, y, a);
        }
    }
}

}  // namespace vx
