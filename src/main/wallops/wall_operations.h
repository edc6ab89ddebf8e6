#pragma once
// The wall window operations of the main window. The object is the owner of the four wall
// canvases (it answers their questions) and listens to their signals: every change of a
// window on a canvas becomes a window command to the controller, sent through the device
// manager with the device group number of the canvas's group, and a record in the operation
// log. It also holds the window actions of the ribbon and the window menu (new, close, clear,
// layer, lock, properties), the entries the remote-control service and the alarm linkage
// call (open, move, layer, close, screen windows), and the window captions.
//
// How a dragged or drawn source becomes a window is SourceDrop (source_drop.h), which this
// object owns. Owner questions that belong to other panels (cell modes, cell and monitor
// texts, previews, pinch zoom) go to a delegate owner when one is set.

#include "main/wallops/source_drop.h"
#include "main/wallops/source_panels.h"
#include "main/wallops/wall_presence.h"
#include "main/wallops/wall_rights.h"
#include "main/wallops/window_sender.h"
#include "wall/wall_owner.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vx {

class ChannelData;
class ChannelList;
class ControllerChannel;
class FreeInputSearch;
class MainContext;
class OEMConfig;
class WndMgr;
struct ControllerInfo;
struct DecSourceInfo;
struct WindowPropertyValues;

// The edition switches the wall operations follow.
struct WallOpsOptions {
    bool alwaysCreateNewWndOnDrop = false;
    bool wndTypeColor = false;   // windows coloured by signal type
    bool hideCombSetup = false;  // no window property dialog
    bool useInputSrcCloseDlg = false;
    bool supportVNC = true;
    bool supportDecoder = true;
    bool showWndInfo = true;  // the canvases write the window's details into it

    static WallOpsOptions fromEdition(const OEMConfig& edition);
};

// What the wall operations read of the moment and of the rest of the window; unset members
// take the console's own (the current user and edition, the keyboard, a random
// generator).
struct WallOpsEnvironment {
    std::function<WallRightsFacts()> rights;
    // Whether the current user may work on a wall group (0..3) of the connected controller.
    std::function<bool(int group)> groupAllowed;
    std::function<bool()> ctrlHeld;
    std::function<unsigned()> random;
    // The input-port source manager dialog (see input_freeing.h).
    InputSrcSelForm inputSrcSelForm;
    // Saves the window layout (after the canvas lock changed).
    std::function<void()> saveLayout;
    QWidget* dialogParent = nullptr;
};

class WallOperations : public QObject, public WallCanvasOwner {
    Q_OBJECT
public:
    using Environment = WallOpsEnvironment;

    WallOperations(MainContext& context, ControllerChannel& controller,
                   const ControllerInfo& controllerInfo, SourcePanels& panels,
                   WallOpsOptions options, Environment environment = {});
    ~WallOperations() override;

    // Becomes the owner of the context's four canvases (showing window details as the
    // edition says) and listens to their signals.
    void attachCanvases();
    // The source panels to read (not owned); none: nothing is selected or described.
    void setSourcePanels(SourcePanels* panels) { panels_ = panels ? panels : &noPanels_; }
    // Owner questions the operations do not answer go to the delegate owners (not owned), in
    // the order they were added; each may change the answer the one before gave.
    void setDelegateOwner(WallCanvasOwner* other) {
        delegates_.clear();
        addDelegateOwner(other);
    }
    void addDelegateOwner(WallCanvasOwner* other) {
        if (other)
            delegates_.push_back(other);
    }
    void removeDelegateOwner(WallCanvasOwner* other) { std::erase(delegates_, other); }

    // --- Groups and lookups --------------------------------------------------------------
    // The wall tab on a controller with groups, else 0.
    int currentGroup() const;
    WndMgr* currentCanvas() const;
    // group + 1 on a controller with groups, else 0.
    int deviceGroupNo(int group) const;
    int currentDeviceGroupNo() const { return deviceGroupNo(currentGroup()); }
    // The selected window of the current canvas; none when the selection is something else.
    WndObj* selectedWnd() const;
    // First window on any canvas (groups 0..3, list order) showing that input.
    WndObj* findChannelWnd(int channel, int subChannel) const;
    bool isChannelOnWall(int channel, int subChannel) const;
    // A split window on any canvas shows the channel (false for sub-channel 0 or less).
    bool isChannelInMultiWnd(int channel, int subChannel) const;
    const WallPresence& wallPresence() const { return presence_; }
    // The free-input search over the current channel list, wall and source lists.
    FreeInputSearch search() const;
    ChannelList& channels() const;
    const WallOpsOptions& options() const { return options_; }
    bool mayRun(WallAction action) const;
    // mayRun() for an action the operator asked for: a refusal is told (the rights error, or
    // that this edition lacks the action) and answers false.
    bool mayRunOrTell(WallAction action) const;
    // Whether the current user may work on the wall group (0..3); a refusal is told. The group
    // shown may be one he may not work on while the controller has not said which groups it
    // has and none he may work on is known.
    bool groupAllowedOrTell(int group) const;
    // The same rule, told to nobody (what the panels offer).
    bool groupAllowed(int group) const { return env_.groupAllowed(group); }

