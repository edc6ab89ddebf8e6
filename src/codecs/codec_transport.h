#pragma once
// The controller's pass-through as the codec client reaches it: one JSON message (system code
// page bytes) for the card in a slot, its JSON answer back, empty on any failure. The device
// manager's link serves it through ControllerPassThroughLink; tests put a fake in its place.

#include <QByteArray>

namespace vx {
class ControllerChannel;
}

namespace vx::codecs {

class CodecPassThroughLink {
public:
    virtual ~CodecPassThroughLink() = default;
    virtual QByteArray sendTMsg(const QByteArray& json, int slot, int port) = 0;
};

// Over the controller link ("<TMSG,slot,port,base64>"); used on the thread that owns the link.
class ControllerPassThroughLink final : public CodecPassThroughLink {
public:
    explicit ControllerPassThroughLink(ControllerChannel& channel) : channel_(channel) {}
    QByteArray sendTMsg(const QByteArray& json, int slot, int port) override;

private:
    ControllerChannel& channel_;
};

}  // namespace vx::codecs
