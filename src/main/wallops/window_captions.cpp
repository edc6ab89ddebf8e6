/*
 * Makes a window's caption by choosing, per kind of input, where the name of the feeding source is
 * looked up. applyWndCaption is the way in; its helper captionFor not only returns text but also
 * writes the window's mode.
 */
#include "main/wallops/window_captions.h"

#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/channels/source_captions.h"
#include "wall/wall_items.h"

namespace vx {

QString combineSourceName(const QString& displayName, const QString& sourceName) {
    if (sourceName.isEmpty())
        return displayName;
    return displayName + u'(' + sourceName + u')';
}

namespace {

QString captionFor(WndObj& wnd, const ChannelData& entry, const FreeInputSearch& search) {
    const QString name = entry.getDisplayName();
    if (entry.isDecoderOrStrmMedia()) {
        if (entry.isNetDecoder())
            wnd.mode = entry.getDecoderMode();
        // Must follow the mode update above: a network decoder is judged by its fresh mode, other
        // inputs of this branch by the mode the window already had.
        if (wnd.mode != WndMode::wmSingle)
            return name;
        return combineSourceName(name, getSourceDisplayName(search, entry.getInMapIDStr(), {}));
    }
    if (entry.isVNC()) {
        const auto client = search.clients().findVNCClient(entry.getInMapIDStr());
        // An unknown client gives an empty name, so the caption is the display name without
        // parentheses.
        return combineSourceName(name, client ? client->displayName : QString());
    }
    if (!search.list().matrixLinkMode) {
        QString text =
            combineSourceName(name, getMatrixInputCaption(search, &entry, entry.inMapInput, {}));
        // Input "PC" fed by "Server" and cropped to "Left" reads "PC(Server) - Left".
        if (const SubWinData* crop = entry.findSubWinForWnd(wnd))
            text += QStringLiteral(" - ") + crop->caption;
        return text;
    }
    if (entry.inMapDev == 1)
        return combineSourceName(name, getMatrixInputCaption(search, &entry, entry.inMapInput, {}));
    return name;
}

}  // namespace

void applyWndCaption(WndObj& wnd, const ChannelData& entry, const FreeInputSearch& search) {
    // Multi-input CVBS takes only the mode; the window's caption stays as it was.
    if (entry.isMultiCVBS())
        wnd.mode = entry.getCVBSMode();
    else
        wnd.caption = captionFor(wnd, entry, search);
    wnd.wndType = entry.signalType;
}

}  // namespace vx
