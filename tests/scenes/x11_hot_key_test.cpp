// The X11 hot-key backend on a private Xvfb server: a grabbed combination fires with and
// without CapsLock, a combination another client holds is refused, and an ungrabbed one
// stays quiet. Key presses are made with the XTEST extension, as a keyboard would.

#include "scenes/global_hot_key.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#ifdef VX_HAVE_XCB
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

namespace vx {
namespace {

#ifdef VX_HAVE_XCB

// A private X server for one test, on the first free display from :140.
class PrivateXServer {
public:
    // Tries displays 140 to 179 in turn until one answers. display_ is set only after a connection
    // succeeded, so an empty display() tells the test that no server could be had.
    PrivateXServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int n = 140; n < 180 && display_.isEmpty(); ++n) {
            // An X server keeps this lock file while it owns the display number, so a number in
            // use is passed over.
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            // With -noreset the server does not reset when its last client leaves, which the probe
            // connection below does each time it closes.
            process_.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-noreset"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                  QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("640x480x24")});
            if (!process_.waitForStarted(3000))
                return;
            const QByteArray name = QByteArray(":") + QByteArray::number(n);
            QElapsedTimer t;
            t.start();
            // A started process is not yet a listening server, so connecting is retried every 50
            // ms for up to 5 seconds, or until the process ends.
            while (t.elapsed() < 5000 && process_.state() == QProcess::Running) {
                xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
                // xcb_connect() reports failure through the connection's error state, and even a
                // failed connection has to be disconnected to free it.
                const bool ok = c && !xcb_connection_has_error(c);
                if (c)
                    xcb_disconnect(c);
                if (ok) {
                    display_ = name;
                    break;
                }
                QThread::msleep(50);
            }
            if (display_.isEmpty()) {
                // The same QProcess is started again for the next number, so it must have ended
                // first.
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }
    ~PrivateXServer() {
        // Asks the server to end and kills it only when it has not done so within 3 seconds.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }
    const QByteArray& display() const { return display_; }

private:
    QProcess process_;
    QByteArray display_;
};

// Presses keys through XTEST on its own connection.
class FakeKeyboard {
public:
    // The display must already accept connections, because the root window is read from the
    // connection's setup data at once.
    explicit FakeKeyboard(const QByteArray& display) {
        c_ = xcb_connect(display.constData(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~FakeKeyboard() { xcb_disconnect(c_); }

    // Searches the server's keyboard table, a flat list with keysyms_per_keycode entries for each
    // key. With a lowest keycode of 8 and 7 entries per key, index 15 belongs to keycode 8 + 15 /
    // 7 = 10. Returns 0 when no key has the symbol; X keycodes start at 8, so 0 is free for that.
    xcb_keycode_t keycode(xcb_keysym_t sym) {
        const xcb_setup_t* s = xcb_get_setup(c_);
        const int count = s->max_keycode - s->min_keycode + 1;
        auto* r = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, s->min_keycode, std::uint8_t(count)), nullptr);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        xcb_keycode_t found = 0;
        for (int k = 0; k < count * r->keysyms_per_keycode && !found; ++k) {
            if (syms[k] == sym)
                found = xcb_keycode_t(s->min_keycode + k / r->keysyms_per_keycode);
        }
        // XCB replies are allocated with malloc and belong to the caller.
        free(r);
        return found;
    }

    // type 2 press, 3 release.
    void fake(std::uint8_t type, xcb_keycode_t code) {
        // Static because XCB stores the id it gives the extension in this object and finds it
        // again by that id on later calls.
        static xcb_extension_t xtest = {"XTEST", 0};
        // The FakeInput request as it goes over the wire. XCB fills in the first three members
        // when it sends the request; a time of 0 means without delay.
        struct {
            std::uint8_t major;
            std::uint8_t minor;
            std::uint16_t length;
            std::uint8_t type;
            std::uint8_t detail;
            std::uint8_t pad0[2];
            std::uint32_t time;
            std::uint32_t root;
            std::uint8_t pad1[8];
            std::int16_t rootX;
            std::int16_t rootY;
            std::uint8_t pad2[7];
            std::uint8_t deviceid;
        } req{};
        static_assert(sizeof(req) == 36);
        req.type = type;
        req.detail = code;
        req.root = root_;
        // xcb_send_request() uses the two entries in front of the vector it is given, so the data
        // starts at index 2 and parts + 2 is passed. The last entry is the padding, empty since 36
        // bytes are already a multiple of four.
        struct iovec parts[4];
        parts[2].iov_base = &req;
        parts[2].iov_len = sizeof(req);
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_protocol_request_t r{2, &xtest, 2, 1};
        xcb_send_request(c_, 0, parts + 2, &r);
        xcb_flush(c_);
    }
    // Presses the keys in the given order and releases them in reverse, so Ctrl is down for the
    // whole F5 press.
    void chord(std::initializer_list<xcb_keysym_t> keys) {
        std::vector<xcb_keycode_t> codes;
        for (xcb_keysym_t k : keys)
            codes.push_back(keycode(k));
        for (xcb_keycode_t c : codes)
            fake(2, c);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            fake(3, *it);
        xcb_aux_sync();
    }
    bool hasXTest() {
        if (xcb_connection_has_error(c_))
            return false;
        auto* r = xcb_query_extension_reply(c_, xcb_query_extension(c_, 5, "XTEST"), nullptr);
        const bool ok = r && r->present;
        free(r);
        return ok;
    }

private:
    // A round trip: the server handles one connection's requests in order, so once this reply is
    // here the key events before it were processed.
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t* c_;
    xcb_window_t root_;
};

// X11 key symbols, which keycode() turns into the keycodes of the running server.
constexpr xcb_keysym_t kControl = 0xFFE3;
constexpr xcb_keysym_t kF5 = 0xFFC2;
constexpr xcb_keysym_t kF6 = 0xFFC3;
constexpr xcb_keysym_t kCapsLock = 0xFFE5;

// Turns the Qt event loop until the condition holds or the time is up, and returns the condition's
// last value.
bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

TEST(X11HotKeys, GrabFiresWithLockKeysAndRefusesAHeldCombination) {
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb not available";
    FakeKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.hasXTest()) << server.display().toStdString();

    auto backend = makeX11HotKeyBackend(server.display());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->kind(), QStringLiteral("X11"));
    GlobalHotKey keys(std::move(backend));
    std::vector<int> fired;
    // The reference points into the list held by keys and is good only until clear(). The tag 7 is
    // what the callback records.
    const GlobalHotKeyItem& item = keys.addHotKey(
        QStringLiteral("Ctrl+F5"), shortCutFromText(QStringLiteral("Ctrl+F5")),
        [&](const GlobalHotKeyItem& i) { fired.push_back(i.tag); }, 7);
    ASSERT_TRUE(item.registered);

    keyboard.chord({kControl, kF5});
    ASSERT_TRUE(waitFor([&] { return fired.size() == 1; }));

    // CapsLock on: the grab still holds.
    keyboard.chord({kCapsLock});
    // X matches the modifiers of a grab exactly, so Ctrl+F5 with CapsLock on is a different
    // combination to the server.
    keyboard.chord({kControl, kF5});
    ASSERT_TRUE(waitFor([&] { return fired.size() == 2; }));
    // A second tap turns CapsLock off again for the presses that follow.
    keyboard.chord({kCapsLock});

    // F5 without Ctrl and Ctrl+F6 are not ours.
    keyboard.chord({kF5});
    keyboard.chord({kControl, kF6});
    // The condition never holds, so this gives a wrong firing 300 ms to arrive before the count is
    // checked.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(fired.size(), 2u);

    // Another program (a second connection) cannot take the same combination.
    GlobalHotKey other(makeX11HotKeyBackend(server.display()));
    // Copied, because clear() below ends the item while the combination is still needed.
    const auto combination = item.shortCut;
    EXPECT_FALSE(other.addHotKey(QStringLiteral("x"), combination, {}, 0).registered);

    // Cleared (the item goes with the list): the key is free again.
    keys.clear();
    EXPECT_TRUE(other.addHotKey(QStringLiteral("y"), combination, {}, 0).registered);
}

#endif

TEST(X11HotKeys, NoDisplayGivesNoBackend) {
    EXPECT_EQ(makeX11HotKeyBackend(QByteArray(":987")), nullptr);
}

}  // namespace
}  // namespace vx
