#pragma once
// A tree widget of the source lists: items drag onto the wall canvas as named wall sources.
// Whether a drag starts, and the name it carries, are asked from the owner.

#include <QString>
#include <QTreeWidget>
#include <functional>
#include <optional>

namespace vx {

class SourceTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit SourceTreeWidget(QWidget* parent = nullptr);

    // The name the drag data carries for the current item; nullopt cancels the drag.
    std::function<std::optional<QString>()> dragName;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

}  // namespace vx
