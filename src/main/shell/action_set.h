#pragma once
// The main window's actions, one QAction per entry of the action catalogue, owned by the
// window and added to it so their shortcuts work wherever the window has the focus. A
// feature attaches its handler by name; an action without a handler says that its feature
// is not available (a checkable one keeps its tick).

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QWidget;

namespace vx {

class ActionSet : public QObject {
    Q_OBJECT
public:
    // Creates the actions as children of `window` and adds them to it.
    explicit ActionSet(QWidget* window);

    // The action of that name (letter case ignored); null when none.
    QAction* get(const QString& name) const;
    QStringList names() const { return order_; }

    // Replaces the action's handler (an empty function: back to "not available").
    void setHandler(const QString& name, std::function<void()> handler);
    bool hasHandler(const QString& name) const;

    // Makes an action visible or hidden (its ribbon buttons and menu entries follow).
    void setVisible(const QString& name, bool visible);

private:
    void trigger(const QString& key, QAction* action);

    QWidget* window_;
    QHash<QString, QAction*> actions_;  // lower-case name
    QHash<QString, std::function<void()>> handlers_;
    QStringList order_;
};

}  // namespace vx
