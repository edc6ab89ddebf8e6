/*
 * Keeps the editor's groups and sources as a tree of owned rows, with a flat list of the same rows
 * in display order beside it, cut into blocks so that places and running numbers are found
 * quickly. Catalogue nodes become rows on the way in and are rebuilt from the rows on the way out.
 * Plain adds and small removals change tree and list in step, between a watcher's before and after
 * calls; moves, refills and scattered removals go through a reshaping, which rebuilds the list
 * from the tree at its end. The list holds bare pointers into the tree, so rows must leave it
 * before they are destroyed.
 */
#include "codecs/source_editor/source_rows.h"

#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "foundation/delphi/format_text.h"
#include "foundation/link/ip_address.h"
#include "foundation/util/guid_text.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace vx::codecs {

namespace {

constexpr int kMaxBatchRows = 65536;

// Copies one source's values into a free-standing row; parent and place stay unset for the caller.
// A source without a profile gets an empty factory text, which fillNode turns back into a null
// profile.
std::unique_ptr<SourceRow> rowOf(const DecSource& s) {
    auto r = std::make_unique<SourceRow>();
    r->idStr = s.idStr();
    r->factory = s.factory ? s.factory->factory : QString();
    r->ip = s.ip;
    r->port = s.port;
    r->protocol = s.protocol;
    r->quality = s.quality;
    r->userName = s.userName;
    r->password = s.password;
    r->name = s.storedName();
    r->channel = s.channel;
    r->subChannel = s.subChannel;
    r->sdkPort = s.sdkPort;
    r->localId = s.localId;
    r->localPwd = s.localPwd;
    r->server28181Ip = s.server28181Ip;
    r->server28181Port = s.server28181Port;
    r->type = s.type;
    return r;
}

// Recurses into the child groups before adding the node's own sources, so within one parent all
// groups stand ahead of all sources. Each row's place stays -1 here and is worked out when first
// asked for.
void fillRows(SourceRow& into, const DecSourceNode& node) {
    for (const auto& g : node.nodes) {
        auto row = std::make_unique<SourceRow>();
        row->group = true;
        row->name = g->title;
        row->parent = &into;
        fillRows(*row, *g);
        into.children.push_back(std::move(row));
    }
    for (const DecSource* s : node.sources) {
        auto row = rowOf(*s);
        row->parent = &into;
        into.children.push_back(std::move(row));
    }
}

// The way back from fillRows. A node keeps child groups and sources in separate lists, so rows
// where a source stands before a group come back with the group first when the catalogue is read
// again.
void fillNode(const SourceRow& from, DecSourceNode& node, DecSourceMgr& out,
              const DecSrcFactoryMgr* profiles) {
    for (const auto& r : from.children) {
        if (r->group) {
            DecSourceNode* g = node.addChild();
            g->name = newGuidText();
            g->title = r->name;
            fillNode(*r, *g, out, profiles);
            continue;
        }
        // A row that came from a catalogue passes its identifier on, so the source stays the same
        // one over an edit; a new row has none and takes the default constructor.
        auto s = r->idStr.isEmpty() ? std::make_unique<DecSource>()
                                    : std::make_unique<DecSource>(r->idStr);
        // The profile is looked up by name in the given manager; without a manager or a name the
        // source is left with no profile.
        s->factory = profiles && !r->factory.isEmpty() ? profiles->findByName(r->factory) : nullptr;
        s->ip = r->ip;
        s->port = r->port;
        s->protocol = r->protocol;
        s->quality = r->quality;
        s->userName = r->userName;
        s->password = r->password;
        s->setDispName(r->name);
        // Only the low byte of the channel is kept: 257 would be stored as 1. The sub-channel is
        // cut the same way, and the 28181 port below to its low 16 bits.
        s->channel = r->channel & 0xFF;
        s->subChannel = r->subChannel & 0xFF;
        s->sdkPort = r->sdkPort;
        s->localId = r->localId;
        s->localPwd = r->localPwd;
        s->server28181Ip = r->server28181Ip;
        s->server28181Port = r->server28181Port & 0xFFFF;
        // Two kinds pass through unchanged; whatever other type the row carries is written as
        // kDecSrcRtsp.
        s->type = r->type == kDecSrcRdv || r->type == kDecSrcStreamServer ? r->type : kDecSrcRtsp;
        node.sources.push_back(out.localSources.add(std::move(s)));
    }
}

// Puts a row ahead of the rows under it, which is the order the block list has to match; the
// starting row itself is left out.
void collectRows(SourceRow& r, std::vector<SourceRow*>& out) {
    for (auto& c : r.children) {
        out.push_back(c.get());
        collectRows(*c, out);
    }
}

// The common parent of the rows; null when they differ or there are none.
SourceRow* commonParent(const std::vector<SourceRow*>& rows) {
    if (rows.empty())
        return nullptr;
    // The first row's parent is the candidate, and one differing row is enough to refuse. The root
    // has no parent, so naming it gives null as well.
    SourceRow* p = rows.front()->parent;
    for (const SourceRow* r : rows) {
        if (r->parent != p)
            return nullptr;
    }
    return p;
}

// Lifts a row out of its parent's children and hands over ownership. The row must have a parent.
// Its parent pointer is left as it was until appendRow sets it, and the siblings behind it now
// hold stale places, which indexInParent notices and repairs.
std::unique_ptr<SourceRow> takeRow(SourceRow* row) {
    auto& siblings = row->parent->children;
    const auto it = siblings.begin() + row->indexInParent();
    auto owned = std::move(*it);
    siblings.erase(it);
    return owned;
}

// The place is taken from the size before the push, so it is exact at once and needs no later
// walk.
void appendRow(SourceRow& parent, std::unique_ptr<SourceRow> row) {
    row->parent = &parent;
    row->place = int(parent.children.size());
    parent.children.push_back(std::move(row));
}

// More runs of removed rows than this go as one reshaping.
constexpr std::size_t kRemovedRunsOneByOne = 64;

// The rows of a block of the list's order: a block is split past the most, in blocks of the
// usual size.
constexpr std::size_t kOrderBlockRows = 512;
// At 1024 rows a block is still whole; one more splits it. The gap between usual size and most
// keeps single inserts from splitting a block again and again.
constexpr std::size_t kOrderBlockMost = 2 * kOrderBlockRows;

// The last row under a row (the row itself when none is under it).
const SourceRow& lastUnder(const SourceRow& row) {
    const SourceRow* last = &row;
    while (!last->children.empty())
        last = last->children.back().get();
    return *last;
}

}  // namespace

