/*
 * Recognises, checks and carries out the control frames of several display makes on one shared
 * PanelWall. displayFrameLength tells how many bytes of a stream make up a frame, an is... test
 * names its family, and that family's handler verifies the check value where the format has one,
 * changes the addressed PanelCells and writes a note. Handlers index bytes without testing the
 * size, so a frame must have passed its own test first. The families write the same cell fields,
 * so an input set through one is what another reads back. Only the Samsung and NEC handlers can
 * return an answer.
 */
#include "panel_emulator/display_families.h"

#include "foundation/commands/check_bytes.h"
#include "foundation/delphi/number_text.h"

#include <QList>
#include <QRegularExpression>

namespace vx::emu {
namespace {

// The mask keeps the low 16 bits, so a larger or negative value still fits a four-digit field:
// 0x12345 becomes 2345.
QByteArray hex4(int value) {
    return intToHex(value & 0xFFFF, 4).toLatin1();
}

QString hex2(int value) {
    return intToHex(value, 2);
}

// --- Samsung -------------------------------------------------------------------------------

constexpr int kSamsungWall = 0xFE;

// LEN is fixed at 3 for result, command and value. The check byte comes last because it sums what
// is already in the buffer after AA: when panel 1 confirms power on, FF+01+03+41+11+01 is 156 hex,
// and 56 is sent.
QByteArray samsungAnswer(int id, char result, int command, int value) {
    QByteArray out;
    out.append(char(0xAA));
    out.append(char(0xFF));
    out.append(char(id));
    out.append(char(0x03));
    out.append(result);
    out.append(char(command));
    out.append(char(value));
    out.append(char(check::sum8(out, 1)));
    return out;
}

// --- NEC -----------------------------------------------------------------------------------

constexpr int kNecWall = 0x2A;  // '*'
constexpr int kNecInput = 0x0060;
constexpr int kNecVolume = 0x0062;

// The length field counts STX and ETX besides the message, so the 16-character power reply is
// announced as 12 hex. The XOR is taken once ETX is in the buffer and before CR is added, because
// it covers exactly that stretch.
QByteArray necAnswer(int source, char type, const QByteArray& message) {
    QByteArray out;
    out.append('\x01');
    out.append('0');
    out.append('0');  // the controller
    out.append(char(source));
    out.append(type);
    out.append(hex2(int(message.size()) + 2).toLatin1());
    out.append('\x02');
    out.append(message);
    out.append('\x03');
    out.append(char(check::xor8(out, 1)));
    out.append('\r');
    return out;
}

// The empty result lets a caller tell unreadable text from a field that really holds 0.
std::optional<int> hexField(const QByteArray& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 16);
    if (!ok || text.isEmpty())
        return std::nullopt;
    return v;
}

// The value of an op code as a panel keeps it.
int necValue(const PanelCell& c, int op) {
    // Input and volume have cell fields of their own, shared with the other families, so they must
    // not be looked up in settings.
    if (op == kNecInput)
        return c.source;
    if (op == kNecVolume)
        return c.volume;
    // An op code that was never set reads as 0, and the lookup adds no entry for it.
    const auto kept = c.settings.find(op);
    return kept == c.settings.end() ? 0 : kept->second;
}

// Result 00, page, code, type 00, maximum, current value.
QByteArray necParameterReply(int op, int value) {
    // Volume 30 gives 00 00 62 00 0064 001E, sixteen characters. The maximum is only reported
    // here; handleNec stores a larger value as it comes.
    const int maximum = op == kNecVolume ? 100 : 0xFFFF;
    return "00" + hex2(op >> 8).toLatin1() + hex2(op & 0xFF).toLatin1() + "00" + hex4(maximum) +
           hex4(value);
}

// --- Lumens --------------------------------------------------------------------------------

constexpr int kLumensWall = 4000;
constexpr int kLumensOn = 43690;
constexpr int kLumensOff = 21845;

// Word 0 is the letter, so parsing starts at word 1. One word that is not a number, including the
// empty word between two adjacent spaces, rejects the whole line. The check number stays in the
// list as its last element.
std::optional<QList<qint64>> lumensNumbers(const QByteArray& line) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    QList<qint64> numbers;
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        const qint64 n = words[i].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        numbers << n;
    }
    return numbers;
}

