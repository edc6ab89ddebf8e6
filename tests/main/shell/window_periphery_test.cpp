// The input periphery in the main window: a UDP rename reaches the input tree, a capture
// client ticking to the window's messenger appears in its group and can be dragged onto the
// wall, the client menu's "属性" tells about the client from either list, the joystick's
// "设置" edits its link in the matrix link dialog, and the setup actions check the user's
// rights.

#include "main/shell/window_periphery.h"
#include "drivers/matrix/matrix_dialogs.h"
#include "foundation/modal_driver.h"
#include "foundation/net/messenger_codec.h"
#include "foundation/net/net_messenger.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/user_mgr.h"
#include "main/capture/capture_client_panel.h"
#include "main/capture/capture_clients.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_connection.h"
#include "main/connection/controller_info.h"
#include "main/shell/action_set.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/input_src_tree.h"
#include "main/sources/other_list_hooks.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/window_command_watch.h"
#include "testsupport/free_port.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QUdpSocket>

namespace vx {
namespace {

constexpr int kPeripheryWaitMs = 30000;  // a bound: every wait ends when its event comes

class WindowPeripheryTest : public test::UnlinkedWindowFixture {
protected:
    void SetUp() override {
        UnlinkedWindowFixture::SetUp();
        namePort = vx::test::freeUdpPort();
        root.write(QStringLiteral("NCSE.txt"), QByteArray::number(namePort));
        config([](EncryptIniFile& c) {
            c.writeBool(QStringLiteral("NCSE"), QStringLiteral("UdpSwicth"), true);
        });
        edition([](OEMConfig& e) { e.supportVNC = true; });
        userMgr().CurrentUserMode = 0;
    }

    // The window with its source lists and the periphery on them, its device data open.
    struct PeripheryWindow {
        explicit PeripheryWindow(DeviceMagr& magr)
            : connection(w, magr, ConnectionOptions{}),
              wallOps(w, magr, connection.connection().info()),
              sources(w, magr, connection, wallOps) {
            w.context().openDeviceData();
            periphery = std::make_unique<WindowPeriphery>(w, magr, &sources);
        }

        MainWindow w;
        WindowConnection connection;
        WindowWallOps wallOps;
        WindowSourcePanels sources;
        std::unique_ptr<WindowPeriphery> periphery;
    };

    quint16 namePort = 0;
};

TEST_F(WindowPeripheryTest, RenamesClientsAndDragsMeetInTheWindow) {
    MainWindow w;
    WindowConnection connection(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, connection.connection().info());
    WindowSourcePanels sources(w, *magr, connection, wallOps);
    w.context().openDeviceData();
    w.context().setOfflineMode(true);
    connection.rebuildInputChannels(ControllerInfo{});
    WindowPeriphery periphery(w, *magr, &sources);

    // A rename over UDP shows in the controller-input tree.
    ASSERT_NE(periphery.nameListener(), nullptr);
    // Sent to the port the window took: the one chosen for it may have been taken meanwhile
    // by another program, and the window then takes the next it may use.
    ASSERT_EQ(w.nameListener()->state(), QAbstractSocket::BoundState);
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    sender.writeDatagram("1=Lobby camera", QHostAddress(QStringLiteral("127.0.0.1")),
                         w.nameListener()->localPort());
    QTreeWidget* tvCin = sources.panels().controllerPanel().tvCin;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tvCin->topLevelItem(0)->text(0).contains(QStringLiteral("Lobby camera")); },
        kPeripheryWaitMs));

    // A capture client ticking to the messenger shows in its group, online.
    ASSERT_NE(w.messenger(), nullptr);
    if (w.messenger()->state() != QAbstractSocket::BoundState)
        GTEST_SKIP() << "every messenger port is in use on this machine";
    ASSERT_NE(periphery.clientPanel(), nullptr);
    EXPECT_TRUE(w.navBar()->content(nav_group::kVNC)->isAncestorOf(periphery.clientPanel()));
    NetMessenger client;
    ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    client.remoteHost = QStringLiteral("127.0.0.1");
    client.remotePort = w.messenger()->localPort();
    QStringList replies;
    QObject::connect(&client, &NetMessenger::command, &client,
                     [&](const QString&, quint16, const QString& c, const NameValueList&) {
                         replies.append(c);
                     });
    ASSERT_TRUE(client.sendCommand(
        QStringLiteral("ClientTick"),
        {QStringLiteral("IDStr"), QStringLiteral("DispName"), QStringLiteral("Type")},
        {QStringLiteral("{PC-1}"), QStringLiteral("Hall PC"), QStringLiteral("VNC")}));
    QTreeWidget* tvVNC = periphery.clientPanel()->tvVNC;
    // The messenger's port is the protocol's fixed one, so a rehearsal's capture client on this
    // machine may tick to it too: find ours by name.
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < tvVNC->topLevelItemCount(); ++i)
                if (tvVNC->topLevelItem(i)->text(0) == QStringLiteral("Hall PC"))
                    row = i;
            return row >= 0;
        },
        kPeripheryWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.isEmpty(); }, kPeripheryWaitMs));
    EXPECT_EQ(replies.first(), QStringLiteral("ControllerTick"));

    // Dragged onto the wall it is a screen-capture source at its position.
    tvVNC->setCurrentItem(tvVNC->topLevelItem(row));
    DropSourceInfo info;
    wallOps.operations().getDropSource(nullptr, {tvVNC, QStringLiteral("tvVNC")}, info);
    EXPECT_EQ(info.srcType, DropSourceType::stVNC);
    EXPECT_EQ(info.channel, row + 1);
    EXPECT_EQ(info.caption, QStringLiteral("Hall PC"));
    // The wall operations find it by position and id.
    const auto found = w.context().services().sourceSwitching->vncClientAt(row + 1);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->online);

    // It leaves: offline, and no longer draggable.
    ASSERT_TRUE(client.sendCommand(QStringLiteral("ClientExit"), {QStringLiteral("IDStr")},
                                   {QStringLiteral("{PC-1}")}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !periphery.clients().clients().item(row)->online; }, kPeripheryWaitMs));
    EXPECT_FALSE(periphery.clientPanel()->describeDrag(tvVNC));
}