// One stretch of the list's order. Its rows are not owned, and each points back here through its
// block member. The last three fields are running totals that hold only after recount has passed
// over the block.
struct SourceRowBlock {
    std::vector<SourceRow*> rows;
    int sources = 0;      // rows that are no group
    std::size_t at = 0;   // in the order's blocks
    int first = 0;        // the place of its first row
    int sourcesAhead = 0; // sources in the blocks before it
};

// Tells the watcher of a change in many places once, before its first step, and after it,
// the list's order made anew first (the watcher may read the rows once told).
class SourceRowReshape {
public:
    explicit SourceRowReshape(SourceRowTree& tree) : tree_(tree) {}
    // Runs when the caller's scope ends, after the last change to the children. A reshape never
    // begun stays silent, so a move that changes nothing does not disturb the watcher.
    ~SourceRowReshape() {
        if (!begun_)
            return;
        tree_.reorder();
        if (tree_.watcher_)
            tree_.watcher_->reshaped();
    }
    SourceRowReshape(const SourceRowReshape&) = delete;
    SourceRowReshape& operator=(const SourceRowReshape&) = delete;
    // May be called before each step of a change; only the first call tells the watcher, which
    // pairs one reshaping with one reshaped.
    void begin() {
        if (begun_)
            return;
        begun_ = true;
        if (tree_.watcher_)
            tree_.watcher_->reshaping();
    }

private:
    SourceRowTree& tree_;
    bool begun_ = false;
};

SourceRowOrder::SourceRowOrder() = default;
SourceRowOrder::~SourceRowOrder() = default;

