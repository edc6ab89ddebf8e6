/*
 * Holds the LED wall combination of up to four groups and moves it between the settings, the
 * controller and a wall model. loadFromSettings fills the groups first; readFromController then
 * overwrites them with what the controller answers, and storeSettings followed by apply sends them
 * back. The groupSupport flag decides through pageCount and wallNumber how many groups take part
 * and which number a frame carries, so it has to be settled before layer modes are read or
 * anything is written. The functions in `led` work on the screens of a model alone.
 */
#include "settings/led_setup.h"

#include "foundation/device/controller_queries.h"
#include "foundation/settings/ini_setting.h"
#include "settings/comb_setup.h"
#include "settings/resolution_controls.h"
#include "settings/resolution_edit.h"
#include "wall/wall_items.h"
#include "wall/wall_layout.h"
#include "wall/wall_model.h"

#include <algorithm>
#include <set>

namespace vx {

namespace led {

namespace {

// Maps a property row to the member behind it, so that reading (valueOf) and writing (commit)
// cannot disagree. The two start rows live in ownerValue1 and ownerValue2.
int* fieldOf(LEDScreen& s, Row row) {
    switch (row) {
        case Row::Id: return &s.number;
        case Row::HStart: return &s.ownerValue1;
        case Row::VStart: return &s.ownerValue2;
        case Row::Width: return &s.width;
        case Row::Height: return &s.height;
        case Row::X: return &s.x;
        case Row::Y: return &s.y;
    }
    return &s.number;
}

}  // namespace

// The cast lets a const screen share fieldOf; nothing is written through the pointer here.
int valueOf(const LEDScreen& screen, Row row) {
    return *fieldOf(const_cast<LEDScreen&>(screen), row);
}

std::array<std::optional<int>, kRowCount> shownValues(const std::vector<LEDScreen*>& selection) {
    std::array<std::optional<int>, kRowCount> shown{};
    if (selection.empty())
        return shown;
    for (int r = 0; r < kRowCount; ++r) {
        const Row row = Row(r);
        if (row == Row::Id && selection.size() > 1)
            continue;
        // Each screen is compared with the first: widths 640, 640 and 320 leave the row empty,
        // three times 640 shows 640.
        const int first = valueOf(*selection.front(), row);
        const bool same = std::all_of(selection.begin(), selection.end(),
                                      [&](const LEDScreen* s) { return valueOf(*s, row) == first; });
        if (same)
            shown[size_t(r)] = first;
    }
    return shown;
}

// No screen changes until all checks have passed, so a refused value leaves the model as it was.
// The text is judged before the selection: a bad number is reported even with nothing selected.
Edit commit(WallModel& model, const std::vector<LEDScreen*>& selection, Row row,
            const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return Edit::NotNumber;
    // Tested before the common range, so a width of 39 or -5 is TooSmall, while 65536 goes on to
    // TooLarge.
    if ((row == Row::Width || row == Row::Height) && value < kMinSize)
        return Edit::TooSmall;
    // TooLarge stands for both ends of the range: an id of 0 gets it as well as 256, and so does
    // an X of -1.
    const int low = row == Row::Id ? 1 : 0;
    const int high = row == Row::Id ? kMaxScreens : kMaxValue;
    if (value < low || value > high)
        return Edit::TooLarge;
    if (selection.empty())
        return Edit::Unchanged;
    if (row == Row::Id) {
        if (selection.size() != 1 || selection.front()->number == value)
            return Edit::Unchanged;
        for (const auto& s : model.leds()) {
            if (s.get() != selection.front() && s->number == value)
                return Edit::DuplicateId;
        }
    }
    for (LEDScreen* s : selection)
        *fieldOf(*s, row) = value;
    sortLEDScreens(model);
    return Edit::Done;
}

QList<int> freeIds(const WallModel& model, int count) {
    std::set<int> used;
    for (const auto& s : model.leds())
        used.insert(s->number);
    QList<int> ids;
    // With 1, 2 and 4 in use and three ids wanted, the result is 3, 5, 6.
    for (int id = 1; ids.size() < count; ++id) {
        if (!used.count(id))
            ids << id;
    }
    return ids;
}

bool addBlock(WallModel& model, int rows, int columns, int width, int height) {
    // The sides are limited before they are multiplied, so the product stays within 254 * 254 =
    // 64516. A wall of 250 screens takes a 1 x 5 block but not a 2 x 3 one.
    if (rows < 1 || columns < 1 || rows > kMaxBlockSide || columns > kMaxBlockSide ||
        model.getLEDCount() + rows * columns > kMaxScreens)
        return false;
    // Taken before the first screen is added, since freeIds looks at the model and would count the
    // new screens too.
    const QList<int> ids = freeIds(model, rows * columns);
    int next = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            LEDScreen* s = model.addLEDScreen();
            s->number = ids[next++];
            s->width = width;
            s->height = height;
            // With 1920 x 1080 screens, the one in row 1, column 2 lands at 3840, 1080.
            s->x = c * width;
            s->y = r * height;
        }
    }
    sortLEDScreens(model);
    return true;
}

