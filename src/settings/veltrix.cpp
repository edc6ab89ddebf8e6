/*
 * Reads the display command set from an ini file and turns one command plus a rectangle of cells
 * into the frames to send. The product text of the set picks the frame layout; the fields that
 * layout uses are checked first, then either one frame for the whole rectangle or one per display
 * is built. A refusal at any point returns nothing and drops the frames built so far, so a caller
 * never holds part of a command.
 */
#include "settings/veltrix.h"

#include "foundation/app/data_root.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/ini/ini_file.h"
#include "foundation/text/hex_digits.h"
#include "settings/ctrlset_texts.h"

#include <QFileInfo>
#include <QStringList>

namespace vx {

QString veltrixSetPath() {
    return configFile(QStringLiteral("Veltrix.ini"));
}

VeltrixSet loadVeltrixSet(const QString& path) {
    VeltrixSet set;
    IniFile ini;
    // A missing or unreadable file leaves the defaults, with enabled false and no commands.
    if (!QFileInfo::exists(path) || !ini.load(path))
        return set;
    const QString config = QStringLiteral("Config");
    set.enabled = ini.readBool(config, QStringLiteral("Enable"), false);
    set.title = ini.readString(config, QStringLiteral("Title"));
    set.product = ini.readString(config, QStringLiteral("Product"));
    constexpr int kMaxMenus = 1000;
    // The first missing section ends the list: with Menu1, Menu2 and Menu4 in the file, Menu4 is
    // not read. A section without Cmd is only passed over, so the ones after it still count.
    for (int n = 1; n <= kMaxMenus; ++n) {
        const QString section = QStringLiteral("Menu%1").arg(n);
        if (!ini.sectionExists(section))
            break;
        VeltrixCommand c;
        c.cmd = ini.readString(section, QStringLiteral("Cmd"));
        if (c.cmd.isEmpty())
            continue;
        // Without a Text entry the command itself becomes the menu label, so no menu line is
        // blank.
        c.text = ini.readString(section, QStringLiteral("Text"), c.cmd);
        c.data1 = ini.readString(section, QStringLiteral("Data1"));
        c.data2 = ini.readString(section, QStringLiteral("Data2"));
        set.commands.append(c);
    }
    return set;
}

namespace {

// Hexadecimal byte text: blank-separated groups of hexadecimal digits; nothing else.
bool isHexText(const QString& text, bool allowEmpty) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return allowEmpty;
    for (QChar c : t) {
        if (c != u' ' && hexDigitValue(c) < 0)
            return false;
    }
    return true;
}

// The bytes of a hex text (blanks removed, two characters per byte).
QByteArray bytesOf(const QString& hexText) {
    QString t = hexText;
    t.remove(u' ');
    return hexPairsToBytes(t.toLatin1());
}

// The blanks go first, so several groups read as one number of which only the low byte is kept:
// "01 2C" is 0x12C = 300, and 300 mod 256 = 44.
std::optional<int> hexNumber(const QString& text) {
    QString t = text;
    t.remove(u' ');
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return int(v % 256);
}

}  // namespace

