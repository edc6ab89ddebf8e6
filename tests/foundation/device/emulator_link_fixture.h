#pragma once
// A device manager connected to the controller emulator over UDP, TCP or a
// pseudo-terminal, for end-to-end tests of the command families. The tests run the families
// over channel(): each of their calls runs on the device manager's worker, as the console
// runs its read sequences (see device_drain.h).

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "testsupport/device_drain.h"
#include "testsupport/recording_magr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vx::test {

enum class Via { Udp, Tcp, Serial };

inline std::string viaName(const ::testing::TestParamInfo<Via>& info) {
    switch (info.param) {
        case Via::Udp:
            return "Udp";
        case Via::Tcp:
            return "Tcp";
        default:
            return "Serial";
    }
}

class EmulatorLinkTest : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override { startWith(emu::defaultState()); }

    void startWith(emu::ControllerState state) {
        magr.reset();
        emulator = std::make_unique<emu::ControllerEmulator>(std::move(state));
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.tcpPort = 0;
        o.forwardPort = 0;
        o.pty = GetParam() == Via::Serial;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();

        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.localPort = 0;
        settings->ctl.forwardPort = emulator->forwardPort();
        settings->ctl.netSelect = GetParam() != Via::Serial;
        settings->ctl.netUsetcp = GetParam() == Via::Tcp;
        settings->ctl.remotePort =
            GetParam() == Via::Tcp ? emulator->tcpPort() : emulator->udpPort();
        settings->ctl.comSelect = GetParam() == Via::Serial;
        settings->ctl.comName = emulator->ptyPath();
        settings->ctl.comBaund = 115200;

        DeviceMagr::Options mo;
        mo.settings = settings;
        // Broadcasts stay on loopback: one adapter, 127.0.0.1, which is also the target.
        mo.net.broadcastBasePort = 0;
        mo.net.adapters = [] {
            const QHostAddress loopback(QStringLiteral("127.0.0.1"));
            return QList<BroadcastAdapter>{{loopback, loopback}};
        };
        mo.net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
        magr = makeRecordingMagr(std::move(mo), results);
        if (GetParam() == Via::Serial) {
            QString message;
            ASSERT_TRUE(magr->openComPorts(&message)) << message.toStdString();
        } else {
            ASSERT_TRUE(magr->connectNet(0, settings->ctl.remotePort, emulator->forwardPort(),
                                         QStringLiteral("127.0.0.1"), GetParam() == Via::Tcp));
        }
    }

    // Lets the queue drain; true when it did.
    bool drain(int timeoutMs = 10000) { return drainDevice(*magr, timeoutMs); }

    bool allConfirmed() const {
        for (const QueuedFrameResult& r : results) {
            if (r.outcome != FrameOutcome::Confirmed)
                return false;
        }
        return true;
    }

    emu::ControllerState& state() { return emulator->state(); }

    // The device manager as the command families see it, its calls made on its worker.
    ControllerChannel& channel() {
        if (!worker || workerOf != magr.get()) {
            worker = std::make_unique<WorkerChannel>(*magr);
            workerOf = magr.get();
        }
        return *worker;
    }
    std::unique_ptr<WorkerChannel> worker;
    const DeviceMagr* workerOf = nullptr;

    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
    std::vector<QueuedFrameResult> results;
};

}  // namespace vx::test
