// The Philips serial protocol in two versions, TCL frames, TCNP-S, CR-LVD, three GFGD
// protocols, COET-ENG, makes that reuse the FXD, ChangRui and BBC frames under their own
// names, and makes whose power commands are fixed byte strings.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// --- Philips: SZ address [group] CM data XOR ----------------------------------------------

// A channel's source S (high byte of the value) and its variant F (low byte).
constexpr int sf(int s, int f) {
    // Packs both parts into one int so that a table row holds a single number: sf(9, 1) gives
    // 0x0901, and getChannelCmd() splits it back into 09 and 01.
    return (s << 8) | f;
}

// Base of both Philips versions. Philips2Scr changes only the power-off value, the address bytes
// and the channels, while the command builders and frame() here serve both, so an edit to them
// reaches both versions.
class PhilipsScr : public CatalogueScr {
public:
    // Delegates to the protected constructor for the capabilities and the id limit, then fills in
    // the sources. Philips2Scr goes straight to the protected one and gets none of the rows set
    // here.
    PhilipsScr()
        : PhilipsScr({"TPhilips_LargeScr", "Philips", "Philips",
                      "Philips RS232 串行接口通信协议SICP v1.0"}) {
        table_ = {{LC::lcAV, sf(1, 0), "AV"},       {LC::lcAV2, sf(1, 1), "Card AV"},
                  {LC::lcHDMI, sf(9, 0), "HDMI 1"}, {LC::lcHDMI2, sf(9, 1), "HDMI 2"},
                  {LC::lcUser1, sf(3, 0), "CVI 1"}, {LC::lcUser2, sf(3, 1), "CVI 2"},
                  {LC::lcUser3, sf(5, 0), "PC-A"}};
        other_ = sf(1, 0);
        channels_ = {LC::lcAV,    LC::lcAV2,  LC::lcUser1, LC::lcUser2,
                     LC::lcUser3, LC::lcHDMI, LC::lcHDMI2};
    }
    // Power on for id 5 is 05 05 18 02 1A: the size, the id, the command, openValue_, and the XOR
    // of the four bytes before it.
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), 0x18, bytes({openValue_}));
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), 0x18, bytes({closeValue_}));
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), 0x70, bytes({0x40, 0x00}));
    }
    // Addresses the top left cell of the region, not row and col, and passes all as false, so an
    // input change never uses the whole-wall address 80.
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        // The value travels as two bytes, high byte first. For id 1 and the value 0x0901 the whole
        // frame is 08 01 AC 09 01 01 00 AC.
        const int v = source(channel);
        return frame(address(region, false), 0xAC, bytes({v >> 8, v & 0xFF, 0x01, 0x00}));
    }

protected:
    explicit PhilipsScr(ScrIdentity ident) : CatalogueScr(ident) {
        power_ = adjust_ = kCapCellAll;
        maxId_ = 0x3F;  // six bits
    }
    // The address bytes: 80 for the whole wall, else the id's low six bits.
    virtual QByteArray address(const Rect& r, bool all) const {
        // The mask binds tighter than the conditional, so it cuts only the id and leaves 80 whole.
        // Id 0x3F is the highest that passes unchanged, which is why maxId_ has the same value.
        return bytes({all ? 0x80 : getCellId(r.top, r.left) & 0x3F});
    }
    // The size byte counts the whole frame, itself and the check included. It is taken from
    // address.size(), so the one-byte address here and the two-byte address of Philips2Scr both
    // come out right. The check covers the size byte too, so the size has to be in place before
    // the XOR is taken.
    static QByteArray frame(const QByteArray& address, int command, const QByteArray& data) {
        const int size = static_cast<int>(1 + address.size() + 1 + data.size() + 1);
        const QByteArray out = bytes({size}) + address + bytes({command}) + data;
        return out + static_cast<char>(check::xor8(out));
    }
    int openValue_ = 0x02;
    int closeValue_ = 0x03;
};

