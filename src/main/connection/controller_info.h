#pragma once
// What the console learned about the connected controller: its kind and cards, its wall
// groups with their geometry, and the features it answers to. Filled by the connection on
// every connect; other parts of the main window read it.

#include "foundation/device/controller_queries.h"
#include "foundation/device/wall_layout_commands.h"

#include <QList>
#include <array>
#include <optional>

namespace vx {

inline constexpr int kWallGroupCount = 4;

// The wall geometry of one group.
struct WallGroupGeometry {
    int rows = 0;     // ScrLine
    int columns = 0;  // ScrColumn
    int subRows = 0;
    int subColumns = 0;
    int ledCount = 0;  // LED screens of an irregular wall
    int screenWidth = 0;
    int screenHeight = 0;
    int edgeX = 0;
    int edgeY = 0;
    Combination combination;  // the controller's combination record
    YxCombination yxCombination;
};

struct ControllerInfo {
    // 0 none yet; 1 the controller does not know the newer card list; 2 it reports kind 1;
    // 3 it reports kind 2.
    int deviceKind = 0;
    CardList cards;         // one code per slot
    CardRanges cardRanges;  // the older card ranges (device kind 1)
    int cardCount = 0;
    int readResult = 0;  // the card list read: > 0 slots read, 0 no controller

    bool hasGroups = false;
    std::array<bool, kWallGroupCount> deviceGroupValid{};
    // The controller did not answer the last read of its wall group set-up: the groups
    // known before (none at a first connection) stay, and group limits count as if the
    // controller had groups until it answers.
    bool groupsUnread = false;
    bool yxMode = false;  // irregular LED walls
    int screenRotation = 0;
    int outputChannelMode = 0;  // windows per output: 1, 4 or 8 (0: not read)
    // With 4 or 8 windows per output (the output channel mode the console sets) a window
    // opened for an input of the controller takes the input's number as its id, so no input
    // gets a second window; with 1 or an unread mode windows are numbered freely.
    bool windowsNumberedByInput() const { return outputChannelMode > 1; }
    std::array<WallGroupGeometry, kWallGroupCount> groups;

    int deviceVersion = -1;
    bool outputMapSupport = false;
    int inputStatusMode = 0;  // 2 the newer input status read, 1 the older one, 0 none
    // With the newer input status: per card slot the number of inputs the status bits cover.
    QList<int> inputStatusPortCounts;
    bool channelLogoSupport = false;
    bool baseMaps = false;
    // The controller lists windows with their crop (probed at the first window read-back).
    std::optional<bool> sceneFormat2;

    // Set by the input and codec card parts of the main window.
    bool decoderInputsPresent = false;
    bool vncInputsPresent = false;
    bool ipEncoderCards = false;
    bool previewCards = false;  // a preview card is in the codec card list
};

// Whether a user's wall-group limits apply on this controller: it has groups, or it did not
// say whether it has any.
inline bool groupLimitsMayApply(const ControllerInfo& info) {
    return info.hasGroups || info.groupsUnread;
}

}  // namespace vx
