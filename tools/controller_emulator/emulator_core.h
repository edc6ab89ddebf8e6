#pragma once
// The transport-independent controller: it takes the body of one received frame, counts
// it, applies the injected faults, runs the command and plans the writes of the answer.
// It also keeps what arrived for the devices behind the controller (the loop-out link)
// and the answers those devices give.

#include "controller_emulator/command_table.h"
#include "controller_emulator/controller_state.h"
#include "controller_emulator/fault_plan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace vx::emu {

struct OutgoingWrite {
    QByteArray bytes;
    int afterMs = 0;  // wait after the previous write of the same answer (or the frame)
};

struct ReplyPlan {
    std::vector<OutgoingWrite> writes;
    bool holdForMerge = false;  // the bytes wait to go out with the next answer
};

struct LoopOutRecord {
    QString via;  // "udp", "tcp" or "serial"
    QByteArray bytes;
};

class EmulatorCore {
public:
    static constexpr int kSplitGapMs = 50;
    static constexpr int kLogLimit = 10000;

    explicit EmulatorCore(ControllerState state = {});

    ControllerState& state() { return state_; }
    const ControllerState& state() const { return state_; }
    FaultPlan& faults() { return faults_; }
    const CommandTable& table() const { return table_; }

    // One frame body (what stood between "<" and ">").
    ReplyPlan handleFrame(const QByteArray& body);

    // Frames received per word (any case), also those dropped by a fault.
    int frameCount(const QString& word) const;
    int totalFrames() const { return total_; }
    QList<QByteArray> receivedFrames() const { return received_; }
    void resetCounters();

    void recordLoopOut(const QString& via, const QByteArray& bytes);
    QList<LoopOutRecord> loopOutTraffic() const { return loopOut_; }
    // What a device behind the controller answers to exactly these bytes.
    void setLoopOutAnswer(const QByteArray& request, const QByteArray& answer);
    std::optional<QByteArray> loopOutAnswer(const QByteArray& request) const;

    // "<" + the line in the system code page + ">".
    static QByteArray frame(const QString& line);

private:
    ControllerState state_;
    CommandTable table_;
    FaultPlan faults_;
    std::map<QString, int> counts_;
    int total_ = 0;
    QList<QByteArray> received_;
    QList<LoopOutRecord> loopOut_;
    std::map<QByteArray, QByteArray> loopOutAnswers_;
};

}  // namespace vx::emu
