// Protocols whose commands are ASCII text: DT with its ViewSonic rebadge, Orion, DMVision V,
// two Mitsubishi projector protocols, Konze, EyeVis and two Christie protocols.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// Plain decimal text without padding; callers that need a fixed width pad the result themselves.
QByteArray number(int value) {
    return QByteArray::number(value);
}

// "<" + four address letters + command word + four parameter characters + ">".
class DtScr : public CatalogueScr {
public:
    // Delegates to the protected constructor so that ViewSonicScr can share the table and limits
    // under another identity.
    DtScr() : DtScr({"TDT_LargeScr", "DT", "DT", ""}) {}
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        // The two trailing spaces matter. Each command is six characters, a two-letter word and
        // four parameter characters, so every line is 12 characters long with its brackets and
        // address.
        return line(r, all, "pwon  ");
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return line(r, all, "pwoff ");
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return line(r, all, "cmscan");
    }
    QByteArray getAutoColorCmd(const Rect& r, bool all, int, int&) override {
        return line(r, all, "ajauto");
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        // No row means the DVI text is sent. lcDVI itself depends on this: it is in channels_ but
        // not in table_. The texts, like "vga ", are padded to four characters.
        const ChannelRow* r = row(channel);
        return line(region, false, QByteArray("ch") + (r ? r->text : "dvi "));
    }

protected:
    explicit DtScr(ScrIdentity ident) : CatalogueScr(ident) {
        power_ = adjust_ = color_ = kCapAny;
        merge_ = MergeMode::Region;
        maxCoord_ = 26;  // the letters a..z
        maxId_ = 0;      // addressed by rows and columns
        // The numeric source is 0 in every row because this protocol sends the text column
        // instead.
        table_ = {{LC::lcVIDEO, 0, nullptr, "vide"},
                  {LC::lcSVIDEO, 0, nullptr, "svdo"},
                  {LC::lcYPBPR, 0, nullptr, "ypbp"},
                  {LC::lcVGA, 0, nullptr, "vga "},
                  {LC::lcHDMI, 0, nullptr, "hdmi"}};
        channels_ = {LC::lcVGA, LC::lcDVI, LC::lcVIDEO, LC::lcHDMI, LC::lcSVIDEO, LC::lcYPBPR};
    }

private:
    // 96 is one below 'a' in ASCII, so 1 gives 'a' and 26 gives 'z'. Coordinates must stay within
    // 1 to 26 or the result is not a letter.
    static char letter(int n) { return static_cast<char>(96 + n); }
    QByteArray line(const Rect& r, bool all, const QByteArray& command) const {
        // There is no separate broadcast form: the whole wall is spelled out as a rect. With 4
        // columns and 3 rows, power on becomes <aadcpwon  >, the letters being left, top, right
        // and bottom.
        const Rect a = all ? Rect(1, 1, cols, rows) : r;
        QByteArray out("<");
        out += letter(a.left);
        out += letter(a.top);
        out += letter(a.right);
        out += letter(a.bottom);
        return out + command + '>';
    }
};

class ViewSonicScr final : public DtScr {
public:
    ViewSonicScr() : DtScr({"TViewSonic_LargeScr", "ViewSonic", "ViewSonic", "优派液晶"}) {}
};

class OrionScr final : public CatalogueScr {
public:
    OrionScr() : CatalogueScr({"TOrion_LargeScr", "Orion", "Orion", "韩国欧丽安ORION"}) {
        power_ = adjust_ = kCapCellAll;
        // Texts are three characters, filled with a leading '-' where the word is shorter, since
        // frame does no padding of the value.
        table_ = {{LC::lcDVI, 0, nullptr, "DVI"},
                  {LC::lcComponent, 0, nullptr, "COM"},
                  {LC::lcVGA, 0, nullptr, "-PC"},
                  {LC::lcVIDEO, 0, nullptr, "-AV"},
                  {LC::lcVIDEO2, 0, nullptr, "SAV"}};
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(id(r, all), "PWR", "-ON");
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(id(r, all), "PWR", "OFF");
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(id(r, all), "AUT", "-PC");
    }
    QByteArray getChannelCmd(int row, int col, const Rect&, std::uint8_t channel, bool, int,
                             int&) override {
        // `this->` is required: the int parameter row hides the member function of the same name.
        const ChannelRow* r = this->row(channel);
        // An unlisted channel gives an empty command instead of a default input. The address is
        // the cell itself, not the region.
        return r ? frame(getCellId(row, col), "MIN", r->text) : QByteArray();
    }

private:
    // Id 0 addresses the whole wall; otherwise the top left cell of the rect stands for it.
    int id(const Rect& r, bool all) const { return all ? 0 : getCellId(r.top, r.left); }
    static QByteArray frame(int id, const char* command, const char* value) {
        // Id 7 switched on gives 0F, then "007PWRW-ON", then 00 0D. The mask keeps the id within 0
        // to 255, so three digits are enough. The ending goes through bytes because a plain C
        // string would stop at the zero byte.
        return '\x0F' + number(id & 0xFF).rightJustified(3, '0') + command + 'W' + value +
               bytes({0x00, 0x0D});
    }
};

