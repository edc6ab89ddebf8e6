/*
 * Answers questions about the wall by walking the canvases' window lists, and about screen-capture
 * clients by asking the source switching service; nothing is cached here, so an answer holds only
 * for the moment of the call.
 */
#include "main/wallops/wall_presence.h"

#include "main/channels/channel_list.h"
#include "main/context/main_context.h"
#include "main/services/source_switching.h"
#include "wall/wnd_mgr.h"

namespace vx {

WndObj* CanvasWallPresence::findChannelWnd(int channel, int subChannel) const {
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        const WndMgr* canvas = context_.canvas(g);
        // A group may be without a canvas; it is passed over and the later groups are still
        // searched.
        if (!canvas)
            continue;
        for (int i = 0; i < canvas->getWndCount(); ++i) {
            WndObj* w = canvas->getWnd(i);
            if (w->channel == channel && w->subChannel == subChannel)
                return w;
        }
    }
    return nullptr;
}

std::optional<QString> CanvasWallPresence::channelWndCaption(int channel, int subChannel) const {
    const WndObj* w = findChannelWnd(channel, subChannel);
    if (!w)
        return std::nullopt;
    // A window without caption is listed by the name of its input.
    if (w->caption.isEmpty()) {
        if (const ChannelData* e = context_.channels().findChannel(channel, subChannel))
            return e->getDisplayName();
    }
    // An input missing from the channel list ends here too: the caption is then an empty string,
    // not nullopt, which still tells the caller that a window shows the input.
    return w->caption;
}

std::optional<VNCClientInfo> ScreenCaptureClients::findVNCClient(const QString& id) const {
    const auto client = context_.services().sourceSwitching->findVNCClient(id);
    if (!client)
        return std::nullopt;
    return VNCClientInfo{client->kind, client->displayName};
}

}  // namespace vx
