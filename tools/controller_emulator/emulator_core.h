#pragma once
// The transport-independent controller: it takes the body of one received frame, counts
// it, applies the injected faults, runs the command and plans the writes of the answer.
// It also keeps what arrived for the devices behind the controller (the loop-out link)
// and the answers those devices give.

#include "controller_emulator/command_table.h"
#include "controller_emulator/controller_state.h"
#include "controller_emulator/fault_plan.h"
#include "emulator_links/stop_gate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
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
    // >= 0: the controller does not answer; a stranger on another UDP port sends the
    // writes, and again every this many ms.
    int strangerEveryMs = -1;
};

// How a frame reached the controller. A UDP datagram always carries whole frames, so the
// split and merge faults do not apply to it.
enum class Transport { Udp, Tcp, Serial };

// "udp", "tcp" or "serial".
QString transportName(Transport transport);

// Receives one line per frame the emulator receives or sends.
using FrameLog = std::function<void(const QString& line)>;

struct LoopOutRecord {
    QString via;  // "udp", "tcp" or "serial"
    QByteArray bytes;
};

class EmulatorCore {
public:
    static constexpr int kSplitGapMs = 50;
    static constexpr int kFloodPace = 10;
    static constexpr int kLogLimit = 10000;

    explicit EmulatorCore(ControllerState state = {});

    ControllerState& state() { return state_; }
    const ControllerState& state() const { return state_; }
    FaultPlan& faults() { return faults_; }
    const CommandTable& table() const { return table_; }

    // One frame body (what stood between "<" and ">").
    ReplyPlan handleFrame(const QByteArray& body, Transport transport = Transport::Tcp);

    // Every frame received and sent goes to the log as one line:
    //   "rx udp 127.0.0.1:40000 <open,1,5,0,0,0,1920,1080>"
    //   "tx udp 127.0.0.1:40000 <OPEN,OK>"
    // (direction, transport or "stranger", peer, the bytes as the system code page reads
    // them, control characters as \xNN). No log: nothing is written.
    void setFrameLog(FrameLog log) { log_ = std::move(log); }
    void logFrame(QStringView direction, QStringView transport, const QString& peer,
                  QByteArrayView bytes) const;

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
    // How late the devices behind the controller answer on the forward port (0: at once).
    void setLoopOutDelay(int ms) { loopOutDelayMs_ = ms; }
    int loopOutDelayMs() const { return loopOutDelayMs_; }

    // "<" + the line in the system code page + ">".
    static QByteArray frame(const QString& line);

    // Stopped, as a program is under SIGSTOP: what arrives is not read until it goes on; then
    // everything that came is read in the order it came and answered at once.
    void setStopped(bool stopped) { stopGate_.setStopped(stopped); }
    bool stopped() const { return stopGate_.stopped(); }
    // Runs `read` (what a front end does with what arrived) now, or once the controller goes
    // on, in the order asked.
    void whenRunning(std::function<void()> read) { stopGate_.whenRunning(std::move(read)); }

private:
    ControllerState state_;
    CommandTable table_;
    FaultPlan faults_;
    std::map<QString, int> counts_;
    int total_ = 0;
    QList<QByteArray> received_;
    QList<LoopOutRecord> loopOut_;
    std::map<QByteArray, QByteArray> loopOutAnswers_;
    int loopOutDelayMs_ = 0;
    FrameLog log_;
    emulinks::StopGate stopGate_;
};

// The answer lines with every number made huge (2147483647), for the "huge" fault; a number
// that gives the byte count of the hexadecimal text after it stays.
QStringList withHugeNumbers(const QStringList& lines);

// The malformed frames of a kind made from one answer line, for the "malformed" fault.
QList<QByteArray> malformedFrames(Malformed kind, const QString& line);

}  // namespace vx::emu
