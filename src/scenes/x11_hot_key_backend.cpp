// The X11 hot-key backend: passive key grabs on the root window of its own display
// connection. A grab is made four times, plain and with CapsLock, NumLock and both, so the
// lock keys do not stop a hot key. A key that another client already grabbed is refused.

#include "scenes/global_hot_key.h"

#include <QSocketNotifier>
#include <vector>

#ifdef VX_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#endif

namespace vx {

#ifdef VX_HAVE_XCB

namespace {

// Maps a virtual key code to an X11 keysym, 0 when there is none. Letters become their lower-case
// keysyms, and 0x70..0x87 map to a consecutive block: 0x74 gives 0xFFBE + 4 = 0xFFC2.
unsigned keysymOfVk(int vk) {
    if (vk >= 'A' && vk <= 'Z')
        return unsigned(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return unsigned(vk);
    if (vk >= 0x70 && vk <= 0x87)
        return 0xFFBEu + unsigned(vk - 0x70);
    static const std::pair<int, unsigned> keys[] = {
        {0x08, 0xFF08}, {0x09, 0xFF09}, {0x0D, 0xFF0D}, {0x13, 0xFF13},
        {0x1B, 0xFF1B}, {0x20, 0x0020}, {0x21, 0xFF55}, {0x22, 0xFF56},
        {0x23, 0xFF57}, {0x24, 0xFF50}, {0x25, 0xFF51}, {0x26, 0xFF52},
        {0x27, 0xFF53}, {0x28, 0xFF54}, {0x2D, 0xFF63}, {0x2E, 0xFFFF}};
    for (const auto& [k, sym] : keys) {
        if (k == vk)
            return sym;
    }
    return 0;
}

// registerKey counts its successful grabs against the literal 4, so that number must change
// together with this table.
constexpr std::uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Owns the connection it is given and closes it on destruction. Registration turns a key code into
// a keycode and grabs it on the root window; the presses then come in through the socket notifier,
// are matched against grabs_ and reported by id through fired.
class X11HotKeyBackend final : public HotKeyBackend {
public:
    X11HotKeyBackend(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {
        // The notifier has no parent, so the destructor deletes it. It is also the context object
        // of the connection, which therefore ends with it.
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                         [this] { readEvents(); });
    }
    ~X11HotKeyBackend() override {
        // The order matters: releasing the grabs needs the open connection, and the notifier must
        // go before the disconnect closes the descriptor it watches.
        for (const Grab& g : grabs_)
            ungrab(g);
        delete notifier_;
        xcb_disconnect(c_);
    }

    // Bits 1, 2 and 4 of modifiers stand for Mod1, Control and Shift, so 3 means Mod1 with
    // Control. The key counts as registered only when all four lock variants were grabbed; after a
    // partial success everything is released again.
    bool registerKey(int id, int modifiers, int vk) override {
        const xcb_keycode_t code = keycodeOf(keysymOfVk(vk));
        if (code == 0)
            return false;
        std::uint16_t mods = 0;
        if (modifiers & 1)
            mods |= XCB_MOD_MASK_1;
        if (modifiers & 2)
            mods |= XCB_MOD_MASK_CONTROL;
        if (modifiers & 4)
            mods |= XCB_MOD_MASK_SHIFT;
        const Grab grab{id, code, mods};
        int made = 0;
        for (std::uint16_t lock : kLockMasks) {
            // The checked form makes the check below wait for the server's answer, which is how a
            // key held by another client is noticed here and not later as an error event.
            xcb_void_cookie_t cookie =
                xcb_grab_key_checked(c_, 1, root_, std::uint16_t(mods | lock), code,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
                // The error reply is allocated by xcb and belongs to the caller.
                free(error);
                break;
            }
            ++made;
        }
        if (made != 4) {
            // This asks for all four variants; releasing one this client does not hold has no
            // effect.
            ungrab(grab);
            // Waiting for replies can pull key events from the socket into xcb's own queue, where
            // the notifier no longer sees them. They are drained here so that a press does not
            // wait for later traffic.
            readEvents();
            return false;
        }
        // The grab is listed before events are drained, so a press that is already queued for it
        // finds its entry.
        grabs_.push_back(grab);
        readEvents();
        return true;
    }

    // Releases each grab with this id; an unknown id does nothing.
    void unregisterKey(int id) override {
        for (auto it = grabs_.begin(); it != grabs_.end();) {
            if (it->id == id) {
                ungrab(*it);
                it = grabs_.erase(it);
            } else {
                ++it;
            }
        }
    }

    QString kind() const override { return QStringLiteral("X11"); }

private:
    struct Grab {
        int id;
        xcb_keycode_t code;
        std::uint16_t mods;
    };

    void ungrab(const Grab& g) {
        for (std::uint16_t lock : kLockMasks)
            xcb_ungrab_key(c_, g.code, root_, std::uint16_t(g.mods | lock));
        // The ungrab requests are only buffered until this flush sends them.
        xcb_flush(c_);
    }

    // Fetches the current keyboard mapping and returns the first keycode that carries the keysym
    // in any of its columns. 0 means not found and is not a valid keycode in X11.
    xcb_keycode_t keycodeOf(unsigned keysym) {
        if (keysym == 0)
            return 0;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        // The table is flat, with one row of this many keysyms per keycode. With 7 per row and a
        // first keycode of 8, index 212 is row 30, column 2, so keycode 38.
        const int per = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int k = 0; k < count && found == 0; ++k) {
            for (int j = 0; j < per; ++j) {
                if (syms[k * per + j] == keysym) {
                    found = xcb_keycode_t(first + k);
                    break;
                }
            }
        }
        free(reply);
        return found;
    }

    // Empties the event queue first and calls fired afterwards. A callback may register or
    // unregister keys, which changes grabs_ and can enter this method again, so it must not run
    // inside the loop over grabs_.
    void readEvents() {
        std::vector<int> hits;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            // The top bit only marks events sent by another client and is masked off for the type
            // test.
            if ((ev->response_type & ~0x80) == XCB_KEY_PRESS) {
                const auto* kp = reinterpret_cast<xcb_key_press_event_t*>(ev);
                // Lock and other modifier bits are dropped, since the stored mods have none:
                // Control with NumLock, 0x14, becomes 0x04 and matches a plain Control grab.
                const std::uint16_t state =
                    kp->state &
                    std::uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
                for (const Grab& g : grabs_) {
                    if (g.code == kp->detail && g.mods == state)
                        hits.push_back(g.id);
                }
            }
            free(ev);
        }
        for (int id : hits) {
            if (fired)
                fired(id);
        }
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Grab> grabs_;
};

}  // namespace

// Gives nullptr when no display is named or the connection fails, so callers must check the
// result. An empty argument leaves the choice to DISPLAY.
std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend(const QByteArray& display) {
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t* c =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // A connection in error state is still an object that must be released.
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // xcb lists the screens in order, so the one chosen by the display name is reached by
    // stepping; rem is 0 when the list ends first.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11HotKeyBackend>(c, it.data->root);
}

#else

// A build without xcb keeps the same function, so callers need no condition of their own.
std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend(const QByteArray&) {
    return nullptr;
}

#endif

}  // namespace vx
