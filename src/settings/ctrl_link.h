#pragma once
// The controller as the setup dialogs use it. Writes go on the device manager's send queue;
// every outcome is collected and, once nothing is pending, `settled` reports the frames the
// controller refused or never confirmed, so a dialog can show them instead of pretending
// success. Reads are started from the event loop through later(), never inside the click or
// the constructor that asks for them; while one runs the link is busy (busyChanged), and the
// dialogs grey their buttons and show "正在与控制器通讯……".

#include "foundation/device/controller_channel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <functional>

namespace vx {

class DeviceMagr;

class CtrlLink : public QObject, public ControllerChannel {
    Q_OBJECT
public:
    // `magr` may be the same object as `inner`; without it writes are queued unchecked.
    CtrlLink(ControllerChannel& inner, DeviceMagr* magr, QObject* parent = nullptr);

    // Runs `work` from the event loop (busy while it runs); nothing when this is gone first.
    void later(std::function<void()> work);
    bool busy() const { return busy_ > 0; }
    int pendingWrites() const { return pending_; }
    // Frames of the writes that failed since the last report.
    const QByteArrayList& failedWrites() const { return failed_; }

    // ControllerChannel
    int queueCommand(const QByteArray& frame, int timeoutMs) override;
    bool commandsEnabled() const override { return inner_.commandsEnabled(); }
    bool isBusy() const override { return inner_.isBusy(); }
    bool offlineMode() const override { return inner_.offlineMode(); }
    bool isDevMode() const override { return inner_.isDevMode(); }
    bool isBrenholt() const override { return inner_.isBrenholt(); }
    bool isChannelVersion() const override { return inner_.isChannelVersion(); }
    bool waitIdle(int timeoutMs) override { return inner_.waitIdle(timeoutMs); }
    void delay(int ms) override { inner_.delay(ms); }
    bool beginExclusive(bool showHourglass, int timeoutMs) override {
        return inner_.beginExclusive(showHourglass, timeoutMs);
    }
    void endExclusive() override { inner_.endExclusive(); }
    bool sendToController(const QByteArray& frame, bool forceNetwork = false,
                          bool broadcast = false) override {
        return inner_.sendToController(frame, forceNetwork, broadcast);
    }
    std::optional<QByteArray> readControllerLine(int timeoutMs, bool forceNetwork = false) override {
        return inner_.readControllerLine(timeoutMs, forceNetwork);
    }
    QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) override {
        return inner_.waitReplyOf(keyword, timeoutMs);
    }
    void reportProgress(int percent) override { inner_.reportProgress(percent); }
    const MonotonicClock& linkClock() const override { return inner_.linkClock(); }

Q_SIGNALS:
    void busyChanged(bool busy);
    // Every queued write has ended; `failed` holds the frames that did not succeed.
    void settled(const QByteArrayList& failed);

private:
    void setBusy(int delta);
    void finishWrite(const QByteArray& frame, bool ok);

    ControllerChannel& inner_;
    DeviceMagr* magr_;
    int busy_ = 0;
    int pending_ = 0;
    QByteArrayList failed_;
};

// The frames' command words, joined for a message ("scn2, wrot").
QString frameWords(const QByteArrayList& frames);

}  // namespace vx