// Continues from the totals of the block before `from`, so the blocks ahead of it must already be
// right. Blocks of 512, 512 and 10 rows get first places 0, 512 and 1024, and the size becomes
// 1034.
void SourceRowOrder::recount(std::size_t from) {
    int first = 0, ahead = 0;
    if (from > 0 && from <= blocks_.size()) {
        const SourceRowBlock& before = *blocks_[from - 1];
        first = before.first + int(before.rows.size());
        ahead = before.sourcesAhead + before.sources;
    } else {
        from = 0;
    }
    for (std::size_t b = from; b < blocks_.size(); ++b) {
        SourceRowBlock& block = *blocks_[b];
        block.at = b;
        block.first = first;
        block.sourcesAhead = ahead;
        first += int(block.rows.size());
        ahead += block.sources;
    }
    size_ = first;
    sources_ = ahead;
}

// With first places 0 and 512, place 511 gives block 0 and place 512 gives block 1. A place equal
// to the size gives the last block, which lets insert add at the end; with no blocks the answer is
// 0, so the caller must check for that.
std::size_t SourceRowOrder::blockAt(int place) const {
    // The last block starting at or before the place.
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), place,
        [](int p, const std::unique_ptr<SourceRowBlock>& b) { return p < b->first; });
    return after == blocks_.begin() ? 0 : std::size_t(after - blocks_.begin()) - 1;
}

SourceRow* SourceRowOrder::at(int place) const {
    if (place < 0 || place >= size_)
        return nullptr;
    const SourceRowBlock& b = *blocks_[blockAt(place)];
    return b.rows[std::size_t(place - b.first)];
}

// The back pointer leads straight to the block, so the search covers one block of at most
// kOrderBlockMost rows however long the list is.
int SourceRowOrder::placeOf(const SourceRow* row) const {
    const SourceRowBlock* b = row ? row->block : nullptr;
    if (!b)
        return -1;
    const auto it = std::find(b->rows.begin(), b->rows.end(), row);
    return it == b->rows.end() ? -1 : b->first + int(it - b->rows.begin());
}

// Starts from the sources in earlier blocks and counts on within the row's own block until the row
// is met; the row itself is not counted.
int SourceRowOrder::sourcesBefore(const SourceRow* row) const {
    const SourceRowBlock* b = row ? row->block : nullptr;
    if (!b)
        return 0;
    int n = b->sourcesAhead;
    for (const SourceRow* r : b->rows) {
        if (r == row)
            break;
        n += r->group ? 0 : 1;
    }
    return n;
}

void SourceRowOrder::insert(int place, const std::vector<SourceRow*>& rows) {
    if (rows.empty())
        return;
    place = std::clamp(place, 0, size_);
    // blockAt answers 0 for an empty order, so there has to be a block 0 to put the rows in.
    if (blocks_.empty())
        blocks_.push_back(std::make_unique<SourceRowBlock>());
    const std::size_t at = blockAt(place);
    SourceRowBlock& b = *blocks_[at];
    b.rows.insert(b.rows.begin() + (place - b.first), rows.begin(), rows.end());
    for (SourceRow* r : rows) {
        r->block = &b;
        b.sources += r->group ? 0 : 1;
    }
    // For example 1500 rows leave 512 here and make new blocks of 512 and 476. Every row moved out
    // is pointed at its new block and its source count is taken off this one before the tail is
    // cut.
    if (b.rows.size() > kOrderBlockMost) {
        // Split into blocks of the usual size, the first staying.
        std::vector<std::unique_ptr<SourceRowBlock>> split;
        for (std::size_t from = kOrderBlockRows; from < b.rows.size(); from += kOrderBlockRows) {
            auto part = std::make_unique<SourceRowBlock>();
            const auto end = b.rows.begin() + std::ptrdiff_t(std::min(b.rows.size(), from + kOrderBlockRows));
            part->rows.assign(b.rows.begin() + std::ptrdiff_t(from), end);
            for (SourceRow* r : part->rows) {
                r->block = part.get();
                part->sources += r->group ? 0 : 1;
            }
            b.sources -= part->sources;
            split.push_back(std::move(part));
        }
        b.rows.resize(kOrderBlockRows);
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(at) + 1, std::make_move_iterator(split.begin()),
                       std::make_move_iterator(split.end()));
    }
    // Blocks ahead of the changed one keep their places, so counting starts here; this also
    // numbers the blocks just split off.
    recount(at);
}

