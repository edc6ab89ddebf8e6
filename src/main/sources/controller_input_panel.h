#pragma once
// The "控制器输入" group of the navigation bar: the controller-input tree (channels with their
// crops), its flat filtered copy, and the filter box with its keys (Ctrl+Enter filters, Down
// and Up search the next and previous match, Enter puts the selection on the wall). Drags
// start only for usable inputs while the controller link is idle; double-click and Enter
// report the selection unless it is a placeholder.

#include "main/channels/channel_tree_rules.h"
#include "main/sources/channel_tree_view.h"
#include "wall/wall_owner.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QTabWidget;

namespace vx {

class ChannelList;
class SourceTreeWidget;

class ControllerInputPanel : public QWidget {
    Q_OBJECT
public:
    ControllerInputPanel(ChannelList& list, QWidget* parent = nullptr);
    ~ControllerInputPanel() override;

    QTabWidget* tcInput = nullptr;
    QLineEdit* edtInputSrcFilter1 = nullptr;
    SourceTreeWidget* tvCin = nullptr;
    SourceTreeWidget* tvCin2 = nullptr;

    ChannelList& channels() const { return list_; }
    ChannelTreeView& tree() const { return *tree_; }

    // Whether the controller link is busy (drags wait for it); unset: idle.
    std::function<bool()> linkBusy;
    // The signal-presence display: 0 off, else on (nodes show their dot).
    void setStatusMode(int mode) { statusMode_ = mode; }
    int statusMode() const { return statusMode_; }

    // Rebuilds both trees from the channel list (after every list build).
    void rebuild();
    // Every node's text and images, and the filtered copy's images.
    void updateAllChannelNodes();
    // Red text for the entries `inUse` says the wall shows.
    void highlightUsed(const std::function<bool(const ChannelData&)>& inUse);

    // The tree that shows the selection: the filtered copy when it is visible.
    SourceTreeWidget* activeTree() const;
    ChannelSelection currentSelection() const;
    // What the selected node describes, for putting it on the wall.
    std::optional<SelectedChannelInfo> selectedChannelInfo() const;

    // Blank text: the full tree again. Otherwise the matching channels and crops in the
    // filtered copy.
    void filterChannelTree(const QString& text);
    bool filterShown() const;
    // The ring search in the full tree.
    bool findNextChannelNode(const QString& text, RingSearchMode mode);
    // Selects the entry's node (and its copy while the filtered copy is shown).
    void selectEntry(const ChannelData* entry);
    // A selection in the filtered copy is selected in the full tree too.
    void mirrorFilterSelection();

    // The wall canvas asks what a drag from `source` carries; nullopt when it is none of
    // this panel's trees or its node describes nothing.
    std::optional<DropSourceInfo> describeDrag(const QObject* source);
    // The name a drag carries, or nullopt when the drag must not start.
    std::optional<QString> dragNameFor(const SourceTreeWidget* tree) const;

    // Double-click and Enter: reports the selection unless it is empty or a placeholder.
    void activateSelection();

Q_SIGNALS:
    // The operator wants the selected input on the wall.
    void activated(const vx::SelectedChannelInfo& info);
    // The shown channel set changed (the thumbnails follow).
    void filterChanged();
    void contextMenuRequested(QWidget* tree, QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onFilterKey(QKeyEvent* key);
    void onFilterTextChanged(const QString& text);
    void showFullTree();

    ChannelList& list_;
    std::unique_ptr<ChannelTreeView> tree_;
    int statusMode_ = 0;
};

}  // namespace vx
