/*
 * Lets the local video code run against cameras that exist only in memory. A test adds a named
 * plug-in to the list and sets its switches; the code under test then finds the plug-in by name,
 * has it create a player, fills in the address and account, logs in and starts. The test reads the
 * result back from the player's fields and its list of calls. Ownership runs from the list to the
 * plug-ins to the players through unique pointers, and reference counts play no part, so a raw
 * pointer handed out is good until its owner erases the object.
 */
#pragma once
// A camera plug-in in memory for the local video tests: players that record every call as a
// line ("ptzUp 5", "stopLens 2", "login", ...), with switches for a failing login or start,
// and a plug-in list around it. A player made with `tellsState` gives the play state
// interface (its state and reason set by the test); others answer null for it, as plug-ins
// built before it do.

#include "foundation/plugins/plugin_interfaces.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vx::codecs::test {

// Movements, lens stops, login, start and stop are added to the list of calls in the order they
// arrive. The setters just store their value, so a test checks those through the fields.
class FakeCamera final : public IxDevice, public IxPlayState {
public:
    QStringList calls;
    bool failLogin = false;
    bool failStart = false;
    // Looked up at each queryInterface call, so a test can change it on a living player.
    bool tellsState = false;
    std::int32_t playState = kPlayIdle;
    std::u16string playReason;
    // Counts the reads of the play state, which lets a test see whether and how often it was
    // polled.
    int stateReads = 0;
    bool ptzCapable = true;
    int minSpeed = 1, maxSpeed = 7;
    // A value that capture() refuses, so a test can tell that no mode was set at all.
    int captureMode = -9;
    std::u16string captured;

    // Counting is switched off: release() deletes nothing, because the plug-in's vector owns the
    // player.
    std::int32_t addRef() override { return 1; }
    std::int32_t release() override { return 1; }
    void* queryInterface(const char* iid) override {
        // The id is compared by content, as the caller's pointer need not be the same one, and a
        // null id is answered with null. The cast to IxPlayState matters: the class has two bases,
        // and the caller turns the bare pointer back into that interface, so it must point at that
        // base.
        if (tellsState && iid && std::string(iid) == kIID_IxPlayState)
            return static_cast<IxPlayState*>(this);
        return nullptr;
    }
    std::int32_t getPlayState() override {
        ++stateReads;
        return playState;
    }
    // Returns the full length even when the text is cut. A reason of 10 characters read with size
    // 4 gives 3 characters, a terminator and the result 10; size 0 writes nothing and just tells
    // the length.
    std::int32_t getPlayReason(char16_t* buffer, std::int32_t size) override {
        if (size > 0) {
            const std::size_t n = std::min(playReason.size(), std::size_t(size - 1));
            playReason.copy(buffer, n);
            buffer[n] = 0;
        }
        return std::int32_t(playReason.size());
    }

// Records the name and the first argument, so a call with speed 5 becomes "ptzUp 5". The second
// argument is dropped and the result is always success.
#define VX_FAKE_MOVE(name) \
    std::int32_t name(std::int32_t s, std::int32_t) override { \
        calls << QStringLiteral(#name " %1").arg(s); \
        return 0; \
    }
    VX_FAKE_MOVE(ptzUp)
    VX_FAKE_MOVE(ptzDown)
    VX_FAKE_MOVE(ptzLeft)
    VX_FAKE_MOVE(ptzRight)
    VX_FAKE_MOVE(ptzUpLeft)
    VX_FAKE_MOVE(ptzDownLeft)
    VX_FAKE_MOVE(ptzUpRight)
    VX_FAKE_MOVE(ptzDownRight)
    VX_FAKE_MOVE(zoomIn)
    VX_FAKE_MOVE(zoomOut)
    VX_FAKE_MOVE(focusFar)
    VX_FAKE_MOVE(focusNear)
    VX_FAKE_MOVE(irisOpen)
    VX_FAKE_MOVE(irisClose)
#undef VX_FAKE_MOVE
    std::int32_t ptzStop() override {
        calls << QStringLiteral("ptzStop");
        return 0;
    }
    std::int32_t stopLens(std::int32_t code) override {
        calls << QStringLiteral("stopLens %1").arg(code);
        return 0;
    }
    std::int32_t getMinSpeed() override { return minSpeed; }
    std::int32_t getMaxSpeed() override { return maxSpeed; }
    // Points into the stored string, so it becomes invalid with the next setIP(); getPort() works
    // the same way.
    const char16_t* getIP() override { return ip.c_str(); }
    void setIP(const char16_t* a) override { ip = a; }
    const char16_t* getPort() override { return port.c_str(); }
    void setPort(const char16_t* p) override { port = p; }
    void setUserName(const char16_t* u) override { user = u; }
    void setPassword(const char16_t* p) override { password = p; }
    std::int32_t getChannel() override { return channel; }
    void setChannel(std::int32_t c) override { channel = c; }
    std::int32_t getLoginHandle() override { return handle; }
    void setLoginHandle(std::int32_t h) override { handle = h; }
    std::uintptr_t getPlayWindow() override { return window; }
    void setPlayWindow(std::uintptr_t w) override { window = w; }
    std::int32_t login() override {
        calls << QStringLiteral("login");
        // The result is also kept as the login handle: 7 after a success and -1 after a failure,
        // the value a new player starts with.
        handle = failLogin ? -1 : 7;
        return handle;
    }
    // A successful start goes no further than the starting state; a test sets any later state
    // itself. A failed one leaves the state as it was.
    std::int32_t startPlay() override {
        calls << QStringLiteral("startPlay");
        if (!failStart)
            playState = kPlayStarting;
        return failStart ? -1 : 0;
    }
    std::int32_t stopPlay() override {
        calls << QStringLiteral("stopPlay");
        playState = kPlayIdle;
        return 0;
    }
    std::int32_t checkPTZ() override { return ptzCapable ? 0 : -1; }
    void setCaptureMode(std::int32_t mode) override { captureMode = mode; }
    // Writes no file. The name is kept even when the mode is refused, so a filled name does not
    // prove a successful capture.
    bool capture(const char16_t* fileName) override {
        captured = fileName;
        return captureMode == 0 || captureMode == 1;
    }

    std::u16string ip, port, user, password;
    std::int32_t channel = 0, handle = -1;
    std::uintptr_t window = 0;
};

class FakeCameraPlugin final : public IxPlugin {
public:
    explicit FakeCameraPlugin(std::u16string name) : name_(std::move(name)) {}
    std::int32_t addRef() override { return 1; }
    std::int32_t release() override { return 1; }
    void* queryInterface(const char*) override { return nullptr; }

