/*
 * Reads the power relay of a controller pair and turns the result into the status text. refresh()
 * decides whether a read is due, readNow() whether one may run, and start() then asks the relay
 * for its address and, with that, for its port states. A completed read, good or failed, passes
 * through finish(), which drops the connection, keeps the reading and emits changed(). The relay_
 * pointer marks the running read, and callbacks compare their own client with it, so an answer
 * from a stopped read changes nothing.
 */
#include "backup/hot_standby_watch.h"

#include "backup/backup_texts.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/lang/resource_texts.h"

namespace vx::backup {

namespace {

// Clamps the port just as start() does when connecting, so the key names the endpoint really used:
// 70000 gives 65535 in both places.
QString relayTarget(const HotStandbyConfig& config) {
    return config.relayIP.trimmed() + u':' + QString::number(qBound(1, config.relayPort, 65535));
}

RelayReading unreachable(const QString& why) {
    RelayReading r;
    r.kind = RelayReading::Kind::Unreachable;
    r.error = why;
    return r;
}

}  // namespace

QString hotStandbyStatusText(const HotStandbyConfig& config, const RelayReading& reading) {
    if (!config.enabled)
        return resText("SSingleWorkMode");
    switch (reading.kind) {
        case RelayReading::Kind::NotRead:
            return textf("SHsStatusReading", {config.runDeviceNo});
        case RelayReading::Kind::Unreachable:
            return textf("SHsStatusNoRelay", {config.runDeviceNo, reading.error});
        case RelayReading::Kind::Read:
            break;
    }
    const auto state = [&reading](int link) {
        // Ports count from 1 and the array from 0, so link 3 reads index 2; the clamp keeps a link
        // of 0 inside the array, at index 0.
        const bool on = reading.on[size_t(qBound(1, link, kRelayPorts) - 1)];
        return resText(on ? "SStatOn" : "SStatOff");
    };
    return delphiFormat(resText("SDuleWorkMode"), {config.runDeviceNo, state(config.masterLinkNo),
                                                    state(config.slaveLinkNo)});
}

HotStandbyWatch::HotStandbyWatch(const MonotonicClock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {}

HotStandbyWatch::~HotStandbyWatch() {
    stopRead();
}

void HotStandbyWatch::refresh(const HotStandbyConfig& config) {
    // The interval runs from the start of the last read, not its end: started at 10000 with 30000
    // between reads, the next is due at 40000. A negative start means none was made yet.
    const bool due = startedMs_ < 0 || clock_.nowMs() - startedMs_ >= intervalMs ||
                     relayTarget(config) != target_;
    if (due)
        readNow(config);
}

void HotStandbyWatch::readNow(const HotStandbyConfig& config) {
    if (!config.enabled || paused_ || relay_)
        return;
    start(config);
}

void HotStandbyWatch::setPaused(bool paused) {
    paused_ = paused;
    // The last reading and its start time stay, so after the pause refresh() still waits out the
    // interval.
    if (paused)
        stopRead();
}

RelayReading HotStandbyWatch::last(const HotStandbyConfig& config) const {
    return relayTarget(config) == target_ ? reading_ : RelayReading{};
}

QString HotStandbyWatch::statusText(const HotStandbyConfig& config) const {
    return hotStandbyStatusText(config, last(config));
}

void HotStandbyWatch::start(const HotStandbyConfig& config) {
    const QString target = relayTarget(config);
    if (target != target_)
        reading_ = {};  // what another relay said does not stand for this one
    target_ = target;
    startedMs_ = clock_.nowMs();
    if (config.relayIP.trimmed().isEmpty()) {
        // No client exists yet, so changed() is emitted before start() returns; a slot that calls
        // readNow() straight away would recurse here.
        finish(unreachable(text("SHsAddressEmpty")));
        return;
    }
    auto* client = new RelayClient(this);
    relay_ = client;
    client->timeoutMs = timeoutMs;
    // The answers of a read that was stopped (paused) are not taken.
    const auto failed = [this, client](const RelayReply& reply) {
        if (relay_ == client)
            finish(unreachable(text(reply.bytes.isEmpty() ? "SHsRelayNoReply" : "SHsRelayBadReply")));
    };
    connect(client, &RelayClient::connectFailed, this, [this, client](const QString& error) {
        if (relay_ == client)
            finish(unreachable(error));
    });
    connect(client, &RelayClient::connected, this, [this, client, failed] {
        client->exchange(relayAddressFrame(), [this, client, failed](const RelayReply& a) {
            const std::optional<quint8> address = relayAddressOf(a.bytes);
            if (relay_ != client || !address) {
                failed(a);
                return;
            }
            client->exchange(relayStateFrame(*address), [this, client, failed](const RelayReply& s) {
                const auto states = relayStatesOf(s.bytes);
                if (relay_ != client || !states) {
                    failed(s);
                    return;
                }
                RelayReading r;
                r.kind = RelayReading::Kind::Read;
                r.on = *states;
                finish(r);
            });
        });
    });
    client->connectTo(config.relayIP.trimmed(), quint16(qBound(1, config.relayPort, 65535)));
}

void HotStandbyWatch::finish(RelayReading reading) {
    // Clears relay_ before changed() goes out, so a slot already sees reading() as false and may
    // start another read.
    stopRead();
    reading_ = std::move(reading);
    Q_EMIT changed();
}

void HotStandbyWatch::stopRead() {
    if (!relay_)
        return;
    // Called from the client's own answers: it goes once they have returned.
    RelayClient* client = relay_;
    // Cleared before close(), so a callback that closing might trigger no longer matches the
    // running read.
    relay_ = nullptr;
    client->disconnect(this);
    client->close();
    client->deleteLater();
}

}  // namespace vx::backup
