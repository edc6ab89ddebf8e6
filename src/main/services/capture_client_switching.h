#pragma once
// The wall operations' source switching with the screen-capture clients of the console's
// list: positions and ids are answered from the list, and a plain VNC client is shown on a
// capture input by sending the input the client's address and port 5900 ("<wdc3,channel,
// a,b,c,d,5900,1>"). Streaming clients and every other switch go to the switching it wraps.

#include "foundation/device/input_card_blocks.h"
#include "main/services/source_switching.h"

#include <functional>
#include <memory>

namespace vx {

class VNCClientMgr;

class CaptureClientSwitching final : public SourceSwitching {
public:
    struct Steps {
        // Sends the capture input's settings; 0 or more when sent.
        std::function<int(const VncParams&)> writeVNCParams;
        // The inputs of that channel now show the client (name): recorded, saved, and the
        // captions follow.
        std::function<void(int channel, const QString& clientName)> recordMappedClient;
    };

    CaptureClientSwitching(std::unique_ptr<SourceSwitching> inner, const VNCClientMgr& clients,
                           Steps steps = {});

    // Hands the wrapped switching back.
    std::unique_ptr<SourceSwitching> release() { return std::move(inner_); }

    std::optional<DecSourceInfo> decSourceAt(int position) const override {
        return inner_->decSourceAt(position);
    }
    std::optional<QString> meetingSourceIdAt(int position) const override {
        return inner_->meetingSourceIdAt(position);
    }
    std::optional<ScreenCaptureClient> vncClientAt(int position) const override;
    std::optional<ScreenCaptureClient> findVNCClient(const QString& id) const override;
    void doSwitchMatrixInput(ComType kind, int input) override {
        inner_->doSwitchMatrixInput(kind, input);
    }
    bool routeMatrixInput(ComType kind, int input, int outputPort) override {
        return inner_->routeMatrixInput(kind, input, outputPort);
    }
    bool switchDecSourceByIndex(int position, int channel, bool showErrors,
                                int subChannel) override {
        return inner_->switchDecSourceByIndex(position, channel, showErrors, subChannel);
    }
    bool doSwitchDecSource(const QString& sourceId, int channel, bool showErrors,
                           int subChannel) override {
        return inner_->doSwitchDecSource(sourceId, channel, showErrors, subChannel);
    }
    bool switchRDVSourceByIndex(int position, int channel, bool showErrors,
                                int subChannel) override {
        return inner_->switchRDVSourceByIndex(position, channel, showErrors, subChannel);
    }
    bool switchVNCSourceByIndex(int position, int channel, int subChannel) override;
    bool doSwitchVNCSource(const QString& clientId, int channel, int subChannel) override;

private:
    std::unique_ptr<SourceSwitching> inner_;
    const VNCClientMgr& clients_;
    Steps steps_;
};

}  // namespace vx
