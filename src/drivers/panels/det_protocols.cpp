// DET displays (two of them speak text in which every byte is written as two characters),
// the BBC board and the Twinflag display's text lines.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// The DET command line: "kM", the id byte and the body, as nibble characters, then CR.
QByteArray detLine(int id, const QByteArray& body) {
    // The id goes in as one raw byte, not as digits, and is made into nibble characters with the
    // rest. The CR is added after that conversion, so it stays a single character that ends the
    // line. "kM", an id and "Rn" are 5 bytes, which give 10 characters and the CR.
    return frame::nibbleChars(QByteArray(QByteArray("kM") + static_cast<char>(id & 0xFF) + body)) +
           '\r';
}

// DET 4210: "kM", the id byte (FE for the whole wall) and "Rn" or "Rf", as nibble characters.
class Det4210Scr final : public CatalogueScr {
public:
    Det4210Scr() : CatalogueScr({"TDET4210_LargeScr", "DET4210", "DET 4210", "DET 4210"}) {
        reservedId_ = 0xFE;  // the whole wall; FF is panel 255
        delay_ = 500;
        power_ = kCapCellAll;
    }
    // The index and the count are left alone, so the one line is the whole command and the
    // caller's count stands.
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return line(r, all, "Rn");
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return line(r, all, "Rf");
    }

private:
    // A cell command names just the top left cell of the rectangle; the other cells of a larger
    // one are not addressed by this line.
    QByteArray line(const Rect& r, bool all, const char* body) const {
        return detLine(all ? 0xFE : getCellId(r.top, r.left), body);
    }
};

