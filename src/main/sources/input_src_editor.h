#pragma once
// The model side of the source list editor: the administrator's copy of the custom source
// tree ("user" tree), the sources not yet placed in it ("available" tree), and the
// operations of the editor's buttons and drags. Nothing here touches a widget.
//
// Renames are kept in the editor: a leaf's new name shows in both trees at once but reaches
// the real source only when the editor's result is applied (OK); a group's caption is part of
// the copy and comes back with it.

#include "main/sources/input_src_tree.h"

#include <QString>
#include <memory>
#include <vector>

namespace vx {

class InputSrcEditor {
public:
    // `mainTree` is copied; `available` is copied now and again after every deletion.
    InputSrcEditor(const InputRoot& mainTree, const InputRoot& available);

    InputRoot& userRoot() { return user_; }
    InputRoot& orgRoot() { return org_; }

    // The available tree again: a copy of the available sources without those that the user
    // tree holds.
    void rebuildOrg();

    // "插入分组": a new group "新分组" after the selected node among its siblings (at the top
    // level without a selection).
    InputGroup& insertGroup(InputSrc* selected);
    // "插入子分组": a new group "新分组" as the last child of a selected group; null for a
    // leaf or none.
    InputGroup* insertChildGroup(InputSrc* selected);
    // "删除": removes the selected nodes of the user tree (a node whose ancestor is selected
    // goes with it); their sources become available again.
    void deleteSources(const std::vector<InputSrc*>& selected);

    static bool canMoveUp(const InputSrc* node);
    static bool canMoveDown(const InputSrc* node);
    // Inside a group (its parent has a parent).
    static bool canMoveLeft(const InputSrc* node);
    // Its previous sibling is a group.
    static bool canMoveRight(const InputSrc* node);
    bool moveUp(InputSrc* node);
    bool moveDown(InputSrc* node);
    // Out of its group, directly after that group.
    bool moveLeft(InputSrc* node);
    // Into its previous sibling group, as the last child.
    bool moveRight(InputSrc* node);

    // Drops nodes of either tree on the user tree: onto a group as its last children, onto a
    // leaf into the leaf's group directly before it (keeping their order), onto nothing at the
    // top level. Nodes are taken top-to-bottom without those whose ancestor is dragged too;
    // within the user tree the target itself and its ancestors are skipped. Returns the nodes
    // that moved, in order.
    std::vector<InputSrc*> dropOnUser(const std::vector<InputSrc*>& dragged, InputSrc* target);

    // A new caption from the editor: a group takes it; a leaf keeps it until apply. An empty
    // text changes nothing.
    void rename(InputSrc& node, const QString& text);
    int pendingRenames() const { return int(renames_.size()); }

    // OK: the main tree becomes the user tree and the kept renames reach their sources.
    void applyTo(InputRoot& mainTree);

private:
    struct Rename {
        std::unique_ptr<InputSrc> key;
        QString text;
    };
    const Rename* findRename(const InputSrc& leaf) const;
    void hookCaptions(InputRoot& root);

    InputRoot user_;
    InputRoot org_;
    const InputRoot& available_;
    std::function<QString(const InputSrc&)> liveCaption_;
    std::vector<Rename> renames_;
};

// The nodes of `selected` without those whose ancestor is selected too, in display order of
// the tree they belong to.
std::vector<InputSrc*> topmostInDisplayOrder(const std::vector<InputSrc*>& selected);

}  // namespace vx