// A drag from the capture clients does not start while the controller link is busy, and the
// status line says why.
TEST_F(WindowPeripheryTest, ADragFromTheClientsWhileTheLinkIsBusySaysWhy) {
    PeripheryWindow shown(*magr);
    ASSERT_NE(shown.periphery->clientPanel(), nullptr);
    shown.w.statusBar()->clearMessage();

    ASSERT_TRUE(test::holdLink(*magr));
    EXPECT_FALSE(shown.periphery->clientPanel()->tvVNC->dragName());
    EXPECT_EQ(shown.w.statusBar()->currentMessage(), dragWhileLinkBusyText(false));
    magr->endExclusive();
    shown.w.cleanUp();
}

TEST_F(WindowPeripheryTest, SetupActionsAreForAdministratorsOnly) {
    MainWindow w;
    WindowConnection connection(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, connection.connection().info());
    WindowSourcePanels sources(w, *magr, connection, wallOps);
    WindowPeriphery periphery(w, *magr, &sources);
    userMgr().CurrentUserMode = 2;
    for (const char* action : {"actSetupVNC", "actSetupInputSrc", "actSetupJoystick"})
        EXPECT_TRUE(w.actions().hasHandler(QString::fromLatin1(action))) << action;
    periphery.setupClients();
    periphery.setupInputSources();
    periphery.setupJoystick();
    ASSERT_EQ(prompts.shown().size(), 3u);
    for (const auto& shown : prompts.shown())
        EXPECT_EQ(shown.text, QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！"));
}

TEST_F(WindowPeripheryTest, OtherListsKeepTheirDragHookAndGetItBackAtTheEnd) {
    MainWindow w;
    WindowConnection connection(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, connection.connection().info());
    WindowSourcePanels sources(w, *magr, connection, wallOps);
    InputSourcePanels::Hooks& hooks = sources.panels().hooks();
    test::OtherListHooks other;
    other.install(hooks);
    {
        WindowPeriphery periphery(w, *magr, &sources);
        other.ask(hooks);
        EXPECT_EQ(other.drags, 1);  // not the client list's: asked further
    }
    EXPECT_TRUE(test::OtherListHooks::installedIn(hooks));
}

NameValueList tickFrom(const QString& id, const QString& name) {
    NameValueList params;
    params.append(QStringLiteral("IDStr"), id);
    params.append(QStringLiteral("DispName"), name);
    return params;
}

QAction* menuItem(QMenu* menu, const QString& name) {
    for (QAction* a : menu->actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

TEST_F(WindowPeripheryTest, ClientPropertiesTellNameAddressAndDisplayNameFromEitherList) {
    PeripheryWindow shown(*magr);
    WindowSourcePanels& sources = shown.sources;
    WindowPeriphery& periphery = *shown.periphery;
    CaptureClients& clients = periphery.clients();
    clients.handleCommand(QStringLiteral("127.0.0.7"), QStringLiteral("ClientTick"),
                          tickFrom(QStringLiteral("{PC-1}"), QStringLiteral("Hall PC")));
    clients.handleCommand(QStringLiteral("127.0.0.8"), QStringLiteral("ClientTick"),
                          tickFrom(QStringLiteral("{PC-2}"), QStringLiteral("Desk PC")));
    clients.clients().item(1)->setDisplayName(QStringLiteral("Front desk"));

    QMenu* menu = periphery.clientMenu();
    ASSERT_NE(menu, nullptr);
    QAction* properties = menuItem(menu, QStringLiteral("btnVNCProp"));
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->text(), QStringLiteral("属性"));

    // From the client list: disabled without a selection, the selected client's box with one.
    QTreeWidget* tvVNC = periphery.clientPanel()->tvVNC;
    ASSERT_EQ(tvVNC->topLevelItemCount(), 2);
    tvVNC->setCurrentItem(nullptr);
    Q_EMIT periphery.clientPanel()->contextMenuRequested(QPoint());
    EXPECT_FALSE(properties->isEnabled());
    menu->hide();
    tvVNC->setCurrentItem(tvVNC->topLevelItem(1));
    Q_EMIT periphery.clientPanel()->contextMenuRequested(QPoint());
    EXPECT_TRUE(properties->isEnabled());
    menu->hide();
    properties->trigger();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Information);
    EXPECT_EQ(prompts.shown()[0].text,
              QStringLiteral("客户端: Desk PC\r\nIP地址: 127.0.0.8\r\n显示名: Front desk"));

    // From a screen-capture leaf of the custom list: the same menu, about that leaf's client,
    // whatever the client list has selected.
    InputSourcePanels& panels = sources.panels();
    CustomSourcePanel& custom = panels.customPanel();
    custom.clearViews();
    custom.root().add<InputVNC>().idStr = QStringLiteral("{pc-1}");
    custom.fill();
    ASSERT_EQ(custom.tvInputSrc->topLevelItemCount(), 1);
    custom.tvInputSrc->setCurrentItem(custom.tvInputSrc->topLevelItem(0));
    EXPECT_EQ(panels.prepareContextMenu(custom.tvInputSrc), menu);
    EXPECT_TRUE(properties->isEnabled());
    properties->trigger();
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[1].text,
              QStringLiteral("客户端: Hall PC\r\nIP地址: 127.0.0.7\r\n显示名: Hall PC"));
}

