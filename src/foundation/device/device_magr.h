#pragma once
// The device manager: the one path by which the console talks to the wall controller and to
// the devices on its links (matrix switchers, display walls behind the controller, the
// joystick port, the power sequencer). It owns the links, the controller's send queue (a
// state machine ticked every 10 ms and whenever a frame was queued or a reply came) and the
// request-reply exchanges that the read commands use.
//
// Everything runs on the user-interface thread. Every wait of the device layer is a pending
// exchange (see whenReady): a rule that recognises what it waits for, a deadline and a
// completion that runs later on this thread; pending exchanges are looked at, in the order
// they were made, whenever link data arrives and on every queue tick. A read sequence of the
// command families run through DeviceJobs (the settings dialogs' reads) runs on a worker whose
// channel turns each blocking call into such an exchange and waits on the worker, so the
// window's thread does not wait for it. While an exchange owns the link (exclusive), the
// queue does not send, and a second exchange asking for the link waits for it within its own
// time-out.
//
// The blocking calls left (those of ControllerChannel: waitIdle, delay, beginExclusive,
// readControllerLine, waitReplyOf) are for the command families' sequences on a worker, whose
// channel (DeviceJobs) turns each into the queued exchange of the same name ending in Later.
// Made on this object's own thread, such a call does not wait: it is answered at once (as a
// time-out answers) unless its exchange ended at once, with the warning "answered as failed
// without waiting"; ownerThreadWaits() counts such calls so tests can show a path never
// makes them.
//
// Controller lines are kept for reading only while something waits for them (a queued frame
// in flight, an exclusive exchange, a blocking read, or a reader that said it expects
// replies); every other line is dropped as it arrives, so a peer that floods the link
// leaves nothing behind. The lines kept are bounded in count and in bytes.
//
// The command families (window and wall layout, controller queries, scenes, input
// parameters, codec pass-through) are separate classes working through ControllerChannel.

#include "foundation/device/card_info.h"
#include "foundation/device/controller_answers.h"
#include "foundation/device/controller_channel.h"
#include "foundation/device/controller_net_link.h"
#include "foundation/device/late_switch_answers.h"
#include "foundation/device/link_settings.h"
#include "foundation/device/reply_lines.h"
#include "foundation/device/send_queue.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/services/matrix_driver.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace vx {

class BaseMatrix;
class CmdList;
class ComObject;
class ComPortPool;
class DeviceJobs;
class DeviceNetLinks;
class MonotonicClock;

class DeviceMagr : public QObject, public ControllerChannel, private SendQueueLink {
    Q_OBJECT
public:
    static constexpr int kQueueTickMs = 10;
    static constexpr int kPollTickMs = 500;
    // Controller lines kept for reading at most, and their bytes (see ReplyLines).
    static constexpr int kReplyListCapacity = 1024;
    static constexpr qsizetype kReplyListBytes = 1024 * 1024;

    struct Options {
        std::shared_ptr<LinkSettingsSource> settings;  // none: built-in defaults
        const MonotonicClock* clock = nullptr;         // none: the steady clock
        int deviceSocketBasePort = 5001;               // 0: any free port
        ControllerNetLink::Options net;
        bool devMode = false;
    };

    explicit DeviceMagr(Options options);
    ~DeviceMagr() override;

