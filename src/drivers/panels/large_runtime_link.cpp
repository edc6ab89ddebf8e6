// The display-wall runtime's link: one command at a time over UDP, TCP, the protocol's own
// transport or the device manager, each target of a command after the other, every wait a
// timer or a socket notification, and the relay through which other programs on this
// machine reach the panels.

#include "drivers/panels/large_runtime.h"
#include "drivers/panels/large_runtime_exchange.h"

#include "foundation/app/debug_log.h"
#include "foundation/commands/command_bytes.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/ini/ini_file.h"
#include "foundation/link/ip_address.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/device_paths.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace vx {
namespace {

const QString kWallMonitorName = QStringLiteral("大屏幕");  // the debug log's tag

// The monitor's name for the wall, in the current language.
QString wallMonitorName() {
    return comTypeToStr(ComType::ctLargeScr);
}

bool isWallAddress(const QString& address) {
    return isValidIP(address) &&
           address.compare(QStringLiteral("0.0.0.0"), Qt::CaseInsensitive) != 0;
}

}  // namespace

// --- Commands ------------------------------------------------------------------------------

bool LargeRuntime::sendBuffer(const Rect& cells, bool all, QByteArrayView data, bool wantReply,
                              std::function<void(const PanelSendResult&)> done) {
    if (!protocol_)
        return false;  // nothing can go out
    if (const int limit = sendLimit(); limit > 0 && data.size() > limit)
        return false;  // more than one send over the link carries
    PanelUnit unit;
    unit.commands.push_back(PanelCommand{cells, all, data.toByteArray(), wantReply, false, {}});
    unit.done = [done = std::move(done)](bool ok, const QByteArray& reply) {
        if (done)
            done(PanelSendResult{ok, reply, 0, false});
    };
    return sequencer_->addPlain(std::move(unit));
}

bool LargeRuntime::sendCmd(const Rect& cells, bool all, const QByteArray& cmd) {
    return sendBuffer(cells, all, cmd, false);
}

PanelUnit LargeRuntime::commandsUnit(const Rect& cells, bool all,
                                     const CmdList& commands) const {
    PanelUnit unit;
    for (int i = 0; i < commands.count(); ++i) {
        const QByteArray cmd = commands.getCmd(i);
        // A command its panel answers waits for the answer and fails without one.
        const bool answered = protocol_ && protocol_->answersCommand(cmd);
        unit.commands.push_back(PanelCommand{cells, all, cmd, answered, answered, {}});
    }
    return unit;
}

bool LargeRuntime::sendCmdList(const Rect& cells, bool all, const CmdList& commands,
                               std::function<void(bool sent)> sent) {
    if (!protocol_)
        return false;
    // Every command goes out in order; one that fails makes the whole list fail.
    PanelUnit unit = commandsUnit(cells, all, commands);
    unit.done = [sent = std::move(sent)](bool ok, const QByteArray&) {
        if (!ok)
            debugLog(kWallMonitorName, QStringLiteral("commands not sent"));
        if (sent)
            sent(ok);
    };
    return sequencer_->addPlain(std::move(unit));
}

void LargeRuntime::closeTcpClients() {
    for (auto& c : tcpClients_)
        c->disconnectFromHost();
}

bool LargeRuntime::sendCmdLines(const QStringList& lines, std::function<void(bool sent)> sent) {
    closeTcpClients();
    CmdList list;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QByteArray bytes = parseCmdText(line);
        // A line the link cannot carry in one send: nothing goes out.
        if (const int limit = sendLimit(); limit > 0 && bytes.size() > limit) {
            debugLog(kWallMonitorName, QStringLiteral("a line of %1 bytes is more than the link's %2")
                                           .arg(bytes.size())
                                           .arg(limit));
            return false;
        }
        if (!bytes.isEmpty())
            list.add(bytes);
    }
    if (list.count() == 0)
        return false;
    return sendCmdList(Rect(), true, list, std::move(sent));
}

// --- The exchange of one command -----------------------------------------------------------