// Lines "address" + text, the address "00" for the whole wall, else the padded decimal id.
class AddressedTextScr : public CatalogueScr {
protected:
    // Sets the power capability for all the derived protocols; those with more commands, such as
    // Konze, add to it in their own constructors.
    explicit AddressedTextScr(ScrIdentity ident) : CatalogueScr(ident) { power_ = kCapCellAll; }
    // Only the top left cell of the rect is addressed, so a larger region is not expanded here.
    // Both branches return a QByteArray, which lets callers append literals with +.
    QByteArray address(const Rect& r, bool all) const {
        return all ? QByteArray("00") : frame::paddedDecimalId(getCellId(r.top, r.left));
    }
};

class DmVisionVScr final : public AddressedTextScr {
public:
    DmVisionVScr()
        : AddressedTextScr({"TDMVisionV_LargeScr", "DMVisionV", "DMVision V", "DMVision V"}) {}
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return address(r, all) + "vP 1\r";
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return address(r, all) + "vP 0\r";
    }
};

class MitsubishiScr final : public AddressedTextScr {
public:
    MitsubishiScr()
        : AddressedTextScr({"TMitsubishi_LargeScr", "Mitsubishi", "Mitsubishi", "三菱光机"}) {
        delay_ = 800;
        table_ = {
            {LC::lcComponent, 4, "Composite"}, {LC::lcRGB, 0, "RGB1"}, {LC::lcRGB2, 2, "RGB2"},
            {LC::lcYPBPR, 5, "Y/C"},           {LC::lcDVI, 1, "DVI1"}, {LC::lcDVI2, 3, "DVI2"}};
        other_ = 1;
        // Ordered by source number, 0 to 5, which is not the order of the rows in table_.
        channels_ = {LC::lcRGB, LC::lcDVI, LC::lcRGB2, LC::lcDVI2, LC::lcComponent, LC::lcYPBPR};
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return address(r, all) + "vP 1\r";
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return address(r, all) + "vP 0\r";
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        // The source goes out as an unpadded decimal number, so DVI2 (3) is sent as the address
        // followed by "Pinp 3" and a carriage return.
        return address(region, false) + "Pinp " + number(source(channel)) + '\r';
    }
};

class Mitsubishi2Scr final : public AddressedTextScr {
public:
    Mitsubishi2Scr()
        : AddressedTextScr({"TMitsubishi2_LargeScr", "Mitsubishi2", "Mitsubishi 55P1/46P1",
                            "三菱光机 55P1/46P1"}) {
        delay_ = 600;
        // The text column is what gets sent; the zeros are not used by the channel command below.
        table_ = {{LC::lcVIDEO, 0, nullptr, "_v1"},  {LC::lcYPBPR, 0, nullptr, "_v2"},
                  {LC::lcVGA, 0, "D-SUB", "_r3"},    {LC::lcHDMI, 0, nullptr, "_r1"},
                  {LC::lcUser1, 0, "OPTION", "_r5"}, {LC::lcUser2, 0, "DisplayPort", "_r6"},
                  {LC::lcDVI, 0, "DVI-D", "_r2"}};
        channels_ = {LC::lcHDMI,  LC::lcDVI,   LC::lcVGA,  LC::lcUser1,
                     LC::lcUser2, LC::lcVIDEO, LC::lcYPBPR};
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return address(r, all) + "!\r";
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        // Power off is a single double-quote character, escaped for C++, where power on is an
        // exclamation mark.
        return address(r, all) + "\"\r";
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        const ChannelRow* r = row(channel);
        // A channel without a row falls back to "_r2", the DVI-D input. Keep the additions running
        // from the address: adding '\r' to the bare text pointer first would be pointer
        // arithmetic.
        return address(region, false) + (r ? r->text : "_r2") + '\r';
    }
};

