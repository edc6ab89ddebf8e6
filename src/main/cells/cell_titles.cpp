/*
 * Keeps the titles of each wall group as "key=title" lines, which title() and setTitle() search
 * and which are stored together as one comma text per group. load() and save() also carry the
 * screens' in-use flags between the ini file and the canvases, which hold those flags themselves.
 * cellLabel() stands apart from the store: it works out the text and look of one label from the
 * values handed to it.
 */
#include "main/cells/cell_titles.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "wall/wnd_mgr.h"

#include <functional>

namespace vx {

namespace {
const QString kCellTitleSection = QStringLiteral("CellTitle");
const QString kStayOnTop = QStringLiteral("CellTitleStayOnTop");
}  // namespace

QString cellTitleKey(int col, int row) {
    return QStringLiteral("%1_%2").arg(col).arg(row);
}

QString ledTitleKey(int index) {
    return QStringLiteral("LED%1").arg(index);
}

QString groupSuffix(int group) {
    return group == 0 ? QString() : QString::number(group);
}

QString CellTitles::title(int group, const QString& key) const {
    if (group < 0 || group >= kGroups)
        return {};
    // The equals sign belongs to the prefix, so that key "1_1" does not match the line "1_10=...".
    // Case is ignored, and the first match wins.
    const QString prefix = key + u'=';
    for (const QString& line : lines_[size_t(group)]) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return {};
}

void CellTitles::setTitle(int group, const QString& key, const QString& title) {
    if (group < 0 || group >= kGroups)
        return;
    QStringList& list = lines_[size_t(group)];
    const QString prefix = key + u'=';
    for (QString& line : list) {
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            // The line is replaced in place, so a key keeps its position; an empty title leaves
            // "key=" in the list.
            line = prefix + title;
            return;
        }
    }
    list.append(prefix + title);
}

void CellTitles::load(const EncryptIniFile& ini, const std::array<WndMgr*, kGroups>& canvases) {
    stayOnTop_ = ini.readBool(kCellTitleSection, kStayOnTop, false);
    for (int g = 0; g < kGroups; ++g) {
        const QString suffix = groupSuffix(g);
        // A screen without an entry counts as in use. Group 0 reads section "CellValid", group 2
        // reads "CellValid2".
        if (WndMgr* c = canvases[size_t(g)]) {
            for (int col = 0; col < c->colCount(); ++col) {
                for (int row = 0; row < c->rowCount(); ++row)
                    c->setScreenEnabled(col, row,
                                        ini.readBool(QStringLiteral("CellValid") + suffix,
                                                     cellTitleKey(col, row), true));
            }
            c->setCellTitleStayOnTop(stayOnTop_);
        }
        // Titles are loaded even for a group that has no canvas.
        lines_[size_t(g)] =
            splitCommaText(ini.readString(kCellTitleSection, QStringLiteral("Title") + suffix));
    }
}

void CellTitles::save(EncryptIniFile& ini, const std::array<WndMgr*, kGroups>& canvases) const {
    for (int g = 0; g < kGroups; ++g) {
        const QString suffix = groupSuffix(g);
        // A null canvas has no flags to give, so no flag is written for its group; its titles are
        // still saved.
        if (const WndMgr* c = canvases[size_t(g)]) {
            for (int col = 0; col < c->colCount(); ++col) {
                for (int row = 0; row < c->rowCount(); ++row)
                    ini.writeBool(QStringLiteral("CellValid") + suffix, cellTitleKey(col, row),
                                  c->isScreenEnabled(col, row));
            }
        }
        ini.writeString(kCellTitleSection, QStringLiteral("Title") + suffix,
                        joinCommaText(lines_[size_t(g)]));
    }
    ini.writeBool(kCellTitleSection, kStayOnTop, stayOnTop_);
}

CellLabel cellLabel(const CellLabelInput& in,
                    const std::function<QString(const QString&)>& modifyText) {
    CellLabel out;
    if (in.irregular) {
        out.id = QString::number(in.row + 1);
    } else {
        out.id = QString::number(in.screenId);
        // Rows count from 0: with 4 rows, row 3 and column 0 give "监视器1". Only this text passes
        // through modifyText.
        if (in.bottomMonitor && in.row + 1 == in.groupRows) {
            out.id = QStringLiteral("监视器%1").arg(in.col + 1);
            if (modifyText)
                out.id = modifyText(out.id);
        }
    }
    // Without this style both values stay unset, which leaves size and colour to the caller.
    if (in.styleCZ) {
        out.size = 22;
        out.fontColor = 0x808080;
    }
    // Comes last so that a title beats the monitor text as well; the size and colour set above
    // remain.
    if (!in.title.isEmpty())
        out.id = in.title;
    return out;
}

}  // namespace vx