    // --- Entries of the remote control and the alarm linkage ------------------------------
    // Opens a window on the current canvas: a wanted id above 0 replaces a window with that
    // id, else the next free id is taken. The id used, or -1 when the rectangle has no area
    // (nothing is opened).
    int openWindow(int wndId, int channel, int subChannel, int left, int top, int width,
                   int height);
    // After a caller changed a window's input or rectangle: caption, repaint, move command,
    // "WindowMove".
    void wndMoved(WndObj& wnd);
    // Layer of a window on the current canvas (clamped to 1..count); its window group
    // follows to the front.
    void setWndZOrder(WndObj& wnd, int layer);
    // Clears a group's wall on the canvas and the controller ("WindowCloseAll").
    void closeAllWindows(int group);
    // Closes the current canvas's window with that id (command and record); false when
    // there is none.
    bool deleteWndById(int wndId);
    // Closes every window showing the input on all canvases, last to first.
    void closeChannelWindows(const ChannelData& entry);
    // Shows an input in screen window 1000 + N of the current canvas (the whole wall with
    // `fullWall`): opened the first time, then moved and raised. False for no input or a
    // screen number outside the grid.
    bool showChannelOnScreen(const ChannelData* entry, int screenNo, bool fullWall);
    // Finds a decoder input for the source (busy ones allowed), switches it without waiting,
    // then shows it on screen N once the input took the source; `done(false)` when a step
    // fails. Nothing runs once this object is gone.
    void showDecSourceOnScreen(const DecSourceInfo& source, int screenNo, bool fullWall,
                               std::function<void(bool)> done);

    // --- Captions ------------------------------------------------------------------------
    void updateWndCaption(WndObj& wnd);
    void updateAllWndCaptions();
    // A matrix switched `matrixInput` to output `port`: the inputs wired to that port learn
    // it (and are saved); captions follow when any changed.
    void updateMatrixChannelInput(ComType kind, int matrixInput, int port);

    // --- Window actions (false when nothing was done) -------------------------------------
    bool newWnd();
    bool newWndNumbered(int number);  // 1..8
    bool closeSelectedWnd();
    bool closeAllCurrent();
    bool wndTop();
    bool wndBottom();
    bool wndUp();
    bool wndDown();
    bool toggleWndLock();
    bool toggleCanvasLock();
    bool editWndProperties();

    // --- Parts ---------------------------------------------------------------------------
    SourceDrop& drops() { return *drops_; }
    WindowSender& sender() { return sender_; }
    SourcePanels& panels() const { return *panels_; }
    MainContext& context() const { return context_; }
    const ControllerInfo& controllerInfo() const { return info_; }
    InputFreeing inputFreeing();
    bool ctrlHeld() const;

    // Removes a window from its canvas without any command (windows made for a dialog or a
    // step that did not complete).
    static void discardWnd(WndMgr& canvas, WndObj* wnd);
    // Deletes a window with notification, as the operations' own step (the user's rights
    // were checked by the caller).
    void deleteWithNotification(WndMgr& canvas, int index);

    // --- WallCanvasOwner -----------------------------------------------------------------
    void wndCreating(QObject* sender, int x, int y, bool& allow, SignalType& wndType,
                     QString& caption) override;
    void wndCreate(QObject* sender, WndObj& wnd, bool& allow) override;
    void wndPaint(QObject* sender, WndObj& wnd, bool& allow) override;
    void wndDelete(QObject* sender, WndObj& wnd, bool& allow) override;
    QImage wndPreview(QObject* sender, WndObj& wnd) override;
    bool getCellMode(QObject* sender, int row, int col) override;
    void cellPaint(QObject* sender, int row, int col, TColor& color, QString& text,
                   BorderFlags& borders) override;
    void getCellId(QObject* sender, int row, int col, QString& id, int& size,
                   TColor& fontColor) override;
    void smallScrPaint(QObject* sender, SmallScr& screen, QString& text, QString& chlName,
                       BorderFlags& borders) override;
    void getDropSource(QObject* sender, const DragSourceRef& source, DropSourceInfo& info) override;
    void beforeWndZoom(QObject* sender, bool& allow) override;

private:
    void attach(WndMgr& canvas);
    int groupOf(const QObject* canvas) const;
    // A new window of a new-window action at a random place near the top left.
    void placeNewWnd(WndObj& wnd, QSize size);
    // The property dialog for a new window; false (and the window removed without any
    // command) when it is cancelled or leaves no source or no area.
    bool editNewWnd(WndMgr& canvas, WndObj& wnd);
    // The property dialog's service; false after saying "not available" when the dialogs are
    // not part of this build.
    bool propertyDialogAvailable() const;
    // The property values into the window; false when they describe no area.
    static bool applyProperties(WndObj& wnd, const WindowPropertyValues& values);

    MainContext& context_;
    const ControllerInfo& info_;
    NoSourcePanels noPanels_;
    SourcePanels* panels_;
    WallOpsOptions options_;
    Environment env_;
    WindowSender sender_;
    CanvasWallPresence presence_;
    ScreenCaptureClients clients_;
    std::unique_ptr<SourceDrop> drops_;
    std::vector<WallCanvasOwner*> delegates_;
    bool ownDelete_ = false;  // a deletion the operations started themselves
};

}  // namespace vx
