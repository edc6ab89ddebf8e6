// Commercial displays and LCD driver boards: Samsung (MDC frames), NEC (external control
// frames), LG (text commands), the WP wall series and the ChangRui driver (whose boards store
// scenes; WP3 is WP's rebadge of it with a second whole-wall power-on).

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

class SamsungScr final : public CatalogueScr {
public:
    SamsungScr() : CatalogueScr({"TSamsung_LargeScr", "Samsung", "Samsung", "三星光机"}) {
        reservedId_ = 0xFE;  // the whole wall; FF is panel 255
        delay_ = 100;
        power_ = adjust_ = kCapCellAll;
        table_ = {{LC::lcVGA, 0x14}, {LC::lcBNC, 0x1E},    {LC::lcDVI, 0x18},
                  {LC::lcAV, 0x0C},  {LC::lcSVIDEO, 0x04}, {LC::lcComponent, 0x08},
                  {LC::lcHDMI, 0x21}};
        other_ = 0x18;
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x11, id(r, all), 0x01);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x11, id(r, all), 0x00);
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x3D, id(r, all), 0x00);
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        return frame(0x14, getCellId(region.top, region.left), source(channel));
    }
    // A panel answers the frames sent to it; the whole wall's (ID FE) are not answered.
    bool answersCommand(const QByteArray& cmd) const override {
        return cmd.size() > 2 && static_cast<quint8>(cmd[2]) != 0xFE;
    }
    // "AA CM ID ..." goes to panel ID, which answers "AA FF ID 03 ...".
    QByteArray commandAnswerNames(const QByteArray& cmd) const override {
        return answersCommand(cmd) ? QByteArray::number(static_cast<quint8>(cmd[2])) : QByteArray();
    }
    QByteArray answerNames(const QByteArray& answer) const override {
        const bool ack = answer.size() > 3 && static_cast<quint8>(answer[0]) == 0xAA &&
                         static_cast<quint8>(answer[1]) == 0xFF;
        return ack ? QByteArray::number(static_cast<quint8>(answer[2])) : QByteArray();
    }

private:
    int id(const Rect& r, bool all) const { return all ? 0xFE : getCellId(r.top, r.left); }
    static QByteArray frame(int command, int id, int data) {
        const QByteArray out = bytes({0xAA, command, id, 0x01, data});
        return out + static_cast<char>(check::sum8(out, 1));
    }
};

class NecScr final : public CatalogueScr {
public:
    NecScr() : CatalogueScr({"TNEC_LargeScr", "NEC", "NEC", "NEC光机"}) {
        maxId_ = 0xBF;  // 40 + id in one byte
        delay_ = 100;
        power_ = kCapCellAll;
        table_ = {{LC::lcVGA, '1'},
                  {LC::lcBNC, '2'},
                  {LC::lcDVI, '3'},
                  {LC::lcHDMI, '4'},
                  {LC::lcVIDEO, '5', "VIDEO1"},
                  {LC::lcVIDEO2, '6'},
                  {LC::lcSVIDEO, '7'}};
        other_ = '3';
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(dest(r, all), 'A', "C203D60001");
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(dest(r, all), 'A', "C203D60004");
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        return frame(dest(region, false), 'E',
                     QByteArray("0060000") + static_cast<char>(source(channel)));
    }
    // A panel answers the frames sent to it; the whole wall's (destination "*") are not
    // answered.
    bool answersCommand(const QByteArray& cmd) const override {
        return cmd.size() > 2 && cmd[2] != '*';
    }
    // "SOH 0 DD 0 ..." goes to destination DD, which answers "SOH 0 0 DD ...".
    QByteArray commandAnswerNames(const QByteArray& cmd) const override {
        return answersCommand(cmd) ? QByteArray::number(static_cast<quint8>(cmd[2])) : QByteArray();
    }
    QByteArray answerNames(const QByteArray& answer) const override {
        const bool reply = answer.size() > 3 && answer[0] == '\x01' && answer[1] == '0' &&
                           answer[2] == '0';
        return reply ? QByteArray::number(static_cast<quint8>(answer[3])) : QByteArray();
    }

private:
    int dest(const Rect& r, bool all) const {
        return all ? 0x2A : 0x40 + (getCellId(r.top, r.left) & 0xFF);
    }
    // SOH 0 DD 0 type length STX message ETX BCC CR; the length counts STX and ETX, BCC is
    // the XOR from byte 1 through ETX.
    static QByteArray frame(int dest, char type, const QByteArray& message) {
        QByteArray out = bytes({0x01, '0', dest, '0', type});
        out += QByteArray::number(message.size() + 2, 16).toUpper().rightJustified(2, '0');
        out += '\x02' + message + '\x03';
        out += static_cast<char>(check::xor8(out, 1));
        return out + '\r';
    }
};

