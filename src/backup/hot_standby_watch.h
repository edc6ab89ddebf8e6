#pragma once
// The hot-standby state the status bar shows, as the pair's power relay reports it: which
// controller is in service (the console's own choice), whether each controller's relay port
// is on, or that the relay cannot be read and why. The relay is read without blocking, now
// and then, each time over a connection of its own that is closed again, so the switch dialog
// finds the relay free.

#include "backup/power_relay.h"

#include <QObject>
#include <QString>
#include <array>

namespace vx {
class HotStandbyConfig;
class MonotonicClock;
}  // namespace vx

namespace vx::backup {

// What the relay last reported.
struct RelayReading {
    enum class Kind { NotRead, Read, Unreachable };
    Kind kind = Kind::NotRead;
    std::array<bool, kRelayPorts> on{};  // with Read: index 0 = port 1
    QString error;                       // with Unreachable: why
};

// The status-bar text: "单机模式" while hot standby is off; else the controller in service
// and each controller's power as the relay reported it, that the relay is being read, or
// that it cannot be read.
QString hotStandbyStatusText(const HotStandbyConfig& config, const RelayReading& reading);

class HotStandbyWatch : public QObject {
    Q_OBJECT
public:
    explicit HotStandbyWatch(const MonotonicClock& clock, QObject* parent = nullptr);
    ~HotStandbyWatch() override;

    // Time between reads started by refresh().
    int intervalMs = 30000;
    // How long the relay may take to accept the connection and to answer each frame.
    int timeoutMs = kRelayTimeoutMs;

    // Starts a read when hot standby is on, no read runs, the watch is not paused and the
    // last read is older than intervalMs or was of another relay address.
    void refresh(const HotStandbyConfig& config);
    // As refresh(), without waiting for the interval.
    void readNow(const HotStandbyConfig& config);
    // While paused (another dialog talks to the relay) no read starts; a running read ends
    // without a result.
    void setPaused(bool paused);
    bool reading() const { return relay_ != nullptr; }

    // What the relay reported of the relay address `config` names (NotRead for another).
    RelayReading last(const HotStandbyConfig& config) const;
    QString statusText(const HotStandbyConfig& config) const;

Q_SIGNALS:
    // A read ended; the status text may have changed.
    void changed();

private:
    void start(const HotStandbyConfig& config);
    void finish(RelayReading reading);
    void stopRead();

    const MonotonicClock& clock_;
    RelayClient* relay_ = nullptr;  // while a read runs
    QString target_;      // the relay address of the read running or last ended
    qint64 startedMs_ = -1;
    bool paused_ = false;
    RelayReading reading_;
};

}  // namespace vx::backup
