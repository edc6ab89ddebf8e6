#include "foundation/ui/screen_fit.h"

#include "foundation/device/monotonic_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

namespace vx {
namespace {

// A title bar and thin borders, for a window the window system has not framed yet.
constexpr QMargins kAssumedFitFrame(4, 32, 4, 4);
constexpr const char* kFitWrappedProperty = "vxFitWrapped";
constexpr const char* kFitSizeProperty = "vxFitSize";
constexpr const char* kFitQueuedProperty = "vxFitQueued";
constexpr const char* kFitShownAtProperty = "vxFitShownAt";
constexpr const char* kFitMovedByOperatorProperty = "vxFitMovedByOperator";
// How long after a window shows the window system's placing and framing of it are checked,
// and when it is checked in that time whatever the window system reports.
constexpr qint64 kSettleMs = 1500;
constexpr int kSettleChecksMs[] = {50, 250, 1000, 1500};

qint64 steadyMs() {
    return steadyClock().nowMs();
}

QMargins knownFrameOf(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

bool isFittedWindowKind(const QWidget* w) {
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
    case Qt::ForeignWindow:
        return false;
    default:
        return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    }
}

// A row of buttons: a button box, or a layout of buttons and spacers only.
bool holdsButtonRow(QLayoutItem* item) {
    if (!item)
        return false;
    if (qobject_cast<QDialogButtonBox*>(item->widget()))
        return true;
    QLayout* row = item->layout();
    if (!row || row->count() == 0)
        return false;
    bool anyButton = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* it = row->itemAt(i);
        if (it->spacerItem())
            continue;
        if (qobject_cast<QAbstractButton*>(it->widget()) || qobject_cast<QDialogButtonBox*>(it->widget())) {
            anyButton = true;
            continue;
        }
        return false;
    }
    return anyButton;
}

// Moves the window's content into a scroll area; its closing button row stays below it.
bool wrapIntoScrollArea(QWidget* w) {
    if (w->property(kFitWrappedProperty).toBool())
        return true;
    QLayout* old = w->layout();
    if (!old)
        return false;
    const QMargins margins = old->contentsMargins();
    QLayoutItem* buttons = nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(old);
        box && box->count() > 1 && box->direction() == QBoxLayout::TopToBottom &&
        holdsButtonRow(box->itemAt(box->count() - 1)))
        buttons = box->takeAt(box->count() - 1);
    const bool wasFixed = old->sizeConstraint() == QLayout::SetFixedSize;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("vxFitContent"));
    content->setLayout(old);  // takes the layout and the widgets it arranges
    auto* scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("vxFitScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);
    if (buttons) {
        auto* row = new QVBoxLayout;
        row->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
        if (QLayout* l = buttons->layout())
            row->addLayout(l);
        else if (QWidget* b = buttons->widget())
            row->addWidget(b);
        if (!buttons->layout())
            delete buttons;
        outer->addLayout(row);
    }
    if (wasFixed)
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    outer->activate();
    w->setProperty(kFitWrappedProperty, true);
    return true;
}

// Makes the window able to take `room`: content that cannot shrink to it scrolls, and sizes
// the window's own code fixed give way to the screen.
void giveWayTo(QWidget* w, const QSize& room) {
    QSize needed = w->minimumSize();
    if (QLayout* l = w->layout())
        needed = needed.expandedTo(l->totalMinimumSize());
    // A message box sizes itself to its text and its screen as it shows, after this measured
    // it with its text on one line: moved into a scroll area it would shrink to a few pixels
    // and cut its text.
    if ((needed.width() > room.width() || needed.height() > room.height()) &&
        !qobject_cast<QMessageBox*>(w))
        wrapIntoScrollArea(w);
    if (w->minimumWidth() > room.width() || w->minimumHeight() > room.height())
        w->setMinimumSize(w->minimumSize().boundedTo(room));
    if (w->maximumWidth() < QWIDGETSIZE_MAX || w->maximumHeight() < QWIDGETSIZE_MAX) {
        const QSize max = w->maximumSize();
        w->setMaximumSize(max.width() < QWIDGETSIZE_MAX ? std::min(max.width(), room.width()) : max.width(),
                          max.height() < QWIDGETSIZE_MAX ? std::min(max.height(), room.height()) : max.height());
    }
}