// The check number of a display-control line for display k (numbered from 0).
qint64 lumensDisplayCheck(qint64 k) {
    // 104 is the sum of the fixed fields 2, 2 and 100. Display 0 gets -105, and 104 - 105 = -1 is
    // 65535 modulo 65536, the same rule the engine lines follow.
    return -1 - ((k + 104) % 65536);
}

// A display-control line at the start of a stream: its length, 0 while it may still be one
// and is incomplete, -1 when it is not one. Its check number follows from the display number,
// so the line's end is known without a terminator.
int lumensDisplayLineLength(const QByteArray& b) {
    // The pattern ends with the space after the value, so 0 is returned only when the value is
    // complete and the check number is still arriving. The longest head is 29 characters, well
    // inside the 64 examined, and Latin-1 gives one character per byte, so capturedLength() is
    // also a byte count.
    static const QRegularExpression head(QStringLiteral("^Y (\\d{1,6}) 2 2 100 (-?\\d{1,10}) "));
    const QString text = QString::fromLatin1(b.left(64));
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch())
        return -1;
    const QByteArray check = QByteArray::number(lumensDisplayCheck(m.captured(1).toLongLong()));
    const QByteArray rest = b.mid(m.capturedLength());
    // Display 0 expects -105: after "-10" the line may still complete and the result is 0, while
    // "-2" can no longer become it and gives -1. An empty rest counts as a possible beginning.
    if (rest.size() < check.size())
        return check.startsWith(rest) ? 0 : -1;
    if (!rest.startsWith(check))
        return -1;
    // A digit right after the check number makes it another number: not this line.
    if (rest.size() > check.size() && rest[check.size()] >= '0' && rest[check.size()] <= '9')
        return -1;
    // For "Y 0 2 2 100 1 -105" this is 14 characters of head plus 4 of check number, 18.
    return int(m.capturedLength() + check.size());
}

}  // namespace

// --- Samsung -------------------------------------------------------------------------------

bool isSamsungFrame(const QByteArray& f) {
    // FF in the command place marks an answer, as samsungAnswer writes it, so a panel's reply is
    // not taken for a command. LEN data bytes come on top of five fixed ones: AA 11 01 01 01 14
    // has 5 + 1 = 6.
    return f.size() >= 5 && frameByte(f, 0) == 0xAA && frameByte(f, 1) != 0xBB &&
           frameByte(f, 1) != 0xFF && f.size() == 5 + frameByte(f, 3);
}

// The lambda runs for each panel reached and leaves the last one's result in value and what. That
// is enough for the answer, which is sent only for a single id.
std::optional<QByteArray> handleSamsung(PanelWall& wall, const QByteArray& f, QString* note) {
    if (check::sum8(f, 1, f.size() - 2) != frameByte(f, f.size() - 1)) {
        if (note)
            *note = QStringLiteral("samsung: bad check byte");
        return std::nullopt;
    }
    const int command = frameByte(f, 1);
    const int id = frameByte(f, 2);
    const bool all = id == kSamsungWall;
    const bool read = frameByte(f, 3) == 0;
    // With LEN 0, byte 4 is already the check byte and must not be taken for data.
    const int data = read ? 0 : frameByte(f, 4);
    bool known = true;
    int value = 0;
    QString what;
    const int reached = wall.forPanels(id, all, [&](PanelCell& c) {
        switch (command) {
            case 0x11:
                // A write stores first and value is then taken from the cell, so reads and writes
                // both answer with the state after the frame. A power byte other than 01 switches
                // off.
                if (!read)
                    c.power = data == 0x01;
                value = c.power ? 1 : 0;
                what = c.power ? QStringLiteral("power on") : QStringLiteral("power off");
                break;
            case 0x14:
                if (!read)
                    c.source = data;
                value = c.source;
                what = QStringLiteral("source %1").arg(hex2(c.source));
                break;
            case 0x12:
                if (!read)
                    c.volume = data;
                value = c.volume;
                what = QStringLiteral("volume %1").arg(c.volume);
                break;
            case 0x3D:
                // There is no stored setting to return: the cell counts the runs and the answer
                // carries 0.
                if (!read)
                    ++c.autoAdjusts;
                what = QStringLiteral("auto adjust");
                break;
            default:
                known = false;
                what = QStringLiteral("command %1 not known").arg(hex2(command));
        }
        if (read && known)
            what += QStringLiteral(" read");
    });
    if (note)
        *note = panelNote(id, all, reached, QStringLiteral("samsung ") + what);
    // An id that no panel has gets no answer either, not even 'N', though the note is still
    // written.
    if (all || reached == 0)
        return std::nullopt;
    return known ? samsungAnswer(id, 'A', command, value) : samsungAnswer(id, 'N', command, 0x01);
}