QList<LedScreenValues> screensOf(const WallModel& model) {
    QList<LedScreenValues> out;
    for (const auto& s : model.leds())
        out.append({s->number, s->width, s->height, s->ownerValue1, s->ownerValue2, s->x, s->y});
    return out;
}

// Replaces the screens and leaves them unsorted. Whoever calls this must first drop selections
// that point to the old screens and sort afterwards, as showRead of the dialog does.
void fill(WallModel& model, const QList<LedScreenValues>& screens) {
    model.clearLEDScreens();
    for (const LedScreenValues& v : screens) {
        LEDScreen* s = model.addLEDScreen();
        s->number = v.number;
        s->width = v.width;
        s->height = v.height;
        s->ownerValue1 = v.ownerValue1;
        s->ownerValue2 = v.ownerValue2;
        s->x = v.x;
        s->y = v.y;
    }
}

}  // namespace led

LedSetup::LedSetup(IniSetting& settings) : settings_(settings) {}

ResolutionFiles& LedSetup::resolutions() {
    return settings_.resolutions();
}

void LedSetup::loadFromSettings() {
    groupSupport = settings_.supportGroup;
    for (int g = 0; g < 4; ++g) {
        const auto i = size_t(g);
        LedGroup& c = groups[i];
        const QString name =
            QStringLiteral("%1*%2").arg(settings_.scrWidth[i]).arg(settings_.scrHeight[i]);
        // Looked up by a name such as "1920*1080"; without a match a default timing serves. Size,
        // refresh rate and edges are set below in either case.
        c.timing = findTiming(resolutions(), g, name, QStringLiteral("60")).value_or(Resulation{});
        c.timing.deLength = settings_.scrWidth[i];
        c.timing.deHeight = settings_.scrHeight[i];
        c.timing.vsync = QStringLiteral("60");
        c.timing.edgeX = settings_.scrEdgeX[i];
        c.timing.edgeY = settings_.scrEdgeY[i];
        c.subRows = settings_.scrSubLine[i];
        c.subColumns = settings_.scrSubColumn[i];
        c.name = settings_.groupName[i];
        c.hideSubGroup = settings_.hideSubGroup[i];
        // An empty list, not an empty optional: the latter would make the page say that the list
        // could not be read.
        c.screens = QList<LedScreenValues>{};
        c.read = false;
    }
}

// The order decides which reason is told: a group the controller lacks is not refused, and a
// missing read comes before the count.
LedUnwritable LedSetup::unwritable(int group, bool offline) const {
    const LedGroup& c = groups[size_t(group)];
    if (!groupValid[size_t(group)])
        return LedUnwritable::None;  // stored only: the controller has no such group
    if (!offline && !c.read)
        return LedUnwritable::Unread;
    if (c.ledCount < 0 || c.ledCount > led::kMaxScreens)
        return LedUnwritable::CountTooLarge;
    return LedUnwritable::None;
}

// False only when reading the combination failed. A screen list that fails still gives true, with
// `screens` reset, because timing and sub-screens were read.
bool LedSetup::readGroup(ControllerChannel& ch, int group) {
    LedGroup& c = groups[size_t(group)];
    YxCombination yx;
    yx.timing = c.timing;
    WallLayoutCommands commands(ch);
    if (commands.readYxCombination(group + 1, yx) < 0)
        return false;
    // The edges set from the settings are put back after the read, whatever the answer leaves in
    // the timing.
    const int edgeX = c.timing.edgeX;
    const int edgeY = c.timing.edgeY;
    c.timing = yx.timing;
    c.timing.edgeX = edgeX;
    c.timing.edgeY = edgeY;
    // As the controller holds them: the dialog tells what its boxes cannot show and writes
    // an unchanged value back as read.
    c.subRows = yx.v1;
    c.subColumns = yx.v2;
    readTimingGroups_.push_back(group);
    c.read = true;
    // Only the number that judges the list is clamped. A count of 300 is checked as 255 here,
    // while ledCount keeps 300 and makes unwritable refuse the page.
    const int count = std::clamp(yx.v3, 0, led::kMaxScreens);
    c.ledCount = yx.v3;
    c.screens = QList<LedScreenValues>{};
    if (count == 0)
        return true;
    QStringList lines;
    if (commands.readYxScreens(group + 1, lines) != 0 || lines.size() < count + 1) {
        c.screens.reset();  // a list shorter than the count: nothing is shown
        return true;
    }
    // The last line is not parsed as a screen: a count of 3 needs at least 4 lines, of which 0 to
    // 2 are read. A line that gives no record is skipped.
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        if (const std::optional<LedScreenValues> v = ledScreenFromLine(lines[n]))
            c.screens->append(*v);
    }
    return true;
}

