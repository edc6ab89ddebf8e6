#pragma once
// Reads the map page's hidden elements while the window shows the map. The values change
// only while the operator points at the map, so the page is read every kIntervalMs while the
// pointer is over the browser, once more when it leaves, and once after each page event or
// load; nothing is read while the window is hidden, and a read is never started while the
// last one is still out. Hiding the window stops the timer; showing it starts it again.

#include "maps/web/map_page_host.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace vx::maps {

class MapPoller final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 100;
    using Sink = std::function<void(const QHash<QString, QString>&)>;

    // Watches `window` for showing and hiding; `sink` gets each read's values.
    MapPoller(MapPageHost* page, QStringList ids, QWidget* window, Sink sink);

    // Reads once at the next tick (after a page event or load).
    void readSoon();
    // Whether the pointer is over the map; tests replace the check.
    void setPointerCheck(std::function<bool()> check) { pointerOver_ = std::move(check); }

    bool timerActive() const { return timer_.isActive(); }
    int reads() const { return reads_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    QPointer<MapPageHost> page_;
    QStringList ids_;
    QWidget* window_;
    Sink sink_;
    QTimer timer_;
    std::function<bool()> pointerOver_;
    bool pending_ = true;
    bool wasOver_ = false;
    bool outstanding_ = false;
    QElapsedTimer sentAt_;
    int reads_ = 0;
};

}  // namespace vx::maps
