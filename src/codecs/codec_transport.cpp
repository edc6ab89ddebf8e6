/*
 * Passes a codec's JSON message through the controller, either straight away on the link's channel
 * or as a job on the worker when one was given.
 */
#include "codecs/codec_transport.h"

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/device_jobs.h"

namespace vx::codecs {

ControllerPassThroughLink::ControllerPassThroughLink(ControllerChannel& channel, DeviceJobs* jobs)
    : channel_(channel), jobs_(jobs) {}

QByteArray ControllerPassThroughLink::sendTMsg(const QByteArray& json, int slot, int port) {
    return CodecPassThrough(channel_).sendTMsg(json, slot, port);
}

void ControllerPassThroughLink::sendTMsgLater(const QByteArray& json, int slot, int port,
                                              std::function<void(QByteArray)> done) {
    if (!jobs_) {
        done(sendTMsg(json, slot, port));
        return;
    }
    // The job captures copies and takes the worker's own channel argument instead of channel_,
    // because it may run after this call has returned.
    jobs_->run(
        [json, slot, port](ControllerChannel& ch) {
            return CodecPassThrough(ch).sendTMsg(json, slot, port);
        },
        std::move(done));
}

}  // namespace vx::codecs
