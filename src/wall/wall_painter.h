#pragma once
// Paints a wall canvas into an off-screen frame: background, wall (grid or LED screens),
// channel cells, screen lines, highlights, windows, small screens, greyed screens, the bottom
// step and the blend over a background picture. The frame is then copied to the control.

#include "wall/wall_background.h"
#include "wall/wall_model.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QStaticText>
#include <array>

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
    const QStaticText& line(const QString& text, const QFont& font);

private:
    QHash<QString, QStaticText> texts_;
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

    // Paints one picture of the view size into frame; overlay is scratch space of that size.
    void paint(QImage& frame, QImage& overlay, const WallBackground& background,
               const PaintState& state);

private:
    void drawLEDWall(const WallGeometry& geo);
    void drawGridWall(const WallGeometry& geo);
    void drawChannelCells(const WallGeometry& geo, bool firstPass);
    void drawScreenLines(const WallGeometry& geo, bool fillPass);
    void drawCellTitles(const WallGeometry& geo);
    void drawRubberBand();
    void drawWindows(const WallGeometry& geo);
    void drawWnd(const WallGeometry& geo, WndObj& wnd, const QRegion& clip, int alpha);
    void drawCaptionButtons(const WallGeometry& geo, QPainter& p, const WndObj& wnd);
    void drawSmallScrs();
    void drawSmallScr(SmallScr& screen, bool firstPass);
    void drawGreyedScreens(const WallGeometry& geo);
    void drawBottomStep(const WallGeometry& geo, const QImage& background);
    void selectionBox(const Rect& r, int alpha, bool clipToWall);
    void dashedBorders(QPainter& p, const Rect& r, const BorderFlags& flags);
    bool cellMode(int row, int col) const;
    // Draws one line of text with its top left at (x, y).
    void drawLine(QPainter& p, int x, int y, const QString& text, const QFont& font);

    const WallModel& m_;
    WallCanvasOwner* owner_;
    QObject* sender_;
    QFont font_;
    const std::array<QImage, 4>* buttons_ = nullptr;
    TextCache* texts_ = nullptr;
    TextCache ownTexts_;

    // Valid during paint().
    QImage* frame_ = nullptr;
    QImage* overlay_ = nullptr;
    const PaintState* state_ = nullptr;
    Rect wallClient_;
};

}  // namespace vx
