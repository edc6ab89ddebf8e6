#pragma once
// The controller snapshot "SysRomInit.dat" in the device folder: the output timing and
// screen combination of each wall group and the output channel map, as a plain INI file.
//
//   [Option]  SingleGroup, Groups
//   [Group<i>] PIXELREATE HPOLARITY HACTIVE H_FrontPorch DE_LENGTH VSYNC LINERATE VPOLARITY
//              VACTIVE V_FrontPorch DE_HEIGHT Line Column SubLine SubColumn
//   [OutMap]  wCount, wMaps0 .. wMaps1023 (always all written)

#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/settings/resolution.h"

#include <QList>
#include <QString>
#include <array>

namespace vx {
class ControllerChannel;
class IniFile;
}  // namespace vx

namespace vx::backup {

inline constexpr int kSnapshotGroups = 4;

struct CtrlSnapshot {
    bool singleGroup = false;  // group numbers start at 0 instead of 1
    int groups = 0;            // 0: no snapshot yet
    std::array<Resulation, kSnapshotGroups> timing{};
    std::array<int, kSnapshotGroups> line{}, column{}, subLine{}, subColumn{};
    OutputMap outMap;

    static QString fileName();  // the device folder's "SysRomInit.dat"

    // Option/Groups of the file (the held value when the file has none) is 0.
    bool isEmptyIn(const IniFile& ini) const;
    void saveGroups(IniFile& ini) const;
    // Nothing is written for a map with no entries.
    void saveOutMap(IniFile& ini) const;
    void loadFrom(const IniFile& ini);
};

// Reads the combinations of the four groups (numbers 1..4 when the controller answered its
// configuration query, else 0..3) until the first read that fails; the snapshot then holds
// the groups read. False when not even the first was read.
bool readGroupsFromDevice(ControllerChannel& channel, CtrlSnapshot& snapshot, bool ctrlCapsRead);
// Reads the output map; false when the controller gave none.
bool readOutMapFromDevice(ControllerChannel& channel, CtrlSnapshot& snapshot);

// The combinations a settings dialog wrote become the snapshot's groups; the output map
// the dialog wrote becomes its map. The rest of the file stays. False when the file cannot
// be written.
bool storeSnapshotGroups(bool singleGroup, const QList<Combination>& groups);
bool storeSnapshotOutMap(const OutputMap& map);

// Sends the snapshot to the controller: each group's combination, then the output map.
// Every command is checked; the first that is refused or not taken ends the send with its
// reason.
struct SnapshotSend {
    bool ok = true;
    QString error;
};
SnapshotSend sendSnapshot(ControllerChannel& channel, const CtrlSnapshot& snapshot);

}  // namespace vx::backup