// The rows must still be alive, since their group flag is read and their block pointer cleared.
// Callers therefore take rows out of the order before destroying them.
void SourceRowOrder::erase(int first, int count) {
    first = std::max(first, 0);
    count = std::min(count, size_ - first);
    if (count <= 0)
        return;
    const std::size_t from = blockAt(first);
    for (std::size_t bi = from; count > 0 && bi < blocks_.size(); ++bi) {
        SourceRowBlock& b = *blocks_[bi];
        // First places are not recounted during the loop, so they still describe the order before
        // the erase. With two blocks of 512, taking 20 rows from place 500 removes 12 at offset
        // 500 of the first block, then 8 at offset 0 of the second.
        const int offset = std::max(0, first - b.first);
        const int n = std::min(count, int(b.rows.size()) - offset);
        const auto begin = b.rows.begin() + offset;
        for (auto it = begin; it != begin + n; ++it) {
            (*it)->block = nullptr;
            b.sources -= (*it)->group ? 0 : 1;
        }
        b.rows.erase(begin, begin + n);
        count -= n;
    }
    // Emptied blocks go before the joining below, so `from` may now name the block that followed
    // the erased rows, or lie past the end; hence the bounds checks there.
    std::erase_if(blocks_, [](const auto& b) { return b->rows.empty(); });
    // A block left small joins the next one when both fit in one.
    if (from < blocks_.size() && from + 1 < blocks_.size() &&
        blocks_[from]->rows.size() + blocks_[from + 1]->rows.size() <= kOrderBlockRows) {
        SourceRowBlock& keep = *blocks_[from];
        SourceRowBlock& next = *blocks_[from + 1];
        for (SourceRow* r : next.rows)
            r->block = &keep;
        keep.rows.insert(keep.rows.end(), next.rows.begin(), next.rows.end());
        keep.sources += next.sources;
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(from) + 1);
    }
    // The block before `from` lost no rows, so its own predecessor's totals are a sound base to
    // count from.
    recount(from > 0 ? from - 1 : 0);
}

// The old rows are written to first, so they must not have been destroyed yet. Clearing them
// before the new blocks are filled matters because a row may be in both lists. 1300 rows become
// blocks of 512, 512 and 276; an empty list simply empties the order.
void SourceRowOrder::assign(const std::vector<SourceRow*>& rows) {
    for (const auto& b : blocks_) {
        for (SourceRow* r : b->rows)
            r->block = nullptr;
    }
    blocks_.clear();
    for (std::size_t from = 0; from < rows.size(); from += kOrderBlockRows) {
        auto b = std::make_unique<SourceRowBlock>();
        b->rows.assign(rows.begin() + std::ptrdiff_t(from),
                       rows.begin() + std::ptrdiff_t(std::min(rows.size(), from + kOrderBlockRows)));
        for (SourceRow* r : b->rows) {
            r->block = b.get();
            b->sources += r->group ? 0 : 1;
        }
        blocks_.push_back(std::move(b));
    }
    recount(0);
}

int SourceRow::indexInParent() const {
    if (!parent)
        return -1;
    const auto& siblings = parent->children;
    // Trusts the remembered place only if this very row is found there, so moves and erases need
    // not update it.
    const auto here = [&] {
        return place >= 0 && std::size_t(place) < siblings.size() &&
               siblings[std::size_t(place)].get() == this;
    };
    if (here())
        return place;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->place = int(i);
    return here() ? place : -1;
}