void LargeRuntime::startCommand(const PanelCommand& command,
                                std::function<void(PanelSendResult)> done) {
    const LargeConfig* cfg = config();
    if (command.data.isEmpty() || !protocol_ || !cfg) {
        done(PanelSendResult{});
        return;
    }
    auto ex = std::make_unique<Exchange>();
    ex->command = command;
    ex->done = std::move(done);
    using Via = Exchange::Via;
    if (udp_ || tcpLink_) {
        const Via via = udp_ ? Via::Udp : Via::Tcp;
        ex->targets.push_back({via, cfg->remoteIP, cfg->remotePort});
        Rect r = command.cells;
        if (command.all)
            r = Rect(1, 1, cols_, rows_);
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) {
                const int id = cfg->getScreenId(row, col, rows_, cols_);
                ex->targets.push_back(
                    {via, cfg->getScreenIP(QString::number(id)), cfg->remotePort});
            }
    } else if (cfg->connMode == ConnMode::cmCtrl || cfg->connMode == ConnMode::cmCOM) {
        ex->targets.push_back({Via::Device, {}, 0});
    }
    exchange_ = std::move(ex);
    runTargets();
}

void LargeRuntime::runTargets() {
    while (exchange_ && exchange_->next < exchange_->targets.size()) {
        const std::optional<TargetOutcome> outcome = beginTarget();
        if (!outcome)
            return;  // targetFinished goes on
        exchange_->result = exchange_->result || outcome->sent;
        exchange_->unconfirmed = exchange_->unconfirmed || outcome->unconfirmed;
        if (!outcome->reply.isEmpty())
            exchange_->reply = outcome->reply;
    }
    if (!exchange_)
        return;
    std::unique_ptr<Exchange> ex = std::move(exchange_);
    if (ex->context)
        ex->context->deleteLater();
    // A command its panel answers reached it only when an answer came.
    const bool reached = ex->result && (!ex->command.answerRequired || !ex->reply.isEmpty());
    ex->done(PanelSendResult{reached, ex->reply, ex->holdMs, !reached && ex->unconfirmed});
}

QObject* LargeRuntime::targetContext() {
    if (exchange_->context)
        exchange_->context->deleteLater();
    exchange_->context = new QObject(this);
    return exchange_->context;
}

std::optional<LargeRuntime::TargetOutcome> LargeRuntime::beginTarget() {
    Exchange& ex = *exchange_;
    const Exchange::Target target = ex.targets[ex.next++];
    ++targetSerial_;
    ex.waitingUdp = false;
    ex.socket = nullptr;
    ex.tcpWritten = false;
    ex.tcpAttempt = 0;
    ex.tcpRetried = false;
    ex.collecting = false;
    ex.collected.clear();
    // The target's deadline, whatever its link does: a wait that never ends would hold every
    // later wall command.
    QTimer::singleShot(kTargetDeadlineMs, this, [this, serial = targetSerial_] {
        targetFinished(serial, TargetOutcome{});
    });
    switch (target.via) {
        case Exchange::Via::Udp:
            return beginUdp(target.host);
        case Exchange::Via::Tcp:
            return beginTcp(target.host, target.port);
        case Exchange::Via::Device:
            return beginDevice();
    }
    return TargetOutcome{};
}

void LargeRuntime::targetFinished(quint64 serial, const TargetOutcome& outcome) {
    if (!exchange_ || serial != targetSerial_)
        return;  // a late report of a target that is over
    ++targetSerial_;
    exchange_->result = exchange_->result || outcome.sent;
    exchange_->unconfirmed = exchange_->unconfirmed || outcome.unconfirmed;
    if (!outcome.reply.isEmpty())
        exchange_->reply = outcome.reply;
    if (exchange_->context) {
        exchange_->context->deleteLater();
        exchange_->context = nullptr;
    }
    runTargets();
}

