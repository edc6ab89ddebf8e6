#pragma once
// Shared fixtures of the wall canvas tests: an owner that records what the canvas asks and
// answers as scripted, a recorder of the canvas's signals, and input helpers.

#include "wall/wnd_mgr.h"

#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include <ostream>

// Readable test failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vx::test {

class RecordingOwner : public WallCanvasOwner {
public:
    // Scripted answers.
    bool allowCreating = true;
    bool allowCreate = true;
    bool allowDelete = true;
    bool allowZoom = true;
    SignalType creatingType = SignalType::NoType;
    QString creatingCaption;
    DropSourceInfo dropAnswer;
    std::function<bool(int, int)> cellModeFn;
    std::function<void(int, int, TColor&, QString&, BorderFlags&)> cellPaintFn;
    std::function<bool(const WndObj&)> paintFilter;
    std::function<QImage(const WndObj&)> previewFn;
    std::function<void(int, int, QString&, int&, TColor&)> cellIdFn;
    std::function<void(const SmallScr&, QString&, QString&, BorderFlags&)> smallScrPaintFn;

    // What was asked.
    QStringList calls;
    QPoint creatingAt;
    WndObj* created = nullptr;
    Rect createdRect;
    int dropQueries = 0;
    int cellIdQueries = 0;

    void wndCreating(QObject*, int x, int y, bool& allow, SignalType& type,
                     QString& caption) override {
        calls << QStringLiteral("creating");
        creatingAt = QPoint(x, y);
        allow = allowCreating;
        type = creatingType;
        caption = creatingCaption;
    }
    void wndCreate(QObject*, WndObj& wnd, bool& allow) override {
        calls << QStringLiteral("create");
        created = &wnd;
        createdRect = wnd.wndRect;
        allow = allowCreate;
    }
    void wndPaint(QObject*, WndObj& wnd, bool& allow) override {
        if (paintFilter)
            allow = paintFilter(wnd);
    }
    QImage wndPreview(QObject*, WndObj& wnd) override {
        return previewFn ? previewFn(wnd) : QImage();
    }
    void wndDelete(QObject*, WndObj& wnd, bool& allow) override {
        calls << QStringLiteral("delete %1").arg(wnd.wndId);
        allow = allowDelete;
    }
    bool getCellMode(QObject*, int row, int col) override {
        return cellModeFn ? cellModeFn(row, col) : false;
    }
    void cellPaint(QObject*, int row, int col, TColor& color, QString& text,
                   BorderFlags& borders) override {
        if (cellPaintFn)
            cellPaintFn(row, col, color, text, borders);
    }
    void getCellId(QObject*, int row, int col, QString& id, int& size, TColor& color) override {
        ++cellIdQueries;
        if (cellIdFn)
            cellIdFn(row, col, id, size, color);
    }
    void smallScrPaint(QObject*, SmallScr& screen, QString& text, QString& chlName,
                       BorderFlags& borders) override {
        if (smallScrPaintFn)
            smallScrPaintFn(screen, text, chlName, borders);
    }
    void getDropSource(QObject*, const DragSourceRef&, DropSourceInfo& info) override {
        ++dropQueries;
        info = dropAnswer;
    }
    void beforeWndZoom(QObject*, bool& allow) override {
        calls << QStringLiteral("beforeZoom");
        allow = allowZoom;
    }
};

// Records the canvas's signals as text lines ("move 3 (0,0,800,600)->(..)").
class SignalLog {
public:
    explicit SignalLog(WndMgr& canvas);
    QStringList lines;
    std::vector<std::pair<DropSourceInfo, WndHitInfo>> drops;
    int count(const QString& prefix) const;
};

QString rectText(const Rect& r);

// A canvas of 1000 x 800 pixels with the default 2 x 2 wall at half scale, centred.
struct CanvasFixture {
    CanvasFixture();
    WndMgr canvas;
    RecordingOwner owner;
    // Client point of a wall point.
    QPoint at(int wallX, int wallY) const { return canvas.wallToClient(QPoint(wallX, wallY)); }
    WndObj* addWindow(const Rect& r, int wndGroup = 0);
};

// Pointer moves sent directly (also without a held button), with modifiers.
void sendMove(QWidget& w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier);

}  // namespace vx::test
