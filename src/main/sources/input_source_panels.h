#pragma once
// The main window's source panels: the controller-input group and the custom source group
// of the navigation bar, and what ties them to the rest of the window: the channel list
// build after a connection, the signal-presence polling, renaming with the save of every
// name list, the context menu's offers, the input link dialog, what a dragged item means to
// the wall canvas, double-click, following the selected wall window, and which source
// groups are shown.
//
// Handlers that change stored names or settings check the current user's rights
// themselves. Work of other features (matrix panels, decoder cards, wall windows) is reached
// through the hooks; an unset hook is skipped, never counted as done.

#include "main/channels/channel_tree_rules.h"
#include "main/channels/free_input_search.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/drop_source_rules.h"
#include "main/sources/input_map_form.h"
#include "main/sources/property_menu_rules.h"
#include "main/wallops/source_panels.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace vx {

class ChannelData;
class ChannelList;
class ControllerChannel;
class DeviceJobs;
class InputSrc;
class InputStatusPoller;
class MainContext;
class MonotonicClock;
struct ControllerInfo;

// The names of the input lists' context-menu entries (the property menu, its decoder modes
// and the rename menu).
QStringList inputMenuItemNames();

class InputSourcePanels : public QObject, public SourcePanels {
    Q_OBJECT
public:
    struct Hooks {
        // The controller link (queries, busy state); null: none.
        ControllerChannel* controller = nullptr;
        // Tells the operator that a drag did not start because the link is busy.
        std::function<void()> dragRefusedBusy;
        // Tells the operator what no one waits for (a read for the open menu that failed).
        std::function<void(const QString& text)> tell;
        // Null: the steady clock.
        const MonotonicClock* clock = nullptr;
        // Shows or hides a navigation group, remembering the wish.
        std::function<void(const QString& group, bool visible)> setGroupVisible;
        // Whether the operator's signal-presence switch is on (unset: on).
        std::function<bool()> statusPollingOn;
        // Whether the toggle "显示设置背景读取DDR3状态" is on (unset: off).
        std::function<bool()> showBgDDR3;
        // Whether the wall shows an input (on a canvas or in a split decoder window).
        std::function<bool(const ChannelData&)> inputOnWall;
        // The free-input search over the current wall; nullopt while there is none.
        std::function<std::optional<FreeInputSearch>()> freeInputSearch;
        // The other source lists as the custom tree's leaves see them.
        InputSrcLookups lookups;
        // The input signal configuration: its device choices, and the dialog (modal; tests
        // replace it).
        std::function<InputMapChoices()> inputMapChoices;
        std::function<bool(const QList<ChannelData*>&, const InputMapChoices&, QWidget*)>
            showInputMap;
        // The decoder feature: asks a network decoder card for its display mode; `answer` gets
        // it later on this thread (nullopt when not read). Applying it.
        std::function<void(const ChannelData&, std::function<void(std::optional<WndMode>)> answer)>
            readDecoderWorkMode;
        std::function<void(ChannelData&, WndMode)> applyDecoderWorkMode;
        // The matrix panels: saving their port names (the first step of saving names),
        // updating their groups, switching the matrix that feeds an input.
        std::function<void()> saveMatrixPortNames;
        std::function<void()> updateMatrixPanels;
        std::function<void(ChannelData&)> switchMatrixForChannel;
        // The camera-control and playback panels: as shown now, and showing or hiding them.
        std::function<CameraPanels()> cameraPanels;
        std::function<void(const CameraPanels&)> setCameraPanels;
        // What a drag from another source list of the window carries (unset: nothing).
        std::function<std::optional<DropSourceInfo>(const DragSourceRef&)> describeOtherDrag;
        // The other source lists repaint their marking of what the wall shows.
        std::function<void()> sourceListsInvalidated;
        // The menu a screen-capture leaf of the custom list opens (unset: none).
        std::function<QMenu*()> clientLeafMenu;
        // The menu a decoder-source leaf of the custom list opens (unset: none).
        std::function<QMenu*()> decSourceLeafMenu;
        // Another source list of the window that "改名" reaches: for that list with a node
        // that can be renamed, the node's name and how to give it a new one; nullopt for any
        // other widget (unset: none).
        struct NameEdit {
            QString current;
            std::function<void(const QString&)> apply;
        };
        std::function<std::optional<NameEdit>(QWidget* list)> otherListNameEdit;
    };

    // What the connection learned of the controller that the panels use.
    struct ControllerFacts {
        int deviceKind = 0;
        bool channelLogoSupport = false;
        int inputStatusMode = 0;  // 0 none
        QList<int> cardPortCounts;
    };

    // Puts the panels into the two group hosts (each a widget with a layout; either may be
    // null). `filterTimer` and `selectionTimer` are the window's timers (null: own ones).
    InputSourcePanels(MainContext& context, QWidget* controlHost, QWidget* inputSrcHost,
                      Hooks hooks, QTimer* filterTimer = nullptr, QTimer* selectionTimer = nullptr,
                      QObject* parent = nullptr);
    ~InputSourcePanels() override;

    ControllerInputPanel& controllerPanel() const { return *control_; }
    CustomSourcePanel& customPanel() const { return *custom_; }
    InputStatusPoller& statusPoller() const { return *poller_; }
    Hooks& hooks() { return hooks_; }
    QTimer* selectionTimer() const { return selectionTimer_; }

