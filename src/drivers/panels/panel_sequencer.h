#pragma once
// The order and pace of one display wall's commands: one command at a time, each no sooner
// than the command gap after the previous one (measured on a steady clock), and no sooner
// than its link asked to be left alone after the previous one.
//
// Commands come in units (the commands for one cell, one row or the whole wall, judged
// together), and units in two kinds of work: an operation (power, lamps, inputs, status
// readouts; one at a time), and plain sends (relay requests, raw commands, protocol
// follow-ups), which go ahead of the rest of a running operation at the next command, as
// requests that arrived while an operation waited always did.
//
// Nothing here blocks: the gap is a timer, and a command whose link answers later reports
// through its completion. Work runs until it has to wait, so a command whose gap has passed
// and whose link completes at once goes out before the call that queued it returns.

#include "foundation/delphi/rect.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

class MonotonicClock;

struct PanelCommand {
    Rect cells;
    bool all = false;
    QByteArray data;  // empty: sends nothing but still spends its gap
    bool wantReply = false;
    // The panel answers this command: sent without an answer, it did not reach the panel.
    bool answerRequired = false;
    // Told when the command, unconfirmed when it ended, is answered later (the link tells
    // late answers only where it can take them).
    std::function<void()> answeredLate;
};

struct PanelSendResult {
    bool sent = false;
    QByteArray reply;  // the last reply received; empty when none came
    // How long after the send the link wants no next command (a serial pause).
    int holdMs = 0;
    // Not sent as far as is known, but it went out and its answer did not come in time: the
    // panels may still carry it out.
    bool unconfirmed = false;
    bool operator==(const PanelSendResult&) const = default;
};

struct PanelUnit {
    std::vector<PanelCommand> commands;
    // The unit's outcome whatever its sends gave (a list that had nothing to send).
    std::optional<bool> fixedOutcome;
    // Runs when the unit's last command has finished (at once for a unit without
    // commands): whether every command was sent, and the reply of the last one.
    std::function<void(bool ok, const QByteArray& reply)> done;
    // Runs instead of done(false) when every command went out and one of them is
    // unconfirmed (none: done(false)).
    std::function<void()> unconfirmed;
};

class PanelSequencer : public QObject {
    Q_OBJECT
public:
    // Plain sends waiting at most; more are refused.
    static constexpr int kMaxPendingPlain = 256;

    // Starts one command on the wall's link and reports exactly once, at once or later.
    using CommandStarter =
        std::function<void(const PanelCommand& command, std::function<void(PanelSendResult)> done)>;

    // The gap counts from the construction for the first command.
    PanelSequencer(const MonotonicClock& clock, std::function<int()> gapMs, CommandStarter start,
                   QObject* parent = nullptr);
    ~PanelSequencer() override;

    // Starts an operation; false when one runs. `finished` runs after its last unit.
    bool startOperation(std::vector<PanelUnit> units, std::function<void()> finished);
    // Queues a plain send; false when kMaxPendingPlain wait already.
    bool addPlain(PanelUnit unit);

    bool operationRunning() const { return operationActive_; }
    // Nothing runs and nothing waits.
    bool idle() const;
    // A command has been started and has not reported yet.
    bool commandRunning() const { return running_; }
    int pendingPlain() const { return int(plain_.size()); }
    qint64 lastSendMs() const { return lastSendMs_; }

    // Drops all work without reports (the wall's object or link goes away); a command that
    // runs reports nowhere.
    void clear();

private:
    struct Pending {
        PanelUnit unit;
        size_t next = 0;
        bool ok = true;
        QByteArray reply;
        bool unconfirmed = false;
    };

    void pump();
    void commandDone(quint64 generation, const PanelSendResult& result);
    void finishOperation();

    const MonotonicClock& clock_;
    std::function<int()> gapMs_;
    CommandStarter start_;
    std::deque<Pending> plain_;
    std::deque<Pending> operation_;
    std::function<void()> operationFinished_;
    bool operationActive_ = false;
    bool running_ = false;
    bool runningPlain_ = false;
    bool pumping_ = false;
    quint64 generation_ = 0;
    qint64 lastSendMs_ = 0;
    qint64 holdUntilMs_ = 0;
    QTimer gapTimer_;
};

}  // namespace vx
