/*
 * Answers a decoder card host's requests by building a short-lived InputCardBlocks or
 * CodecPassThrough over the controller's channel. The plain reads do so on the calling thread,
 * while the Later ones hand the same exchange to DeviceJobs along with the completion.
 */
#include "codecs/switching/controller_card_host.h"

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/input_card_blocks.h"

namespace vx::codecs {

ControllerCardHost::ControllerCardHost(ControllerChannel& channel, DeviceJobs* jobs)
    : channel_(channel), jobs_(jobs) {}

int ControllerCardHost::readInputCardParams(int channel, QByteArray& block) {
    return InputCardBlocks(channel_).readInputCardParams(channel, block);
}

QString ControllerCardHost::cardAddressByPassThrough(int slot, int port) {
    return CodecPassThrough(channel_).getDecoderCardIP(slot, port);
}

int ControllerCardHost::switchDecoderSource(int channel, int subChannel,
                                            const QByteArray& record) {
    // Queued: nothing waits.
    return InputCardBlocks(channel_).switchDecoderSource(channel, subChannel, record);
}

void ControllerCardHost::readInputCardParamsLater(
    int channel, std::function<void(std::pair<int, QByteArray>)> done) {
    // jobs_ is a QPointer, so this also covers a DeviceJobs that was destroyed after construction,
    // not just a null one passed in.
    if (!jobs_) {
        DecoderCardHost::readInputCardParamsLater(channel, std::move(done));
        return;
    }
    // The sequence works on the channel it is handed, not on channel_, and captures only the
    // number, so it does not depend on this host still existing.
    jobs_->run(
        [channel](ControllerChannel& ch) {
            QByteArray block;
            const int r = InputCardBlocks(ch).readInputCardParams(channel, block);
            return std::pair<int, QByteArray>(r, block);
        },
        std::move(done));
}

void ControllerCardHost::cardAddressByPassThroughLater(int slot, int port,
                                                       std::function<void(QString)> done) {
    if (!jobs_) {
        DecoderCardHost::cardAddressByPassThroughLater(slot, port, std::move(done));
        return;
    }
    jobs_->run(
        [slot, port](ControllerChannel& ch) {
            return CodecPassThrough(ch).getDecoderCardIP(slot, port);
        },
        std::move(done));
}

}  // namespace vx::codecs
