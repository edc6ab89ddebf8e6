// The matrices composed into the main window against the controller emulator and the matrix
// emulator: a matrix input dropped on the wall or shown in the selected window switches the matrix
// and opens or moves the window on the controller, and the list marks it as shown; a switch the
// matrix's protocol refuses changes neither the wall nor what the console remembers; monitors take
// the matrix inputs their port filter allows, and show what the matrix panel switches onto their
// output; custom command buttons send over the main display wall's link and all show; in direct
// mode a matrix input goes onto the selected panels' matrix outputs; a window selected on the wall
// selects its input's output on a key-driven matrix; rename names the selected matrix input; the
// keypad group opens tall enough for its keypad.

#include "main/shell/window_matrices.h"
#include "drivers/matrix/custom_commands.h"
#include "drivers/matrix/matrix_console.h"
#include "drivers/matrix/matrix_panels.h"
#include "drivers/panels/display_walls.h"
#include "drivers/panels/large_runtime.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "main/channels/channel_fixtures.h"
#include "main/connection/controller_connection.h"
#include "main/look/language_list.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/other_list_hooks.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/wall_ops_fixture.h"
#include "main/wallops/window_command_watch.h"
#include "matrix_emulator/front_ends.h"
#include "testsupport/loopback_links.h"
#include "testsupport/matrix_emulator_process.h"
#include "wall/wnd_mgr.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>

namespace vx {
namespace {

class WindowMatricesTest : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        QString error;
        ASSERT_TRUE(matrixUdp.bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        magr->setActive(true);
    }

    // The VGA matrix on the emulator's UDP port, in the link settings and the console's.
    void configureVga(const QString& protocol, int inputs) {
        const MatrixSet set = test::loopbackUdpMatrix(matrixUdp.port(), protocol, inputs);
        settings->devices[toIndex(ComType::ctMatrixVga)] = set;
        getIniSetting().matrix(ComType::ctMatrixVga) = set;
    }

    // Shows the window, which connects to the controller emulator and reads it back, then
    // gives it two VGA inputs wired to matrix outputs 1 and 2, a DVI input and the VGA matrix.
    // The source panels' trees point into the channel list: with panels, their trees are
    // emptied before the list is replaced and built again afterwards, as a connection does.
    void showConnected(MainWindow& w, const QString& protocol, int inputs,
                       WindowSourcePanels* sources = nullptr) {
        w.show();
        ASSERT_TRUE(test::waitWindowIdle(w));
        ChannelList& list = w.context().channels();
        if (sources) {
            sources->panels().controllerPanel().tree().clear();
            sources->panels().controllerPanel().tvCin2->clear();
        }
        list.clear();
        test::addEntry(list, {1, 0, SignalType::VGA, 1});
        test::addEntry(list, {2, 0, SignalType::VGA, 2});
        test::addEntry(list, {3, 0, SignalType::DVI, 1});
        if (sources)
            sources->panels().channelsRebuilt();
        configureVga(protocol, inputs);
    }

    // Shows input n of the first kind in the matrix input list, as a double click does.
    // Two VGA monitors left of the wall on matrix outputs first and first + 1, both showing
    // input 2, selected as the cell range; null when the group was not made.
    static SmallScrGroup* selectLeftMonitors(WndMgr& canvas, int first) {
        IniFile none;
        canvas.resizeSmallScrGroup(0, 1, 2, none);
        SmallScrGroup* left = canvas.getSmallScrGroup(0);
        if (!left || left->items.size() != 2u)
            return nullptr;
        for (size_t i = 0; i < left->items.size(); ++i) {
            left->items[i]->scrType = 1;
            left->items[i]->outPort = int(i) + first;
            left->items[i]->inputNo = 2;
        }
        canvas.setSelected(left->items[0].get());
        canvas.setCellRangeGroup(0);
        canvas.setCellRangeKind(1);
        canvas.setCellRange(Rect(left->items[0]->col, left->items[0]->row, left->items[1]->col,
                                 left->items[1]->row));
        return left;
    }

    static void activateInput(matrix::MatrixInputPanel& panel, int n) {
        QTreeWidget* tree = panel.tree();
        ASSERT_GE(tree->topLevelItemCount(), n);
        tree->setCurrentItem(tree->topLevelItem(n - 1));
        panel.activate();
    }

    // The inputs the list draws in red, 1-based.
    static QList<int> usedInputs(const matrix::MatrixInputPanel& panel) {
        QList<int> used;
        for (int i = 0; i < panel.tree()->topLevelItemCount(); ++i)
            if (panel.tree()->topLevelItem(i)->foreground(0).color() == Qt::red)
                used << i + 1;
        return used;
    }

