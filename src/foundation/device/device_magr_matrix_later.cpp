// Device commands as queued exchanges: a matrix switcher's log-in, switching and command
// sequences, each step a completion that runs later on the device manager's thread, so the
// window's thread never waits for a matrix. The frames, their order, the log-in and the reply
// waits are those of the blocking calls in device_magr.cpp and device_magr_matrix.cpp.

#include "foundation/app/debug_log.h"
#include "foundation/commands/cmd_list.h"
#include "foundation/device/com_port_pool.h"
#include "foundation/device/controller_net_link.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/device_net_links.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/link/frame_text.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/net/tcp_client.h"
#include "foundation/services/matrix_driver.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/hex_digits.h"

#include <array>

namespace vx {

namespace {

constexpr std::array<RegisteredText, 3> kFrameSendTexts{{
    {"SDeviceSendLinkBusy", u"链路忙，没有发送"},
    {"SDeviceSendNotLoggedIn", u"矩阵没有登录，没有发送"},
    {"SDeviceSendNotWritten", u"发送失败"},
}};

quint8 laterSignalKindOf(int device) {
    return device >= 0 && device <= kLastMatrixDevice ? matrixSignalKind(ComType(device)) : 0;
}

// One command sequence under way: its frames, where it stands, and what it tells at the end.
struct DeviceSequenceRun {
    QByteArrayList frames;
    int device = 0;
    QPointer<QObject> receiver;
    bool guarded = false;  // a receiver was given: its end stops the sequence
    int index = 0;
    int outcome = 0;  // -1: one did not go out; else kDeviceUnanswered: one not answered
    bool allSent = true;
    bool keepUnanswered = false;
    DeviceMagr::FramesUnanswered unanswered;
    std::function<void()> finished;
    std::function<void(int, bool, DeviceMagr::FramesUnanswered)> done;