void LedSetup::storeReadTimings() {
    // The exchange empties the list as it hands it over, so a later call does not store the same
    // read again.
    for (int group : std::exchange(readTimingGroups_, {}))
        storeReadTiming(resolutions(), group, groups[size_t(group)].timing);
}

void LedSetup::readController(ControllerChannel& ch) {
    readFromController(ch);
    storeReadTimings();
}

void LedSetup::takeRead(const LedSetup& read) {
    // Copied member by member because the settings_ reference rules out assignment.
    // readTimingGroups_ comes along so that storeReadTimings can store here what the copy only
    // read.
    groupSupport = read.groupSupport;
    groupValid = read.groupValid;
    groups = read.groups;
    combinationRead = read.combinationRead;
    readTimingGroups_ = read.readTimingGroups_;
    storeReadTimings();
}

void LedSetup::readFromController(ControllerChannel& ch) {
    // The first group is the probe: if its combination cannot be read, no other group is asked and
    // one page remains.
    combinationRead = readGroup(ch, 0);
    if (combinationRead) {
        std::array<bool, 4> valid{};
        groupSupport = ControllerQueries(ch).readCtrlConfig(valid);
        if (groupSupport) {
            groupValid = valid;
            groupValid[0] = true;
            for (int g = 1; g < 4; ++g) {
                if (groupValid[size_t(g)])
                    readGroup(ch, g);
            }
        }
    } else {
        groupSupport = false;
    }
    // Comes last because pageCount and wallNumber follow the groupSupport found above.
    for (int g = 0; g < pageCount(); ++g) {
        groups[size_t(g)].layerMode =
            groupValid[size_t(g)]
                ? layerModeShown(WallLayoutCommands(ch).readLayerMode(wallNumber(g)))
                : std::nullopt;  // a group the controller lacks has no layer mode
    }
}

bool LedSetup::storeSettings(QString* notWritten) {
    // Has to be copied before the first assignment below, since it is what a failed save goes back
    // to.
    const IniSettingValues before = settings_;
    for (int g = 0; g < pageCount(); ++g) {
        const auto i = size_t(g);
        const LedGroup& c = groups[i];
        settings_.groupName[i] = c.name;
        settings_.hideSubGroup[i] = groupSupport && c.hideSubGroup;
        // Columns go to the width and rows to the height: 2 rows by 3 columns become fullWidth 3
        // and fullHeight 2.
        if (settings_.useLogicScreenSize[i]) {
            settings_.fullWidth[i] = c.subColumns;
            settings_.fullHeight[i] = c.subRows;
        } else {
            settings_.scrSubLine[i] = quint8(c.subRows);
            settings_.scrSubColumn[i] = quint8(c.subColumns);
        }
        settings_.scrWidth[i] = c.timing.deLength;
        settings_.scrHeight[i] = c.timing.deHeight;
        settings_.scrEdgeX[i] = c.timing.edgeX;
        settings_.scrEdgeY[i] = c.timing.edgeY;
    }
    return settings_.saveNowOrRestore(before, notWritten);
}

bool LedSetup::apply(ControllerChannel& ch, const std::array<QList<LedScreenValues>, 4>& screens) {
    bool queued = true;
    WallLayoutCommands layout(ch);
    for (int g = 0; g < pageCount(); ++g) {
        const auto i = size_t(g);
        const LedGroup& c = groups[i];
        if (!groupValid[i])
            continue;  // stored; the controller has no such group
        if (unwritable(g, ch.offlineMode()) != LedUnwritable::None)
            continue;  // not read, or more than a write carries: the controller keeps its own
        const QList<LedScreenValues> list = screens[i].mid(0, led::kMaxScreens);
        YxCombination yx;
        yx.timing = c.timing;
        // The controller takes whole refresh rates; the stored text keeps the fraction.
        yx.timing.vsync = QString::number(timing::wireRefresh(c.timing.vsync));
        // The sub-screens as read or as the operator set them (never the settings' own, which
        // the LED splicing mode of the console keeps apart from the controller's).
        yx.v1 = c.subRows;
        yx.v2 = c.subColumns;
        yx.v3 = c.ledCount;
        const int n = wallNumber(g);
        // The call stands left of `&& queued` so that it runs even after an earlier frame failed;
        // the other way round one failure would hold back the rest.
        queued = layout.writeYxCombination(n, yx) >= 0 && queued;
        if (!list.isEmpty())
            queued = layout.writeYxScreens(n, list) >= 0 && queued;
        const std::optional<int> layers = c.layerMode;
        // A mode of 0 or none is no choice to send, so the controller is left with its own.
        if (groupSupport && layers && (*layers == 4 || *layers == 8))
            queued = layout.writeLayerMode(*layers, n) >= 0 && queued;
    }
    return queued;
}

}  // namespace vx