    static void drop(WndMgr& canvas, QPoint wall) {
        test::dropWallSource(canvas, wall, QStringLiteral("tvMatrixInput"));
    }

    // The links are idle and, with `matrices`, its switches went out and were recorded
    // (events run meanwhile; the test waits, never the window's thread).
    bool idle(WindowMatrices* matrices = nullptr) {
        return QTest::qWaitFor(
            [&] { return !magr->isBusy() && (!matrices || !matrices->console().isBusy()); },
            10000);
    }

    bool waitForRoute(int output, int input) {
        QElapsedTimer t;
        t.start();
        while (matrixCore.routeOf(output) != input && t.elapsed() < 3000)
            QTest::qWait(5);
        return matrixCore.routeOf(output) == input;
    }

    const std::vector<emu::Window>& wallWindows() { return emulator->state().walls[0].windows; }

    // The 2 x 2 main wall of group 0 on a serial link (the maker's boards): what its runtime
    // sends is recorded.
    static std::unique_ptr<LargeRuntime> recordedWall(QList<QByteArray>& sent) {
        LargeConfig* cfg = getLargeConfig(0, 0);
        cfg->factory = QStringLiteral("Korvane");
        cfg->connMode = ConnMode::cmCOM;
        cfg->useCmdDelay = true;
        cfg->cmdDelay = 0;
        LargeRuntime::Options o;
        o.deviceSend = [&sent](const QByteArray& bytes, ComType port) {
            EXPECT_EQ(port, ComType::ctLargeScr);
            sent << bytes;
            return true;
        };
        o.deviceRead = [](ComType) -> std::optional<QByteArray> { return std::nullopt; };
        o.relayBasePort = 0;
        auto wall = std::make_unique<LargeRuntime>(0, 0, o);
        wall->setRows(2);
        wall->setCols(2);
        wall->openCellFile();
        wall->updateProtocol();
        return wall;
    }

    // The window with its source lists, connected and given the VGA matrix (see
    // showConnected), and the matrices on it.
    struct MatrixWindow {
        explicit MatrixWindow(WindowMatricesTest& t)
            : wired(w, *t.magr, ConnectionOptions{}),
              wallOps(w, *t.magr, wired.connection().info()),
              sources(w, *t.magr, wired, wallOps) {
            t.showConnected(w, QStringLiteral("Korvane"), 16, &sources);
            matrices = std::make_unique<WindowMatrices>(w, *t.magr, wired, wallOps, &sources);
        }

        MainWindow w;
        WindowConnection wired;
        WindowWallOps wallOps;
        WindowSourcePanels sources;
        std::unique_ptr<WindowMatrices> matrices;
    };

    matrixemu::MatrixEmulatorCore matrixCore{300, 16};
    matrixemu::UdpFrontEnd matrixUdp{matrixCore};
};

TEST_F(WindowMatricesTest, AMatrixInputGoesIntoWallWindowsThroughBothEmulators) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    showConnected(w, QStringLiteral("Korvane"), 16);
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    matrix::MatrixInputPanel& inputs = *matrices.inputPanel();
    ASSERT_EQ(inputs.currentKind(), ComType::ctMatrixVga);
    test::FakePanels panels;
    panels.dragAnswer.srcType = DropSourceType::stMatrix;
    panels.dragAnswer.matrix = toIndex(ComType::ctMatrixVga);
    panels.dragAnswer.channel = 4;
    panels.dragAnswer.type = SignalType::VGA;
    panels.dragAnswer.subWinIdx = -1;
    panels.dragAnswer.caption = QStringLiteral("PC4");
    wallOps.operations().setSourcePanels(&panels);
    WndMgr& canvas = *w.canvas(0);