    // --- Connection --------------------------------------------------------------------
    // Rebuilds the channel list from the controller's card report (or the sample list when
    // offline) and both trees; online, whether the inputs take VGA automatic adjustment is
    // read afterwards on the device manager's worker and the list's flag follows the answer.
    void rebuildInputChannels(const ControllerInfo& info, bool offline);
    // The trees after the channel list changed.
    void channelsRebuilt();
    void setControllerFacts(ControllerFacts facts);
    const ControllerFacts& controllerFacts() const { return facts_; }
    // The custom tree and its flags from the current device data; writing them back.
    void loadInputSources();
    void saveInputSources();
    bool customTreeInUse() const;
    // Fills the custom list and shows the source groups that apply.
    void updateSourcePanels();

    // --- Names -------------------------------------------------------------------------
    // "改名": renames the source selected in the focused list (this panel's lists and the
    // list of otherListNameEdit).
    void rename();
    // The same for a given list; false when it is none of those lists, nothing is
    // selected, the user may not rename or the question was cancelled.
    bool renameIn(QWidget* list);
    // Saves every name list and refreshes what shows names (one entry, or all).
    void saveAllNames(const ChannelData* entry = nullptr);
    // For the remote-control service: renames channel `index` of the list; false outside it.
    bool renameChannel(int index, const QString& name);

    // --- Input links -------------------------------------------------------------------
    // "输入": the input signal configuration (administrators only).
    void editInputLinks();

    // --- Context menu ------------------------------------------------------------------
    QMenu* propertyMenu() const { return pmProperty_; }
    QMenu* renameMenu() const { return pmRename_; }
    // The property menu's action of that name; null when none.
    QAction* menuAction(const QString& name) const;
    // A command's handler (an unset one says that its feature is not available).
    void setMenuHandler(const QString& name, std::function<void()> handler);
    // Prepares the menu for a right-click in `list`: the menu to show, or null when none
    // opens (restricted users, nothing selected, a source whose menu is not this panel's).
    QMenu* prepareContextMenu(QWidget* list);
    // The offers for the selected input of a list, reading the logo state and the decoder
    // mode from the controller where they decide.
    PropertyMenuOffer propertyMenuOfferFor(QWidget* list);
    // A network decoder card answered the menu's mode question: the input takes the mode and
    // the menu still offered for it shows it.
    void decoderModeRead(int channel, int subChannel, WndMode mode, PropertyMenuFacts facts);
    // A controller read of the menu (on the device manager's worker) is running.
    bool readingController() const { return controllerReads_ > 0; }
    // The controller answered the menu's logo question (read on the device manager's
    // worker): the menu still offered for the input shows the logo items.
    void channelLogoRead(int channel, int subChannel, bool shown);

    // --- Wall --------------------------------------------------------------------------
    // What a drag from one of the panels' trees carries; nullopt for other sources.
    std::optional<DropSourceInfo> describeDrag(const DragSourceRef& source);
    // The current canvas's selection changed: the camera panels follow the selected
    // window's input at once, the source lists after the selection delay.
    void wallSelectionChanged();
    // Selects the input (and custom source) of the selected wall window.
    void followWallSelection();
    // The red names of inputs the wall shows.
    void refreshWallUse();

    // --- Signal presence ---------------------------------------------------------------
    void statusTick();
    void statusReply(int value, const QByteArray& states);

    // --- What the wall window operations read ------------------------------------------
    bool useCustomInputSrc() const override { return customTreeInUse(); }
    std::optional<CustomSourceLeaf> selectedCustomSource() const override;
    DropSourceInfo describeSelectedCustomSource() const override;
    std::optional<SelectedChannelInfo> selectedChannelInfo() const override;
    // The input the operator selected for the input menu's commands: a controller leaf of
    // the custom list when that list has the focus (or the last menu opened over it, or it is
    // in use and no list has the focus), else the controller-input list's; nullptr for none,
    // another kind of leaf or a placeholder.
    ChannelData* selectedChannel() const;
    void selectChannelNode(int channel) override;
    void describeDragSource(const DragSourceRef& source, DropSourceInfo& info) override;
    void invalidateSourceLists() override;

Q_SIGNALS:
    // Double-click or Enter on a usable controller input (never a placeholder).
    void channelActivated(const vx::SelectedChannelInfo& info);
    // Double-click or Enter on a custom source.
    void sourceActivated(vx::InputSrc* source);
    // Names were saved (null: all): window captions and the other name lists follow.
    void namesSaved(const vx::ChannelData* entry);
    // The thumbnails follow the filter (an empty text: unfiltered).
    void thumbnailsChanged(const QString& filter);

private:
    void buildMenus();
    void applyOffer(const PropertyMenuOffer& offer);
    void runMenuAction(const QString& name);
    bool isRestrictedUser() const;
    ChannelData* selectedEntry(QWidget* list, bool* cropSelected) const;
    bool renameChannelNode();
    bool renameSourceNode();
    void followCameraPanels();

    MainContext& context_;
    Hooks hooks_;
    ControllerFacts facts_;
    // The panels sit in the window's group hosts; they go with this object.
    QPointer<ControllerInputPanel> control_;
    QPointer<CustomSourcePanel> custom_;
    InputStatusPoller* poller_ = nullptr;
    QTimer* selectionTimer_ = nullptr;
    QMenu* pmProperty_ = nullptr;
    QMenu* pmRename_ = nullptr;
    QMenu* bsiDecoderMode_ = nullptr;
    QWidget* menuList_ = nullptr;       // the list whose menu was prepared last
    PropertyMenuFacts menuFacts_;       // what that menu's offers were made from
    std::unique_ptr<DeviceJobs> ownJobs_;  // the worker over a controller of tests' own
    int controllerReads_ = 0;
    QHash<QString, QAction*> actions_;  // lower-case name
    QHash<QString, std::function<void()>> handlers_;
    std::unique_ptr<QWidget> ownedControlHost_;
    std::unique_ptr<QWidget> ownedInputSrcHost_;
};

}  // namespace vx
