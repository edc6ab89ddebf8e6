#pragma once
// What a wall canvas asks its owner while it paints, hit tests and handles input. Each call
// is synchronous and carries the values the owner may change; the defaults keep the preset
// answers, so an owner overrides only what it needs. Plain notifications are the canvas's Qt
// signals instead.

#include "foundation/delphi/color.h"
#include "wall/signal_type.h"
#include "wall/wall_items.h"

#include <QImage>
#include <QString>

class QObject;

namespace vx {

// The description of a dragged source, as the owner answers it.
struct DropSourceInfo {
    DropSourceType srcType = DropSourceType::stNone;
    int matrix = 0;  // link kind of a matrix source (0 = the wall controller)
    SignalType type = SignalType::NoType;
    int channel = 0;
    int subChannel = 0;
    int subWinIdx = 0;
    QString caption;
};

// The dragged source: the widget that started the drag (same process) and the name its drag
// data carries.
struct DragSourceRef {
    QObject* source = nullptr;
    QString name;
};

class WallCanvasOwner {
public:
    virtual ~WallCanvasOwner() = default;

    // Left press on the wall outside windows, at (x, y) in wall units: whether a new window
    // may be drawn, and its signal type and caption.
    virtual void wndCreating(QObject* sender, int x, int y, bool& allow, SignalType& wndType,
                             QString& caption) {}
    // A new window was drawn; refusing removes it again.
    virtual void wndCreate(QObject* sender, WndObj& wnd, bool& allow) {}
    // Before a window is painted; refusing skips it.
    virtual void wndPaint(QObject* sender, WndObj& wnd, bool& allow) {}
    // Before a window is deleted with notification; refusing keeps it.
    virtual void wndDelete(QObject* sender, WndObj& wnd, bool& allow) {}
    // A picture to draw inside a window; a null image draws none.
    virtual QImage wndPreview(QObject* sender, WndObj& wnd) { return {}; }
    // Whether a grid screen is a direct channel cell.
    virtual bool getCellMode(QObject* sender, int row, int col) { return false; }
    // Fill, text and dashed borders of a channel cell (colour preset clNone).
    virtual void cellPaint(QObject* sender, int row, int col, TColor& color, QString& text,
                           BorderFlags& borders) {}
    // The title of a screen or LED screen, with font size and colour.
    virtual void getCellId(QObject* sender, int row, int col, QString& id, int& size,
                           TColor& fontColor) {}
    // Texts and dashed borders of a small screen (text preset to its name).
    virtual void smallScrPaint(QObject* sender, SmallScr& screen, QString& text, QString& chlName,
                               BorderFlags& borders) {}
    // Describes a dragged source (preset stNone: not accepted).
    virtual void getDropSource(QObject* sender, const DragSourceRef& source, DropSourceInfo& info) {
    }
    // Before a pinch step resizes a window; refusing stops it.
    virtual void beforeWndZoom(QObject* sender, bool& allow) {}
};

}  // namespace vx