// Same commands as PhilipsScr with a two-byte address, which makes each frame one byte longer.
// Power on for the whole wall is 06 00 00 18 02 1C.
class Philips2Scr final : public PhilipsScr {
public:
    // The members already hold the PhilipsScr defaults when this body runs, so closeValue_ and
    // maxId_ are overwritten here, and openValue_ stays 02.
    Philips2Scr()
        : PhilipsScr({"TPhilips2_LargeScr", "Philips2", "Philips2",
                      "Philips RS232 SERIAL INTERFACE COMMUNICATION PROTOCOL SICP v1.86"}) {
        closeValue_ = 0x01;
        maxId_ = 0xFF;  // the full byte
        // Codes the table does not list keep the Philips names.
        table_ = {{LC::lcVIDEO, sf(1, 0), "VIDEO"},
                  {LC::lcSVIDEO, sf(1, 1), "S-VIDEO"},
                  {LC::lcComponent, sf(3, 0), "COMPONENT"},
                  {LC::lcVGA, sf(5, 0), "VGA"},
                  {LC::lcDVI, sf(9, 1), "DVI-D"},
                  {LC::lcHDMI, sf(9, 0), "HDMI or HDMI 1"},
                  {LC::lcHDMI2, sf(5, 1), "HDMI 2"},
                  {LC::lcUser1, sf(3, 1), "CVI 2 (not applicable)"},
                  {LC::lcUser2, sf(6, 1), "Display Port 2"},
                  {LC::lcUser3, sf(6, 0), "USB 2"},
                  {LC::lcUser4, sf(7, 0), "Card DVI-D"},
                  {LC::lcUser5, sf(7, 1), "Display Port or Display Port 1"},
                  {LC::lcUser6, sf(8, 0), "Card OPS"},
                  {LC::lcUser7, sf(8, 1), "USB or USB 1"},
                  {LC::lcAV, sf(1, 0), "AV"},
                  {LC::lcAV2, sf(1, 0), "Card AV"}};
        // Written out by hand because it is not the same set as table_: lcAV and lcAV2 have rows
        // there, both with the value of lcVIDEO, but are not in this list.
        channels_ = {LC::lcVIDEO, LC::lcSVIDEO, LC::lcComponent, LC::lcUser1, LC::lcVGA,
                     LC::lcHDMI2, LC::lcUser2,  LC::lcUser3,     LC::lcUser4, LC::lcUser5,
                     LC::lcUser6, LC::lcUser7,  LC::lcHDMI,      LC::lcDVI};
    }

protected:
    // The full id byte (00 for the whole wall) and the group byte 00.
    QByteArray address(const Rect& r, bool all) const override {
        // Id and group are separate bytes, and the id is not masked here, unlike in the base
        // class.
        return bytes({all ? 0 : getCellId(r.top, r.left), 0x00});
    }
};

// --- TCL: A5 7E 01 or A5 E3 02, S E CL P, AA AA AA, complemented sum of byte 1 on ---------

class TclScr : public CatalogueScr {
public:
    // The last numbers are the power-on value, the power-off value and the number of sends. On is
    // 00 and off is 01 for this model, the reverse of TclPcMonitorScr, so the two must not be
    // mixed up.
    TclScr() : TclScr({"TTCL_LargeScr", "TCL", "TCL", "TCL 15系列"}, 0x7E, 0x01, 0x00, 0x01, 4) {}
    // The frame is the same for each send, so index is ignored and only count tells how often it
    // goes out: four times here, once for the PC monitor.
    QByteArray getOpenCmd(const Rect& r, bool all, int, int& count) override {
        count = copies_;
        return doGetCmd(r, all, onValue_);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int& count) override {
        count = copies_;
        return doGetCmd(r, all, offValue_);
    }

protected:
    // Everything in which the two TCL models differ comes in through these arguments; the frame
    // itself is built in one place, doGetCmd().
    TclScr(ScrIdentity ident, int kind, int model, int on, int off, int copies)
        : CatalogueScr(ident),
          kind_(kind),
          model_(model),
          onValue_(on),
          offValue_(off),
          copies_(copies) {
        power_ = kCapAny;
    }

private:
    // Addresses a block of cells by the ids of its first and last cell and the number of columns
    // in the wall. With ids 1 to 6 on a wall three columns wide, power on is A5 7E 01 01 06 03 00
    // AA AA AA and the check. The check starts at byte 1, so the lead A5 is not part of it.
    QByteArray doGetCmd(const Rect& rect, bool all, int power) const {
        // There is no special address for the whole wall: it is the block from the first cell to
        // the last, and the rect passed in is then ignored.
        const Rect r = all ? Rect(1, 1, cols, rows) : rect;
        const QByteArray out = bytes({0xA5, kind_, model_, getCellId(r.top, r.left),
                                      getCellId(r.bottom, r.right), cols, power, 0xAA, 0xAA, 0xAA});
        return out + static_cast<char>(check::notSum8(out, 1));
    }
    int kind_, model_, onValue_, offValue_, copies_;
};

