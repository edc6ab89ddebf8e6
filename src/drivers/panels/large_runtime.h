#pragma once
// The runtime of one display wall: its protocol object, the link to the panels (the wall
// controller's loop-out serial port, a serial port of the console, UDP or TCP), the command
// gap, replies, the relay through which other programs on this machine reach the panels,
// the cell state file and the operations on cells.
//
// Everything runs on the user-interface thread and nothing waits on it: the command gap is
// a timer and every reply arrives through its socket's notification (see PanelSequencer).
// An operation is busy from its start until its last command has finished, and a second
// operation is refused meanwhile; plain sends (raw commands, relay requests, protocol
// follow-ups) do not look at busy and go out between the operation's commands.

#include "drivers/panels/large_scr.h"
#include "drivers/panels/panel_sequencer.h"
#include "foundation/device/owed_answers.h"
#include "foundation/net/datagram_drain.h"
#include "foundation/services/large_control.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/busy_cursor.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QTimer;
class QUdpSocket;

namespace vx {

class EncryptIniFile;
class MonotonicClock;

class LargeRuntime final : public QObject, public LargeControl {
    Q_OBJECT
public:
    struct Options {
        // Date and time for power records and the cooling check (none: the clock).
        std::function<QDateTime()> now;
        // The links behind the wall controller and on local serial ports (none: the
        // process-wide device manager). send returns true when the bytes went out; read
        // takes what has arrived without waiting (nothing when nothing has). With
        // `deviceLineReplies` each read that brings something is a whole reply; without, a
        // reply is the bytes that keep coming, each within the reply time-out of the
        // previous one (none given with an own reader: line replies).
        std::function<bool(const QByteArray& bytes, ComType port)> deviceSend;
        std::function<std::optional<QByteArray>(ComType port)> deviceRead;
        std::function<bool(ComType port)> deviceLineReplies;
        // The clock of the command gap and the reply time-outs (none: the steady clock).
        const MonotonicClock* clock = nullptr;
        // Where the status readouts write "Screen_Data.txt" (none: the documents folder)
        // and how the file is shown (none: the desktop's handler).
        QString statusFolder;
        std::function<void(const QString& file)> openFile;
        // First relay port; the relay binds the first free one of 101 ports from here.
        int relayBasePort = 7788;
    };

    static constexpr int kDefaultReplyTimeoutMs = 2000;
    // The reply time-outs the link file may give; any other value gives the default.
    static constexpr int kMaxReplyTimeoutMs = 60000;
    // However a target is reached and whatever the link file says, its exchange ends by then.
    static constexpr int kTargetDeadlineMs = kMaxReplyTimeoutMs + 5000;
    static constexpr int kTcpReplyBufferSize = 10241;
    static constexpr int kDeviceReplyBufferSize = 16384;
    static constexpr int kPortCandidates = 101;
    // How often a device link is looked at while a reply is awaited.
    static constexpr int kDevicePollMs = 10;
    // The largest payload of a UDP datagram: replies and relayed commands up to it are read.
    static constexpr qint64 kMaxPanelDatagram = 65507;
    // How long a connect refused for the console's own connections to the peer waits, once
    // they closed, before it is made again.
    static constexpr int kRetryAfterClosingMs = 200;

    LargeRuntime(int wallIndex, int groupIndex);
    LargeRuntime(int wallIndex, int groupIndex, Options options);
    ~LargeRuntime() override;

    // --- LargeControl --------------------------------------------------------------------
    int kind() const override { return wallIndex_; }
    int group() const override { return groupIndex_; }
    int rows() const override { return rows_; }
    int cols() const override { return cols_; }
    bool isBusy() const override { return busy_; }
    const LargeScrProtocol* protocol() const override;
    bool hasLink() const override;
    void setMinOffTimeCheck(bool on) override { trackPowerState_ = on; }
    void setProgressHandler(std::function<void(int percent)> handler) override {
        onProgress_ = std::move(handler);
    }
    void setLateAnswerHandler(std::function<void(const QString& ids)> handler) override {
        onLateAnswer_ = std::move(handler);
    }

    void openCellFile() override;
    void setRows(int rows) override;
    void setCols(int cols) override;
    void setCellWidth(int width) override;
    void setCellHeight(int height) override;
    void updateProtocol() override;
    void freeProtocol() override;
    void updateConnection() override { updateConnectionOk(); }