std::optional<QList<VeltrixFrame>> buildVeltrixFrames(const QString& product,
                                                      const VeltrixCommand& c,
                                                      const CellSelection& s, int columns,
                                                      QString* error) {
    // Returns the empty result itself, so a check can refuse in one statement. `error` may be
    // null; the reason is then dropped.
    auto refuse = [&](const QString& why) -> std::optional<QList<VeltrixFrame>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    auto notHex = [&](const QString& field) {
        return refuse(delphiFormat(ctrlset::text("SVeltrixNotHexFmt"), {c.text, field}));
    };
    // The comparison is exact, case included: "Samsung" would get the single frame of the other
    // products.
    const bool samsung = product == u"samsung";
    const bool nec = product == u"NEC";
    const bool wp = product == u"WP";
    const bool lumens = product == u"LUMENS";
    // Only the fields that go into the product's frame are checked: data1 and data2 for samsung,
    // cmd as well for NEC, cmd and data1 for WP. An empty field is refused too, except data2 of
    // the other products, which may be left out.
    if (samsung || nec || wp) {
        if (!isHexText(c.data1, false))
            return notHex(c.data1);
        if ((samsung || nec) && !isHexText(c.data2, false))
            return notHex(c.data2);
        if ((nec || wp) && !isHexText(c.cmd, false))
            return notHex(c.cmd);
    } else if (!lumens) {
        if (!isHexText(c.data1, false))
            return notHex(c.data1);
        if (!isHexText(c.data2, true))
            return notHex(c.data2);
    }
    // A Lumens line carries its value as a decimal number.
    bool lumensValueOk = false;
    // The parsed number, not the typed text, goes into the line, so " 007" is sent as 7.
    const qint64 lumensValue = lumens ? c.data1.trimmed().toLongLong(&lumensValueOk) : 0;
    if (lumens && !lumensValueOk)
        return refuse(delphiFormat(ctrlset::text("SVeltrixNotNumberFmt"), {c.text, c.data1}));
    QList<VeltrixFrame> frames;
    if (!samsung && !nec && !wp && !lumens) {
        // One frame for the selection; a cell code holds row and column as one digit each.
        if (s.bottom >= 15 || s.right >= 15 || s.top < 0 || s.left < 0)
            return refuse(ctrlset::text("SVeltrixCellRange"));
        // 0x11 makes both digits count from 1: row index 1, column index 2 gives 0x11 + 16 + 2 =
        // 0x23. Index 14 gives the digit F, which is why 15 and above are refused.
        const int first = 0x11 + s.top * 16 + s.left;
        const int last = 0x11 + s.bottom * 16 + s.right;
        const QString text = c.data1.trimmed() + u' ' + intToHex(first, 2) + u' ' +
                             intToHex(last, 2) + u' ' + c.data2.trimmed();
        frames.append({bytesOf(text), true});
        return frames;
    }
    for (int col = s.left; col <= s.right; ++col) {
        for (int row = s.top; row <= s.bottom; ++row) {
            // Displays are numbered along the rows but visited down the columns. On a wall 4
            // across, the top left 2 by 2 cells come as k = 0, 4, 1, 5. `columns` must be the
            // width of the wall, not of the selection.
            const int k = col + row * columns;
            if (samsung) {
                const int id = k + 1;
                if (id > 255)
                    return refuse(ctrlset::text("SVeltrixCellRange"));
                // The sum covers data1, the display number, the fixed 01 and data2, but not the
                // leading AA. With data1 14, display 3 and data2 18 it is 20 + 3 + 1 + 24 = 48, so
                // the frame is AA 14 03 01 18 30.
                const int sum = (*hexNumber(c.data1) + id + 1 + *hexNumber(c.data2)) % 256;
                const QString text = QStringLiteral("AA ") + c.data1.trimmed() + u' ' +
                                     intToHex(id, 2) + QStringLiteral(" 01 ") + c.data2.trimmed() +
                                     u' ' + intToHex(sum, 2);
                frames.append({bytesOf(text), true});
            } else if (nec) {
                // Numbers start at 65 for the first display, so the one-byte limit is reached at k
                // = 190.
                const int id = k + 65;
                if (id > 255)
                    return refuse(ctrlset::text("SVeltrixCellRange"));
                const QString body = QStringLiteral("01 30 ") + intToHex(id, 2) +
                                     QStringLiteral(" 30 ") + c.cmd.trimmed() +
                                     QStringLiteral(" 30 41 02 ") + c.data1.trimmed() + u' ' +
                                     c.data2.trimmed() + QStringLiteral(" 03");
                const QByteArray bytes = bytesOf(body);
                // The check byte is the XOR of the body from its second byte to the closing 03;
                // the leading 01 stays out. It is known only once the body is in bytes, so it and
                // the final 0D are appended as raw bytes rather than as hex text.
                quint8 check = 0;
                for (qsizetype i = 1; i < bytes.size(); ++i)
                    check ^= quint8(bytes[i]);
                frames.append({bytes + QByteArray(1, char(check)) + QByteArray(1, '\x0D'), true});
            } else if (wp) {
                // Counts from 1 to 255 like the samsung frame, but the frame ends in a fixed A8
                // and carries no check byte.
                const int id = k + 1;
                if (id > 255)
                    return refuse(ctrlset::text("SVeltrixCellRange"));
                const QString text = QStringLiteral("D5 EE ") + intToHex(id, 2) + u' ' +
                                     c.cmd.trimmed() + u' ' + c.data1.trimmed() +
                                     QStringLiteral(" A8");
                frames.append({bytesOf(text), true});
            } else {
                // The display-control line numbers the displays from 0 and ends without CR;
                // its check number covers the display number and the fixed numbers, not the
                // value: -1 - ((k + 104) mod 65536).
                const qint64 check = -1 - ((qint64(k) + 104) % 65536);
                // For the third display (k = 2) and value 5 the check is -1 - 106 = -107 and the
                // line reads "Y 2 2 2 100 5 -107". The display number is written in decimal, so
                // the limit of 255 does not apply here.
                const QString text =
                    QStringLiteral("Y %1 2 2 100 %2 %3").arg(k).arg(lumensValue).arg(check);
                frames.append({text.toLatin1(), false});
            }
        }
    }
    return frames;
}

}  // namespace vx
