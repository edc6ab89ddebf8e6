/*
 * Keeps a table of hot keys and ties each one to a backend that catches the key press. The item's
 * id links the two sides: the table registers a combination under it, and the backend hands it
 * back through `fired`, from where dispatch() finds the item and tells the listeners. The backend
 * is the X11 one where it can be made, otherwise one built on Qt shortcuts.
 */
#include "scenes/global_hot_key.h"

#include "foundation/app/debug_log.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <algorithm>
#include <map>
#include <optional>

namespace vx {

// --- table -------------------------------------------------------------------------------

GlobalHotKey::GlobalHotKey(std::unique_ptr<HotKeyBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    backend_->fired = [this](int id) { dispatch(id); };
}

// Keys are released while the backend still exists, then the callback is cut, as it points to this
// object.
GlobalHotKey::~GlobalHotKey() {
    clear();
    backend_->fired = nullptr;
}

// The item is added even if its key could not be registered; `registered` tells. The returned
// reference survives later additions, since items are held by pointer, but not clear().
const GlobalHotKeyItem& GlobalHotKey::addHotKey(const QString& name, ShortCut shortCut,
                                                std::function<void(const GlobalHotKeyItem&)> h,
                                                int tag) {
    auto item = std::make_unique<GlobalHotKeyItem>();
    item->id = ++lastId_;
    item->name = name;
    item->tag = tag;
    item->onHotKey = std::move(h);
    item->shortCut = shortCut;
    registerItem(*item);
    items_.push_back(std::move(item));
    return *items_.back();
}

void GlobalHotKey::registerItem(GlobalHotKeyItem& item) {
    // The old combination is released first, so an item changed to 0 or to a refused one ends up
    // holding nothing.
    backend_->unregisterKey(item.id);
    item.registered = false;
    item.refused = typesOrEditsText(item.shortCut);
    if (item.shortCut == 0 || item.refused)
        return;
    // The system gives a combination to one holder only.
    const bool taken = std::any_of(items_.begin(), items_.end(), [&](const auto& other) {
        return other.get() != &item && other->registered && other->shortCut == item.shortCut;
    });
    // The first holder keeps the combination. The later item stays unregistered until
    // setShortCut() is called for it again.
    if (taken)
        return;
    // The backend's own modifier bits: Alt 1, Ctrl 2, Shift 4, so Ctrl+Shift gives 6. The key code
    // is passed apart, with the modifier bits masked off.
    int modifiers = 0;
    if (item.shortCut & kShortCutAlt)
        modifiers |= 1;
    if (item.shortCut & kShortCutCtrl)
        modifiers |= 2;
    if (item.shortCut & kShortCutShift)
        modifiers |= 4;
    item.registered = backend_->registerKey(item.id, modifiers, item.shortCut & kShortCutKeyMask);
}

// An unknown id is ignored. 0 takes the key away but keeps the item and its handler.
void GlobalHotKey::setShortCut(int id, ShortCut shortCut) {
    for (auto& item : items_) {
        if (item->id == id) {
            item->shortCut = shortCut;
            registerItem(*item);
            return;
        }
    }
}

void GlobalHotKey::clear() {
    for (const auto& item : items_)
        backend_->unregisterKey(item->id);
    items_.clear();
}

const GlobalHotKeyItem* GlobalHotKey::findById(int id) const {
    for (const auto& item : items_) {
        if (item->id == id)
            return item.get();
    }
    return nullptr;
}

void GlobalHotKey::dispatch(int id) {
    const GlobalHotKeyItem* item = findById(id);
    if (!item)
        return;
    // The handler may rebuild the list (a recall refreshes the scene list): work on a copy.
    const GlobalHotKeyItem copy = *item;
    // The signal goes out before the item's own handler. The copy holds the handler too, so it can
    // still be called if a slot has cleared the table.
    Q_EMIT hotKey(copy);
    if (copy.onHotKey)
        copy.onHotKey(copy);
}

// --- application backend -----------------------------------------------------------------

namespace {

// The shortcuts are children of the window and may be deleted with it; the QPointers then turn
// null, and deleting null does nothing.
class ApplicationHotKeyBackend final : public HotKeyBackend {
public:
    explicit ApplicationHotKeyBackend(QWidget* window) : window_(window) {}
    ~ApplicationHotKeyBackend() override {
        for (auto& [id, s] : shortcuts_)
            delete s.data();
    }

    bool registerKey(int id, int modifiers, int vk) override {
        // A key without a Qt counterpart, or a window already gone, counts as not registered.
        const int key = qtKeyOfVirtualKey(vk);
        if (!window_ || key == 0)
            return false;
        Qt::KeyboardModifiers m;
        if (modifiers & 1)
            m |= Qt::AltModifier;
        if (modifiers & 2)
            m |= Qt::ControlModifier;
        if (modifiers & 4)
            m |= Qt::ShiftModifier;
        auto* s = new QShortcut(QKeySequence(QKeyCombination(m, Qt::Key(key))), window_.data());
        // Works in whichever of the application's windows is active, not just in window_.
        s->setContext(Qt::ApplicationShortcut);
        QObject::connect(s, &QShortcut::activated, s, [this, id] {
            if (fired)
                fired(id);
        });
        // Overwrites the entry without deleting an older shortcut, so an id must be unregistered
        // before it is registered again, as registerItem() does.
        shortcuts_[id] = s;
        return true;
    }

    void unregisterKey(int id) override {
        const auto it = shortcuts_.find(id);
        if (it == shortcuts_.end())
            return;
        delete it->second.data();
        shortcuts_.erase(it);
    }

    QString kind() const override { return QStringLiteral("application"); }

private:
    QPointer<QWidget> window_;
    std::map<int, QPointer<QShortcut>> shortcuts_;
};

}  // namespace

std::unique_ptr<HotKeyBackend> makeApplicationHotKeyBackend(QWidget* window) {
    return std::make_unique<ApplicationHotKeyBackend>(window);
}

// A null X11 backend means system-wide keys can't be had; the fallback is logged because keys then
// work only with the focus here.
std::unique_ptr<HotKeyBackend> makeHotKeyBackend(QWidget* window) {
    if (auto x11 = makeX11HotKeyBackend())
        return x11;
    debugLog(QStringLiteral("GlobalHotKey"),
             QStringLiteral("system-wide hot keys not available on this display; scene hot keys "
                            "work while the console has the focus"));
    return makeApplicationHotKeyBackend(window);
}

}  // namespace vx
