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

struct SourceRowBlock;

struct SourceRow {
    bool group = false;
    SourceRow* parent = nullptr;
    std::vector<std::unique_ptr<SourceRow>> children;
    // The block of the list's order that holds the row; null while the row is in none.
    SourceRowBlock* block = nullptr;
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

// The rows in the list's order (a row, then the rows under it), kept in blocks of a few
// hundred, each block knowing its first place and the sources before it. A row's place, the
// row at a place and a source's running number cost a look within one block; adding or taking
// rows touches their block and the blocks' running counts, never every row.
class SourceRowOrder {
public:
    SourceRowOrder();
    ~SourceRowOrder();
    SourceRowOrder(const SourceRowOrder&) = delete;
    SourceRowOrder& operator=(const SourceRowOrder&) = delete;

    int size() const { return size_; }
    int sourceCount() const { return sources_; }
    // The row at a place; null outside the order.
    SourceRow* at(int place) const;
    // The row's place; -1 for a row not in the order.
    int placeOf(const SourceRow* row) const;
    // The sources (rows that are no group) before the row in the order.
    int sourcesBefore(const SourceRow* row) const;
    // Puts the rows at `place` (0..size), in their order.
    void insert(int place, const std::vector<SourceRow*>& rows);
    // Takes `count` rows from `first` out of the order.
    void erase(int first, int count);
    // The order anew: these rows and no others.
    void assign(const std::vector<SourceRow*>& rows);

private:
    // Counts the blocks' places and sources on from block `from`.
    void recount(std::size_t from);
    std::size_t blockAt(int place) const;

    std::vector<std::unique_ptr<SourceRowBlock>> blocks_;
    int size_ = 0;
    int sources_ = 0;
};

// Who is told of changes to the rows' structure (a view's model): before and after rows are
// added or taken (by their places in the list's order), and around changes in many places at
// once.
class SourceRowWatcher {
public:
    virtual ~SourceRowWatcher() = default;
    // Rows are about to be added at places first..last of the list's order.
    virtual void addingRows(int first, int last) = 0;
    virtual void addedRows() = 0;
    // The rows at places first..last are about to be taken away (a group with its rows).
    virtual void removingRows(int first, int last) = 0;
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
    // Its two halves: the top-level rows (with the rows under them) made off the tree, on any
    // thread (a worker makes a large catalogue's), and the rows put in place of every row.
    static std::vector<std::unique_ptr<SourceRow>> rowsOf(const DecSourceMgr& catalogue);
    void replaceRows(std::vector<std::unique_ptr<SourceRow>> rows);
    // Empties the catalogue's local list and tree and fills them from the rows; groups get
    // fresh identifiers, sources keep theirs (fresh for new rows).
    void toCatalogue(DecSourceMgr& out, const DecSrcFactoryMgr* profiles) const;

    // Where new rows go for a focused row: a group row itself, else its parent group, else
    // the top level.
    SourceRow* target(SourceRow* focused);
    SourceRow* addSource(SourceRow* focused);
    SourceRow* addGroup(SourceRow* focused, const QString& title);
    // Removes the rows with their sub-rows (rows below a removed row may be named too). Each
    // run of neighbouring rows goes in one step (found from the list's order, not by walking
    // the parents' rows); many runs go as one reshaping.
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
    // groups. Read from the list's order: no walk of the rows.
    int number(const SourceRow* row) const;
    int sourceCount() const { return order_.sourceCount(); }
    // Rows in tree order.
    std::vector<SourceRow*> all();
    // Every row (not the root) in the list's order: a row, then the rows under it.
    const SourceRowOrder& order() const { return order_; }
    // How deep a row stands: 0 at the top level, 1 in a group there, and so on.
    static int depth(const SourceRow& row);
    // The place after the row and all the rows under it in the list's order.
    int placeAfter(const SourceRow& row) const;

private:
    friend class SourceRowReshape;
    void appendTold(SourceRow& parent, std::vector<std::unique_ptr<SourceRow>> rows,
                    std::vector<SourceRow*>* put);
    void reorder();
    // The row's place among its parent's children, without walking them (the row in the
    // list's order).
    std::size_t childIndex(const SourceRow& row) const;

    SourceRow root_;
    SourceRowWatcher* watcher_ = nullptr;
    SourceRowOrder order_;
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
