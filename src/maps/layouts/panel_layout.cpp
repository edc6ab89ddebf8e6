/*
 * Keeps the panel layouts in memory, converts them to INI text and back, and does the rectangle
 * arithmetic for grids and drawn panels. Construction loads the file through fromIniText, which
 * replaces the named list and the joint layout; save takes the opposite path through toIniText,
 * scrambles the text and writes the file whole. Changes made through the lookup functions stay in
 * memory until save is called. A layout name doubles as an INI section and key, so a new name has
 * to pass checkNewName first; findOrAdd does not check it.
 */
#include "maps/layouts/panel_layout.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/ini/scrambled_stream.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vx::maps {
namespace {

const QString kCustom = QStringLiteral("Custom");
const QString kJoint = QStringLiteral("Joint");

QString panelKey(int k) {
    return QStringLiteral("Panel") + QString::number(k);
}

// A missing or non-numeric field counts as 0, so "320,240" reads as width 320 and height 240 with
// top, left and order 0.
int fieldAt(const QStringList& fields, int index) {
    if (index >= fields.size())
        return 0;
    bool ok = false;
    const int v = fields[index].trimmed().toInt(&ok);
    return ok ? v : 0;
}

void readItems(const IniFile& ini, const QString& section, int count,
               std::vector<PanelLayoutItem>& out) {
    // Keys count from 1. An absent or empty one is skipped, so the layout can end up with fewer
    // items than the count says.
    for (int k = 1; k <= count; ++k) {
        const QString value = ini.readString(section, panelKey(k));
        if (value.isEmpty())
            continue;
        const QStringList f = value.split(u',');
        out.push_back({fieldAt(f, 0), fieldAt(f, 1), fieldAt(f, 2), fieldAt(f, 3), fieldAt(f, 4)});
    }
}

// The fields must keep the sequence readItems expects: a 320 by 240 panel at left 10, top 20 with
// order 3 becomes "320,240,20,10,3". Numbering runs without gaps, whatever gaps the text had when
// it was read.
void writeItems(IniFile& ini, const NamedLayout& layout) {
    int k = 1;
    for (const PanelLayoutItem& i : layout.items) {
        ini.writeString(layout.name, panelKey(k++),
                        QStringLiteral("%1,%2,%3,%4,%5")
                            .arg(i.width)
                            .arg(i.height)
                            .arg(i.top)
                            .arg(i.left)
                            .arg(i.order));
    }
}

// Panel counts beyond this are damage, not layouts (a grid has at most 64 panels).
constexpr int kMaxPanels = 1000;

}  // namespace

QString jointLayoutName() {
    return QStringLiteral("拼接模式");
}

QString PanelLayout::defaultFileName() {
    return appFile(QStringLiteral("WebGIS/PanelLayout.dat"));
}

PanelLayout::PanelLayout(QString fileName) : fileName_(std::move(fileName)) {
    joint_.name = jointLayoutName();
    load();
}

QStringList PanelLayout::names() const {
    QStringList out;
    for (const NamedLayout& l : named_)
        out << l.name;
    return out;
}

// The pointer leads into the vector, so it holds only until a layout is added or deleted.
NamedLayout* PanelLayout::findByName(const QString& name) {
    for (NamedLayout& l : named_) {
        if (l.name == name)
            return &l;
    }
    return nullptr;
}

NamedLayout& PanelLayout::findOrAdd(const QString& name) {
    if (NamedLayout* l = findByName(name))
        return *l;
    named_.push_back(NamedLayout{name, {}});
    return named_.back();
}

int PanelLayout::indexOfName(const QString& name) const {
    // The signed index lets the loop end below zero, also for an empty list.
    for (int i = int(named_.size()) - 1; i >= 0; --i) {
        if (named_[size_t(i)].name == name)
            return i;
    }
    return -1;
}

void PanelLayout::deleteByName(const QString& name) {
    const int i = indexOfName(name);
    if (i >= 0)
        named_.erase(named_.begin() + i);
}