class KonzeScr final : public AddressedTextScr {
public:
    KonzeScr() : AddressedTextScr({"TKonze_LargeScr", "Konze", "Konze", "广州控智"}) {
        delay_ = 500;
        adjust_ = kCapCellAll;
        table_ = {{LC::lcVGA, 3, "PC IN"},
                  {LC::lcHDMI, 1, "HDMI1"},
                  {LC::lcHDMI2, 2, "HDMI2"},
                  {LC::lcUser1, 4, "USB"}};
        other_ = 1;
        unlistedNamesEmpty_ = true;
        // Follows the source numbers 1 to 4 rather than the row order of table_, where VGA comes
        // first.
        channels_ = {LC::lcHDMI, LC::lcHDMI2, LC::lcVGA, LC::lcUser1};
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return "POWR" + address(r, all) + "0001\r";
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return "POWR" + address(r, all) + "0000\r";
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return "ASNC" + address(r, all) + "0001\r";
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        // The source is padded to four digits to match the "0001" and "0000" parameters of the
        // other commands, so HDMI2 is sent as "0002".
        return "INPS" + address(region, false) + number(source(channel)).rightJustified(4, '0') +
               '\r';
    }
};

class EyeVisScr final : public CatalogueScr {
public:
    EyeVisScr() : CatalogueScr({"TEyeVis_LargeScr", "EyeVis", "EyeVis", "EyeVis"}) {
        power_ = kCapCellAll;
        table_ = {{LC::lcDVI, 0, "DVI1"},  {LC::lcDVI2, 1, "DVI2"},     {LC::lcRGB, 2, "RGB1"},
                  {LC::lcRGB2, 3, "RGB2"}, {LC::lcVIDEO, 4, "VIDEO1"},  {LC::lcVIDEO2, 5, "VIDEO2"},
                  {LC::lcYPBPR, 6, "YC"},  {LC::lcComponent, 7, "Comp"}};
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        // Id 0 addresses the whole wall, as in getCloseCmd; a rect is reduced to its top left
        // cell.
        return set(all ? 0 : getCellId(r.top, r.left), "Power", "1");
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return set(all ? 0 : getCellId(r.top, r.left), "Power", "0");
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        return set(getCellId(region.top, region.left), "Input_Switch", number(source(channel)));
    }

private:
    static QByteArray set(int id, const char* name, const QByteArray& value) {
        // Power on for id 5 gives "SET(5;Power;1)". The id is masked to one byte and not padded,
        // and the closing bracket ends the command without a carriage return.
        return "SET(" + number(id & 0xFF) + ';' + name + ';' + value + ')';
    }
};

class ChristieScr final : public CatalogueScr {
public:
    ChristieScr() : CatalogueScr({"TChristie_LargeScr", "Christie", "Christie", "Christie 科视"}) {
        power_ = kCapCellAll;
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return "(" + address(r, all) + "PWR1)";
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return "(" + address(r, all) + "PWR0)";
    }

private:
    // The whole wall is addressed by leaving the id out: "(PWR1)" goes to all, "(12PWR1)" to id
    // 12. Ids are unpadded, which is why this class does not use the address function of
    // AddressedTextScr.
    QByteArray address(const Rect& r, bool all) const {
        return all ? QByteArray() : number(getCellId(r.top, r.left) & 0xFF);
    }
};

// Both power commands are constant strings, carriage return included, handed to FixedPowerScr; no
// address is built here.
class Christie750Scr final : public FixedPowerScr {
public:
    Christie750Scr()
        : FixedPowerScr({"TChristie750_LargeScr", "Christie750", "Christie DS750", ""}, "C00\r",
                        "C01\r") {}
};

}  // namespace

// Gives the rest of the program access to the classes above, which are local to this unnamed
// namespace. A new text protocol has to be added here; AddressedTextScr is a shared base and is
// not listed.
CatalogueList textProtocols() {
    return {catalogueClass<DtScr>(),         catalogueClass<ViewSonicScr>(),
            catalogueClass<OrionScr>(),      catalogueClass<DmVisionVScr>(),
            catalogueClass<MitsubishiScr>(), catalogueClass<Mitsubishi2Scr>(),
            catalogueClass<KonzeScr>(),      catalogueClass<EyeVisScr>(),
            catalogueClass<ChristieScr>(),   catalogueClass<Christie750Scr>()};
}

}  // namespace vx
