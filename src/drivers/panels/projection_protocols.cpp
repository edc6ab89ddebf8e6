// Projection engines: Delta DLP cubes (STX/ETX frames with an ASCII command) and Lumens
// engines (decimal text lines closed by a check number), each with variants that tile one
// picture over several panels.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"

#include <vector>

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// --- Delta: 02 04 D1 D2 C1 C2 V 03 --------------------------------------------------------

class DeltaScr : public CatalogueScr {
public:
    // The variants call the protected constructor with their own identity and so share the
    // capabilities and channels set there.
    DeltaScr() : DeltaScr({"TDeltaCimic_LargeScr", "DeltaCimic", "Delta DLP", "台达DLP"}) {}
    QByteArray getOpenCmd(const Rect& r, bool all, int, int& count) override {
        return power(r, all, count, "PON");
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int& count) override {
        return power(r, all, count, "POF");
    }
    // The lamp byte is 00 for lamp A, 01 for lamp B and 02 for any other id.
    QByteArray getLampCmd(const Rect& r, bool all, std::uint8_t lampId) override {
        const int lamp = lampId == kLampA ? 0x00 : lampId == kLampB ? 0x01 : 0x02;
        return frame(address(r, all), bytes({'+', lamp, 0x00}));
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), "ATO");
    }
    // The region is not used: each call addresses the single cell at row and col, and the tiling
    // variants override this method to add the region.
    QByteArray getChannelCmd(int row, int col, const Rect&, std::uint8_t channel, bool, int,
                             int&) override {
        return inputCmd(row, col, channel);
    }

protected:
    // Builds the channel list from its own rows, so a variant that replaces table_ afterwards has
    // to call channelsFromTable() again, as DeltaM2Scr does.
    explicit DeltaScr(ScrIdentity ident) : CatalogueScr(ident) {
        delay_ = 100;
        power_ = lamp_ = adjust_ = kCapCellAll;
        lampModes_ = kLampModesBothAB;
        maxId_ = 99;  // two decimal digits
        table_ = {{LC::lcBNC, '1'},
                  {LC::lcVGA, '2'},
                  {LC::lcDVI, '3'},
                  {LC::lcVIDEO, '4'},
                  {LC::lcYPBPR, '5'}};
        other_ = '3';
        channelsFromTable();
    }
    // The whole wall hears a power command ten times, one command gap apart.
    virtual QByteArray power(const Rect& r, bool all, int& count, const char* word) const {
        // For a single cell count keeps the value it came in with. The frame for the whole wall is
        // 02 04 2A 2A 50 4F 4E 03 for PON.
        if (all)
            count = 10;
        return frame(address(r, all), word);
    }
    QByteArray address(const Rect& r, bool all) const {
        return all ? QByteArray("**") : frame::decimalIdPair(getCellId(r.top, r.left));
    }
    // Looks the channel up in its own fixed rows and not in table_, so a change to an input value
    // has to be made in both places. A channel without a row is sent as '3', the value of lcDVI;
    // lcVGA gives the command IN2.
    QByteArray inputCmd(int row, int col, std::uint8_t channel) const {
        static const std::vector<ChannelRow> inputs = {{LC::lcBNC, '1'},
                                                       {LC::lcVGA, '2'},
                                                       {LC::lcDVI, '3'},
                                                       {LC::lcVIDEO, '4'},
                                                       {LC::lcYPBPR, '5'}};
        int v = '3';
        for (const ChannelRow& r : inputs)
            if (static_cast<std::uint8_t>(r.code) == channel)
                v = r.value;
        return frame(frame::decimalIdPair(getCellId(row, col)), bytes({'I', 'N', v}));
    }
    // The frame has no length and no check. A command with zero bytes in it, such as the lamp
    // command, has to be built with bytes(), because a plain string literal would end at the first
    // zero.
    static QByteArray frame(const QByteArray& address, const QByteArray& command) {
        return bytes({0x02, 0x04}) + address + command + '\x03';
    }
};

