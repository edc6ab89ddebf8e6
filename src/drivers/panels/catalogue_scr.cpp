/*
 * Builds the byte commands for several video wall protocols on top of one table-driven base class.
 * Each protocol's constructor fills in the settings the base works from: channel table, address
 * limits, capabilities and delay. The base's add calls for power, lamp, adjustment and channel
 * first test the target against those limits, then either pass it on to BaseLargeScr or put one
 * empty command in the list. The protocol classes wrap an address, a command and a value in their
 * own frame, taking channel values from the table. A small timer helper holds one delayed send at
 * a time.
 */
#include "drivers/panels/catalogue_scr.h"

#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"

namespace vx {

using frame::bytes;
using LC = LargeChannel;

LargeScrInfo CatalogueScr::getInfo() const {
    return {QString::fromUtf8(ident_.id), QString::fromUtf8(ident_.name),
            QString::fromUtf8(ident_.remark)};
}

// The first row with the code wins. The pointer leads into table_, so it must not be kept across a
// change of the table.
const ChannelRow* CatalogueScr::row(std::uint8_t channel) const {
    for (const ChannelRow& r : table_)
        if (static_cast<std::uint8_t>(r.code) == channel)
            return &r;
    return nullptr;
}

// A row's own name comes first. A listed row without a name still gets the base class's name; a
// code with no row gets an empty name when unlistedNamesEmpty_ is set, otherwise the base name
// too.
QString CatalogueScr::getChannelName(std::uint8_t channel) const {
    const ChannelRow* r = row(channel);
    if (r && r->name)
        return QString::fromUtf8(r->name);
    if (!r && unlistedNamesEmpty_)
        return {};
    return BaseLargeScr::getChannelName(channel);
}

// Tells the operator which limit a wall of this size breaks, or returns an empty text. A limit of
// 0 turns the coordinate or id test off, and so does a negative reservedId_. With maxCoord_ 15, a
// 16 × 4 wall is reported while 15 × 15 goes on to the id tests.
QString CatalogueScr::addressProblem(int rows, int cols) const {
    if (maxCoord_ > 0 && (rows > maxCoord_ || cols > maxCoord_))
        return QStringLiteral(
                   "%1 的地址只能到第 %2 行、第 %2 列，%3 × %4 的大屏幕超出部分的屏幕不能控制")
            .arg(QString::fromUtf8(ident_.name))
            .arg(maxCoord_)
            .arg(rows)
            .arg(cols);
    if (maxId_ > 0 && rows > 0 && cols > 0) {
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (getCellId(r, c) > maxId_)
                    return QStringLiteral("%1 的屏幕编号只能到 %2，编号更大的屏幕不能控制")
                        .arg(QString::fromUtf8(ident_.name))
                        .arg(maxId_);
    }
    if (reservedId_ >= 0 && rows > 0 && cols > 0) {
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (getCellId(r, c) == reservedId_)
                    return QStringLiteral(
                               "%1 的屏幕编号 %2 用于整个大屏幕，这个编号的屏幕不能单独控制")
                        .arg(QString::fromUtf8(ident_.name))
                        .arg(reservedId_);
    }
    return {};
}

namespace {
// One empty command: nothing is sent and the operation is reported as failed.
void refuse(CmdList& list) {
    list.add({});
}
}  // namespace

// Whole-wall commands pass untested, as the limits concern single cells. A rectangle fails as a
// whole if one of its cells is out of reach; it is not trimmed to the part that fits.
bool CatalogueScr::addressable(const Rect& r, bool all) const {
    if (all)
        return true;
    if (maxCoord_ > 0 &&
        (r.left > maxCoord_ || r.right > maxCoord_ || r.top > maxCoord_ || r.bottom > maxCoord_))
        return false;
    // Corners are not enough here: the reserved id can lie in the middle of the rectangle, so the
    // cells are looked up one by one.
    if (maxId_ > 0 || reservedId_ >= 0)
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) {
                const int id = getCellId(row, col);
                if ((maxId_ > 0 && id > maxId_) || id == reservedId_)
                    return false;
            }
    return true;
}

void CatalogueScr::addOpenCmds(const Rect& rect, bool all, CmdList& list) {
    if (!addressable(rect, all))
        return refuse(list);
    BaseLargeScr::addOpenCmds(rect, all, list);
}
void CatalogueScr::addCloseCmds(const Rect& rect, bool all, CmdList& list) {
    if (!addressable(rect, all))
        return refuse(list);
    BaseLargeScr::addCloseCmds(rect, all, list);
}
void CatalogueScr::addLampCmds(const Rect& rect, bool all, std::uint8_t lampId, CmdList& list) {
    if (!addressable(rect, all))
        return refuse(list);
    BaseLargeScr::addLampCmds(rect, all, lampId, list);
}
void CatalogueScr::addAutoAdjustCmds(const Rect& rect, bool all, CmdList& list) {
    if (!addressable(rect, all))
        return refuse(list);
    BaseLargeScr::addAutoAdjustCmds(rect, all, list);
}
void CatalogueScr::addAutoColorCmds(const Rect& rect, bool all, CmdList& list) {
    if (!addressable(rect, all))
        return refuse(list);
    BaseLargeScr::addAutoColorCmds(rect, all, list);
}
// The target cell is tested as a one-cell rectangle (column before row). The region counts only
// when regionFlag is set, and then one unreachable cell in it refuses the command for this cell as
// well.
void CatalogueScr::addChannelCmds(int row, int col, const Rect& region, std::uint8_t channel,
                                  bool regionFlag, CmdList& list) {
    if (!addressable(Rect(col, row, col, row), false) ||
        (regionFlag && !addressable(region, false)))
        return refuse(list);
    BaseLargeScr::addChannelCmds(row, col, region, channel, regionFlag, list);
}