// The TCL frame with the kind and model bytes E3 02, on as 01 and off as 00, sent once.
class TclPcMonitorScr final : public TclScr {
public:
    TclPcMonitorScr()
        : TclScr({"TTCLPCMonitor_LargeScr", "TCLPCMonitor", "TCLPCMonitor",
                  "TCL PC Monitor 通信协议 V1.3"},
                 0xE3, 0x02, 0x01, 0x00, 1) {}
};

// Sixteen-byte frames that name a cell by its row and column directly, so getCellId() is not used;
// FF in both places means the whole wall.
class TcnpsScr final : public CatalogueScr {
public:
    TcnpsScr() : CatalogueScr({"TTCNPS_LargeScr", "TCNPS", "TCNP-S", "光峰 TCNP S系列"}) {
        power_ = kCapCellAll;
        maxId_ = 0;  // addressed by rows and columns
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x01);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x00);
    }

private:
    // The check is taken before the five filler zeros are added. For row 1, column 2, power on, it
    // is 01 ^ 02 ^ 10 ^ 01 = 12; for the whole wall the two FF cancel out and it is 11. Byte 3 is
    // zero today, so leaving it out does not change the result, but a value put there would not be
    // covered.
    static QByteArray frame(const Rect& r, bool all, int power) {
        QByteArray out = bytes(
            {0x5A, all ? 0xFF : r.top, all ? 0xFF : r.left, 0x00, 0x10, 0x00, power, 0x00, 0x00});
        // The check skips byte 3.
        const int x = check::xor8(out, 1, 2) ^ check::xor8(out, 4, 8);
        out += frame::fill(5, 0);
        return out + bytes({x, 0x5A});
    }
};

// Frames with a command, a row, a column and counted data between FA and FC. Power, adjustment and
// input all go through frame() and differ only in the command byte and the data.
class CrLvdScr final : public CatalogueScr {
public:
    CrLvdScr() : CatalogueScr({"TCRLVD_LargeScr", "CRLVD", "CR-LVD", ""}) {
        delay_ = 2000;
        power_ = adjust_ = kCapCellAll;
        maxId_ = 0;  // addressed by rows and columns
        table_ = {{LC::lcVIDEO, 0x01},
                  {LC::lcSVIDEO, 0x02},
                  {LC::lcYPBPR, 0x03},
                  {LC::lcVGA, 0x04},
                  {LC::lcUser1, 0x06, "HDBaseT"}};
        other_ = 0x05;
        channels_ = {LC::lcVIDEO, LC::lcSVIDEO, LC::lcYPBPR, LC::lcVGA, LC::lcDVI, LC::lcUser1};
    }
    // On is 00 and off is 01 in this protocol, the opposite of TcnpsScr above. Row 1, column 1
    // gives FA 01 04 01 01 01 00 08 FC.
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x04, r, all, bytes({0x00}));
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x04, r, all, bytes({0x01}));
    }
    // The command has no data, so its size byte is 00: for the whole wall FA 01 11 FF FF 00 10 FC.
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x11, r, all, {});
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        return frame(0x01, region, false, bytes({source(channel)}));
    }

private:
    // The sum starts after the lead FA and includes the size byte; it keeps only the low eight
    // bits, and the closing FC is added after it.
    static QByteArray frame(int command, const Rect& r, bool all, const QByteArray& data) {
        const QByteArray out = bytes({0xFA, 0x01, command, all ? 0xFF : r.top, all ? 0xFF : r.left,
                                      static_cast<int>(data.size())}) +
                               data;
        return out + static_cast<char>(check::sum8(out, 1)) + '\xFC';
    }
};