// Sizes the operator left windows at, by window class, while the console runs.
QHash<QString, QSize>& rememberedSizes() {
    static QHash<QString, QSize> sizes;
    return sizes;
}

QString fitSizeKey(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + u'/' + w->objectName();
}

bool isResizable(const QWidget* w) {
    return w->minimumSize() != w->maximumSize();
}

// Checks the shown window's frame from the event loop (once for any number of asks).
void keepFrameInsideSoon(QWidget* w) {
    if (w->property(kFitQueuedProperty).toBool())
        return;
    w->setProperty(kFitQueuedProperty, true);
    QPointer<QWidget> guard(w);
    QMetaObject::invokeMethod(
        w,
        [guard] {
            if (!guard)
                return;
            guard->setProperty(kFitQueuedProperty, false);
            keepFrameInside(guard);
        },
        Qt::QueuedConnection);
}

bool settling(const QWidget* w) {
    const QVariant since = w->property(kFitShownAtProperty);
    return since.isValid() && steadyMs() - since.toLongLong() < kSettleMs;
}

// While the fitting itself sizes or places a window (its resizes are not the window's own).
int gFittingDepth = 0;
struct FittingNow {
    FittingNow() { ++gFittingDepth; }
    ~FittingNow() { --gFittingDepth; }
};

// A dialog its own code resized while it shows (content read a moment after it opened) keeps
// the centre it opened at, as it would have had it opened at that size, rather than growing
// from its corner down to the screen's edge.
void keepCentreAfterGrowing(QWidget* w, const QSize& before) {
    if (!before.isValid() || before == w->size())
        return;
    const QPoint centre = w->pos() + QPoint(before.width() / 2, before.height() / 2);
    w->move(centre - QPoint(w->width() / 2, w->height() / 2));
}

class WindowFitFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type type = e->type();
        if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::Move &&
             type != QEvent::Resize) ||
            !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || !isFittedWindowKind(w))
            return false;
        if (type == QEvent::Move || type == QEvent::Resize) {
            // The window system placed or framed the window it was just asked to show, or
            // the window's own code resized it (a layout that grew): its frame is checked
            // again. A size or place the operator gives it later stays as it is.
            if (type == QEvent::Move && e->spontaneous() && w->isVisible() && !settling(w))
                w->setProperty(kFitMovedByOperatorProperty, true);
            if (type == QEvent::Resize && !e->spontaneous() && w->isVisible() && gFittingDepth == 0 &&
                qobject_cast<QDialog*>(w) && !w->property(kFitMovedByOperatorProperty).toBool())
                keepCentreAfterGrowing(w, static_cast<QResizeEvent*>(e)->oldSize());
            if (w->isVisible() && (settling(w) || (type == QEvent::Resize && !e->spontaneous())))
                keepFrameInsideSoon(w);
            return false;
        }
        if (e->spontaneous())
            return false;
        if (type == QEvent::Show) {
            w->setProperty(kFitMovedByOperatorProperty, QVariant());
            const QSize remembered = rememberedSizes().value(fitSizeKey(w));
            if (remembered.isValid() && isResizable(w)) {
                const FittingNow fitting;
                w->resize(remembered.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
            }
            fitWindowToScreen(w);
            // The frame the window system gives the window is known only once it is shown,
            // and the window system may place it elsewhere: checked again when it does, and
            // a few times while it settles.
            w->setProperty(kFitShownAtProperty, steadyMs());
            QPointer<QWidget> guard(w);
            for (const int ms : kSettleChecksMs) {
                QTimer::singleShot(ms, w, [guard] {
                    if (guard)
                        keepFrameInside(guard);
                });
            }
        } else {
            const QSize shown = w->property(kFitSizeProperty).toSize();
            if (shown.isValid() && shown != w->size() && isResizable(w))
                rememberedSizes().insert(fitSizeKey(w), w->size());
        }
        return false;
    }
};

}  // namespace

QMargins windowFrameMargins(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (window->isVisible()) {
        const QMargins m = knownFrameOf(window);
        if (!m.isNull())
            return m;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !isFittedWindowKind(other) ||
            (other->windowFlags() & Qt::FramelessWindowHint))
            continue;
        const QMargins m = knownFrameOf(other);
        if (m.top() > 0)
            return m;
    }
    return kAssumedFitFrame;
}

