#pragma once
// Paints a wall canvas into an off-screen frame: background, wall (grid or LED screens),
// channel cells, screen lines, highlights, windows, small screens, greyed screens, the bottom
// step and the blend over a background picture. The frame is then copied to the control.

#include "wall/wall_background.h"
#include "wall/wall_colors.h"
#include "wall/wall_model.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QStaticText>
#include <array>
#include <optional>
#include <vector>

class QObject;
class QPainter;

namespace vx {

class WallCanvasOwner;
class WallGeometry;

// The interaction state the picture depends on.
struct PaintState {
    InteractionState state = InteractionState::isIdle;
    QPoint downPoint;    // mouse-down point (rubber band)
    QPoint cursorPoint;  // current pointer position (rubber band)
    WndHitInfo hover;    // hover record: raised caption button
};

// The four caption button images (fit to cells, maximize, restore, close), drawn for the
// screen's pixels per inch; transparent around the glyph.
std::array<QImage, 4> makeCaptionButtonImages(double ppi);

// Single-line texts laid out once and drawn many times (window captions and information
// lines, cell titles), kept between paints by the canvas.
class TextCache {
public:
    const QStaticText& line(const QString& text, const QFont& font) {
        return line(text, font, font.key());
    }
    // The same with the font's key (QFont::key()) worked out by the caller once.
    const QStaticText& line(const QString& text, const QFont& font, const QString& fontKey);

private:
    QHash<QString, QHash<QString, QStaticText>> texts_;  // font key -> text -> layout
    qsizetype count_ = 0;
};

// Parts of the picture kept between paints while everything they are drawn from stays the
// same: the wall (background, screens or LED screens, lines, channel cells, cell titles below
// the windows, shadow); a base picture of the wall with its lowest windows, as many as stayed
// the same; each window's own picture, placed anew when only its place changes (a dragged
// window is recomposed from the base and the pictures of the windows above it); and the
// small screens. Each part is stored with a key made of all its inputs (view size and zoom,
// shape, colours, fonts, the owner's answers), so any change redraws it and the picture is the
// same as one painted without the cache. The window pictures stay within a memory budget;
// windows beyond it are drawn directly.
class WallLayerCache {
public:
    void clear() { *this = WallLayerCache(); }
    // Bytes held by the kept pictures.
    qint64 bytes() const;
    // All kept pictures together stay below this (the window pictures give way first).
    static constexpr qint64 kBudgetBytes = 30LL * 1024 * 1024;
    // Where the wall and base pictures are kept (nullptr for none).
    struct PictureMemory {
        const uchar* wall = nullptr;
        const uchar* base = nullptr;
        bool operator==(const PictureMemory&) const = default;
    };
    PictureMemory pictureMemory() const {
        return {wall_.isNull() ? nullptr : wall_.constBits(),
                base_.isNull() ? nullptr : base_.constBits()};
    }

private:
    friend class WallPainter;
    struct WndImage {
        QByteArray key;
        QImage image;
        bool used = false;  // needed by the last paint
    };
    QByteArray wallKey_;
    QImage wall_;
    QByteArray baseWallKey_;
    std::vector<QByteArray> baseWnds_;  // placement keys of the windows in the base
    QImage base_;
    std::vector<QByteArray> lastWnds_;  // placement keys of the last paint
    QHash<const void*, WndImage> wndImages_;
    qint64 wndBytes_ = 0;
    QByteArray smallKey_;
    std::vector<QRect> smallArea_;  // the small screens' rectangles
    std::vector<QImage> small_;     // their pictures
};

// Font size of a small screen's texts: grown when the area is over six text heights high,
// shrunk (to at least 7) when it is under three.
int fitSmallScrFontSize(int pointSize, int textHeight, int areaHeight);

class WallPainter {
public:
    WallPainter(const WallModel& model, WallCanvasOwner* owner, QObject* sender);

    void setFont(const QFont& font) { font_ = font; }
    void setButtonImages(const std::array<QImage, 4>* images) { buttons_ = images; }
    void setTextCache(TextCache* cache) { texts_ = cache; }
    // Without a layer cache every part is drawn anew.
    void setLayerCache(WallLayerCache* cache) { layers_ = cache; }