// --- NEC -----------------------------------------------------------------------------------

bool isNecFrame(const QByteArray& f) {
    if (f.size() < 12 || frameByte(f, 0) != 0x01 || f[1] != '0' || f[3] != '0' || f[7] != '\x02')
        return false;
    const std::optional<int> length = hexField(f.mid(5, 2));
    // With length 0A the message has 8 characters, ETX is at index 16 and the frame is 7 + 10 + 2
    // = 19 bytes. The size is compared before ETX is looked up, which keeps that index inside the
    // frame.
    return length && f.size() == 7 + *length + 2 && f[f.size() - 1] == '\r' &&
           f[7 + *length - 1] == '\x03';
}

std::optional<QByteArray> handleNec(PanelWall& wall, const QByteArray& f, QString* note) {
    if (check::xor8(f, 1, f.size() - 3) != frameByte(f, f.size() - 2)) {
        if (note)
            *note = QStringLiteral("nec: bad check byte");
        return std::nullopt;
    }
    const int dest = frameByte(f, 2);
    const bool all = dest == kNecWall;
    // Id 1 is sent as 'A' (41 hex), so 'C' addresses panel 3.
    const int id = all ? 0 : dest - 0x40;
    const char type = f[4];
    // Drops the eight bytes through STX and the three after the message (ETX, BCC, CR); a 19-byte
    // frame leaves 8.
    const QByteArray message = f.mid(8, f.size() - 11);
    std::optional<QByteArray> reply;
    char replyType = 0;
    QString what;
    const int reached = wall.forPanels(id, all, [&](PanelCell& c) {
        if (type == 'A' && message.startsWith("C203D6") && message.size() == 10) {
            // Digits that do not parse count as mode 0 and so switch off. The reply gives 0004 for
            // off, whichever off mode was sent.
            const int mode = hexField(message.mid(6)).value_or(0);
            c.power = mode == 1;
            what = c.power ? QStringLiteral("power on") : QStringLiteral("power off");
            replyType = 'B';
            reply = "00C203D6" + hex4(c.power ? 1 : 4);
        } else if (type == 'A' && message == "01D6") {
            what = QStringLiteral("power read");
            replyType = 'B';
            reply = "0200D6000004" + hex4(c.power ? 1 : 4);
        } else if ((type == 'E' && message.size() == 8) || (type == 'C' && message.size() == 4)) {
            const std::optional<int> op = hexField(message.left(4));
            const std::optional<int> value =
                type == 'E' ? hexField(message.mid(4)) : std::optional<int>(0);
            // A 'C' message got the value 0 above, so for it only an unreadable op code ends up
            // here. Returning leaves reply empty: the sender hears nothing and the note tells why.
            if (!op || !value) {
                what = QStringLiteral("parameter not read");
                return;
            }
            if (type == 'E') {
                if (*op == kNecInput)
                    c.source = *value;
                else if (*op == kNecVolume)
                    c.volume = *value;
                else
                    c.settings[*op] = *value;
            }
            // Read after the write, so 'F' reports what the panel kept and 'D' the unchanged
            // value.
            const int now = necValue(c, *op);
            what = *op == kNecInput    ? QStringLiteral("input %1").arg(hex2(now))
                   : *op == kNecVolume ? QStringLiteral("volume %1").arg(now)
                                       : QStringLiteral("op %1 = %2").arg(hex4(*op)).arg(now);
            if (type == 'C')
                what += QStringLiteral(" read");
            replyType = type == 'E' ? 'F' : 'D';
            reply = necParameterReply(*op, now);
        } else {
            what = QStringLiteral("message %1 not known").arg(QString::fromLatin1(message));
        }
    });
    if (note)
        *note = panelNote(id, all, reached, QStringLiteral("nec ") + what);
    // reply is also empty for an unknown message; unlike Samsung, this family has no refusal to
    // send.
    if (all || reached == 0 || !reply)
        return std::nullopt;
    return necAnswer(dest, replyType, *reply);
}