    // Dropped on the empty wall: matrix input 4 onto the free input wired to output 1, and a
    // window of that input on the controller.
    drop(canvas, QPoint(960, 540));
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(waitForRoute(1, 4)) << matrixCore.log().join(u'\n').toStdString();
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 1);
    EXPECT_EQ(w.context().channels().findChannel(1, 0)->inMapInput, 4);
    // The list draws the matrix input shown on the wall in red, every input with its icon.
    EXPECT_EQ(usedInputs(inputs), QList<int>{4});
    EXPECT_FALSE(inputs.tree()->topLevelItem(0)->icon(0).isNull());

    // Into the selected window of a matrix-fed input: the matrix switches, the window stays.
    ASSERT_EQ(canvas.getWndCount(), 1);
    canvas.setSelected(canvas.getWnd(0));
    activateInput(inputs, 6);
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(waitForRoute(1, 6));
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 1);
    EXPECT_EQ(w.context().channels().findChannel(1, 0)->inMapInput, 6);
    EXPECT_EQ(usedInputs(inputs), QList<int>{6});

    // Into a window of another input: the matrix input goes to the free wired input (output
    // 2) and the window moves onto it on the controller.
    wallOps.operations().openWindow(7, 3, 0, 1920, 0, 1920, 1080);
    ASSERT_TRUE(idle(&matrices));
    WndObj* dvi = canvas.findWnd(7);
    ASSERT_NE(dvi, nullptr);
    canvas.setSelected(dvi);
    activateInput(inputs, 5);
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(waitForRoute(2, 5));
    EXPECT_EQ(dvi->channel, 2);
    ASSERT_EQ(wallWindows().size(), 2u);
    EXPECT_EQ(wallWindows()[1].id, 7);
    EXPECT_EQ(wallWindows()[1].channel, 2);
    EXPECT_TRUE(prompts.summary().filter(QStringLiteral("E:")).isEmpty())
        << prompts.summary().join(u'|').toStdString();
    w.cleanUp();
}

TEST_F(WindowMatricesTest, ARefusedSwitchChangesNoState) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    // A protocol with one-byte input numbers: input 300 cannot be sent.
    showConnected(w, QStringLiteral("DPTECH"), 300);
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    WndMgr& canvas = *w.canvas(0);
    wallOps.operations().openWindow(1, 1, 0, 0, 0, 1920, 1080);
    ASSERT_TRUE(idle(&matrices));
    ChannelData& wired1 = *w.context().channels().findChannel(1, 0);
    wired1.inMapInput = 9;
    const int shownBefore = int(prompts.summary().size());

    // Into the selected window (matrix-fed, or not).
    for (int channel : {1, 3}) {
        SCOPED_TRACE(channel);
        if (channel == 3) {
            wallOps.operations().openWindow(2, 3, 0, 1920, 0, 1920, 1080);
            ASSERT_TRUE(idle(&matrices));
        }
        WndObj* wnd = canvas.findWnd(channel == 1 ? 1 : 2);
        ASSERT_NE(wnd, nullptr);
        canvas.setSelected(wnd);
        const auto windowsBefore = wallWindows();
        activateInput(*matrices.inputPanel(), 300);
        ASSERT_TRUE(idle(&matrices));
        EXPECT_EQ(wnd->channel, channel);
        EXPECT_EQ(wallWindows().size(), windowsBefore.size());
        EXPECT_EQ(wallWindows().back().channel, windowsBefore.back().channel);
        EXPECT_EQ(wired1.inMapInput, 9);
        EXPECT_EQ(w.context().channels().findChannel(2, 0)->inMapInput, 0);
    }
    // The side monitors of a cell range: none records the input.
    SmallScrGroup* left = selectLeftMonitors(canvas, 1);
    ASSERT_NE(left, nullptr);
    activateInput(*matrices.inputPanel(), 300);
    for (const auto& scr : left->items)
        EXPECT_EQ(scr->inputNo, 2);

    EXPECT_TRUE(matrixCore.log().isEmpty()) << matrixCore.log().join(u'|').toStdString();
    // Each refusal is told once, as an error.
    const QStringList told = prompts.summary().mid(shownBefore);
    EXPECT_EQ(told.size(), 3) << told.join(u'|').toStdString();
    for (const QString& line : told)
        EXPECT_TRUE(line.startsWith(QStringLiteral("E:"))) << line.toStdString();
    w.cleanUp();
}

