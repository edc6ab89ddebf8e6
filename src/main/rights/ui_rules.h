#pragma once
// Which ribbon actions the operator sees and may use: one set of rules over the current
// user's mode, the edition's switches, what the connected controller and its display walls
// can do, and the selection on the current wall canvas. Three passes: the rights pass (at
// creation and after every user switch), the new-window pass (after every connection and
// user switch) and the idle update (continuously). Each pass answers, per item, only the
// properties it decides; the window applies them (writing changed values only).
//
// The handlers check the same rights again themselves (rights_checks.h): a hidden button is
// not a check.

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>

namespace vx {

class LargeControl;

class OEMConfig;

// The edition switches the rules read.
struct EditionSwitches {
    bool channelVersion = false;
    bool supportInputSrc = false;
    bool hideCombSetup = false;
    bool orvaskUserPermit = false;
    bool minUserPermit = false;
    bool supportLargeScr = false;
    bool supportSwitchUser = false;
    bool supportSmallScr = false;
    bool supportDecoder = false;
    bool supportMatrixToWin = false;
    bool supportMatrixDirect = false;
    bool supportVNC = false;
    bool supportOldFlag = false;
    bool supportPreview = false;
    bool supportLocPlay = false;
    bool supportMap = false;
    bool forbidMapShow = false;
    bool supportTimeSchedule = false;
    bool styleCZ = false;

    static EditionSwitches fromEdition(const OEMConfig& edition);
};

// One display-wall controller of the current group (kind 0 the main wall, 1..4 the left,
// right, top and bottom monitor groups).
struct WallControlFacts {
    bool exists = false;
    bool hasLink = false;
    bool busy = false;
    bool canOpenClose = false;
    bool canLoadScene = false;
    bool canSaveScene = false;
    bool canChangeLamp = false;
    bool canAutoAdjust = false;
    bool canAutoColor = false;
    bool hasPanelCtrl = false;
    int lampBits = 0;  // bit 0 both lamps, 1 one lamp, 2 lamp A, 3 lamp B
};

// The facts of a display-wall controller (none: no wall). Whether it is busy is not among
// them: the ribbon is not set again when an operation ends, and every wall command tells a
// busy wall itself.
WallControlFacts wallControlFacts(const LargeControl* wall);

// The sequential power controller's ribbon group.
struct PowerScheduleFacts {
    bool showScheduler = false;
    QString openDev1Cap, closeDev1Cap, openDev2Cap, closeDev2Cap;
};

struct UiFacts {
    int userMode = 0;  // 0 administrator, 1 super user, 2 and above normal user
    EditionSwitches edition;

    // The controller.
    bool channelLogoSupport = false;
    bool baseMaps = false;
    bool outputMapSupport = false;
    bool cropsSupported = false;
    bool hotStandby = false;
    int outputChannelMode = 0;
    int deviceKind = 0;
    bool decoderInputs = false;
    bool vncInputs = false;
    bool previewCards = false;
    int group = 0;  // the wall group shown
    std::array<WallControlFacts, 5> walls;

    // Other features.
    bool pluginHost = false;
    bool alarmItems = false;
    bool mapHasContent = false;
    PowerScheduleFacts schedule;

    // The current canvas and its selection.
    bool channelMode = false;
    bool canvasLocked = false;
    bool canvasHasWindows = false;
    bool canvasHasSmallScreens = false;
    bool smallScrVisible = false;
    std::array<bool, 4> monitorGroups{};  // left, right, top, bottom
    bool windowSelected = false;          // a window, outside channel mode
    bool selectedWndLocked = false;
    bool selectedWndInGroup = false;
    int selectedWndGroup = 0;
    int selectedWndRatio = 0;

    // The selected controller input (a channel, not a crop) in the source tree.
    bool inputSelected = false;
    int inputSignalType = 0;
    int inputSubChannel = 0;

    bool isAdmin() const { return userMode == 0; }
    bool isSuperUser() const { return userMode == 1; }
    bool isNormalUser() const { return userMode > 1; }
    bool minPermitUser() const { return edition.minUserPermit && isNormalUser(); }
    bool permitNormalUser() const { return edition.orvaskUserPermit && isNormalUser(); }
    bool permitSuperUser() const { return edition.orvaskUserPermit && isSuperUser(); }
    bool restricted() const { return minPermitUser() || permitNormalUser(); }
};

// What a pass decides of one item; unset members stay as they are.
struct ItemState {
    std::optional<bool> visible;
    std::optional<bool> enabled;
    std::optional<bool> checked;
    std::optional<QString> caption;  // also the hint
    // An empty text: the item's designed (translated) caption again.
    bool defaultCaption = false;
};

// Item name (an action of the catalogue, or a widget such as "beLangCombo") -> its state.
using UiState = std::map<QString, ItemState>;

UiState userRightsRules(const UiFacts& facts);
UiState newWindowRules(const UiFacts& facts);
UiState idleUpdateRules(const UiFacts& facts);

// Caption of the input property action for the selected input's signal type; nullopt for
// types it does not serve (the designed caption then stays, the action disabled).
std::optional<QString> inputPropertyCaption(int signalType, int subChannel);
// Every caption inputPropertyCaption() may give, in the current language.
QStringList inputPropertyCaptions();

}  // namespace vx