// Changes the tree first and the order second, both between the watcher's two calls. Nothing is
// told for an empty list, and `put` is then left untouched.
void SourceRowTree::appendTold(SourceRow& parent, std::vector<std::unique_ptr<SourceRow>> rows,
                               std::vector<SourceRow*>* put) {
    if (rows.empty())
        return;
    // One step for all the rows: the watcher hears of them once. New rows have none under
    // them, so they stand together after the parent's last row in the list's order.
    const int at = placeAfter(parent);
    // The bare pointers are noted before ownership moves into the children, since the entries of
    // `rows` are null afterwards.
    std::vector<SourceRow*> added;
    added.reserve(rows.size());
    for (const auto& r : rows)
        added.push_back(r.get());
    // Both places are inclusive: three rows put at place 5 are told as 5 to 7.
    if (watcher_)
        watcher_->addingRows(at, at + int(rows.size()) - 1);
    // Grown by at least half, so adding rows one by one copies no list each time.
    auto& children = parent.children;
    if (children.capacity() < children.size() + rows.size())
        children.reserve(std::max(children.size() + rows.size(), children.size() * 3 / 2));
    for (auto& r : rows)
        appendRow(parent, std::move(r));
    order_.insert(at, added);
    if (watcher_)
        watcher_->addedRows();
    if (put)
        *put = std::move(added);
}

void SourceRowTree::reorder() {
    order_.assign(all());
}

int SourceRowTree::placeAfter(const SourceRow& row) const {
    const SourceRow& last = lastUnder(row);
    // The root is not part of the order, so an empty tree has to answer 0 by itself. For a root
    // with rows the result is the size of the order.
    return &last == &root_ ? 0 : order_.placeOf(&last) + 1;
}

int SourceRowTree::depth(const SourceRow& row) {
    int d = 0;
    for (const SourceRow* p = row.parent; p && p->parent; p = p->parent)
        ++d;
    return d;
}

void SourceRowTree::fromCatalogue(const DecSourceMgr& catalogue) {
    replaceRows(rowsOf(catalogue));
}

std::vector<std::unique_ptr<SourceRow>> SourceRowTree::rowsOf(const DecSourceMgr& catalogue) {
    // The top-level rows leave here still pointing at this local parent, which is gone on return.
    // They must be given their real parent before use, as replaceRows and appendRow do.
    SourceRow top;
    fillRows(top, catalogue.localNode);
    return std::move(top.children);
}

void SourceRowTree::replaceRows(std::vector<std::unique_ptr<SourceRow>> rows) {
    SourceRowReshape reshape(*this);
    reshape.begin();
    // Must come before the old rows are destroyed by the next line: the rebuild at the end of the
    // reshape clears the block pointer of every row still listed, and would otherwise write into
    // freed rows.
    order_.assign({});
    root_.children = std::move(rows);
    for (const auto& row : root_.children)
        row->parent = &root_;
}

void SourceRowTree::toCatalogue(DecSourceMgr& out, const DecSrcFactoryMgr* profiles) const {
    // Clearing first means the rows replace the local sources and are not added to them.
    out.clearLocal();
    out.serverMode = false;
    fillNode(root_, out.localNode, out, profiles);
}

// Gives a usable parent for any input: null or a top-level source leads to the root, a source
// inside a group to that group.
SourceRow* SourceRowTree::target(SourceRow* focused) {
    if (focused && focused->group)
        return focused;
    if (focused && focused->parent && focused->parent != &root_ && focused->parent->group)
        return focused->parent;
    return &root_;
}

SourceRow* SourceRowTree::addSource(SourceRow* focused) {
    SourceRow* t = target(focused);
    std::vector<std::unique_ptr<SourceRow>> rows;
    rows.push_back(std::make_unique<SourceRow>());
    appendTold(*t, std::move(rows), nullptr);
    // The new row was appended last, so it is read back from the children; the local list gave up
    // its ownership.
    return t->children.back().get();
}

SourceRow* SourceRowTree::addGroup(SourceRow* focused, const QString& title) {
    SourceRow* t = target(focused);
    std::vector<std::unique_ptr<SourceRow>> rows;
    rows.push_back(std::make_unique<SourceRow>());
    rows.back()->group = true;
    rows.back()->name = title;
    appendTold(*t, std::move(rows), nullptr);
    return t->children.back().get();
}

