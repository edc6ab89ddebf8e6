/*
 * Implements the nodes of a source tree: editing, deep copying, searching by source and creation.
 * Ownership lies in the unique_ptrs of a group's items, while parent_ is a plain back pointer that
 * adopt sets and take resets. A leaf has no caption or image of its own, so it climbs to the root
 * and calls a handler there with itself as argument. Node pointers survive moves within and
 * between groups, but not the destruction of a node by clear, deleteAt or an assign onto its
 * group.
 */
#include "main/sources/input_src_tree.h"

#include "main/channels/channel_names.h"

#include <algorithm>

namespace vx {

// --- InputSrc ------------------------------------------------------------------------------

QString InputSrc::getCaption() const {
    const InputRoot* r = root();
    // The handler is tested as well as the root because calling an empty std::function throws.
    if (r && r->onGetCaption)
        return r->onGetCaption(*this);
    return {};
}

// The leaf keeps nothing of the text; without a root or a rename handler it is dropped.
void InputSrc::setCaption(const QString& text) {
    InputRoot* r = root();
    if (r && r->onSetCaption)
        r->onSetCaption(*this, text);
}

int InputSrc::getImageIndex() const {
    const InputRoot* r = root();
    if (r && r->onGetImageIndex)
        return r->onGetImageIndex(*this);
    return -1;
}

// The topmost node counts only if its kind is Root: a leaf in a detached group climbs to that
// group and gets null.
InputRoot* InputSrc::root() const {
    const InputSrc* node = this;
    while (node->parent_)
        node = node->parent_;
    if (node->kind() == InputSrcKind::Root)
        return static_cast<InputRoot*>(const_cast<InputSrc*>(node));
    return nullptr;
}

int InputSrc::index() const {
    if (!parent_)
        return -1;
    for (int i = 0; i < parent_->count(); ++i) {
        if (parent_->item(i) == this)
            return i;
    }
    return -1;
}

std::unique_ptr<InputSrc> InputSrc::setParent(InputGroup* group) {
    if (!parent_)
        return nullptr;  // owned by the caller: InputGroup::adopt moves it
    // This has to be refused before the node is detached: a group placed below itself would form
    // an ownership cycle that no tree reaches. isAncestorOf also counts the group itself, so
    // moving it into itself is refused too.
    if (group && isGroup() && static_cast<const InputGroup*>(this)->isAncestorOf(group))
        return nullptr;
    // Until adopt runs, this local pointer is the only owner. If the target is already the parent,
    // the node just goes to the end: moving A within A, B, C gives B, C, A.
    std::unique_ptr<InputSrc> self = parent_->take(index());
    if (!group)
        return self;
    group->adopt(std::move(self));
    return nullptr;
}

void InputSrc::assign(const InputSrc& source) {
    if (source.isGroup() && isGroup())
        caption_ = source.caption_;
}

// --- InputGroup ----------------------------------------------------------------------------

void InputGroup::setCaption(const QString& text) {
    caption_ = cleanChannelName(text);
}

void InputGroup::assign(const InputSrc& source) {
    // The caption is copied before the checks below, so it is taken over even when the children
    // are not.
    InputSrc::assign(source);
    if (!source.isGroup() || &source == this)
        return;
    const auto& from = static_cast<const InputGroup&>(source);
    // A group inside the source would copy itself without end; a source inside this group
    // would be destroyed by the clear below.
    if (isAncestorOf(&from) || from.isAncestorOf(this))
        return;
    clear();
    for (int i = 0; i < from.count(); ++i) {
        const InputSrc* child = from.item(i);
        // The new child is attached empty and then filled by its own virtual assign, which
        // recurses for a group.
        InputSrc& copy = add(child->kind());
        copy.assign(*child);
    }
}

InputSrc* InputGroup::item(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return items_[size_t(index)].get();
}

InputSrc& InputGroup::add(InputSrcKind kind) {
    return adopt(createInputSrc(kind));
}

// The node must be non-null and already detached, since a former parent is not told. The reference
// is taken first because the move leaves the pointer empty.
InputSrc& InputGroup::adopt(std::unique_ptr<InputSrc> node) {
    InputSrc& n = *node;
    n.parent_ = this;
    items_.push_back(std::move(node));
    return n;
}

void InputGroup::clear() {
    items_.clear();
}

// Dropping the returned pointer destroys the node with its subtree.
void InputGroup::deleteAt(int index) {
    take(index);
}

std::unique_ptr<InputSrc> InputGroup::take(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    // The node is moved out before the erase, which would otherwise destroy it.
    std::unique_ptr<InputSrc> node = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    node->parent_ = nullptr;
    return node;
}

void InputGroup::move(int from, int to) {
    if (from < 0 || from >= count())
        return;
    // The check above also ensures at least one item, which clamp needs for a valid range. The
    // target counts in the list after removal, so it is the final position: moving 0 to 2 in A, B,
    // C, D gives B, C, A, D.
    to = std::clamp(to, 0, count() - 1);
    std::unique_ptr<InputSrc> node = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(node));
}

