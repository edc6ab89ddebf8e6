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
        auto s = r->idStr.isEmpty() ? std::make_unique<DecSource>()
                                    : std::make_unique<DecSource>(r->idStr);
        s->factory = profiles && !r->factory.isEmpty() ? profiles->findByName(r->factory) : nullptr;
        s->ip = r->ip;
        s->port = r->port;
        s->protocol = r->protocol;
        s->quality = r->quality;
        s->userName = r->userName;
        s->password = r->password;
        s->setDispName(r->name);
        s->channel = r->channel & 0xFF;
        s->subChannel = r->subChannel & 0xFF;
        s->sdkPort = r->sdkPort;
        s->localId = r->localId;
        s->localPwd = r->localPwd;
        s->server28181Ip = r->server28181Ip;
        s->server28181Port = r->server28181Port & 0xFFFF;
        s->type = r->type == kDecSrcRdv || r->type == kDecSrcStreamServer ? r->type : kDecSrcRtsp;
        node.sources.push_back(out.localSources.add(std::move(s)));
    }
}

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
    SourceRow* p = rows.front()->parent;
    for (const SourceRow* r : rows) {
        if (r->parent != p)
            return nullptr;
    }
    return p;
}

std::unique_ptr<SourceRow> takeRow(SourceRow* row) {
    auto& siblings = row->parent->children;
    const auto it = siblings.begin() + row->indexInParent();
    auto owned = std::move(*it);
    siblings.erase(it);
    return owned;
}

void appendRow(SourceRow& parent, std::unique_ptr<SourceRow> row) {
    row->parent = &parent;
    row->place = int(parent.children.size());
    parent.children.push_back(std::move(row));
}

// Tells the watcher of a change in many places once, before its first step, and after it,
// the numbers marked stale first (the watcher may have read them in between).
class RowReshape {
public:
    RowReshape(SourceRowWatcher* watcher, bool& numbersStale)
        : watcher_(watcher), numbersStale_(numbersStale) {}
    ~RowReshape() {
        numbersStale_ = true;
        if (begun_)
            watcher_->reshaped();
    }
    RowReshape(const RowReshape&) = delete;
    RowReshape& operator=(const RowReshape&) = delete;
    void begin() {
        if (watcher_ && !begun_) {
            begun_ = true;
            watcher_->reshaping();
        }
    }

private:
    SourceRowWatcher* watcher_;
    bool& numbersStale_;
    bool begun_ = false;
};

// More runs of removed rows than this go as one reshaping.
constexpr std::size_t kRemovedRunsOneByOne = 64;

}  // namespace

int SourceRow::indexInParent() const {
    if (!parent)
        return -1;
    const auto& siblings = parent->children;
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

void SourceRowTree::appendTold(SourceRow& parent, std::unique_ptr<SourceRow> row) {
    const int at = int(parent.children.size());
    if (watcher_)
        watcher_->addingRows(parent, at, at);
    appendRow(parent, std::move(row));
    // Stale only now: the watcher may have read the numbers before the row came.
    numbersStale_ = true;
    if (watcher_)
        watcher_->addedRows();
}

void SourceRowTree::fromCatalogue(const DecSourceMgr& catalogue) {
    RowReshape reshape(watcher_, numbersStale_);
    reshape.begin();
    numbersStale_ = true;
    root_.children.clear();
    fillRows(root_, catalogue.localNode);
}

void SourceRowTree::toCatalogue(DecSourceMgr& out, const DecSrcFactoryMgr* profiles) const {
    out.clearLocal();
    out.serverMode = false;
    fillNode(root_, out.localNode, out, profiles);
}

SourceRow* SourceRowTree::target(SourceRow* focused) {
    if (focused && focused->group)
        return focused;
    if (focused && focused->parent && focused->parent != &root_ && focused->parent->group)
        return focused->parent;
    return &root_;
}

SourceRow* SourceRowTree::addSource(SourceRow* focused) {
    numbersStale_ = true;
    SourceRow* t = target(focused);
    appendTold(*t, std::make_unique<SourceRow>());
    return t->children.back().get();
}

SourceRow* SourceRowTree::addGroup(SourceRow* focused, const QString& title) {
    numbersStale_ = true;
    SourceRow* t = target(focused);
    auto g = std::make_unique<SourceRow>();
    g->group = true;
    g->name = title;
    appendTold(*t, std::move(g));
    return t->children.back().get();
}

void SourceRowTree::remove(const std::vector<SourceRow*>& rows) {
    numbersStale_ = true;
    // Rows below another removed row go with it; each parent's list is walked once.
    const std::unordered_set<const SourceRow*> chosen(rows.begin(), rows.end());
    std::unordered_set<SourceRow*> parents;
    for (SourceRow* r : rows) {
        if (r == &root_ || !r->parent)
            continue;
        bool covered = false;
        for (const SourceRow* p = r->parent; p && !covered; p = p->parent)
            covered = chosen.contains(p);
        if (!covered)
            parents.insert(r->parent);
    }
    // The runs of neighbouring removed rows, in order within each parent.
    struct Run {
        SourceRow* parent;
        int first, last;
    };
    std::vector<Run> runs;
    for (SourceRow* p : parents) {
        const int count = int(p->children.size());
        for (int i = 0; i < count; ++i) {
            if (!chosen.contains(p->children[std::size_t(i)].get()))
                continue;
            if (!runs.empty() && runs.back().parent == p && runs.back().last == i - 1)
                runs.back().last = i;
            else
                runs.push_back({p, i, i});
        }
    }
    if (!watcher_ || runs.size() > kRemovedRunsOneByOne) {
        RowReshape reshape(watcher_, numbersStale_);
        if (!runs.empty())
            reshape.begin();
        for (SourceRow* p : parents)
            std::erase_if(p->children, [&chosen](const auto& c) { return chosen.contains(c.get()); });
        return;
    }
    // From the last run back, so the places of the runs still to go stay as they were.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        auto& c = run->parent->children;
        watcher_->removingRows(*run->parent, run->first, run->last);
        c.erase(c.begin() + run->first, c.begin() + run->last + 1);
        numbersStale_ = true;
        watcher_->removedRows();
    }
}