void SourceRowTree::remove(const std::vector<SourceRow*>& rows) {
    // The chosen rows not under another chosen row (those go with it), in the list's order.
    const std::unordered_set<const SourceRow*> chosen(rows.begin(), rows.end());
    std::vector<std::pair<int, SourceRow*>> tops;
    for (SourceRow* r : rows) {
        // The root and rows without a parent have no children list to be taken from, so they are
        // passed over.
        if (r == &root_ || !r->parent)
            continue;
        bool covered = false;
        for (const SourceRow* p = r->parent; p && !covered; p = p->parent)
            covered = chosen.contains(p);
        if (!covered)
            tops.emplace_back(order_.placeOf(r), r);
    }
    // Sorting by place brings neighbours together for the runs below and puts a row named twice
    // side by side, so that unique can drop it.
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    // Runs of neighbouring rows of one parent, each with its places in the list's order: its
    // first row to the last row under its last row.
    struct Span {
        SourceRow* firstRow;
        int count;
        int first, last;
    };
    std::vector<Span> spans;
    for (const auto& [place, r] : tops) {
        // The last place under the row, so a group counts with all it holds. A group at place 3
        // with two rows ends at 5; a chosen sibling at 6 then joins it in one span of two
        // children, places 3 to 6.
        const int end = placeAfter(*r) - 1;
        if (!spans.empty() && spans.back().firstRow->parent == r->parent &&
            spans.back().last + 1 == place) {
            ++spans.back().count;
            spans.back().last = end;
        } else {
            spans.push_back({r, 1, place, end});
        }
    }
    if (spans.size() > kRemovedRunsOneByOne) {
        SourceRowReshape reshape(*this);
        reshape.begin();
        order_.assign({});  // the rows go before the order is made anew
        std::unordered_set<SourceRow*> parents;
        for (const auto& top : tops)
            parents.insert(top.second->parent);
        // Each parent is swept once, however many rows it loses. No parent here is destroyed along
        // the way, because a row with a chosen row above it was left out of the tops.
        for (SourceRow* p : parents)
            std::erase_if(p->children, [&chosen](const auto& c) { return chosen.contains(c.get()); });
        return;
    }
    // From the last span back, so the places of the spans still to go stay as they were.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        auto& siblings = span->firstRow->parent->children;
        // Looked up before the order is changed, since childIndex may search by the places in it.
        const auto from = siblings.begin() + std::ptrdiff_t(childIndex(*span->firstRow));
        if (watcher_)
            watcher_->removingRows(span->first, span->last);
        // The order lets go of the rows while they still exist; the erase of the siblings after it
        // destroys them with everything under them.
        order_.erase(span->first, span->last - span->first + 1);
        siblings.erase(from, from + span->count);
        if (watcher_)
            watcher_->removedRows();
    }
}

// Relies on tree and order agreeing, so it must not be used in the middle of a reshape. The place
// found is remembered, but checked again before its next use.
std::size_t SourceRowTree::childIndex(const SourceRow& row) const {
    const auto& siblings = row.parent->children;
    if (row.place >= 0 && std::size_t(row.place) < siblings.size() &&
        siblings[std::size_t(row.place)].get() == &row)
        return std::size_t(row.place);
    // A row's siblings stand in the list's order as in their parent: found by halving.
    const int at = order_.placeOf(&row);
    const auto it = std::partition_point(siblings.begin(), siblings.end(), [&](const auto& c) {
        return order_.placeOf(c.get()) < at;
    });
    row.place = int(it - siblings.begin());
    return std::size_t(row.place);
}

// Each run of chosen rows steps over the one unchosen row ahead of it: with B and C chosen, A B C
// D becomes B C A D. A run already at the top has no such row and stays, so the result can be
// false.
bool SourceRowTree::moveUp(const std::vector<SourceRow*>& rows) {
    SourceRow* p = commonParent(rows);
    if (!p)
        return false;
    const std::set<const SourceRow*> selected(rows.begin(), rows.end());
    auto& c = p->children;
    bool moved = false;
    SourceRowReshape reshape(*this);
    for (std::size_t i = 1; i < c.size(); ++i) {
        if (selected.count(c[i].get()) && !selected.count(c[i - 1].get())) {
            // The selected block starting here moves past the row before it.
            std::size_t end = i;
            while (end + 1 < c.size() && selected.count(c[end + 1].get()))
                ++end;
            reshape.begin();
            std::rotate(c.begin() + std::ptrdiff_t(i - 1), c.begin() + std::ptrdiff_t(i),
                        c.begin() + std::ptrdiff_t(end + 1));
            moved = true;
            // Skips to the end of the moved run, where the row just passed now stands, so no run
            // moves twice in one call.
            i = end;
        }
    }
    return moved;
}

