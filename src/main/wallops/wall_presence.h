#pragma once
// Which inputs the four wall canvases show, and the screen-capture clients, for the channel
// rules.

#include "main/channels/channel_services.h"

namespace vx {

class MainContext;
class WndObj;

class CanvasWallPresence final : public WallPresence {
public:
    explicit CanvasWallPresence(const MainContext& context) : context_(context) {}

    // The first window (groups 0..3, each in list order) that shows the input.
    WndObj* findChannelWnd(int channel, int subChannel) const;

    bool isChannelOnWall(int channel, int subChannel) const override {
        return findChannelWnd(channel, subChannel) != nullptr;
    }
    // The caption of the first window showing the input (the input's name when the window
    // has none).
    std::optional<QString> channelWndCaption(int channel, int subChannel) const override;

private:
    const MainContext& context_;
};

// The screen-capture clients as the channel rules look them up, through the source
// switching service that lists them.
class ScreenCaptureClients final : public VNCClientLookup {
public:
    explicit ScreenCaptureClients(MainContext& context) : context_(context) {}
    std::optional<VNCClientInfo> findVNCClient(const QString& id) const override;

private:
    MainContext& context_;
};

}  // namespace vx
