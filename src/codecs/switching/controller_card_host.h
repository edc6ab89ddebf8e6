#pragma once
// The controller's side of a decoder card host: the input card's record ("<ripc,channel>"),
// the card's own address asked through the pass-through, and source records to a DECODER
// input, over the controller's channel. The blocking reads wait on the thread that owns the
// channel (older callers); the Later reads run as sequences on the controller's sequence
// worker, so that thread never waits, and a cancelled sequence drops its completion. The
// frames, their order and time-outs are the command families' own.

#include "codecs/switching/decoder_switcher.h"

#include <QPointer>

namespace vx {
class ControllerChannel;
class DeviceJobs;
}  // namespace vx

namespace vx::codecs {

class ControllerCardHost : public DecoderCardHost {
public:
    // Without `jobs` the Later reads wait as the blocking ones do.
    ControllerCardHost(ControllerChannel& channel, DeviceJobs* jobs);

    int readInputCardParams(int channel, QByteArray& block) override;
    QString cardAddressByPassThrough(int slot, int port) override;
    int switchDecoderSource(int channel, int subChannel, const QByteArray& record) override;
    void readInputCardParamsLater(int channel,
                                  std::function<void(std::pair<int, QByteArray>)> done) override;
    void cardAddressByPassThroughLater(int slot, int port,
                                       std::function<void(QString)> done) override;

private:
    ControllerChannel& channel_;
    QPointer<DeviceJobs> jobs_;
};

}  // namespace vx::codecs
