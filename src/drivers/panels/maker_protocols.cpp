/*
 * Builds the power, lamp, adjustment and channel frames for Korvane panels and several Orvask
 * families. Constructors fill the CatalogueScr fields with limits, capabilities and a channel
 * table; the command methods then pick an address and pass command and value to a frame builder.
 * The rectangle boards share one builder that differs by lead, trailer and command codes, while
 * the two DLP models share the command methods and supply their own frame layouts. Most operations
 * are one frame and leave count alone; a Korvane channel switch takes two or three.
 */
#include "drivers/panels/maker_protocols.h"

#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"
#include "foundation/commands/command_bytes.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace vx {
namespace {

using LC = LargeChannel;
using frame::bytes;

// EC B1 AD CM P1..P6 SS: SS sums B1 through the last parameter; EC is not summed.
QByteArray korvaneFrame(int address, int command, std::initializer_list<int> params) {
    // Summing starts at index 1 to skip EC. Power on for address 1 sums B1+01+01+01+01 = B5. The
    // layout has six parameters, and the callers must pass all six, zeros included.
    const QByteArray body = bytes({0xEC, 0xB1, address, command}) + bytes(params);
    return bytesToStringCheckSum(body, 1, 0, 0);
}

}  // namespace

// --- Korvane -------------------------------------------------------------------------------

KorvaneLargeScr::KorvaneLargeScr()
    : CatalogueScr({"TKorvane_LargeScr", "Korvane", "Korvane", "Korvane"}) {
    power_ = adjust_ = kCapCellAll;
    merge_ = MergeMode::PerCell;
    table_ = {{LC::lcAV, 0x10},
              {LC::lcComponent, 0x20},
              {LC::lcVGA, 0x30},
              {LC::lcDVI, 0x40},
              {LC::lcHDMI, 0x50}};
    // The same code as the DVI row above.
    other_ = 0x40;
    channelsFromTable();
}

QByteArray KorvaneLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return korvaneFrame(address(rect, all), 0x01, {0x01, 0x01, 0, 0, 0, 0});
}

QByteArray KorvaneLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return korvaneFrame(address(rect, all), 0x01, {0x01, 0x00, 0, 0, 0, 0});
}

QByteArray KorvaneLargeScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return korvaneFrame(address(rect, all), 0x05, {0x03, 0x02, 0x02, 0, 0, 0});
}

// A switch is a sequence for one panel: part 0 selects the source, part 1 sets the tiling, and
// part 2 follows for a region only. count is set on each call because the part loop reads it again
// after every part; without that it would stop after part 0.
QByteArray KorvaneLargeScr::getChannelCmd(int row, int col, const Rect& region,
                                          std::uint8_t channel, bool regionFlag, int index,
                                          int& count) {
    const int id = getCellId(row, col);
    count = regionFlag ? 3 : 2;
    if (index == 0)
        return korvaneFrame(id, 0x03, {0x01, source(channel), 0, 0, 0, 0});
    // Outside a region this is the last part. It is sent even then, so a panel that was tiled
    // before does not depend on its earlier state.
    if (index == 1 && !regionFlag)
        return korvaneFrame(id, 0x04, {0x01, 0x01, 0, 0, 0, 0});
    // regionFlag is known to be set here. The frame carries the region's size and this panel's
    // place in it, so each panel of the region gets different numbers.
    if (index == 1) {
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        return korvaneFrame(id, 0x04, {0x01, 0x02, n.w, n.h, n.x, n.y});
    }
    return korvaneFrame(id, 0x04, {0x01, 0x01, 0x01, 0, 0, 0});
}

// --- Orvask LCD boards ---------------------------------------------------------------------

OrvaskRectScr::OrvaskRectScr(ScrIdentity ident, QByteArray lead, int trailer, int adjustCommand,
                             int channelCommand)
    : CatalogueScr(ident),
      lead_(std::move(lead)),
      trailer_(trailer),
      adjustCommand_(adjustCommand),
      channelCommand_(channelCommand) {
    delay_ = 700;
    power_ = adjust_ = kCapAny;
    merge_ = MergeMode::Region;
    // 15 is the largest value four bits hold.
    maxCoord_ = 15;
    maxId_ = 0;  // addressed by rows and columns
}