// A TCP matrix whose program is gone takes no connection: a switch onto the selected
// monitors and one from the matrix panel are told as not sent, and the monitors keep showing
// (and storing) the input the matrix still routes; with the matrix listening again, the same
// switch goes through and shows.
TEST_F(WindowMatricesTest, ASwitchThatNeverReachedATcpMatrixLeavesTheMonitorsAsTheyWere) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    showConnected(w, QStringLiteral("Korvane"), 16);
    // The VGA matrix on TCP, at a port nothing listens on.
    matrixemu::TcpFrontEnd matrixTcp{matrixCore};
    quint16 gonePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        gonePort = probe.serverPort();
    }
    MatrixSet set = test::loopbackUdpMatrix(gonePort, QStringLiteral("Korvane"), 16);
    set.comSet.comType = link_kind::kTcp;
    settings->devices[toIndex(ComType::ctMatrixVga)] = set;
    getIniSetting().matrix(ComType::ctMatrixVga) = set;
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    WndMgr& canvas = *w.canvas(0);
    SmallScrGroup* left = selectLeftMonitors(canvas, 3);
    ASSERT_NE(left, nullptr);
    const auto shown = [left] {
        return std::vector<int>{left->items[0]->inputNo, left->items[1]->inputNo};
    };
    const QString notSent = QStringLiteral("E:矩阵切换命令发送失败！");

    const int before = int(prompts.summary().size());
    activateInput(*matrices.inputPanel(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.summary().size() > before; }, 10000));
    ASSERT_TRUE(idle(&matrices));
    EXPECT_EQ(prompts.summary().mid(before), QStringList{notSent});
    EXPECT_EQ(shown(), (std::vector<int>{2, 2}));
    matrix::MatrixCtrlPanel& ctrl = *matrices.ctrlPanel();
    ctrl.inputs()->setCurrentIndex(8);
    ctrl.outputs()->setCurrentIndex(3);
    ASSERT_TRUE(ctrl.switchToOutput());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.summary().size() > before + 1; }, 10000));
    ASSERT_TRUE(idle(&matrices));
    EXPECT_EQ(prompts.summary().mid(before), (QStringList{notSent, notSent}));
    EXPECT_EQ(shown(), (std::vector<int>{2, 2}));
    EXPECT_TRUE(matrixCore.log().isEmpty()) << matrixCore.log().join(u'|').toStdString();

    // The matrix listens again: the switch shows once it went out.
    QString error;
    ASSERT_TRUE(matrixTcp.listen(QHostAddress::LocalHost, gonePort, &error)) << qPrintable(error);
    activateInput(*matrices.inputPanel(), 4);
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(waitForRoute(3, 4)) << matrixCore.log().join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == std::vector<int>{4, 4}; }, 10000));
    EXPECT_EQ(prompts.summary().mid(before).size(), 2);
    w.cleanUp();
}

// A matrix stopped in the middle of a switch (SIGSTOP) and let go on (SIGCONT), on each link
// of its own: the switch is told as not confirmed once its answer's time passed and the
// monitor keeps the input it showed; the matrix's late answer then settles it as every link
// gets it: the monitor shows the new input when the matrix made the switch and keeps the old
// one when the matrix refused it (an input it does not have), and the status line tells which.
TEST_F(WindowMatricesTest, AStoppedMatrixsLateAnswerSettlesTheMonitorOnEveryLink) {
    const struct {
        const char* name;
        quint8 kind;
    } links[] = {
        {"udp", link_kind::kUdp},
        {"tcp", link_kind::kTcp},
        {"serial", link_kind::kSerial},
    };
    const QString unanswered =
        QStringLiteral("E:矩阵没有应答切换命令：切换可能没有生效，也可能稍后生效。");
    // The emulator's answers as it prints them ("OK" and "ERR" with CR LF, in hex).
    const QString ok = QStringLiteral("-> 4F 4B 0D 0A");
    const QString err = QStringLiteral("-> 45 52 52 0D 0A");
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        test::MatrixEmulatorProcess matrix;
        // Eight inputs: a switch of input 12 is refused.
        ASSERT_TRUE(matrix.start({QStringLiteral("--inputs"), QStringLiteral("8")}))
            << test::matrixEmulatorProgram().toStdString();
        MainWindow w;
        WindowConnection wired(w, *magr, ConnectionOptions{});
        WindowWallOps wallOps(w, *magr, wired.connection().info());
        showConnected(w, QStringLiteral("Korvane"), 16);
        MatrixSet set = test::loopbackUdpMatrix(matrix.udpPort, QStringLiteral("Korvane"), 16);
        set.comSet.comType = l.kind;
        if (l.kind == link_kind::kTcp)
            set.comSet.remotePort = matrix.tcpPort;
        if (l.kind == link_kind::kSerial)
            set.comSet.comName = matrix.ptyPath;
        settings->devices[toIndex(ComType::ctMatrixVga)] = set;
        getIniSetting().matrix(ComType::ctMatrixVga) = set;
        if (l.kind == link_kind::kSerial) {
            ASSERT_TRUE(magr->openComPorts(nullptr));
        }
        WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
        SmallScrGroup* left = selectLeftMonitors(*w.canvas(0), 3);
        ASSERT_NE(left, nullptr);
        const SmallScr& monitor = *left->items[0];  // on output 3
        matrix::MatrixCtrlPanel& ctrl = *matrices.ctrlPanel();
        const auto switchToOutput3 = [&](int input) {
            ctrl.inputs()->setCurrentIndex(input - 1);
            ctrl.outputs()->setCurrentIndex(2);
            return ctrl.switchToOutput();
        };

        // Answered in time first: this matrix answers its switches on this link.
        ASSERT_TRUE(switchToOutput3(5));
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.inputNo == 5; }, 10000));
        ASSERT_TRUE(idle(&matrices));

        const struct {
            int input;
            bool made;
            int shownAfter;
            const char* told;
        } steps[] = {
            {6, true, 6, "矩阵迟后应答了切换命令："},
            {12, false, 6, "矩阵迟后拒绝了切换命令："},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.input);
            const int shownBefore = monitor.inputNo;
            const int promptsBefore = int(prompts.summary().size());
            const int answersBefore = matrix.printed(ok) + matrix.printed(err);
            matrix.signal(SIGSTOP);
            ASSERT_TRUE(switchToOutput3(step.input));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return prompts.summary().size() > promptsBefore; }, 10000));
            ASSERT_TRUE(idle(&matrices));
            EXPECT_EQ(prompts.summary().mid(promptsBefore), QStringList{unanswered});
            EXPECT_EQ(monitor.inputNo, shownBefore);

            matrix.signal(SIGCONT);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return matrix.printed(ok) + matrix.printed(err) > answersBefore; }, 10000))
                << matrix.lines().join(u'\n').toStdString();
            EXPECT_GT(matrix.printed(step.made ? ok : err), 0)
                << matrix.lines().join(u'\n').toStdString();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return w.statusBar()->currentMessage().startsWith(
                        QString::fromUtf8(step.told));
                },
                10000))
                << w.statusBar()->currentMessage().toStdString();
            EXPECT_EQ(monitor.inputNo, step.shownAfter);
            EXPECT_EQ(prompts.summary().size(), promptsBefore + 1);
        }
        w.cleanUp();
    }
}

