#include "foundation/device/device_magr.h"

#include "foundation/device/device_jobs.h"

#include "foundation/app/debug_log.h"
#include "foundation/device/com_port_pool.h"
#include "foundation/device/controller_frame.h"
#include "foundation/device/device_net_links.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/device/reply_wait.h"
#include "foundation/link/frame_text.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/secret_masking.h"
#include "foundation/text/hex_digits.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <limits>

namespace vx {

namespace {

constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();
// A controller line no command waits for is recorded for the monitor up to this size.
constexpr qsizetype kMonitoredUnclaimedBytes = 1024;
// A raw device reply never grows beyond the port's input buffer.
constexpr qsizetype kMaxRawReply = ComObject::kInputBufferBytes;

}  // namespace

bool commandLineHasDevMode(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if ((a.startsWith(u'-') || a.startsWith(u'/')) &&
            a.mid(1).compare(u"devmode", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

DeviceMagr::DeviceMagr(Options options)
    : settings_(options.settings ? options.settings : std::make_shared<StaticLinkSettings>()),
      clock_(options.clock ? options.clock : &steadyClock()),
      devMode_(options.devMode),
      comPorts_(new ComPortPool(*clock_, this)),
      net_(nullptr),
      deviceNet_(new DeviceNetLinks(*clock_, options.deviceSocketBasePort, this)),
      queue_(static_cast<SendQueueLink&>(*this), *clock_) {
    net_ = new ControllerNetLink(*clock_, std::move(options.net), this);

    connect(net_, &ControllerNetLink::linesReceived, this, &DeviceMagr::onControllerLines);
    connect(net_, &ControllerNetLink::tcpLinkFailed, this, [](const QString& host, int port) {
        debugLog(QStringLiteral("Connect"),
                 QStringLiteral("no TCP connection to the controller at %1:%2").arg(host).arg(port));
    });
    connect(net_, &ControllerNetLink::controllerTcpSent, this, [this] { tcpIdleTicks_ = 0; });
    connect(net_, &ControllerNetLink::controllerTcpRestored, this, [this] {
        debugLog(QStringLiteral("Connect"), QStringLiteral("TCP connection to the controller restored"));
        // What the lost connection owed cannot come on the new one.
        ctrlAnswers_.clear();
        Q_EMIT controllerLinkRestored();
    });
    connect(net_, &ControllerNetLink::lookupSendsDone, this, [this] {
        // A reply's time-out counts from when its frame went, after the host's look-up.
        if (queue_.isBusy())
            kickQueue();
        if (!waits_.empty())
            kickWaits();
    });
    connect(net_, &ControllerNetLink::controllerTcpBytesLost, this, [this] {
        // No connection could be made for the frame in flight: it did not leave, and waiting
        // for its answer (or writing it again) is of no use. Ended on the next turn, outside
        // any step of the queue.
        if (!queue_.inFlight() || offline_)
            return;
        QTimer::singleShot(0, this, [this, id = queue_.inFlightId()] {
            if (queue_.inFlight() && queue_.inFlightId() == id && !offline_)
                queue_.dropInFlight();
        });
    });
    connect(net_, &ControllerNetLink::sendFailed, this, [](const QString& message) {
        debugLog(QStringLiteral("Send"), message);
    });
    connect(deviceNet_, &DeviceNetLinks::udpSendFailed, this,
            [](int device, const QString& message) {
                debugLog(QStringLiteral("Send"), QStringLiteral("device %1: %2").arg(device).arg(message));
            });
    connect(comPorts_, &ComPortPool::writeFailed, this,
            [](const QString& port, const QString& reason) {
                debugLog(QStringLiteral("Com"),
                         QStringLiteral("%1: bytes not written: %2").arg(port, reason));
            });
    connect(comPorts_, &ComPortPool::portLost, this,
            [this](const QString& port, quint32 devices) {
                debugLog(QStringLiteral("Com"),
                         QStringLiteral("%1: the port went away; it is opened again on its next use")
                             .arg(port));
                Q_EMIT serialPortLost(lostPortText(port, devices), port);
            });
    connect(comPorts_, &ComPortPool::portRestored, this, [](const QString& port) {
        debugLog(QStringLiteral("Com"), QStringLiteral("%1: the port is back").arg(port));
    });
    connect(comPorts_, &ComPortPool::allWritten, this, [this] {
        // A pause after a frame counts from when its bytes left; a reply's time-out too.
        if (pauseAfterWrite_ > 0 && !comPorts_->writing(~0u)) {
            queueHeldUntil_ = qMax(queueHeldUntil_, clock_->nowMs() + pauseAfterWrite_);
            pauseAfterWrite_ = 0;
        }
        if (queue_.isBusy())
            kickQueue();
        if (!waits_.empty())
            kickWaits();
    });
    connect(comPorts_, &ComPortPool::bytesArrived, this, [this] {
        takeLateSerialAnswers();
        // Controller frames nothing waits for are gone as they come, as lines on the network
        // are (each answering what it owes first).
        if (controllerOnSerial() && !awaitingReplies())
            dropControllerPortFrames();
        Q_EMIT linkDataArrived();
        if (queue_.inFlight() && controllerOnSerial())
            kickQueue();
    });
    connect(deviceNet_, &DeviceNetLinks::datagramReceived, this,
            [this](int device, const QByteArray& data, const QString& peer) {
                addMonitorData(kindText(QStringLiteral("<-"), device), peer, data);
                if (lateSwitches_.takes(device)) {
                    if (std::optional<QByteArray> late = deviceNet_->takeReceived(device))
                        takeLateAnswer(device, *late, ownTcpConnectionOfFrame(device));
                }
                Q_EMIT linkDataArrived();
            });
    // A connection kept for a late answer carries nothing else.
    connect(deviceNet_, &DeviceNetLinks::tcpLateReceived, this,
            [this](int device, quint64 connection, const QByteArray& data, const QString& peer) {
                addMonitorData(kindText(QStringLiteral("<-"), device), peer, data);
                takeLateAnswer(device, data, connection);
                Q_EMIT linkDataArrived();
            });
    connect(deviceNet_, &DeviceNetLinks::tcpKeptGone, this, [this](int device, quint64 connection) {
        const BaseMatrix* driver = device <= kLastMatrixDevice ? matrixObj(ComType(device)) : nullptr;
        tellLateSettled(device, lateSwitches_.forgetConnection(device, connection, driver));
    });

    SendQueueEvents events;
    // In demo mode the frames are not written: no transfer to show.
    // A batch that ended with a frame the controller did not take shows an empty bar, not
    // a full one: nothing claims the batch went through.
    events.progress = [this](int p) {
        if (p >= 100) {
            if (std::exchange(batchFailed_, false))
                p = 0;
        }
        if (!demo_)
            Q_EMIT progress(p);
    };
    events.inputSignal = [this](const QByteArray& s) { Q_EMIT inputSignal(s); };
    events.inputStatus = [this](int c, const QByteArray& s) { Q_EMIT inputStatus(c, s); };
    events.timeout = [this](const QByteArray& k) { Q_EMIT timeout(QString::fromLatin1(k), 0); };
    events.finished = [this](const QueuedFrameResult& r) {
        // The frame's answers it did not take are owed from now.
        ctrlExchangeEnds(CtrlExchange::Queue);
        const bool query = queries_.erase(r.id) > 0;
        if (r.outcome == FrameOutcome::TimedOut && !query)
            commandUnanswered();
        if (!frameTaken(r.outcome))
            batchFailed_ = true;
        Q_EMIT frameFinished(r);
    };
    queue_.setEvents(std::move(events));

    queueTicker_.setInterval(kQueueTickMs);
    connect(&queueTicker_, &QTimer::timeout, this, [this] {
        releaseHeldAnswer();
        queueTimer();
        if (!waits_.empty())
            checkWaits();
    });
    // Pending exchanges look at what arrived at once.
    connect(this, &DeviceMagr::linkDataArrived, this, [this] {
        if (!waits_.empty())
            checkWaits();
    });
    queueTicker_.start();
    pollTicker_.setInterval(kPollTickMs);
    connect(&pollTicker_, &QTimer::timeout, this, &DeviceMagr::pollTimer);
    pollTicker_.start();
}

DeviceMagr::~DeviceMagr() {
    jobs_.reset();  // stops its sequence and joins its worker while the links still exist
    if (hourglass_)
        QGuiApplication::restoreOverrideCursor();
}

DeviceJobs& DeviceMagr::jobs() {
    if (!jobs_)
        jobs_ = std::make_unique<DeviceJobs>(*this, this);
    return *jobs_;
}

void DeviceMagr::setSettings(std::shared_ptr<LinkSettingsSource> settings) {
    settings_ = settings ? std::move(settings) : std::make_shared<StaticLinkSettings>();
}

bool DeviceMagr::isBrenholt() const {
    return settings_->edition().isBrenholt;
}

bool DeviceMagr::isChannelVersion() const {
    return settings_->edition().channelVersion;
}

QByteArrayList& DeviceMagr::standbyExclusions() {
    return net_->standbyExclusions();
}

QString DeviceMagr::kindText(const QString& arrow, int device) const {
    return arrow + settings_->displayName(device);
}

bool DeviceMagr::controllerOnSerial() const {
    return !settings_->controller().netSelect;
}

QString DeviceMagr::controllerLinkName() const {
    const QString unknown = QStringLiteral("unkown");
    if (controllerOnSerial())
        return lastTarget_ == unknown ? unknown : QStringLiteral("COM");
    return controllerHost_.isEmpty() ? unknown : controllerHost_;
}

// --- Queue ---------------------------------------------------------------------------------

std::optional<quint64> DeviceMagr::enqueue(const QByteArray& frame, int timeoutMs,
                                           int maxSends) {
    std::optional<quint64> id = queue_.enqueue(frame, timeoutMs, maxSends);
    if (id)
        kickQueue();
    return id;
}

int DeviceMagr::queueCommand(const QByteArray& frame, int timeoutMs) {
    return enqueue(frame, timeoutMs) ? 0 : -1;
}

int DeviceMagr::queueQuery(const QByteArray& frame, int timeoutMs) {
    // Known as a query before the queue can finish it (offline it does so at once).
    const std::optional<quint64> id = queue_.enqueue(frame, timeoutMs);
    if (!id)
        return -1;
    queries_.insert(*id);
    kickQueue();
    return 0;
}

bool DeviceMagr::isBusy() const {
    return queue_.isBusy() || exclusive_;
}

void DeviceMagr::queueTimer() {
    if (exclusive_ || clock_->nowMs() < queueHeldUntil_)
        return;
    if (pauseAfterWrite_ > 0) {
        if (comPorts_->writing(~0u))
            return;  // the pause starts when the frame has left (allWritten)
        queueHeldUntil_ = qMax(queueHeldUntil_, clock_->nowMs() + pauseAfterWrite_);
        pauseAfterWrite_ = 0;
        return;
    }
    queue_.tick();
}

void DeviceMagr::kickQueue() {
    // The step runs from the event loop, never inside the caller that queued or received.
    if (kickPending_)
        return;
    kickPending_ = true;
    QTimer::singleShot(0, this, [this] {
        kickPending_ = false;
        queueTimer();
    });
}

bool DeviceMagr::sendFrame(const QByteArray& frame) {
    // Bytes written while no connection stands wait for the next one and go out on it.
    const int connections = net_->controllerTcpConnections();
    frameConnection_ = !controllerOnTcp()          ? -1
                       : net_->controllerTcpUp() ? connections
                                                 : connections + 1;
    // A frame that is not in flight yet is a new one; one in flight is written again.
    if (!queue_.inFlight())
        ctrlExchangeBegins(CtrlExchange::Queue);
    queueSending_ = true;
    const bool sent = sendAt(frame, kCtrlDevice);
    queueSending_ = false;
    return sent;
}

void DeviceMagr::ctrlExchangeBegins(CtrlExchange kind) {
    ctrlAnswers_.exchangeBegins(clock_->nowMs());
    ctrlExchange_ = kind;
}

void DeviceMagr::ctrlExchangeEnds(CtrlExchange kind) {
    if (ctrlExchange_ != kind)
        return;
    ctrlAnswers_.exchangeEnds(clock_->nowMs());
    ctrlExchange_ = CtrlExchange::None;
}

bool DeviceMagr::owedControllerAnswer(QByteArrayView text) {
    const ControllerAnswers::Take taken = ctrlAnswers_.take(text, clock_->nowMs());
    if (taken == ControllerAnswers::Take::Owed)
        Q_EMIT controllerAnswerLate(text.toByteArray());
    return taken != ControllerAnswers::Take::Reply;
}

void DeviceMagr::releaseHeldAnswer() {
    const std::optional<qint64> due = ctrlAnswers_.heldDueAt();
    if (!due || clock_->nowMs() < *due)
        return;
    const QByteArrayList released = ctrlAnswers_.releaseHeld(clock_->nowMs());
    if (released.isEmpty())
        return;
    debugLog(QStringLiteral("Link"),
             QStringLiteral("an answer held as owed was the running exchange's own: %1")
                 .arg(QString::fromLatin1(released.front())));
    for (const QByteArray& line : released)
        releasedLines_.push_back(line);
    Q_EMIT linkDataArrived();
    if (queue_.inFlight())
        kickQueue();
}

std::optional<QByteArray> DeviceMagr::takeReleasedLine() {
    if (releasedLines_.empty())
        return std::nullopt;
    QByteArray line = std::move(releasedLines_.front());
    releasedLines_.pop_front();
    return line;
}

void DeviceMagr::dropKeptLines() {
    releasedLines_.clear();
    while (!replyLines_.empty()) {
        if (const std::optional<QByteArray> text = controllerLineText(replyLines_.pop()))
            owedControllerAnswer(*text);
    }
}

std::optional<QByteArray> DeviceMagr::takeControllerPortFrame(ComObject& port) {
    if (std::optional<QByteArray> released = takeReleasedLine())
        return released;
    while (std::optional<QByteArray> frame = port.takeFrame()) {
        addMonitorData(kindText(QStringLiteral("<-"), kCtrlDevice), port.portName(),
                       QByteArray('<' + *frame + '>'));
        controllerHeard();
        if (!owedControllerAnswer(*frame))
            return frame;
    }
    return std::nullopt;
}

void DeviceMagr::dropControllerPortFrames() {
    releasedLines_.clear();
    for (ComObject* port : comPorts_->portsFor(kCtrlDevice)) {
        while (takeControllerPortFrame(*port)) {
        }
    }
}

bool DeviceMagr::controllerOnTcp() const {
    const CtlSet ctl = settings_->controller();
    return ctl.netSelect && ctl.netUsetcp;
}

bool DeviceMagr::resendReaches() const {
    return !controllerOnTcp() || !net_->controllerTcpUp() ||
           net_->controllerTcpConnections() != frameConnection_;
}

std::optional<QByteArray> DeviceMagr::takeReply() {
    if (!active_)
        return std::nullopt;
    if (!controllerOnSerial()) {
        if (replyLines_.empty())
            net_->pollDatagrams();  // what has arrived but was not handled yet
        // A line that holds no frame is no reply, nor is an answer owed to an earlier
        // command; the next one may be.
        if (std::optional<QByteArray> released = takeReleasedLine())
            return released;
        while (!replyLines_.empty()) {
            std::optional<QByteArray> reply = controllerLineText(replyLines_.pop());
            if (reply && !owedControllerAnswer(*reply))
                return reply;
        }
        return std::nullopt;
    }
    const QList<ComObject*> ports = comPorts_->portsFor(kCtrlDevice);
    if (ports.isEmpty())
        return std::nullopt;
    return takeControllerPortFrame(*ports.first());
}

int DeviceMagr::replyAllowanceMs() const {
    return controllerOnSerial() ? sendPause_ : 0;
}

bool DeviceMagr::stillSending() const {
    if (!controllerOnSerial())
        return net_->framesAwaitingLookup() > 0;  // the controller's name is looked up
    return comPorts_->writing(1u << kCtrlDevice);
}

// --- Received controller lines ---------------------------------------------------------------

namespace {

// Whether a controller line may be a card report, looked at without splitting it: short
// enough (twelve numbers and their commas) and the report's word before the first comma.
bool mayBeCardReport(const QByteArray& line) {
    static constexpr qsizetype kLongestReport = 1024;
    if (line.size() > kLongestReport)
        return false;
    const qsizetype comma = line.indexOf(',');
    const QByteArrayView head = comma < 0 ? QByteArrayView(line) : QByteArrayView(line).first(comma);
    return head.toByteArray().toUpper().contains("RCN4");
}

}  // namespace

void DeviceMagr::expectReplies(int ms) {
    expectRepliesUntil_ = qMax(expectRepliesUntil_, clock_->nowMs() + qMax(0, ms));
}

bool DeviceMagr::awaitingReplies() const {
    return queue_.inFlight() || exclusive_ || waitDepth_ > 0 || !waits_.empty() ||
           clock_->nowMs() < expectRepliesUntil_;
}

bool DeviceMagr::handleCardReport(const QByteArray& line) {
    if (!mayBeCardReport(line))
        return false;
    QByteArray text = line;
    stripAngleBrackets(text);
    const ReplyFields f(text);
    if (!f.wordIs(u"RCN4"))
        return false;
    if (f.text(2).compare(u"OK", Qt::CaseInsensitive) != 0 && f.count() >= 4 && f.count() <= 12) {
        CardInfo info;
        info.value1 = f.number(2, 0);
        info.value2 = f.number(3, 0);
        info.value3 = f.number(4, 0);
        for (int n = 5; n <= f.count(); ++n)
            info.values.append(f.number(n, 0));
        if (!f.intact())
            return true;  // a damaged report: the card's information is not taken
        cardInfo_ = info;
        Q_EMIT cardInfoReceived(info);
    }
    return true;
}

void DeviceMagr::commandUnanswered() {
    if (!offline_)
        owesAnswer_ = true;
}

void DeviceMagr::controllerHeard() {
    if (!owesAnswer_)
        return;
    owesAnswer_ = false;
    QTimer::singleShot(0, this, [this] {
        if (!offline_)
            Q_EMIT controllerAnsweredAgain();
    });
}

void DeviceMagr::onControllerLines(const QByteArrayList& lines, const QString& peer,
                                   bool forwarded) {
    controllerLinesHeard_ += quint64(lines.size());
    if (!lines.isEmpty())
        controllerHeard();
    bool any = false;
    QPointer<DeviceMagr> self(this);
    for (const QByteArray& line : lines) {
        if (forwarded && takeForwardedAnswer(line, peer)) {
            if (!self)
                return;
            continue;
        }
        if (handleCardReport(line))
            continue;
        if (!awaitingReplies()) {
            // No command waits for it: gone at once (an answer owed to an earlier command
            // is settled by it). A line of frame size still shows in the monitor.
            if (const std::optional<QByteArray> text = controllerLineText(line))
                owedControllerAnswer(*text);
            ++unclaimedLines_;
            if (line.size() <= kMonitoredUnclaimedBytes)
                addMonitorData(kindText(QStringLiteral("<-"), kCtrlDevice), peer, line);
            continue;
        }
        replyLines_.push(line);
        addMonitorData(kindText(QStringLiteral("<-"), kCtrlDevice), peer, line);
        any = true;
    }
    if (!any)
        return;
    Q_EMIT linkDataArrived();
    if (queue_.inFlight())
        kickQueue();
}

// --- Waits ---------------------------------------------------------------------------------

quint64 DeviceMagr::whenReady(std::function<bool()> ready, qint64 deadlineMs,
                              std::function<void(bool)> done) {
    auto w = std::make_shared<PendingWait>();
    w->id = nextWaitId_++;
    w->ready = std::move(ready);
    w->deadline = deadlineMs;
    w->done = std::move(done);
    w->tag = waitTag_;
    waits_.push_back(w);
    kickWaits();
    return w->id;
}

void DeviceMagr::cancelWait(quint64 id) {
    for (auto it = waits_.begin(); it != waits_.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->ended = true;
            waits_.erase(it);
            return;
        }
    }
}

void DeviceMagr::cancelWaitsTagged(quint64 tag) {
    if (tag == 0)
        return;
    for (auto it = waits_.begin(); it != waits_.end();) {
        if ((*it)->tag == tag) {
            (*it)->ended = true;
            it = waits_.erase(it);
        } else {
            ++it;
        }
    }
}

void DeviceMagr::kickWaits() {
    if (waitsKickPending_)
        return;
    waitsKickPending_ = true;
    QTimer::singleShot(0, this, [this] {
        waitsKickPending_ = false;
        checkWaits();
    });
}

void DeviceMagr::checkWaits() {
    // The waits made before this pass, in order; a completion's new waits come next pass. A
    // completion may turn the event loop (a modal prompt) and so run another pass meanwhile:
    // a wait is marked ended before its completion runs, and every pass skips ended waits.
    const std::vector<std::shared_ptr<PendingWait>> pass = waits_;
    for (const std::shared_ptr<PendingWait>& w : pass) {
        if (w->ended)
            continue;
        const bool held = w->ready();
        if (!held && clock_->nowMs() < w->deadline)
            continue;
        w->ended = true;
        const auto it = std::find(waits_.begin(), waits_.end(), w);
        if (it != waits_.end())
            waits_.erase(it);
        std::function<void(bool)> done = std::move(w->done);
        withWaitTag(w->tag, [&] { done(held); });
    }
}

namespace {
std::atomic<int> ownerThreadWaitsOfProcess{0};
}  // namespace

int DeviceMagr::ownerThreadWaitsInProcess() {
    return ownerThreadWaitsOfProcess.load();
}

template <typename T>
T DeviceMagr::blockOn(const std::function<void(std::function<void(T)>)>& start, T failed) {
    // A blocking call on this object's own thread: the window's thread never waits for a
    // device, so the exchange is started and, unless it ends at once, ended again and answered
    // as failed (what a time-out answers). Every console path runs its exchanges through
    // completions or DeviceJobs instead.
    ++ownerThreadWaits_;
    ++ownerThreadWaitsOfProcess;
    auto value = std::make_shared<std::optional<T>>();
    const quint64 tag = nextBlockTag_++;
    withWaitTag(tag, [&] { start([value](T v) { *value = std::move(v); }); });
    if (value->has_value())
        return std::move(**value);
    cancelWaitsTagged(tag);
    qWarning("vx: a device exchange was asked for on the window's thread and answered as "
             "failed without waiting");
    return failed;
}

void DeviceMagr::delayLater(int ms, std::function<void()> done) {
    const qint64 deadline = clock_->nowMs() + qMax(0, ms);
    whenReady([this, deadline] { return clock_->nowMs() >= deadline; }, deadline,
              [done = std::move(done)](bool) { done(); });
}

void DeviceMagr::delay(int ms) {
    if (ms <= 0)
        return;
    blockOn<bool>(
        [this, ms](std::function<void(bool)> done) {
            delayLater(ms, [done = std::move(done)] { done(true); });
        },
        true);
}

void DeviceMagr::waitIdleLater(int timeoutMs, std::function<void(bool)> done) {
    const qint64 deadline = timeoutMs == 0 ? kNoDeadline : clock_->nowMs() + timeoutMs;
    whenReady([this] { return !isBusy(); }, deadline, std::move(done));
}

bool DeviceMagr::waitIdle(int timeoutMs) {
    if (!isBusy())
        return true;
    return blockOn<bool>(
        [this, timeoutMs](std::function<void(bool)> done) {
            waitIdleLater(timeoutMs, std::move(done));
        },
        false);
}

void DeviceMagr::beginExclusiveLater(bool showHourglass, int timeoutMs,
                                     std::function<void(bool)> done) {
    waitIdleLater(timeoutMs, [this, showHourglass, done = std::move(done)](bool) {
        // Taken here, inside the pass, so the next wait for the link sees it taken.
        if (isBusy()) {
            done(false);
            return;
        }
        exclusive_ = true;
        flushReplies();
        ctrlExchangeBegins(CtrlExchange::Exclusive);
        if (showHourglass && !hourglass_ && qobject_cast<QGuiApplication*>(qApp)) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            hourglass_ = true;
        }
        done(true);
    });
}

bool DeviceMagr::beginExclusive(bool showHourglass, int timeoutMs) {
    if (isBusy()) {
        waitIdle(timeoutMs);
        if (isBusy())
            return false;
    }
    exclusive_ = true;
    flushReplies();
    ctrlExchangeBegins(CtrlExchange::Exclusive);
    if (showHourglass && !hourglass_ && qobject_cast<QGuiApplication*>(qApp)) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        hourglass_ = true;
    }
    return true;
}

void DeviceMagr::endExclusive() {
    exclusive_ = false;
    // The answers of its frames the exchange did not take are owed from now.
    ctrlExchangeEnds(CtrlExchange::Exclusive);
    // What the exchange left unread waits for nobody now.
    if (!queue_.inFlight() && waitDepth_ == 0 && waits_.empty())
        dropKeptLines();
    if (hourglass_) {
        QGuiApplication::restoreOverrideCursor();
        hourglass_ = false;
    }
    if (queue_.isBusy())
        kickQueue();
    if (!waits_.empty())
        kickWaits();  // a wait for the link may take it now
}

void DeviceMagr::flushReplies() {
    // What the links hold is read now, without turning the event loop, and dropped with
    // every line already kept (each answering what it owes first).
    if (controllerOnSerial()) {
        dropControllerPortFrames();
        comPorts_->clearBuffers(1u << kCtrlDevice, false);
    } else {
        net_->pollReceived();
    }
    dropKeptLines();
}

QByteArray DeviceMagr::waitReplyOf(QByteArrayView keyword, int timeoutMs) {
    return collectKeywordReply(
        keyword, timeoutMs, *clock_,
        [this](int waitMs) { return readReplyAt(waitMs, false, kCtrlDevice); },
        devMode_ && !controllerOnSerial());
}

// --- Sending -------------------------------------------------------------------------------

bool DeviceMagr::connectNet(int localPort, int remotePort, int forwardPort, const QString& host,
                            bool useTcp) {
    // In hot standby the link goes to the controller in service, whatever address is given.
    const StandbyLinkSettings standby = settings_->standby();
    const QString target = standby.enabled ? standby.inService() : host;
    lastTarget_ = target;
    controllerHost_ = target;
    // Nothing the previous link owed comes on the new one.
    ctrlAnswers_.clear();
    if (settings_->edition().channelVersion)
        return true;
    if (useTcp)
        return net_->connectTcp(target, remotePort, forwardPort);
    net_->setControllerPeer(target, remotePort, forwardPort);
    return net_->bindCtrlSocket(localPort);
}

bool DeviceMagr::sendSerial(const QByteArray& frame, const QByteArray& monitorData, int device,
                            bool viaCtrl) {
    const CtlSet ctl = settings_->controller();
    const MatrixComSet dev = settings_->device(device).comSet;
    const WallLinkSettings wall = settings_->wall(device);
    const bool demo = demo_ && device == kCtrlDevice;

    // Stale replies go before a new frame (each answering what it owes first); bytes still
    // leaving from the previous frame stay.
    if (device == kCtrlDevice)
        dropControllerPortFrames();
    comPorts_->clearBuffers(device >= 0 && device < 32 ? (1u << device) : 0u, false);
    int wanted = 0;
    if (device == kCtrlDevice)
        wanted = ctl.comBaund;
    else if (hasOwnSerialPort(device))
        wanted = dev.comBaund;
    else if (isWallDevice(device) && wall.connMode == ConnMode::cmCOM)
        wanted = wall.baundRate;

    QStringList names;
    bool allWritten = true;
    for (ComObject* port : comPorts_->portsFor(device, viaCtrl)) {
        if (wanted > 0 && port->baudRate() != wanted)
            port->setBaudRate(wanted);
        if (!demo && !port->write(frame))
            allWritten = false;
        names.append(port->portName());
    }
    if (!names.isEmpty())
        addMonitorData(kindText(QStringLiteral("->"), device), names.join(u','), monitorData);
    if (demo)
        return true;
    return !names.isEmpty() && allWritten;
}

bool DeviceMagr::sendRawAt(const QByteArray& frame, int device, bool forceNetwork, bool broadcast,
                           QByteArrayView secret) {
    if (!active_ || frame.isEmpty() || device < 0 || device >= kDeviceCount)
        return false;
    const CtlSet ctl = settings_->controller();
    const QByteArray monitorData = maskSecretBytes(frame, secret);

    bool network = false;
    bool viaCtrl = false;
    if (forceNetwork || (device == kCtrlDevice && ctl.netSelect)) {
        network = true;
    } else if (isWallDevice(device) && settings_->wall(device).connMode == ConnMode::cmCtrl) {
        network = ctl.netSelect;
        viaCtrl = true;
    } else if (hasLinkOfItsOwn(device)) {
        // The power controller goes by its own link entry as a matrix does: behind the
        // controller by default, so a serial controller carries its frames on its port.
        const MatrixComSet dev = settings_->device(device).comSet;
        switch (dev.comType) {
            case 0:
            case link_kind::kControllerLoopOut:
                network = ctl.netSelect;
                viaCtrl = true;
                break;
            case link_kind::kTcp: {
                deviceNet_->dropReceived(device);  // a late answer to an earlier frame
                const bool ok = deviceNet_->sendTcp(device, frame, monitorData, dev,
                                                    kindText(QStringLiteral("->"), device));
                lastTarget_ = deviceNet_->lastTarget();
                return ok;
            }
            case link_kind::kUdp: {
                deviceNet_->dropReceived(device);
                const bool ok = deviceNet_->sendUdp(device, frame, monitorData, dev,
                                                    kindText(QStringLiteral("->"), device));
                lastTarget_ = deviceNet_->lastTarget();
                return ok;
            }
            default:
                break;
        }
    }
    // A frame of the exchange running on the controller's link owes its answer.
    const bool exchangeFrame = device == kCtrlDevice && !broadcast && !demo_ && !offline_ &&
                               ((ctrlExchange_ == CtrlExchange::Queue && queueSending_) ||
                                (ctrlExchange_ == CtrlExchange::Exclusive && exclusive_));
    if (!network) {
        const bool written = sendSerial(frame, monitorData, device, viaCtrl);
        if (written && exchangeFrame)
            ctrlAnswers_.sent(frame);
        return written;
    }

    if (broadcast && !ctl.netUsetcp) {
        // Its pauses would be waits: only sendToControllerLater sends a broadcast.
        debugLog(QStringLiteral("Connect"),
                 QStringLiteral("a broadcast was asked for without waiting and not sent"));
        return false;
    }
    const bool ok = net_->send(netRequest(frame, monitorData, device, viaCtrl, broadcast, ctl));
    lastTarget_ = net_->lastTarget();
    if (ok && exchangeFrame)
        ctrlAnswers_.sent(frame);
    return ok;
}

NetSendRequest DeviceMagr::netRequest(const QByteArray& frame, const QByteArray& monitorData,
                                      int device, bool viaCtrl, bool broadcast,
                                      const CtlSet& ctl) const {
    NetSendRequest r;
    r.frame = frame;
    r.monitorData = monitorData;
    r.kindText = kindText(QStringLiteral("->"), device);
    r.viaCtrl = viaCtrl;
    r.broadcast = broadcast;
    r.demo = demo_ && device == kCtrlDevice;
    r.ctl = ctl;
    r.standby = settings_->standby();
    r.broadcastTarget = broadcastTarget_;
    return r;
}

void DeviceMagr::sendToControllerLater(const QByteArray& frame, bool forceNetwork, bool broadcast,
                                       std::function<void(bool)> done) {
    const CtlSet ctl = settings_->controller();
    const bool network = forceNetwork || ctl.netSelect;
    if (!broadcast || !network || !active_ || frame.isEmpty()) {
        done(sendAt(frame, kCtrlDevice, forceNetwork, broadcast));
        return;
    }
    net_->sendLater(netRequest(frame, frame, kCtrlDevice, false, true, ctl),
                    [this](int ms, std::function<void()> then) {
                        delayLater(ms, std::move(then));
                    },
                    [this, done = std::move(done)](bool ok) {
                        lastTarget_ = net_->lastTarget();
                        done(ok);
                    });
}

bool DeviceMagr::sendAt(const QByteArray& frame, int device, bool forceNetwork, bool broadcast) {
    if (!matrixLoggedIn(device))
        return false;
    return sendRawAt(frame, device, forceNetwork, broadcast);
}

bool DeviceMagr::hasLinkOfItsOwn(int device) const {
    return isMatrixDevice(device) || device == kTimeSchedulerDevice;
}

bool DeviceMagr::hasOwnSerialPort(int device) const {
    return hasLinkOfItsOwn(device) &&
           settings_->device(device).comSet.comType == link_kind::kSerial;
}

bool DeviceMagr::hasOwnNetworkLink(int device) const {
    if (!hasLinkOfItsOwn(device))
        return false;
    const quint8 kind = settings_->device(device).comSet.comType;
    return kind == link_kind::kTcp || kind == link_kind::kUdp;
}

int DeviceMagr::pauseAfterSendMsAt(int device) const {
    bool pause = false;
    if (device == kCtrlDevice)
        pause = controllerOnSerial();
    else if (isWallDevice(device))
        pause = settings_->wall(device).connMode == ConnMode::cmCtrl;
    else
        pause = hasOwnSerialPort(device);
    return pause ? qMax(0, sendPause_) : 0;
}

int DeviceMagr::sendToDeviceNoWait(const QByteArray& bytes, ComType device, int* pauseMs) {
    const int index = toIndex(device);
    const bool sent = sendAt(bytes, index);
    const int pause = pauseAfterSendMsAt(index);
    if (pause > 0) {
        queueHeldUntil_ = qMax(queueHeldUntil_, clock_->nowMs() + pause);
        if (comPorts_->writing(~0u))
            pauseAfterWrite_ = qMax(pauseAfterWrite_, pause);  // counted again once it left
    }
    if (pauseMs)
        *pauseMs = pause;
    return sent ? 0 : -1;
}

bool DeviceMagr::readsNetworkReplies(ComType device) const {
    return readsNetworkRepliesAt(toIndex(device));
}

bool DeviceMagr::readsNetworkRepliesAt(int device) const {
    const CtlSet ctl = settings_->controller();
    if (device == kCtrlDevice)
        return ctl.netSelect;
    if (!ctl.netSelect)
        return false;
    if (isWallDevice(device))
        return settings_->wall(device).connMode == ConnMode::cmCtrl;
    if (isMatrixDevice(device))
        return settings_->device(device).comSet.comType == link_kind::kControllerLoopOut;
    return false;
}

int DeviceMagr::deviceReplyWaitMs(int device) const {
    if (!isMatrixDevice(device))
        return 100;
    const int delay = settings_->device(device).comSet.delay;
    return delay > 0 ? delay : matrixReplyTimeout(device);
}

void DeviceMagr::sendDeviceCommandLater(const QByteArray& bytes, ComType device,
                                        std::function<void(int, QByteArray)> done) {
    sendDeviceCommandAtLater(bytes, toIndex(device), false,
                             [done = std::move(done)](int result, QByteArray reply, quint64) {
                                 if (done)
                                     done(result, std::move(reply));
                             });
}

void DeviceMagr::probeLinkLater(std::function<void(bool)> done) {
    beginExclusiveLater(false, 2000, [this, done = std::move(done)](bool taken) {
        if (!taken) {
            // The link is busy, so it is alive; unless it is a TCP link whose connection is
            // gone, or whose controller said nothing since the last probe ended (its
            // exchanges only wait for their time-outs).
            const CtlSet ctl = settings_->controller();
            const bool heard = controllerLinesHeard_ != linesHeardAtProbe_;
            linesHeardAtProbe_ = controllerLinesHeard_;
            done(!(ctl.netSelect && ctl.netUsetcp) || (net_->controllerTcpUp() && heard));
            return;
        }
        if (!sendAt("<REID>", kCtrlDevice)) {
            endExclusive();
            done(false);
            return;
        }
        probeReadLater(clock_->nowMs(), [this, done](bool alive) {
            endExclusive();
            linesHeardAtProbe_ = controllerLinesHeard_;
            done(alive);
        });
    });
}

void DeviceMagr::probeReadLater(qint64 start, std::function<void(bool)> done) {
    if (clock_->nowMs() - start >= 1000) {
        done(false);
        return;
    }
    readReplyAtLater(2000, false, kCtrlDevice,
                     [this, start, done = std::move(done)](std::optional<QByteArray> r) {
                         if (r && !r->isEmpty()) {
                             done(true);
                             return;
                         }
                         if (!r && devMode_) {
                             done(false);
                             return;
                         }
                         probeReadLater(start, done);
                     });
}

void DeviceMagr::clearComBuffers(quint32 deviceMask) {
    comPorts_->clearBuffers(deviceMask);
}

// --- Reading -------------------------------------------------------------------------------

void DeviceMagr::readReplyAtLater(int timeoutMs, bool forceNetwork, int device, ReplyDone done) {
    readLineAtLater(timeoutMs, forceNetwork, device,
                    [done = std::move(done)](LineRead read) { done(std::move(read.line)); });
}

void DeviceMagr::readLineAtLater(int timeoutMs, bool forceNetwork, int device, LineDone done) {
    if (!active_) {
        whenReady([] { return true; }, 0, [done = std::move(done)](bool) {
            done(LineRead::nothingWithoutWaiting());
        });
        return;
    }
    if (device != kCtrlDevice) {
        // What the device sends while this read runs is its reply, no late answer.
        lateSwitches_.readBegins(device);
        done = [this, device, done = std::move(done)](LineRead read) {
            lateSwitches_.readEnds(device);
            judgeLateAnswersWhenQuiet(device);  // an owed answer the read got only in part
            done(std::move(read));
        };
    }
    // A device on a network link of its own (a matrix, the power sequencer) answers there.
    if (!forceNetwork && hasOwnNetworkLink(device)) {
        readDeviceNetReplyLater(timeoutMs, device, std::move(done));
        return;
    }
    const bool network = forceNetwork || readsNetworkRepliesAt(device);
    if (network)
        readNetworkReplyLater(timeoutMs, device, std::move(done));
    else
        readSerialReplyLater(timeoutMs, device, std::move(done));
}

namespace {

// What a read that did not wait found: with time asked for, nothing found says the read could
// not wait.
LineRead takenWithoutWaiting(std::optional<QByteArray> line, int timeoutMs) {
    if (line)
        return {std::move(line)};
    return {std::nullopt, timeoutMs > 0};
}

}  // namespace

LineRead DeviceMagr::readReplyAt(int timeoutMs, bool forceNetwork, int device) {
    if (!active_)
        return LineRead::nothingWithoutWaiting();
    // A read that need not wait is taken now: one off the network with no time left (or in
    // developer mode).
    const bool ownNet = !forceNetwork && hasOwnNetworkLink(device);
    if (ownNet && (timeoutMs <= 0 || devMode_)) {
        if (!deviceNet_->hasReceived(device))
            deviceNet_->pollDatagrams();
        return takenWithoutWaiting(deviceNet_->takeReceived(device), timeoutMs);
    }
    if (!ownNet && (forceNetwork || readsNetworkRepliesAt(device)) && (timeoutMs <= 0 || devMode_))
        return takenWithoutWaiting(takeNetworkReplyNow(device), timeoutMs);
    // On this thread a read that has to wait is answered at once: it could not wait.
    return blockOn<LineRead>(
        [this, timeoutMs, forceNetwork, device](LineDone done) {
            readLineAtLater(timeoutMs, forceNetwork, device, std::move(done));
        },
        LineRead::nothingWithoutWaiting());
}

std::optional<QByteArray> DeviceMagr::takeRawReply(ComType device) {
    const int index = toIndex(device);
    if (!active_ || index < 0 || index >= kDeviceCount)
        return std::nullopt;
    if (hasOwnNetworkLink(index)) {
        if (!deviceNet_->hasReceived(index))
            deviceNet_->pollDatagrams();
        return deviceNet_->takeReceived(index);
    }
    if (readsNetworkRepliesAt(index))
        return takeNetworkReplyNow(index);
    for (ComObject* port : comPorts_->portsFor(index)) {
        // A port that went away is opened again on its next use, a read as well as a write.
        if (port->lost())
            port->reopenForRead();
        if (port->received().isEmpty())
            continue;
        const QByteArray bytes = port->takeReceived();
        addMonitorData(kindText(QStringLiteral("<-"), index), port->portName(), bytes);
        return bytes;
    }
    return std::nullopt;
}

void DeviceMagr::readDeviceNetReplyLater(int timeoutMs, int device, LineDone done) {
    const bool withoutWaiting = devMode_ && timeoutMs > 0;
    const qint64 deadline = devMode_ ? 0 : clock_->nowMs() + qMax(0, timeoutMs);
    readDeviceNetReplyUntil(deadline, device, withoutWaiting, std::move(done));
}

void DeviceMagr::readDeviceNetReplyUntil(qint64 deadline, int device, bool withoutWaiting,
                                         LineDone done) {
    QPointer<DeviceMagr> self(this);
    whenReady([this, device] { return deviceNet_->hasReceived(device); }, deadline,
              [this, self, deadline, device, withoutWaiting, done = std::move(done)](bool) mutable {
                  if (!deviceNet_->hasReceived(device))
                      deviceNet_->pollDatagrams();  // what has arrived but was not handled yet
                  std::optional<QByteArray> reply = deviceNet_->takeReceived(device);
                  // A connection of its own carries this frame's answer only.
                  if (reply && !framesOnOwnConnections(device)) {
                      reply = afterOwedAnswers(device, *reply);
                      if (!self)
                          return;
                      if (!reply && clock_->nowMs() < deadline) {
                          readDeviceNetReplyUntil(deadline, device, withoutWaiting,
                                                  std::move(done));
                          return;
                      }
                  }
                  done(reply ? LineRead{std::move(reply)} : LineRead{std::nullopt, withoutWaiting});
              });
}

std::optional<QByteArray> DeviceMagr::takeNetworkReplyNow(int device) {
    if (device == kCtrlDevice) {
        if (std::optional<QByteArray> released = takeReleasedLine())
            return released;
    }
    bool polled = false;
    for (;;) {
        if (replyLines_.empty() && !polled) {
            // What has arrived but was not handled yet is still awaited by this read.
            polled = true;
            ++waitDepth_;
            net_->pollDatagrams();
            --waitDepth_;
        }
        if (replyLines_.empty())
            return std::nullopt;
        QByteArray line = replyLines_.pop();
        std::optional<QByteArray> text = controllerLineText(line);
        // An answer the controller owes an earlier command is no one's reply now.
        if (text && owedControllerAnswer(*text))
            continue;
        if (device != kCtrlDevice)
            return line;
        // A line that holds no frame (a stray datagram from the controller's address, text
        // outside a frame) is no reply; the next one may be.
        if (text)
            return text;
    }
}

void DeviceMagr::readNetworkReplyLater(int timeoutMs, int device, LineDone done) {
    if (net_->framesAwaitingLookup() > 0 && !devMode_) {
        // The frame waits for its host's look-up: the reply's time-out starts once it went
        // (a look-up that does not end in this bound fails nothing; the read then goes on).
        whenReady([this] { return net_->framesAwaitingLookup() == 0; },
                  clock_->nowMs() + kLookupWaitMs,
                  [this, timeoutMs, device, done = std::move(done)](bool) mutable {
                      readNetworkReplyAfterLookup(timeoutMs, device, std::move(done));
                  });
        return;
    }
    readNetworkReplyAfterLookup(timeoutMs, device, std::move(done));
}

void DeviceMagr::readNetworkReplyAfterLookup(int timeoutMs, int device, LineDone done) {
    const qint64 deadline = devMode_ ? 0 : clock_->nowMs() + qMax(0, timeoutMs);
    readNetworkReplyUntil(deadline, device, devMode_ && timeoutMs > 0, std::move(done));
}

void DeviceMagr::readNetworkReplyUntil(qint64 deadline, int device, bool withoutWaiting,
                                       LineDone done) {
    whenReady([this, device] {
                  return !replyLines_.empty() || (device == kCtrlDevice && !releasedLines_.empty());
              },
              deadline,
              [this, deadline, device, withoutWaiting, done = std::move(done)](bool) mutable {
                  if (std::optional<QByteArray> line = takeNetworkReplyNow(device)) {
                      done({std::move(line)});
                      return;
                  }
                  if (clock_->nowMs() < deadline) {
                      // Only lines that hold no frame had come: they are gone, and the read
                      // waits on for its reply.
                      readNetworkReplyUntil(deadline, device, withoutWaiting, std::move(done));
                      return;
                  }
                  done({std::nullopt, withoutWaiting});
              });
}

void DeviceMagr::readSerialReplyLater(int timeoutMs, int device, LineDone done) {
    auto ports = std::make_shared<QList<QPointer<ComObject>>>();
    for (ComObject* port : comPorts_->portsFor(device))
        ports->append(port);
    readSerialPortLater(std::move(ports), 0, timeoutMs, device, std::move(done));
}

void DeviceMagr::readSerialPortLater(std::shared_ptr<QList<QPointer<ComObject>>> ports,
                                     qsizetype i, int timeoutMs, int device, LineDone done,
                                     bool leftAlready) {
    if (i >= ports->size()) {
        // Without any port the device's link is gone: the read could not wait.
        const bool noPort = i == 0 && timeoutMs > 0;
        whenReady([] { return true; }, 0, [noPort, done = std::move(done)](bool) {
            done({std::nullopt, noPort});
        });
        return;
    }
    const QPointer<ComObject> port = ports->at(i);
    if (port && port->writing() && !leftAlready) {
        // The reply's time-out counts from when the frame has left: wait for that first
        // (within the bytes' wire time and a margin; a port that gives up says so itself).
        const qint64 drainBy = clock_->nowMs() + port->wireTimeMs(port->bytesToWrite()) + 200;
        whenReady([port] { return !port || !port->writing(); }, drainBy,
                  [this, ports, i, timeoutMs, device, done = std::move(done)](bool) mutable {
                      readSerialPortLater(std::move(ports), i, timeoutMs, device,
                                          std::move(done), true);
                  });
        return;
    }
    const int firstWait = (i > 0 && device >= 12 && device <= 16) ? 20 : timeoutMs;
    const qint64 readDeadline = firstWait > 0 ? clock_->nowMs() + firstWait : 0;
    readSerialPortFromLater(std::move(ports), i, timeoutMs, device, readDeadline, std::move(done));
}

void DeviceMagr::readSerialPortFromLater(std::shared_ptr<QList<QPointer<ComObject>>> ports,
                                         qsizetype i, int timeoutMs, int device,
                                         qint64 readDeadline, LineDone done) {
    const QPointer<ComObject> port = ports->at(i);
    QPointer<DeviceMagr> self(this);
    auto after = [this, self, ports, i, timeoutMs, device, port, readDeadline,
                  done = std::move(done)](bool) mutable {
        bool came = (port && !port->received().isEmpty()) ||
                    (device == kCtrlDevice && !releasedLines_.empty());
        std::optional<QByteArray> bytes;
        if (came && device != kCtrlDevice) {
            bytes = port->takeReceived();
            if (hasOwnSerialPort(device)) {
                // The matrix's own port is one stream: answers it still owes come first.
                const QByteArray taken = *bytes;
                bytes = afterOwedAnswers(device, taken);
                if (!self)
                    return;
                const qsizetype owed = taken.size() - (bytes ? bytes->size() : 0);
                if (owed > 0 && (!bytes || taken.endsWith(*bytes)) && port)
                    addMonitorData(kindText(QStringLiteral("<-"), device), port->portName(),
                                   taken.first(owed));
                if (!bytes && clock_->nowMs() < readDeadline) {
                    readSerialPortFromLater(std::move(ports), i, timeoutMs, device, readDeadline,
                                            std::move(done));
                    return;
                }
                came = bytes.has_value();
            }
        }
        if (!came) {
            if (!port)
                done(LineRead::nothingWithoutWaiting());  // the port closed meanwhile
            else if (device == kCtrlDevice)
                done({});
            else
                readSerialPortLater(std::move(ports), i + 1, timeoutMs, device, std::move(done));
            return;
        }
        if (device == kCtrlDevice) {
            // The read keeps its deadline while bytes stream in; a frame that began just
            // before it still gets the gap a next character may take.
            readSerialFrameLater(
                port, std::move(done),
                qMax(readDeadline, clock_->nowMs() + FrameAssembler::kDefaultStaleAfterMs));
        } else
            readSerialRawLater(port, timeoutMs, device, std::make_shared<QByteArray>(*bytes),
                               std::move(done));
    };
    whenReady(
        [this, port, device] {
            return !port || !port->received().isEmpty() ||
                   (device == kCtrlDevice && !releasedLines_.empty());
        },
        readDeadline, std::move(after));
}

void DeviceMagr::readSerialFrameLater(QPointer<ComObject> port, LineDone done, qint64 giveUpAt) {
    // After the first character each next one must come within 200 ms, else the read fails
    // (after waiting: the loops of the command families read on). Bytes that keep coming
    // without ever closing a frame end the read at `giveUpAt`: a noisy line never holds a
    // read open past its deadline.
    if (!port) {
        done(LineRead::nothingWithoutWaiting());
        return;
    }
    if (std::optional<QByteArray> frame = takeControllerPortFrame(*port)) {
        done({std::move(frame)});
        return;
    }
    const qint64 last = port->lastReceiveMs();
    const qint64 end = giveUpAt;
    whenReady(
        [this, port, last] {
            return !port || port->received().contains('>') || port->lastReceiveMs() != last ||
                   !releasedLines_.empty();
        },
        qMin(last + FrameAssembler::kDefaultStaleAfterMs, end),
        [this, port, end, done = std::move(done)](bool more) mutable {
            if (!port) {
                done(LineRead::nothingWithoutWaiting());
                return;
            }
            if (!more || (clock_->nowMs() >= end && !port->received().contains('>') &&
                          releasedLines_.empty())) {
                port->takeReceived();  // the broken frame is gone
                done({});
                return;
            }
            readSerialFrameLater(port, std::move(done), end);
        });
}

void DeviceMagr::readSerialRawLater(QPointer<ComObject> port, int timeoutMs, int device,
                                    std::shared_ptr<QByteArray> reply, LineDone done) {
    auto finish = [this, device, reply](const QString& portName, const LineDone& d) {
        reply->truncate(kMaxRawReply);
        addMonitorData(kindText(QStringLiteral("<-"), device), portName, *reply);
        d({*reply});
    };
    if (!port || reply->size() >= kMaxRawReply || timeoutMs <= 0) {
        finish(port ? port->portName() : QString(), done);
        return;
    }
    const QString name = port->portName();
    whenReady([port] { return !port || !port->received().isEmpty(); },
              clock_->nowMs() + timeoutMs,
              [this, port, timeoutMs, device, reply, name, finish,
               done = std::move(done)](bool more) mutable {
                  if (!more || !port) {
                      finish(name, done);
                      return;
                  }
                  *reply += port->takeReceived();
                  readSerialRawLater(port, timeoutMs, device, reply, std::move(done));
              });
}

}  // namespace vx