// The mirror of moveUp, walking from the end: with B and C chosen, A B C D becomes A D B C.
bool SourceRowTree::moveDown(const std::vector<SourceRow*>& rows) {
    SourceRow* p = commonParent(rows);
    if (!p)
        return false;
    const std::set<const SourceRow*> selected(rows.begin(), rows.end());
    auto& c = p->children;
    bool moved = false;
    SourceRowReshape reshape(*this);
    // A signed index is needed here: with no children or just one it starts below zero and the
    // loop is skipped.
    for (int i = int(c.size()) - 2; i >= 0; --i) {
        if (!selected.count(c[std::size_t(i)].get()) || selected.count(c[std::size_t(i) + 1].get()))
            continue;
        // The selected block ending here moves past the row after it.
        int start = i;
        while (start > 0 && selected.count(c[std::size_t(start) - 1].get()))
            --start;
        reshape.begin();
        std::rotate(c.begin() + start, c.begin() + i + 1, c.begin() + i + 2);
        moved = true;
        i = start;
    }
    return moved;
}

bool SourceRowTree::moveOut(const std::vector<SourceRow*>& rows) {
    SourceRow* p = commonParent(rows);
    // Rows at the top level have no level above them to go to.
    if (!p || p == &root_ || !p->parent)
        return false;
    SourceRow* level = p->parent;
    SourceRowReshape reshape(*this);
    reshape.begin();
    // The rows go to the end of the outer level in the order the caller named them, each with the
    // rows under it.
    for (SourceRow* r : rows)
        appendRow(*level, takeRow(r));
    return true;
}

SourceRow* SourceRowTree::moveIn(const std::vector<SourceRow*>& rows, const QString& title) {
    SourceRow* p = commonParent(rows);
    if (!p)
        return nullptr;
    SourceRowReshape reshape(*this);
    reshape.begin();
    // Starts one past the last child; commonParent has already refused an empty list, so the loop
    // brings it down to the topmost chosen row.
    int first = int(p->children.size());
    for (const SourceRow* r : rows)
        first = std::min(first, r->indexInParent());
    SourceRow* into = nullptr;
    // With chosen rows at 3 and 5, a group at 2 takes them in; if a source stands at 2, or the
    // first chosen row is at 0, a new group is made.
    if (first > 0 && p->children[std::size_t(first - 1)]->group) {
        into = p->children[std::size_t(first - 1)].get();
    } else {
        auto g = std::make_unique<SourceRow>();
        g->group = true;
        g->name = title;
        appendRow(*p, std::move(g));
        into = p->children.back().get();
    }
    // In the order they stand.
    std::vector<SourceRow*> ordered(rows);
    // Sorted before anything is taken, as taking a row shifts the indexes of those behind it.
    std::sort(ordered.begin(), ordered.end(), [](const SourceRow* a, const SourceRow* b) {
        return a->indexInParent() < b->indexInParent();
    });
    for (SourceRow* r : ordered) {
        if (r != into)
            appendRow(*into, takeRow(r));
    }
    return into;
}

QString tooManySourcesText(qsizetype count) {
    // A count exactly at the limit is still accepted.
    if (count <= kMaxLocalSources)
        return {};
    return delphiFormat(srcText("SDecSrcTooMany"), {kMaxLocalSources, count});
}

