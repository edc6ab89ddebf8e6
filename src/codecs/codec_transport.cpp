#include "codecs/codec_transport.h"

#include "foundation/device/codec_pass_through.h"

namespace vx::codecs {

QByteArray ControllerPassThroughLink::sendTMsg(const QByteArray& json, int slot, int port) {
    return CodecPassThrough(channel_).sendTMsg(json, slot, port);
}

}  // namespace vx::codecs
