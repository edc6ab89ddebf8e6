#pragma once
// The one object the map page's channel reaches: four callbacks, one per event element of
// the page. It has no properties, signals or other slots of its own; what the page passes
// is text, cut to a bounded length.

#include <QObject>
#include <QString>
#include <functional>

namespace vx::maps {

enum class MapPageEvent { MarkerClicked, DragStart, Dragging, DragEnd };

class MapBridge final : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(MapPageEvent, const QString& name)>;
    explicit MapBridge(Sink sink, QObject* parent = nullptr);

    // The longest marker name taken from the page.
    static constexpr int kMaxNameLength = 512;

public Q_SLOTS:
    void markerClicked(const QString& name);
    void dragStart();
    void dragging();
    void dragEnd();

private:
    Sink sink_;
};

}  // namespace vx::maps
