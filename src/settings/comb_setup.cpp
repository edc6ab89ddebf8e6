/*
 * Holds the wall combination as editable pages between the settings and the controller. The pages
 * are filled from the settings first and then overlaid with what the controller answers, either
 * directly or by a copy on a worker whose result is taken over. Storing writes the pages to the
 * settings, and applying queues them as controller commands, leaving out walls that could not be
 * read. The card run helpers work on plain lists: they find, edit and filter the ranges of input
 * slots that are sent.
 */
#include "settings/comb_setup.h"

#include "foundation/device/controller_channel.h"

#include "foundation/device/card_type_names.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/settings/ini_setting.h"
#include "settings/resolution_controls.h"
#include "settings/resolution_edit.h"

#include <algorithm>

namespace vx {

namespace card_runs {

// Slots count from 1 and end is the slot after the run. Types {3, 3, 0, 5} give {3, 1, 3} and {5,
// 4, 5}; the empty slot 3 ends the first run and adds none.
std::vector<CardRun> detect(const QList<quint8>& slotTypes) {
    std::vector<CardRun> runs;
    const int n = int(slotTypes.size());
    for (int slot = 1; slot <= n;) {
        const int type = slotTypes[slot - 1];
        int end = slot + 1;
        while (end <= n && slotTypes[end - 1] == type)
            ++end;
        if (type != 0)
            runs.push_back({type, slot, end});
        slot = end;
    }
    return runs;
}

// Neighbouring slots of one type are already merged by detect, so a repeated type there means a
// gap or another type in between, as in {3, 0, 3}.
bool hasSplitType(const std::vector<CardRun>& runs) {
    for (size_t i = 0; i < runs.size(); ++i) {
        for (size_t j = i + 1; j < runs.size(); ++j) {
            if (runs[i].type == runs[j].type)
                return true;
        }
    }
    return false;
}

int typeAt(const std::vector<CardRun>& runs, int slot) {
    int type = 0;
    for (const CardRun& r : runs) {
        if (r.first <= slot && slot < r.end)
            type = r.type;
    }
    return type;
}

QList<std::array<quint8, 3>> sendable(const std::vector<CardRun>& runs) {
    QList<std::array<quint8, 3>> out;
    for (const CardRun& r : runs) {
        if (r.type != 0 && r.first < r.end)
            out.append({quint8(r.type), quint8(r.first), quint8(r.end)});
    }
    return out;
}

std::pair<int, int> shownFor(const std::vector<CardRun>& runs, int type) {
    for (const CardRun& r : runs) {
        if (r.type == type)
            return {r.first, r.end - r.first};
    }
    return {1, 0};
}

bool edit(std::vector<CardRun>& runs, int type, int& first, int& count, int slotCount) {
    // The inner max keeps the upper bound at 1 or more, as clamp needs ordered bounds even with no
    // slots.
    first = std::clamp(first, 1, std::max(1, slotCount));
    count = std::max(0, count);
    // With 10 slots, first 9 and count 5 would end at 14, past the limit of 11, so count becomes
    // 10 - 9 + 1 = 2.
    if (first + count > slotCount + 1)
        count = slotCount - first + 1;
    auto it = std::find_if(runs.begin(), runs.end(), [type](const CardRun& r) {
        return r.type == type;
    });
    if (it == runs.end()) {
        // The limit concerns only a type that has no run yet. On refusal the list is unchanged,
        // though first and count have already been limited.
        if (int(runs.size()) >= kMaxRuns)
            return false;
        runs.push_back({type, first, first + count});
        // Appending may move the list's storage, so the iterator is taken anew.
        it = runs.end() - 1;
    } else {
        *it = {type, first, first + count};
    }
    for (auto other = runs.begin(); other != runs.end(); ++other) {
        // Ends are exclusive, so runs that merely touch do not overlap. Slots 1..4 of another
        // type, held as 1 and 5, collide with an edit to 4..5, held as 4 and 6, because 4 < 5 and
        // 1 < 6. The edited run is emptied and the other one stays.
        if (other != it && it->first < other->end && other->first < it->end) {
            it->end = it->first;
            count = 0;
            break;
        }
    }
    return true;
}

}  // namespace card_runs

std::optional<int> layerModeShown(int reported) {
    if (reported == 4 || reported == 8)
        return reported;
    if (reported <= 0)
        return std::nullopt;
    return 0;
}

CombSetup::CombSetup(IniSetting& settings, int controllerKind, int availableChannels)
    : settings_(settings), kind_(controllerKind), channels_(availableChannels) {}

ResolutionFiles& CombSetup::resolutions() {
    return settings_.resolutions();
}

void CombSetup::loadFromSettings() {
    groupSupport = settings_.supportGroup;
    for (int g = 0; g < 4; ++g) {
        const auto i = size_t(g);
        CombGroup& c = groups[i];
        c.scrLine = settings_.scrLine[i];
        c.scrColumn = settings_.scrColumn[i];
        c.subLine = settings_.scrSubLine[i];
        c.subColumn = settings_.scrSubColumn[i];
        const QString name =
            QStringLiteral("%1*%2").arg(settings_.scrWidth[i]).arg(settings_.scrHeight[i]);
        // The lists supply the full timing for this size at 60 Hz, or a blank one when they have
        // no match. Size and edges are then set from the settings in either case.
        c.timing = findTiming(resolutions(), g, name, QStringLiteral("60")).value_or(Resulation{});
        c.timing.deLength = settings_.scrWidth[i];
        c.timing.deHeight = settings_.scrHeight[i];
        c.timing.edgeX = settings_.scrEdgeX[i];
        c.timing.edgeY = settings_.scrEdgeY[i];
        c.name = settings_.groupName[i];
        c.useLogicScreenSize = settings_.useLogicScreenSize[i];
        c.hideSubGroup = settings_.hideSubGroup[i];
        c.fullMode = settings_.fullMode[i];
        c.fullWidth = settings_.fullWidth[i];
        c.fullHeight = settings_.fullHeight[i];
        // Until the controller answers, unread() reports the wall online, which keeps apply from
        // sending the stored values.
        c.read = false;
    }
    rotation = settings_.scrRotate < kRotationCount ? settings_.scrRotate : 0;
    bottomMonitor = settings_.bottomMonitor;
    bottomMonitorCount = settings_.bottomMonitorCount;
    // Only a first assumption from the controller kind; readFromController clears it when the
    // controller answers with the newer card list.
    inputPage = kind_ == 0 || kind_ == 1;
}

// Reads one wall into its page: group is the index here, number the one the controller uses. A
// failed read leaves the page as it was, with read unchanged.
void CombSetup::readGroup(ControllerChannel& ch, int group, int number) {
    Combination comb;
    comb.scrSubLine = groups[size_t(group)].subLine;
    comb.scrSubColumn = groups[size_t(group)].subColumn;
    if (WallLayoutCommands(ch).readCombination(number, comb) < 0)
        return;
    // Only the first wall decides this flag, on which the reads of the groups, rotation and cards
    // depend.
    if (group == 0)
        combinationRead = true;
    CombGroup& c = groups[size_t(group)];
    c.timing = comb.timing;
    c.scrLine = comb.scrLine;
    c.scrColumn = comb.scrColumn;
    c.subLine = comb.scrSubLine;
    c.subColumn = comb.scrSubColumn;
    c.ledFlag = comb.mode;
    c.read = true;
    // The timing is only noted here because this may run on a worker, where the resolution lists
    // must not be touched.
    readTimingGroups_.push_back(group);
}

void CombSetup::storeReadTimings() {
    // The exchange empties the list before the loop, so a later call does not store the same
    // timings again.
    for (int group : std::exchange(readTimingGroups_, {}))
        storeReadTiming(resolutions(), group, groups[size_t(group)].timing);
}

void CombSetup::readController(ControllerChannel& ch) {
    readFromController(ch);
    storeReadTimings();
}

// Takes over the members that the reading fills and leaves runs and the bottom monitor values
// alone. The pages are replaced whole, so names and other page values return to what the copy
// held.
void CombSetup::takeRead(const CombSetup& read) {
    groupSupport = read.groupSupport;
    groupValid = read.groupValid;
    groups = read.groups;
    combinationRead = read.combinationRead;
    rotation = read.rotation;
    inputPage = read.inputPage;
    slotTypes = read.slotTypes;
    // The noted groups come along with their pages, so the store below finds the timings in this
    // object.
    readTimingGroups_ = read.readTimingGroups_;
    storeReadTimings();
}

// The order matters: the first wall shows whether the controller answers, then the group support
// is read, and that sets pageCount() for the layer modes below. Without an answer from the first
// wall, groups, rotation and cards are not asked for.
void CombSetup::readFromController(ControllerChannel& ch) {
    readGroup(ch, 0, kind_ == 3 ? 1 : 0);
    if (combinationRead) {
        std::array<bool, 4> valid{};
        groupSupport = ControllerQueries(ch).readCtrlConfig(valid);
        if (groupSupport) {
            groupValid = valid;
            // The first wall has just been read, so it counts as driven whatever the reply says.
            groupValid[0] = true;
            for (int g = 1; g < 4; ++g) {
                if (groupValid[size_t(g)])
                    readGroup(ch, g, g + 1);
            }
        }
    }
    int value = 0;
    if (!combinationRead || WallAppearanceCommands(ch).readRotation(value) < 0)
        rotation.reset();
    else
        rotation = value;  // as held: the dialog tells one its list cannot show
    for (int g = 0; g < pageCount(); ++g) {
        // Walls are numbered from 1 when there are groups; 0 addresses the single wall of a
        // controller without them.
        groups[size_t(g)].layerMode =
            layerModeShown(WallLayoutCommands(ch).readLayerMode(groupSupport ? g + 1 : 0));
    }
    if (!inputPage)
        return;
    slotTypes.clear();
    if (!combinationRead)
        return;
    CardList cards;
    int kind = 0;
    // A non-empty answer to the newer query means the cards are not configured here, so the page
    // goes and slotTypes stays empty. Otherwise the older query fills the slots; if that fails
    // too, they remain empty.
    if (ControllerQueries(ch).readCardListV5(cards, kind) >= 0 && !cards.types.isEmpty()) {
        inputPage = false;
        return;
    }
    if (ControllerQueries(ch).readCardListV3(cards) >= 0) {
        for (quint8 code : cards.types)
            slotTypes << quint8(cardTypeOfListCode(code));
    }
}

// Each screen takes one channel, summed over the pages: walls of 2*2, 1*1, 1*1 and 1*1 need 7.
// Other controller kinds are not limited here.
bool CombSetup::enoughChannels() const {
    if (kind_ != 3)
        return true;
    int used = 0;
    for (int g = 0; g < pageCount(); ++g)
        used += groups[size_t(g)].scrLine * groups[size_t(g)].scrColumn;
    return used <= channels_;
}

bool CombSetup::storeSettings(QString* notWritten) {
    // The copy must be taken before the first assignment, as it is what a failed save puts back.
    const IniSettingValues before = settings_;
    // Without a rotation from the controller the stored value stays.
    if (rotation)  // the console draws a rotation it does not know as none
        settings_.scrRotate = quint8(*rotation >= 0 && *rotation < kRotationCount ? *rotation : 0);
    settings_.bottomMonitor = bottomMonitor;
    // The count cannot exceed the screens across the first wall.
    settings_.bottomMonitorCount = std::clamp(bottomMonitorCount, 0, groups[0].scrLine);
    for (int g = 0; g < pageCount(); ++g) {
        const auto i = size_t(g);
        const CombGroup& c = groups[i];
        settings_.groupName[i] = c.name;
        settings_.scrLine[i] = quint8(c.scrLine);
        settings_.scrColumn[i] = quint8(c.scrColumn);
        settings_.scrSubLine[i] = quint8(c.subLine);
        settings_.scrSubColumn[i] = quint8(c.subColumn);
        settings_.scrWidth[i] = c.timing.deLength;
        settings_.scrHeight[i] = c.timing.deHeight;
        settings_.scrEdgeX[i] = c.timing.edgeX;
        settings_.scrEdgeY[i] = c.timing.edgeY;
        settings_.useLogicScreenSize[i] = c.useLogicScreenSize;
        settings_.hideSubGroup[i] = c.hideSubGroup;
        settings_.fullMode[i] = c.fullMode;
        settings_.fullWidth[i] = c.fullWidth;
        settings_.fullHeight[i] = c.fullHeight;
    }
    return settings_.saveNowOrRestore(before, notWritten);
}

// Sends what the pages hold, wall by wall. A skipped wall does not count as a failure, and one
// failed frame does not stop the rest.
bool CombSetup::apply(ControllerChannel& ch) {
    bool queued = true;
    WallLayoutCommands layout(ch);
    for (int g = 0; g < pageCount(); ++g) {
        const auto i = size_t(g);
        const CombGroup& c = groups[i];
        Combination comb;
        comb.timing = c.timing;
        // The controller takes whole refresh rates; the stored text keeps the fraction.
        comb.timing.vsync = QString::number(timing::wireRefresh(c.timing.vsync));
        comb.scrLine = c.scrLine;
        comb.scrColumn = c.scrColumn;
        comb.scrSubLine = c.subLine;
        comb.scrSubColumn = c.subColumn;
        comb.mode = c.ledFlag;
        if (!groupValid[i])
            continue;  // stored; the controller has no such group
        if (unread(g, ch.offlineMode()))
            continue;  // not read: the controller keeps its own
        // The write stands before "&& queued", so it is carried out even after an earlier failure.
        // The same order is used below.
        queued = layout.writeCombination(groupSupport ? g + 1 : 0, comb) >= 0 && queued;
    }
    if (groupSupport) {
        for (int g = 0; g < pageCount(); ++g) {
            // Only a real choice is sent; 0 and nullopt leave the controller's layer mode alone.
            const std::optional<int> layers = groups[size_t(g)].layerMode;
            if (groupValid[size_t(g)] && !unread(g, ch.offlineMode()) && layers &&
                (*layers == 4 || *layers == 8))
                queued = layout.writeLayerMode(*layers, g + 1) >= 0 && queued;
        }
    }
    if (rotation)
        queued = WallAppearanceCommands(ch).writeRotation(*rotation) >= 0 && queued;
    return queued;
}

bool CombSetup::readLastRuns(ControllerChannel& ch) {
    return takeLastRuns(readLastRanges(ch));
}

std::optional<CardRanges> CombSetup::readLastRanges(ControllerChannel& ch) {
    CardRanges ranges;
    if (ControllerQueries(ch).readCardListV1(ranges) < 0)
        return std::nullopt;
    return ranges;
}

bool CombSetup::takeLastRuns(const std::optional<CardRanges>& ranges) {
    // The table is cleared before the check, so a failed read leaves it empty and not with older
    // runs.
    runs.clear();
    if (!ranges)
        return false;
    for (const auto& t : ranges->triples) {
        // Ranges beyond the controller's limit are dropped.
        if (int(runs.size()) >= card_runs::kMaxRuns)
            break;
        runs.push_back({t[0], t[1], t[2]});
    }
    return true;
}

// Works on a list of its own and replaces runs only once both checks pass. tooMany is set on
// success too; false with tooMany unset means a split type.
bool CombSetup::detectRuns(bool* tooMany) {
    std::vector<CardRun> found = card_runs::detect(slotTypes);
    if (tooMany)
        *tooMany = int(found.size()) > card_runs::kMaxRuns;
    if (int(found.size()) > card_runs::kMaxRuns || card_runs::hasSplitType(found))
        return false;
    runs = std::move(found);
    return true;
}

// With nothing to send, no command is queued and the result is false.
bool CombSetup::sendRuns(ControllerChannel& ch) {
    const QList<std::array<quint8, 3>> triples = card_runs::sendable(runs);
    return !triples.isEmpty() && WallLayoutCommands(ch).writeScreenSettings(triples) >= 0;
}

}  // namespace vx
