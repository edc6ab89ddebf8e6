#pragma once
// The main window's input periphery, composed in one place: the channel-name listener on its
// socket, the screen-capture clients with their messenger, list group, timer, dialog and the
// lookups the wall operations use, the custom source list's handlers and editor, and the
// joystick keyboard with its settings dialog. Made after the source panels and freed before
// them.

#include "foundation/net/sender_allow_list.h"
#include "main/joystick/joystick_cfg_form.h"
#include "wall/wall_owner.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace vx {

class CaptureClientPanel;
class CaptureClients;
class ClientLeafBatch;
class ChannelNameListener;
class DeviceMagr;
class InputSourcePanels;
class JoystickReader;
class MainWindow;
class NetMessenger;
class SourceSwitching;
class WindowSourcePanels;
struct InputSrcSources;
struct PendingClientLeaf;
struct VNCClient;

class WindowPeriphery {
public:
    WindowPeriphery(MainWindow& window, DeviceMagr& magr, WindowSourcePanels* sources);
    ~WindowPeriphery();
    WindowPeriphery(const WindowPeriphery&) = delete;
    WindowPeriphery& operator=(const WindowPeriphery&) = delete;

    CaptureClients& clients() { return *clients_; }
    CaptureClientPanel* clientPanel() const { return clientPanel_; }
    ChannelNameListener* nameListener() const { return nameListener_.get(); }
    NetMessenger* messenger() const { return messenger_.get(); }
    JoystickReader* joystick() const { return joystick_.get(); }

    // "网络抓屏", "信号源", "摇杆" (each checks the user's rights).
    void setupClients();
    void setupInputSources();
    void setupJoystick();
    // A double-click on a client: shown in the selected wall window's input.
    void activateClient(int position);
    // A new client joins the custom list beside its last screen-capture leaf (with the
    // other new clients of its burst, at the next turn of the event loop).
    void addClientToCustomTree(int position);
    // A client left the list: the list shows it no more, and a provisional one leaves the
    // custom tree its tick added it to.
    void clientRemoved(const QString& id, bool provisional);

    // The screen-capture menu (rename, "属性"), opened from the client list or from a
    // screen-capture leaf of the custom list; "属性" shows the client's information box.
    QMenu* clientMenu() const;
    void showClientProperties();
    // The joystick dialog's "设置": the matrix link dialog on the joystick's link.
    JoystickCfgForm::LinkEditor editJoystickLink;

private:
    // [section] AllowedSenders of "Config.ini"; entries that admit nobody are told.
    SenderAllowList allowedSenders(const QString& section);
    void wireNameListener();
    void wireClients();
    void wireCustomTree();
    void wireJoystick();
    void clientsChanged(int position);
    void addClientLeaves(const std::vector<PendingClientLeaf>& leaves);
    void renameClient(const QString& id, const QString& text);
    void buildClientMenu();
    // The client the menu was opened on: the selected node of the list it came from.
    const VNCClient* menuClient() const;
    void renameMenuClient();

    MainWindow& window_;
    DeviceMagr& magr_;
    InputSourcePanels* panels_ = nullptr;
    // The source panels' drag hook this wraps, given back at the end.
    std::function<std::optional<DropSourceInfo>(const DragSourceRef&)> previousDrag_;
    std::unique_ptr<CaptureClients> clients_;
    std::unique_ptr<ClientLeafBatch> leafBatch_;
    std::unique_ptr<NetMessenger> messenger_;
    std::unique_ptr<ChannelNameListener> nameListener_;
    std::unique_ptr<JoystickReader> joystick_;
    CaptureClientPanel* clientPanel_ = nullptr;  // child of its navigation group
    QPointer<QMenu> pmVNC_;                      // child of the window
    QAction* properties_ = nullptr;
    bool menuFromCustom_ = false;
    std::shared_ptr<InputSrcSources> sourceLinks_;
    // The wall operations' source switching before the client lookups were put over it.
    SourceSwitching* decorated_ = nullptr;
};

}  // namespace vx