// Sends the same PWR frame for on and for off: the word is ignored. It also leaves count alone, so
// the ten sends of the base class do not apply to the whole wall.
class Delta2Scr final : public DeltaScr {
public:
    Delta2Scr()
        : DeltaScr(
              {"TDeltaCimic2_LargeScr", "DeltaCimic2", "Delta PWR", "台达DLP（PWR开关机指令）"}) {}

protected:
    QByteArray power(const Rect& r, bool all, int&, const char*) const override {
        return frame(address(r, all), "PWR");
    }
};

// Tiles a picture with three frames per cell: index 0 and 1 send the two halves of the region pair
// with commands 17 and 18, and the last one selects the input.
class DeltaM1Scr final : public DeltaScr {
public:
    DeltaM1Scr()
        : DeltaScr(
              {"TDeltaCimicM1_LargeScr", "DeltaCimicM1", "Delta M1", "台达DLP（内拼型号一）"}) {
        merge_ = MergeMode::PerCell;
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override {
        count = 3;
        // Worked out afresh on each call, as nothing is kept between the calls for index 0, 1 and
        // 2. Note the order: pair[1] goes out first.
        const QByteArray pair = frame::regionNibblePair(row, col, region, regionFlag);
        const QByteArray id = frame::decimalIdPair(getCellId(row, col));
        if (index == 0)
            return frame(id, bytes({0x17, pair[1], 0x00}));
        if (index == 1)
            return frame(id, bytes({0x18, pair[0], 0x00}));
        return inputCmd(row, col, channel);
    }
};

// Sends region and input together in one frame of its own shape, 12 14 to 13, while power, lamp
// and adjustment keep the Delta frame. Its input values are plain numbers from 00 and not ASCII
// digits.
class DeltaM2Scr final : public DeltaScr {
public:
    DeltaM2Scr()
        : DeltaScr(
              {"TDeltaCimicM2_LargeScr", "DeltaCimicM2", "Delta M2", "台达DLP（内拼型号二）"}) {
        merge_ = MergeMode::PerCell;
        table_ = {{LC::lcBNC, 0x00},
                  {LC::lcVGA, 0x01},
                  {LC::lcDVI, 0x02},
                  {LC::lcDVI2, 0x03},
                  {LC::lcVIDEO, 0x04}};
        other_ = 0x02;
        // Replaces the list that the base constructor made from the base rows.
        channelsFromTable();
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int, int&) override {
        const QByteArray pair = frame::regionNibblePair(row, col, region, regionFlag);
        return bytes({0x12, 0x14}) + frame::decimalIdPair(getCellId(row, col)) +
               bytes({0x0A, 0x00, source(channel), pair[1], pair[0], 0x13});
    }
};

// --- Lumens: "Y a b ... C\r" --------------------------------------------------------------

// The line of the numbers and their check number C = 65535 - (sum rem 65536); the sum is a
// signed 32-bit number and rem keeps its sign, so a negative sum gives C above 65535.
QByteArray lumensLine(char letter, std::initializer_list<int> numbers) {
    std::int32_t sum = 0;
    QByteArray out(1, letter);
    for (int n : numbers) {
        // Added as unsigned numbers because signed overflow is undefined in C++, while unsigned
        // addition wraps.
        sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) +
                                        static_cast<std::uint32_t>(n));
        out += ' ' + QByteArray::number(n);
    }
    // Example: the power-on line for cell 1 sums to 131071, whose remainder is 65535, so C is 0;
    // the power-off line sums to 65536 and C is 65535. Tiling offsets can make the sum negative:
    // -1875 gives 67410.
    out += ' ' + QByteArray::number(65535 - sum % 65536);
    return out + '\r';
}

// Power for the engines that use the Y lines. The same line goes out three times, so index is
// ignored, and the derived classes add the inputs.
class LumensBaseScr : public CatalogueScr {
public:
    QByteArray getOpenCmd(const Rect& r, bool all, int, int& count) override {
        count = 3;
        return lumensLine('Y', {address(r, all), 0, 43690, 43690, 43690});
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int& count) override {
        count = 3;
        return lumensLine('Y', {address(r, all), 0, 21845, 21845, 21845});
    }

protected:
    explicit LumensBaseScr(ScrIdentity ident) : CatalogueScr(ident) {
        power_ = kCapCellAll;
        maxId_ = 0;  // decimal numbers of any size
    }
    // The number 4000 addresses the whole wall; the power-on line then ends in 61537.
    int address(const Rect& r, bool all) const { return all ? 4000 : getCellId(r.top, r.left); }
};

