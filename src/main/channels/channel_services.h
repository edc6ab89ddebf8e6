#pragma once
// What the channel rules ask of the parts of the main window that are not services of
// other subsystems: which inputs the wall canvases show (the wall window operations), and
// the screen-capture client list. Narrow interfaces, so the rules run against small fakes.
// The matrix panels and the decoder and meeting source catalogues are services
// (main/services).

#include "main/channels/channel_data.h"

#include <QString>
#include <optional>

namespace vx {

// The wall canvases of all four groups.
class WallPresence {
public:
    virtual ~WallPresence() = default;
    // Some window on any canvas shows that channel and sub-channel.
    virtual bool isChannelOnWall(int channel, int subChannel) const = 0;
    // The caption of the first window that shows it; nullopt when none does.
    virtual std::optional<QString> channelWndCaption(int channel, int subChannel) const = 0;
};

// A screen-capture client as the channel rules need it.
struct VNCClientInfo {
    VNCType kind = VNCType::vtVNC;
    QString displayName;
};

// The screen-capture client list.
class VNCClientLookup {
public:
    virtual ~VNCClientLookup() = default;
    // The client with that id.
    virtual std::optional<VNCClientInfo> findVNCClient(const QString& id) const = 0;
};

}  // namespace vx
