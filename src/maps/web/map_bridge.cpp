/*
 * Each slot passes the page's call to the one sink as an event, with an empty name for the drags,
 * and does nothing when the sink is empty.
 */
#include "maps/web/map_bridge.h"

namespace vx::maps {

MapBridge::MapBridge(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {}

void MapBridge::markerClicked(const QString& name) {
    if (sink_)
        sink_(MapPageEvent::MarkerClicked, name.left(kMaxNameLength));
}

void MapBridge::dragStart() {
    if (sink_)
        sink_(MapPageEvent::DragStart, {});
}

void MapBridge::dragging() {
    if (sink_)
        sink_(MapPageEvent::Dragging, {});
}

void MapBridge::dragEnd() {
    if (sink_)
        sink_(MapPageEvent::DragEnd, {});
}

}  // namespace vx::maps