    // Paints one picture of the view size into frame; overlay is scratch space of that size.
    void paint(QImage& frame, QImage& overlay, const WallBackground& background,
               const PaintState& state);

private:
    // The owner's answers, asked once per paint.
    struct CellPaint {
        bool asked = false;
        TColor color = colors::clNone;
        QString text;
        BorderFlags flags;
    };
    struct CellTitle {
        QString id;
        int size = 0;
        TColor color = 0;
    };
    struct SmallScrTexts {
        QString text;
        QString chlName;
        BorderFlags flags;
    };
    const CellPaint& cellPaint(int row, int col);
    const std::vector<CellTitle>& cellTitles(const WallGeometry& geo);
    const SmallScrTexts& smallScrTexts(const SmallScr& screen);

    struct WndAnswers {
        bool asked = false;
        bool allow = true;
        QImage preview;
    };
    const WndAnswers& wndAnswers(WndObj& wnd, int index);

    bool wallLayerUsable() const;
    QByteArray wallKey(const WallGeometry& geo, const WallBackground& background);
    // What a window's own picture is drawn from (content) and where it goes (placement).
    struct WndKeys {
        QByteArray content;
        QByteArray placement;
        Rect visible;  // the client rectangle within the view
        bool cacheable = false;
    };
    WndKeys wndKeys(const WallGeometry& geo, WndObj& wnd, int index, const QByteArray& common);
    QByteArray wndCommonKey();
    // The wall and, when shown, the windows: from the kept layers where they still fit.
    void drawScene(const WallGeometry& geo, const WallBackground& background, bool windows);
    void composeWindows(const WallGeometry& geo, const WallBackground& background,
                        QByteArray wallKey);
    // Window `index` from its kept picture (drawn first when missing or stale).
    void placeWnd(const WallGeometry& geo, WndObj& wnd, int index, const WndKeys& keys,
                  const QRegion& clip);
    QRegion wndClip(const WallGeometry& geo);
    void drawWall(const WallGeometry& geo, const WallBackground& background, QByteArray key);
    QByteArray smallScrKey();
    bool smallScrHighlighted(const SmallScr& screen, int group) const;

    void drawLEDWall(const WallGeometry& geo);
    void drawGridWall(const WallGeometry& geo);
    void drawChannelCells(const WallGeometry& geo, bool firstPass);
    void drawScreenLines(const WallGeometry& geo, bool fillPass);
    void drawCellTitles(const WallGeometry& geo);
    void drawRubberBand();
    void drawWindows(const WallGeometry& geo);
    void drawWindow(const WallGeometry& geo, WndObj& wnd, int index, const QRegion& clip);
    void drawWnd(const WallGeometry& geo, WndObj& wnd, const QRegion& clip, int alpha,
                 const QImage& preview);
    void drawCaptionButtons(const WallGeometry& geo, QPainter& p, const WndObj& wnd);
    void drawSmallScrs();
    void drawSmallScr(SmallScr& screen, bool firstPass);
    void drawGreyedScreens(const WallGeometry& geo);
    void drawBottomStep(const WallGeometry& geo, const QImage& background);
    void selectionBox(const Rect& r, int alpha, bool clipToWall);
    void dashedBorders(QPainter& p, const Rect& r, const BorderFlags& flags);
    bool cellMode(int row, int col);
    // Draws one line of text with its top left at (x, y).
    void drawLine(QPainter& p, int x, int y, const QString& text, const QFont& font);

    const WallModel& m_;
    WallCanvasOwner* owner_;
    QObject* sender_;
    QFont font_;
    QString fontKey_;  // font_.key(), worked out once per paint
    const std::array<QImage, 4>* buttons_ = nullptr;
    TextCache* texts_ = nullptr;
    TextCache ownTexts_;
    WallLayerCache* layers_ = nullptr;

    // Valid during paint().
    QImage* frame_ = nullptr;
    QImage* overlay_ = nullptr;
    const PaintState* state_ = nullptr;
    Rect wallClient_;
    QPoint origin_;  // view point at the top left of frame_ (a window's own picture)
    std::vector<signed char> cellModes_;  // -1 not asked yet
    std::vector<CellPaint> cellPaints_;
    std::optional<std::vector<CellTitle>> cellTitles_;
    QHash<const SmallScr*, SmallScrTexts> smallScrTexts_;
    std::vector<WndAnswers> wndAnswers_;
};

}  // namespace vx
