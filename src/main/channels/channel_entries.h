#pragma once
// The channel entries a controller's card report gives, before any stored setting is
// applied: each card slot becomes a fixed pattern of entries that depends on the card type
// found in the slot and the type the controller is configured for there, with default names
// made from the type's display name and a running number per type. Without a controller a
// fixed sample list is made.

#include "foundation/device/controller_queries.h"
#include "wall/signal_type.h"
#include "wall/wall_types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

// What the connection read from the controller.
struct CardReport {
    // One code per slot, slot 1 first.
    QList<quint8> cardCodes;
    // 1: a controller that answers only the older lists (card ranges and per-slot codes);
    // 2, 3: the kinds of the current card list; 0: none.
    int deviceKind = 0;
    // Kind 1 only: (type, first slot, end slot): slots first .. end-1 hold that type.
    CardRanges ranges;
    // The controller's version number; -1 when not read.
    int deviceVersion = -1;
};

// Switches of one build.
struct ChannelBuildOptions {
    bool offlineMode = false;  // no controller: the sample list, unless cards are known
    bool altHeld = false;      // offline: crops and VGA auto-adjust offered
    bool ctrlHeld = false;     // offline: eight more sample entries
    bool devMode = false;      // developer simulation
    bool hasSceneFormat2 = false;
    bool hasVGAAuto = false;
    // Edition switches.
    bool matrixMustCfg = false;
    bool hide4In1Mode = false;
    bool supportDecoder = false;
    bool supportVNC = false;

    // The edition switches of the current edition configuration.
    static ChannelBuildOptions fromEdition();
};

// One entry as the build makes it.
struct ChannelEntryDesc {
    int slot = 0;  // 1-based card slot
    int port = 0;  // 1-based, counted across all entries of the card
    int channel = 0;
    int subChannel = 0;
    SignalType signalType = SignalType::NoType;
    int typeIndex = 0;
    QString name;
    QStringList modeNames;  // empty, or the names of display modes 0..5
    WndMode cvbsMode = WndMode::wmSingle;
    quint8 vgaCardKind = 0;
    int stateImage = 1;  // the tree node's state image: 1, 2 (first port with an input), 3

    bool operator==(const ChannelEntryDesc&) const = default;
};

// Slots read at most: two channels per slot must fit the 8-bit channel number.
inline constexpr int kMaxCardSlots = 127;

// The entries of a report in tree order.
std::vector<ChannelEntryDesc> describeChannelEntries(const CardReport& report,
                                                     const ChannelBuildOptions& options);

// Whether the controller takes crop rectangles and adjusts VGA inputs automatically.
bool cropsSupportedFor(const CardReport& report, const ChannelBuildOptions& options);
bool vgaAutoSupportedFor(const ChannelBuildOptions& options);

// "%s输入%d" (translatable) with a display name and a number.
QString channelDefaultName(const QString& displayName, int number);
// The default name with `suffix` in place of the number.
QString channelSuffixName(const QString& displayName, const QString& suffix);

}  // namespace vx
