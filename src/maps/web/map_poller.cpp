/*
 * Decides on each timer tick whether to ask the page for its values, and passes the answer to the
 * sink. Three flags carry the state between ticks: pending_ requests one read, wasOver_ reveals
 * that the pointer has left, and outstanding_ holds back further reads until the answer comes.
 */
#include "maps/web/map_poller.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>

namespace vx::maps {

MapPoller::MapPoller(MapPageHost* page, QStringList ids, QWidget* window, Sink sink)
    : QObject(window), page_(page), ids_(std::move(ids)), window_(window), sink_(std::move(sink)) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &MapPoller::tick);
    pointerOver_ = [this] {
        QWidget* view = page_ ? page_->widget() : nullptr;
        return view && view->isVisible() && view->rect().contains(view->mapFromGlobal(QCursor::pos()));
    };
    window_->installEventFilter(this);
    // A window already on screen sends no Show event now, so the timer is started here.
    if (window_->isVisible())
        timer_.start();
}

void MapPoller::readSoon() {
    pending_ = true;
}

bool MapPoller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Show) {
            pending_ = true;
            timer_.start();
        } else if (event->type() == QEvent::Hide) {
            timer_.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

void MapPoller::tick() {
    // A read the page never answered (a load replaced it) is given up after a while.
    if (outstanding_ && sentAt_.isValid() && sentAt_.elapsed() > 10000)
        outstanding_ = false;
    // Returning before wasOver_ is touched keeps a departure during an outstanding read: the next
    // free tick still sees it.
    if (!page_ || outstanding_ || !window_->isVisible())
        return;
    const bool over = pointerOver_ && pointerOver_();
    const bool leaving = wasOver_ && !over;
    wasOver_ = over;
    if (!over && !leaving && !pending_)
        return;
    pending_ = false;
    outstanding_ = true;
    sentAt_.start();
    ++reads_;
    // The answer may arrive after the poller is gone, so the callback holds a guarded pointer.
    QPointer<MapPoller> self(this);
    page_->readElements(ids_, [self](const QHash<QString, QString>& values) {
        if (!self)
            return;
        self->outstanding_ = false;
        if (self->sink_)
            self->sink_(values);
    });
}

}  // namespace vx::maps
