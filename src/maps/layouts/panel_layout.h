#pragma once
// Panel layouts of the live-view panel area: named arrangements of rectangular video panels
// and the joint layout ("拼接模式") the area starts with, stored in "WebGIS/PanelLayout.dat"
// as a scrambled INI text (a plain INI text is read as well):
//
//   [Custom]          <layout name>=<panel count>      one line per named layout
//   [<layout name>]   Panel1=Width,Height,Top,Left,Order ...
//   [Joint]           拼接模式=<panel count>
//   [拼接模式]         Panel1=...
//
// Layout names become section names and keys of that INI text, so names that would break it
// ("=", "[", "]", line breaks) or take a section of its own ("Custom", "Joint", "拼接模式") are
// refused, and so is a name that differs from an existing one only in case (sections and
// keys are found without regard to case).

#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx::maps {

struct PanelLayoutItem {
    int width = 0;
    int height = 0;
    int top = 0;
    int left = 0;
    int order = 0;  // the panel's tab order when saved; not used when applied

    QRect rect() const { return QRect(left, top, width, height); }
    bool operator==(const PanelLayoutItem&) const = default;
};

struct NamedLayout {
    QString name;
    std::vector<PanelLayoutItem> items;
    bool operator==(const NamedLayout&) const = default;
};

// The joint layout's name (also its section and its key under "Joint").
QString jointLayoutName();

enum class LayoutNameCheck { Ok, Empty, BadCharacter, Reserved, Exists };

class PanelLayout {
public:
    // "WebGIS/PanelLayout.dat" below the data root.
    static QString defaultFileName();

    // Reads the file when it exists.
    explicit PanelLayout(QString fileName);

    const QString& fileName() const { return fileName_; }
    const std::vector<NamedLayout>& named() const { return named_; }
    std::vector<NamedLayout>& named() { return named_; }
    const NamedLayout& joint() const { return joint_; }
    NamedLayout& joint() { return joint_; }
    QStringList names() const;

    // The first named layout of exactly that name; nullptr when none.
    NamedLayout* findByName(const QString& name);
    // findByName, else a new empty layout of that name appended.
    NamedLayout& findOrAdd(const QString& name);
    // Searched from the last entry backwards; -1 when none.
    int indexOfName(const QString& name) const;
    // Deletes the last named layout of that name (nothing when none).
    void deleteByName(const QString& name);
    void clearNamed() { named_.clear(); }
    void clearJoint() { joint_.items.clear(); }

    // Whether a trimmed name may become a new layout.
    LayoutNameCheck checkNewName(const QString& name) const;

    // Reads the file; a missing file changes nothing (true).
    bool load();
    // Writes the whole file, scrambled; false when it could not be written.
    bool save() const;

    // The INI text of the layouts, and reading one (plain); used by load() and save().
    QString toIniText() const;
    void fromIniText(const QString& text);

private:
    QString fileName_;
    std::vector<NamedLayout> named_;
    NamedLayout joint_;
};

// The cells of a grid of `columns` × `rows` (1..8 each) over a client area: W = width − 1 and
// H = height − 1 shared out, the first W mod columns columns (H mod rows rows) one pixel
// larger; row by row from (0, 0) without gaps.
std::vector<QRect> gridCells(QSize client, int columns, int rows);

// The rectangle drawn from `start` to `now`, whatever the direction of the drag: always of
// positive width and height (at least 1).
QRect drawnRect(QPoint start, QPoint now);

}  // namespace vx::maps