TEST_F(WindowMatricesTest, MonitorsTakeAllowedMatrixInputsAndRefuseBarredOnes) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    showConnected(w, QStringLiteral("Korvane"), 16);
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    EncryptIniFile* data = w.context().deviceData();
    ASSERT_NE(data, nullptr);
    WndMgr& canvas = *w.canvas(0);
    // Two VGA monitors left of the wall on matrix outputs 3 and 4; the second bars input 5.
    SmallScrGroup* left = selectLeftMonitors(canvas, 3);
    ASSERT_NE(left, nullptr);
    left->items[1]->note = QStringLiteral("5");
    const auto storedMonitors = [data] {
        EncryptIniFile stored(data->fileName(), false);
        WndMgr back;
        back.loadSmallScrs(stored.ini());
        return back.getSmallScrCount(0) == 2 ? std::vector<int>{back.getSmallScr(0, 0)->inputNo,
                                                                back.getSmallScr(0, 1)->inputNo}
                                             : std::vector<int>{};
    };

    // Barred: nothing goes to the matrix, nothing changes, nothing is stored.
    const int shownBefore = int(prompts.summary().size());
    activateInput(*matrices.inputPanel(), 5);
    ASSERT_TRUE(idle(&matrices));
    EXPECT_EQ(prompts.summary().mid(shownBefore),
              QStringList{QStringLiteral("E:该监视器设置了不允许使用该输入通道！")});
    EXPECT_TRUE(matrixCore.log().isEmpty()) << matrixCore.log().join(u'|').toStdString();
    EXPECT_EQ(left->items[0]->inputNo, 2);
    EXPECT_EQ(left->items[1]->inputNo, 2);
    EXPECT_TRUE(storedMonitors().empty());

    // Allowed: both outputs switch on the emulator, both monitors show it and are stored.
    activateInput(*matrices.inputPanel(), 4);
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(waitForRoute(3, 4)) << matrixCore.log().join(u'\n').toStdString();
    EXPECT_TRUE(waitForRoute(4, 4));
    EXPECT_EQ(left->items[0]->inputNo, 4);
    EXPECT_EQ(left->items[1]->inputNo, 4);
    EXPECT_EQ(storedMonitors(), (std::vector<int>{4, 4}));

    // A switch from the matrix panel onto output 4 shows on the monitor wired to it.
    matrix::MatrixCtrlPanel& ctrl = *matrices.ctrlPanel();
    ctrl.inputs()->setCurrentIndex(8);
    ctrl.outputs()->setCurrentIndex(3);
    ASSERT_TRUE(ctrl.switchToOutput());
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(waitForRoute(4, 9));
    EXPECT_EQ(left->items[0]->inputNo, 4);
    EXPECT_EQ(left->items[1]->inputNo, 9);
    EXPECT_EQ(storedMonitors(), (std::vector<int>{4, 9}));
    EXPECT_EQ(prompts.summary().mid(shownBefore).size(), 1);
    w.cleanUp();
}

