#include "main/wallops/window_menu.h"

#include "main/context/main_context.h"
#include "main/wallops/wall_operations.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace vx {

WindowMenu::WindowMenu(WallOperations& ops, std::function<QAction*(const QString&)> windowAction,
                       QWidget* parent)
    : QObject(parent), ops_(ops), windowAction_(std::move(windowAction)) {
    menu_ = new QMenu(parent);
    menu_->setObjectName(QStringLiteral("pmWndMenu"));
    WallOperations* o = &ops_;
    add("actNewWnd", u"新建", [o] { o->newWnd(); });
    add("actCloseWnd", u"关闭", [o] { o->closeSelectedWnd(); });
    add("actCloseAllWnd", u"清空", [o] { o->closeAllCurrent(); });
    menu_->addSeparator();
    add("actWndTop", u"置顶", [o] { o->wndTop(); });
    add("actWndBottom", u"置底", [o] { o->wndBottom(); });
    add("actWndUp", u"上移", [o] { o->wndUp(); });
    add("actWndDown", u"下移", [o] { o->wndDown(); });
    menu_->addSeparator();
    add("actWndLock", u"锁定位置", [o] { o->toggleWndLock(); });
    add("actLockWnd", u"锁定", [o] { o->toggleCanvasLock(); });
    menu_->addSeparator();
    add("actWndProp", u"属性", [o] { o->editWndProperties(); });
    connect(menu_, &QMenu::aboutToShow, this, &WindowMenu::updateChecks);
}

WindowMenu::~WindowMenu() {
    delete menu_.data();
}

void WindowMenu::add(const char* name, const char16_t* caption, std::function<void()> run) {
    const QString key = QString::fromLatin1(name);
    QAction* a = windowAction_ ? windowAction_(key) : nullptr;
    if (!a) {
        // An action of the menu's own.
        a = new QAction(QString::fromUtf16(caption), menu_);
        a->setObjectName(key);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    }
    if (key == QLatin1String("actWndLock") || key == QLatin1String("actLockWnd"))
        a->setCheckable(true);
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
    const WndObj* wnd = ops_.selectedWnd();
    const WndMgr* canvas = ops_.currentCanvas();
    if (QAction* a = action(QStringLiteral("actWndLock")); a && a->parent() == menu_)
        a->setChecked(wnd && wnd->locked);
    if (QAction* a = action(QStringLiteral("actLockWnd")); a && a->parent() == menu_)
        a->setChecked(canvas && canvas->locked());
}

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
    if (!wnd || canvas.channelMode() || canvas.model().indexOf(wnd) < 0)
        return false;
    if (canvas.selected() != wnd)
        canvas.setSelected(wnd);
    menu_->popup(QCursor::pos());
    return true;
}

}  // namespace vx