    bool openScreen(const Rect& cells, bool wholeWallAllowed, CellCommandDone done = {}) override {
        return openClose(cells, wholeWallAllowed, true, std::move(done));
    }
    bool closeScreen(const Rect& cells, bool wholeWallAllowed, CellCommandDone done = {}) override {
        return openClose(cells, wholeWallAllowed, false, std::move(done));
    }
    bool switchLamp(const Rect& cells, int lampCode, bool wholeWallAllowed,
                    CellCommandDone done = {}) override;
    bool autoAdjust(const Rect& cells, bool wholeWallAllowed, CellCommandDone done = {}) override;
    bool autoColor(const Rect& cells, bool wholeWallAllowed, CellCommandDone done = {}) override;
    bool switchChannel(const Rect& cells, int channel, bool asOneRegion,
                       CellCommandDone done = {}) override;

    void enterChannelMode() override;
    void enterCtrlMode() override;
    void setChannelMode(bool on) override;
    bool isChannelMode() const override;

    LargeCellInfo readCellInfo(int row, int col) const override;
    void writeCellInfo(int row, int col, const LargeCellInfo& info) override;
    QString getChannelName(int channel) const override;
    void debugCells(const Rect& cells) override { readStatus(cells, false); }
    void logCells(const Rect& cells) override { readStatus(cells, true); }

    bool sendCmdList(const Rect& cells, bool wholeWall, const CmdList& commands,
                     std::function<void(bool sent)> sent = {}) override;
    int sendRaw(const Rect& cells, bool allCells, QByteArrayView bytes,
                std::function<void(bool sent)> sent = {}) override {
        std::function<void(const PanelSendResult&)> done;
        if (sent)
            done = [sent = std::move(sent)](const PanelSendResult& r) { sent(r.sent); };
        return sendBuffer(cells, allCells, bytes, false, std::move(done)) ? 1 : 0;
    }
    // A UDP link: one datagram's payload (65,507 bytes over IPv4).
    int sendLimit() const override;
    bool sendCmdLines(const QStringList& lines, std::function<void(bool sent)> sent = {}) override;

    bool canOpenClose() const override;
    bool canOpenCloseCell() const override;
    bool canChangeLamp() const override;
    bool canChangeLampCell() const override;
    bool canAutoAdjust() const override;
    bool canAutoAdjustCell() const override;
    bool canAutoColor() const override;
    bool canAutoColorCell() const override;
    bool canSwitchChannel() const override;
    bool hasPanelCtrl() const override;
    bool canLoadScene() const override;
    bool canSaveScene() const override;
    bool saveScene(int scene, std::function<void(bool sent)> sent = {}) override;
    bool loadScene(int scene, std::function<void(bool sent)> sent = {}) override;

    // --- Beyond the main window's view ---------------------------------------------------
    BaseLargeScr* protocolObject() const { return protocol_.get(); }
    LargeConfig* config() const { return getLargeConfig(wallIndex_, groupIndex_); }
    // (Re)creates the link; false when creating it failed (a UDP link that found no free
    // local port, for example).
    bool updateConnectionOk();
    // The one send path, a plain send: after the gap the command goes over the wall's link
    // and, with reply, its answer is awaited (the last one when it went to several
    // addresses); `done` gets the outcome. False when it could not be queued (no protocol,
    // too much waiting).
    bool sendBuffer(const Rect& cells, bool all, QByteArrayView data, bool wantReply,
                    std::function<void(const PanelSendResult&)> done = {});
    bool sendCmd(const Rect& cells, bool all, const QByteArray& cmd);

    // Nothing runs and nothing waits to be sent.
    bool isIdle() const { return sequencer_->idle(); }
    int cmdDelay() const;
    ComType devicePort() const;
    static int replyTimeoutMs();
    // The TCP connections the link holds: the last command's to each address, and those kept
    // for late answers.
    int tcpConnectionsHeld() const { return int(tcpClients_.size() + lateTcpClients_.size()); }
    // The local UDP port of the link (0 without one) and of the relay (0 without one).
    int udpLocalPort() const;
    int relayPort() const;
    void setReplyHandler(std::function<void()> handler) { onReply_ = std::move(handler); }
    QByteArray lastReply() const { return lastReply_; }
    void saveCellFile();
    QString cellIdText(int col, int row) const;
    bool isMergeChannel(int channel) const;
    bool isCoolingDown(const LargeCellInfo& info) const;
    // Sequencing of power commands: 1 cell by cell, 2 by rows, 3 by columns, 4 whole wall.
    int openCloseMode() const;

private:
    class ProtocolView;
    struct Exchange;
    struct TargetOutcome {
        bool sent = false;
        QByteArray reply;
        bool unconfirmed = false;  // went out, no answer in time (see PanelSendResult)
    };
    // The cells an operation left as they were: skipped (off or cooling down) and unanswered
    // (their commands did not go out or got no answer).
    struct CellFailures {
        QStringList skipped;
        QStringList unanswered;
        QStringList unconfirmed;  // went out, no answer in time: may still take effect
        QStringList sentOnly;     // went out to panels that never answer
    };
    using Failed = std::shared_ptr<CellFailures>;

