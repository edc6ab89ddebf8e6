/*
 * Keeps one configuration per wall position and group in a static table, loads each on first
 * request and ties its members to the named properties of its file. The three channel sets have no
 * property of their own: they travel as lines of ChannelsData, merged in when that property is
 * read and parsed out again after loading. Position and group select the file, so they must be set
 * before load() or save(). The remaining methods look up panel numbers, channel maps and addresses
 * in the loaded values.
 */
#include "foundation/settings/large_config.h"

#include "foundation/app/data_root.h"
#include "foundation/config/property_table.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/trim_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/settings/device_paths.h"

#include <memory>

namespace vx {
namespace {

// Writing and parsing the sets share these keys, so changing one leaves sets already saved under
// the old key unread.
const QString kChannelsKey = QStringLiteral("Channels");
const QString kChannelMergesKey = QStringLiteral("ChannelMerges");
const QString kChannelMatrixKey = QStringLiteral("ChannelMatrix");

using Table = std::array<std::array<std::unique_ptr<LargeConfig>, LargeConfig::kGroupCount>,
                         LargeConfig::kLinkKindCount>;

Table& instances() {
    static Table table;
    return table;
}

// Must pass before the indexes are cast to size_t, where a negative value would become a huge one.
bool validIndex(int linkKind, int groupIndex) {
    return linkKind >= 0 && linkKind < LargeConfig::kLinkKindCount && groupIndex >= 0 &&
           groupIndex < LargeConfig::kGroupCount;
}

}  // namespace

LargeConfig::LargeConfig() : DataComponent(FileWrapping::Xor) {}

QStringList LargeConfig::trimmedLines(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) {
        const QString t = delphiTrim(line);
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

void LargeConfig::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    // The setter stores only the raw lines; the set members keep their old content until
    // takeChannelSetsFromData() runs.
    t.add(
        QStringLiteral("ChannelsData"), [this] { return channelsDataWithSets(); },
        [this](const QStringList& v) { channelsData = v; });
    t.add(QStringLiteral("Factory"), factory);
    t.add(QStringLiteral("ChannelMaps"), channelMaps);
    t.add(QStringLiteral("ChannelNames"), channelNames);
    t.addEnum(QStringLiteral("ConnMode"), connMode, kConnModeNames);
    t.add(QStringLiteral("RemoteIP"), remoteIP);
    t.add(QStringLiteral("RemotePort"), remotePort);
    t.add(QStringLiteral("LocalPort"), localPort);
    // Lists with a trimming setter are assigned through it, so lines read from a file are cleaned
    // just like those set by code.
    t.add(
        QStringLiteral("ComPorts"), [this] { return comPorts_; },
        [this](const QStringList& v) { setComPorts(v); });
    t.add(QStringLiteral("BaundRate"), baundRate);
    t.add(QStringLiteral("UseCmdDelay"), useCmdDelay);
    t.add(QStringLiteral("CmdDelay"), cmdDelay);
    t.addEnum(QStringLiteral("OpenCloseType"), openCloseType, kOpenCloseTypeNames);
    t.add(QStringLiteral("OpenCloseInterval"), openCloseInterval);
    t.add(QStringLiteral("AllowOpenClose"), allowOpenClose);
    t.add(QStringLiteral("AllowOpenCloseCell"), allowOpenCloseCell);
    t.add(QStringLiteral("OpenCloseDelay"), openCloseDelay);
    t.add(QStringLiteral("OpenCloseDelaySeconds"), openCloseDelaySeconds);
    t.add(QStringLiteral("AllowChangeLamp"), allowChangeLamp);
    t.add(QStringLiteral("AllowAutoAdjust"), allowAutoAdjust);
    t.add(QStringLiteral("AllowAutoColor"), allowAutoColor);
    t.add(
        QStringLiteral("CmdOpen"), [this] { return cmdOpen_; },
        [this](const QStringList& v) { setCmdOpen(v); });
    t.add(
        QStringLiteral("CmdClose"), [this] { return cmdClose_; },
        [this](const QStringList& v) { setCmdClose(v); });
    t.addEnum(QStringLiteral("IdMode"), idMode, kLargeScreenIdModeNames);
    t.add(
        QStringLiteral("IdCustom"), [this] { return idCustom_; },
        [this](const QStringList& v) { setIdCustom(v); });
    t.add(QStringLiteral("AutoOpen"), autoOpen);
    t.add(QStringLiteral("AutoClose"), autoClose);
    t.add(QStringLiteral("AutoCloseWhenShutdown"), autoCloseWhenShutdown);
    t.add(QStringLiteral("OpenTime"), openTime);
    t.add(QStringLiteral("CloseTime"), closeTime);
    // Bit n stands for day n, so the default of Monday to Friday is bits 2 to 6, mask 124.
    t.addSet(QStringLiteral("OpenCloseWeekDays"), openCloseWeekDays, SetMembers::range(0, 7));
    t.add(QStringLiteral("AutoSwitchLamp"), autoSwitchLamp);
    t.add(QStringLiteral("AutoSwitchLampMinutes"), autoSwitchLampMinutes);
    t.add(QStringLiteral("ScrIPs"), scrIPs);
    t.add(QStringLiteral("CtrlChannel"), ctrlChannel);
}

void LargeConfig::loaded() {
    takeChannelSetsFromData();
}

// Works on a copy, so channelsData itself keeps its old set lines. With lcVGA and lcDVI in
// channels, the value written under "Channels" is ",lcVGA,lcDVI,"; an empty set gives a lone
// comma.
QStringList LargeConfig::channelsDataWithSets() const {
    QStringList lines = channelsData;
    setValueOfName(lines, kChannelsKey, largeChannelsToStr(channels));
    setValueOfName(lines, kChannelMergesKey, largeChannelsToStr(channelMerges));
    setValueOfName(lines, kChannelMatrixKey, largeChannelsToStr(channelMatrix));
    return lines;
}

// Replaces the sets instead of adding to them: channels inserted in memory but not present in
// channelsData are gone afterwards.
void LargeConfig::takeChannelSetsFromData() {
    channels = strToLargeChannels(valueOfName(channelsData, kChannelsKey));
    channelMerges = strToLargeChannels(valueOfName(channelsData, kChannelMergesKey));
    channelMatrix = strToLargeChannels(valueOfName(channelsData, kChannelMatrixKey));
}

QString LargeConfig::getFileName() const {
    static constexpr const char* kPrefixes[kLinkKindCount] = {"Veltrix", "VeltrixL", "VeltrixR",
                                                              "VeltrixT", "VeltrixB"};
    // A kind of 5 or more uses the main wall's file name. Kind 1 with group 2 gives
    // "VeltrixL2.ldt", with group 0 "VeltrixL.ldt".
    const int kind = linkKind < kLinkKindCount ? linkKind : 0;
    const QString group = groupIndex == 0 ? QString() : QString::number(groupIndex);
    // Files copied from Windows may carry the name in another letter case.
    return resolveCaseInsensitive(getDeviceConfigPath(), QString::fromLatin1(kPrefixes[kind]) +
                                                             group + QStringLiteral(".ldt"));
}

bool LargeConfig::load() {
    const bool ok = loadFileOrKeepDamaged(getFileName()) == FileLoad::Loaded;
    takeChannelSetsFromData();
    return ok;
}

bool LargeConfig::save() const {
    return saveToFile(getFileName());
}

// For row 2, column 3 of a wall with 3 rows and 4 columns, lmRCS gives 1 * 4 + 3 = 7, lmCRS 2 * 3
// + 2 = 8, lmRCM 23 and lmCRM 32.
int LargeConfig::getScreenId(int row, int col, int rowCount, int colCount) const {
    const int rcs = (row - 1) * colCount + col;
    switch (idMode) {
        case LargeScreenIdMode::lmCRS:
            return (col - 1) * rowCount + row;
        case LargeScreenIdMode::lmRCM:
            return row * 10 + col;
        case LargeScreenIdMode::lmCRM:
            return col * 10 + row;
        case LargeScreenIdMode::lmCustom: {
            // A line "2.3=15" numbers that panel 15; a panel with no line, or with a value that is
            // not a number, gets its lmRCS number.
            const QString key = QStringLiteral("%1.%2").arg(row).arg(col);
            return strToIntDef(valueOfName(idCustom_, key), rcs);
        }
        case LargeScreenIdMode::lmRCS:
        default:
            return rcs;
    }
}

QString LargeConfig::getChannelMap(LargeChannel channel, const QString& key) const {
    // The display name selects the line, not the identifier: lcUser1 is looked up as "Input1".
    const QString pairs = valueOfName(channelMaps, largeChannelName(channel));
    return valueOfName(splitCommaText(pairs), key);
}

QString LargeConfig::getScreenIP(const QString& name) const {
    return valueOfName(splitCommaText(scrIPs), name);
}

LargeConfig* getLargeConfig(int linkKind, int groupIndex) {
    if (!validIndex(linkKind, groupIndex))
        return nullptr;
    auto& slot = instances()[static_cast<size_t>(linkKind)][static_cast<size_t>(groupIndex)];
    if (!slot) {
        slot = std::make_unique<LargeConfig>();
        // Both fields go in before load(), which builds the file name from them. Its result is not
        // checked, so a missing file still yields an object with default values, and later calls
        // return that object without trying the file again.
        slot->linkKind = static_cast<quint8>(linkKind);
        slot->groupIndex = groupIndex;
        slot->load();
    }
    return slot.get();
}

// Tells whether the object is already in memory, without creating it or looking for its file.
bool largeConfigExists(int linkKind, int groupIndex) {
    return validIndex(linkKind, groupIndex) &&
           instances()[static_cast<size_t>(linkKind)][static_cast<size_t>(groupIndex)] != nullptr;
}

// Pointers handed out by getLargeConfig() dangle after this, so callers must fetch them again.
// Nothing is saved here; changes worth keeping need save() first.
void freeLargeConfigs() {
    for (auto& row : instances()) {
        for (auto& slot : row) {
            slot.reset();
        }
    }
}

}  // namespace vx