void LargeRuntime::abortExchange() {
    if (!exchange_)
        return;
    // The target being served counts as far as it got; the targets after it are not served.
    Exchange& ex = *exchange_;
    const bool sentSoFar = ex.waitingUdp || ex.tcpWritten || ex.collecting;
    ex.next = ex.targets.size();
    ex.socket = nullptr;
    targetFinished(targetSerial_, TargetOutcome{sentSoFar, {}});
}

// --- UDP -----------------------------------------------------------------------------------

std::optional<LargeRuntime::TargetOutcome> LargeRuntime::beginUdp(const QString& address) {
    if (!udp_ || !isWallAddress(address))
        return TargetOutcome{};
    Exchange& ex = *exchange_;
    const LargeConfig* cfg = config();
    const int port = cfg ? cfg->remotePort : 0;
    ex.peer = address + u':' + QString::number(port);
    addMonitorData(QStringLiteral("->") + wallMonitorName(), ex.peer, ex.command.data);
    lastReply_.clear();
    expectedReplyHost_ = address;
    const qint64 written =
        udp_->writeDatagram(ex.command.data, QHostAddress(address), static_cast<quint16>(port));
    if (written != ex.command.data.size())
        return TargetOutcome{};
    if (!ex.command.wantReply)
        return TargetOutcome{true, {}};
    // onUdpDatagram ends the wait with the answer; a time-out keeps the send a success, and
    // the datagram that went out unanswered may still be carried out: its answer is awaited
    // after the wait.
    ex.waitingUdp = true;
    ex.heldAnswer.reset();
    const quint64 serial = targetSerial_;
    QTimer::singleShot(replyTimeoutMs(), targetContext(),
                       [this, serial, address, late = ex.command.answeredLate] {
                           if (!exchange_)
                               return;
                           OwedAnswers& owed =
                               udpOwed_.try_emplace(address, kMaxLateAnswers).first->second;
                           if (const std::optional<QByteArray> held = exchange_->heldAnswer) {
                               exchange_->waitingUdp = false;
                               heldAnswerIsOwn(owed);
                               addMonitorData(QStringLiteral("<-") + wallMonitorName(),
                                              exchange_->peer, *held);
                               targetFinished(serial, TargetOutcome{true, *held});
                               return;
                           }
                           if (late)
                               oweLateAnswer(owed, exchange_->command.data,
                                             clock_->nowMs() + kOwedForMs, late);
                           targetFinished(serial, TargetOutcome{true, {}, true});
                       });
    return std::nullopt;
}

void LargeRuntime::heldAnswerIsOwn(OwedAnswers& record) {
    exchange_->heldAnswer.reset();
    for (const OwedAnswers::Owed& gone :
         record.forgetIf([](const OwedAnswers::Owed& o) { return o.names.isEmpty(); }))
        lateCalls_.erase(gone.tag);
}

void LargeRuntime::oweLateAnswer(OwedAnswers& record, const QByteArray& cmd, qint64 untilMs,
                                 std::function<void()> late) {
    const quint64 tag = ++lateTags_;
    lateCalls_[tag] = std::move(late);
    record.owe({.names = protocol_ ? protocol_->commandAnswerNames(cmd) : QByteArray(),
                .until = untilMs,
                .tag = tag});
    // Callbacks of commands the records let go (the bound) go with them.
    std::erase_if(lateCalls_, [this](const auto& call) {
        const auto owes = [tag = call.first](const OwedAnswers::Owed& o) { return o.tag == tag; };
        if (deviceOwed_.oldest(owes))
            return false;
        for (const auto& [host, owed] : udpOwed_) {
            if (owed.oldest(owes))
                return false;
        }
        return true;
    });
}

bool LargeRuntime::settleLateAnswer(OwedAnswers& record, const QByteArray& names) {
    const qint64 now = clock_->nowMs();
    for (const OwedAnswers::Owed& gone : record.expire(now))
        lateCalls_.erase(gone.tag);
    const std::optional<OwedAnswers::Owed> owed = record.settle(names, 0, now);
    if (!owed)
        return false;
    const auto call = lateCalls_.find(owed->tag);
    if (call == lateCalls_.end())
        return true;
    const std::function<void()> answered = std::move(call->second);
    lateCalls_.erase(call);
    if (answered)
        answered();
    return true;
}