    bool openClose(const Rect& cells, bool allowWhole, bool open, CellCommandDone done);
    bool adjust(const Rect& cells, bool allowWhole, bool color, CellCommandDone done);
    // The units that switch the cells of rect (all with row and col -1, else that cell).
    void addSwitchChannelUnits(std::vector<PanelUnit>& units, int row, int col, const Rect& rect,
                               bool record, bool progress, int channel, bool merge,
                               const Failed& failed);
    // `answered`: the panel answered the command (else it went out to a panel that never
    // answers, and the state recorded is only what was sent).
    void recordPower(int row, int col, bool open, bool answered);
    // Whether every command of the unit that sends something waits for its panel's answer
    // (a protocol with a transport of its own counts a command done only once answered).
    bool unitAnswered(const PanelUnit& unit) const;
    // The cell is off as far as the console knows: recorded off, and no command to switch it
    // on went out unanswered since (it may have taken effect).
    bool knownOff(int row, int col, const LargeCellInfo& info) const;
    // The unit of one command list as the protocol builds it for (cells, all); `done` gets
    // whether it was sent (a list with nothing to send spends its gaps and counts as sent
    // only for a wall that records commands instead of sending them).
    PanelUnit listUnit(const Rect& cells, bool all, const std::function<void(CmdList&)>& build,
                       std::function<void(bool ok)> done);
    PanelUnit commandsUnit(const Rect& cells, bool all, const CmdList& commands) const;
    // What a cell command sets, for late answers: a later command of the same kind to a cell
    // replaces an earlier one still owed.
    enum class CellAspect { Power, Channel };
    // The unit's cells r, when its commands end unconfirmed, are listed as such; when one of
    // them is answered later, `record` takes the new state of those cells no later command
    // of the same aspect was made for, and the late answer is told for them.
    void awaitLateAnswer(PanelUnit& unit, const Rect& r, const Failed& failed, CellAspect aspect,
                         std::function<void(int row, int col)> record);
    // Notes a command of `aspect` made for the cells of r; the number of this command.
    quint64 noteCellCommand(const Rect& r, CellAspect aspect);
    // A unit without commands that reports at its place in the order.
    static PanelUnit noteUnit(std::function<void()> note);
    // Runs the units as an operation: busy until the last one, then `finish`, the cell file
    // written when asked and `done` told.
    void runOperation(std::vector<PanelUnit> units, bool saveCells, const Failed& failed,
                      std::function<void()> finish, CellCommandDone done);
    void readStatus(const Rect& cells, bool log);
    void updateStatusLine(const QString& file, const QString& key, const QString& text);

    void beginBusy();
    void endBusy();
    void doProgress(int percent) {
        if (onProgress_)
            onProgress_(percent);
    }
    QDateTime now() const { return options_.now ? options_.now() : QDateTime::currentDateTime(); }

    // One command on the wall's link (the sequencer's starter), target by target.
    void startCommand(const PanelCommand& command, std::function<void(PanelSendResult)> done);
    void runTargets();
    // Starts serving the exchange's next target; its outcome when known at once.
    std::optional<TargetOutcome> beginTarget();
    void targetFinished(quint64 serial, const TargetOutcome& outcome);
    // Ends the running exchange at once (its link or protocol goes away).
    void abortExchange();
    QObject* targetContext();
    std::optional<TargetOutcome> beginUdp(const QString& address);
    std::optional<TargetOutcome> beginTcp(const QString& host, int port);
    std::optional<TargetOutcome> beginDevice();
    void pollDeviceReply(quint64 serial);
    // What the device link brought since it was last read (nothing: nothing came).
    std::optional<QByteArray> readDevice(ComType port);
    // Bytes on the device link while no command waits for them are the late answer of the
    // command left unanswered there that they name (the oldest when they name none; read
    // before a command goes out, and every kDevicePollMs between commands while one is
    // awaited).
    void takeLateDeviceAnswer();
    // A command that went out and got no answer in time is owed its answer on `record` (its
    // late answer told through `late`, see OwedAnswers).
    void oweLateAnswer(OwedAnswers& record, const QByteArray& cmd, qint64 untilMs,
                       std::function<void()> late);
    // An answer (naming `names`) came on `record`'s link: the owed command it settles is told;
    // false when it settles none.
    bool settleLateAnswer(OwedAnswers& record, const QByteArray& names);
    // An answer came while a command waits on the same link (`waited` its command): true when
    // it is no answer of that command (now): the owed one of the panel it names (told),
    // another panel's, or one that names no panel while commands are owed there, held until
    // the next answer shows whose it is (the answers come in order: the last of them is the
    // waiting command's own, the ones before it owed).
    bool answerOfAnother(OwedAnswers& record, const QByteArray& answer, const QByteArray& waited);
    // The target's wait ended with an answer held: its own, and what was owed of the link
    // before it and names no panel was lost.
    void heldAnswerIsOwn(OwedAnswers& record);
    // Connects the target's socket, ending the target when that takes longer than the reply
    // time-out.
    void connectTcp(quint64 serial, QTcpSocket* socket, const QString& host, int port);
    // A connect refused while the console's own connections to that peer stood (kept for late
    // answers, or the previous command's just let go), as by a box that takes one connection
    // at a time: the kept ones are closed and the command is sent once more after
    // kRetryAfterClosingMs, waiting meanwhile; never after its target is over. False when
    // there is nothing to try again (the refusal stands).
    bool retryRefusedTcp(quint64 serial, QTcpSocket* socket, const QString& host, int port,
                         bool letGoPrevious);
    void finishTcpReply(quint64 serial);
    // Keeps the connection of a command written and left unanswered for its late answer:
    // `late` is told when the panel answers on it (within kMaxReplyTimeoutMs).
    void awaitLateTcpAnswer(QTcpSocket* socket, std::function<void()> late);
    void releaseLateTcpClient(QTcpSocket* socket);
    void closeTcpClients();
    // Disconnects the link's sockets, so tearing them down reports nothing.
    void disconnectLinks();
    void onUdpDatagram(const QNetworkDatagram& d);
    void onRelayDatagram(const QNetworkDatagram& d);
    void createRelay();
    bool relaySenderAllowed(const QHostAddress& sender) const;

