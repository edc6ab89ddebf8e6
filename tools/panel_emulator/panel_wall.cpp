/*
 * Keeps the state of a grid of panels and changes it as frames ask. handle() picks an interpreter
 * by the frame's shape, lets it update the cells, and then applies the fault switches to the
 * answer; splitStream() is the step before it for byte streams. The cells lie row by row, so panel
 * id n is element n - 1, and their number is fixed at construction, which scenes and the pointers
 * from addressed() rely on. describe() and restore() share one text format and must change
 * together.
 */
#include "panel_emulator/panel_wall.h"

#include "foundation/commands/check_bytes.h"
#include "panel_emulator/display_families.h"
#include "panel_emulator/panel_families.h"

#include <QRegularExpression>

#include <algorithm>

namespace vx::emu {
QString panelNote(int id, bool wholeWall, int reached, const QString& what) {
    if (reached == 0)
        return QStringLiteral("no panel %1").arg(id);
    return QStringLiteral("panel %1: %2")
        .arg(wholeWall ? QStringLiteral("all") : QString::number(id), what);
}

PanelWall::PanelWall(int rows, int cols)
    : rows_(std::clamp(rows, 1, 64)), cols_(std::clamp(cols, 1, 64)) {
    cells_.resize(static_cast<size_t>(rows_ * cols_));
}

std::vector<PanelCell*> PanelWall::addressed(int id) {
    std::vector<PanelCell*> out;
    if (id == 0 || id == 0xFF) {
        for (PanelCell& c : cells_)
            out.push_back(&c);
    } else if (id >= 1 && id <= rows_ * cols_) {
        out.push_back(&cells_[static_cast<size_t>(id - 1)]);
    }
    return out;
}

// No id has a special meaning here: the caller decides on wholeWall. Without it the result is 0 or
// 1, as ids are unique. The frame is counted before apply runs, so a command that apply ignores
// still counts.
int PanelWall::forPanels(int id, bool wholeWall, const std::function<void(PanelCell&)>& apply) {
    int reached = 0;
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            if (wholeWall || idOf(r, c) == id) {
                PanelCell& cell = this->cell(r, c);
                ++cell.frames;
                apply(cell);
                ++reached;
            }
    return reached;
}

int PanelWall::forPanelsIn(int top, int left, int bottom, int right,
                           const std::function<void(PanelCell&)>& apply) {
    int reached = 0;
    // On a 2x2 wall rows 0..5 and columns 2..9 shrink to rows 1..2 and column 2, so two panels are
    // reached; a range wholly outside, or with its ends swapped, reaches none.
    for (int r = std::max(1, top); r <= std::min(rows_, bottom); ++r)
        for (int c = std::max(1, left); c <= std::min(cols_, right); ++c) {
            PanelCell& cell = this->cell(r, c);
            ++cell.frames;
            apply(cell);
            ++reached;
        }
    return reached;
}

void PanelWall::saveScene(int n) {
    scenes_[n] = cells_;
}

bool PanelWall::loadScene(int n) {
    const auto scene = scenes_.find(n);
    if (scene == scenes_.end())
        return false;
    // A scene holds whole cells, but only power, input and tiling come back; lamp, volume,
    // settings and the adjustment counters keep their present values. Index i is valid in both
    // lists because the wall does not change size.
    for (size_t i = 0; i < cells_.size(); ++i) {
        const PanelCell& kept = scene->second[i];
        PanelCell& c = cells_[i];
        c.power = kept.power;
        c.source = kept.source;
        c.tileW = kept.tileW;
        c.tileH = kept.tileH;
        c.tileX = kept.tileX;
        c.tileY = kept.tileY;
        ++c.frames;
    }
    return true;
}

std::optional<QByteArray> PanelWall::handle(const QByteArray& frame, QString* note) {
    ++frameCount_;
    // With dropEvery 3, frames 3, 6 and 9 are lost before any panel sees them. The count runs over
    // all frames given to this wall, unknown ones included.
    if (faults_.dropEvery > 0 && frameCount_ % faults_.dropEvery == 0) {
        if (note)
            *note = QStringLiteral("dropped (fault)");
        return std::nullopt;
    }
    std::optional<QByteArray> answer;
    qsizetype checkFromEnd = 0;  // where the answer carries its check byte, from its end
    // The first matching shape wins, so order counts. The status test near the end is loose,
    // taking eight or more bytes from 02 to 03, and plain text is tried when nothing else fits.
    if (frame.size() == 11 && frameByte(frame, 0) == 0xEC && frameByte(frame, 1) == 0xB1)
        answer = handleMaker(frame, note);
    else if (isHisenseFrame(frame))
        handleHisense(*this, frame, note);
    else if (isSamsungFrame(frame)) {
        answer = handleSamsung(*this, frame, note);
        checkFromEnd = 1;
    } else if (isNecFrame(frame)) {
        answer = handleNec(*this, frame, note);
        // One more byte follows the check byte in these answers, so it is the second from the end;
        // in the branch above it is the last.
        checkFromEnd = 2;
    } else if (isWpKeyFrame(frame))
        handleWpKey(*this, frame, note);
    else if (isChangRuiFrame(frame))
        handleChangRui(*this, frame, note);
    else if (isWp2Frame(frame))
        handleWp2(*this, frame, note);
    else if (isKonzeLine(frame))
        handleKonze(*this, frame, note);
    else if (isLumensLine(frame))
        handleLumens(*this, frame, note);
    else if (frame.size() >= 8 && frameByte(frame, 0) == 0x02 && frameByte(frame, frame.size() - 1) == 0x03)
        answer = handleStatus(frame, note);
    else {
        const QString text = QString::fromLatin1(frame).trimmed().toUpper();
        if (text == QLatin1String("WALL ON") || text == QLatin1String("WALL OFF")) {
            const bool on = text.endsWith(QLatin1String("ON"));
            for (PanelCell& c : cells_) {
                c.power = on;
                ++c.frames;
            }
            if (note)
                *note = QStringLiteral("custom: wall %1").arg(on ? "on" : "off");
        } else if (note) {
            *note = QStringLiteral("unknown frame");
        }
    }
    // Silence is applied after the interpreters, so the cells have changed and the note is filled
    // in; only the answer is withheld.
    if (faults_.silent)
        return std::nullopt;
    if (answer && faults_.errorReplies)
        return QByteArray("ERR");
    // XOR with a non-zero value always changes the byte, so the check cannot come out right by
    // chance. Status answers leave checkFromEnd at 0 and pass unchanged.
    if (answer && faults_.badCheckReplies && checkFromEnd > 0 && answer->size() >= checkFromEnd)
        (*answer)[answer->size() - checkFromEnd] ^= char(0x5A);
    return answer;
}

std::optional<QByteArray> PanelWall::handleMaker(const QByteArray& f, QString* note) {
    // EC B1 03 01 00 01 00 00 00 00 B6 switches panel 3 on: bytes 1 to 9 add up to B1 + 03 + 01 +
    // 01 = B6.
    if (check::sum8(f, 1, 9) != frameByte(f, 10)) {
        if (note)
            *note = QStringLiteral("bad check byte");
        return std::nullopt;
    }
    const int id = frameByte(f, 2);
    const int cmd = frameByte(f, 3);
    const auto cells = addressed(id);
    if (cells.empty()) {
        if (note)
            *note = QStringLiteral("no panel %1").arg(id);
        return std::nullopt;
    }
    QString what;
    for (PanelCell* c : cells) {
        ++c->frames;
        switch (cmd) {
            case 0x01:
                c->power = frameByte(f, 5) == 0x01;
                what = c->power ? QStringLiteral("power on") : QStringLiteral("power off");
                break;
            case 0x03:
                c->source = frameByte(f, 5);
                what = QStringLiteral("source %1").arg(c->source, 2, 16, QLatin1Char('0'));
                break;
            case 0x04:
                // Byte 5 selects the tiling step: 02 stores size and position from bytes 6 to 9 as
                // sent, 01 with 00 in byte 6 returns to one picture, and other values leave the
                // tile fields alone.
                if (frameByte(f, 5) == 0x02) {
                    c->tileW = frameByte(f, 6);
                    c->tileH = frameByte(f, 7);
                    c->tileX = frameByte(f, 8);
                    c->tileY = frameByte(f, 9);
                    what = QStringLiteral("tile %1x%2@%3,%4")
                               .arg(c->tileW)
                               .arg(c->tileH)
                               .arg(c->tileX)
                               .arg(c->tileY);
                } else if (frameByte(f, 5) == 0x01 && frameByte(f, 6) == 0x00) {
                    c->tileW = c->tileH = c->tileX = c->tileY = 1;
                    what = QStringLiteral("single picture");
                } else {
                    what = QStringLiteral("tiling applied");
                }
                break;
            case 0x05:
                ++c->autoAdjusts;
                what = QStringLiteral("auto adjust");
                break;
            default:
                what = QStringLiteral("command %1 ignored").arg(cmd);
        }
    }
    if (note)
        *note = QStringLiteral("panel %1: %2")
                    .arg(id == 0 ? QStringLiteral("all") : QString::number(id), what);
    return std::nullopt;  // the boards do not answer commands
}

std::optional<QByteArray> PanelWall::handleStatus(const QByteArray& f, QString* note) {
    const int id = frameByte(f, 1);
    const int kind = frameByte(f, 2);
    if (id < 1 || id > rows_ * cols_ || (kind != 0x51 && kind != 0x53)) {
        if (note)
            *note = QStringLiteral("status query for no panel");
        return std::nullopt;
    }
    const PanelCell& c = cells_[static_cast<size_t>(id - 1)];
    QByteArray answer;
    answer.append('\x02');
    answer.append(static_cast<char>(id));
    answer.append(static_cast<char>(kind));
    // For panel 3, switched on, with source 40 and lamp 0, the answer is 02 03 51 01 40 00 03.
    if (kind == 0x51) {
        answer.append(static_cast<char>(c.power ? 1 : 0));
        answer.append(static_cast<char>(c.source));
        answer.append(static_cast<char>(c.lamp));
    } else {
        // Each counter has one byte, so it stops at 255; without the cap 256 would read as 0.
        answer.append(static_cast<char>(std::min(c.frames, 255)));
        answer.append(static_cast<char>(std::min(c.autoAdjusts, 255)));
    }
    answer.append('\x03');
    if (note)
        *note = QStringLiteral("panel %1: %2 read").arg(id).arg(kind == 0x51 ? "state" : "log");
    return answer;
}

std::vector<QByteArray> PanelWall::splitStream(QByteArray& buffer) {
    std::vector<QByteArray> out;
    // Bounded by the buffer: every turn removes at least one byte.
    while (!buffer.isEmpty()) {
        const quint8 first = static_cast<quint8>(buffer[0]);
        const int display = displayFrameLength(buffer);
        // 0 means a display frame that is not complete yet, so its bytes stay for the next call; a
        // negative length means the start is not one of those and the tests below decide.
        if (display == 0)
            break;
        if (display > 0) {
            out.push_back(buffer.left(display));
            buffer.remove(0, display);
        } else if (first == 0xEC) {
            if (buffer.size() < 11)
                break;
            out.push_back(buffer.left(11));
            buffer.remove(0, 11);
        } else if (first == 0xAA) {
            if (buffer.size() < 12)
                break;
            out.push_back(buffer.left(12));
            buffer.remove(0, 12);
        } else if (first == 0x02) {
            // The search starts at byte 7 because earlier bytes may be 03 themselves, as the id is
            // in a query for panel 3. This also gives the eight bytes handle() asks for.
            const qsizetype end = buffer.indexOf('\x03', 7);
            if (end < 0) {
                if (buffer.size() > 64)
                    buffer.remove(0, 1);  // no terminator in sight: resynchronise
                break;
            }
            out.push_back(buffer.left(end + 1));
            buffer.remove(0, end + 1);
        } else {
            // Text lines end with CR, LF or both.
            qsizetype end = -1;
            for (qsizetype i = 0; i < buffer.size() && end < 0; ++i)
                if (buffer[i] == '\r' || buffer[i] == '\n')
                    end = i;
            if (end < 0) {
                if (buffer.size() > 256)
                    buffer.clear();
                break;
            }
            // WALL ON followed by CR LF gives one frame at the CR; the LF is then an empty line at
            // position 0 and is removed without a frame.
            if (end > 0)
                out.push_back(buffer.left(end));
            buffer.remove(0, end + 1);
        }
    }
    return out;
}

QStringList PanelWall::describe() const {
    QStringList lines;
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c) {
            const PanelCell& p = cell(r, c);
            lines << QStringLiteral("%1.%2 power=%3 lamp=%4 source=%5 tile=%6x%7@%8,%9")
                             .arg(r)
                             .arg(c)
                             .arg(p.power ? 1 : 0)
                             .arg(p.lamp)
                             .arg(p.source, 2, 16, QLatin1Char('0'))
                             .arg(p.tileW)
                             .arg(p.tileH)
                             .arg(p.tileX)
                             .arg(p.tileY) +
                         QStringLiteral(" volume=%1").arg(p.volume);
        }
    return lines;
}

