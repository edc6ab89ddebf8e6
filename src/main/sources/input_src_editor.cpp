/*
 * Edits a private copy of the custom source tree beside a second tree of the sources that the copy
 * lacks. Moves and drops shift nodes in place, while a deletion makes the second tree anew from
 * the available tree, which is held by reference and must outlive the editor. Leaf renames wait in
 * a list that the caption hooks of both trees consult first. Applying copies the edited tree out,
 * then hands the waiting names to the main tree's own setter. The hooks capture this, so the
 * editor must stay at one address.
 */
#include "main/sources/input_src_editor.h"

#include "foundation/lang/resource_texts.h"

#include <algorithm>

namespace vx {
namespace {

// Removes from `group`'s subtree every leaf that `exclusion` holds.
void removeContained(InputGroup& group, const InputGroup& exclusion) {
    // Backwards, because deleteAt shifts the later children down; counting up would skip the child
    // after a deleted one. Groups emptied here stay.
    for (int i = group.count() - 1; i >= 0; --i) {
        InputSrc* child = group.item(i);
        if (child->isGroup())
            removeContained(static_cast<InputGroup&>(*child), exclusion);
        else if (exclusion.contains(*child))
            group.deleteAt(i);
    }
}

// The path of positions from the root down to the node.
std::vector<int> pathOf(const InputSrc* node) {
    // The root adds no index, and climbing yields the deepest index first, hence the reverse: the
    // third child of the second top-level group gives {1, 2}.
    std::vector<int> path;
    for (const InputSrc* n = node; n && n->parent(); n = n->parent())
        path.push_back(n->index());
    std::reverse(path.begin(), path.end());
    return path;
}

bool hasSelectedAncestor(const InputSrc* node, const std::vector<InputSrc*>& selected) {
    for (const InputGroup* p = node->parent(); p; p = p->parent()) {
        if (std::find(selected.begin(), selected.end(), p) != selected.end())
            return true;
    }
    return false;
}

InputGroup& groupOf(InputSrc& node, InputRoot& root) {
    return node.parent() ? *node.parent() : root;
}

}  // namespace

std::vector<InputSrc*> topmostInDisplayOrder(const std::vector<InputSrc*>& selected) {
    std::vector<InputSrc*> out;
    for (InputSrc* n : selected) {
        if (n && !hasSelectedAncestor(n, selected) &&
            std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    }
    // Vectors compare element by element, which is display order: {0, 2} < {1} < {1, 0}. Paths say
    // nothing about which tree a node is in, so a selection should come from one tree.
    std::stable_sort(out.begin(), out.end(),
                     [](const InputSrc* a, const InputSrc* b) { return pathOf(a) < pathOf(b); });
    return out;
}

InputSrcEditor::InputSrcEditor(const InputRoot& mainTree, const InputRoot& available)
    : available_(available) {
    user_.assign(mainTree);
    liveCaption_ = mainTree.onGetCaption;
    hookCaptions(user_);
    rebuildOrg();
}

void InputSrcEditor::hookCaptions(InputRoot& root) {
    // A waiting rename wins over the live caption. Setting a caption through the tree also ends in
    // the rename list, so the real source keeps its name until applyTo.
    root.onGetCaption = [this](const InputSrc& leaf) -> QString {
        if (const Rename* r = findRename(leaf))
            return r->text;
        return liveCaption_ ? liveCaption_(leaf) : QString();
    };
    root.onSetCaption = [this](InputSrc& leaf, const QString& text) { rename(leaf, text); };
}

void InputSrcEditor::rebuildOrg() {
    org_.assign(available_);
    if (!liveCaption_)
        liveCaption_ = available_.onGetCaption;
    hookCaptions(org_);
    removeContained(org_, user_);
}

InputGroup& InputSrcEditor::insertGroup(InputSrc* selected) {
    if (!selected || !selected->parent()) {
        auto& g = user_.add<InputGroup>();
        g.setCaption(resText("SNewGroup"));
        return g;
    }
    InputGroup& parent = *selected->parent();
    auto& g = parent.add<InputGroup>();
    g.setCaption(resText("SNewGroup"));
    // add put the group at the end. With the selection at 1 of four children, the new group goes
    // from 4 to 2.
    parent.move(g.index(), selected->index() + 1);
    return g;
}

InputGroup* InputSrcEditor::insertChildGroup(InputSrc* selected) {
    if (!selected || !selected->isGroup())
        return nullptr;
    auto& parent = static_cast<InputGroup&>(*selected);
    auto& g = parent.add<InputGroup>();
    g.setCaption(resText("SNewGroup"));
    parent.expanded = true;
    return &g;
}

void InputSrcEditor::deleteSources(const std::vector<InputSrc*>& selected) {
    // Taking just the topmost nodes matters here: deleting a group destroys its children, and a
    // child still in the list would then be a dangling pointer.
    for (InputSrc* n : topmostInDisplayOrder(selected)) {
        if (n->root() != &user_ || !n->parent())
            continue;
        n->parent()->deleteAt(n->index());
    }
    rebuildOrg();
}

bool InputSrcEditor::canMoveUp(const InputSrc* node) {
    return node && node->parent() && node->index() > 0;
}

bool InputSrcEditor::canMoveDown(const InputSrc* node) {
    return node && node->parent() && node->index() < node->parent()->count() - 1;
}

bool InputSrcEditor::canMoveLeft(const InputSrc* node) {
    return node && node->parent() && node->parent()->parent();
}

bool InputSrcEditor::canMoveRight(const InputSrc* node) {
    if (!canMoveUp(node))
        return false;
    return node->parent()->item(node->index() - 1)->isGroup();
}

bool InputSrcEditor::moveUp(InputSrc* node) {
    if (!canMoveUp(node))
        return false;
    node->parent()->move(node->index(), node->index() - 1);
    return true;
}

bool InputSrcEditor::moveDown(InputSrc* node) {
    if (!canMoveDown(node))
        return false;
    node->parent()->move(node->index(), node->index() + 1);
    return true;
}

bool InputSrcEditor::moveLeft(InputSrc* node) {
    if (!canMoveLeft(node))
        return false;
    InputGroup* oldGroup = node->parent();
    InputGroup* grand = oldGroup->parent();
    node->setParent(grand);
    // The old group stays where it is while the node arrives at the end. With the group at 1 of
    // three siblings, the node goes from 3 to 2.
    grand->move(node->index(), oldGroup->index() + 1);
    return true;
}

bool InputSrcEditor::moveRight(InputSrc* node) {
    if (!canMoveRight(node))
        return false;
    auto* target = static_cast<InputGroup*>(node->parent()->item(node->index() - 1));
    node->setParent(target);
    return true;
}

std::vector<InputSrc*> InputSrcEditor::dropOnUser(const std::vector<InputSrc*>& dragged,
                                                  InputSrc* target) {
    std::vector<InputSrc*> moved;
    if (target && target->root() != &user_)
        return moved;
    for (InputSrc* n : topmostInDisplayOrder(dragged)) {
        const bool fromUser = n->root() == &user_;
        if (!fromUser && n->root() != &org_)
            continue;
        if (!n->parent())
            continue;
        // A group dropped into its own subtree would take the target away with it when detached.
        if (fromUser && target &&
            (n == target || (n->isGroup() && static_cast<InputGroup*>(n)->isAncestorOf(target))))
            continue;
        InputGroup* group = nullptr;
        int position = -1;  // -1: at the end
        if (!target) {
            group = &user_;
        } else if (target->isGroup()) {
            group = static_cast<InputGroup*>(target);
        } else {
            group = &groupOf(*target, user_);
        }
        std::unique_ptr<InputSrc> node = n->setParent(nullptr);
        if (!node)
            continue;
        InputSrc& placed = group->adopt(std::move(node));
        if (target && !target->isGroup()) {
            // The target's index is read after the node was detached and adopted at the end, so it
            // is right even within one group. Dropping A and B on X puts A before X, then B at X's
            // new index: A, B, X.
            position = target->index();
            group->move(placed.index(), position);
        }
        moved.push_back(&placed);
    }
    return moved;
}

const InputSrcEditor::Rename* InputSrcEditor::findRename(const InputSrc& leaf) const {
    for (const Rename& r : renames_) {
        // Matched by source rather than by address, so one rename covers the copies in both trees
        // and survives a rebuild of the available tree.
        if (r.key->sameSource(leaf))
            return &r;
    }
    return nullptr;
}

void InputSrcEditor::rename(InputSrc& node, const QString& text) {
    if (text.isEmpty())
        return;
    if (node.isGroup()) {
        node.setCaption(text);
        return;
    }
    for (Rename& r : renames_) {
        if (r.key->sameSource(node)) {
            r.text = text;
            return;
        }
    }
    // The key is a copy of its own, because the node may be deleted before the names are applied.
    std::unique_ptr<InputSrc> key = createInputSrc(node.kind());
    key->assign(node);
    renames_.push_back({std::move(key), text});
}

void InputSrcEditor::applyTo(InputRoot& mainTree) {
    // The main tree's callbacks are kept across assign; otherwise it could end up with the
    // editor's hooks, which point into an object that goes away with the dialog.
    auto getCaption = mainTree.onGetCaption;
    auto setCaption = mainTree.onSetCaption;
    auto getImage = mainTree.onGetImageIndex;
    mainTree.assign(user_);
    mainTree.onGetCaption = getCaption;
    mainTree.onSetCaption = setCaption;
    mainTree.onGetImageIndex = getImage;
    for (Rename& r : renames_) {
        if (setCaption)
            setCaption(*r.key, r.text);
    }
    renames_.clear();
}

}  // namespace vx
