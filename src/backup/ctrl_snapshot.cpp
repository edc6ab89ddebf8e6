/*
 * Carries a controller's group layouts (timing and grid numbers) and its output map between a
 * CtrlSnapshot, the ini file in the device folder and the controller itself. The two store
 * functions each load the file, rewrite their own sections and save it, so groups and output map
 * can be refreshed independently. Reading from the controller fills the same struct, and sending
 * plays it back: groups first, then the output map, then a wait for the channel to go idle. The
 * singleGroup flag ties both directions together, as it decides how a stored index becomes a
 * controller group number.
 */
#include "backup/ctrl_snapshot.h"

#include "backup/backup_texts.h"
#include "foundation/device/controller_channel.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/device_paths.h"

namespace vx::backup {
namespace {

const QString kOption = QStringLiteral("Option");
const QString kOutMap = QStringLiteral("OutMap");

QString groupSection(int i) {
    return QStringLiteral("Group%1").arg(i);
}

// The controller group number of a stored group.
int ctrlGroupOf(const CtrlSnapshot& s, int i) {
    // Stored groups count from 0; the controller's count from 0 only with singleGroup, else from
    // 1. Stored group 2 thus goes out as 2 or as 3. This must mirror the numbering in
    // readGroupsFromDevice, or groups would return to the wrong place.
    return s.singleGroup ? i : i + 1;
}

}  // namespace

QString CtrlSnapshot::fileName() {
    return getDeviceConfigPath() + QStringLiteral("/SysRomInit.dat");
}

// The member serves as the default, so a file without the "Groups" key counts as empty only while
// this object holds no groups itself.
bool CtrlSnapshot::isEmptyIn(const IniFile& ini) const {
    return ini.readInteger(kOption, QStringLiteral("Groups"), groups) == 0;
}

// Sections left from an earlier, larger count are not removed; loadFrom ignores them because it
// stops at "Groups".
void CtrlSnapshot::saveGroups(IniFile& ini) const {
    ini.writeBool(kOption, QStringLiteral("SingleGroup"), singleGroup);
    ini.writeInteger(kOption, QStringLiteral("Groups"), groups);
    for (int i = 0; i < qBound(0, groups, kSnapshotGroups); ++i) {
        const QString s = groupSection(i);
        const Resulation& t = timing[size_t(i)];
        ini.writeInteger(s, QStringLiteral("PIXELREATE"), t.pixelreate);
        ini.writeInteger(s, QStringLiteral("HPOLARITY"), t.hPolarity);
        ini.writeInteger(s, QStringLiteral("HACTIVE"), t.hActive);
        ini.writeInteger(s, QStringLiteral("H_FrontPorch"), t.hFrontPorch);
        ini.writeInteger(s, QStringLiteral("DE_LENGTH"), t.deLength);
        ini.writeString(s, QStringLiteral("VSYNC"), t.vsync);
        ini.writeInteger(s, QStringLiteral("LINERATE"), t.lineRate);
        ini.writeInteger(s, QStringLiteral("VPOLARITY"), t.vPolarity);
        ini.writeInteger(s, QStringLiteral("VACTIVE"), t.vActive);
        ini.writeInteger(s, QStringLiteral("V_FrontPorch"), t.vFrontPorch);
        ini.writeInteger(s, QStringLiteral("DE_HEIGHT"), t.deHeight);
        ini.writeInteger(s, QStringLiteral("Line"), line[size_t(i)]);
        ini.writeInteger(s, QStringLiteral("Column"), column[size_t(i)]);
        ini.writeInteger(s, QStringLiteral("SubLine"), subLine[size_t(i)]);
        ini.writeInteger(s, QStringLiteral("SubColumn"), subColumn[size_t(i)]);
    }
}

// An empty map leaves the section already in the ini untouched instead of clearing it.
void CtrlSnapshot::saveOutMap(IniFile& ini) const {
    if (outMap.values.isEmpty())
        return;
    ini.writeInteger(kOutMap, QStringLiteral("wCount"), outMap.values.size());
    // All slots are written, padded with 0, so a shorter map leaves no old entries behind: with 3
    // values, wMaps3 and up become 0.
    for (int i = 0; i < OutputMap::kMaxValues; ++i)
        ini.writeInteger(kOutMap, QStringLiteral("wMaps%1").arg(i),
                         i < outMap.values.size() ? outMap.values[i] : 0);
}

// Each group key missing from the file keeps the value the object already has, so the result
// depends on its state before the call.
void CtrlSnapshot::loadFrom(const IniFile& ini) {
    singleGroup = ini.readBool(kOption, QStringLiteral("SingleGroup"), singleGroup);
    // The count comes from a file, and the clamp keeps it within the fixed arrays indexed below.
    groups = qBound(0, ini.readInteger(kOption, QStringLiteral("Groups"), groups), kSnapshotGroups);
    for (int i = 0; i < groups; ++i) {
        const QString s = groupSection(i);
        Resulation& t = timing[size_t(i)];
        t.pixelreate = ini.readInteger(s, QStringLiteral("PIXELREATE"), t.pixelreate);
        t.hPolarity = ini.readInteger(s, QStringLiteral("HPOLARITY"), t.hPolarity);
        t.hActive = ini.readInteger(s, QStringLiteral("HACTIVE"), t.hActive);
        t.hFrontPorch = ini.readInteger(s, QStringLiteral("H_FrontPorch"), t.hFrontPorch);
        t.deLength = ini.readInteger(s, QStringLiteral("DE_LENGTH"), t.deLength);
        t.vsync = ini.readString(s, QStringLiteral("VSYNC"), t.vsync);
        t.lineRate = ini.readInteger(s, QStringLiteral("LINERATE"), t.lineRate);
        t.vPolarity = ini.readInteger(s, QStringLiteral("VPOLARITY"), t.vPolarity);
        t.vActive = ini.readInteger(s, QStringLiteral("VACTIVE"), t.vActive);
        t.vFrontPorch = ini.readInteger(s, QStringLiteral("V_FrontPorch"), t.vFrontPorch);
        t.deHeight = ini.readInteger(s, QStringLiteral("DE_HEIGHT"), t.deHeight);
        line[size_t(i)] = ini.readInteger(s, QStringLiteral("Line"), line[size_t(i)]);
        column[size_t(i)] = ini.readInteger(s, QStringLiteral("Column"), column[size_t(i)]);
        subLine[size_t(i)] = ini.readInteger(s, QStringLiteral("SubLine"), subLine[size_t(i)]);
        subColumn[size_t(i)] = ini.readInteger(s, QStringLiteral("SubColumn"), subColumn[size_t(i)]);
    }
    const int count = ini.readInteger(kOutMap, QStringLiteral("wCount"), 0);
    // A missing, zero or negative count keeps the present map; otherwise the map is replaced and a
    // missing entry reads as 0.
    if (count >= 1) {
        outMap.values.clear();
        for (int i = 0; i < qMin(count, OutputMap::kMaxValues); ++i)
            outMap.values.append(ini.readInteger(kOutMap, QStringLiteral("wMaps%1").arg(i), 0));
    }
}

bool storeSnapshotGroups(bool singleGroup, const QList<Combination>& groups) {
    IniFile ini;
    // Loaded first so that the output map section is still there when the file is saved.
    ini.load(CtrlSnapshot::fileName());
    CtrlSnapshot s;
    s.singleGroup = singleGroup;
    // Groups beyond kSnapshotGroups are dropped; an empty list stores 0, which isEmptyIn then
    // reports as empty.
    s.groups = int(qMin<qsizetype>(groups.size(), kSnapshotGroups));
    for (int i = 0; i < s.groups; ++i) {
        const Combination& c = groups[i];
        s.timing[size_t(i)] = c.timing;
        s.line[size_t(i)] = c.scrLine;
        s.column[size_t(i)] = c.scrColumn;
        s.subLine[size_t(i)] = c.scrSubLine;
        s.subColumn[size_t(i)] = c.scrSubColumn;
    }
    s.saveGroups(ini);
    return ini.save(CtrlSnapshot::fileName());
}

// Counterpart of storeSnapshotGroups: only the output map section is rewritten, and the default
// group fields of the local snapshot never reach the file.
bool storeSnapshotOutMap(const OutputMap& map) {
    IniFile ini;
    ini.load(CtrlSnapshot::fileName());
    CtrlSnapshot s;
    s.outMap = map;
    s.saveOutMap(ini);
    return ini.save(CtrlSnapshot::fileName());
}

// Asks for groups in order until one fails, so the count is also the first index not read: if
// groups 1 and 2 answer and 3 does not, groups becomes 2. Only a failure on the very first makes
// the call fail, and the snapshot is then unchanged.
bool readGroupsFromDevice(ControllerChannel& channel, CtrlSnapshot& s, bool ctrlCapsRead) {
    WallLayoutCommands commands(channel);
    int read = 0;
    for (int i = 0; i < kSnapshotGroups; ++i) {
        Combination c;
        c.timing = s.timing[size_t(i)];
        if (commands.readCombination(ctrlCapsRead ? i + 1 : i, c) < 0)
            break;
        s.timing[size_t(i)] = c.timing;
        s.line[size_t(i)] = c.scrLine;
        s.column[size_t(i)] = c.scrColumn;
        s.subLine[size_t(i)] = c.scrSubLine;
        s.subColumn[size_t(i)] = c.scrSubColumn;
        ++read;
    }
    if (read == 0)
        return false;
    s.groups = read;
    s.singleGroup = !ctrlCapsRead;
    return true;
}

bool readOutMapFromDevice(ControllerChannel& channel, CtrlSnapshot& s) {
    OutputMap map;
    // Read into a local map, so a failed or empty answer leaves the snapshot's own map as it was.
    if (WallAppearanceCommands(channel).readOutputMap(map) < 1 || map.values.isEmpty())
        return false;
    s.outMap = map;
    return true;
}

// Stops at the first refusal; groups written before it stay written, and the error carries the
// stored index, not the controller's number.
SnapshotSend sendSnapshot(ControllerChannel& channel, const CtrlSnapshot& s) {
    SnapshotSend r;
    WallLayoutCommands layout(channel);
    for (int i = 0; i < qBound(0, s.groups, kSnapshotGroups); ++i) {
        Combination c;
        c.timing = s.timing[size_t(i)];
        c.scrLine = s.line[size_t(i)];
        c.scrColumn = s.column[size_t(i)];
        c.scrSubLine = s.subLine[size_t(i)];
        c.scrSubColumn = s.subColumn[size_t(i)];
        c.mode = 0;
        if (layout.writeCombination(ctrlGroupOf(s, i), c) < 0) {
            r.ok = false;
            r.error = textf("SBakCombinationRefused", {i});
            return r;
        }
        // The outcome is not checked here; the longer wait at the end decides whether the
        // controller has finished.
        channel.waitIdle(50);
    }
    if (!s.outMap.values.isEmpty() && WallAppearanceCommands(channel).writeOutputMap(s.outMap) < 0) {
        r.ok = false;
        r.error = text("SBakOutMapRefused");
        return r;
    }
    // Accepted writes alone are not enough: a channel still busy after this wait turns the result
    // into a failure.
    if (!channel.waitIdle(5000)) {
        r.ok = false;
        r.error = text("SBakSnapshotLate");
    }
    return r;
}

}  // namespace vx::backup