bool LargeRuntime::answerOfAnother(OwedAnswers& record, const QByteArray& answer,
                                   const QByteArray& waited) {
    if (!protocol_)
        return false;
    const QByteArray names = protocol_->answerNames(answer);
    const QByteArray ours = protocol_->commandAnswerNames(waited);
    if (!names.isEmpty() && sameAnswerName(names, ours))
        return false;  // the waited panel's own
    if (!names.isEmpty()) {
        // The owed command of the panel it names; else another panel's answer that nothing
        // waits for (or, when the waited command names none, its own).
        return settleLateAnswer(record, names) || !ours.isEmpty();
    }
    // It names no panel: the answers come in order, owed ones first.
    const auto anonymous = [](const OwedAnswers::Owed& o) { return o.names.isEmpty(); };
    if (!exchange_ || !record.oldest(anonymous))
        return false;
    // One held before it was an owed one's.
    if (exchange_->heldAnswer) {
        exchange_->heldAnswer.reset();
        settleLateAnswer(record, {});
        if (!record.oldest(anonymous))
            return false;  // nothing owed is left: this one is the waiting command's
    }
    exchange_->heldAnswer = answer;
    return true;
}

void LargeRuntime::onUdpDatagram(const QNetworkDatagram& d) {
    const QString from = QHostAddress(d.senderAddress().toIPv4Address()).toString();
    addMonitorData(QStringLiteral("<-") + wallMonitorName(),
                   from + u':' + QString::number(d.senderPort()), d.data());
    const auto owed = udpOwed_.find(from);
    // Replies count only from the address the last command went to, late answers from an
    // address that owes some.
    if (from != expectedReplyHost_ && owed == udpOwed_.end())
        return;
    if (from == expectedReplyHost_) {
        lastReply_ = d.data();
        if (protocol_) {
            bool complete = false;
            if (protocol_->checkReply(lastReply_, complete) && complete && onReply_)
                onReply_();
        }
    }
    const bool waited = exchange_ && exchange_->waitingUdp && from == expectedReplyHost_;
    if (!waited) {
        // Nothing waits for it: the answer of the command to that address that went out
        // unanswered and that it names (the oldest when it names none).
        if (owed == udpOwed_.end())
            return;
        settleLateAnswer(owed->second, protocol_ ? protocol_->answerNames(d.data()) : QByteArray());
        if (owed->second.empty())
            udpOwed_.erase(owed);
        return;
    }
    if (owed != udpOwed_.end() && answerOfAnother(owed->second, d.data(), exchange_->command.data))
        return;  // the command waits on for its own answer
    {
        // Answered in time: what went before to that address and names no panel is not
        // awaited any more (the panel answered past it).
        if (owed != udpOwed_.end()) {
            for (const OwedAnswers::Owed& gone : owed->second.forgetIf(
                     [](const OwedAnswers::Owed& o) { return o.names.isEmpty(); }))
                lateCalls_.erase(gone.tag);
            if (owed->second.empty())
                udpOwed_.erase(owed);
        }
        exchange_->waitingUdp = false;
        addMonitorData(QStringLiteral("<-") + wallMonitorName(), exchange_->peer, lastReply_);
        // The exchange goes on from the event loop, not inside this read.
        const quint64 serial = targetSerial_;
        const QByteArray reply = lastReply_;
        QTimer::singleShot(0, exchange_->context.data(), [this, serial, reply] {
            targetFinished(serial, TargetOutcome{true, reply});
        });
    }
}

// --- TCP -----------------------------------------------------------------------------------