QScreen* screenForWindow(const QWidget* window) {
    if (const QWidget* parent = window->parentWidget()) {
        if (QScreen* s = parent->window()->screen())
            return s;
    }
    if (QScreen* s = window->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

QRect fitClientRect(const QRect& client, const QMargins& frame, const QRect& available) {
    const QRect room = available.marginsRemoved(frame);
    QRect out(client.topLeft(), client.size().boundedTo(room.size()));
    out.moveLeft(std::clamp(out.left(), room.left(), room.left() + room.width() - out.width()));
    out.moveTop(std::clamp(out.top(), room.top(), room.top() + room.height() - out.height()));
    return out;
}

QPoint popupPositionInside(const QSize& size, const QPoint& pos, const QRect& available) {
    QPoint p = pos;
    if (p.x() + size.width() > available.left() + available.width())
        p.setX(pos.x() - size.width());
    if (p.y() + size.height() > available.top() + available.height())
        p.setY(pos.y() - size.height());
    p.setX(std::clamp(p.x(), available.left(),
                      std::max(available.left(), available.left() + available.width() - size.width())));
    p.setY(std::clamp(p.y(), available.top(),
                      std::max(available.top(), available.top() + available.height() - size.height())));
    return p;
}

bool fitWindowToScreen(QWidget* w) {
    if (!w || !isFittedWindowKind(w))
        return true;
    const FittingNow fitting;
    QScreen* screen = screenForWindow(w);
    if (!screen)
        return true;
    const QRect available = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(w);
    const QSize room = available.marginsRemoved(frame).size();
    if (QLayout* l = w->layout())
        l->activate();
    const QSize wanted = w->size();
    giveWayTo(w, room);

    QRect client(w->geometry().topLeft(), wanted.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
    const bool placedByDialog = qobject_cast<QDialog*>(w) && !w->testAttribute(Qt::WA_Moved);
    if (!w->testAttribute(Qt::WA_Moved) && !placedByDialog) {
        // Centred over the parent's window, else on the screen.
        const QWidget* parent = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        const QPoint centre = parent && parent->isVisible() ? parent->frameGeometry().center() : available.center();
        client.moveCenter(centre);
    }
    const QRect fitted = fitClientRect(client, frame, available);
    if (placedByDialog) {
        // The dialog centres itself over its parent when it shows, inside the same area.
        if (fitted.size() != w->size())
            w->resize(fitted.size());
    } else if (fitted != w->geometry()) {
        w->setGeometry(fitted);
    }
    w->setProperty(kFitSizeProperty, w->size());
    return w->width() <= room.width() && w->height() <= room.height();
}

bool keepFrameInside(QWidget* w) {
    if (!w || !w->isVisible() || !isFittedWindowKind(w))
        return true;
    const FittingNow fitting;
    QScreen* screen = w->screen() ? w->screen() : screenForWindow(w);
    if (!screen)
        return true;
    const QRect available = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(w);
    const QSize room = available.marginsRemoved(frame).size();
    if (w->width() > room.width() || w->height() > room.height()) {
        giveWayTo(w, room);
        if (QLayout* l = w->layout())
            l->activate();
    }
    const QRect fitted = fitClientRect(w->geometry(), frame, available);
    if (fitted != w->geometry())
        w->setGeometry(fitted);
    return w->width() <= room.width() && w->height() <= room.height();
}

void showMainWindowOnScreen(QWidget* window) {
    const QScreen* screen = screenForWindow(window);
    if (screen && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect room = screen->availableGeometry().marginsRemoved(windowFrameMargins(window));
        if (window->width() > room.width() || window->height() > room.height()) {
            window->showMaximized();
            return;
        }
    }
    window->show();
}

void popupMenuOnScreen(QMenu* menu, const QPoint& globalPos) {
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        menu->popup(globalPos);
        return;
    }
    const QRect available = screen->availableGeometry();
    menu->ensurePolished();
    menu->popup(popupPositionInside(menu->sizeHint(), globalPos, available));
    // Items its aboutToShow made visible can make it taller than measured before.
    if (menu->isVisible() && !available.contains(menu->geometry()))
        menu->move(popupPositionInside(menu->size(), globalPos, available));
}

void installWindowFitting() {
    static QPointer<WindowFitFilter> filter;
    if (filter || !qApp)
        return;
    filter = new WindowFitFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace vx
