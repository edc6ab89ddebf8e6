/*
 * Supplies the default behaviour of a wall protocol and turns its commands into lists. Callers use
 * the methods that fill a CmdList; these pass the matching single-command builder to runPartLoop,
 * which collects its parts in order. A protocol overrides the builders it supports, and the others
 * contribute one empty command. Cell ids come from the wall's configuration when there is one.
 */
#include "drivers/panels/large_scr.h"

#include "foundation/settings/large_config.h"

namespace vx {

// Derives the name from the class name by dropping one leading T and the nine characters of the
// suffix: TAbc_LargeScr becomes Abc.
LargeScrInfo BaseLargeScr::getInfo() const {
    QString id = className();
    if (id.startsWith(u'T'))
        id.remove(0, 1);
    const qsizetype at = id.indexOf(QLatin1String("_LargeScr"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        id.remove(at, 9);
    return {id, id, {}};
}

LargeChannelSet BaseLargeScr::getChannelSet() const {
    LargeChannelSet set;
    // Channels past either limit are left out of the set without notice.
    for (LargeChannel c : getChannels())
        if (static_cast<int>(c) <= 55 && static_cast<int>(c) < kLargeChannelCount)
            set.insert(c);
    return set;
}

QString BaseLargeScr::getChannelName(std::uint8_t channel) const {
    if (channel >= kLargeChannelCount)
        return {};
    return largeChannelName(static_cast<LargeChannel>(channel));
}

QByteArray BaseLargeScr::getOpenCmd(const Rect&, bool, int, int&) {
    return {};
}
QByteArray BaseLargeScr::getCloseCmd(const Rect&, bool, int, int&) {
    return {};
}
QByteArray BaseLargeScr::getLampCmd(const Rect&, bool, std::uint8_t) {
    return {};
}
// Lamp commands have one part by default: the index is ignored and the count stays at 1.
QByteArray BaseLargeScr::getLampCmdEx(const Rect& rect, bool all, std::uint8_t lampId, int, int&) {
    return getLampCmd(rect, all, lampId);
}
QByteArray BaseLargeScr::getAutoAdjustCmd(const Rect&, bool, int, int&) {
    return {};
}
QByteArray BaseLargeScr::getAutoColorCmd(const Rect&, bool, int, int&) {
    return {};
}
QByteArray BaseLargeScr::getChannelCmd(int, int, const Rect&, std::uint8_t, bool, int, int&) {
    return {};
}

// The part function receives the count by reference and may raise it on any call. If the first
// call sets it to 3, parts 0, 1 and 2 are added. Empty parts are added too.
void runPartLoop(const std::function<QByteArray(int index, int& count)>& part, CmdList& list) {
    // A protocol that keeps raising the count cannot make the loop endless.
    constexpr int kMaxParts = 256;
    int count = 1;
    for (int index = 0; index < count && index < kMaxParts; ++index)
        list.add(part(index, count));
}

void BaseLargeScr::addOpenCmds(const Rect& rect, bool all, CmdList& list) {
    runPartLoop([&](int i, int& n) { return getOpenCmd(rect, all, i, n); }, list);
}
void BaseLargeScr::addCloseCmds(const Rect& rect, bool all, CmdList& list) {
    runPartLoop([&](int i, int& n) { return getCloseCmd(rect, all, i, n); }, list);
}
void BaseLargeScr::addLampCmds(const Rect& rect, bool all, std::uint8_t lampId, CmdList& list) {
    runPartLoop([&](int i, int& n) { return getLampCmdEx(rect, all, lampId, i, n); }, list);
}
void BaseLargeScr::addAutoAdjustCmds(const Rect& rect, bool all, CmdList& list) {
    runPartLoop([&](int i, int& n) { return getAutoAdjustCmd(rect, all, i, n); }, list);
}
void BaseLargeScr::addAutoColorCmds(const Rect& rect, bool all, CmdList& list) {
    runPartLoop([&](int i, int& n) { return getAutoColorCmd(rect, all, i, n); }, list);
}
void BaseLargeScr::addChannelCmds(int row, int col, const Rect& region, std::uint8_t channel,
                                  bool regionFlag, CmdList& list) {
    runPartLoop(
        [&](int i, int& n) { return getChannelCmd(row, col, region, channel, regionFlag, i, n); },
        list);
}

// Rows and columns start at 1. Without a configuration, cells are numbered row by row: row 2,
// column 3 on a wall of 4 columns is 3 + 1 * 4 = 7.
int BaseLargeScr::getCellId(int row, int col) const {
    const LargeConfig* config = getLargeConfig(wallIndex, groupIndex);
    if (!config)
        return col + (row - 1) * cols;
    return config->getScreenId(row, col, rows, cols);
}

LargeScrInfo CustomLargeScr::getInfo() const {
    return {QStringLiteral("Custom"), QStringLiteral("自定义"), {}};
}

LargeChannelArray VirtualLargeScr::getChannels() const {
    return makeChannels({LargeChannel::lcVIDEO, LargeChannel::lcVGA, LargeChannel::lcDVI,
                         LargeChannel::lcHDMI, LargeChannel::lcSDI});
}

}  // namespace vx