    // --- State ---------------------------------------------------------------------------
    void setSettings(std::shared_ptr<LinkSettingsSource> settings);
    const LinkSettingsSource& settings() const { return *settings_; }
    void setActive(bool value) { active_ = value; }
    bool active() const { return active_; }
    void setConnected(bool value) { connected_ = value; }
    bool connected() const { return connected_; }
    // Offline: the queue stops waiting for replies. Demo: controller frames are not written
    // but count as sent, and the queue reports no progress. Both are cleared at every connection by the caller.
    void setOfflineMode(bool value) { offline_ = value; }
    bool offlineMode() const override { return offline_; }
    void setDemoChosen(bool value) { demo_ = value; }
    bool demoChosen() const { return demo_; }
    void setCommandsEnabled(bool value) { commandsEnabled_ = value; }
    bool commandsEnabled() const override { return commandsEnabled_; }
    bool isDevMode() const override { return devMode_; }
    bool isBrenholt() const override;
    bool isChannelVersion() const override;
    QString lastTarget() const { return lastTarget_; }
    // The wall controller's link as log records name it: "COM" on a serial port, its address
    // on the network (whatever other ports were opened since), "unkown" before any connection.
    QString controllerLinkName() const;
    void setBroadcastTarget(const QString& target) { broadcastTarget_ = target; }
    QString broadcastTarget() const { return broadcastTarget_; }
    int sendPause() const { return sendPause_; }
    CardInfo cardInfo() const { return cardInfo_; }
    // Ticks without traffic on the controller's TCP link; the main window counts them up,
    // every send on that link sets the count back to 0.
    int tcpIdleTicks() const { return tcpIdleTicks_; }
    void setTcpIdleTicks(int ticks) { tcpIdleTicks_ = ticks; }
    QByteArrayList& standbyExclusions();
    const MonotonicClock& clock() const { return *clock_; }

    // --- Queue ---------------------------------------------------------------------------
    int queueCommand(const QByteArray& frame, int timeoutMs) override;
    int queueQuery(const QByteArray& frame, int timeoutMs) override;
    std::optional<quint64> enqueue(const QByteArray& frame, int timeoutMs,
                                   int maxSends = SendQueue::kDefaultSends);
    bool isBusy() const override;
    bool exclusive() const { return exclusive_; }
    const SendQueue& queue() const { return queue_; }
    // Runs one queue step now (the timer does it every 10 ms).
    void queueTimer();
    // Logs out matrix switchers idle for more than 5 s (the timer does it every 500 ms).
    void pollTimer();