class LumensScr : public LumensBaseScr {
public:
    LumensScr() : LumensScr({"TLUMENS_LargeScr", "LUMENS", "Lumens CU103", "Lumens CU103 光机"}) {}
    QByteArray getChannelCmd(int row, int col, const Rect&, std::uint8_t channel, bool, int,
                             int&) override {
        return inputLine(row, col, channel);
    }

protected:
    explicit LumensScr(ScrIdentity ident) : LumensBaseScr(ident) {
        table_ = {{LC::lcDVI, 0, "DVI1"},  {LC::lcDVI2, 1, "DVI2"}, {LC::lcVGA, 2, "VGA3"},
                  {LC::lcVGA2, 3, "VGA4"}, {LC::lcVIDEO, 4, "VC5"}, {LC::lcVIDEO2, 5, "VC6"}};
        channelsFromTable();
    }
    // Reads the value through source(), so Lumens102Scr can reuse the line by replacing table_
    // alone. Cell 3 with lcVGA gives "Y 3 2 2 100 2 65426".
    QByteArray inputLine(int row, int col, std::uint8_t channel) const {
        return lumensLine('Y', {getCellId(row, col), 2, 2, 100, source(channel)});
    }
};

// Tiling lines "Y id 2 a b value C", then the input line.
struct LumensTilePart {
    int a;
    int b;
};