// Offers the channels in table order, so it has to run after table_ is filled.
void CatalogueScr::channelsFromTable() {
    channels_.clear();
    for (const ChannelRow& r : table_)
        channels_.push_back(r.code);
}

// Keeps at most one send waiting: arming again drops the earlier one and starts the full delay
// anew.
void FollowUpSend::arm(std::function<void()> send) {
    if (!timer_)
        timer_ = makeFollowUpTimer();
    timer_->stop();
    timer_->start(delayMs_, [this, send = std::move(send)] {
        // Stopping first makes one arm give one send, whether or not the timer repeats by itself.
        timer_->stop();
        send();
    });
}

// Before the first arm there is no timer, and so nothing to cancel.
void FollowUpSend::cancel() {
    if (timer_)
        timer_->stop();
}

// --- MV ------------------------------------------------------------------------------------

MvLargeScr::MvLargeScr() : MvLargeScr({"TMV_LargeScr", "MV", "MV", "MV 液晶驱动板"}) {}

MvLargeScr::MvLargeScr(ScrIdentity ident) : CatalogueScr(ident) {
    power_ = adjust_ = kCapAny;
    maxCoord_ = 15;
    maxId_ = 0;  // addressed by rows and columns
    merge_ = MergeMode::Region;
    table_ = {{LC::lcAV, 0x00, "AV1"}, {LC::lcAV2, 0x01}, {LC::lcSVIDEO, 0x09},
              {LC::lcYPBPR, 0x0B},     {LC::lcVGA, 0x0C}, {LC::lcRGBHV, 0x0D},
              {LC::lcDVI, 0x0E},       {LC::lcHDMI, 0x0F}};
    other_ = 0x0E;
    channelsFromTable();
}

// The optional zero byte goes between the value and the closing AE. Without it, switching on gives
// F5 B0, the rectangle, 10 01 AE.
QByteArray MvLargeScr::frame(const Rect& rect, bool all, int command, int value) const {
    QByteArray out =
        bytes({0xF5, 0xB0}) + frame::rectPairRowHigh(rect, all) + bytes({command, value});
    if (hasReservedByte())
        out += '\0';
    return out + '\xAE';
}

QByteArray MvLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x01);
}
QByteArray MvLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x00);
}
QByteArray MvLargeScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x5A, 0x01);
}
// One frame addresses the whole region, in keeping with MergeMode::Region, so the row and column
// of the single cell are not used.
QByteArray MvLargeScr::getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                                     int&) {
    return frame(region, false, 0x30, source(channel));
}

// --- FXD -----------------------------------------------------------------------------------

FxdLargeScr::FxdLargeScr() : FxdLargeScr({"TFXD_LargeScr", "FXD", "FXD", "北京丰信达1"}) {}

FxdLargeScr::FxdLargeScr(ScrIdentity ident) : CatalogueScr(ident) {
    delay_ = 100;
    power_ = lamp_ = kCapCellAll;
    lampModes_ = kLampModesBothAB;
    merge_ = MergeMode::PerCell;
    table_ = {{LC::lcVIDEO, 0x76}, {LC::lcAV, 0x76},  {LC::lcSVIDEO, 0x77}, {LC::lcRGB, 0x73},
              {LC::lcVGA, 0x73},   {LC::lcBNC, 0x74}, {LC::lcDVI, 0x75}};
    other_ = 0x4B;
    // Written by hand instead of taken from the table, because VIDEO and AV share 0x76 and RGB and
    // VGA share 0x73. The list offers each of the five distinct values once.
    channels_ = {LC::lcSVIDEO, LC::lcAV, LC::lcRGB, LC::lcBNC, LC::lcDVI};
}

namespace {

// 02 14 AD LN 00 34 data CK: LN counts the data and the check byte; CK sums byte 1 on.
QByteArray fxdFrame(int address, const QByteArray& data) {
    QByteArray out = bytes({0x02, 0x14, address, static_cast<int>(data.size()) + 1, 0x00, 0x34});
    out += data;
    // The check byte is computed after the data is in place and before it is appended itself.
    // Switching on address 1 gives 02 14 01 04 00 34 02 00 00, where LN is 3 + 1 = 4 and the sum
    // from 14 on is 4F.
    return out + static_cast<char>(check::sum8(out, 1));
}

}  // namespace