// Each failed check leaves a reason, a count of 0 and no target, so allMade is true at once and
// finish adds nothing.
RangeAdd::RangeAdd(SourceRowTree& rows, SourceRow* focused, const BatchAddRequest& q)
    : rows_(rows), request_(q) {
    const auto a = parseIPv4(q.ipStart.trimmed());
    const auto b = parseIPv4(q.ipEnd.trimmed());
    if (!a || !b) {
        reason_ = srcText("SDecSrcBadIP");
        return;
    }
    if ((*a)[0] != (*b)[0] || (*a)[1] != (*b)[1] || (*a)[2] != (*b)[2]) {
        reason_ = srcText("SDecSrcRangeSubnet");
        return;
    }
    if ((*b)[3] < (*a)[3]) {
        reason_ = srcText("SDecSrcRangeOrder");
        return;
    }
    if (q.channelEnd < q.channelStart) {
        reason_ = srcText("SDecSrcRangeChannels");
        return;
    }
    // Addresses .10 to .12 with channels 1 to 4 give 3 * 4 = 12 rows. The number is capped before
    // it is compared with what the list can still take.
    const qsizetype count = qMin<qsizetype>(
        qsizetype((*b)[3] - (*a)[3] + 1) * (q.channelEnd - q.channelStart + 1), kMaxBatchRows);
    if (const QString why = tooManySourcesText(rows.sourceCount() + count); !why.isEmpty()) {
        reason_ = why;
        return;
    }
    count_ = int(count);
    target_ = rows.target(focused);
    net_ = QStringLiteral("%1.%2.%3.").arg((*a)[0]).arg((*a)[1]).arg((*a)[2]);
    address_ = (*a)[3];
    channel_ = q.channelStart;
    made_.reserve(std::size_t(count_));
}

RangeAdd::~RangeAdd() = default;

// Address and channel are kept between calls, so the work can be split into portions of any size
// with the same result.
bool RangeAdd::make(int most) {
    const BatchAddRequest& q = request_;
    for (int i = 0; i < most && int(made_.size()) < count_; ++i) {
        // Channels run fastest: addresses .10 and .11 with channels 1 and 2 give .10/1, .10/2,
        // .11/1, .11/2. The cleared text makes the next lines build the new address.
        if (channel_ > q.channelEnd) {
            channel_ = q.channelStart;
            ++address_;
            addressText_.clear();
        }
        // One text for all the channels of an address.
        if (addressText_.isEmpty())
            addressText_ = net_ + QString::number(address_);
        // Taken from the rows made so far, so numbering carries on over several calls: a start
        // number of 5 gives 5, 6, 7. Without a prefix the name stays empty.
        const int n = int(made_.size());
        auto r = std::make_unique<SourceRow>();
        r->factory = q.factory;
        r->ip = addressText_;
        r->port = q.port;
        r->protocol = q.protocol;
        r->quality = q.quality;
        r->userName = q.userName;
        r->password = q.password;
        r->name = q.namePrefix.isEmpty() ? QString() : q.namePrefix + QString::number(q.startNo + n);
        r->channel = channel_++;
        r->subChannel = q.subChannel;
        made_.push_back(std::move(r));
    }
    return allMade();
}

std::vector<SourceRow*> RangeAdd::finish() {
    if (!reason_.isEmpty() || !target_)
        return {};
    // Asking for the full count is enough even if some rows exist already, because make stops at
    // the total.
    make(count_);
    return rows_.append(*target_, std::move(made_));
}

std::vector<SourceRow*> SourceRowTree::append(SourceRow& parent,
                                              std::vector<std::unique_ptr<SourceRow>> rows) {
    std::vector<SourceRow*> out;
    appendTold(parent, std::move(rows), &out);
    return out;
}

// Runs a range add from check to insertion in one call; a reason from the check means the tree was
// not touched.
BatchAddOutcome SourceRowTree::batchAdd(SourceRow* focused, const BatchAddRequest& q) {
    RangeAdd add(*this, focused, q);
    BatchAddOutcome out;
    out.reason = add.reason();
    if (out.reason.isEmpty())
        out.added = add.finish();
    return out;
}

std::vector<SourceRow*> SourceRowTree::all() {
    std::vector<SourceRow*> out;
    collectRows(root_, out);
    return out;
}

// For a group followed by sources A and B, one source stands before B, so its number is 2. A row
// that is not in the order gives 0, like a group.
int SourceRowTree::number(const SourceRow* row) const {
    if (!row || row->group || !row->block)
        return 0;
    return order_.sourcesBefore(row) + 1;
}

}  // namespace vx::codecs
