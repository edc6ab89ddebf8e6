#pragma once
// The wall operations' source switching with the screen-capture clients of the console's
// list: positions and ids are answered from the list, and a plain VNC client is shown on a
// capture input by sending the input the client's address and port 5900 ("<wdc3,channel,
// a,b,c,d,5900,1>"); the input records the client once the controller accepted it.
// Streaming clients and every other switch go to the switching it wraps.

#include "foundation/device/input_card_blocks.h"
#include "main/services/source_switching.h"

#include <functional>

namespace vx {

struct VNCClient;
class VNCClientMgr;

class CaptureClientSwitching final : public ForwardingSourceSwitching {
public:
    struct Steps {
        // Queues the capture input's settings for the controller; false when they could not
        // be queued. Otherwise `accepted` runs once, later, with whether the controller took
        // them.
        std::function<bool(const VncParams&, std::function<void(bool accepted)>)> sendVNCParams;
        // The inputs of that channel now show the client (its id, which window captions, the
        // free-input search and the in-use marks look clients up by): recorded, saved, and
        // the captions follow.
        std::function<void(int channel, const QString& clientId)> recordMappedClient;
        // Why a switch cannot be sent at all (a client whose stored address is none), told
        // without a box: switches also come from plans and the remote service.
        std::function<void(const QString& why)> tell;
    };

    CaptureClientSwitching(std::unique_ptr<SourceSwitching> inner, const VNCClientMgr& clients,
                           Steps steps = {});

    std::optional<ScreenCaptureClient> vncClientAt(int position) const override;
    std::optional<ScreenCaptureClient> findVNCClient(const QString& id) const override;
    // A plain VNC client's settings are only queued: `done` gets at once whether they were
    // (the input records the client when the controller took them, as above); streaming
    // clients go to the switching it wraps.
    void switchVNCSourceLater(const QString& clientId, int channel, int subChannel,
                              std::function<void(bool)> done) override;

private:
    // Queues a plain VNC client's settings; false when they were not queued.
    bool sendPlainClient(const VNCClient& client, int channel);

    const VNCClientMgr& clients_;
    Steps steps_;
};

}  // namespace vx