TEST_F(WindowMatricesTest, CustomCommandButtonsSendOverTheMainWallsLink) {
    // Three commands in two columns; the second has a blank line between its two.
    IniFile custom;
    custom.writeBool(QStringLiteral("Custom"), QStringLiteral("Visible"), true);
    const std::vector<std::pair<QString, QStringList>> commands = {
        {QStringLiteral("开"), {QStringLiteral("57 41 4C 4C 20 4F 4E")}},
        {QStringLiteral("调"), {QStringLiteral("01 02"), QString(), QStringLiteral("03;04 ")}},
        {QStringLiteral("关"), {QStringLiteral("57414C4C204F4646")}},
    };
    for (const auto& [caption, lines] : commands) {
        custom.writeInteger(caption, QStringLiteral("Delay"), 1);
        custom.writeInteger(caption, QStringLiteral("Count"), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            custom.writeString(caption, QStringLiteral("Data%1").arg(i + 1), lines[i]);
    }
    ASSERT_TRUE(custom.save(root.file(QStringLiteral("Config/UserCustom.ini"))));
    QList<QByteArray> sent;
    std::unique_ptr<LargeRuntime> wall = recordedWall(sent);
    ASSERT_TRUE(wall->hasLink());

    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    matrices.setWalls(
        [&wall](int kind, int group) { return kind == 0 && group == 0 ? wall.get() : nullptr; });
    const QList<matrix::CustomCommandPanel*> panels = w.findChildren<matrix::CustomCommandPanel*>();
    ASSERT_EQ(panels.size(), 1);
    const QList<QPushButton*> buttons = panels[0]->buttons();
    ASSERT_EQ(buttons.size(), 3);
    // Every button shows: the group is as tall as its rows.
    NavGroup* group = w.navGroups().find(nav_group::kCustom);
    ASSERT_NE(group, nullptr);
    EXPECT_GE(group->height, 74);

    // Each line, then its pause (a timer): the lines come one after another.
    buttons[1]->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.size() >= 2; }, 10000));
    EXPECT_EQ(sent, (QList<QByteArray>{QByteArray("\x01\x02", 2), QByteArray("\x03\x04", 2)}));
    EXPECT_FALSE(matrices.runCustomCommand(QStringLiteral("nothing")));
    // A click while a command still runs (its last pause) is ignored; once it ended the next
    // click runs.
    sent.clear();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            buttons[0]->click();
            return !sent.isEmpty();
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            buttons[2]->click();
            return sent.size() >= 2;
        },
        10000));
    EXPECT_EQ(sent, (QList<QByteArray>{"WALL ON", "WALL OFF"}));
    w.cleanUp();
    freeLargeConfigs();
}

TEST_F(WindowMatricesTest, InDirectModeAMatrixInputGoesOntoTheSelectedPanels) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    showConnected(w, QStringLiteral("Korvane"), 16);
    // Panels 1 and 2 show VGA matrix outputs 7 and 8 on their VGA input.
    QList<QByteArray> panelFrames;
    std::unique_ptr<LargeRuntime> wall = recordedWall(panelFrames);
    LargeConfig* cfg = getLargeConfig(0, 0);
    cfg->channels = {LargeChannel::lcDVI, LargeChannel::lcVGA};
    cfg->channelMaps = {QStringLiteral("VGA=1=7,2=8")};
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    int panelsShownAgain = 0;
    matrices.setWalls(
        [&wall](int kind, int group) { return kind == 0 && group == 0 ? wall.get() : nullptr; },
        [&panelsShownAgain] { ++panelsShownAgain; });
    WndMgr& canvas = *w.canvas(0);
    canvas.setChannelMode(true);
    canvas.setCellRangeKind(0);
    canvas.setCellRange(Rect(0, 0, 1, 0));  // the top row

    activateInput(*matrices.inputPanel(), 11);
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(waitForRoute(7, 11)) << matrixCore.log().join(u'\n').toStdString();
    EXPECT_TRUE(waitForRoute(8, 11));
    for (int col : {1, 2}) {
        const LargeCellInfo info = wall->readCellInfo(1, col);
        EXPECT_EQ(DisplayWalls::cellMatrixPort(info, int(LargeChannel::lcVGA)), 11) << col;
        EXPECT_EQ(info.channel, int(LargeChannel::lcVGA)) << col;
    }
    EXPECT_FALSE(panelFrames.isEmpty());
    EXPECT_EQ(panelsShownAgain, 1);
    EXPECT_TRUE(prompts.summary().filter(QStringLiteral("E:")).isEmpty())
        << prompts.summary().join(u'|').toStdString();
    w.cleanUp();
    freeLargeConfigs();
}