// --- WP ------------------------------------------------------------------------------------

bool isWpKeyFrame(const QByteArray& f) {
    // EE and the closing A8 keep these apart from ChangRui frames, which also start with D5 and
    // have six bytes but end in AA. Byte 4 is not examined.
    return f.size() == 6 && frameByte(f, 0) == 0xD5 && frameByte(f, 1) == 0xEE && frameByte(f, 5) == 0xA8;
}

void handleWpKey(PanelWall& wall, const QByteArray& f, QString* note) {
    const int id = frameByte(f, 2);
    const int key = frameByte(f, 3);
    const bool all = id == 0xFF;
    QString what;
    const int reached = wall.forPanels(id, all, [&](PanelCell& c) {
        if (key == 0x10) {
            // Each panel flips its own state, so a whole-wall key on a partly lit wall swaps the
            // lit and dark panels instead of making them equal.
            c.power = !c.power;  // one key switches on and off
            what = c.power ? QStringLiteral("power on") : QStringLiteral("power off");
        } else if (key == 0x4E) {
            ++c.autoAdjusts;
            what = QStringLiteral("auto adjust");
        } else if (key == 0x51) {
            ++c.autoColours;
            what = QStringLiteral("auto colour");
        } else if (key >= 0x20 && key <= 0x25) {
            // The key code itself is kept as the source: key 22 hex becomes source 22 hex, not 2.
            c.source = key;
            what = QStringLiteral("source %1").arg(hex2(key));
        } else {
            what = QStringLiteral("key %1 ignored").arg(hex2(key));
        }
    });
    if (note)
        *note = panelNote(id, all, reached, QStringLiteral("wp ") + what);
}

bool isWp2Frame(const QByteArray& f) {
    return f.size() == 8 && frameByte(f, 0) == 0xB2 && frameByte(f, 1) == 0 && frameByte(f, 2) == 0;
}

void handleWp2(PanelWall& wall, const QByteArray& f, QString* note) {
    if (check::xor8(f, 1, 6) != frameByte(f, 7)) {
        if (note)
            *note = QStringLiteral("wp2: bad check byte");
        return;
    }
    const int command = frameByte(f, 3);
    const int first = frameByte(f, 4);
    const int last = frameByte(f, 5);
    const int value = frameByte(f, 6);
    // This only changes the wording of the note; the loop below visits panels by id in either
    // case.
    const bool all = first == 0x01 && last == 0xFF;
    QString what;
    int reached = 0;
    // The panel count caps the range, so 01..FF on a 2 by 2 wall visits ids 1 to 4. When the first
    // id is above the last or above the count, nothing runs and reached stays 0.
    for (int id = first; id <= last && id <= wall.rows() * wall.cols(); ++id) {
        reached += wall.forPanels(id, false, [&](PanelCell& c) {
            if (command == 0x29) {
                c.power = value == 0x00;
                what = c.power ? QStringLiteral("power on") : QStringLiteral("power off");
            } else if (command == 0x3A) {
                // Noted only; no cell changes until the power command itself arrives.
                what = QStringLiteral("wall power state %1").arg(hex2(value));
            } else if (command == 0x30) {
                c.source = value;
                what = QStringLiteral("source %1").arg(hex2(value));
            } else {
                what = QStringLiteral("command %1 ignored").arg(hex2(command));
            }
        });
    }
    if (note)
        *note = panelNote(first, all, reached, QStringLiteral("wp2 ") + what);
}