    bool initialize() override {
        initialized = true;
        return true;
    }
    const char16_t* getName() override { return name_.c_str(); }
    IxDevice* createPlayer() override {
        players.push_back(std::make_unique<FakeCamera>());
        FakeCamera* c = players.back().get();
        // The switches are copied when the player is created. Changing them later affects the next
        // players and not this one, and they stay set until the test resets them.
        c->failLogin = nextFailsLogin;
        c->failStart = nextFailsStart;
        c->tellsState = nextTellsState;
        return c;
    }
    void removePlayer(IxDevice* player) override {
        for (auto it = players.begin(); it != players.end(); ++it) {
            if (it->get() == player) {
                // Erasing destroys the player and makes the iterator invalid, hence the immediate
                // return. A pointer that is not in the list is ignored.
                players.erase(it);
                return;
            }
        }
    }
    void deletePlayer(std::int32_t index) override {
        // Later players move down by one, so an index held from before then names another player.
        if (index >= 0 && index < playerCount())
            players.erase(players.begin() + index);
    }
    std::int32_t playerCount() override { return std::int32_t(players.size()); }
    IxDevice* getPlayer(std::int32_t index) override {
        return index >= 0 && index < playerCount() ? players[std::size_t(index)].get() : nullptr;
    }
    bool isInitialized() override { return initialized; }
    IxAlarmHost* createAlarmHost() override { return nullptr; }
    std::int32_t alarmHostCount() override { return 0; }
    IxAlarmHost* getAlarmHost(std::int32_t) override { return nullptr; }

    // For tests that know the player exists: the index is not checked, unlike in getPlayer().
    FakeCamera* camera(int i) { return players[std::size_t(i)].get(); }

    // Held by pointer so that a player keeps its address when the vector grows or another player
    // is erased.
    std::vector<std::unique_ptr<FakeCamera>> players;
    bool initialized = false;
    bool nextFailsLogin = false;
    bool nextFailsStart = false;
    bool nextTellsState = false;

private:
    std::u16string name_;
};

class FakePluginList final : public IxPluginsSrv {
public:
    std::int32_t addRef() override { return 1; }
    std::int32_t release() override { return 1; }
    void* queryInterface(const char*) override { return nullptr; }
    // Refuses plug-ins from the code under test; tests put theirs in with add().
    std::int32_t addPlugin(IxPlugin*, void*) override { return -1; }
    std::int32_t removePlugin(const char16_t*) override { return 0; }
    std::int32_t releasePlugin(std::int32_t) override { return 0; }
    IxPlugin* findPlugin(const char16_t* name) override {
        for (auto& p : plugins) {
            // Compares the whole name with its case, and the first match wins.
            if (std::u16string(p->getName()) == name)
                return p.get();
        }
        return nullptr;
    }
    IxPlugin* getPlugin(std::int32_t index) override {
        return index >= 0 && index < count() ? plugins[std::size_t(index)].get() : nullptr;
    }
    std::int32_t count() override { return std::int32_t(plugins.size()); }

    // The returned pointer stays good for the list's lifetime, as nothing in this class removes a
    // plug-in.
    FakeCameraPlugin* add(const char16_t* name) {
        plugins.push_back(std::make_unique<FakeCameraPlugin>(name));
        return plugins.back().get();
    }
    std::vector<std::unique_ptr<FakeCameraPlugin>> plugins;
};

}  // namespace vx::codecs::test
