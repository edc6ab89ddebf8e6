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

namespace {

struct KeyRow {
    int vk;
    int qtKey;
    unsigned keysym;  // X11
};

// Keys other than letters, digits and function keys.
constexpr KeyRow kKeys[] = {
    {0x08, Qt::Key_Backspace, 0xFF08}, {0x09, Qt::Key_Tab, 0xFF09},
    {0x0D, Qt::Key_Return, 0xFF0D},    {0x13, Qt::Key_Pause, 0xFF13},
    {0x1B, Qt::Key_Escape, 0xFF1B},    {0x20, Qt::Key_Space, 0x0020},
    {0x21, Qt::Key_PageUp, 0xFF55},    {0x22, Qt::Key_PageDown, 0xFF56},
    {0x23, Qt::Key_End, 0xFF57},       {0x24, Qt::Key_Home, 0xFF50},
    {0x25, Qt::Key_Left, 0xFF51},      {0x26, Qt::Key_Up, 0xFF52},
    {0x27, Qt::Key_Right, 0xFF53},     {0x28, Qt::Key_Down, 0xFF54},
    {0x2D, Qt::Key_Insert, 0xFF63},    {0x2E, Qt::Key_Delete, 0xFFFF},
};

std::optional<KeyRow> rowOfVk(int vk) {
    if (vk >= 'A' && vk <= 'Z')
        return KeyRow{vk, vk, unsigned(vk - 'A' + 'a')};
    if (vk >= '0' && vk <= '9')
        return KeyRow{vk, vk, unsigned(vk)};
    if (vk >= 0x70 && vk <= 0x87)  // F1..F24
        return KeyRow{vk, Qt::Key_F1 + (vk - 0x70), 0xFFBEu + unsigned(vk - 0x70)};
    for (const KeyRow& r : kKeys) {
        if (r.vk == vk)
            return r;
    }
    return std::nullopt;
}

}  // namespace

int qtKeyOfVirtualKey(int vk) {
    const std::optional<KeyRow> r = rowOfVk(vk);
    return r ? r->qtKey : 0;
}

int virtualKeyOfQtKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Enter)
        return 0x0D;
    for (const KeyRow& r : kKeys) {
        if (r.qtKey == qtKey)
            return r.vk;
    }
    return 0;
}

ShortCut shortCutFromText(const QString& text) {
    const QKeySequence seq = QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    if (seq.isEmpty())
        return 0;
    const QKeyCombination k = seq[0];
    const int vk = virtualKeyOfQtKey(int(k.key()));
    if (vk == 0)
        return 0;
    ShortCut s = ShortCut(vk);
    if (k.keyboardModifiers() & Qt::ShiftModifier)
        s |= kShortCutShift;
    if (k.keyboardModifiers() & Qt::ControlModifier)
        s |= kShortCutCtrl;
    if (k.keyboardModifiers() & Qt::AltModifier)
        s |= kShortCutAlt;
    return s;
}

QString shortCutToText(ShortCut s) {
    const int key = qtKeyOfVirtualKey(s & kShortCutKeyMask);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers m;
    if (s & kShortCutShift)
        m |= Qt::ShiftModifier;
    if (s & kShortCutCtrl)
        m |= Qt::ControlModifier;
    if (s & kShortCutAlt)
        m |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key))).toString(QKeySequence::PortableText);
}

// --- table -------------------------------------------------------------------------------

GlobalHotKey::GlobalHotKey(std::unique_ptr<HotKeyBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    backend_->fired = [this](int id) { dispatch(id); };
}

GlobalHotKey::~GlobalHotKey() {
    clear();
    backend_->fired = nullptr;
}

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
    backend_->unregisterKey(item.id);
    item.registered = false;
    if (item.shortCut == 0)
        return;
    // The system gives a combination to one holder only.
    const bool taken = std::any_of(items_.begin(), items_.end(), [&](const auto& other) {
        return other.get() != &item && other->registered && other->shortCut == item.shortCut;
    });
    if (taken)
        return;
    int modifiers = 0;
    if (item.shortCut & kShortCutAlt)
        modifiers |= 1;
    if (item.shortCut & kShortCutCtrl)
        modifiers |= 2;
    if (item.shortCut & kShortCutShift)
        modifiers |= 4;
    item.registered = backend_->registerKey(item.id, modifiers, item.shortCut & kShortCutKeyMask);
}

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
    Q_EMIT hotKey(copy);
    if (copy.onHotKey)
        copy.onHotKey(copy);
}

// --- application backend -----------------------------------------------------------------

namespace {

class ApplicationHotKeyBackend final : public HotKeyBackend {
public:
    explicit ApplicationHotKeyBackend(QWidget* window) : window_(window) {}
    ~ApplicationHotKeyBackend() override {
        for (auto& [id, s] : shortcuts_)
            delete s.data();
    }

    bool registerKey(int id, int modifiers, int vk) override {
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
        s->setContext(Qt::ApplicationShortcut);
        QObject::connect(s, &QShortcut::activated, s, [this, id] {
            if (fired)
                fired(id);
        });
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

std::unique_ptr<HotKeyBackend> makeHotKeyBackend(QWidget* window) {
    if (auto x11 = makeX11HotKeyBackend())
        return x11;
    debugLog(QStringLiteral("GlobalHotKey"),
             QStringLiteral("system-wide hot keys not available on this display; scene hot keys "
                            "work while the console has the focus"));
    return makeApplicationHotKeyBackend(window);
}

}  // namespace vx