bool isChangRuiFrame(const QByteArray& f) {
    return f.size() == 6 && frameByte(f, 0) == 0xD5 && frameByte(f, 5) == 0xAA;
}

void handleChangRui(PanelWall& wall, const QByteArray& f, QString* note) {
    const int a = frameByte(f, 1);
    const int b = frameByte(f, 2);
    const int command = frameByte(f, 3);
    const int value = frameByte(f, 4);
    // Used for the note alone: 11 FF already decodes to rows and columns 1 to 15.
    const bool all = a == 0x11 && b == 0xFF;
    // The high half of each byte is a column and the low half a row: 12 and 34 hex select columns
    // 1 to 3 of rows 2 to 4.
    const int left = a >> 4, top = a & 0x0F, right = b >> 4, bottom = b & 0x0F;
    QString what;
    int reached = 0;
    if (command == 0xA0 || command == 0xA1) {
        if (command == 0xA0) {
            wall.saveScene(value);
            what = QStringLiteral("scene %1 saved").arg(value);
        } else {
            what = wall.loadScene(value) ? QStringLiteral("scene %1 loaded").arg(value)
                                         : QStringLiteral("scene %1 not saved").arg(value);
        }
        // Scenes ignore the rectangle. The full count is set even when the scene was not saved, so
        // the note says that instead of "no panel".
        reached = wall.rows() * wall.cols();
    } else {
        reached = wall.forPanelsIn(top, left, bottom, right, [&](PanelCell& c) {
            if (command == 0x10) {
                c.power = value == 0x01;
                what = c.power ? QStringLiteral("power on") : QStringLiteral("power off");
            } else if (command == 0x20) {
                c.source = value;
                what = QStringLiteral("source %1").arg(hex2(value));
            } else {
                what = QStringLiteral("command %1 ignored").arg(hex2(command));
            }
        });
    }
    if (note) {
        const QString cells = all ? QStringLiteral("all")
                                  : QStringLiteral("%1,%2-%3,%4").arg(top).arg(left).arg(bottom).arg(
                                        right);
        *note = reached == 0 ? QStringLiteral("no panel %1").arg(cells)
                             : QStringLiteral("panels %1: changrui %2").arg(cells, what);
    }
}

// --- Lumens --------------------------------------------------------------------------------

bool isLumensLine(const QByteArray& line) {
    // Requiring two numbers guarantees handleLumens an address and a check number; it takes the
    // last number without testing for an empty list.
    static const QRegularExpression shape(QStringLiteral("^[YJ]( -?\\d+){2,}\\r?$"));
    return shape.match(QString::fromLatin1(line)).hasMatch();
}

