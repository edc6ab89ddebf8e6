#pragma once
// Sends the planned writes of answers to one peer through a sink (a datagram to one
// address, a write on one connection or on the serial line), keeping their delays and
// holding a merged answer until the next one goes out.

#include "controller_emulator/emulator_core.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace vx::emu {

class ReplyWriter : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray&)>;
    // A held answer goes out alone when nothing follows it within this time.
    static constexpr int kMergeHoldMs = 1000;

    ReplyWriter(Sink sink, QObject* parent = nullptr);

    void send(const ReplyPlan& plan);
    // Bytes outside any answer (an unsolicited report); they carry what is held with them.
    void sendNow(const QByteArray& bytes);

private:
    void emit_(const QByteArray& bytes, bool hold);
    void flushHeld();

    Sink sink_;
    QByteArray held_;
    QTimer holdTimer_;
};

}  // namespace vx::emu
