#pragma once
// The decoder source panel: the catalogue of network video sources as a tree of groups and
// sources, a filter box that finds a source as the operator types (200 ms after the last
// key), and drags of a source onto the wall. A double click, or Enter in the filter box,
// asks the owner to put the focused source on the selected wall window; the tree's popup
// asks for a rename, the focused source's properties and the cycling commands. The same
// popup also serves decoder-source leaves of other source lists of the window.

#include <QString>
#include <QTreeWidget>
#include <QWidget>
#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
class QTimer;

namespace vx::codecs {

class DecSource;
class DecSourceList;
class DecSourceMgr;
class DecSourceNode;

// How a search walks the list: from the first source, from the focused one, backwards from
// the one before it, forwards from the one after it.
enum class DecSearchMode { fromFirst = 0, fromFocused = 1, previous = 2, next = 3 };

// The position of the first source whose display name contains the text (ignoring case),
// walking the list from `focused` as the mode says and wrapping; -1 for an empty text or
// list, or when nothing matches before the walk comes back.
int findDecSource(const DecSourceList& list, const QString& text, int focused, DecSearchMode mode);

class DecSourceTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit DecSourceTreeWidget(QWidget* parent = nullptr);
    // The drag data for the current item; null cancels the drag.
    std::function<QMimeData*()> dragData;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

class DecoderSourcePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFilterDelayMs = 200;
    static constexpr int kGroupImage = 18;
    static constexpr int kSourceImage = 12;

    explicit DecoderSourcePanel(QWidget* parent = nullptr);
    ~DecoderSourcePanel() override;

    QLineEdit* edtDecSrcFilter = nullptr;
    DecSourceTreeWidget* DecTreeList = nullptr;
    QTimer* tmrDecFilterDelay = nullptr;
    // The tree's popup: "改名", "属性", "同步轮巡" and "开启轮巡".
    QMenu* pmDecSource = nullptr;
    QAction* actRename = nullptr;
    QAction* btnDecSourceProp = nullptr;
    QAction* btnDecSourceCycle = nullptr;
    QAction* btnActiveIPSynCycle = nullptr;

    // The ids of the sources inputs on the wall show (red text); unset: none.
    std::function<QSet<QString>()> sourcesInUse;
    // The drag data of a source; unset: sources do not drag.
    std::function<QMimeData*(const DecSource& source)> dragData;

    // Groups in list order, each followed by its sub-groups and its sources; the root's own
    // sources after all root groups; everything expanded.
    void build(DecSourceMgr& catalogue);
    // The same over several turns of the window's loop: the nodes are made a slice at a time
    // apart from the list (a catalogue may hold a hundred thousand sources), which takes them
    // in one step at the end, when `done` runs. A later build or detach drops one under way. A
    // catalogue of up to kBuildAtOnce sources is built at once (done runs in the call).
    static constexpr int kBuildAtOnce = 8192;
    void buildLater(DecSourceMgr& catalogue, std::function<void()> done = {});
    bool building() const { return building_ != nullptr; }
    // Lets go of the catalogue (its owner is about to free it): the list empties and finds
    // no source until it is built again.
    void detach();
    // The source of the focused node; null for a group node or none.
    DecSource* selectedSource() const;
    // Focuses, reveals and selects the node of the source at that position of the list.
    bool focusSource(const DecSource* source);
    // Runs the search over the active list and focuses what it finds.
    bool search(const QString& text, DecSearchMode mode);
    // Text colours again from sourcesInUse: only the nodes of sources that came into use or
    // left it change (a catalogue may hold a hundred thousand).
    void refreshInUse();
    // Source node texts again from the catalogue (after a rename elsewhere).
    void refreshNames();
    // Before the popup shows over this tree: "属性" only for a source, "改名" only for a node
    // that can be renamed.
    void updatePopup();
    // Before the popup shows over another list's decoder-source leaf: "属性" when that list
    // has a selection, "改名" always (that list renames its own node).
    void preparePopupForOtherList(bool otherHasSelection);
    // Whether the popup was last prepared for another list.
    bool popupForOtherList() const { return popupForOtherList_; }

    // Renaming the focused node: a source's display name or a group's name, and the node's
    // text. Local catalogues only: a catalogue kept on a server is renamed there.
    bool canRenameFocusedNode() const;
    QString focusedNodeName() const;
    bool renameFocusedNode(const QString& text);

Q_SIGNALS:
    // Double click on a source, or Enter in the filter box.
    void activated();
    void contextMenuRequested(QPoint globalPos);
    // The popup's commands.
    void renameRequested();
    void propertiesRequested();
    void synCycleRequested();
    void ipSceneCycleRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int focusedPosition() const;
    DecSourceNode* focusedGroup() const;
    // Paints the nodes of a source red or not.
    void markInUse(const QString& id, bool used);
    struct Building;
    void buildStep();
    void nextBuildStep();
    // Ends a build under way; nothing of it stays named.
    void dropBuild();

    DecSourceMgr* catalogue_ = nullptr;
    bool popupForOtherList_ = false;
    // The nodes of each source (a source may stand in several groups) and the sources shown
    // in use.
    QHash<QString, QList<QTreeWidgetItem*>> nodesOf_;
    QSet<QString> inUse_;
    std::unique_ptr<Building> building_;
};

}  // namespace vx::codecs
