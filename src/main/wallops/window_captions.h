#pragma once
// The caption of a wall window, made from the input it shows: the input's display name,
// combined with the name of what feeds the input (the decoder source, screen-capture client
// or matrix input currently on it) and with the name of the crop the window shows. The
// caption refresh also takes over the input's split mode and signal type.

#include <QString>

namespace vx {

class ChannelData;
class FreeInputSearch;
class WndObj;

// The display name with the name of what feeds the input: "name(source)", or the name alone
// when the source has no name.
QString combineSourceName(const QString& displayName, const QString& sourceName);

// Refreshes the window from the entry it shows: the split mode of multi-input CVBS and
// network decoder inputs, the caption by the kind of input, and the signal type. The search
// supplies the channel list's matrix link mode and the source names.
void applyWndCaption(WndObj& wnd, const ChannelData& entry, const FreeInputSearch& search);

}  // namespace vx
