#pragma once
// What the wall operations read of the source panels of the main window: whether the
// custom source tree is in use and its selected leaf, the selected controller input of the
// input trees, the description of a dragged source, and the few things the operations ask
// the panels to do (select an input's node, repaint the lists). The panels implement it;
// NoSourcePanels stands in while they are not attached (nothing selected, nothing
// described).

#include "foundation/settings/com_type.h"
#include "main/channels/channel_tree_rules.h"
#include "wall/wall_owner.h"

#include <QString>
#include <optional>

namespace vx {

// A leaf of the custom source tree.
struct CustomSourceLeaf {
    enum class Kind { Controller, Matrix, VNC, DecSource, Other };
    Kind kind = Kind::Other;
    int channel = 0;  // controller input; a matrix leaf's input port
    int subChannel = 0;
    ComType matrix = ComType::ctCtrl;  // a matrix leaf's kind
    QString idStr;                     // a screen-capture client's or decoder source's id
};

class SourcePanels {
public:
    virtual ~SourcePanels() = default;

    // The custom source tree takes the place of the controller input trees.
    virtual bool useCustomInputSrc() const = 0;
    // The selected leaf of the custom source tree; nullopt when nothing is selected.
    virtual std::optional<CustomSourceLeaf> selectedCustomSource() const = 0;
    // The selected leaf described as a drop source (stNone when it describes none).
    virtual DropSourceInfo describeSelectedCustomSource() const = 0;
    // The selected node of the controller input trees; nullopt when none.
    virtual std::optional<SelectedChannelInfo> selectedChannelInfo() const = 0;
    // Selects the node of an input channel's last entry in the controller input tree.
    virtual void selectChannelNode(int channel) = 0;
    // Describes a dragged source (preset stNone).
    virtual void describeDragSource(const DragSourceRef& source, DropSourceInfo& info) = 0;
    // Repaints every source list (the used inputs' marks follow the wall).
    virtual void invalidateSourceLists() = 0;
};

class NoSourcePanels final : public SourcePanels {
public:
    bool useCustomInputSrc() const override { return false; }
    std::optional<CustomSourceLeaf> selectedCustomSource() const override { return std::nullopt; }
    DropSourceInfo describeSelectedCustomSource() const override { return {}; }
    std::optional<SelectedChannelInfo> selectedChannelInfo() const override { return std::nullopt; }
    void selectChannelNode(int) override {}
    void describeDragSource(const DragSourceRef&, DropSourceInfo&) override {}
    void invalidateSourceLists() override {}
};

}  // namespace vx
