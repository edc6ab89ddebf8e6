/*
 * Queues camera commands for stream media servers on two independent lines, one for PTZ and one
 * for playback, each with its own job thread. A command passes through submit(), which settles its
 * place in the line, then startNext(), which hands it to the thread, then finished(), which starts
 * the next one and tells the outcome. The job itself works on copies, so the queues and failure
 * records stay with the owner's thread and need no lock. Serial numbers shared by both lines let
 * one server failure be told once.
 */
#include "codecs/localvideo/wall_camera_control.h"

#include "codecs/job_thread.h"
#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/ptz_control.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/sources/dec_source.h"
#include "foundation/delphi/format_text.h"

#include <algorithm>

namespace vx::codecs {

std::optional<StrmCameraTarget> strmCameraTarget(const StrmMediaSrvMgr& servers, int serverIndex,
                                                 int serverOutput, int subWindow) {
    if (serverIndex < 0 || serverIndex >= int(servers.servers.size()))
        return std::nullopt;
    const StrmMediaSrvItem& s = servers.servers[std::size_t(serverIndex)];
    // The decoder sub-window counts from 1, the server's window from 0: sub-window 3 becomes
    // window 2, while 0 (none) and 1 both become window 0.
    return StrmCameraTarget{s.serverIp, s.serverPort, strmChannelIndex(serverOutput),
                            std::max(0, subWindow - 1)};
}

WallCameraControl::WallCameraControl(int timeoutMs, QObject* parent)
    : QObject(parent), timeoutMs_(timeoutMs) {
    ptz_.jobs = std::make_unique<JobThread>();
    playback_.jobs = std::make_unique<JobThread>();
}

WallCameraControl::~WallCameraControl() = default;

bool WallCameraControl::busy() const {
    for (const Lane* lane : {&ptz_, &playback_}) {
        if (lane->running || !lane->waiting.empty() || lane->jobs->busy())
            return true;
    }
    return false;
}

namespace {

bool sameCameraTarget(const StrmCameraTarget& a, const StrmCameraTarget& b) {
    return a.host == b.host && a.port == b.port && a.channel == b.channel && a.window == b.window;
}

// Leaves out channel and window on purpose: a connection that fails concerns every target behind
// the same host and port.
QString serverKeyOf(const StrmCameraTarget& t) {
    return t.host + u':' + QString::number(t.port);
}

// The operator's text of a playback command's outcome: a server that took the command but
// did not answer, and a command that never reached it, are told with the server and the
// command named; the server's own answers as the server gives them.
QString playbackOutcomeText(const StrmCameraTarget& t, int action, int status,
                            const QString& lastError) {
    switch (status) {
        case StrmMediaServerHelper::kUnanswered:
            return delphiFormat(localVideoText("SLvPbUnanswered"),
                                {t.host, t.port, playbackActionName(action), lastError});
        case StrmMediaServerHelper::kLocalFailure:
            return delphiFormat(localVideoText("SLvPbNotSent"),
                                {playbackActionName(action), t.host, t.port, lastError});
        default:
            return playbackStatusText(status, lastError);
    }
}

}  // namespace

void WallCameraControl::sendPtz(const StrmCameraTarget& target, int tag, bool press, int speed,
                                std::function<void(const QString&)> done) {
    const std::optional<int> code = strmPtzCode(tag, press);
    // An unknown button is answered at once, within this call, and uses up no serial.
    if (!code) {
        if (done)
            done(QStringLiteral("unknown button %1").arg(tag));
        return;
    }
    Command c;
    c.target = target;
    c.code = *code;
    // A speed beyond either limit is sent as that limit instead of being refused.
    c.speed = std::clamp(speed, kDevicePtzMinSpeed, kDevicePtzMaxSpeed);
    c.done = std::move(done);
    submit(std::move(c));
}

void WallCameraControl::playback(const StrmCameraTarget& target, int action,
                                 std::function<void(const QString&)> done) {
    Command c;
    c.playback = true;
    c.target = target;
    c.code = action;
    c.done = std::move(done);
    submit(std::move(c));
}

void WallCameraControl::submit(Command command) {
    // One counter serves both lines, so finished() can tell whether a command was given before or
    // after a failure was told.
    command.serial = ++serial_;
    Lane& lane = laneOf(command.playback);
    auto sameTarget = [&command](const Command& w) { return sameCameraTarget(w.target, command.target); };
    if (!command.playback) {
        // In order, never merged across codes: only the same command as the last one waiting
        // for the camera takes its place.
        const auto last = std::find_if(lane.waiting.rbegin(), lane.waiting.rend(), sameTarget);
        // With a press and its release waiting, the same press given again is appended, because
        // the newest waiting command is the release. A repeat of the newest one keeps its place
        // but brings its own speed, serial and callback; the replaced callback is not called.
        if (last != lane.waiting.rend() && last->code == command.code) {
            *last = std::move(command);
        } else if (command.code < 128 &&
                   std::count_if(lane.waiting.begin(), lane.waiting.end(), sameTarget) >= kMaxWaitingPtz) {
            // Only codes below 128 are held to the limit: with 64 waiting for the camera the next
            // one is dropped and its caller told at once. Codes from 128 up are queued regardless,
            // since a lost release would leave the camera moving.
            if (command.done)
                command.done(delphiFormat(localVideoText("SLvPtzTooManyWaiting"),
                                          {serverKeyOf(command.target), kMaxWaitingPtz}));
            return;
        } else {
            lane.waiting.push_back(std::move(command));
        }
        startNext(lane);
        return;
    }
    const bool stop = command.code == kPlaybackStop;
    // At most one playback command waits per target, so the first match is the only one. An
    // ordinary newer command takes over its place: with A and B waiting, a new command for A still
    // goes out before B.
    const auto it = std::find_if(lane.waiting.begin(), lane.waiting.end(), sameTarget);
    if (stop) {
        // The older command has to go first, or it would be sent after the Stop and could undo it.
        // A command already running is not recalled.
        if (it != lane.waiting.end())
            lane.waiting.erase(it);
        lane.waiting.push_front(std::move(command));
    } else if (it != lane.waiting.end()) {
        *it = std::move(command);
    } else {
        lane.waiting.push_back(std::move(command));
    }
    startNext(lane);
}

void WallCameraControl::startNext(Lane& lane) {
    if (lane.running || lane.waiting.empty())
        return;
    lane.running = true;
    Command command = std::move(lane.waiting.front());
    lane.waiting.pop_front();
    lane.runningServer = serverKeyOf(command.target);
    const int timeout = timeoutMs_;
    const std::atomic<bool>* stop = lane.jobs->stopFlag();
    // The job needs its own copies because the command itself moves into the completion callback,
    // which still uses its target and `done`.
    const StrmCameraTarget target = command.target;
    const bool isPlayback = command.playback;
    const int code = command.code, speed = command.speed;
    lane.jobs->run(
        [target, isPlayback, code, speed, timeout, stop] {
            StrmMediaServerHelper h =
                StrmMediaServerHelper::at(target.host, target.port, timeout, stop);
            // PTZ yields no status, so this stays 0 for it and a non-empty error text marks the
            // failure.
            int status = 0;
            if (isPlayback)
                status = h.playbackControl(target.channel, target.window, code);
            else
                h.ptzControl(target.channel, target.window, code, speed);
            return std::make_pair(status, h.lastError());
        },
        [this, &lane, command = std::move(command)](std::pair<int, QString> r) {
            // Must be cleared before finished(): that calls startNext(), which returns at once
            // while the flag is set, and the line would then stall.
            lane.running = false;
            lane.runningServer.clear();
            if (command.playback)
                finished(command, playbackOutcomeText(command.target, command.code, r.first, r.second),
                         r.first == StrmMediaServerHelper::kLocalFailure ||
                             r.first == StrmMediaServerHelper::kUnanswered);
            else
                finished(command, r.second, !r.second.isEmpty());
        });
}

void WallCameraControl::finished(const Command& command, const QString& text, bool serverFailed) {
    const QString server = serverKeyOf(command.target);
    bool tell = true;
    QString told = text;
    if (serverFailed) {
        const auto already = toldThrough_.find(server);
        // Say commands 5, 6 and 7 were given to one server. When 5 fails, its text is told and 7
        // is recorded, so failures of 6 and 7 stay quiet; a failure of 8, given later, is told
        // again.
        if (already != toldThrough_.end() && command.serial <= already->second) {
            tell = false;  // the same failure was told already
        } else {
            toldThrough_[server] = serial_;
            // Every command to the server given so far is covered by this text.
            qsizetype later = 0;
            for (const Lane* lane : {&ptz_, &playback_}) {
                later += std::count_if(lane->waiting.begin(), lane->waiting.end(),
                                       [&server](const Command& w) { return serverKeyOf(w.target) == server; });
                if (lane->running && lane->runningServer == server)
                    ++later;  // the other line's command on its way to it
            }
            if (later > 0)
                told = delphiFormat(localVideoText("SLvTextAndLater"),
                                    {text, delphiFormat(localVideoText("SLvServerLaterCommands"),
                                                        {qlonglong(later)})});
        }
    } else {
        // Once a command gets through, the record is dropped, so the next failure is told even if
        // its command was given earlier.
        toldThrough_.erase(server);
    }
    // The next command goes out before the outcome is told (telling may show a box).
    startNext(laneOf(command.playback));
    if (tell && command.done)
        command.done(told);
}

}  // namespace vx::codecs