TEST_F(WindowPeripheryTest, JoystickLinkIsEditedInTheMatrixLinkDialogAndStoredOnOk) {
    MainWindow w;
    WindowPeriphery periphery(w, *magr, nullptr);
    const QString port = QStringLiteral("/dev/vx-joystick-test");
    bool linkDialogShown = false;
    test::ModalDriver<JoystickCfgForm> form([&](JoystickCfgForm& f) {
        f.chkJoystick->setChecked(true);
        test::ModalDriver<matrix::MatrixComCfgDialog> link([&](matrix::MatrixComCfgDialog& d) {
            linkDialogShown = true;
            // Named for the joystick, not as a matrix's link.
            EXPECT_EQ(d.windowTitle(), QStringLiteral("摇杆通讯配置"));
            d.linkButton(2)->setChecked(true);
            // Without a port the dialog stays open and says why.
            d.comName()->setCurrentText(QString());
            EXPECT_FALSE(d.applyOk());
            d.comName()->setCurrentText(port);
            d.baudRate()->setCurrentText(QStringLiteral("4800"));
            EXPECT_TRUE(d.applyOk());
        });
        f.btnJoystickCom->click();
        EXPECT_EQ(f.edtJoystickCom->text(), port + QStringLiteral(",4800"));
        f.btnOK->click();
    });
    periphery.setupJoystick();
    EXPECT_TRUE(form.acted());
    EXPECT_FALSE(form.timedOut());
    EXPECT_TRUE(linkDialogShown);
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_TRUE(prompts.shown()[0].text.contains(QStringLiteral("COM 口为空")));
    const MatrixSet& stored = getIniSetting().matrix(ComType::ctJoystick);
    EXPECT_TRUE(stored.valid);
    EXPECT_EQ(stored.comSet.comType, 2);
    EXPECT_EQ(stored.comSet.comName, port);
    EXPECT_EQ(stored.comSet.comBaund, 4800);
}

}  // namespace
}  // namespace vx
