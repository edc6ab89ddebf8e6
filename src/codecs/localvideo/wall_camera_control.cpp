#include "codecs/localvideo/wall_camera_control.h"

#include "codecs/job_thread.h"
#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/ptz_control.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/sources/dec_source.h"

#include <algorithm>

namespace vx::codecs {

std::optional<StrmCameraTarget> strmCameraTarget(const StrmMediaSrvMgr& servers, int serverIndex,
                                                 int serverOutput, int subWindow) {
    if (serverIndex < 0 || serverIndex >= int(servers.servers.size()))
        return std::nullopt;
    const StrmMediaSrvItem& s = servers.servers[std::size_t(serverIndex)];
    return StrmCameraTarget{s.serverIp, s.serverPort, strmChannelIndex(serverOutput),
                            std::max(0, subWindow - 1)};
}

WallCameraControl::WallCameraControl(int timeoutMs, QObject* parent)
    : QObject(parent), timeoutMs_(timeoutMs), jobs_(std::make_unique<JobThread>()) {}

WallCameraControl::~WallCameraControl() = default;

bool WallCameraControl::busy() const {
    return jobs_->busy();
}

void WallCameraControl::sendPtz(const StrmCameraTarget& target, int tag, bool press, int speed,
                                std::function<void(const QString&)> done) {
    const std::optional<int> code = strmPtzCode(tag, press);
    if (!code) {
        if (done)
            done(QStringLiteral("unknown button %1").arg(tag));
        return;
    }
    const int s = std::clamp(speed, kDevicePtzMinSpeed, kDevicePtzMaxSpeed);
    const int timeout = timeoutMs_;
    const std::atomic<bool>* stop = jobs_->stopFlag();
    jobs_->run(
        [target, c = *code, s, timeout, stop] {
            StrmMediaServerHelper h =
                StrmMediaServerHelper::at(target.host, target.port, timeout, stop);
            h.ptzControl(target.channel, target.window, c, s);
            return h.lastError();
        },
        [done = std::move(done)](QString error) {
            if (done)
                done(error);
        });
}

void WallCameraControl::playback(const StrmCameraTarget& target, int action,
                                 std::function<void(const QString&)> done) {
    const int timeout = timeoutMs_;
    const std::atomic<bool>* stop = jobs_->stopFlag();
    jobs_->run(
        [target, action, timeout, stop] {
            StrmMediaServerHelper h =
                StrmMediaServerHelper::at(target.host, target.port, timeout, stop);
            const int status = h.playbackControl(target.channel, target.window, action);
            return std::make_pair(status, h.lastError());
        },
        [done = std::move(done)](std::pair<int, QString> r) {
            if (done)
                done(playbackStatusText(r.first, r.second));
        });
}

}  // namespace vx::codecs