// Tiles a picture in pixels: five setup lines per cell, then the input line.
class LumensM1Scr final : public LumensScr {
public:
    LumensM1Scr()
        : LumensScr({"TLUMENSM1_LargeScr", "LUMENSM1", "Lumens M1", "Lumens CU103 光机（内拼）"}) {
        merge_ = MergeMode::PerCell;
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override {
        static const LumensTilePart parts[] = {{2, 65}, {0, 40}, {0, 41}, {0, 42}, {0, 43}};
        count = 6;
        // Has to come before the arrays are read, as both have only five entries.
        if (index >= 5)
            return inputLine(row, col, channel);
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        // Entries match parts[] by index: a zero, the picture's width and height, then its offset.
        // For the bottom right cell of a 2 by 2 region with cells of 1920 by 1080 they are 0,
        // 3840, 2160, -1920 and -1080: the offsets are negative. Without a region they fall back
        // to 0, 1920, 1080, 0 and 0, which undoes an earlier tiling.
        const int values[] = {0, regionFlag ? n.w * cellWidth : cellWidth,
                              regionFlag ? n.h * cellHeight : cellHeight,
                              regionFlag ? -(col - region.left) * cellWidth : 0,
                              regionFlag ? -(row - region.top) * cellHeight : 0};
        const LumensTilePart& p = parts[index];
        return lumensLine('Y', {getCellId(row, col), 2, p.a, p.b, values[index]});
    }
};

// Only power for the whole wall, as fixed lines that ignore the rect, so it does not use
// LumensBaseScr.
class Lumens003Scr final : public CatalogueScr {
public:
    Lumens003Scr()
        : CatalogueScr({"TLUMENS003_LargeScr", "LUMENS003", "Lumens CU003", "Lumens CU003 光机"}) {
        power_ = kCapAll;
    }
    QByteArray getOpenCmd(const Rect&, bool, int, int& count) override {
        count = 3;
        // The check number is written out but follows the rule of lumensLine(): the numbers sum to
        // 141168, the remainder is 10096, and 65535 - 10096 = 55439. Changing a number means
        // working it out again.
        return "J 99 9999 43690 43690 43690 55439\r";
    }
    QByteArray getCloseCmd(const Rect&, bool, int, int& count) override {
        count = 3;
        return "J 99 9999 21845 21845 21845 55438\r";
    }
};

// The CU103 lines with other input values; only table_ and the channel list change.
class Lumens102Scr : public LumensScr {
public:
    Lumens102Scr()
        : Lumens102Scr({"TLUMENS102_LargeScr", "LUMENS102", "Lumens CU102", "Lumens CU102 光机"}) {}

protected:
    explicit Lumens102Scr(ScrIdentity ident) : LumensScr(ident) {
        // Codes the table does not list keep the CU103 names.
        table_ = {{LC::lcVGA, 0, "VGA1"},   {LC::lcVGA2, 1, "VGA2"}, {LC::lcVIDEO, 2, "CV1"},
                  {LC::lcVIDEO2, 3, "CV2"}, {LC::lcDVI, 4, "DVI"},   {LC::lcUser1, 5, "Copy"},
                  {LC::lcUser2, 6, "Off"},  {LC::lcDVI2, 0, "DVI2"}, {LC::lcVGA, 0, "VGA3"}};
        // Listed by hand because table_ has two rows for lcVGA, both with the value 0, and one for
        // lcDVI2, which is not in this list.
        channels_ = {LC::lcVGA, LC::lcVGA2,  LC::lcVIDEO, LC::lcVIDEO2,
                     LC::lcDVI, LC::lcUser1, LC::lcUser2};
    }
};

// Tiles in whole cells, where LumensM1Scr uses pixels, with four setup lines and then the input
// line.
class Lumens102M1Scr final : public Lumens102Scr {
public:
    Lumens102M1Scr()
        : Lumens102Scr({"TLUMENS102M1_LargeScr", "LUMENS102M1", "Lumens CU102 M1",
                        "Lumens CU102 光机（内拼）"}) {
        merge_ = MergeMode::PerCell;
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override {
        count = 5;
        if (index >= 4)
            return inputLine(row, col, channel);
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        // For the bottom right cell of a 2 by 2 region these are 2, 2, 1 and 1, with positive
        // offsets. Without a region, 1, 1, 0 and 0 give each cell the whole picture.
        const int values[] = {regionFlag ? n.w : 1, regionFlag ? n.h : 1,
                              regionFlag ? col - region.left : 0,
                              regionFlag ? row - region.top : 0};
        // The index picks the setting, 40 to 43, so the order of values[] must not change. Cell 4
        // at index 2 with the value 1 gives "Y 4 2 0 42 1 65486".
        return lumensLine('Y', {getCellId(row, col), 2, 0, 40 + index, values[index]});
    }
};

// Shares the power lines of LumensBaseScr but has its own input line, whose fourth number is 28
// where LumensScr sends 100.
class Lumens403Scr final : public LumensBaseScr {
public:
    Lumens403Scr()
        : LumensBaseScr({"TLUMENS403_LargeScr", "LUMENS403", "Lumens CU403", "Lumens CU403 光机"}) {
        table_ = {{LC::lcDVI, 0, "DVI1"}, {LC::lcDVI2, 1, "DVI2"},     {LC::lcDVI3, 2, "DVI3"},
                  {LC::lcVGA, 3, "VGA4"}, {LC::lcVGA2, 4, "VGA5"},     {LC::lcHDMI, 5, "HDMI6"},
                  {LC::lcRGB, 6, "RGB7"}, {LC::lcComponent, 7, "CV8"}, {LC::lcSVIDEO, 8, "SV9"}};
        channelsFromTable();
    }
    // Addresses the top left cell of the region and ignores row and col. Cell 1 with lcHDMI gives
    // "Y 1 2 2 28 5 65497".
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        return lumensLine('Y', {getCellId(region.top, region.left), 2, 2, 28, source(channel)});
    }
};

}  // namespace

// Hands out every concrete class above; LumensBaseScr is left out because it only serves as a
// base.
CatalogueList projectionProtocols() {
    return {catalogueClass<DeltaScr>(),       catalogueClass<Delta2Scr>(),
            catalogueClass<DeltaM1Scr>(),     catalogueClass<DeltaM2Scr>(),
            catalogueClass<Lumens003Scr>(),   catalogueClass<Lumens102Scr>(),
            catalogueClass<Lumens102M1Scr>(), catalogueClass<LumensScr>(),
            catalogueClass<Lumens403Scr>(),   catalogueClass<LumensM1Scr>()};
}

}  // namespace vx
