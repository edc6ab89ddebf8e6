/*
 * Turns three kinds of panel command into changes of the wall's cells: a binary frame with a check
 * byte, a text line and an HTTP action. The two shape tests must come first, since the frame and
 * line handlers read fixed positions without checking lengths again. The handlers work through
 * PanelWall::forPanels and leave a note for the log; only the HTTP action yields an answer.
 */
#include "panel_emulator/panel_families.h"

#include "foundation/commands/check_bytes.h"

#include <QRegularExpression>

namespace vx::emu {
// The check byte is left out of this test, so a damaged frame is still claimed here and noted as
// such by handleHisense() instead of being tried as another make.
bool isHisenseFrame(const QByteArray& f) {
    return f.size() == 12 && frameByte(f, 0) == 0xAA && frameByte(f, 1) == 0xBB && frameByte(f, 2) == 0x02;
}

void handleHisense(PanelWall& wall, const QByteArray& f, QString* note) {
    // For AA BB 02 03 15 AA 00 00 55 55 55 the sum of bytes 2 to 10 is 1C3, so the check byte is
    // C3.
    if (check::sum8(f, 2, 10) != frameByte(f, 11)) {
        if (note)
            *note = QStringLiteral("hisense: bad check byte");
        return;
    }
    const int id = frameByte(f, 3);
    const int cmd = frameByte(f, 4);
    const int value = frameByte(f, 5);
    QString what;
    const int reached = wall.forPanels(id, id == 0, [&](PanelCell& c) {
        switch (cmd) {
            case 0x15:
                c.power = value == 0xAA;
                what = c.power ? QStringLiteral("power on") : QStringLiteral("power off");
                break;
            case 0x01:
                ++c.autoAdjusts;
                what = QStringLiteral("auto adjust");
                break;
            case 0x08:
                c.source = value;
                what = QStringLiteral("source %1").arg(value, 2, 16, QLatin1Char('0'));
                break;
            case 0x0A: {
                // Byte 7 numbers the cells row by row from 1. Width 3 and cell 5 give x = 4 % 3 +
                // 1 = 2 and y = 4 / 3 + 1 = 2. Raising the width to at least 1 avoids dividing by
                // zero.
                const int w = std::max(1, value);
                const int n = std::max(1, static_cast<int>(frameByte(f, 7)));
                c.tileW = w;
                c.tileH = std::max(1, static_cast<int>(frameByte(f, 6)));
                c.tileX = (n - 1) % w + 1;
                c.tileY = (n - 1) / w + 1;
                what = QStringLiteral("tile %1x%2@%3,%4")
                           .arg(c.tileW)
                           .arg(c.tileH)
                           .arg(c.tileX)
                           .arg(c.tileY);
                break;
            }
            default:
                what = QStringLiteral("command %1 ignored").arg(cmd);
        }
    });
    if (note)
        *note = panelNote(id, id == 0, reached, QStringLiteral("hisense ") + what);
}

bool isKonzeLine(const QByteArray& line) {
    static const QRegularExpression shape(QStringLiteral("^(POWR|ASNC|INPS)\\d{6,7}\\r?$"));
    return shape.match(QString::fromLatin1(line)).hasMatch();
}

void handleKonze(PanelWall& wall, const QByteArray& raw, QString* note) {
    // The line end must go first, as the value is counted from the end. POWR030001 gives value
    // 0001 and id 03; with seven digits the id has three.
    const QByteArray line = raw.trimmed();
    const QByteArray word = line.left(4);
    const int value = line.right(4).toInt();
    const int id = line.mid(4, line.size() - 8).toInt();
    QString what;
    const int reached = wall.forPanels(id, id == 0, [&](PanelCell& c) {
        if (word == "POWR") {
            c.power = value == 1;
            what = c.power ? QStringLiteral("power on") : QStringLiteral("power off");
        } else if (word == "ASNC") {
            ++c.autoAdjusts;
            what = QStringLiteral("auto adjust");
        } else {
            c.source = value;
            what = QStringLiteral("input %1").arg(value);
        }
    });
    if (note)
        *note = panelNote(id, id == 0, reached, QStringLiteral("konze ") + what);
}

std::optional<QByteArray> handleBarcoAction(PanelWall& wall, const QByteArray& body,
                                            QString* note) {
    // White space around the body is dropped and runs inside shrink to one space, but the text
    // must otherwise match exactly: {action: {name:switchOn}} is refused.
    const QByteArray text = body.simplified();
    bool on = false;
    if (text == "{action:{name:switchOn}}")
        on = true;
    else if (text != "{action:{name:switchIdle}}") {
        if (note)
            *note = QStringLiteral("barco: unknown action %1").arg(QString::fromLatin1(text));
        return std::nullopt;
    }
    wall.forPanels(0, true, [on](PanelCell& c) { c.power = on; });
    if (note)
        *note = QStringLiteral("barco: wall %1").arg(on ? "on" : "idle");
    return QByteArray(on ? "{\"state\":\"on\"}" : "{\"state\":\"idle\"}");
}

}  // namespace vx::emu
