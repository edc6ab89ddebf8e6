/*
 * Opens a network source on one window of a stream media server's output, asks what a window
 * shows, and sets an output's window mode. Opening and asking both start in openOf, which checks
 * the source's vendor profile and the server and copies all that is to be sent into an Open. The
 * blocking calls then repoint the shared client, while the Later calls take just its timeout and
 * build a client of their own inside the job. Jobs capture copies instead of the switcher, so
 * neither the source nor the server list is read off the calling thread.
 */
#include "codecs/switching/strm_server_switching.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/job_thread.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_records.h"

#include <algorithm>

namespace vx::codecs {

QString strmServerFailureText(int status, const QString& lastMessage, const QString& host,
                              int port) {
    // The two named statuses put the server and the client's own message in the text; -2 and -1
    // have fixed texts. Any other code is shown as its number, so 7 gives the error-code text with
    // 7.
    switch (status) {
        case 0:
            return QString();
        case StrmMediaServerHelper::kLocalFailure:
            return boxText("SStrmServerSwitchFail", {host, port, lastMessage});
        case StrmMediaServerHelper::kUnanswered:
            return boxText("SStrmServerSwitchUnanswered", {host, port, lastMessage});
        case -2:
            return boxText("SStrmOpenPlayFailed");
        case -1:
            return boxText("SStrmCameraUnreachable");
        default:
            return boxText("SStrmServerErrorCode", {status});
    }
}

// Pane 3 of a split output gives window 2. With no pane clicked, 0 - 1 is raised to 0, the first
// window.
int strmWindowIndex(DecMode mode, int clickedPane) {
    if (mode != DecMode::sub4 && mode != DecMode::sub9)
        return 0;
    return std::max(0, clickedPane - 1);
}

// The pointer leads into the server list, so callers copy the address and port from it before a
// job starts. The default index -1 gives null.
const StrmMediaSrvItem* StrmServerSwitcher::serverOf(const StrmServerInput& in) const {
    if (in.serverIndex < 0 || in.serverIndex >= int(servers_.servers.size()))
        return nullptr;
    return &servers_.servers[size_t(in.serverIndex)];
}

// The shared client stays pointed at this server until another blocking call moves it.
bool StrmServerSwitcher::pointAt(const StrmServerInput& in) {
    const StrmMediaSrvItem* server = serverOf(in);
    if (!server)
        return false;
    helper_.host = server->serverIp;
    helper_.port = server->serverPort;
    return true;
}

struct StrmServerSwitcher::Open {
    QString host;
    int port = 0;
    OpenStreamRequest request;
};

// The vendor profile is checked first and is the one failure told in a box; a missing server ends
// quietly with nothing.
std::optional<StrmServerSwitcher::Open> StrmServerSwitcher::openOf(const DecSource& source,
                                                                   const StrmServerInput& in,
                                                                   int window, bool showErrors) {
    if (!source.factory || source.factory->factoryId < 0) {
        if (showErrors && show_)
            show_(boxText("SCardNoFactory"));
        return std::nullopt;
    }
    const StrmMediaSrvItem* server = serverOf(in);
    if (!server)
        return std::nullopt;
    Open o;
    o.host = server->serverIp;
    o.port = server->serverPort;
    OpenStreamRequest& r = o.request;
    // A negative index is raised to 0, so the request then names channel 0.
    r.channel = std::max(0, strmChannelIndex(in.serverOutput));
    r.window = window;
    r.factoryId = source.factory->factoryId;
    r.sourceChannel = source.channel;
    r.sourceSubChannel = source.subChannel;
    r.address = source.ip;
    r.sdkPort = source.effectiveSdkPort();
    r.userName = source.effectiveUserName();
    r.password = source.effectivePassword();
    return o;
}

// The result depends on the status alone; showErrors and an empty text affect just the box.
bool StrmServerSwitcher::tellOutcome(int status, const QString& text, bool showErrors) const {
    if (status == 0)
        return true;
    if (showErrors && show_ && !text.isEmpty())
        show_(text);
    return false;
}

bool StrmServerSwitcher::switchSource(const DecSource& source, const StrmServerInput& in,
                                      int window, bool showErrors) {
    const std::optional<Open> o = openOf(source, in, window, showErrors);
    if (!o)
        return false;
    helper_.host = o->host;
    helper_.port = o->port;
    // The client's last error is read straight after the call, before another command on the
    // shared client can replace it.
    const int status = helper_.openStream(o->request);
    return tellOutcome(status, strmServerFailureText(status, helper_.lastError(), o->host, o->port),
                       showErrors);
}

void StrmServerSwitcher::switchSourceLater(JobThread& jobs, const DecSource& source,
                                           const StrmServerInput& in, int window,
                                           bool showErrors,
                                           std::function<void(bool, bool)> done) {
    const std::optional<Open> o = openOf(source, in, window, showErrors);
    // Here `done` runs before this method returns, so the caller must be ready for it at that
    // point.
    if (!o) {
        done(false, false);
        return;
    }
    const int timeoutMs = helper_.timeoutMs;
    const std::atomic<bool>* stop = jobs.stopFlag();
    // The stop flag is captured as a pointer and must outlive the job; everything else is held by
    // value. The error text leaves with the status because the client ends with the job.
    jobs.run(
        [open = *o, timeoutMs, stop] {
            StrmMediaServerHelper server =
                StrmMediaServerHelper::at(open.host, open.port, timeoutMs, stop);
            const int status = server.openStream(open.request);
            return std::pair<int, QString>(status, server.lastError());
        },
        [show = show_, showErrors, host = o->host, port = o->port,
         done = std::move(done)](const std::pair<int, QString>& r) {
            const QString text = strmServerFailureText(r.first, r.second, host, port);
            // The box comes before `done`, so the caller's follow-up starts after the operator has
            // been told.
            if (r.first != 0 && showErrors && show && !text.isEmpty())
                show(text);
            done(r.first == 0, r.first == StrmMediaServerHelper::kUnanswered);
        });
}

void StrmServerSwitcher::windowShowsLater(JobThread& jobs, const DecSource& source,
                                          const StrmServerInput& in, int window,
                                          std::function<void(std::optional<bool>)> done) {
    // Errors are kept quiet because this is a question, not a switch; without a profile or server
    // the answer is simply nothing.
    const std::optional<Open> o = openOf(source, in, window, false);
    if (!o) {
        done(std::nullopt);
        return;
    }
    const int timeoutMs = helper_.timeoutMs;
    const std::atomic<bool>* stop = jobs.stopFlag();
    jobs.run(
        [open = *o, timeoutMs, stop]() -> std::optional<bool> {
            StrmMediaServerHelper server =
                StrmMediaServerHelper::at(open.host, open.port, timeoutMs, stop);
            QByteArray block;
            // The query names the server's output by its number, one above its channel index.
            if (!server.queryChannelInfo(open.request.channel + 1, block))
                return std::nullopt;
            const StrmChannelInfo info = parseStrmChannelInfo(block);
            // The server has answered, so a window outside its list is a definite no, not a
            // missing answer: window 4 of a list of four gives false.
            if (open.request.window < 0 || open.request.window >= int(info.windows.size()))
                return false;
            const StrmChannelWindow& w = info.windows[size_t(open.request.window)];
            // Address, channel and sub-channel must all match on a window in use; port and login
            // are not compared.
            return w.inUse && w.sourceIp == open.request.address &&
                   w.channel == open.request.sourceChannel &&
                   w.subChannel == open.request.sourceSubChannel;
        },
        std::move(done));
}

// True means there was a server to tell; the outcome of the command is not passed on.
bool StrmServerSwitcher::setChannelMode(const StrmServerInput& in, DecMode mode) {
    if (!pointAt(in))
        return false;
    helper_.setChannelMode(std::max(0, strmChannelIndex(in.serverOutput)),
                           streamServerModeOf(mode));
    return true;
}

bool StrmServerSwitcher::setChannelModeLater(JobThread& jobs, const StrmServerInput& in,
                                             DecMode mode) {
    const StrmMediaSrvItem* server = serverOf(in);
    if (!server)
        return false;
    const QString host = server->serverIp;
    const int port = server->serverPort;
    const int timeoutMs = helper_.timeoutMs;
    const std::atomic<bool>* stop = jobs.stopFlag();
    // Channel and mode code are worked out before the job starts, so the job carries plain values.
    const int channel = std::max(0, strmChannelIndex(in.serverOutput));
    const int code = streamServerModeOf(mode);
    jobs.run(
        [host, port, timeoutMs, stop, channel, code] {
            StrmMediaServerHelper::at(host, port, timeoutMs, stop).setChannelMode(channel, code);
            return true;
        },
        [](bool) {});
    return true;
}

}  // namespace vx::codecs
