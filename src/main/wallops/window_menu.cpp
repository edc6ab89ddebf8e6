/*
 * Builds the wall's window menu from a mix of actions borrowed from the main window and actions of
 * its own. The constructor fills the menu through add(), which decides for each name which of the
 * two it is. attachCanvases then routes the canvases' right-clicks to rightClick, which selects
 * the window and opens the menu. Just before it shows, updateChecks brings visibility and check
 * marks up to date, touching only the menu's own actions, told apart by having menu_ as parent.
 */
#include "main/wallops/window_menu.h"

#include "main/context/main_context.h"
#include "foundation/ui/screen_fit.h"
#include "main/wallops/wall_operations.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace vx {
namespace {

constexpr WindowMenuCaption kWindowMenuCaptions[] = {
    {"actNewWnd", u"新建"},        {"actCloseWnd", u"关闭"},    {"actCloseAllWnd", u"清空"},
    {"actWndTop", u"置顶"},        {"actWndBottom", u"置底"},   {"actWndUp", u"上移"},
    {"actWndDown", u"下移"},       {"actWndLock", u"锁定位置"}, {"actLockWnd", u"锁定"},
    {"actWndProp", u"属性"},       {"miWndGroup", u"窗口分组"}, {"miWndRatio", u"窗口比例"},
};

}  // namespace

std::span<const WindowMenuCaption> windowMenuCaptions() {
    return kWindowMenuCaptions;
}

QString windowMenuCaption(const char* name) {
    for (const WindowMenuCaption& c : kWindowMenuCaptions) {
        // An exact, case-sensitive match, unlike action(), which ignores case.
        if (qstrcmp(c.name, name) == 0)
            return QString::fromUtf16(c.caption);
    }
    return {};
}

WindowMenu::WindowMenu(WallOperations& ops, std::function<QAction*(const QString&)> windowAction,
                       QWidget* parent)
    : QObject(parent), ops_(ops), windowAction_(std::move(windowAction)) {
    // Created before the first add(), which makes the menu the parent of its own actions.
    menu_ = new QMenu(parent);
    menu_->setObjectName(QStringLiteral("pmWndMenu"));
    // The handlers keep this plain pointer, so the wall operations must outlive the menu.
    WallOperations* o = &ops_;
    add("actNewWnd", [o] { o->newWnd(); });
    add("actCloseWnd", [o] { o->closeSelectedWnd(); });
    add("actCloseAllWnd", [o] { o->closeAllCurrent(); });
    menu_->addSeparator();
    add("actWndTop", [o] { o->wndTop(); });
    add("actWndBottom", [o] { o->wndBottom(); });
    add("actWndUp", [o] { o->wndUp(); });
    add("actWndDown", [o] { o->wndDown(); });
    menu_->addSeparator();
    add("actWndLock", [o] { o->toggleWndLock(); });
    add("actLockWnd", [o] { o->toggleCanvasLock(); });
    menu_->addSeparator();
    add("actWndProp", [o] { o->editWndProperties(); });
    connect(menu_, &QMenu::aboutToShow, this, &WindowMenu::updateChecks);
}

WindowMenu::~WindowMenu() {
    // The menu is also a child of the parent widget, which may have deleted it already; the
    // QPointer is then null and the delete does nothing.
    delete menu_.data();
}

void WindowMenu::add(const char* name, std::function<void()> run) {
    const QString key = QString::fromLatin1(name);
    // When the main window supplies the action, `run` is not connected: the action keeps the
    // handler it already has, and a second one would carry out the command twice.
    QAction* a = windowAction_ ? windowAction_(key) : nullptr;
    if (!a) {
        // An action of the menu's own; the main window's translation finds it by its name.
        const QString caption = windowMenuCaption(name);
        a = new QAction(caption, menu_);
        a->setObjectName(key);
        a->setProperty(kMenuDesignedCaption, caption);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    }
    // Done for shared actions as well, although updateChecks sets the check state only on the
    // menu's own.
    if (key == QLatin1String("actWndLock") || key == QLatin1String("actLockWnd"))
        a->setCheckable(true);
    // QMenu::addAction does not take ownership, so a shared action keeps its parent and the parent
    // tests in updateChecks hold.
    menu_->addAction(a);
    items_.insert(key.toLower(), a);
}

QMenu* WindowMenu::menu() const {
    return menu_.data();
}

QAction* WindowMenu::action(const QString& name) const {
    return items_.value(name.toLower(), nullptr);
}

void WindowMenu::updateChecks() {
    // The menu's own entries show only what the user may run (the main window's shared
    // actions follow its own rules).
    const std::pair<const char*, WallAction> ruled[] = {
        {"actNewWnd", WallAction::CreateWindow},    {"actCloseWnd", WallAction::CloseWindow},
        {"actCloseAllWnd", WallAction::CloseAll},   {"actWndTop", WallAction::ChangeLayer},
        {"actWndBottom", WallAction::ChangeLayer},  {"actWndUp", WallAction::ChangeLayer},
        {"actWndDown", WallAction::ChangeLayer},    {"actWndProp", WallAction::EditProperties}};
    // The two lock entries have no rule in this table, so they are not hidden here.
    for (const auto& [name, rule] : ruled) {
        if (QAction* a = action(QString::fromLatin1(name)); a && a->parent() == menu_)
            a->setVisible(ops_.mayRun(rule));
    }
    const WndObj* wnd = ops_.selectedWnd();
    const WndMgr* canvas = ops_.currentCanvas();
    // With no window selected the entry shows unchecked.
    if (QAction* a = action(QStringLiteral("actWndLock")); a && a->parent() == menu_)
        a->setChecked(wnd && wnd->locked);
    if (QAction* a = action(QStringLiteral("actLockWnd")); a && a->parent() == menu_)
        a->setChecked(canvas && canvas->locked());
}

// Connects the canvases that exist at the time of the call, so it belongs after their creation.
// Calling it again would connect them a second time, and one click would then run rightClick
// twice.
void WindowMenu::attachCanvases() {
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        WndMgr* canvas = ops_.context().canvas(g);
        if (!canvas)
            continue;
        connect(canvas, &WndMgr::wndRightClick, this,
                [this, canvas](WndObj* wnd, WndHitType hit) { rightClick(*canvas, wnd, hit); });
    }
}

bool WindowMenu::rightClick(WndMgr& canvas, WndObj* wnd, WndHitType) {
    // A canvas in channel mode opens no menu, nor does a window that is not in this canvas's
    // model.
    if (!wnd || canvas.channelMode() || canvas.model().indexOf(wnd) < 0)
        return false;
    // Selecting comes before the popup because updateChecks reads the selected window as the menu
    // is about to show.
    if (canvas.selected() != wnd)
        canvas.setSelected(wnd);
    popupMenuOnScreen(menu_, QCursor::pos());
    return true;
}

}  // namespace vx