// Lead, rectangle, command, value, trailer, with no checksum. Power on is F5 8F, rectangle, 10 01
// BE on the LCD board and D5, rectangle, 10 01 33 on the ORB-1100. The method shares its name with
// the namespace; a name before :: is never looked up as a function, so frame::rectPairColHigh
// still reaches the namespace.
QByteArray OrvaskRectScr::frame(const Rect& rect, bool all, int command, int value) const {
    return lead_ + frame::rectPairColHigh(rect, all) + bytes({command, value, trailer_});
}

QByteArray OrvaskRectScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x01);
}
QByteArray OrvaskRectScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, 0x10, 0x00);
}
QByteArray OrvaskRectScr::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    return frame(rect, all, adjustCommand_, 0x01);
}
// One frame switches and tiles the whole region, so row, col and the region flag are ignored.
// region must therefore be filled in for a single panel too, as (col, row, col, row).
QByteArray OrvaskRectScr::getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool,
                                        int, int&) {
    return frame(region, false, channelCommand_, source(channel));
}

OrvaskLcdLargeScr::OrvaskLcdLargeScr()
    : OrvaskRectScr({"TOrvaskLCD_LargeScr", "OrvaskLCD", "液晶", "Orvask 液晶驱动板"},
                    bytes({0xF5, 0x8F}), 0xBE, 0x5A, 0x30) {
    table_ = {{LC::lcVIDEO, 0x00}, {LC::lcSVIDEO, 0x09}, {LC::lcYPBPR, 0x0B},
              {LC::lcVGA, 0x0C},   {LC::lcDVI, 0x0E},    {LC::lcHDMI, 0x0F}};
    other_ = 0x0E;
    channelsFromTable();
}

OrvaskLcd2LargeScr::OrvaskLcd2LargeScr()
    : OrvaskRectScr({"TOrvaskLCD2_LargeScr", "OrvaskORB1100", "ORB-1100", "Orvask ORB-1100"},
                    bytes({0xD5}), 0x33, 0x5C, 0x20) {
    lamp_ = kCapAny;
    lampModes_ = kLampModesBothAB;
    // A third value, where given, is a caption for the row, such as "RGB1"; the second is the code
    // sent to the panel.
    table_ = {{LC::lcRGB, 0x00, "RGB1"},
              {LC::lcRGB2, 0x01},
              {LC::lcDVI, 0x02, "DIGITAL"},
              {LC::lcVIDEO, 0x03}};
    other_ = 0x02;
    channelsFromTable();
}

QByteArray OrvaskLcd2LargeScr::getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) {
    // Any lamp value other than A or B, kLampSingle included, is sent as 00, the same as both
    // lamps.
    const int value = lampId == kLampA ? 0x01 : lampId == kLampB ? 0x02 : 0x00;
    return frame(rect, all, 0x81, value);
}

// --- Orvask N series -----------------------------------------------------------------------

OrvaskNsLargeScr::OrvaskNsLargeScr()
    : CatalogueScr({"TOrvaskNS_LargeScr", "OrvaskNS", "N系列", "Orvask N系列"}) {
    delay_ = 700;
    minOff_ = 300;
    maxId_ = 99;  // two decimal digits
    power_ = lamp_ = kCapCellAll;
    // Bits 0 and 1, value 3: this series chooses between both lamps and a single one, not between
    // A and B.
    lampModes_ = (1 << kLampBoth) | (1 << kLampSingle);
    // The numeric code is 0 throughout because this protocol names its inputs by text;
    // getChannelCmd() sends the fourth value.
    table_ = {{LC::lcVIDEO, 0, nullptr, "VID"},
              {LC::lcSVIDEO, 0, nullptr, "SVD"},
              {LC::lcRGB, 0, "RGB1", "RG1"},
              {LC::lcRGB2, 0, nullptr, "RG2"},
              {LC::lcDVI, 0, nullptr, "DVI"}};
    channelsFromTable();
}

// A text frame between 02 and 03: power on for the whole wall is 02, "ADZZ;PON", 03. command is a
// view, so its bytes need to live only until the call returns.
QByteArray OrvaskNsLargeScr::frame(const QByteArray& address, QByteArrayView command) const {
    QByteArray out = bytes({0x02, 'A', 'D'}) + address + ';';
    out.append(command.data(), command.size());
    return out + '\x03';
}