// Only the test for emptiness trims; the other tests take the name as passed, so the caller trims
// it beforehand.
LayoutNameCheck PanelLayout::checkNewName(const QString& name) const {
    if (name.trimmed().isEmpty())
        return LayoutNameCheck::Empty;
    for (const QChar c : name) {
        if (c == u'=' || c == u'[' || c == u']' || c == u'\r' || c == u'\n' || c.category() == QChar::Other_Control)
            return LayoutNameCheck::BadCharacter;
    }
    if (name.startsWith(u';') || name.startsWith(u'#'))
        return LayoutNameCheck::BadCharacter;
    for (const QString& reserved : {kCustom, kJoint, jointLayoutName()}) {
        if (name.compare(reserved, Qt::CaseInsensitive) == 0)
            return LayoutNameCheck::Reserved;
    }
    // findByName compares exactly, but here "Hall" and "hall" count as the same name because they
    // would share one INI section.
    for (const NamedLayout& l : named_) {
        if (l.name.compare(name, Qt::CaseInsensitive) == 0)
            return LayoutNameCheck::Exists;
    }
    return LayoutNameCheck::Ok;
}

void PanelLayout::fromIniText(const QString& text) {
    IniFile ini;
    ini.setText(text);
    named_.clear();
    joint_.items.clear();
    joint_.name = jointLayoutName();
    // Lines of [Custom]: the name before the first "=", the count after it.
    for (const QString& line : ini.sectionValues(kCustom)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        bool ok = false;
        int count = line.mid(eq + 1).trimmed().toInt(&ok);
        // A layout saved without panels has count 0 and is therefore not listed after the next
        // load.
        if (!ok || count <= 0)
            continue;
        // The cap bounds the loop in readItems when a damaged count is huge.
        count = std::min(count, kMaxPanels);
        NamedLayout& layout = findOrAdd(name);
        readItems(ini, name, count, layout.items);
    }
    const int jointCount = std::min(ini.readInteger(kJoint, jointLayoutName(), 0), kMaxPanels);
    if (jointCount > 0)
        readItems(ini, jointLayoutName(), jointCount, joint_.items);
}

QString PanelLayout::toIniText() const {
    IniFile ini;
    for (const NamedLayout& l : named_) {
        ini.writeInteger(kCustom, l.name, qint64(l.items.size()));
        writeItems(ini, l);
    }
    ini.writeInteger(kJoint, joint_.name, qint64(joint_.items.size()));
    writeItems(ini, joint_);
    return ini.text();
}

bool PanelLayout::load() {
    if (fileName_.isEmpty() || !QFileInfo::exists(fileName_))
        return true;
    EncryptIniFile file(fileName_, false);
    fromIniText(file.ini().text());
    return true;
}

bool PanelLayout::save() const {
    IniFile ini;
    ini.setText(toIniText());
    const std::optional<QByteArray> stored = encryptStream(ini.bytes());
    // Without a scrambled result nothing is written, so the file on disk is not touched in that
    // case.
    if (!stored || !writeFileAtomic(fileName_, *stored)) {
        debugLog(QStringLiteral("Layout"),
                 QStringLiteral("The layout file could not be written: ") + fileName_);
        return false;
    }
    return true;
}

// The remainder goes to the first columns and rows. For 3 columns and a client width of 101, w is
// 100 and the columns are 34, 33 and 33 wide, starting at 0, 34 and 67.
std::vector<QRect> gridCells(QSize client, int columns, int rows) {
    // The lower bound of 1 also keeps the divisions below from dividing by zero.
    columns = std::clamp(columns, 1, 8);
    rows = std::clamp(rows, 1, 8);
    const int w = std::max(client.width() - 1, 0);
    const int h = std::max(client.height() - 1, 0);
    std::vector<QRect> out;
    out.reserve(size_t(columns * rows));
    int top = 0;
    for (int i = 0; i < rows; ++i) {
        const int rowH = h / rows + (i < h % rows ? 1 : 0);
        int left = 0;
        for (int j = 0; j < columns; ++j) {
            const int colW = w / columns + (j < w % columns ? 1 : 0);
            out.emplace_back(left, top, colW, rowH);
            left += colW;
        }
        top += rowH;
    }
    return out;
}

// Dragging from (50,40) to (20,60) gives left 20, top 40, width 30 and height 20; a click without
// movement gives a 1 by 1 rectangle.
QRect drawnRect(QPoint start, QPoint now) {
    const int left = std::min(start.x(), now.x());
    const int top = std::min(start.y(), now.y());
    const int w = std::max(std::abs(now.x() - start.x()), 1);
    const int h = std::max(std::abs(now.y() - start.y()), 1);
    return QRect(left, top, w, h);
}

}  // namespace vx::maps