int PanelWall::restore(const QStringList& lines) {
    static const QRegularExpression line(
        QStringLiteral(R"(^(\d+)\.(\d+) power=([01]) lamp=(\d+) source=([0-9a-fA-F]{1,2}) )"
                       R"(tile=(\d+)x(\d+)@(\d+),(\d+)( volume=(\d+))?$)"));
    int restored = 0;
    for (const QString& text : lines) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        if (!m.hasMatch())
            continue;
        // toInt() gives 0 for a number too large for int, so such a row or column skips the line,
        // and such a tile value is clamped to 1.
        const int row = m.captured(1).toInt();
        const int col = m.captured(2).toInt();
        if (row < 1 || row > rows_ || col < 1 || col > cols_)
            continue;
        PanelCell& c = cell(row, col);
        c.power = m.captured(3) == QLatin1String("1");
        c.lamp = std::min(m.captured(4).toInt(), 255);
        c.source = m.captured(5).toInt(nullptr, 16);
        c.tileW = std::clamp(m.captured(6).toInt(), 1, 64);
        c.tileH = std::clamp(m.captured(7).toInt(), 1, 64);
        c.tileX = std::clamp(m.captured(8).toInt(), 1, 64);
        c.tileY = std::clamp(m.captured(9).toInt(), 1, 64);
        // A missing volume group converts to 0, so an older line sets the volume to 0 and does not
        // keep the present one.
        c.volume = std::clamp(m.captured(11).toInt(), 0, 255);  // older files have none
        ++restored;
    }
    return restored;
}

}  // namespace vx::emu