QByteArray OrvaskNsLargeScr::getOpenCmd(const Rect& rect, bool all, int, int&) {
    // "ZZ" stands in the address place for the whole wall, and the cell number is not computed
    // then, as rect may be (0, 0, 0, 0). Otherwise the top-left cell of rect is addressed; a
    // larger rectangle would still reach just that one.
    return frame(all ? QByteArray("ZZ") : frame::decimalIdPair(getCellId(rect.top, rect.left)),
                 "PON");
}

QByteArray OrvaskNsLargeScr::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return frame(all ? QByteArray("ZZ") : frame::decimalIdPair(getCellId(rect.top, rect.left)),
                 "POF");
}

QByteArray OrvaskNsLargeScr::getLampCmd(const Rect& rect, bool, std::uint8_t lampId) {
    // The lamp command always addresses the top-left cell, whole wall or not.
    const QByteArray command = QByteArray("LPM:") + (lampId == kLampBoth ? '0' : '1');
    return frame(frame::decimalIdPair(getCellId(rect.top, rect.left)), command);
}

QByteArray OrvaskNsLargeScr::getChannelCmd(int row, int col, const Rect&, std::uint8_t channel,
                                           bool, int, int&) {
    // this-> is needed because the parameter row hides the method of that name. A channel without
    // a table row gives a null pointer and falls back to "DVI" below; lcRGB gives "IIS:RG1".
    const ChannelRow* r = this->row(channel);
    return frame(frame::decimalIdPair(getCellId(row, col)),
                 QByteArray(QByteArray("IIS:") + (r ? r->text : "DVI")));
}

// --- Orvask DLP, both models ---------------------------------------------------------------

OrvaskDlpBase::OrvaskDlpBase(ScrIdentity ident) : CatalogueScr(ident) {
    delay_ = 700;
    minOff_ = 180;
    maxId_ = 0xFE;  // FF addresses the whole wall
    power_ = lamp_ = adjust_ = color_ = kCapCellAll;
    lampModes_ = kLampModesBothAB;
    merge_ = MergeMode::PerCell;
    // The DVI code in the tables of both models.
    other_ = 0x0E;
}

namespace {
// Both lamps is 03, the bits of A (01) and B (02) together. kLampSingle falls in with lamp A.
int dlpLampByte(std::uint8_t lampId) {
    return lampId == kLampBoth ? 0x03 : lampId == kLampB ? 0x02 : 0x01;
}
}  // namespace

QByteArray OrvaskDlpBase::getOpenCmd(const Rect& rect, bool all, int, int&) {
    return powerFrame(address(rect, all), true);
}
QByteArray OrvaskDlpBase::getCloseCmd(const Rect& rect, bool all, int, int&) {
    return powerFrame(address(rect, all), false);
}
QByteArray OrvaskDlpBase::getLampCmd(const Rect& rect, bool all, std::uint8_t lampId) {
    return lampFrame(address(rect, all), dlpLampByte(lampId));
}
QByteArray OrvaskDlpBase::getAutoAdjustCmd(const Rect& rect, bool all, int, int&) {
    // Adjustment is not tied to a region, so the position pair is built with the region flag off.
    // Colour differs by its command byte, 5B in place of 5A.
    return longFrame(address(rect, all), frame::regionNibblePair(0, 0, {}, false), 0x5A, 0x01);
}
QByteArray OrvaskDlpBase::getAutoColorCmd(const Rect& rect, bool all, int, int&) {
    return longFrame(address(rect, all), frame::regionNibblePair(0, 0, {}, false), 0x5B, 0x01);
}
QByteArray OrvaskDlpBase::getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                                        bool regionFlag, int, int&) {
    // The frame has one address byte, so the panel number is cut to its low eight bits. Source and
    // tiling travel together, so one frame is enough, region or not.
    return longFrame(getCellId(row, col) & 0xFF,
                     frame::regionNibblePair(row, col, region, regionFlag), 0x30, source(channel));
}

OrvaskDlpLargeScr::OrvaskDlpLargeScr()
    : OrvaskDlpBase({"TOrvaskDLP_LargeScr", "OrvaskDLP", "DLP(ORB-2200)", "Orvask DLP ORB-2200"}) {
    table_ = {{LC::lcAV, 0x00},  {LC::lcSVIDEO, 0x09}, {LC::lcYPBPR, 0x0B},
              {LC::lcVGA, 0x0C}, {LC::lcRGBHV, 0x0D},  {LC::lcDVI, 0x0E}};
    channelsFromTable();
}

