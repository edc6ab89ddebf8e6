#pragma once
// A codec emulator on its own thread serving two codecs on loopback addresses, and clients
// pointed at them over HTTP or through a pass-through link that hands the JSON to the
// emulator as a controller would.

#include "codec_emulator/codec_emulator.h"
#include "codecs/codec_transport.h"
#include "codecs/decoder_helper.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "testsupport/device_drain.h"
#include "testsupport/loopback_links.h"

#include <gtest/gtest.h>

#include <memory>

namespace vx::codecs::test {

inline const QString kCodecA = QStringLiteral("127.0.0.21");
inline const QString kCodecB = QStringLiteral("127.0.0.22");

// Time-outs for exchanges the emulator answers: an answer ends the wait, so they fit a machine
// busy with other builds. A case whose codec never answers sets short ones of its own.
inline constexpr int kAnsweredConnectMs = 10000;
inline constexpr int kAnsweredReadMs = 10000;

// Slot n of the controller holds the codec at 127.0.0.(20 + n).
class EmulatorPassThrough final : public CodecPassThroughLink {
public:
    explicit EmulatorPassThrough(codecemu::CodecEmulator& emu) : emu_(emu) {}
    QByteArray sendTMsg(const QByteArray& json, int slot, int port) override {
        lastSlot = slot;
        lastPort = port;
        ++calls;
        return emu_.answer(QStringLiteral("127.0.0.%1").arg(20 + slot), json)
            .value_or(QByteArray());
    }
    int lastSlot = -1, lastPort = -1, calls = 0;

private:
    codecemu::CodecEmulator& emu_;
};

// Http: the codec's web port. PassThrough: a link that hands the JSON to the codec emulator.
// Controller: the device manager's link to a controller emulator, which passes "<TMSG" frames
// on to the codec emulator.
enum class Transport { Http, PassThrough, Controller };

// A controller emulator on loopback whose card slots pass codec messages on to the codec
// emulator, and a device manager linked to it over UDP.
class ControllerBridge {
public:
    explicit ControllerBridge(codecemu::CodecEmulator& codecs) {
        emu::ControllerState state = emu::defaultState();
        state.codecForward = [&codecs](int slot, int, const QByteArray& json) {
            return codecs.answer(QStringLiteral("127.0.0.%1").arg(20 + slot), json);
        };
        emulator = std::make_unique<emu::ControllerEmulator>(std::move(state));
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.forwardPort = 0;
        QString error;
        started = emulator->start(o, &error);
        if (!started)
            return;
        vx::test::linkControllerOnLoopback(*settings, emulator->udpPort(), emulator->forwardPort());
        settings->ctl.netSelect = true;
        settings->ctl.netUsetcp = false;
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        mo.net.broadcastBasePort = 0;
        mo.net.adapters = [] {
            const QHostAddress loopback(QStringLiteral("127.0.0.1"));
            return QList<BroadcastAdapter>{{loopback, loopback}};
        };
        mo.net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        magr->setActive(true);
        started = magr->connectNet(0, settings->ctl.remotePort, emulator->forwardPort(),
                                   QStringLiteral("127.0.0.1"), false);
        // Workers' messages run as controller sequences: the window's thread never waits. A
        // test's own blocking message makes its channel calls on the device manager's worker.
        worker = std::make_unique<::vx::test::WorkerChannel>(*magr);
        link = std::make_unique<ControllerPassThroughLink>(*worker, &magr->jobs());
    }

    bool started = false;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
    std::unique_ptr<::vx::test::WorkerChannel> worker;
    std::unique_ptr<ControllerPassThroughLink> link;
};

class CodecEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        run = std::make_unique<codecemu::RunningCodecEmulator>(
            QList<QHostAddress>{QHostAddress(kCodecA), QHostAddress(kCodecB)}, 0);
        ASSERT_TRUE(run->started()) << run->error().toStdString();
        link = std::make_unique<EmulatorPassThrough>(emu());
    }

    codecemu::CodecEmulator& emu() { return run->emulator(); }

    // A client for codec A over the given transport, with time-outs for answered exchanges.
    void configure(DecoderHelper& d, Transport t, const QString& address = kCodecA) {
        d.baseUrl = codecBaseUrl(address, run->port());
        d.useHttp = t == Transport::Http;
        d.cardSlot = t == Transport::Http ? 0 : address.section(u'.', 3).toInt() - 20;
        d.setPassThrough(link.get());
        if (t == Transport::Controller) {
            if (!bridge)
                bridge = std::make_unique<ControllerBridge>(emu());
            ASSERT_TRUE(bridge->started);
            d.setPassThrough(bridge->link.get());
        }
        d.setTimeouts(kAnsweredConnectMs, kAnsweredReadMs);
    }

    // The body of the last request the emulator saw.
    QByteArray lastBody() {
        const auto log = emu().requests();
        return log.empty() ? QByteArray() : log.back().body;
    }

    std::unique_ptr<codecemu::RunningCodecEmulator> run;
    std::unique_ptr<EmulatorPassThrough> link;
    std::unique_ptr<ControllerBridge> bridge;
};

}  // namespace vx::codecs::test
