#pragma once
// The rows of the decoder source editor, without widgets: groups and sources in a tree, the
// editing operations of the editor's buttons (add, new group, delete, move up, down, out and
// into a group, add a range), and the conversions from and to a catalogue's local tree.
//
// A row carries copies of a source's values, its own type included (not shown). What the
// editor stores is its own source (type 1), whatever type an import gave it; only the kinds
// the console makes elsewhere and plays in their own way (video-conference and stream media
// server sources) keep their type through the editor.

#include "codecs/sources/dec_source.h"

#include <QString>
#include <memory>
#include <vector>

namespace vx::codecs {

struct SourceRow {
    // The row's place in the tree first: the walks over all rows (the running numbers, the
    // view's pass over its rows) read these and nothing else, one cache line a row.
    bool group = false;
    SourceRow* parent = nullptr;
    std::vector<std::unique_ptr<SourceRow>> children;
    // The running number SourceRowTree::number() last worked out (0 for groups).
    mutable int number = 0;
    // The place in the parent's children last worked out; checked before it is used.
    mutable int place = -1;

    QString idStr;    // empty for new rows
    QString factory;  // the profile's Factory; empty for none
    QString ip = QStringLiteral("0.0.0.0");
    int port = 0;
    int protocol = 0;
    int quality = 0;
    QString userName, password;
    QString name;  // the stored name; a group's title
    int channel = 1;
    int subChannel = 0;
    int sdkPort = 0;
    QString localId, localPwd, server28181Ip;
    int server28181Port = 0;
    int type = kDecSrcRtsp;

    // The place in the parent's children (-1 without a parent). A stale place is worked out
    // again for all the row's siblings at once, so looking up rows after a change costs one
    // walk of their siblings, not one each.
    int indexInParent() const;
};

// Who is told of changes to the rows' structure (a view's model): before and after rows are
// added to or taken from one parent, and around changes in many places at once.
class SourceRowWatcher {
public:
    virtual ~SourceRowWatcher() = default;
    // Rows first..last of `parent` are about to be added (they go at the end of its children).
    virtual void addingRows(SourceRow& parent, int first, int last) = 0;
    virtual void addedRows() = 0;
    // Rows first..last of `parent` are about to be taken away.
    virtual void removingRows(SourceRow& parent, int first, int last) = 0;
    virtual void removedRows() = 0;
    // Rows are about to be moved, filled anew or taken in many places.
    virtual void reshaping() = 0;
    virtual void reshaped() = 0;
};

// The range the batch dialog describes.
struct BatchAddRequest {
    QString factory;
    QString ipStart, ipEnd;
    int channelStart = 1, channelEnd = 1;
    int subChannel = 0;
    int port = 0;
    int protocol = 0, quality = 0;
    QString userName, password;
    QString namePrefix;
    int startNo = 1;
};

struct BatchAddOutcome {
    std::vector<SourceRow*> added;
    QString reason;  // why nothing was added
};

// Why a list of `count` sources cannot be kept (more than a source file holds); empty when it
// can.
QString tooManySourcesText(qsizetype count);

class SourceRowTree {
public:
    SourceRowTree() { root_.group = true; }

    SourceRow& root() { return root_; }
    const SourceRow& root() const { return root_; }
    // Told of every later change to the rows' structure; null for none.
    void setWatcher(SourceRowWatcher* watcher) { watcher_ = watcher; }

    // The catalogue's local tree: a group's child groups first, then its sources.
    void fromCatalogue(const DecSourceMgr& catalogue);
    // Empties the catalogue's local list and tree and fills them from the rows; groups get
    // fresh identifiers, sources keep theirs (fresh for new rows).
    void toCatalogue(DecSourceMgr& out, const DecSrcFactoryMgr* profiles) const;

    // Where new rows go for a focused row: a group row itself, else its parent group, else
    // the top level.
    SourceRow* target(SourceRow* focused);
    SourceRow* addSource(SourceRow* focused);
    SourceRow* addGroup(SourceRow* focused, const QString& title);
    // Removes the rows with their sub-rows (rows below a removed row may be named too). Each
    // run of neighbouring rows goes in one step; many runs go as one reshaping.
    void remove(const std::vector<SourceRow*>& rows);
    // Moves act only when all rows share one parent; false when nothing moved.
    bool moveUp(const std::vector<SourceRow*>& rows);
    bool moveDown(const std::vector<SourceRow*>& rows);
    bool moveOut(const std::vector<SourceRow*>& rows);
    // Into the group before the first row, or into a new group made there; that group.
    SourceRow* moveIn(const std::vector<SourceRow*>& rows, const QString& newGroupTitle);
    BatchAddOutcome batchAdd(SourceRow* focused, const BatchAddRequest& request);
    // Puts the rows at the end of a group (or the top level) in one step; the rows put.
    std::vector<SourceRow*> append(SourceRow& parent, std::vector<std::unique_ptr<SourceRow>> rows);

    // The 1-based running number of a source row in tree order (groups not counted); 0 for
    // groups. The numbers are worked out in one walk on the first look after a change of the
    // rows' structure, so looking them up costs no walk of the rows.
    int number(const SourceRow* row) const;
    int sourceCount() const;
    // Rows in tree order.
    std::vector<SourceRow*> all();

private:
    void numberRows() const;
    void appendTold(SourceRow& parent, std::unique_ptr<SourceRow> row);

    SourceRow root_;
    SourceRowWatcher* watcher_ = nullptr;
    // Every operation above that adds, removes or moves rows marks the numbers stale.
    mutable int sourceCount_ = 0;
    mutable bool numbersStale_ = true;
};

// A range add in steps: the range is checked at once, its rows are made off the tree a few at
// a time, and they go into the tree in one step at the end. The rows' structure must not
// change in between (the focused row's group is where they go).
class RangeAdd {
public:
    RangeAdd(SourceRowTree& rows, SourceRow* focused, const BatchAddRequest& request);
    ~RangeAdd();
    RangeAdd(const RangeAdd&) = delete;
    RangeAdd& operator=(const RangeAdd&) = delete;

    // Why nothing is to be added; empty when the range can be added.
    const QString& reason() const { return reason_; }
    int count() const { return count_; }
    bool allMade() const { return int(made_.size()) == count_; }
    // Makes up to `most` more rows; true when all are made.
    bool make(int most);
    // Makes what is left and puts all the rows into the tree in one step; the rows added
    // (none when there is a reason).
    std::vector<SourceRow*> finish();

private:
    SourceRowTree& rows_;
    BatchAddRequest request_;
    QString reason_;
    int count_ = 0;
    SourceRow* target_ = nullptr;
    QString net_, addressText_;
    int address_ = 0;
    int channel_ = 0;
    std::vector<std::unique_ptr<SourceRow>> made_;
};

}  // namespace vx::codecs