std::optional<LargeRuntime::TargetOutcome> LargeRuntime::beginTcp(const QString& host, int port) {
    if (!isWallAddress(host))
        return TargetOutcome{};
    Exchange& ex = *exchange_;
    ex.peer = host + u':' + QString::number(port);
    addMonitorData(QStringLiteral("->") + wallMonitorName(), ex.peer, ex.command.data);
    const quint64 serial = targetSerial_;
    if (protocol_->hasOwnTransport()) {
        // The request outlives its target (a late answer is still told), never the runtime.
        protocol_->sendDirect(
            host, port, ex.command.data, this,
            [this, serial](const BaseLargeScr::DirectReply& r) {
                targetFinished(serial, TargetOutcome{!r.answer.isEmpty(), r.answer, r.unconfirmed});
            },
            [late = ex.command.answeredLate](const QByteArray&) {
                if (late)
                    late();
            });
        return std::nullopt;
    }
    QObject* context = targetContext();
    // A connection is made afresh for every send; the previous one to the same peer is let
    // go on this thread: none of its signals reaches an exchange any more (a late answer or
    // close of it would otherwise be read as the new exchange's), and the event loop frees it.
    bool letGoPrevious = false;
    // Connections their peers closed (a closed one no longer names its peer) go too.
    for (auto it = tcpClients_.begin(); it != tcpClients_.end();) {
        if ((*it)->state() != QAbstractSocket::UnconnectedState) {
            ++it;
            continue;
        }
        QTcpSocket* closed = it->release();
        it = tcpClients_.erase(it);
        closed->disconnect();
        closed->deleteLater();
    }
    for (auto it = tcpClients_.begin(); it != tcpClients_.end(); ++it) {
        QTcpSocket* c = it->get();
        if (c->peerName().compare(host, Qt::CaseInsensitive) == 0 && c->peerPort() == port) {
            QTcpSocket* old = it->release();
            tcpClients_.erase(it);
            old->disconnect();
            old->abort();
            old->deleteLater();
            letGoPrevious = true;
            break;
        }
    }
    auto client = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = client.get();
    tcpClients_.push_back(std::move(client));
    ex.socket = socket;
    const int timeout = replyTimeoutMs();
    const QByteArray data = ex.command.data;
    const bool wantReply = ex.command.wantReply;

    connect(socket, &QTcpSocket::connected, context,
            [this, serial, socket, data, wantReply, timeout, context] {
                if (socket->write(data) != data.size()) {
                    targetFinished(serial, TargetOutcome{});
                    return;
                }
                exchange_->tcpWritten = true;
                if (!wantReply) {
                    // Done when every byte has left, or after the time-out.
                    if (socket->bytesToWrite() == 0)
                        targetFinished(serial, TargetOutcome{true, {}});
                    return;
                }
                // The answer is what comes within the time-out after the send (or fills the
                // buffer).
                exchange_->collecting = true;
                QTimer::singleShot(timeout, context, [this, serial] { finishTcpReply(serial); });
            });
    connect(socket, &QTcpSocket::bytesWritten, context, [this, serial, socket, wantReply] {
        if (!wantReply && socket->bytesToWrite() == 0)
            targetFinished(serial, TargetOutcome{true, {}});
    });
    connect(socket, &QTcpSocket::readyRead, context, [this, serial, socket] {
        if (!exchange_ || !exchange_->collecting)
            return;
        exchange_->collected += socket->read(kTcpReplyBufferSize - exchange_->collected.size());
        if (exchange_->collected.size() >= kTcpReplyBufferSize)
            finishTcpReply(serial);
    });
    connect(socket, &QTcpSocket::disconnected, context, [this, serial] {
        if (exchange_ && exchange_->collecting)
            finishTcpReply(serial);
    });
    connect(socket, &QAbstractSocket::errorOccurred, context,
            [this, serial, socket, host, port, letGoPrevious] {
                if (!exchange_ || serial != targetSerial_)
                    return;
                if (exchange_->collecting)
                    finishTcpReply(serial);
                else if (exchange_->tcpWritten ||
                         !retryRefusedTcp(serial, socket, host, port, letGoPrevious))
                    targetFinished(serial, TargetOutcome{exchange_->tcpWritten, {}});
            });
    connectTcp(serial, socket, host, port);
    return std::nullopt;
}