class LgScr final : public CatalogueScr {
public:
    LgScr() : CatalogueScr({"TLG_LargeScr", "LG", "LG", "LG"}) {
        power_ = kCapCellAll;
        table_ = {{LC::lcComponent, 0, nullptr, "40"},
                  {LC::lcVGA, 0, "RGB PC", "60"},
                  {LC::lcHDMI, 0, nullptr, "90"},
                  {LC::lcDVI, 0, nullptr, "91"}};
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return "ka " + address(r, all) + " 01\r";
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return "ka " + address(r, all) + " 00\r";
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        const ChannelRow* r = row(channel);
        return "xb " + address(region, false) + ' ' + (r ? r->text : "91") + '\r';
    }

private:
    QByteArray address(const Rect& r, bool all) const {
        if (all)
            return "00";
        return QByteArray::number(getCellId(r.top, r.left) & 0xFF, 16)
            .toUpper()
            .rightJustified(2, '0');
    }
};

class WpScr final : public CatalogueScr {
public:
    WpScr() : CatalogueScr({"TWP_LargeScr", "WP", "WP", "王牌大屏"}) {
        maxId_ = 0xFE;  // FF addresses the whole wall
        delay_ = 100;
        power_ = adjust_ = color_ = kCapCell;
        // One remote key switches a panel on and off.
        toggle_ = true;
        table_ = {{LC::lcAV, 0x20, "AV1"}, {LC::lcAV2, 0x21}, {LC::lcSVIDEO, 0x22},
                  {LC::lcYPBPR, 0x23},     {LC::lcVGA, 0x24}, {LC::lcDVI, 0x25}};
        other_ = 0x25;
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), 0x10);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), 0x10);
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), 0x4E);
    }
    QByteArray getAutoColorCmd(const Rect& r, bool all, int, int&) override {
        return frame(address(r, all), 0x51);
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        return frame(getCellId(region.top, region.left), source(channel));
    }

private:
    int address(const Rect& r, bool all) const { return all ? 0xFF : getCellId(r.top, r.left); }
    static QByteArray frame(int address, int key) {
        return bytes({0xD5, 0xEE, address, key, 0x01, 0xA8});
    }
};

class Wp2Scr final : public CatalogueScr {
public:
    Wp2Scr() : CatalogueScr({"TWP2_LargeScr", "WP2", "WP2", "王牌大屏（新协议）"}) {
        delay_ = 500;
        power_ = kCapCellAll;
        table_ = {{LC::lcAV, 0x01, "AV1"}, {LC::lcAV2, 0x02},  {LC::lcAV3, 0x03},
                  {LC::lcAV4, 0x04},       {LC::lcAV5, 0x05},  {LC::lcVGA, 0x31},
                  {LC::lcYPBPR, 0x51},     {LC::lcHDMI, 0x11}, {LC::lcDVI, 0x21},
                  {LC::lcSVIDEO, 0x41}};
        other_ = 0x21;
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int index, int& count) override {
        return power(r, all, index, count, 0x16, 0x00);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int index, int& count) override {
        return power(r, all, index, count, 0x17, 0x01);
    }
    QByteArray getChannelCmd(int row, int col, const Rect&, std::uint8_t channel, bool, int,
                             int&) override {
        const int id = getCellId(row, col);
        return frame(0x30, id, id, source(channel));
    }

private:
    // A whole wall is first told the power state (3A), then switched (29).
    QByteArray power(const Rect& r, bool all, int index, int& count, int wallValue,
                     int value) const {
        if (!all) {
            const int id = getCellId(r.top, r.left);
            return frame(0x29, id, id, value);
        }
        count = 2;
        return index == 0 ? frame(0x3A, 0x01, 0xFF, wallValue) : frame(0x29, 0x01, 0xFF, value);
    }
    static QByteArray frame(int command, int first, int last, int value) {
        const QByteArray out = bytes({0xB2, 0x00, 0x00, command, first, last, value});
        return out + static_cast<char>(check::xor8(out, 1));
    }
};

// WP on ChangRui boards: a whole-wall power-on reaches the panels twice, 5 s apart.
class Wp3Scr final : public ChangRuiLargeScr {
public:
    static constexpr int kRepeatMs = 5000;
    Wp3Scr() : ChangRuiLargeScr({"TWP3_LargeScr", "WP3", "WP3", "王牌大屏（ChangRui）"}) {}
    QByteArray getOpenCmd(const Rect& r, bool all, int index, int& count) override {
        const QByteArray cmd = ChangRuiLargeScr::getOpenCmd(r, all, index, count);
        if (all) {
            // The repeat sends this whole-wall command, also when a cell's power-on comes
            // in between.
            repeat_.arm([this, cmd] { doSend({}, true, cmd); });
        }
        return cmd;
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int index, int& count) override {
        // A power-off is never followed by the stale repeat of an earlier power-on.
        repeat_.cancel();
        return ChangRuiLargeScr::getCloseCmd(r, all, index, count);
    }

private:
    FollowUpSend repeat_{kRepeatMs};
};

}  // namespace

CatalogueList displayPanelProtocols() {
    return {catalogueClass<SamsungScr>(),      catalogueClass<NecScr>(), catalogueClass<LgScr>(),
            catalogueClass<WpScr>(),           catalogueClass<Wp2Scr>(), catalogueClass<Wp3Scr>(),
            catalogueClass<ChangRuiLargeScr>()};
}

}  // namespace vx