TEST_F(WindowMatricesTest, ASelectedWindowSelectsItsOutputOnAKeyDrivenMatrix) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    WindowSourcePanels sources(w, *magr, wired, wallOps);
    showConnected(w, QStringLiteral("Korvane"), 16, &sources);
    // The video matrix is driven by its keys; a video input is wired to its output 3.
    MatrixSet video = getIniSetting().matrix(ComType::ctMatrixVga);
    video.factory = QStringLiteral("Merrowick");
    settings->devices[toIndex(ComType::ctMatrixVideo)] = video;
    getIniSetting().matrix(ComType::ctMatrixVideo) = video;
    test::addEntry(w.context().channels(), {4, 0, SignalType::VIDEO, 3});
    WindowMatrices matrices(w, *magr, wired, wallOps, &sources);
    WndMgr& canvas = *w.canvas(0);
    wallOps.operations().openWindow(5, 4, 0, 0, 0, 1920, 1080);
    wallOps.operations().openWindow(6, 1, 0, 1920, 0, 1920, 1080);
    ASSERT_TRUE(idle(&matrices));
    const auto monitorSelected = [this] {
        QElapsedTimer t;
        t.start();
        while (!matrixCore.log().contains(QStringLiteral("keypad monitor 3")) && t.elapsed() < 3000)
            QTest::qWait(20);
        return matrixCore.log().contains(QStringLiteral("keypad monitor 3"));
    };

    // A window of the VGA input: its matrix switches by routes, nothing is selected.
    canvas.setSelected(canvas.findWnd(6));
    QTest::qWait(400);
    ASSERT_TRUE(idle(&matrices));
    EXPECT_TRUE(matrixCore.log().isEmpty()) << matrixCore.log().join(u'|').toStdString();
    // The video input's window: output 3 is typed on the keys.
    canvas.setSelected(canvas.findWnd(5));
    EXPECT_TRUE(monitorSelected()) << matrixCore.log().join(u'\n').toStdString();
}

TEST_F(WindowMatricesTest, RenameNamesTheSelectedMatrixInput) {
    MatrixWindow shown(*this);
    WindowSourcePanels& sources = shown.sources;
    WindowMatrices& matrices = *shown.matrices;
    QTreeWidget* tree = matrices.inputPanel()->tree();
    ASSERT_GE(tree->topLevelItemCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(1));
    prompts.answerText(QStringLiteral("Lectern PC"));
    ASSERT_TRUE(sources.panels().renameIn(tree));
    ASSERT_FALSE(prompts.textQuestions().empty());
    EXPECT_EQ(prompts.textQuestions().back().text, QStringLiteral("VGA矩阵输入2"));
    EXPECT_EQ(matrices.console().inputNames(ComType::ctMatrixVga).at(1), "Lectern PC");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Lectern PC");
    // Another list is not the matrix list's to rename.
    QTreeWidget other;
    EXPECT_FALSE(sources.panels().renameIn(&other));
}

TEST_F(WindowMatricesTest, OtherListsGetTheirDragAndRenameHooksBackWhenTheMatricesGo) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    WindowSourcePanels sources(w, *magr, wired, wallOps);
    showConnected(w, QStringLiteral("Korvane"), 16, &sources);
    InputSourcePanels::Hooks& hooks = sources.panels().hooks();
    test::OtherListHooks other;
    other.install(hooks);
    {
        WindowMatrices matrices(w, *magr, wired, wallOps, &sources);
        other.ask(hooks);  // another list's questions pass the matrix list by
        EXPECT_EQ(other.drags, 1);
        EXPECT_EQ(other.edits, 1);
    }
    // The hooks are the other list's own again, not wrappers around a list that is gone.
    EXPECT_TRUE(test::OtherListHooks::installedIn(hooks));
    // The window cleans up while the source panels are still there; they go afterwards.
    w.cleanUp();
}

// A drag from the matrix inputs does not start while the controller link is busy, and the
// status line says why; it starts again once the link is free.
TEST_F(WindowMatricesTest, ADragFromTheMatrixInputsWhileTheLinkIsBusySaysWhy) {
    MatrixWindow shown(*this);
    MainWindow& w = shown.w;
    ASSERT_NE(shown.matrices->inputPanel(), nullptr);
    auto* tree = dynamic_cast<SourceTreeWidget*>(shown.matrices->inputPanel()->tree());
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_TRUE(idle());
    w.statusBar()->clearMessage();

    ASSERT_TRUE(test::holdLink(*magr));
    EXPECT_FALSE(tree->dragName());
    EXPECT_EQ(w.statusBar()->currentMessage(), dragWhileLinkBusyText(false));
    magr->endExclusive();
    EXPECT_EQ(tree->dragName(), std::optional<QString>(tree->objectName()));
    w.cleanUp();
}