// Takes the FXD commands as they are and replaces only the data that closeData() returns.
class GfgdScr final : public FxdLargeScr {
public:
    GfgdScr() : FxdLargeScr({"TGFGD_LargeScr", "GFGD", "GFGD", "光封光电"}) {}

protected:
    QByteArray closeData() const override { return bytes({0x02, 0xFF, 0x00}); }
};

// Addresses a rectangle of cells by its edges, column before row, so one frame can switch a cell,
// a block or the wall.
class Gfgd2Scr final : public CatalogueScr {
public:
    Gfgd2Scr() : CatalogueScr({"TGFGD2_LargeScr", "GFGD2", "GFGD HDCB01", "光封光电 HDCB01 协议"}) {
        power_ = kCapAny;
        maxId_ = 0;  // addressed by rows and columns
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x03, bytes({0x01}));
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x03, bytes({0x00}));
    }

private:
    // F6 L T R B 12 CM data, zeros up to byte 18, sum of bytes 0..18.
    static QByteArray frame(const Rect& r, bool all, int command, const QByteArray& data) {
        // The whole wall is sent as columns and rows 1 to 15 whatever the real size of the wall,
        // so cols and rows are not read here.
        QByteArray out =
            bytes({0xF6}) +
            (all ? bytes({1, 1, 0x0F, 0x0F}) : bytes({r.left, r.top, r.right, r.bottom})) +
            bytes({0x12, command}) + data;
        // Pads to 19 bytes so that the sum lands in byte 19 and each frame is 20 bytes long. The
        // head takes seven bytes, which leaves room for at most 12 bytes of data. Power on for
        // column 2, row 1 is F6 02 01 02 01 12 03 01, eleven zeros and the sum 12.
        out += frame::fill(19 - out.size(), 0);
        return out + static_cast<char>(check::sum8(out));
    }
};

// Frames addressed by a cell id, with 0 for the whole wall. The input command has no whole-wall
// form and goes to the top left cell of the region.
class CoetEngScr final : public CatalogueScr {
public:
    CoetEngScr()
        : CatalogueScr({"TCOETENG_LargeScr", "COETENG", "COET-ENG", "朗奥光机远程控制协议"}) {
        power_ = kCapCellAll;
        channels_ = {LC::lcVGA, LC::lcDVI};
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(all ? 0 : getCellId(r.top, r.left), bytes({0x02, 0x00, 0x00}));
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(all ? 0 : getCellId(r.top, r.left), bytes({0x02, 0xF0, 0x00}));
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        // The input is sent as an ASCII digit, 32 or 31, not as a number. Every channel other than
        // lcVGA gives '1'; channels_ lists only lcVGA and lcDVI.
        const int v = channel == static_cast<std::uint8_t>(LC::lcVGA) ? '2' : '1';
        return frame(getCellId(region.top, region.left), bytes({0x02, 0x04, v, 0x00}));
    }

private:
    // The length byte is the data size plus one: 04 for the power commands and 05 for the input
    // command. Power on for id 1 is 02 00 01 04 00 34 02 00 00 3B, where the sum leaves out the
    // leading 02.
    static QByteArray frame(int id, const QByteArray& data) {
        const QByteArray out =
            bytes({0x02, 0x00, id, static_cast<int>(data.size()) + 1, 0x00, 0x34}) + data;
        return out + static_cast<char>(check::sum8(out, 1));
    }
};

// The FXD commands with a channel list of its own. It is not final because CoetScr builds on it.
class DmVisionRScr : public FxdLargeScr {
public:
    DmVisionRScr()
        : DmVisionRScr({"TDMVisionR_LargeScr", "DMVisionR", "DMVision R", "DMVision R"}) {}

protected:
    // The list is set here and not in the public constructor, so that CoetScr gets it too.
    explicit DmVisionRScr(ScrIdentity ident) : FxdLargeScr(ident) {
        channels_ = {LC::lcSVIDEO, LC::lcVIDEO, LC::lcVGA, LC::lcBNC, LC::lcDVI};
    }
};

