#pragma once
// The window menu of the wall canvases ("pmWndMenu"): a right-click on a window selects it
// and pops the menu up at the cursor with the window actions: new, close, clear, top,
// bottom, up, down, position lock, canvas lock and properties. Actions the main window has
// already (its ribbon buttons, whose states the window keeps) are shared by name; the menu
// makes the others itself and runs them on the wall operations. Every action's handler
// checks the selection and the user's rights itself.

#include "wall/wall_types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <span>

class QAction;
class QMenu;
class QWidget;

namespace vx {

class WallOperations;
class WndMgr;
class WndObj;

// The items of the window menu that no ribbon button shares (its own actions and its
// sub-menus), with their designed captions; the language files name them
// "TFrmMain.<name>.Caption" as the main window's actions.
struct WindowMenuCaption {
    const char* name;
    const char16_t* caption;
};
std::span<const WindowMenuCaption> windowMenuCaptions();
// The designed caption of one of them; empty for another name.
QString windowMenuCaption(const char* name);
// The property holding a menu item's designed caption (a language switch goes back to it).
inline constexpr const char* kMenuDesignedCaption = "designedCaption";

class WindowMenu : public QObject {
    Q_OBJECT
public:
    // `windowAction` finds an action of the main window by name (null when it has none).
    WindowMenu(WallOperations& ops, std::function<QAction*(const QString&)> windowAction,
               QWidget* parent = nullptr);
    ~WindowMenu() override;

    QMenu* menu() const;
    // The menu's action of that name (shared or its own); null when none.
    QAction* action(const QString& name) const;

    // Right-clicks on the operations' canvases pop the menu up.
    void attachCanvases();
    // A right-click on a canvas: on a window the menu opens (true); elsewhere nothing.
    bool rightClick(WndMgr& canvas, WndObj* wnd, WndHitType hit);

private:
    void add(const char* name, std::function<void()> run);
    void updateChecks();

    WallOperations& ops_;
    std::function<QAction*(const QString&)> windowAction_;
    QPointer<QMenu> menu_;
    QHash<QString, QAction*> items_;  // lower-case name
};

}  // namespace vx
