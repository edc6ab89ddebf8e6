#pragma once
// The controller's pass-through as the codec client reaches it: one JSON message (system code
// page bytes) for the card in a slot, its JSON answer back, empty on any failure. The device
// manager's link serves it through ControllerPassThroughLink; tests put a fake in its place.

#include <QByteArray>
#include <QPointer>
#include <functional>

namespace vx {
class ControllerChannel;
class DeviceJobs;
}  // namespace vx

namespace vx::codecs {

class CodecPassThroughLink {
public:
    virtual ~CodecPassThroughLink() = default;
    // Waits for the answer: for a worker, or a link that answers without the controller.
    virtual QByteArray sendTMsg(const QByteArray& json, int slot, int port) = 0;
    // The same exchange without waiting: `done` gets the answer later on the thread that
    // called. By default the answer of sendTMsg at once.
    virtual void sendTMsgLater(const QByteArray& json, int slot, int port,
                               std::function<void(QByteArray)> done) {
        done(sendTMsg(json, slot, port));
    }
};

// Over the controller link ("<TMSG,slot,port,base64>"). With `jobs` (the controller's
// sequence worker) sendTMsgLater runs the exchange there and the window's thread never waits
// for it; a cancelled sequence drops `done`. sendTMsg waits on the thread that owns the link.
class ControllerPassThroughLink final : public CodecPassThroughLink {
public:
    explicit ControllerPassThroughLink(ControllerChannel& channel, DeviceJobs* jobs = nullptr);
    QByteArray sendTMsg(const QByteArray& json, int slot, int port) override;
    void sendTMsgLater(const QByteArray& json, int slot, int port,
                       std::function<void(QByteArray)> done) override;

private:
    ControllerChannel& channel_;
    QPointer<DeviceJobs> jobs_;
};

}  // namespace vx::codecs
