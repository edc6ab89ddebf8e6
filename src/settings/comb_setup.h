#pragma once
// The wall combination of a grid controller without widgets: per wall group the output
// timing, the screens across and down, the logical sub-screens, the edges, the LED splicing
// (logical full size) values, the layer mode, the display name and "hide group"; for the whole
// controller the rotation, the bottom-row monitors and, on older controllers, the input card
// runs. Read from the settings and the controller, written back to both.

#include "foundation/device/controller_queries.h"
#include "foundation/settings/resolution.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vx {

class ControllerChannel;
class IniSetting;

struct CombGroup {
    Resulation timing;
    int scrLine = 1;    // screens across
    int scrColumn = 1;  // screens down
    int subLine = 1;
    int subColumn = 1;
    int ledFlag = 0;  // carried from the controller's combination unchanged
    QString name;
    bool useLogicScreenSize = false;  // LED splicing
    bool hideSubGroup = false;
    bool fullMode = true;
    int fullWidth = 0;
    int fullHeight = 0;
    // 4 or 8 layers; 0 shows neither selected; nullopt: the controller has no layer mode.
    std::optional<int> layerMode;
    // The controller's combination of this wall was read: only then is it written back.
    bool read = false;
};

// A run of input cards of one type: slotCount first .. end - 1 (counted from 1).
struct CardRun {
    int type = 0;
    int first = 0;
    int end = 0;

    bool operator==(const CardRun&) const = default;
};

namespace card_runs {

// The most runs a controller holds.
inline constexpr int kMaxRuns = 35;

// Runs of adjacent slotCount of one non-zero type; empty slotCount end a run.
std::vector<CardRun> detect(const QList<quint8>& slotTypes);
// Two runs of the same type.
bool hasSplitType(const std::vector<CardRun>& runs);
// The type shown for a slot: that of the last run holding it, 0 when none.
int typeAt(const std::vector<CardRun>& runs, int slot);
// The runs that are sent: type not 0 and not empty, in order.
QList<std::array<quint8, 3>> sendable(const std::vector<CardRun>& runs);

// The shown first slot and count for a type: its run, else 1 and 0.
std::pair<int, int> shownFor(const std::vector<CardRun>& runs, int type);
// An edit of the first slot and count of `type` on `slotCount` slotCount: limits both, sets (or
// appends) the run and empties it when it overlaps another. False when a new run would pass
// the controller's limit. `first` and `count` come back as the run now holds them.
bool edit(std::vector<CardRun>& runs, int type, int& first, int& count, int slotCount);

}  // namespace card_runs

// The layer mode shown for what the controller reports: 4 or 8 selects that button, 0 or a
// failed read (nothing) hides both, other values select neither (0).
std::optional<int> layerModeShown(int reported);

// Rotation as the controller and the settings keep it: 0 none, 1 90°, 2 -90°.
inline constexpr int kRotationCount = 3;

class CombSetup {
public:
    // `controllerKind` 0..3 (3: the current controllers); `availableChannels`: outputs the
    // wall may use.
    CombSetup(IniSetting& settings, int controllerKind, int availableChannels);

    // The settings' values (what stays when the controller does not answer).
    void loadFromSettings();
    // Reads the combination, groups, rotation, layer modes and (older controllers) the card
    // slotCount. Blocking reads of the device manager; call from the event loop.
    void readController(ControllerChannel& ch);
    // The reads of readController alone: neither the settings nor the resolution lists are
    // touched, so a copy may read on a worker. takeRead() then stores what the copy read as
    // readController does.
    void readFromController(ControllerChannel& ch);
    void takeRead(const CombSetup& read);

    int pageCount() const { return groupSupport ? 4 : 1; }
    // The output channel check of current controllers: the error text's name or nothing.
    bool enoughChannels() const;
    // A wall the controller drives whose combination was not read (never offline): it is not
    // written, lest the stored values replace what the controller holds.
    bool unread(int group, bool offline) const {
        return !offline && groupValid[size_t(group)] && !groups[size_t(group)].read;
    }
    // Stores every page in the settings and writes them now; false when they could not be
    // written (the file in `notWritten`): then the settings hold nothing of the pages.
    bool storeSettings(QString* notWritten = nullptr);
    // Queues the frames of the pages (stored first with storeSettings). False when a frame
    // could not be queued.
    bool apply(ControllerChannel& ch);
    ResolutionFiles& resolutions();

    // The card runs read last or detected (older controllers).
    bool readLastRuns(ControllerChannel& ch);
    // The same in two steps: the read (on a worker) and taking what it read.
    static std::optional<CardRanges> readLastRanges(ControllerChannel& ch);
    bool takeLastRuns(const std::optional<CardRanges>& ranges);
    // Detection: false with nothing changed when a type is split or there are too many runs
    // (`tooMany` tells which).
    bool detectRuns(bool* tooMany = nullptr);
    // Queues "<scn1,...>"; false when no run qualifies.
    bool sendRuns(ControllerChannel& ch);

    bool groupSupport = false;
    // The groups the controller drives: frames go only to these.
    std::array<bool, 4> groupValid{true, true, true, true};
    std::array<CombGroup, 4> groups;
    bool combinationRead = false;
    // nullopt: the controller gives none; the list is hidden. As the controller holds it:
    // a value outside 0..kRotationCount - 1 is told and written back as read.
    std::optional<int> rotation;
    bool bottomMonitor = false;
    int bottomMonitorCount = 0;
    bool inputPage = false;      // older controllers configure their input cards here
    QList<quint8> slotTypes;     // detected card type per slot (codes above 34 read as 0)
    std::vector<CardRun> runs;   // the configuration table

private:
    // Stores the timings read since the last store in the resolution lists.
    void storeReadTimings();
    std::vector<int> readTimingGroups_;  // groups whose timing was read and is not stored yet
    void readGroup(ControllerChannel& ch, int group, int number);

    IniSetting& settings_;
    int kind_;
    int channels_;
};

}  // namespace vx