// 02 AD CM 01 V V 03.
QByteArray OrvaskDlpLargeScr::powerFrame(int address, bool on) const {
    const int v = on ? 0x01 : 0x00;
    return bytes({0x02, address, 0xFE, 0x01, v, v, 0x03});
}
QByteArray OrvaskDlpLargeScr::lampFrame(int address, int lamp) const {
    return bytes({0x02, address, 0x20, 0x01, lamp, lamp, 0x03});
}
// 02 AD 30 08 F5 01 PS SZ CM VL 00 BE CK 03, CK the sum of F5 through BE.
QByteArray OrvaskDlpLargeScr::longFrame(int address, const QByteArray& position, int command,
                                        int value) const {
    const QByteArray out = bytes({0x02, address, 0x30, 0x08, 0xF5, 0x01}) + position +
                           bytes({command, value, 0x00, 0xBE});
    // Indexes 4 to 11 are F5 through BE, which holds only while position is exactly two bytes. For
    // auto adjust the fixed bytes F5+01+5A+01+00+BE make 20F, so CK is 0F plus PS and SZ, modulo
    // 256. The 08 at index 3 equals the number of bytes summed; change the two together.
    return out + static_cast<char>(check::sum8(out, 4, 11)) + '\x03';
}

// Recognises 'L' 01 x 'O' at the start of a reply. The size test comes first because four bytes
// are indexed. A recognised reply sets complete to whether x is 02; any other reply returns false
// and leaves complete untouched.
bool OrvaskDlpLargeScr::checkReply(const QByteArray& reply, bool& complete) {
    if (reply.size() < 4 || reply[0] != 'L' || reply[1] != '\x01' || reply[3] != 'O')
        return false;
    complete = reply[2] == '\x02';
    return true;
}

// Starts the control program named in the settings when the object is bound to a wall. An empty
// setting or a path that is not an existing file does nothing. The path is passed apart from the
// argument list, so spaces in it do not split it.
void OrvaskDlpLargeScr::attached() {
    const QString program = QSettings().value(controlProgramKey()).toString().trimmed();
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return;
    // The program is left running when the protocol object goes away.
    QProcess::startDetached(program, {});
}

OrvaskDlp2LargeScr::OrvaskDlp2LargeScr()
    : OrvaskDlpBase(
          {"TOrvaskDLP2_LargeScr", "OrvaskDLP2", "DLP(ORB-2300)", "Orvask DLP ORB-2300"}) {
    table_ = {{LC::lcAV, 0x00},  {LC::lcSVIDEO, 0x09}, {LC::lcSVIDEO2, 0x0A}, {LC::lcYPBPR, 0x0B},
              {LC::lcVGA, 0x0C}, {LC::lcRGBHV, 0x0D},  {LC::lcDVI, 0x0E},     {LC::lcDVI2, 0x0F}};
    channelsFromTable();
}

// 02 AD CM SB 01 V V 03.
QByteArray OrvaskDlp2LargeScr::powerFrame(int address, bool on) const {
    // Off is 02 on this model, not 00 as on the ORB-2200, so the two power frames cannot be
    // merged.
    const int v = on ? 0x01 : 0x02;
    return bytes({0x02, address, 0x02, 0x01, 0x01, v, v, 0x03});
}
QByteArray OrvaskDlp2LargeScr::lampFrame(int address, int lamp) const {
    return bytes({0x02, address, 0x28, 0x02, 0x01, lamp, lamp, 0x03});
}
// 02 AD 22 02 0A F5 01 PS SZ CM VL 00 00 00 BE CK 03, CK the sum of F5 through BE.
QByteArray OrvaskDlp2LargeScr::longFrame(int address, const QByteArray& position, int command,
                                         int value) const {
    const QByteArray out = bytes({0x02, address, 0x22, 0x02, 0x0A, 0xF5, 0x01}) + position +
                           bytes({command, value, 0x00, 0x00, 0x00, 0xBE});
    // The header is one byte longer than on the ORB-2200 and two more zeros precede BE, so the sum
    // runs from index 5 to 14. That is ten bytes, equal to the 0A at index 4.
    return out + static_cast<char>(check::sum8(out, 5, 14)) + '\x03';
}

}  // namespace vx
