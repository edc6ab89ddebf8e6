#pragma once
// System-wide hot keys: key combinations that work while another program has the focus.
// GlobalHotKey keeps the items (name, shortcut, handler, tag, id from 1125 on, never
// reused) and dispatches a hot key event by id; registering with the system goes through a
// HotKeyBackend. On X11 the backend grabs the key on the root window (with the NumLock and
// CapsLock variants); where no grab is possible (Wayland, no display) the fallback backend
// makes application-wide shortcuts, which work only while the console has the focus.
//
// Shortcuts are the 16-bit values of foundation/ui/short_cut.h. A key people type or edit
// text with, pressed alone (Backspace, a letter), is never registered: it would be taken from
// every program on the desktop.

#include "foundation/ui/short_cut.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vx {

class GlobalHotKey;

struct GlobalHotKeyItem {
    QString name;
    ShortCut shortCut = 0;
    std::function<void(const GlobalHotKeyItem&)> onHotKey;
    bool registered = false;
    // Not offered to the system: a key people type or edit with (typesOrEditsText).
    bool refused = false;
    int id = 0;
    int tag = 0;
};

class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    // Modifier bits: 1 Alt, 2 Ctrl, 4 Shift. False when the system refused.
    virtual bool registerKey(int id, int modifiers, int virtualKey) = 0;
    virtual void unregisterKey(int id) = 0;
    // Set by the owner: the backend calls it when a registered key is pressed.
    std::function<void(int id)> fired;
    // "X11", "application" ...
    virtual QString kind() const = 0;
};

class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstId = 1125;

    explicit GlobalHotKey(std::unique_ptr<HotKeyBackend> backend, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Adds and registers an item; the returned item lives until clear().
    const GlobalHotKeyItem& addHotKey(const QString& name, ShortCut shortCut,
                                      std::function<void(const GlobalHotKeyItem&)> handler,
                                      int tag);
    // Changes an item's shortcut and registers it again.
    void setShortCut(int id, ShortCut shortCut);
    // Unregisters and removes every item; ids keep counting.
    void clear();
    int count() const { return int(items_.size()); }
    const GlobalHotKeyItem& item(int index) const { return *items_[size_t(index)]; }
    const GlobalHotKeyItem* findById(int id) const;
    HotKeyBackend& backend() { return *backend_; }

    // A hot key event with this id: the event, then the item's handler. Unknown ids are
    // ignored.
    void dispatch(int id);

Q_SIGNALS:
    void hotKey(const vx::GlobalHotKeyItem& item);

private:
    void registerItem(GlobalHotKeyItem& item);

    std::unique_ptr<HotKeyBackend> backend_;
    std::vector<std::unique_ptr<GlobalHotKeyItem>> items_;
    int lastId_ = kFirstId - 1;
};

// The X11 backend on its own display connection; null when no X display can be opened.
std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend(const QByteArray& display = {});
// Application-wide shortcuts on `window` (they work while the console has the focus).
std::unique_ptr<HotKeyBackend> makeApplicationHotKeyBackend(QWidget* window);
// The X11 backend when it can be made, else the application backend with a warning in the
// debug log ("system-wide hot keys not available").
std::unique_ptr<HotKeyBackend> makeHotKeyBackend(QWidget* window);

}  // namespace vx
