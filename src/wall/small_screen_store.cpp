/*
 * Reads and writes the small-screen groups as INI sections. Loading bounds the row and column
 * counts, creates one screen per position, row by row, with defaults, and lays the file's value
 * over them before the group goes to the model. Resizing a group uses the same reader, so its
 * screens come from the file and not from the model: save first if changes made since the last
 * save have to survive.
 */
#include "wall/small_screen_store.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/ini/ini_file.h"
#include "wall/wall_colors.h"

#include <algorithm>

namespace vx {
namespace {

// Ties the list in smallScrValue to the indexes 0 to 12 in applySmallScrValue; a new field has to
// change all three.
constexpr int kFieldCount = 13;

// A negative count becomes 0 and 65 becomes 64, so a group holds at most 64 * 64 = 4096 screens.
int boundedLines(int value) {
    return std::clamp(value, 0, kMaxSmallScrLines);
}

SmallScrList readScreens(int group, int rowCount, int colCount, const IniFile& ini) {
    SmallScrList screens;
    const QString section = smallScrSection(group);
    for (int row = 0; row < rowCount; ++row) {
        for (int col = 0; col < colCount; ++col) {
            auto s = std::make_unique<SmallScr>();
            s->row = row;
            s->col = col;
            s->scrGroup = static_cast<std::uint8_t>(group);
            // The values from here to the colours remain when the file's value has fewer than 13
            // fields, because applySmallScrValue then returns without touching the screen.
            s->scrType = 1;
            s->freeRect = kNullRect;
            s->chlColor = colors::clDefault;
            s->titleColor = colors::clDefault;
            s->backColor = colors::clDefault;
            applySmallScrValue(*s, ini.readString(section, s->getName()));
            screens.push_back(std::move(s));
        }
    }
    return screens;
}

}  // namespace

QString smallScrSection(int group) {
    // Checked before the prefix table is indexed, so an invalid group cannot read outside it.
    if (!isValidSmallScrGroup(group))
        return {};
    return QStringLiteral("SmallScr.") + QString::fromLatin1(smallScrGroupPrefixes[group]);
}

QString smallScrValue(const SmallScr& s) {
    // The order is the file format: fields have no names and are read back by position.
    const QStringList fields{
        s.title,
        colorToString(s.chlColor),
        colorToString(s.titleColor),
        colorToString(s.backColor),
        QString::number(s.scrType),
        QString::number(s.outPort),
        QString::number(s.freeRect.left),
        QString::number(s.freeRect.top),
        QString::number(s.freeRect.right),
        QString::number(s.freeRect.bottom),
        QString::number(s.inputNo),
        QString::number(s.subNo),
        s.note,
    };
    return joinCommaText(fields);
}

void applySmallScrValue(SmallScr& s, const QString& value) {
    const QStringList f = splitCommaText(value);
    // All or nothing: a short value sets no field at all, while fields after the thirteenth are
    // ignored.
    if (f.size() < kFieldCount)
        return;
    s.title = f[0];
    s.chlColor = strToColorDef(f[1]);
    s.titleColor = strToColorDef(f[2]);
    s.backColor = strToColorDef(f[3]);
    // Text that is not a number gives 0 here, not the default 1 that readScreens sets, and the
    // cast keeps the low byte, so 257 becomes 1.
    s.scrType = static_cast<std::uint8_t>(strToIntDef(f[4], 0));
    s.outPort = strToIntDef(f[5], 0);
    s.freeRect = Rect(strToIntDef(f[6], 0), strToIntDef(f[7], 0), strToIntDef(f[8], 0),
                      strToIntDef(f[9], 0));
    s.inputNo = strToIntDef(f[10], 0);
    s.subNo = strToIntDef(f[11], 0);
    s.note = f[12];
}

void loadSmallScrs(WallModel& model, const IniFile& ini) {
    for (int group = 0; group < kSmallScrGroupCount; ++group) {
        const QString section = smallScrSection(group);
        // The group is filled completely before the model takes ownership of it, so the model does
        // not hold a half-read group.
        auto g = std::make_unique<SmallScrGroup>();
        g->active = ini.readBool(section, QStringLiteral("Active"), false);
        g->useConn = ini.readBool(section, QStringLiteral("UseConn"), false);
        g->cellWidth = ini.readInteger(section, QStringLiteral("CellWidth"), 1024);
        g->cellHeight = ini.readInteger(section, QStringLiteral("CellHeight"), 768);
        g->dispRate = ini.readFloat(section, QStringLiteral("DispRate"), 1.0);
        g->rowCount = boundedLines(ini.readInteger(section, QStringLiteral("RowCount"), 0));
        g->colCount = boundedLines(ini.readInteger(section, QStringLiteral("ColCount"), 0));
        g->items = readScreens(group, g->rowCount, g->colCount, ini);
        model.replaceSmallScrGroup(group, std::move(g));
    }
}

void saveSmallScrs(const WallModel& model, IniFile& ini) {
    for (int group = 0; group < kSmallScrGroupCount; ++group) {
        const QString section = smallScrSection(group);
        const SmallScrGroup& g = *model.getSmallScrGroup(group);
        ini.writeBool(section, QStringLiteral("Active"), g.active);
        ini.writeBool(section, QStringLiteral("UseConn"), g.useConn);
        ini.writeInteger(section, QStringLiteral("CellWidth"), g.cellWidth);
        ini.writeInteger(section, QStringLiteral("CellHeight"), g.cellHeight);
        ini.writeFloat(section, QStringLiteral("DispRate"), g.dispRate);
        ini.writeInteger(section, QStringLiteral("RowCount"), g.rowCount);
        ini.writeInteger(section, QStringLiteral("ColCount"), g.colCount);
        for (const auto& s : g.items)
            ini.writeString(section, s->getName(), smallScrValue(*s));
    }
}

void resizeSmallScrGroup(WallModel& model, int group, int rowCount, int colCount,
                         const IniFile& ini) {
    SmallScrGroup* g = model.getSmallScrGroup(group);
    if (!g)
        return;
    // The bounded counts are both stored and passed to the reader, which keeps the number of
    // screens equal to rowCount * colCount.
    g->rowCount = boundedLines(rowCount);
    g->colCount = boundedLines(colCount);
    model.replaceSmallScrs(group, readScreens(group, g->rowCount, g->colCount, ini));
}

}  // namespace vx