// Differs from DmVisionRScr only in its identity.
class CoetScr final : public DmVisionRScr {
public:
    CoetScr() : DmVisionRScr({"TCOET_LargeScr", "COET", "COET", "北京三花科特"}) {}
};

// Despite the similar name it shares nothing with DmVisionRScr but the catalogue base: its
// commands come from ChangRuiLargeScr.
class DmVisionLScr final : public ChangRuiLargeScr {
public:
    DmVisionLScr()
        : ChangRuiLargeScr({"TDMVisionL_LargeScr", "DMVisionL", "DMVision L", "DMVision L"}) {}
};

class WpkgScr final : public BbcLargeScr {
public:
    WpkgScr() : BbcLargeScr({"TWPKG_LargeScr", "WPKG", "WPKG", "数字芯王牌"}) {
        table_ = {{LC::lcAV, 0x00},
                  {LC::lcVGA, 0x02},
                  {LC::lcDVI, 0x03},
                  {LC::lcHDMI, 0x05},
                  {LC::lcSDI, 0x08}};
        // Has to follow the assignment to table_, since the channel list is built from its rows.
        channelsFromTable();
    }
};

// The BBC commands and channels unchanged, under another identity.
class WpBomaScr final : public BbcLargeScr {
public:
    WpBomaScr() : BbcLargeScr({"TWP_BOMA_LargeScr", "WPBOMA", "WP-BOMA", "WP-BOMA"}) {}
};

// The two strings differ only in their third byte, 3F against 40. They have the same type, so
// swapping them would compile without a warning.
class SkyworthScr final : public FixedPowerScr {
public:
    SkyworthScr()
        : FixedPowerScr(
              {"TSkyworth_LargeScr", "Skyworth", "Skyworth", "Skyworth 创维 大屏幕协议 v2.4.1"},
              frame::hexText("80 74 3F FF FF FF FF FF"),
              frame::hexText("80 74 40 FF FF FF FF FF")) {}
};

// Both frames are stored whole and nothing is calculated when they are sent. They differ in bytes
// nine to twelve, so a change to one has to be worked out for all of these.
class Hisense2Scr final : public FixedPowerScr {
public:
    Hisense2Scr()
        : FixedPowerScr({"THisense2_LargeScr", "Hisense2", "Hisense2", "海信液晶LED55L05"},
                        frame::hexText("DD FF 00 08 C1 15 00 00 01 BB BB DD BB CC"),
                        frame::hexText("DD FF 00 08 C1 15 00 00 00 AA AA DC BB CC")) {}
};

// The length 10 is given explicitly and must match the text: four bytes and six characters. Four
// zeros and the closing 03 make each command 15 bytes long.
class WpSpDlpScr final : public FixedPowerScr {
public:
    WpSpDlpScr()
        : FixedPowerScr({"TWPSPDLP_LargeScr", "WPSPDLP", "WP-SPDLP", "广州赛普的DLP屏"},
                        QByteArray("\x02\x04\xFF\xFFPWRW01", 10) + frame::fill(4, 0) + '\x03',
                        QByteArray("\x02\x04\xFF\xFFPWRW00", 10) + frame::fill(4, 0) + '\x03') {}
};

}  // namespace

// The classes live in an unnamed namespace, so this list is their only way out of the file: a new
// protocol class has to be added here to reach the catalogue.
CatalogueList mixedFrameProtocols() {
    return {catalogueClass<PhilipsScr>(),  catalogueClass<Philips2Scr>(),
            catalogueClass<TclScr>(),      catalogueClass<TclPcMonitorScr>(),
            catalogueClass<TcnpsScr>(),    catalogueClass<CrLvdScr>(),
            catalogueClass<GfgdScr>(),     catalogueClass<Gfgd2Scr>(),
            catalogueClass<CoetEngScr>(),  catalogueClass<DmVisionRScr>(),
            catalogueClass<CoetScr>(),     catalogueClass<DmVisionLScr>(),
            catalogueClass<WpkgScr>(),     catalogueClass<WpBomaScr>(),
            catalogueClass<SkyworthScr>(), catalogueClass<Hisense2Scr>(),
            catalogueClass<WpSpDlpScr>()};
}

}  // namespace vx