void LargeRuntime::connectTcp(quint64 serial, QTcpSocket* socket, const QString& host, int port) {
    const int attempt = ++exchange_->tcpAttempt;
    // Not connected within the time-out: not sent; written but not gone: sent.
    QTimer::singleShot(replyTimeoutMs(), exchange_->context.data(), [this, serial, attempt] {
        if (exchange_ && serial == targetSerial_ && exchange_->tcpAttempt == attempt &&
            !exchange_->collecting)
            targetFinished(serial, TargetOutcome{exchange_->tcpWritten, {}});
    });
    socket->connectToHost(host, static_cast<quint16>(port));
}

bool LargeRuntime::retryRefusedTcp(quint64 serial, QTcpSocket* socket, const QString& host,
                                   int port, bool letGoPrevious) {
    Exchange& ex = *exchange_;
    if (ex.tcpRetried)
        return false;
    std::vector<QTcpSocket*> kept;
    for (const auto& c : lateTcpClients_) {
        if (c->peerName().compare(host, Qt::CaseInsensitive) == 0 && c->peerPort() == port)
            kept.push_back(c.get());
    }
    if (kept.empty() && !letGoPrevious)
        return false;
    // Their late answers are not awaited any more: their cells stay as told (unconfirmed).
    for (QTcpSocket* k : kept)
        releaseLateTcpClient(k);
    ex.tcpRetried = true;
    debugLog(kWallMonitorName, QStringLiteral("%1 refused the connection while %2 of ours stood; "
                                              "closed, the command goes once more")
                                   .arg(ex.peer)
                                   .arg(kept.size() + (letGoPrevious ? 1 : 0)));
    QTimer::singleShot(kRetryAfterClosingMs, ex.context.data(), [this, serial, socket, host, port] {
        if (exchange_ && serial == targetSerial_)
            connectTcp(serial, socket, host, port);
    });
    return true;
}

void LargeRuntime::finishTcpReply(quint64 serial) {
    if (!exchange_ || serial != targetSerial_ || !exchange_->collecting)
        return;
    Exchange& ex = *exchange_;
    ex.collecting = false;
    if (ex.socket && ex.collected.size() < kTcpReplyBufferSize)
        ex.collected += ex.socket->read(kTcpReplyBufferSize - ex.collected.size());
    if (ex.collected.isEmpty()) {
        // Written and not answered in time: the panel may still carry it out (a stopped
        // panel reads it when it goes on), and its answer is awaited on the connection.
        if (!ex.tcpWritten) {
            targetFinished(serial, TargetOutcome{});
            return;
        }
        if (ex.socket && ex.command.answeredLate)
            awaitLateTcpAnswer(ex.socket, ex.command.answeredLate);
        targetFinished(serial, TargetOutcome{true, {}, true});
        return;
    }
    addMonitorData(QStringLiteral("<-") + wallMonitorName(), ex.peer, ex.collected);
    targetFinished(serial, TargetOutcome{true, ex.collected});
}

void LargeRuntime::awaitLateTcpAnswer(QTcpSocket* socket, std::function<void()> late) {
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;  // closed: no answer can come on it
    const auto it = std::find_if(tcpClients_.begin(), tcpClients_.end(),
                                 [socket](const auto& c) { return c.get() == socket; });
    if (it == tcpClients_.end())
        return;
    if (lateTcpClients_.size() >= kMaxLateAnswers)
        releaseLateTcpClient(lateTcpClients_.front().get());
    lateTcpClients_.push_back(std::move(*it));
    tcpClients_.erase(it);
    const QString peer = socket->peerName() + u':' + QString::number(socket->peerPort());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, peer, late = std::move(late)] {
        const QByteArray answer = socket->readAll();
        if (answer.isEmpty())
            return;
        addMonitorData(QStringLiteral("<-") + wallMonitorName(), peer, answer);
        releaseLateTcpClient(socket);
        late();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { releaseLateTcpClient(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket] { releaseLateTcpClient(socket); });
    QTimer::singleShot(kMaxReplyTimeoutMs, socket, [this, socket] { releaseLateTcpClient(socket); });
}