    bool receiverGone() const { return guarded && !receiver; }
};

}  // namespace

void DeviceMagr::runDeviceSequence(std::function<void(std::function<void()>)> body) {
    // An empty body only starts the waiting sequences (the running one finished later).
    if (body)
        deviceSequences_.push_back(std::move(body));
    if (deviceSequenceRunning_)
        return;
    // Sequences that finish at once run one after another here, without growing the stack.
    deviceSequenceRunning_ = true;
    while (!deviceSequences_.empty()) {
        auto next = std::move(deviceSequences_.front());
        deviceSequences_.pop_front();
        auto state = std::make_shared<int>(0);  // 0 running, 1 finished inside, 2 went later
        QPointer<DeviceMagr> self(this);
        next([self, state] {
            if (*state == 0) {
                *state = 1;
                return;
            }
            if (*state != 2 || !self)
                return;
            *state = 1;
            // Finished later: the next waiting sequence starts now.
            self->deviceSequenceRunning_ = false;
            self->runDeviceSequence({});
        });
        if (*state == 0) {
            *state = 2;
            return;  // still running: its end starts the next
        }
    }
    deviceSequenceRunning_ = false;
}

void DeviceMagr::sendMatrixSequenceLater(int device, std::shared_ptr<const CmdList> commands,
                                         int index, QByteArray secret,
                                         std::function<void(bool, QByteArray)> done) {
    // As sendMatrixSequence: every frame, then the device's answer to it.
    struct Step {
        int device;
        std::shared_ptr<const CmdList> commands;
        QByteArray secret;
        int wait;
        bool answered = true;
        QByteArray lastReply;
        std::function<void(bool, QByteArray)> done;
    };
    auto step = std::make_shared<Step>();
    step->device = device;
    step->commands = std::move(commands);
    step->secret = std::move(secret);
    step->wait = deviceReplyWaitMs(device);
    step->done = std::move(done);
    // The step holds itself only weakly; the pending reply read holds it.
    auto next = std::make_shared<std::function<void(int)>>();
    QPointer<DeviceMagr> self(this);
    *next = [self, step, weak = std::weak_ptr<std::function<void(int)>>(next)](int i) {
        if (!self)
            return;
        if (i >= step->commands->count()) {
            auto finish = std::move(step->done);
            if (finish)
                finish(step->answered, step->lastReply);
            return;
        }
        self->sendRawAt(step->commands->getCmd(i), step->device, false, false, step->secret);
        self->readReplyAtLater(step->wait, false, step->device,
                               [self, step, next = weak.lock(), i](std::optional<QByteArray> reply) {
                                   step->answered = reply.has_value();
                                   if (self && reply)
                                       self->replyOutcome(step->device, true);
                                   step->lastReply = reply.value_or(QByteArray());
                                   if (next)
                                       (*next)(i + 1);
                               });
    };
    (*next)(index);
}

void DeviceMagr::logInMatrixLater(int device, std::function<void(bool)> done) {
    BaseMatrix* driver = loginDriver(device);
    if (!driver) {
        done(true);
        return;
    }
    if (driver->loggedIn) {
        driver->lastActiveTick = clock_->nowMs();
        done(true);
        return;
    }
    const MatrixSet set = settings_->device(device);
    auto commands = std::make_shared<CmdList>();
    if (!driver
             ->addLoginCmds(quint8(set.devAddr), laterSignalKindOf(device), set.comSet.user,
                            set.comSet.pass, *commands)
             .ok()) {
        done(false);
        return;
    }
    // The log-in frames carry the password (or the driver's default in its place).
    const QByteArray secret = gbk::encode(driver->loginSecret(set.comSet.user, set.comSet.pass));
    QPointer<DeviceMagr> self(this);
    sendMatrixSequenceLater(
        device, commands, 0, secret,
        [self, device, driver, done = std::move(done)](bool answered, QByteArray lastReply) {
            // The driver may have been replaced while the log-in ran.
            if (!self || self->loginDriver(device) != driver) {
                done(false);
                return;
            }
            // A matrix that does not answer its log-in is not logged in.
            if (!answered || !driver->checkLoginReply(lastReply)) {
                done(false);
                return;
            }
            driver->loggedIn = true;
            driver->lastActiveTick = self->clock_->nowMs();
            done(true);
        });
}

bool DeviceMagr::framesOnOwnConnections(int device) const {
    if (!hasOwnNetworkLink(device))
        return false;
    const MatrixComSet& link = settings_->device(device).comSet;
    return link.comType == link_kind::kTcp && !link.tcpLongConn;
}

quint64 DeviceMagr::ownTcpConnectionOfFrame(int device) const {
    return framesOnOwnConnections(device) ? deviceNet_->tcpConnection(device) : 0;
}

void DeviceMagr::sendDeviceCommandAtLater(const QByteArray& bytes, int device, bool keepUnanswered,
                                          std::function<void(int, QByteArray, quint64)> done) {
    // As sendDeviceCommandAt: the exclusive link, the log-in, the frame, the answer. A device
    // on a network link of its own takes nothing of the controller's link: its frames and
    // answers travel on that link, one sequence after another, and a controller that is slow
    // or silent holds none of them back.
    const bool ownLink = hasOwnNetworkLink(device);
    const auto release = [this, ownLink] {
        if (!ownLink)
            endExclusive();
    };
    auto exchange = [this, bytes, device, keepUnanswered, release,
                     done = std::move(done)](bool taken) {
        if (!taken) {
            done(-1, {}, 0);
            return;
        }
        logInMatrixLater(device, [this, bytes, device, keepUnanswered, release,
                                  done](bool loggedIn) {
            const quint64 drops = frameDrops(device);
            if (!loggedIn || !sendRawAt(bytes, device, false, false)) {
                release();
                done(-1, {}, 0);
                return;
            }
            const quint64 connection = ownTcpConnectionOfFrame(device);
            // A frame that never reached the device (no TCP connection) is not sent.
            deviceFrameSettledLater(device, drops, [this, device, keepUnanswered, connection,
                                                    release, done](bool sent) {
                if (!sent) {
                    release();
                    done(-1, {}, 0);
                    return;
                }
                readReplyAtLater(
                    deviceReplyWaitMs(device), false, device,
                    [this, device, keepUnanswered, connection, release,
                     done](std::optional<QByteArray> r) {
                        release();
                        const int outcome = replyOutcome(device, r.has_value());
                        // Its late answer can only come on its own connection: kept open.
                        const bool kept = outcome == kDeviceUnanswered && keepUnanswered &&
                                          deviceNet_->keepTcpForLateAnswer(device, connection);
                        done(outcome, r.value_or(QByteArray()), kept ? connection : 0);
                    });
            });
        });
    };
    if (ownLink)
        exchange(true);
    else
        beginExclusiveLater(true, 2000, std::move(exchange));
}

int DeviceMagr::replyOutcome(int device, bool answered) {
    // The devices on links of their own: the matrices and the power sequencer.
    if (!hasLinkOfItsOwn(device))
        return 0;
    std::optional<MatrixSet>& on = answeredOn_[size_t(device)];
    const MatrixSet now = settings_->device(device);
    if (answered) {
        on = now;
        lateSwitches_.answeredInTime(device);
        return 0;
    }
    // Only a matrix that answers its commands on this link tells anything by its silence:
    // one heard answering there, or one whose protocol answers every command.
    const BaseMatrix* driver = device <= kLastMatrixDevice ? matrixObj(ComType(device)) : nullptr;
    const bool answers = (on && *on == now) || (driver && driver->answersEveryCommand());
    return answers ? kDeviceUnanswered : 0;
}

DeviceMagr::FrameStream DeviceMagr::frameStreamOf(int device) const {
    if (device < 0 || device >= kDeviceCount)
        return FrameStream::None;
    const CtlSet ctl = settings_->controller();
    // The controller's link carries the frame as sendRawAt routes it.
    const bool controllerTcp = ctl.netSelect && ctl.netUsetcp;
    if (device == kCtrlDevice)
        return controllerTcp && !demo_ ? FrameStream::ControllerTcp : FrameStream::None;
    if (isWallDevice(device))
        return controllerTcp && settings_->wall(device).connMode == ConnMode::cmCtrl
                   ? FrameStream::ForwardTcp
                   : FrameStream::None;
    if (!hasLinkOfItsOwn(device))
        return FrameStream::None;
    const quint8 kind = settings_->device(device).comSet.comType;
    if (kind == link_kind::kTcp)
        return FrameStream::OwnTcp;
    if (kind == 0 || kind == link_kind::kControllerLoopOut)
        return controllerTcp ? FrameStream::ForwardTcp : FrameStream::None;
    return FrameStream::None;
}

quint64 DeviceMagr::frameDrops(int device) const {
    switch (frameStreamOf(device)) {
        case FrameStream::OwnTcp:
            return deviceNet_->tcpDrops(device);
        case FrameStream::ControllerTcp:
            return net_->tcpDrops(false);
        case FrameStream::ForwardTcp:
            return net_->tcpDrops(true);
        case FrameStream::None:
            break;
    }
    return 0;
}

void DeviceMagr::deviceFrameSettledLater(int device, quint64 dropsBefore,
                                         std::function<void(bool)> done) {
    const FrameStream stream = frameStreamOf(device);
    if (stream == FrameStream::None) {
        done(true);
        return;
    }
    // The connection is made or given up within its bound; a little more for the event loop.
    const qint64 deadline = clock_->nowMs() + CnTCP::kConnectWaitMs + 1000;
    QPointer<DeviceMagr> self(this);
    whenReady(
        [self, device, stream] {
            if (!self)
                return true;
            if (stream == FrameStream::OwnTcp)
                return !self->deviceNet_->tcpFramesWaiting(device);
            return !self->net_->tcpFramesWaiting(stream == FrameStream::ForwardTcp);
        },
        deadline, [self, device, dropsBefore, done = std::move(done)](bool) {
            done(self && self->frameDrops(device) == dropsBefore);
        });
}

void DeviceMagr::sendDeviceCommandsLater(const QByteArrayList& frames, ComType device,
                                         QObject* receiver, std::function<void(int, bool)> done) {
    sendDeviceFramesLater(frames, device, receiver, false,
                          [done = std::move(done)](int last, bool all, FramesUnanswered) {
                              if (done)
                                  done(last, all);
                          });
}

void DeviceMagr::sendDeviceFramesLater(const QByteArrayList& frames, ComType device,
                                       QObject* receiver, bool keepUnanswered,
                                       std::function<void(int, bool, FramesUnanswered)> done) {
    auto run = std::make_shared<DeviceSequenceRun>();
    run->frames = frames;
    run->device = toIndex(device);
    run->receiver = receiver;
    run->guarded = receiver != nullptr;
    run->allSent = !frames.isEmpty();
    run->keepUnanswered = keepUnanswered;
    run->done = std::move(done);
    QPointer<DeviceMagr> self(this);
    runDeviceSequence([self, run](std::function<void()> finished) {
        run->finished = std::move(finished);
        // The step holds itself only weakly; the pending command holds it.
        auto next = std::make_shared<std::function<void()>>();
        *next = [self, run, weak = std::weak_ptr<std::function<void()>>(next)] {
            const auto end = [run](bool tell) {
                auto finished = std::move(run->finished);
                auto done = std::move(run->done);
                if (tell && done)
                    done(run->frames.isEmpty() ? -1 : run->outcome, run->allSent,
                         std::move(run->unanswered));
                if (finished)
                    finished();
            };
            if (!self || run->receiverGone()) {
                end(false);  // nothing more goes out; nobody is told
                return;
            }
            if (run->index >= run->frames.size()) {
                end(true);
                return;
            }
            const QByteArray frame = run->frames.at(run->index++);
            self->sendDeviceCommandAtLater(
                frame, run->device, run->keepUnanswered,
                [run, next = weak.lock()](int result, QByteArray reply, quint64 kept) {
                    // The answer to a switch's command may refuse it (a switch sequence keeps
                    // what it leaves unanswered).
                    const BaseMatrix* driver = run->device <= kLastMatrixDevice
                                                   ? matrixObj(ComType(run->device))
                                                   : nullptr;
                    if (result == 0 && run->keepUnanswered && driver && !reply.isEmpty() &&
                        driver->refusesSwitch(reply))
                        result = kDeviceRefused;
                    if (result == -1 || run->outcome == 0)
                        run->outcome = result;
                    run->allSent = run->allSent && result == 0;
                    if (result == kDeviceUnanswered) {
                        ++run->unanswered.count;
                        if (kept)
                            run->unanswered.connections.push_back(kept);
                    }
                    if (next)
                        (*next)();
                });
        };
        (*next)();
    });
}

QString DeviceMagr::frameSendText(FrameSend outcome) {
    static const bool registered = [] {
        registerLanguageTexts(kFrameSendTexts);
        return true;
    }();
    (void)registered;
    switch (outcome) {
        case FrameSend::Sent:
            return {};
        case FrameSend::LinkBusy:
            return resText("SDeviceSendLinkBusy");
        case FrameSend::NotLoggedIn:
            return resText("SDeviceSendNotLoggedIn");
        case FrameSend::NotWritten:
            break;
    }
    return resText("SDeviceSendNotWritten");
}

void DeviceMagr::sendAfterLogInLater(const QByteArray& frame, ComType device, QObject* receiver,
                                     std::function<void(FrameSend)> done) {
    const int index = toIndex(device);
    QPointer<QObject> guard(receiver);
    const bool guarded = receiver != nullptr;
    QPointer<DeviceMagr> self(this);
    runDeviceSequence([self, frame, index, guard, guarded,
                       done = std::move(done)](std::function<void()> finished) mutable {
        auto end = [guard, guarded, done = std::move(done), finished](FrameSend outcome) {
            if ((!guarded || guard) && done)
                done(outcome);
            finished();
        };
        if (!self || (guarded && !guard)) {
            finished();  // nothing goes out; nobody is told
            return;
        }
        auto send = [self, frame, index, guard, guarded, end, finished](FrameSend upToNow) {
            if (upToNow != FrameSend::Sent) {
                end(upToNow);
                return;
            }
            if (!self || (guarded && !guard)) {
                finished();
                return;
            }
            const quint64 drops = self->frameDrops(index);
            if (self->sendToDeviceNoWait(frame, ComType(index), nullptr) != 0) {
                end(FrameSend::NotWritten);
                return;
            }
            self->deviceFrameSettledLater(index, drops, [end](bool sent) {
                end(sent ? FrameSend::Sent : FrameSend::NotWritten);
            });
        };
        const BaseMatrix* driver = self->loginDriver(index);
        if (!driver || driver->loggedIn) {
            send(FrameSend::Sent);
            return;
        }
        // A matrix on a network link of its own logs in there: the controller's link, busy or
        // silent, holds nothing back.
        if (self->hasOwnNetworkLink(index)) {
            self->logInMatrixLater(index, [send](bool loggedIn) {
                send(loggedIn ? FrameSend::Sent : FrameSend::NotLoggedIn);
            });
            return;
        }
        self->beginExclusiveLater(true, 2000, [self, index, send](bool taken) {
            if (!taken) {
                send(FrameSend::LinkBusy);
                return;
            }
            self->logInMatrixLater(index, [self, send](bool loggedIn) {
                if (self)
                    self->endExclusive();
                send(loggedIn ? FrameSend::Sent : FrameSend::NotLoggedIn);
            });
        });
    });
}

void DeviceMagr::sendHexToDeviceLater(QByteArrayView hexText, ComType device, QObject* receiver,
                                      std::function<void(int)> done) {
    sendDeviceCommandsLater({hexPairsToBytes(filterHexText(hexText, true))}, device, receiver,
                            [done = std::move(done)](int last, bool) {
                                if (done)
                                    done(last);
                            });
}

void DeviceMagr::takeLateAnswer(int device, const QByteArray& bytes, quint64 connection) {
    lateSwitches_.collect(device, bytes, clock_->nowMs(), connection);
    judgeLateAnswersWhenQuiet(device);
}

void DeviceMagr::judgeLateAnswersWhenQuiet(int device) {
    const std::optional<qint64> at = lateSwitches_.judgeAt(device);
    if (!at || device < 0 || device >= kDeviceCount || lateJudgeSet_[size_t(device)])
        return;
    lateJudgeSet_[size_t(device)] = true;
    QPointer<DeviceMagr> self(this);
    whenReady([] { return false; }, *at, [self, device](bool) {
        if (!self)
            return;
        self->lateJudgeSet_[size_t(device)] = false;
        const BaseMatrix* driver =
            device <= kLastMatrixDevice ? matrixObj(ComType(device)) : nullptr;
        // The collections quiet by now; one that more came to meanwhile waits on.
        self->tellLateSettled(device,
                              self->lateSwitches_.judge(device, driver, self->clock_->nowMs()));
        if (self)
            self->judgeLateAnswersWhenQuiet(device);
    });
}

void DeviceMagr::tellLateSettled(int device,
                                 const std::vector<LateSwitchAnswers::Settled>& settled) {
    QPointer<DeviceMagr> self(this);
    for (const LateSwitchAnswers::Settled& s : settled) {
        if (s.made)
            Q_EMIT matrixSwitch(s.device, s.input, s.output);
        if (!self)
            return;
        Q_EMIT matrixSwitchAnsweredLate(s.device, s.input, s.output, s.made);
        if (!self)
            return;
    }
    deviceNet_->keepOnlyTcp(device, lateSwitches_.connectionsWaiting(device));
}

std::optional<QByteArray> DeviceMagr::afterOwedAnswers(int device, const QByteArray& bytes) {
    const BaseMatrix* driver = device <= kLastMatrixDevice ? matrixObj(ComType(device)) : nullptr;
    std::vector<LateSwitchAnswers::Settled> settled;
    QByteArray reply =
        lateSwitches_.takeOwedAnswers(device, bytes, clock_->nowMs(), driver, settled);
    if (!settled.empty())
        tellLateSettled(device, settled);
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

bool DeviceMagr::forwardedAnswersApart(int device) const {
    if (!isMatrixDevice(device))
        return false;
    // Behind the controller: on its loop-out port, or by default (no link kind set).
    const quint8 kind = settings_->device(device).comSet.comType;
    if (kind != link_kind::kControllerLoopOut && kind != 0)
        return false;
    const CtlSet ctl = settings_->controller();
    return ctl.netSelect && (ctl.netUsetcp || ctl.forwardPort != ctl.remotePort);
}

bool DeviceMagr::takeForwardedAnswer(const QByteArray& line, const QString& peer) {
    // The matrices behind the controller share its loop-out port: the one whose switch has
    // waited longest is answered first.
    int device = -1;
    std::optional<quint64> since;
    for (int d = 0; d <= kLastMatrixDevice; ++d) {
        const std::optional<quint64> owes = lateSwitches_.owesSince(d);
        if (owes && (!since || *owes < *since) && forwardedAnswersApart(d)) {
            device = d;
            since = owes;
        }
    }
    if (device < 0)
        return false;
    // The link cut the line end off: each line is one answer.
    const QByteArray answer = line + '\n';
    if (lateSwitches_.takes(device)) {
        addMonitorData(kindText(QStringLiteral("<-"), device), peer, line);
        takeLateAnswer(device, answer);
        return true;
    }
    // A read of its reply runs: what its switches owe comes first, then the reply.
    if (afterOwedAnswers(device, answer))
        return false;
    addMonitorData(kindText(QStringLiteral("<-"), device), peer, line);
    return true;
}

void DeviceMagr::takeLateSerialAnswers() {
    for (int device = 0; device < kDeviceCount; ++device) {
        if (!lateSwitches_.takes(device) || !hasOwnSerialPort(device))
            continue;
        for (ComObject* port : comPorts_->portsFor(device)) {
            // A port the controller or another device reads on keeps its bytes for them.
            bool shared = false;
            for (int other = 0; other < kDeviceCount && !shared; ++other)
                shared = other != device && port->usedBy(other) &&
                         (other == kCtrlDevice || !lateSwitches_.takes(other));
            if (shared || port->received().isEmpty())
                continue;
            const QByteArray bytes = port->takeReceived();
            addMonitorData(kindText(QStringLiteral("<-"), device), port->portName(), bytes);
            takeLateAnswer(device, bytes);
        }
    }
}

void DeviceMagr::sendSwitchCommandsLater(const QByteArrayList& frames, ComType device,
                                         std::vector<std::pair<int, int>> routes, QObject* receiver,
                                         std::function<void(int, bool)> done) {
    QPointer<DeviceMagr> self(this);
    const int index = toIndex(device);
    sendDeviceFramesLater(
        frames, device, receiver, true,
        [self, index, routes = std::move(routes), done = std::move(done)](
            int last, bool all, FramesUnanswered unanswered) mutable {
            // Left unanswered on a link of its own, the switch settles once its answer comes
            // after all: one for each frame left unanswered (on its own connection when the
            // link makes one for each frame).
            // A connection that went cannot bring it.
            const bool reachable = !unanswered.connections.empty() ||
                                   !self || !self->framesOnOwnConnections(index);
            if (self && last == kDeviceUnanswered && reachable &&
                (self->hasOwnNetworkLink(index) || self->hasOwnSerialPort(index) ||
                 self->forwardedAnswersApart(index)))
                self->lateSwitches_.expect(index, std::move(routes), unanswered.count,
                                           std::move(unanswered.connections));
            // Kept connections no switch waits on (one it left behind, the oldest past the
            // bound) are closed.
            if (self)
                self->deviceNet_->keepOnlyTcp(index, self->lateSwitches_.connectionsWaiting(index));
            if (done)
                done(last, all);
        });
}

bool DeviceMagr::switchMatrixLater(ComType matrix, quint8 signalKind, MatrixRoute route,
                                   QObject* receiver, std::function<void(int)> done) {
    BaseMatrix* driver = matrixObj(matrix);
    lastMatrixError_.clear();
    if (!driver) {
        lastMatrixError_ = matrixDriverMissing();
        return false;
    }
    const int device = toIndex(matrix);
    const MatrixSet set = settings_->device(device);
    const int input = route.input;
    route.input += set.comSet.portStart;
    CmdList commands;
    const MatrixResult built =
        driver->addSwitchCmds(quint8(set.devAddr), signalKind, route, commands);
    if (!built.ok()) {
        // The driver refused the route: nothing is sent and nothing records it.
        lastMatrixError_ = built.error;
        debugLog(QStringLiteral("Matrix"), built.error);
        return false;
    }
    QByteArrayList frames;
    for (int i = 0; i < commands.count(); ++i)
        frames << commands.getCmd(i);
    QPointer<DeviceMagr> self(this);
    const int output = route.output;
    sendSwitchCommandsLater(
        frames, matrix, {{input, output}}, receiver,
        [self, matrix, driver, device, input, output, done = std::move(done)](int last, bool all) {
            // The driver hears of it unless it went meanwhile.
            if (self && matrixObj(matrix) == driver)
                driver->commandsSent(all);
            // Told once its commands went out, with the input as the
            // operator numbers it: a switch that did not reach the
            // matrix leaves what the console shows as the matrix routes.
            if (self && all)
                Q_EMIT self->matrixSwitch(device, input, output);
            if (done)
                done(last);
        });
    return true;
}

}  // namespace vx