    // --- Waits and the exclusive link ----------------------------------------------------
    // The waiting members of the channel (delay, waitIdle, beginExclusive while the link is
    // busy, readControllerLine, waitReplyOf) are for sequences on a worker (DeviceJobs), whose
    // channel carries them out here through the *Later forms below. Called on this object's
    // own thread, a wait is answered at once as failed, with a warning (ownerThreadWaits).
    void delay(int ms) override;
    bool waitIdle(int timeoutMs) override;
    bool beginExclusive(bool showHourglass, int timeoutMs) override;
    void endExclusive() override;
    // Drops every reply that has arrived, reading what the links hold now without turning
    // the event loop.
    void flushReplies();
    // A reader that polls for device replies (without a blocking read) keeps the controller
    // lines that arrive within the next `ms` milliseconds.
    void expectReplies(int ms);
    // Something waits for controller lines now.
    bool awaitingReplies() const;
    // Waits for the reply to a command word; "OK", "ERR", the collected data lines, or empty
    // on time-out.
    QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) override;
    void reportProgress(int percent) override { Q_EMIT progress(percent); }
    const MonotonicClock& linkClock() const override { return *clock_; }
    // A command went unanswered (a queued frame that timed out does so by itself): the next
    // line the controller sends is told once by controllerAnsweredAgain.
    void commandUnanswered() override;
    // A command went unanswered and the controller has said nothing since.
    bool owesAnswer() const { return owesAnswer_; }

    // --- Asynchronous exchanges ----------------------------------------------------------
    // Waits for `ready` to hold, looked at on this thread whenever link data arrives and on
    // every queue tick, in the order the waits were made; at the latest at `deadlineMs`
    // (clock time). `done` gets whether `ready` held and never runs inside this call. An
    // exchange that takes the link does so inside its `done`, before later waits are looked
    // at, so the link goes to the waits in order. The id serves cancelWait.
    quint64 whenReady(std::function<bool()> ready, qint64 deadlineMs,
                      std::function<void(bool)> done);
    // The wait ends without its completion.
    void cancelWait(quint64 id);
    // Waits made while `tag` is set (and the waits their completions make) carry it;
    // cancelWaitsTagged ends them all without their completions (a worker's exchange whose
    // sequence was stopped).
    template <typename F>
    void withWaitTag(quint64 tag, F&& f) {
        const quint64 was = std::exchange(waitTag_, tag);
        f();
        waitTag_ = was;
    }
    void cancelWaitsTagged(quint64 tag);
    int pendingWaits() const { return int(waits_.size()); }
    using ReplyDone = std::function<void(std::optional<QByteArray>)>;
    // A read's outcome that also tells a read that could not wait (see LineRead).
    using LineDone = std::function<void(LineRead)>;
    void delayLater(int ms, std::function<void()> done);
    // `timeoutMs` 0: no deadline.
    void waitIdleLater(int timeoutMs, std::function<void(bool idle)> done);
    // Takes the link once it is idle (within the time-out); `done(false)` when it did not.
    void beginExclusiveLater(bool showHourglass, int timeoutMs, std::function<void(bool)> done);
    // One reply from one device (for the controller the text between "<" and ">"; lines
    // that hold no frame are skipped), or nothing on time-out.
    void readReplyLater(int timeoutMs, bool forceNetwork, ComType device, ReplyDone done) {
        readReplyAtLater(timeoutMs, forceNetwork, toIndex(device), std::move(done));
    }
    // One controller line so; nothing at once, said so, when the read could not wait (the
    // link is not active or its port is gone, developer mode on the network).
    void readControllerLineLater(int timeoutMs, bool forceNetwork, LineDone done) {
        readLineAtLater(timeoutMs, forceNetwork, kCtrlDevice, std::move(done));
    }
    // sendToController, and the only way to send a broadcast: the pauses a broadcast takes
    // between its datagrams are timers, not waits; every other send completes before this
    // returns.
    void sendToControllerLater(const QByteArray& frame, bool forceNetwork, bool broadcast,
                               std::function<void(bool)> done);
    // What a device command came to when it went out but a device on a link of its own (a
    // matrix switcher, the power sequencer) that answered its commands before, on the link it
    // has now, left it unanswered: it may have taken effect or may still do so (a stopped
    // program), or the device is gone.
    static constexpr int kDeviceUnanswered = -2;
    // A matrix answered a switch's command in time with a refusal: the switch was not made.
    static constexpr int kDeviceRefused = -3;
    // Under the exclusive link (a device on a network link of its own takes none of the
    // controller's): a matrix switcher that needs it is logged in, the bytes are sent, then
    // the device's reply is read. `done(0 when sent, the reply)`; -1 when it did
    // not go out, kDeviceUnanswered when a device that answers its commands did not.
    void sendDeviceCommandLater(const QByteArray& bytes, ComType device,
                                std::function<void(int, QByteArray)> done);
    // Asks the controller for its id under the exclusive link: `done(true)` for any answer
    // within a second, or when the link is busy and (over TCP) its connection stands and the
    // controller said something since the last probe, so it is alive; false otherwise: a TCP
    // link that cannot be taken because its connection is gone, or whose controller takes
    // bytes but answers none (stopped, hung), is not alive.
    void probeLinkLater(std::function<void(bool alive)> done);
    // Device commands later, logging a matrix switcher in first when it needs it (see
    // device_magr_matrix_later.cpp). Such sequences run one after another in the order they
    // were asked for, whoever asked; each command is what sendDeviceCommandLater does (the
    // exclusive link, the log-in, the frame, the device's answer). Once
    // `receiver` is gone a sequence sends nothing more and its completion does not run.
    // `done(outcome, every command sent and answered as expected)`: the outcome is -1 when
    // one did not go out, else kDeviceUnanswered when one was left unanswered, else 0; no
    // commands: done(-1, false).
    void sendDeviceCommandsLater(const QByteArrayList& frames, ComType device, QObject* receiver,
                                 std::function<void(int last, bool allSent)> done);
    // What a sequence's frames left unanswered: how many, and the TCP connections kept for
    // their late answers.
    struct FramesUnanswered {
        int count = 0;
        std::vector<quint64> connections;
    };
    // The commands of matrix switches as such a sequence; `routes` are what they make (the
    // inputs as the operator numbers them). Left unanswered by a matrix on a link of its own
    // (UDP, TCP, a serial port), they settle when its answer comes later:
    // matrixSwitchAnsweredLate tells each route, and matrixSwitch each one made.
    void sendSwitchCommandsLater(const QByteArrayList& frames, ComType device,
                                 std::vector<std::pair<int, int>> routes, QObject* receiver,
                                 std::function<void(int last, bool allSent)> done);
    // One frame for a device's link as such a sequence, without waiting for an answer: a
    // matrix switcher that needs a log-in and is not logged in is logged in first (under the
    // exclusive link, each log-in frame awaiting the device's answer), then the frame goes
    // out as sendToDevice sends it. Once `receiver` is gone nothing goes out and `done` does
    // not run.
    enum class FrameSend { Sent, LinkBusy, NotLoggedIn, NotWritten };
    void sendAfterLogInLater(const QByteArray& frame, ComType device, QObject* receiver,
                             std::function<void(FrameSend)> done);
    // What the operator is told of an outcome (empty for Sent).
    static QString frameSendText(FrameSend outcome);
    // A line of hexadecimal text as the bytes it names, as such a sequence of one command.
    void sendHexToDeviceLater(QByteArrayView hexText, ComType device, QObject* receiver,
                              std::function<void(int result)> done);
    // Switches a matrix route through the matrix kind's driver (the input raised by the link's
    // first input port): false, with lastMatrixError set and `done` never run, when nothing
    // goes out (no driver, the driver refused the route); else the commands go out as such a
    // sequence, matrixSwitch is told once they all went out and `done(outcome)` runs (as
    // sendDeviceCommandsLater's: -1 when one could not go out, a TCP link without a
    // connection too; kDeviceUnanswered when a matrix that answers left one unanswered;
    // kDeviceRefused when it refused one in its answer, and matrixSwitch is not told).
    bool switchMatrixLater(ComType matrix, quint8 signalKind, MatrixRoute route, QObject* receiver,
                           std::function<void(int result)> done);
    // The console's own worker for controller read sequences (see DeviceJobs): sequences run
    // one after another over a channel whose exchanges this object carries out. Made on first
    // use; a window that must cancel its reads when it closes keeps a DeviceJobs of its own.
    DeviceJobs& jobs();
    // Blocking calls made on this object's own thread since the start (each is answered as
    // failed unless it ended at once: that thread never waits). Paths moved to workers and
    // completions leave it unchanged. ownerThreadWaitsInProcess counts those of every device
    // manager of the process.
    int ownerThreadWaits() const { return ownerThreadWaits_; }
    static int ownerThreadWaitsInProcess();

    // --- Links ---------------------------------------------------------------------------
    // Opens the controller's network link to `host` (in hot standby to the controller in
    // service instead).
    bool connectNet(int localPort, int remotePort, int forwardPort, const QString& host,
                    bool useTcp);
    bool openComPorts(QString* message);
    // What the operator is told of a serial port that went away, by the devices on it (the
    // controller's, a matrix's, the joystick's, the power sequencer's or a display wall's port).
    static QString lostPortText(const QString& portName, quint32 devices);
    // The texts of the power sequencer's and the joystick's own ports (registered on first use).
    static std::span<const RegisteredText> devicePortTexts();
    // Writes one frame to a device's link. False when sending is off or nothing was written.
    // `secret`, when given, is masked in what the monitor records.
    bool sendRaw(const QByteArray& frame, ComType device, bool forceNetwork = false,
                 bool broadcast = false, QByteArrayView secret = {}) {
        return sendRawAt(frame, toIndex(device), forceNetwork, broadcast, secret);
    }
    // sendRaw, never waiting: to a matrix switcher that needs a log-in only while it is
    // logged in (false otherwise, nothing sent; sendAfterLogInLater logs it in first).
    bool send(const QByteArray& frame, ComType device, bool forceNetwork = false,
              bool broadcast = false) {
        return sendAt(frame, toIndex(device), forceNetwork, broadcast);
    }
    // What has arrived from the device, never waiting: one controller line for a device
    // behind a networked controller, the bytes its serial ports hold, what its own network
    // link brought; nothing when nothing has.
    std::optional<QByteArray> takeRawReply(ComType device);
    // 0 when sent, -1 when not. After a frame on a serial link the link needs a pause: the
    // queue holds its frames for it, and the caller, told the pause in `pauseMs`, spaces its
    // own next frame by it. Never waits.
    int sendToDeviceNoWait(const QByteArray& bytes, ComType device, int* pauseMs);
    int sendToDevice(const QByteArray& bytes, ComType device) {
        return sendToDeviceNoWait(bytes, device, nullptr);
    }
    // The pause the link of a device needs after a frame (0: none).
    int pauseAfterSendMs(ComType device) const { return pauseAfterSendMsAt(toIndex(device)); }
    // Replies of the device are read as controller lines (one line, one reply) rather than
    // as bytes from a serial port.
    bool readsNetworkReplies(ComType device) const;
    // Why the last matrix switch sent nothing (no driver, the driver refused the route);
    // empty after a switch that was sent.
    QString lastMatrixError() const { return lastMatrixError_; }
    void clearComBuffers(quint32 deviceMask);

    // ControllerChannel: the controller's side of send and read. A broadcast is refused here
    // (false, nothing sent): its pauses would be waits; sendToControllerLater sends it.
    bool sendToController(const QByteArray& frame, bool forceNetwork = false,
                          bool broadcast = false) override {
        return sendAt(frame, kCtrlDevice, forceNetwork, broadcast);
    }
    LineRead readLine(int timeoutMs, bool forceNetwork = false) override {
        return readReplyAt(timeoutMs, forceNetwork, kCtrlDevice);
    }

    // For tests and the monitor: the pieces beneath.
    ComPortPool& comPorts() { return *comPorts_; }
    ControllerNetLink& controllerNet() { return *net_; }
    DeviceNetLinks& deviceNet() { return *deviceNet_; }
    int replyListSize() const { return replyLines_.size(); }
    qsizetype replyListBytes() const { return replyLines_.bytes(); }
    // Controller lines dropped because nothing waited for them, since the start.
    int unclaimedLines() const { return unclaimedLines_; }
    // The answers the controller's stream owes (see ControllerAnswers).
    const ControllerAnswers& controllerAnswers() const { return ctrlAnswers_; }