void handleLumens(PanelWall& wall, const QByteArray& line, QString* note) {
    const std::optional<QList<qint64>> numbers = lumensNumbers(line);
    // A negative check number marks a display-control line: displays from 0, no CR, and a
    // check number that leaves the value out.
    const bool displayLine =
        numbers && line.startsWith('Y') && numbers->size() == 6 && numbers->last() < 0;
    qint64 sum = 0;
    for (qsizetype i = 0; numbers && i + 1 < numbers->size(); ++i)
        if (!displayLine || i != 4)
            sum += numbers->at(i);
    // In C++ the remainder keeps the sign, so adding 65536 brings it into 0..65535. Power on for
    // panel 1 sums to 1 + 3 * 43690 = 131071, already 65535 modulo 65536, so its check number is
    // 0. A display line must also carry the exact number: for display 0, -65641 would satisfy the
    // modulus, but only -105 is accepted.
    if (!numbers || (((sum + numbers->last()) % 65536) + 65536) % 65536 != 65535 ||
        (displayLine && (numbers->at(1) != 2 || numbers->at(2) != 2 || numbers->at(3) != 100 ||
                         numbers->last() != lumensDisplayCheck(numbers->at(0))))) {
        if (note)
            *note = QStringLiteral("lumens: bad check number");
        return;
    }
    QList<qint64> n = *numbers;
    // Must follow the check, which is computed from the display number as sent.
    if (displayLine)
        n[0] += 1;  // display k is panel k + 1
    const qsizetype values = n.size() - 1;  // without the check number
    QString what;
    int reached = 0;
    if (line.startsWith('J')) {
        // The CU003 engines take whole-wall power only.
        const bool power = values == 5 && n[0] == 99 && n[1] == 9999;
        reached = wall.forPanels(0, true, [&](PanelCell& c) {
            // n[2] alone decides. With another value there the cells stay as they are and the note
            // shows their present power.
            if (power && n[2] == kLumensOn)
                c.power = true;
            else if (power && n[2] == kLumensOff)
                c.power = false;
            what = !power ? QStringLiteral("line ignored")
                          : c.power ? QStringLiteral("power on") : QStringLiteral("power off");
        });
        if (note)
            *note = panelNote(0, true, reached, QStringLiteral("lumens ") + what);
        return;
    }
    const int id = values > 0 ? int(n[0]) : -1;
    const bool all = id == kLumensWall;
    reached = wall.forPanels(id, all, [&](PanelCell& c) {
        if (values == 5 && n[1] == 0 && n[2] == kLumensOn && n[3] == kLumensOn &&
            n[4] == kLumensOn) {
            c.power = true;
            what = QStringLiteral("power on");
        } else if (values == 5 && n[1] == 0 && n[2] == kLumensOff && n[3] == kLumensOff &&
                   n[4] == kLumensOff) {
            c.power = false;
            what = QStringLiteral("power off");
        } else if (values == 5 && n[1] == 2 && n[2] == 2 && (n[3] == 100 || n[3] == 28)) {
            // Tested ahead of the general setting case, which would also match and file the input
            // in settings under 100 or 28. Display-control lines end up here too.
            c.source = int(n[4]);
            what = QStringLiteral("input %1").arg(c.source);
        } else if (values == 5 && n[1] == 2) {
            // B alone is the key. NEC op codes use the same map, so "2 1 16 5" is what a NEC read
            // of op 0010 then returns.
            c.settings[int(n[3])] = int(n[4]);
            what = QStringLiteral("setting %1 = %2").arg(n[3]).arg(n[4]);
        } else {
            what = QStringLiteral("line ignored");
        }
    });
    if (note)
        *note = panelNote(id, all, reached, QStringLiteral("lumens ") + what);
}

// --- Streams -------------------------------------------------------------------------------

int displayFrameLength(const QByteArray& b) {
    if (b.isEmpty())
        return -1;
    switch (frameByte(b, 0)) {
        case 'Y':
            // Engine lines start with 'Y' too; they come out as -1 once their check number shows
            // they are not display-control lines.
            return lumensDisplayLineLength(b);
        case 0xAA:
            // LEN is the fourth byte, so a Hisense frame is also reported as incomplete until four
            // bytes are there.
            if (b.size() < 4)
                return 0;
            if (frameByte(b, 1) == 0xBB)
                return -1;  // Hisense
            return b.size() < 5 + frameByte(b, 3) ? 0 : 5 + frameByte(b, 3);
        case 0x01: {
            // The two length digits are bytes 5 and 6, so the total cannot be known before seven
            // bytes have arrived.
            if (b.size() < 7)
                return 0;
            const std::optional<int> length = hexField(b.mid(5, 2));
            if (!length)
                return 1;  // not a frame: let the stream move on by one byte
            return b.size() < 7 + *length + 2 ? 0 : 7 + *length + 2;
        }
        case 0xD5:
            // WP key and ChangRui frames share this start and length; their last byte, tested by
            // the is... functions, separates them.
            return b.size() < 6 ? 0 : 6;
        case 0xB2:
            return b.size() < 8 ? 0 : 8;
        default:
            return -1;
    }
}

}  // namespace vx::emu