// DET 4220/4230: nibble-character command lines between "\n\r" lines.
class Det4230Scr final : public CatalogueScr {
public:
    Det4230Scr()
        : CatalogueScr({"TDET4230_LargeScr", "DET4230", "DET 4220/4230", "DET 4220/4230"}) {
        delay_ = 100;
        power_ = kCapCell;
        merge_ = MergeMode::PerCell;
        // The letter in the last column is what getChannelCmd sends after "Ms"; the zero codes are
        // not used in building the command.
        table_ = {{LC::lcVIDEO, 0, "VIDEO", "v"}, {LC::lcSVIDEO, 0, "S-VIDEO", "s"},
                  {LC::lcYPBPR, 0, "DVD", "d"},   {LC::lcVGA, 0, "PC", "p"},
                  {LC::lcDVI, 0, "DVI", "i"},     {LC::lcHDMI, 0, "HD", "t"}};
        // The channels are listed by hand here, in another order than the table's rows.
        channels_ = {LC::lcDVI, LC::lcVGA, LC::lcHDMI, LC::lcYPBPR, LC::lcSVIDEO, LC::lcVIDEO};
    }
    QByteArray getOpenCmd(const Rect& r, bool, int index, int& count) override {
        return power(r, index, count, "Rn");
    }
    QByteArray getCloseCmd(const Rect& r, bool, int index, int& count) override {
        return power(r, index, count, "Rf");
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override {
        // Three parts: index 0 and 2 are the bare "\n\r" lines, index 1 is the command itself.
        count = 3;
        if (index != 1)
            return "\n\r";
        // The parameter named row hides the member function, hence the "this->".
        const ChannelRow* r = this->row(channel);
        // A channel without a table row sends "MsRi" in place of "Ms" and its letter.
        QByteArray body = QByteArray("Ms") + (r ? r->text : "Ri");
        if (regionFlag) {
            const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
            body += bytes({n.w, n.h, n.n});
        } else {
            // Without a region the cell stands for itself. DVI then gives the body "Msi" 01 01 01,
            // which with "kM" and the id makes 9 bytes, or 18 characters and the CR.
            body += bytes({1, 1, 1});
        }
        // The id is that of the cell at row and col, not of the region's corner, so each cell of a
        // region needs a call of its own.
        return detLine(getCellId(row, col), body);
    }

private:
    // Empty parts are pauses of one command gap.
    QByteArray power(const Rect& r, int index, int& count, const char* body) const {
        // Five parts: index 0 is empty, 1 is "\n\r", 2 the command, 3 "\n\r" and 4 empty.
        count = 5;
        if (index == 1 || index == 3)
            return "\n\r";
        if (index == 2)
            return detLine(getCellId(r.top, r.left), body);
        return {};
    }
};

// Speaks binary frames between 02 and 03 instead of nibble characters. The third byte equals the
// number of bytes between it and the closing 03: one for the whole wall, two for a cell.
class Det4250Scr final : public CatalogueScr {
public:
    Det4250Scr() : CatalogueScr({"TDET4250_LargeScr", "DET4250", "DET 4250", "DET 4250"}) {
        delay_ = 100;
        power_ = kCapCellAll;
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int index, int& count) override {
        return power(r, all, index, count, 0x40);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int index, int& count) override {
        return power(r, all, index, count, 0x41);
    }

private:
    QByteArray power(const Rect& r, bool all, int index, int& count, int command) const {
        // The whole wall returns before the count is set, so the caller's count stands.
        if (all)
            return bytes({0x02, command, 0x01, 0x00, 0x03});
        count = 2;
        // A cell gets two frames that differ in the byte before 03, which is the index. Opening id
        // 5 sends 02 40 02 05 00 03, then 02 40 02 05 01 03.
        return bytes({0x02, command, 0x02, getCellId(r.top, r.left), index, 0x03});
    }
};

class TwinflagScr final : public CatalogueScr {
public:
    TwinflagScr() : CatalogueScr({"TTWINFLAG_LargeScr", "TWINFLAG", "Twinflag", "北京双旗世纪"}) {
        power_ = adjust_ = color_ = kCapCellAll;
        table_ = {{LC::lcDVI, 1, "PC DVI-D"},      {LC::lcVGA, 2, "PC D-SUB"},
                  {LC::lcAV, 3, "AV COMPONENT"},   {LC::lcVIDEO, 4, "AV VIDEO"},
                  {LC::lcRGB, 6, "PC RGB"},        {LC::lcDVI2, 7, "AV DVI-D"},
                  {LC::lcSVIDEO, 8, "AV S-VIDEO"}, {LC::lcHDMI, 9, "AV HDMI"},
                  {LC::lcDVI3, 10, "PC HDMI"}};
        other_ = 1;
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int index, int& count) override {
        return lines(r, all, index, count, "POWR", 1);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int index, int& count) override {
        return lines(r, all, index, count, "POWR", 0);
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int index, int& count) override {
        return lines(r, all, index, count, "ASNC", 1);
    }
    QByteArray getAutoColorCmd(const Rect& r, bool all, int index, int& count) override {
        return lines(r, all, index, count, "AGIN", 1);
    }
    // Row and col are not used: the line pair addresses the region's top left cell.
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int index,
                             int& count) override {
        return lines(region, false, index, count, "INPS", source(channel));
    }

private:
    // The whole wall: one line "WORDnnn+"; a cell: "IDSLnnnn" selects it, then "WORDnnnn".
    QByteArray lines(const Rect& r, bool all, int index, int& count, const char* word,
                     int value) const {
        // The value is padded to three digits before the plus sign, so power on is "POWR001+".
        if (all)
            return word + QByteArray::number(value).rightJustified(3, '0') + "+\r\n";
        // The select line has to go first, because the line after it carries no id. Opening cell
        // 12 sends "IDSL0012", then "POWR0001".
        count = 2;
        if (index == 0)
            return "IDSL" +
                   QByteArray::number(getCellId(r.top, r.left) & 0xFF).rightJustified(4, '0') +
                   "\r\n";
        return word + QByteArray::number(value).rightJustified(4, '0') + "\r\n";
    }
};

}  // namespace

CatalogueList detProtocols() {
    return {catalogueClass<Det4210Scr>(), catalogueClass<Det4230Scr>(),
            catalogueClass<Det4250Scr>(), catalogueClass<BbcLargeScr>(),
            catalogueClass<TwinflagScr>()};
}

}  // namespace vx