    int wallIndex_;
    int groupIndex_;
    Options options_;
    int rows_ = 0;
    int cols_ = 0;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    bool busy_ = false;
    BusyCursor busyCursor_{Qt::WaitCursor};  // shown while busy_
    bool trackPowerState_ = false;
    const MonotonicClock* clock_;
    std::function<void(int)> onProgress_;
    std::function<void(const QString&)> onLateAnswer_;
    std::function<void()> onReply_;
    QByteArray lastReply_;
    QString expectedReplyHost_;  // the address the command awaiting its reply went to
    // The answers the wall's links owe (see OwedAnswers): commands that went out over UDP and
    // got no answer in time, per address they went to (a datagram from there settles the
    // command it names, the oldest when it names none), and those that went out on a device
    // link (a serial port, the controller's loop-out), each awaited until its deadline. A
    // command's late answer is told through its callback (at most kMaxLateAnswers of them per
    // link; the link set up again owes nothing).
    static constexpr size_t kMaxLateAnswers = 64;
    static constexpr qint64 kOwedForMs = 10 * 60 * 1000;
    std::map<QString, OwedAnswers> udpOwed_;
    OwedAnswers deviceOwed_{kMaxLateAnswers};
    std::map<quint64, std::function<void()>> lateCalls_;  // by the owed command's tag
    quint64 lateTags_ = 0;
    QTimer* lateDevicePoll_ = nullptr;
    // Cells whose power command went out unanswered, with the state it asked for, until the
    // panel's answer (or a later power command answered) records their state.
    std::map<std::pair<int, int>, bool> powerOwed_;
    // The number of the last command of each aspect made for each cell (row, column).
    std::map<std::tuple<int, int, int>, quint64> cellCommands_;
    quint64 cellCommandCount_ = 0;
    std::unique_ptr<BaseLargeScr> protocol_;
    std::unique_ptr<ProtocolView> view_;
    std::unique_ptr<EncryptIniFile> cellFile_;
    std::unique_ptr<QUdpSocket> udp_;
    bool tcpLink_ = false;
    std::vector<std::unique_ptr<QTcpSocket>> tcpClients_;
    // Connections whose command was written and left unanswered, oldest first (at most
    // kMaxLateAnswers kept): a send to the same panel opens a new one beside them (and
    // closes them when the panel refuses it, see retryRefusedTcp).
    std::deque<std::unique_ptr<QTcpSocket>> lateTcpClients_;
    std::unique_ptr<QUdpSocket> relay_;
    QStringList relayAllowList_;
    DatagramDrain udpDrain_;    // reads udp_
    DatagramDrain relayDrain_;  // reads relay_
    std::unique_ptr<Exchange> exchange_;  // the command on the link
    quint64 targetSerial_ = 0;
    std::unique_ptr<PanelSequencer> sequencer_;
};

// Installs the display-wall runtime as the factory of every wall's LargeControl, and the
// panel protocol registry as the one the foundation lists.
void installLargeRuntimeFactory();

}  // namespace vx