// Matching goes by key, not by address, so a leaf that is itself in this subtree can be found as
// its own match.
InputSrc* InputGroup::findSame(const InputSrc& leaf) const {
    if (leaf.isGroup())
        return nullptr;
    for (const auto& child : items_) {
        if (child->isGroup()) {
            if (InputSrc* found = static_cast<const InputGroup&>(*child).findSame(leaf))
                return found;
        } else if (child->sameSource(leaf)) {
            return child.get();
        }
    }
    return nullptr;
}

// Climbs from the node instead of searching the subtree, so the cost is the node's depth; null
// gives false.
bool InputGroup::isAncestorOf(const InputSrc* node) const {
    for (const InputSrc* n = node; n; n = n->parent())
        if (n == this)
            return true;
    return false;
}

std::vector<InputSrc*> InputGroup::descendants() const {
    std::vector<InputSrc*> out;
    for (const auto& child : items_) {
        // A group comes before its own nodes: a group G holding a and b, followed by c, gives G,
        // a, b, c. The pointers do not own the nodes.
        out.push_back(child.get());
        if (child->isGroup()) {
            const std::vector<InputSrc*> below =
                static_cast<const InputGroup&>(*child).descendants();
            out.insert(out.end(), below.begin(), below.end());
        }
    }
    return out;
}

// --- Leaves --------------------------------------------------------------------------------

void InputController::assign(const InputSrc& source) {
    // The kind check makes the cast below valid; a node of another kind changes nothing here.
    if (source.kind() != kind())
        return;
    const auto& s = static_cast<const InputController&>(source);
    channel = s.channel;
    subChannel = s.subChannel;
}

bool InputController::sameSource(const InputSrc& other) const {
    if (other.kind() != kind())
        return false;
    const auto& o = static_cast<const InputController&>(other);
    return o.channel == channel && o.subChannel == subChannel;
}

void InputMatrix::assign(const InputSrc& source) {
    if (source.kind() != kind())
        return;
    const auto& s = static_cast<const InputMatrix&>(source);
    channel = s.channel;
    matrix = s.matrix;
}

bool InputMatrix::sameSource(const InputSrc& other) const {
    if (other.kind() != kind())
        return false;
    const auto& o = static_cast<const InputMatrix&>(other);
    return o.matrix == matrix && o.channel == channel;
}

void InputVNC::assign(const InputSrc& source) {
    if (source.kind() != kind())
        return;
    const auto& s = static_cast<const InputVNC&>(source);
    idStr = s.idStr;
    vncType = s.vncType;
}

// The kind is tested first because the cast depends on it. vncType takes no part, so two leaves
// with one id match even if their types differ.
bool InputVNC::sameSource(const InputSrc& other) const {
    return other.kind() == kind() &&
           static_cast<const InputVNC&>(other).idStr.compare(idStr, Qt::CaseInsensitive) == 0;
}

void InputDecSource::assign(const InputSrc& source) {
    if (source.kind() == kind())
        idStr = static_cast<const InputDecSource&>(source).idStr;
}

bool InputDecSource::sameSource(const InputSrc& other) const {
    return other.kind() == kind() &&
           static_cast<const InputDecSource&>(other).idStr.compare(idStr, Qt::CaseInsensitive) == 0;
}

// --- InputRoot -----------------------------------------------------------------------------

void InputRoot::assign(const InputSrc& source) {
    InputGroup::assign(source);
    // A plain group as source replaces the children but leaves this root's handlers in place. From
    // a root the callables are copied, so whatever they refer to must outlive both roots.
    if (source.kind() != InputSrcKind::Root)
        return;
    const auto& s = static_cast<const InputRoot&>(source);
    onGetCaption = s.onGetCaption;
    onSetCaption = s.onSetCaption;
    onGetImageIndex = s.onGetImageIndex;
}

// --- Factories -----------------------------------------------------------------------------

std::unique_ptr<InputSrc> createInputSrc(InputSrcKind kind) {
    switch (kind) {
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            // Handlers are looked up only at the topmost node, so a root nested as a child would
            // gain nothing over a plain group.
            return std::make_unique<InputGroup>();
        case InputSrcKind::Controller:
            return std::make_unique<InputController>();
        case InputSrcKind::Matrix:
            return std::make_unique<InputMatrix>();
        case InputSrcKind::VNC:
            return std::make_unique<InputVNC>();
        case InputSrcKind::DecSource:
            return std::make_unique<InputDecSource>();
    }
    return nullptr;
}

std::unique_ptr<InputSrc> createInputSrc(const QString& className) {
    // The names must equal each class's className() exactly, letter case included, or saved nodes
    // are skipped on loading. InputRoot inherits the group's name and so has no row.
    static const struct {
        const char* name;
        InputSrcKind kind;
    } table[] = {
        {"TInputGroup", InputSrcKind::Group},
        {"TInputController", InputSrcKind::Controller},
        {"TInputMatrix", InputSrcKind::Matrix},
        {"TInputVNC", InputSrcKind::VNC},
        {"TInputDecSource", InputSrcKind::DecSource},
    };
    for (const auto& row : table) {
        if (className == QLatin1String(row.name))
            return createInputSrc(row.kind);
    }
    return nullptr;
}

}  // namespace vx