Q_SIGNALS:
    void progress(int percent);
    void cardInfoReceived(const vx::CardInfo& info);
    void matrixSwitch(int matrix, int input, int output);
    // A matrix answered a switch it had left unanswered (it was stopped and goes on), on any
    // link of its own: `made` when it took it (matrixSwitch tells it too), else it refused.
    void matrixSwitchAnsweredLate(int matrix, int input, int output, bool made);
    void inputSignal(const QByteArray& states);
    void inputStatus(int count, const QByteArray& states);
    void timeout(const QString& keyword, int unused);
    void frameFinished(const vx::QueuedFrameResult& result);
    // The controller's TCP connection was lost and stands again (the controller may have
    // restarted: what it shows may have changed).
    void controllerLinkRestored();
    // The controller said something again after a command of it went unanswered (see
    // commandUnanswered): what it shows may differ from what the console thinks. Told once
    // per silence, on a later turn of the event loop.
    void controllerAnsweredAgain();
    // A line of an answer the controller owed (its command went unanswered: the controller was
    // stopped or slow) came and was taken out of the stream (`text`, between "<" and ">"): no
    // reader takes it as a reply, but whoever asked may still use what it tells.
    void controllerAnswerLate(const QByteArray& text);
    // A serial port went away (`text` tells the operator which and what to do; `portName` is
    // the port as it names it); told once until it was opened again. What could not be sent
    // meanwhile ends as dropped.
    void serialPortLost(const QString& text, const QString& portName);
    // Internal wake-up of waits: controller lines or serial bytes arrived.
    void linkDataArrived();