bool SourceRowTree::moveUp(const std::vector<SourceRow*>& rows) {
    numbersStale_ = true;
    SourceRow* p = commonParent(rows);
    if (!p)
        return false;
    const std::set<const SourceRow*> selected(rows.begin(), rows.end());
    auto& c = p->children;
    bool moved = false;
    RowReshape reshape(watcher_, numbersStale_);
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
            i = end;
        }
    }
    return moved;
}

bool SourceRowTree::moveDown(const std::vector<SourceRow*>& rows) {
    numbersStale_ = true;
    SourceRow* p = commonParent(rows);
    if (!p)
        return false;
    const std::set<const SourceRow*> selected(rows.begin(), rows.end());
    auto& c = p->children;
    bool moved = false;
    RowReshape reshape(watcher_, numbersStale_);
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
    numbersStale_ = true;
    SourceRow* p = commonParent(rows);
    if (!p || p == &root_ || !p->parent)
        return false;
    SourceRow* level = p->parent;
    RowReshape reshape(watcher_, numbersStale_);
    reshape.begin();
    for (SourceRow* r : rows)
        appendRow(*level, takeRow(r));
    return true;
}

SourceRow* SourceRowTree::moveIn(const std::vector<SourceRow*>& rows, const QString& title) {
    numbersStale_ = true;
    SourceRow* p = commonParent(rows);
    if (!p)
        return nullptr;
    RowReshape reshape(watcher_, numbersStale_);
    reshape.begin();
    int first = int(p->children.size());
    for (const SourceRow* r : rows)
        first = std::min(first, r->indexInParent());
    SourceRow* into = nullptr;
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
    if (count <= kMaxLocalSources)
        return {};
    return delphiFormat(srcText("SDecSrcTooMany"), {kMaxLocalSources, count});
}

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

bool RangeAdd::make(int most) {
    const BatchAddRequest& q = request_;
    for (int i = 0; i < most && int(made_.size()) < count_; ++i) {
        if (channel_ > q.channelEnd) {
            channel_ = q.channelStart;
            ++address_;
            addressText_.clear();
        }
        // One text for all the channels of an address.
        if (addressText_.isEmpty())
            addressText_ = net_ + QString::number(address_);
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
    make(count_);
    return rows_.append(*target_, std::move(made_));
}

std::vector<SourceRow*> SourceRowTree::append(SourceRow& parent,
                                              std::vector<std::unique_ptr<SourceRow>> rows) {
    std::vector<SourceRow*> out;
    if (rows.empty())
        return out;
    out.reserve(rows.size());
    // One step for all the rows: the watcher hears of them once.
    const int at = int(parent.children.size());
    if (watcher_)
        watcher_->addingRows(parent, at, at + int(rows.size()) - 1);
    parent.children.reserve(parent.children.size() + rows.size());
    for (auto& r : rows) {
        out.push_back(r.get());
        appendRow(parent, std::move(r));
    }
    numbersStale_ = true;
    if (watcher_)
        watcher_->addedRows();
    return out;
}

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

void SourceRowTree::numberRows() const {
    // Tree order without recursion: a row, then its children, then its next sibling.
    std::vector<std::pair<const SourceRow*, size_t>> stack{{&root_, 0}};
    int n = 0;
    while (!stack.empty()) {
        auto& [row, next] = stack.back();
        if (next == row->children.size()) {
            stack.pop_back();
            continue;
        }
        const SourceRow* c = row->children[next++].get();
        c->number = c->group ? 0 : ++n;
        if (!c->children.empty())
            stack.push_back({c, 0});
    }
    sourceCount_ = n;
    numbersStale_ = false;
}

int SourceRowTree::number(const SourceRow* row) const {
    if (!row || row->group)
        return 0;
    if (numbersStale_)
        numberRows();
    return row->number;
}

int SourceRowTree::sourceCount() const {
    if (numbersStale_)
        numberRows();
    return sourceCount_;
}

}  // namespace vx::codecs