TEST_F(WindowMatricesTest, TheKeypadGroupOpensTallEnoughForTheKeypad) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    // A keypad-driven matrix: several rows of keys.
    configureVga(QStringLiteral("Merrowick"), 16);
    NavGroup* group = w.navGroups().find(nav_group::kMatrixPan);
    ASSERT_NE(group, nullptr);
    const int stored = group->height;
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    matrix::MatrixKeypadPanel* keypad = matrices.keypadPanel();
    ASSERT_TRUE(keypad->hasKeypad());
    const int needed = keypad->sizeHint().height();
    EXPECT_GT(needed, stored);
    EXPECT_EQ(group->height, needed);
    ASSERT_NE(w.navBar(), nullptr);
    QWidget* content = w.navBar()->content(nav_group::kMatrixPan);
    EXPECT_GE(content->height(), needed);
    // Every key lies inside the group.
    for (QPushButton* key : keypad->findChildren<QPushButton*>())
        EXPECT_LE(key->geometry().bottom(), content->height()) << key->text().toStdString();

    // A group an operator made taller keeps its height.
    group->height = needed + 100;
    keypad->rebuild();
    EXPECT_EQ(group->height, needed + 100);
    w.cleanUp();
}

// The custom command buttons and a group caption the installer's file gives are the
// installer's words: they stay as typed in English (a button named like one of the console's
// own texts too); the group's built-in caption is the console's and follows the language.
TEST_F(WindowMatricesTest, CustomCommandNamesStayAsTypedAndTheBuiltInCaptionIsTranslated) {
    struct Case {
        const char* name;
        QString caption;  // the file's Caption; empty: none
        QString header;   // the group's header in English
    };
    const Case cases[] = {
        {"the file names the group", QStringLiteral("大屏电源"), QStringLiteral("大屏电源")},
        {"the file repeats the built-in caption", QStringLiteral("屏幕控制"),
         QStringLiteral("Screen control")},
        {"the file names no group", QString(), QStringLiteral("Screen control")},
    };
    const QStringList commands{QStringLiteral("全部开屏"), QStringLiteral("搜索")};
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile custom;
        custom.writeBool(QStringLiteral("Custom"), QStringLiteral("Visible"), true);
        if (!c.caption.isEmpty())
            custom.writeString(QStringLiteral("Custom"), QStringLiteral("Caption"), c.caption);
        for (const QString& command : commands) {
            custom.writeInteger(command, QStringLiteral("Count"), 1);
            custom.writeString(command, QStringLiteral("Data1"), QStringLiteral("01"));
        }
        ASSERT_TRUE(custom.save(root.file(QStringLiteral("Config/UserCustom.ini"))));
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
        MainWindow w;
        WindowConnection wired(w, *magr, ConnectionOptions{});
        WindowWallOps wallOps(w, *magr, wired.connection().info());
        WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
        translateMainWindow(w, manager);
        const QToolButton* header = w.navBar()->header(nav_group::kCustom);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->text(), c.header);
        const QList<matrix::CustomCommandPanel*> panels =
            w.findChildren<matrix::CustomCommandPanel*>();
        ASSERT_EQ(panels.size(), 1);
        QStringList shown;
        for (const QPushButton* b : panels[0]->buttons())
            shown << b->text();
        EXPECT_EQ(shown, commands);
        w.cleanUp();
    }
    manager.setLanguagePath(root.file(QStringLiteral("NoLang")));
    resourceTexts().reset();
}

// The matrix switching group's own controls follow the language (the matrices' input and
// output names are the installer's data).
TEST_F(WindowMatricesTest, TheSwitchingGroupsControlsFollowTheLanguage) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    configureVga(QStringLiteral("Merrowick"), 16);
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    translateNavigationContents(w, manager);
    int buttons = 0;
    for (QAbstractButton* b : matrices.ctrlPanel()->findChildren<QAbstractButton*>()) {
        ++buttons;
        for (const QChar c : b->text())
            EXPECT_LT(c.unicode(), 0x2E80) << b->objectName().toStdString();
    }
    EXPECT_GE(buttons, 2);
    manager.setLanguagePath(root.file(QStringLiteral("NoLang")));
    resourceTexts().reset();
    w.cleanUp();
}

}  // namespace
}  // namespace vx