QByteArray FxdLargeScr::closeData() const {
    return bytes({0x02, 0x01, 0x00});
}
QByteArray FxdLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return fxdFrame(address(rect, all), bytes({0x02, 0x00, 0x00}));
}
QByteArray FxdLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return fxdFrame(address(rect, all), closeData());
}
QByteArray FxdLargeScr::getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) {
    // Lamp A is sent as 2 and lamp B as 1; any other lamp id falls through to 0.
    const int lamp = lampId == kLampA ? 0x02 : lampId == kLampB ? 0x01 : 0x00;
    return fxdFrame(address(rect, all), bytes({0x05, 0x0B, 0x21, lamp}));
}
// A channel change is a sequence of frames, fetched by index, and count tells how many there are.
// Without a region there are two: the source, then 10 1C 00. With one there are three: the source,
// the region numbers (10 1B), then 10 1C 01. An index past the end still returns the last frame,
// so the caller must stop at count.
QByteArray FxdLargeScr::getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                                      bool regionFlag, int index, int& count) {
    const int id = getCellId(row, col);
    count = regionFlag ? 3 : 2;
    if (index == 0)
        return fxdFrame(id, bytes({0x02, 0x09, source(channel), 0x00}));
    if (index == 1 && !regionFlag)
        return fxdFrame(id, bytes({0x10, 0x1C, 0x00}));
    if (index == 1) {
        // The numbers depend on this cell's place in the region, which is why each cell needs a
        // frame of its own (MergeMode::PerCell).
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        return fxdFrame(id, bytes({0x10, 0x1B, n.w, 0x00, n.h, n.n}));
    }
    return fxdFrame(id, bytes({0x10, 0x1C, 0x01}));
}

// --- ChangRui ------------------------------------------------------------------------------

ChangRuiLargeScr::ChangRuiLargeScr()
    : ChangRuiLargeScr({"TChangRui_LargeScr", "ChangRui", "ChangRui", "深圳畅锐科技液晶驱动"}) {}

ChangRuiLargeScr::ChangRuiLargeScr(ScrIdentity ident) : CatalogueScr(ident) {
    delay_ = 100;
    maxCoord_ = 15;
    maxId_ = 0;  // addressed by rows and columns
    power_ = kCapAny;
    table_ = {{LC::lcAV, 0x00},    {LC::lcSVIDEO, 0x01}, {LC::lcVGA, 0x02},  {LC::lcDVI, 0x03},
              {LC::lcRGBHV, 0x04}, {LC::lcHDMI, 0x05},   {LC::lcYPBPR, 0x06}};
    other_ = 0x03;
    channelsFromTable();
}

namespace {
QByteArray changRuiFrame(const Rect& rect, bool all, int command, int value) {
    return bytes({0xD5}) + frame::rectPairColHigh(rect, all) + bytes({command, value, 0xAA});
}
}  // namespace

QByteArray ChangRuiLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return changRuiFrame(rect, all, 0x10, 0x01);
}
QByteArray ChangRuiLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return changRuiFrame(rect, all, 0x10, 0x00);
}
QByteArray ChangRuiLargeScr::getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool,
                                           int, int&) {
    return changRuiFrame(region, false, 0x20, source(channel));
}
// Scene commands address the whole wall, so the rectangle stays empty and the scene number travels
// in the value byte.
void ChangRuiLargeScr::addSaveSceneCmds(int scene, CmdList& list) {
    list.add(changRuiFrame({}, true, 0xA0, scene));
}
void ChangRuiLargeScr::addLoadSceneCmds(int scene, CmdList& list) {
    list.add(changRuiFrame({}, true, 0xA1, scene));
}

// --- BBC -----------------------------------------------------------------------------------

BbcLargeScr::BbcLargeScr() : BbcLargeScr({"TBBC_LargeScr", "BBC", "BBC", "BBC"}) {}

BbcLargeScr::BbcLargeScr(ScrIdentity ident) : CatalogueScr(ident) {
    power_ = kCapAny;
    maxCoord_ = 15;
    maxId_ = 0;  // addressed by rows and columns
    // Relies on eight consecutive channel codes starting at lcUser1; the fourth, lcUser1 + 3, gets
    // the value 3.
    for (int i = 0; i < 8; ++i)
        table_.push_back({static_cast<LC>(static_cast<int>(LC::lcUser1) + i), i});
    // A negative value cannot be mistaken for a source, since 0 to 7 are all in use; getChannelCmd
    // tests for it.
    other_ = -1;
    channelsFromTable();
}

QByteArray BbcLargeScr::frame(const Rect& rect, bool all, int command, int value) {
    return bytes({0xD8}) + frame::rectPairColHigh(rect, all) + bytes({command, value, 0xEE});
}

QByteArray BbcLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x01);
}
QByteArray BbcLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x00);
}
QByteArray BbcLargeScr::getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                                      int&) {
    // Codes the table does not list are not sent.
    const int value = source(channel);
    // The test has to be for below zero, because 0 is the valid value of lcUser1. An unlisted code
    // yields an empty command, the same form a refused address takes.
    return value < 0 ? QByteArray() : frame(region, false, 0x20, value);
}

}  // namespace vx
