#pragma once
// One video input of the wall controller as the console models it: a channel number and a
// sub-channel number (0 the input itself; 1 and up the inputs of a multi-input card or the
// panes of a decoder input), its signal type, its default and user names, what feeds it from
// outside (a matrix switcher output or a stream media server), the network sources shown on
// a decoder input per display mode, and named crops of its picture.
//
// An entry with channel 0 is a placeholder (an empty slot or a card that is not present):
// it is listed so the operator sees the slot, but it is never a source for a wall window.

#include "foundation/delphi/rect.h"
#include "foundation/settings/com_type.h"
#include "wall/signal_type.h"
#include "wall/wall_types.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

class ChannelData;
class WndObj;

// Kinds of screen-capture client: a plain VNC server, or a streaming capture client that a
// decoder input shows.
enum class VNCType : std::uint8_t { vtVNC, vtQXDE };

// One named crop of a channel's picture, in the input's own pixel coordinates.
struct SubWinData {
    ChannelData* owner = nullptr;
    QString caption;
    Rect rect;  // left, top, right, bottom
};

class ChannelData {
public:
    static constexpr int kModeCount = 6;  // decoder display modes 0..5

    ChannelData() = default;
    ChannelData(const ChannelData&) = delete;
    ChannelData& operator=(const ChannelData&) = delete;

    // Per decoder display mode: the id of the network source shown in that mode (a decoder
    // source, a screen-capture client or a meeting source); empty = none.
    std::array<QString, kModeCount> inMapIDStr;
    std::uint8_t channel = 0;     // 0: placeholder
    std::uint8_t subChannel = 0;  // 0: the input itself
    // Running number among the inputs of its signal type (the number in the default name);
    // -1 for group entries. Without configured matrix links also the matrix output port
    // that feeds the input.
    int typeIndex = 0;
    int decoderPairIndex = 0;  // 0 or 1: which decoder icon the main entry shows
    SignalType signalType = SignalType::NoType;
    ChannelData* parent = nullptr;  // the main entry of a sub-channel entry
    std::uint8_t inMapDev = 0;      // 0 nothing, 1 a matrix output, 2 a stream media server
    // The matrix that feeds the input when inMapDev is 1; ctCtrl: the one matching the type.
    ComType inMapMatrix = ComType::ctCtrl;
    int inMapStrmMediaServer = 0;  // index of the feeding stream media server, -1 none
    std::uint8_t vgaCardKind = 0;  // 1: a VGA input of the card variant reported as "2"
    int inMapPort = 0;             // the matrix output port wired to the input, 0 not set
    int inMapInput = 0;            // the matrix input last switched onto that port, 0 none
    QString keyName;               // "InCard_<slot>.<port>": prefix of every stored key
    QString defaultName;
    // Default names of a decoder input's main entry per display mode 0..5, or empty.
    QStringList modeNames;
    std::vector<std::unique_ptr<SubWinData>> subWins;
    std::uint8_t signalStatus = 0;  // 0 not reported, 1 signal present, 2 no signal
    // Listed in the controller-input tree (set by the list build).
    bool listed = false;
    // The tree node's state image, set once by the list build: 1, 2 or 3.
    int stateImage = 0;

    // A placeholder entry: no controller input behind it. Double-click, drag and drop
    // dispatch must refuse it as a source.
    bool isPlaceholder() const { return channel == 0; }

    // The display mode; a sub-channel entry only keeps modes 0 and 5, others read as 0.
    WndMode getDecoderMode() const;
    void setDecoderMode(WndMode mode) { decoderMode_ = mode; }
    // wmSub4 for the group entry of a multi-input CVBS card, else wmSingle; the same
    // sub-channel rule as getDecoderMode().
    WndMode getCVBSMode() const;
    void setCVBSMode(WndMode mode) { cvbsMode_ = mode; }

    // The source id of the current display mode.
    QString getInMapIDStr() const;
    void setInMapIDStr(const QString& id);

    // A decoder main entry in modes 1..4 takes its default name from modeNames (the plain
    // default when the list has no name for the mode); every other entry its defaultName.
    QString getDefaultName() const;
    // The user's name, else the default name.
    QString getDisplayName() const;
    const QString& userName() const { return userName_; }
    // Stores the cleaned name (cleanChannelName), or no name when it equals the default
    // name, so the entry keeps following its default.
    void setUserName(const QString& name);

    bool hasNode() const { return listed; }
    bool isDecoder() const;
    bool isListedDecoder() const { return isDecoder() && hasNode(); }
    bool isVNC() const;
    bool isDecoderOrVNC() const { return isDecoder() || isVNC(); }
    bool isMultiCVBS() const;
    bool isIPCVBS16() const { return signalType == SignalType::IPCVBS16; }
    bool isStrmMediaMapped() const { return inMapDev == 2 && inMapStrmMediaServer >= 0; }
    bool isNetDecoder() const;
    bool isDecoderOrStrmMedia() const { return isDecoder() || isStrmMediaMapped(); }
    // A VNC client needs a VNC input, a streaming capture client a decoder input.
    bool canShowVNCClient(VNCType kind) const;

    // The crop whose rectangle equals the window's crop rectangle; none when the window
    // shows no crop, its crop rectangle is all zero, or no crop matches (first match wins).
    SubWinData* findSubWinForWnd(const WndObj& wnd) const;
    // Position of a crop in subWins, -1 when it is not one of them.
    int indexOfSubWin(const SubWinData* crop) const;
    // Appends a crop owned by this entry.
    SubWinData& addSubWin(const QString& caption, const Rect& rect);

private:
    WndMode decoderMode_ = WndMode::wmSingle;
    WndMode cvbsMode_ = WndMode::wmSingle;
    QString userName_;
};

}  // namespace vx