private:
    // The operations above by device index (0..21).
    bool sendRawAt(const QByteArray& frame, int device, bool forceNetwork, bool broadcast,
                   QByteArrayView secret = {});
    bool sendAt(const QByteArray& frame, int device, bool forceNetwork = false,
                bool broadcast = false);
    NetSendRequest netRequest(const QByteArray& frame, const QByteArray& monitorData, int device,
                              bool viaCtrl, bool broadcast, const CtlSet& ctl) const;
    LineRead readReplyAt(int timeoutMs, bool forceNetwork, int device);
    int pauseAfterSendMsAt(int device) const;
    // A matrix or the power sequencer: a device with a link entry of its own.
    bool hasLinkOfItsOwn(int device) const;
    // Such a device linked by a serial port of its own.
    bool hasOwnSerialPort(int device) const;
    // Such a device linked by UDP or TCP of its own: it answers there.
    bool hasOwnNetworkLink(int device) const;
    bool readsNetworkRepliesAt(int device) const;

    // SendQueueLink
    bool sendFrame(const QByteArray& frame) override;
    std::optional<QByteArray> takeReply() override;
    int replyAllowanceMs() const override;
    bool stillSending() const override;
    bool resendReaches() const override;
    bool controllerOnTcp() const;

    void kickQueue();
    // Runs `start` (an asynchronous exchange given its completion) for a waiting member
    // called on this object's own thread: the outcome when it ended at once, else `failed`.
    template <typename T>
    T blockOn(const std::function<void(std::function<void(T)>)>& start, T failed);
    void checkWaits();
    void kickWaits();
    void readReplyAtLater(int timeoutMs, bool forceNetwork, int device, ReplyDone done);
    void readLineAtLater(int timeoutMs, bool forceNetwork, int device, LineDone done);
    void readNetworkReplyLater(int timeoutMs, int device, LineDone done);
    void readNetworkReplyAfterLookup(int timeoutMs, int device, LineDone done);
    void readNetworkReplyUntil(qint64 deadline, int device, bool withoutWaiting, LineDone done);
    // The longest a reply's time-out waits for its frame's host name to be looked up.
    static constexpr int kLookupWaitMs = 30000;
    // The first kept line (for the controller the first that holds a frame, as its text;
    // the lines before it are dropped), or nothing.
    std::optional<QByteArray> takeNetworkReplyNow(int device);
    void readDeviceNetReplyLater(int timeoutMs, int device, LineDone done);
    void readDeviceNetReplyUntil(qint64 deadline, int device, bool withoutWaiting, LineDone done);
    void readSerialReplyLater(int timeoutMs, int device, LineDone done);
    void readSerialPortLater(std::shared_ptr<QList<QPointer<ComObject>>> ports, qsizetype i,
                             int timeoutMs, int device, LineDone done,
                             bool leftAlready = false);
    // Waits for the first bytes on port i until `deadline`, then reads on (or the next port).
    void readSerialPortFromLater(std::shared_ptr<QList<QPointer<ComObject>>> ports, qsizetype i,
                                 int timeoutMs, int device, qint64 deadline, LineDone done);
    // Collects a controller frame on the port; bytes that never close one end the read at
    // `giveUpAt`.
    void readSerialFrameLater(QPointer<ComObject> port, LineDone done, qint64 giveUpAt);
    void readSerialRawLater(QPointer<ComObject> port, int timeoutMs, int device,
                            std::shared_ptr<QByteArray> reply, LineDone done);
    void probeReadLater(qint64 start, std::function<void(bool)> done);
    void onControllerLines(const QByteArrayList& lines, const QString& peer, bool forwarded);
    // A controller frame (its text) a reader takes or that is dropped unread: true when it
    // answers a command the controller owes an answer to, or is held until the next answer
    // shows whose it is (see ControllerAnswers); nobody may take it as a reply now.
    bool owedControllerAnswer(QByteArrayView text);
    // A held answer that proved the running exchange's own reply goes back to its reader.
    void releaseHeldAnswer();
    // The next reply released so (its text), if any.
    std::optional<QByteArray> takeReleasedLine();
    // Drops the kept controller lines, each answering what it owes first.
    void dropKeptLines();
    // Drops the complete frames the controller's serial port holds, each answering what it
    // owes first.
    void dropControllerPortFrames();
    // The next frame on the controller's serial port that is no owed answer.
    std::optional<QByteArray> takeControllerPortFrame(ComObject& port);
    // An exchange of the controller's link begins or ends (see ControllerAnswers).
    enum class CtrlExchange { None, Queue, Exclusive };
    void ctrlExchangeBegins(CtrlExchange kind);
    void ctrlExchangeEnds(CtrlExchange kind);
    // A line from the controller's forward port: the answer of a matrix behind it that owes
    // switch answers is taken here (true), late or ahead of the reply its read waits for.
    bool takeForwardedAnswer(const QByteArray& line, const QString& peer);
    // Whether the answers of a matrix behind the controller come told apart from the
    // controller's own (its forward port on the network), so they can be matched to its switches.
    bool forwardedAnswersApart(int device) const;
    // The controller said something (a line or a serial frame).
    void controllerHeard();
    bool handleCardReport(const QByteArray& line);
    bool sendSerial(const QByteArray& frame, const QByteArray& monitorData, int device,
                    bool viaCtrl);
    bool controllerOnSerial() const;
    int deviceReplyWaitMs(int device) const;
    // Matrix switchers that need a log-in (see device_magr_matrix.cpp): false, with nothing
    // sent, for one that is not logged in; the activity time of one that is is renewed.
    bool matrixLoggedIn(int device);
    // The same later (device_magr_matrix_later.cpp).
    void logInMatrixLater(int device, std::function<void(bool)> done);
    // Sends the frames from `index` on, each followed by the device's answer. `secret` is the
    // password the frames carry (the log-in's; none for others), masked where it shows in
    // what the monitor records: a frame without a password is recorded as it is.
    void sendMatrixSequenceLater(int device, std::shared_ptr<const CmdList> commands, int index,
                                 QByteArray secret,
                                 std::function<void(bool answered, QByteArray lastReply)> done);
    // `keepUnanswered`: a frame left unanswered on a TCP connection of its own keeps that
    // connection for its late answer, and `done` is given its number (else 0).
    void sendDeviceCommandAtLater(const QByteArray& bytes, int device, bool keepUnanswered,
                                  std::function<void(int, QByteArray, quint64)> done);
    void sendDeviceFramesLater(const QByteArrayList& frames, ComType device, QObject* receiver,
                               bool keepUnanswered,
                               std::function<void(int, bool, FramesUnanswered)> done);
    // The connection a frame to the device just went on when its TCP link makes one for each
    // frame (no long connection); else 0: the link is one stream.
    quint64 ownTcpConnectionOfFrame(int device) const;
    bool framesOnOwnConnections(int device) const;
    // The TCP stream a device's frames travel on: its own TCP link, or the controller's TCP
    // link (the controller's own client, or the forward client for the devices behind it);
    // none for the other links.
    enum class FrameStream { None, OwnTcp, ControllerTcp, ForwardTcp };
    FrameStream frameStreamOf(int device) const;
    // Frames of that stream dropped so far because no connection could be made (0 for none).
    quint64 frameDrops(int device) const;
    // A frame just handed to a TCP stream (frameStreamOf) waits for its connection:
    // `done(sent)` runs once it went out (true) or was dropped because no connection could
    // be made (false: the stream's drops grew past `dropsBefore`, counted by frameDrops
    // before the send). Other links are done at once, true.
    void deviceFrameSettledLater(int device, quint64 dropsBefore, std::function<void(bool)> done);
    // Takes note of a matrix device's reply (or of its absence): the outcome of a command
    // that went out, 0 or kDeviceUnanswered.
    int replyOutcome(int device, bool answered);
    // Bytes from the device that came while no read of its reply ran: collected as late
    // answers to its switches, judged once the line is quiet (see LateSwitchAnswers).
    void takeLateAnswer(int device, const QByteArray& bytes, quint64 connection = 0);
    void judgeLateAnswersWhenQuiet(int device);
    // Tells the switches settled, and closes the kept connections no switch waits on.
    void tellLateSettled(int device, const std::vector<LateSwitchAnswers::Settled>& settled);
    // Bytes a read of a matrix's reply received on the link's one stream: the answers its
    // switches still wait for come first and are told as settled; what follows is the reply
    // (nothing when nothing does).
    std::optional<QByteArray> afterOwedAnswers(int device, const QByteArray& bytes);
    // The late bytes waiting on the serial ports of matrices that owe switch answers.
    void takeLateSerialAnswers();
    // Runs `body` once the device sequences asked for before it have finished; `body` calls
    // the function it is given when it has.
    void runDeviceSequence(std::function<void(std::function<void()> finished)> body);
    int matrixReplyTimeout(int device) const;
    BaseMatrix* loginDriver(int device) const;
    QString kindText(const QString& arrow, int device) const;

    std::shared_ptr<LinkSettingsSource> settings_;
    const MonotonicClock* clock_;
    bool devMode_ = false;

    bool active_ = false;
    bool connected_ = false;
    bool offline_ = false;
    bool demo_ = false;
    bool commandsEnabled_ = true;
    bool exclusive_ = false;
    bool hourglass_ = false;
    bool kickPending_ = false;
    int sendPause_ = 10;
    int tcpIdleTicks_ = 0;
    quint64 controllerLinesHeard_ = 0;  // lines from the controller's network link
    quint64 linesHeardAtProbe_ = 0;     // ... when the link was last probed
    bool owesAnswer_ = false;           // see commandUnanswered
    std::set<quint64> queries_;         // queued status queries (queueQuery) not finished yet
    bool batchFailed_ = false;          // a frame of the queue's batch timed out or was dropped
    // The TCP connection (see ControllerNetLink::controllerTcpConnections) the queue's frame
    // was last written on; -1 when it waited for one.
    int frameConnection_ = -1;
    QString lastTarget_ = QStringLiteral("unkown");
    QString controllerHost_;  // the address the controller was last connected at
    QString broadcastTarget_;
    QString lastMatrixError_;
    // Per device on a link of its own (a matrix, the power sequencer), the link settings on
    // which it last answered a command: a device that answers there is expected to answer
    // every command it is sent there.
    std::array<std::optional<MatrixSet>, kDeviceCount> answeredOn_;
    // Switches left unanswered on a matrix's own link, and the answers that come for them.
    LateSwitchAnswers lateSwitches_;
    std::array<bool, kDeviceCount> lateJudgeSet_{};  // a judgement of late answers is timed
    CardInfo cardInfo_;

    ComPortPool* comPorts_;      // child
    ControllerNetLink* net_;     // child
    DeviceNetLinks* deviceNet_;  // child
    ReplyLines replyLines_{kReplyListCapacity, kReplyListBytes};
    // The answers the controller's stream owes, and the exchange running on it.
    ControllerAnswers ctrlAnswers_;
    CtrlExchange ctrlExchange_ = CtrlExchange::None;
    std::deque<QByteArray> releasedLines_;  // replies given back by releaseHeldAnswer
    bool queueSending_ = false;  // the queue writes its frame now
    int unclaimedLines_ = 0;
    int waitDepth_ = 0;            // blocking waits running
    struct PendingWait {
        quint64 id = 0;
        std::function<bool()> ready;
        qint64 deadline = 0;
        std::function<void(bool)> done;
        bool ended = false;
        quint64 tag = 0;
    };
    std::vector<std::shared_ptr<PendingWait>> waits_;
    quint64 nextWaitId_ = 1;
    quint64 waitTag_ = 0;
    bool waitsKickPending_ = false;
    int ownerThreadWaits_ = 0;
    // Wait tags of blocking calls on this thread (kept apart from the workers' tags).
    quint64 nextBlockTag_ = quint64(1) << 62;
    std::unique_ptr<DeviceJobs> jobs_;  // see jobs(); ended first in the destructor
    // Device sequences waiting for the running one (see runDeviceSequence).
    std::deque<std::function<void(std::function<void()>)>> deviceSequences_;
    bool deviceSequenceRunning_ = false;
    qint64 expectRepliesUntil_ = 0;  // see expectReplies
    qint64 queueHeldUntil_ = 0;      // the pause after a frame sent without waiting
    // The pause after such a frame still leaving a serial port: it starts once the bytes left.
    int pauseAfterWrite_ = 0;
    SendQueue queue_;
    QTimer queueTicker_;
    QTimer pollTicker_;
};

// The process-wide device manager, created on first use (sending off until setActive).
DeviceMagr& getDeviceMagr();
// Replaces the process-wide device manager with a fresh one (tests).
DeviceMagr& resetDeviceMagr(DeviceMagr::Options options);

// The command line asks for developer mode ("-devmode" or "/devmode", any letter case).
bool commandLineHasDevMode(const QStringList& arguments);

}  // namespace vx