void LargeRuntime::releaseLateTcpClient(QTcpSocket* socket) {
    const auto it = std::find_if(lateTcpClients_.begin(), lateTcpClients_.end(),
                                 [socket](const auto& c) { return c.get() == socket; });
    if (it == lateTcpClients_.end())
        return;
    QTcpSocket* released = it->release();
    lateTcpClients_.erase(it);
    released->disconnect(this);
    released->abort();
    released->deleteLater();
}

// --- The device manager's links ------------------------------------------------------------

std::optional<QByteArray> LargeRuntime::readDevice(ComType port) {
    return options_.deviceRead ? options_.deviceRead(port) : getDeviceMagr().takeRawReply(port);
}

void LargeRuntime::takeLateDeviceAnswer() {
    for (const OwedAnswers::Owed& gone : deviceOwed_.expire(clock_->nowMs()))
        lateCalls_.erase(gone.tag);
    if (deviceOwed_.empty()) {
        if (lateDevicePoll_)
            lateDevicePoll_->stop();
        return;
    }
    const std::optional<QByteArray> bytes = readDevice(devicePort());
    if (!bytes || bytes->isEmpty())
        return;
    settleLateAnswer(deviceOwed_, protocol_ ? protocol_->answerNames(*bytes) : QByteArray());
}

std::optional<LargeRuntime::TargetOutcome> LargeRuntime::beginDevice() {
    Exchange& ex = *exchange_;
    const ComType port = devicePort();
    // What came while nothing waited answers an earlier command, not this one.
    if (!deviceOwed_.empty())
        takeLateDeviceAnswer();
    ex.heldAnswer.reset();
    bool sent = false;
    if (options_.deviceSend) {
        sent = options_.deviceSend(ex.command.data, port);
    } else {
        int pauseMs = 0;
        sent = getDeviceMagr().sendToDeviceNoWait(ex.command.data, port, &pauseMs) == 0;
        ex.holdMs = pauseMs;
    }
    if (!sent || !ex.command.wantReply)
        return TargetOutcome{sent, {}};
    const int timeout = replyTimeoutMs();
    if (options_.deviceRead) {
        ex.lineReplies = !options_.deviceLineReplies || options_.deviceLineReplies(port);
    } else {
        ex.lineReplies = getDeviceMagr().readsNetworkReplies(port);
        getDeviceMagr().expectReplies(timeout);
    }
    ex.deadlineMs = clock_->nowMs() + timeout;
    const quint64 serial = targetSerial_;
    auto* poll = new QTimer(targetContext());
    poll->setInterval(kDevicePollMs);
    connect(poll, &QTimer::timeout, this, [this, serial] { pollDeviceReply(serial); });
    poll->start();
    return std::nullopt;
}

