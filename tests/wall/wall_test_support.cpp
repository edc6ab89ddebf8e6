/*
 * Shared pieces of the canvas tests: a log that turns the canvas's signals into text, a ready-made
 * canvas and a direct way to send pointer moves. SignalLog connects in its constructor and appends
 * in the order the signals arrive, so tests can compare sequences or count lines by prefix.
 * CanvasFixture fixes size, scale and centring, on which the pixel positions in the tests rest.
 */
#include "wall_test_support.h"

#include <QCoreApplication>
#include <QPointingDevice>

namespace vx::test {

QString rectText(const Rect& r) {
    return QStringLiteral("(%1,%2,%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// The lambdas hold this pointer without a context object, so the log must stay at its address as
// long as the canvas emits signals.
SignalLog::SignalLog(WndMgr& c) {
    QObject::connect(&c, &WndMgr::wndMove, [this](WndObj* w, Rect o, Rect n) {
        lines << QStringLiteral("move %1 %2->%3").arg(w->wndId).arg(rectText(o), rectText(n));
    });
    QObject::connect(&c, &WndMgr::wndResize, [this](WndObj* w, Rect o, Rect n) {
        lines << QStringLiteral("resize %1 %2->%3").arg(w->wndId).arg(rectText(o), rectText(n));
    });
    QObject::connect(&c, &WndMgr::wndZOrder, [this](WndObj* w, int z) {
        lines << QStringLiteral("zorder %1 %2").arg(w->wndId).arg(z);
    });
    QObject::connect(&c, &WndMgr::wndRightClick, [this](WndObj* w, WndHitType t) {
        // A right click may hit no window; it is logged as 0, which cannot be mistaken for a new
        // window's id because those start at 1.
        lines << QStringLiteral("rightclick %1 %2").arg(w ? w->wndId : 0).arg(int(t));
    });
    QObject::connect(&c, &WndMgr::smallScrRightClick, [this](SmallScr* s) {
        lines << QStringLiteral("smallscr rightclick %1").arg(s->getName());
    });
    QObject::connect(&c, &WndMgr::smallScrDblClick, [this](SmallScr* s) {
        lines << QStringLiteral("smallscr dblclick %1").arg(s->getName());
    });
    QObject::connect(&c, &WndMgr::ledScreenMove, [this](LEDScreen* e) {
        lines << QStringLiteral("ledmove %1").arg(e->number);
    });
    QObject::connect(&c, &WndMgr::selectionChange,
                     [this] { lines << QStringLiteral("selection"); });
    QObject::connect(&c, &WndMgr::dispRateChange, [this] { lines << QStringLiteral("disprate"); });
    QObject::connect(&c, &WndMgr::wndZoom,
                     [this](WndObj* w) { lines << QStringLiteral("zoom %1").arg(w->wndId); });
    QObject::connect(&c, &WndMgr::wndDragDrop,
                     [this](const DropSourceInfo& s, const WndHitInfo& h) {
                         lines << QStringLiteral("drop");
                         drops.emplace_back(s, h);
                     });
}

int SignalLog::count(const QString& prefix) const {
    int n = 0;
    for (const QString& l : lines) {
        // Matching from the start keeps "move" from counting "ledmove" lines.
        if (l.startsWith(prefix))
            ++n;
    }
    return n;
}

CanvasFixture::CanvasFixture() {
    canvas.resize(1000, 800);
    canvas.setOwner(&owner);
    canvas.setDispRate(0.5);
    // Centring comes last because it depends on both size and scale: 1600 x 1200 at 0.5 is 800 x
    // 600 and fits without scroll bars.
    canvas.centerView();
}

WndObj* CanvasFixture::addWindow(const Rect& r, int wndGroup) {
    WndObj* w = canvas.addWnd();
    w->wndRect = r;
    w->wndGroup = static_cast<std::uint8_t>(wndGroup);
    return w;
}

void sendMove(QWidget& w, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    // A move has no triggering button, so held buttons go in the separate state argument.
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), w.mapToGlobal(QPointF(pos)), Qt::NoButton,
                  buttons, mods, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(&w, &e);
}

}  // namespace vx::test
