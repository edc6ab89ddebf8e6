#pragma once
// Main window tests with a device manager: an unlinked one (no controller answers), or one
// whose controller link goes to a controller emulator on loopback.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/settings/device_paths.h"
#include "main/shell/main_window.h"
#include "main/shell/main_window_fixture.h"
#include "testsupport/event_wait.h"
#include "testsupport/loopback_links.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vx::test {

// The longest a test waits for what goes over the link (generous: the suite runs on a loaded
// machine, under ASan).
inline constexpr int kLinkWaitMs = 30000;

// Turns the event loop until the condition holds, at most `ms`; whether it held.
inline bool waitOnLink(const std::function<bool()>& condition, int ms = kLinkWaitMs) {
    return eventually(condition, ms);
}

// A 10 ms timer on the window's thread, to see that the thread keeps turning while a read
// is out on the link.
class TurnProbe {
public:
    TurnProbe() {
        QObject::connect(&ticker_, &QTimer::timeout, [this] { ++ticks_; });
        ticker_.start(10);
    }
    // Whether, counted from now, the timer ticks 20 times and 300 ms pass.
    bool keepsTurning() {
        ticks_ = 0;
        QElapsedTimer clock;
        clock.start();
        return waitOnLink([&] { return ticks_ >= 20 && clock.elapsed() >= 300; });
    }

private:
    QTimer ticker_;
    int ticks_ = 0;
};

// Waits until the window is no longer busy: the connection of its first show and the
// read-backs after it, or a refresh, ended (they run while the window goes on).
inline bool waitWindowIdle(const MainWindow& w, int ms = 60000) {
    return QTest::qWaitFor([&w] { return !w.isBusy(); }, ms);
}

// Takes the controller link as a read takes it (exclusively) and holds it until
// magr.endExclusive(); whether it was taken.
inline bool holdLink(DeviceMagr& magr) {
    auto taken = std::make_shared<std::optional<bool>>();
    magr.beginExclusiveLater(false, 1000, [taken](bool t) { *taken = t; });
    waitOnLink([taken] { return taken->has_value(); });
    return taken->value_or(false);
}

// A device manager whose links are not configured.
inline std::unique_ptr<DeviceMagr> unlinkedDeviceMagr() {
    DeviceMagr::Options o;
    o.settings = std::make_shared<StaticLinkSettings>();
    o.deviceSocketBasePort = 0;
    return std::make_unique<DeviceMagr>(std::move(o));
}

class UnlinkedWindowFixture : public MainWindowFixture {
protected:
    std::unique_ptr<DeviceMagr> magr = unlinkedDeviceMagr();
};

// The controller link goes over UDP to an emulator on 127.0.0.1, on ports the system chose.
class EmulatorWindowFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        setCurrentDeviceId(QString());
        emulator = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.forwardPort = 0;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        test::linkControllerOnLoopback(*settings, emulator->udpPort(), emulator->forwardPort());
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(mo));
    }

    // Opens the device manager's network link to the emulator; whether it opened.
    bool linkToEmulator() {
        settings->ctl.netSelect = true;
        magr->setActive(true);
        return magr->connectNet(0, emulator->udpPort(), emulator->forwardPort(),
                                QStringLiteral("127.0.0.1"), false);
    }

    // How many frames with this command word the emulator received.
    int framesOf(const char* word) const {
        const QByteArray head = QByteArray(word).append(',');
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames())
            n += f.startsWith(head);
        return n;
    }

    void TearDown() override {
        magr.reset();
        emulator.reset();
        setCurrentDeviceId(QString());
        MainWindowFixture::TearDown();
    }

    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
};

}  // namespace vx::test