void LargeRuntime::pollDeviceReply(quint64 serial) {
    if (!exchange_ || serial != targetSerial_)
        return;
    Exchange& ex = *exchange_;
    const ComType port = devicePort();
    const std::optional<QByteArray> chunk = readDevice(port);
    const qint64 now = clock_->nowMs();
    if (chunk && !chunk->isEmpty() && ex.collected.isEmpty() && !deviceOwed_.empty() &&
        answerOfAnother(deviceOwed_, *chunk, ex.command.data)) {
        // An earlier command's answer (or another panel's): this one waits on.
    } else if (chunk && !chunk->isEmpty()) {
        // Answered in time: what went before on the link and names no panel is not awaited
        // any more (the panel answered past it).
        for (const OwedAnswers::Owed& gone : deviceOwed_.forgetIf(
                 [](const OwedAnswers::Owed& o) { return o.names.isEmpty(); }))
            lateCalls_.erase(gone.tag);
        ex.collected +=
            chunk->first(qMin(chunk->size(), kDeviceReplyBufferSize - ex.collected.size()));
        ex.lastChunkMs = now;
        if (ex.lineReplies || ex.collected.size() >= kDeviceReplyBufferSize) {
            targetFinished(serial, TargetOutcome{true, ex.collected});
            return;
        }
    }
    // A stream ends when no byte came for the reply time-out; nothing at all by then is no
    // reply: the command went out and may still be carried out (a stopped panel reads it when
    // it goes on), and its answer is awaited between the later commands.
    if (!ex.collected.isEmpty() && now - ex.lastChunkMs >= replyTimeoutMs()) {
        targetFinished(serial, TargetOutcome{true, ex.collected});
    } else if (ex.collected.isEmpty() && now >= ex.deadlineMs && ex.heldAnswer) {
        // The answer held for an owed command was this one's own.
        const QByteArray held = *ex.heldAnswer;
        heldAnswerIsOwn(deviceOwed_);
        targetFinished(serial, TargetOutcome{true, held});
    } else if (ex.collected.isEmpty() && now >= ex.deadlineMs) {
        if (ex.command.answeredLate) {
            oweLateAnswer(deviceOwed_, ex.command.data, now + kMaxReplyTimeoutMs,
                          ex.command.answeredLate);
            if (!lateDevicePoll_) {
                lateDevicePoll_ = new QTimer(this);
                lateDevicePoll_->setInterval(kDevicePollMs);
                connect(lateDevicePoll_, &QTimer::timeout, this, [this] {
                    if (!exchange_)  // a command's own wait reads the link
                        takeLateDeviceAnswer();
                });
            }
            lateDevicePoll_->start();
        }
        targetFinished(serial, TargetOutcome{true, {}, true});
    }
}

// --- Relay ---------------------------------------------------------------------------------

void LargeRuntime::createRelay() {
    const QString path = configFile(QStringLiteral("Config2.ini"));
    if (IniFile ini; ini.load(path)) {
        for (const QString& s :
             splitCommaText(ini.readString(QStringLiteral("Relay"), QStringLiteral("Senders"))))
            if (isValidIP(s.trimmed()))
                relayAllowList_ << s.trimmed();
    }
    // Without an allow-list the relay serves this machine only.
    const QHostAddress bindTo =
        relayAllowList_.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress::AnyIPv4;
    relay_ = std::make_unique<QUdpSocket>();
    bool bound = false;
    for (int i = 0; i < kPortCandidates && !bound; ++i)
        bound = relay_->bind(bindTo, static_cast<quint16>(options_.relayBasePort + i));
    if (!bound) {
        relay_.reset();
        return;
    }
    relayDrain_.attach(relay_.get(), kMaxPanelDatagram,
                       [this](const QNetworkDatagram& d) { onRelayDatagram(d); });
}

bool LargeRuntime::relaySenderAllowed(const QHostAddress& sender) const {
    const QHostAddress v4(sender.toIPv4Address());
    if (relayAllowList_.isEmpty())
        return v4.isLoopback();
    return relayAllowList_.contains(v4.toString());
}

void LargeRuntime::onRelayDatagram(const QNetworkDatagram& d) {
    const QByteArray data = d.data();
    if (!relaySenderAllowed(d.senderAddress()))
        return;
    // A datagram shorter than a command, or naming no cell of the wall, is dropped.
    if (data.size() < 2 || cols_ <= 0 || rows_ <= 0)
        return;
    const int target = static_cast<quint8>(data[1]);
    bool all = false;
    Rect r;
    if (target == 255) {
        all = true;
    } else {
        if (target < 1 || target > rows_ * cols_)
            return;
        const int col = (target - 1) % cols_ + 1;
        const int row = (target - 1) / cols_ + 1;
        r = Rect(col, row, col, row);
    }
    const QHostAddress sender = d.senderAddress();
    const quint16 senderPort = static_cast<quint16>(d.senderPort());
    // Queued like every plain send; the answer goes back when it comes. Requests beyond
    // what may wait are dropped unanswered.
    sendBuffer(r, all, data, true, [this, sender, senderPort](const PanelSendResult& res) {
        if (res.sent && !res.reply.isEmpty() && relay_)
            relay_->writeDatagram(res.reply, sender, senderPort);
    });
}

}  // namespace vx
