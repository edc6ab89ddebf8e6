// The main window with the controller settings dialogs behind its services: "新建", "新建N"
// and "属性" open the window property dialog, and what the operator confirms there reaches
// the controller emulator; the free-input chooser lists the ports; without the dialogs the
// same actions say "not available" instead of doing nothing. The input menu sends EDID files
// and the screen menu sets the canvas transparency; an input's network background is read,
// edited and written back.

#include "foundation/config/oem_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/device/device_jobs.h"
#include "foundation/modal_driver.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/controller_connection.h"
#include "main/rights/rights_checks.h"
#include "main/services/main_services.h"
#include "main/services/not_available.h"
#include "main/services/settings_dialogs.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_cells.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/wall_ops_fixture.h"
#include "settings/controller_status_forms.h"
#include "settings/window_dialog_forms.h"
#include "testsupport/device_drain.h"
#include "wall/wnd_mgr.h"
#include "testsupport/event_wait.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidgetAction>
#include <functional>

namespace vx {
namespace {

using test::ModalDriver;

class WindowDialogsWiring : public test::EmulatorWindowFixture {
protected:
    static MainServices settingsServices() {
        MainServices s;
        addSettingsDialogs(s);
        return s;
    }

    // Reads on the device managers' workers are done and the link is idle.
    void settle() {
        ASSERT_TRUE(turnUntil([this] {
            return !magr->jobs().busy() && !getDeviceMagr().jobs().busy();
        }));
        ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    }

    // Turns the event loop until the condition holds (bounded); whether it held.
    template <typename Condition>
    static bool turnUntil(Condition condition, int timeoutMs = 30000) {
        return vx::test::eventually(condition, timeoutMs);
    }

    // Triggers a window action whose modal dialog `answer` fills in and closes, then waits
    // until the controller link is idle.
    template <class Dialog>
    void answerActionDialog(MainWindow& w, const QString& action,
                            std::function<void(Dialog&)> answer) {
        {
            ModalDriver<Dialog> driver(std::move(answer), 30000);
            w.action(action)->trigger();
            // A dialog that opens on what the controller reads opens when the read is done.
            EXPECT_TRUE(turnUntil([&driver] { return driver.acted(); })) << action.toStdString();
            EXPECT_FALSE(driver.timedOut()) << action.toStdString();
        }
        settle();
    }

    // Connects to the emulator; the window lists its inputs VGA 1, DVI 2, HDMI 3 and SDI 4
    // (the source panels that build the list from the controller are not part of the test).
    void connect(MainWindow& w, WindowConnection& wired) {
        wired.connection().connectDevice(false);
        ASSERT_TRUE(test::waitWindowIdle(w));
        settle();
        ChannelList& list = w.context().channels();
        list.clear();
        for (auto [channel, type] : {std::pair{1, SignalType::VGA}, std::pair{2, SignalType::DVI},
                                     std::pair{3, SignalType::HDMI}, std::pair{4, SignalType::SDI}})
            test::addEntry(list, {channel, 0, type});
    }

    static SelectedChannelInfo dviInput(int channel) {
        SelectedChannelInfo sel;
        sel.channel = channel;
        sel.caption = QStringLiteral("DVI-%1").arg(channel);
        sel.signalType = SignalType::DVI;
        return sel;
    }
};

TEST_F(WindowDialogsWiring, NewAndPropertyOpenThePropertyDialogAndReachTheController) {
    MainWindow w(settingsServices());
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    test::FakePanels panels;
    panels.selection = dviInput(2);
    wallOps.operations().setSourcePanels(&panels);
    w.show();
    connect(w, wired);
    WndMgr& canvas = *w.canvas(0);

    // "新建": the dialog shows the new window; the operator places it and confirms.
    answerActionDialog<FrmSProperty>(w, QStringLiteral("actNewWnd"), [](FrmSProperty& d) {
        EXPECT_EQ(d.edtCaption->text(), QStringLiteral("DVI-2"));
        d.seX->setValue(100);
        d.seY->setValue(200);
        d.seW->setValue(800);
        d.seH->setValue(600);
        d.btnOK->click();
    });
    ASSERT_EQ(emulator->state().walls[0].windows.size(), 1u);
    EXPECT_EQ(emulator->state().walls[0].windows[0].channel, 2);
    EXPECT_EQ(emulator->state().walls[0].windows[0].rect, Rect(100, 200, 900, 800));
    ASSERT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(100, 200, 900, 800));

    // "属性" on the selected window moves it on the controller.
    canvas.setSelected(canvas.getWnd(0));
    answerActionDialog<FrmSProperty>(w, QStringLiteral("actWndProp"), [](FrmSProperty& d) {
        EXPECT_EQ(d.seX->value(), 100);
        d.seX->setValue(0);
        d.seW->setValue(1920);
        d.btnOK->click();
    });
    ASSERT_EQ(emulator->state().walls[0].windows.size(), 1u);
    EXPECT_EQ(emulator->state().walls[0].windows[0].rect, Rect(0, 200, 1920, 800));

    // Cancel in "属性" leaves the window where it is.
    answerActionDialog<FrmSProperty>(w, QStringLiteral("actWndProp"), [](FrmSProperty& d) {
        d.seX->setValue(500);
        d.btnCancel->click();
    });
    EXPECT_EQ(emulator->state().walls[0].windows[0].rect, Rect(0, 200, 1920, 800));

    // "新建3": a numbered window of input 3; cancelled, nothing reaches the controller and
    // the canvas keeps no half-made window; confirmed, window 3 shows input 3.
    answerActionDialog<FrmSProperty>(w, QStringLiteral("actNewWnd3"),
                                     [](FrmSProperty& d) { d.btnCancel->click(); });
    EXPECT_EQ(emulator->state().walls[0].windows.size(), 1u);
    EXPECT_EQ(canvas.getWndCount(), 1);
    answerActionDialog<FrmSProperty>(w, QStringLiteral("actNewWnd3"), [](FrmSProperty& d) {
        d.seX->setValue(1920);
        d.seY->setValue(0);
        d.btnOK->click();
    });
    ASSERT_EQ(emulator->state().walls[0].windows.size(), 2u);
    const auto* third = emulator->state().walls[0].findWindow(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->channel, 3);
    EXPECT_EQ(third->rect.left, 1920);
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'\n').toStdString();
    w.cleanUp();
}

TEST_F(WindowDialogsWiring, WithoutTheDialogsTheActionsSayNotAvailable) {
    MainWindow w;  // every service "not available"
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    test::FakePanels panels;
    panels.selection = dviInput(2);
    wallOps.operations().setSourcePanels(&panels);
    w.show();
    connect(w, wired);
    WndMgr& canvas = *w.canvas(0);
    wallOps.operations().openWindow(1, 2, 0, 0, 0, 800, 600);
    settle();
    canvas.setSelected(canvas.getWnd(0));

    const QString notAvailable = QStringLiteral("I:") + featureNotAvailableText();
    for (const char* action : {"actNewWnd", "actWndProp"}) {
        SCOPED_TRACE(action);
        const size_t before = prompts.shown().size();
        w.action(QString::fromLatin1(action))->trigger();
        ASSERT_EQ(prompts.shown().size(), before + 1);
        EXPECT_EQ(prompts.summary().last(), notAvailable);
    }
    settle();
    EXPECT_EQ(canvas.getWndCount(), 1);  // no half-made window stays behind
    EXPECT_EQ(emulator->state().walls[0].windows.size(), 1u);
    w.cleanUp();
}

// The power sequencer's buttons after a restart: the settings that show them are the device
// folder's, known only once the controller said which it is; the window shows them then, with
// their captions, without the settings dialog being opened.
TEST_F(WindowDialogsWiring, PowerSequencerButtonsShowAfterARestart) {
    edition([](OEMConfig& e) { e.supportTimeSchedule = true; });
    setCurrentDeviceId(emulator->state().id);
    {
        TimeSheduleConfig stored;
        stored.showScheduler = true;
        stored.openDev1Cap = QStringLiteral("Projectors on");
        ASSERT_TRUE(stored.saveConfig());
    }
    setCurrentDeviceId(QString());  // the console starts knowing no controller
    freeTimeSheduleConfig();
    MainWindow w(settingsServices());
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowUiState ui(w, wired.connection().info());
    w.show();
    EXPECT_FALSE(w.action(QStringLiteral("actOpenDev1"))->isVisible());
    connect(w, wired);
    EXPECT_TRUE(turnUntil([&] { return w.action(QStringLiteral("actOpenDev1"))->isVisible(); }));
    EXPECT_EQ(w.action(QStringLiteral("actOpenDev1"))->text(), QStringLiteral("Projectors on"));
    EXPECT_TRUE(w.action(QStringLiteral("actCloseDev2"))->isVisible());
    freeTimeSheduleConfig();
    w.cleanUp();
}

TEST_F(WindowDialogsWiring, InputChooserListsThePortsAndKeepsTheOrder) {
    SettingsWindowDialogs dialogs;
    QStringList shownIds;
    ModalDriver<VXSelectInputChlForm> driver([&shownIds](VXSelectInputChlForm& d) {
        for (int i = 0; i < d.lvPorts->topLevelItemCount(); ++i)
            shownIds << d.lvPorts->topLevelItem(i)->text(1) + u' ' +
                            d.lvPorts->topLevelItem(i)->text(2);
        d.lvPorts->setCurrentItem(d.lvPorts->topLevelItem(1));
        d.btnOK->click();
    });
    const int chosen = dialogs.selectInputChannel(
        QStringLiteral("VNC"), {{QStringLiteral("值班机"), 7, 0}, {QStringLiteral("VNC-2"), 9, 2}},
        nullptr);
    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(shownIds, (QStringList{"7 值班机", "9.2 VNC-2"}));
}

// Answers the EDID file dialog with `file` (empty: cancelled).
class EdidDialogs : public ControllerDialogs {
public:
    QString file;
    int asked = 0;
    bool available() const override { return true; }
    bool showIOSetting(QWidget*) override { return false; }
    bool showHotStandbyConfig(QWidget*) override { return false; }
    bool showHotStandbySwitch(QWidget*) override { return false; }
    void showDeviceInfo(QWidget*) override {}
    void showUserMgr(bool, QWidget*) override {}
    bool isVeltrixEnabled() const override { return false; }
    void showVeltrixForm(int, int, LargeControl*, QWidget*) override {}
    void showTimeScheduleForm(QWidget*) override {}
    void loadTimeScheduleConfig() override {}
    bool selectEDIDFile(QString& name, QWidget*) override {
        ++asked;
        name = file;
        return !file.isEmpty();
    }
    int ddr3Shown = 0;
    void showDDR3Status(QWidget*) override { ++ddr3Shown; }
};

// The DDR3 counters are a read every user may open; writing an EDID needs the administrator.
TEST_F(WindowDialogsWiring, Ddr3StatusNeedsNoRightsAndEdidNeedsTheAdministrator) {
    MainServices s;
    auto d = std::make_unique<EdidDialogs>();
    EdidDialogs* dialogs = d.get();
    s.controllerDialogs = std::move(d);
    MainWindow w(std::move(s));
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    test::FakePanels panels;
    wallOps.operations().setSourcePanels(&panels);
    WindowCells cells(w, *magr, wired.connection().info(), wallOps.operations());
    connect(w, wired);
    UserMgr& users = userMgr();
    const int mode = users.CurrentUserMode;
    struct Case {
        const char* name;
        int userMode;
        bool edidAsked;
    };
    const Case cases[] = {
        {"administrator", 0, true},
        {"power user", 1, false},
        {"normal user", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        users.CurrentUserMode = c.userMode;
        dialogs->ddr3Shown = 0;
        dialogs->asked = 0;
        dialogs->file.clear();  // the file dialog is cancelled: nothing is sent
        panels.selection = dviInput(3);
        const size_t before = prompts.shown().size();
        cells.showDDR3Status();
        settle();
        EXPECT_EQ(dialogs->ddr3Shown, 1);
        EXPECT_EQ(prompts.shown().size(), before);
        EXPECT_FALSE(cells.sendEdid());
        settle();
        EXPECT_EQ(dialogs->asked, c.edidAsked ? 1 : 0);
        if (!c.edidAsked) {
            ASSERT_EQ(prompts.shown().size(), before + 1);
            EXPECT_EQ(prompts.summary().last(), QStringLiteral("E:") + rightsErrorText());
        }
    }
    users.CurrentUserMode = mode;
    w.cleanUp();
}

TEST_F(WindowDialogsWiring, EdidGoesToDigitalInputsOnly) {
    MainServices s;
    auto d = std::make_unique<EdidDialogs>();
    EdidDialogs* dialogs = d.get();
    s.controllerDialogs = std::move(d);
    MainWindow w(std::move(s));
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    test::FakePanels panels;
    wallOps.operations().setSourcePanels(&panels);
    WindowCells::Hooks hooks;
    // One 128-byte block in eight lines of sixteen bytes.
    QString block = QStringLiteral("EDID\r\n\r\n--\r\n");
    QString blockHex;
    for (int line = 0; line < 8; ++line) {
        QString bytes;
        for (int i = 0; i < 16; ++i)
            bytes += QStringLiteral("%1 ").arg((line * 16 + i) & 0xFF, 2, 16, QLatin1Char('0'));
        block += QStringLiteral("%1|%2\r\n").arg(line).arg(bytes.trimmed());
        blockHex += QString(bytes).remove(u' ');
    }
    QMap<QString, QString> files{
        {QStringLiteral("/edid/ok.dat"), block},
        {QStringLiteral("/edid/short.dat"),
         QStringLiteral("EDID\r\n\r\n--\r\n0|00 FF\r\n1|FF 00\r\n")},
        {QStringLiteral("/edid/bad.dat"), QStringLiteral("h\nh\nh\n0|0G\n")}};
    hooks.readText = [&files](const QString& name) -> std::optional<QString> {
        if (!files.contains(name))
            return std::nullopt;
        return files.value(name);
    };
    WindowCells cells(w, *magr, wired.connection().info(), wallOps.operations(), hooks);
    connect(w, wired);

    struct Case {
        const char* name;
        int channel;
        int cropPos;
        const char* file;
        bool sent;
        bool asked;
        bool error;
    };
    const Case cases[] = {
        {"HDMI input", 3, -1, "/edid/ok.dat", true, true, false},
        {"a crop of the DVI input: its input", 2, 0, "/edid/ok.dat", true, true, false},
        {"VGA takes none: no dialog", 1, -1, "/edid/ok.dat", false, false, false},
        {"dialog cancelled", 3, -1, "", false, true, false},
        {"unreadable file", 3, -1, "/edid/none.dat", false, true, true},
        {"no hex in the file", 3, -1, "/edid/bad.dat", false, true, true},
        {"not a whole block", 3, -1, "/edid/short.dat", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->state().edid.clear();
        SelectedChannelInfo sel = dviInput(c.channel);
        sel.cropPos = c.cropPos;
        panels.selection = sel;
        dialogs->file = QString::fromLatin1(c.file);
        dialogs->asked = 0;
        const size_t boxes = prompts.shown().size();
        EXPECT_EQ(cells.sendEdid(), c.sent);
        settle();
        EXPECT_EQ(dialogs->asked, c.asked ? 1 : 0);
        EXPECT_EQ(prompts.shown().size(), boxes + (c.error ? 1 : 0));
        if (c.sent)
            EXPECT_EQ(emulator->state().edid[c.channel], blockHex);
        else
            EXPECT_TRUE(emulator->state().edid.empty());
    }
    w.cleanUp();
}

TEST_F(WindowDialogsWiring, NetworkBackgroundPropertiesReachTheController) {
    MainWindow w(settingsServices());
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    test::FakePanels panels;
    wallOps.operations().setSourcePanels(&panels);
    WindowCells cells(w, *magr, wired.connection().info(), wallOps.operations());
    connect(w, wired);
    test::addEntry(w.context().channels(), {5, 0, SignalType::NETGround});
    UserMgr& users = userMgr();
    const int mode = users.CurrentUserMode;

    // On, at (10, 20) 1920 x 1080, cycling the SD card pictures 3 to 9 every 2 min 30 s,
    // picture 4, and a last byte of the controller's own.
    const std::vector<int> reported{1, 10, 20, 1930, 1100, 1, 30, 2, 9, 3, 4, 1, 77};
    std::vector<int>& record = emulator->state().params[QStringLiteral("HRGR:5")];
    record = reported;
    SelectedChannelInfo sel;
    sel.channel = 5;
    sel.signalType = SignalType::NETGround;
    panels.selection = sel;
    answerActionDialog<FrmNetBackground>(w, QStringLiteral("actScrProp"), [](FrmNetBackground& d) {
        EXPECT_TRUE(d.chkUse->isChecked());
        EXPECT_EQ(d.seX->value(), 10);
        EXPECT_EQ(d.seW->value(), 1920);
        EXPECT_EQ(d.seH->value(), 1080);
        EXPECT_TRUE(d.rbCycle->isChecked());
        EXPECT_EQ(d.seBegin->value(), 3);
        EXPECT_EQ(d.seEnd->value(), 9);
        EXPECT_EQ(d.seMinutes->value(), 2);
        EXPECT_EQ(d.seSeconds->value(), 30);
        EXPECT_EQ(d.seIndex->value(), 4);
        d.rbPicture->setChecked(true);
        d.seIndex->setValue(6);
        d.seW->setValue(960);
        d.btnOK->click();
    });
    EXPECT_EQ(record, (std::vector<int>{1, 10, 20, 970, 1100, 1, 30, 2, 9, 3, 6, 0, 77}));

    // Cancelled: nothing is sent.
    record = reported;
    {
        ModalDriver<FrmNetBackground> driver(
            [](FrmNetBackground& d) {
                d.chkUse->setChecked(false);
                d.btnCancel->click();
            },
            30000);
        EXPECT_TRUE(cells.editInputProperties());  // the read started
        EXPECT_TRUE(turnUntil([&driver] { return driver.acted(); }));
    }
    settle();
    EXPECT_EQ(record, reported);
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'\n').toStdString();

    // Refusals, each with one box and nothing sent: a normal user, and a VGA input whose
    // values the process-wide link (not connected here) cannot read (the box comes when the
    // read ends); an HDMI input has no properties at all.
    struct Case {
        const char* name;
        int userMode;
        int channel;
        SignalType type;
        bool readStarted;
        QString box;
    };
    const Case cases[] = {
        {"normal user", 2, 5, SignalType::NETGround, false,
         QStringLiteral("E:") + rightsErrorText()},
        {"VGA input", 0, 1, SignalType::VGA, true,
         QStringLiteral("E:无法读取 VGA 信息，请检查设备状态和通讯设置！")},
        {"HDMI input", 0, 3, SignalType::HDMI, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        users.CurrentUserMode = c.userMode;
        sel.channel = c.channel;
        sel.signalType = c.type;
        panels.selection = sel;
        const size_t before = prompts.shown().size();
        EXPECT_EQ(cells.editInputProperties(), c.readStarted);
        settle();
        // The VGA dialog reads on its own worker: its box comes when that read ended.
        const size_t boxes = before + (c.box.isEmpty() ? 0 : 1);
        EXPECT_TRUE(turnUntil([&] { return prompts.shown().size() >= boxes; }));
        ASSERT_EQ(prompts.shown().size(), boxes);
        if (!c.box.isEmpty()) {
            EXPECT_EQ(prompts.summary().last(), c.box);
        }
        EXPECT_EQ(record, reported);
    }
    users.CurrentUserMode = mode;
    w.cleanUp();
}

TEST_F(WindowDialogsWiring, ScreenMenuTransparencyFollowsTheCanvasBackground) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    QList<int> set;
    WindowCells::Hooks hooks;
    hooks.setAlpha = [&set](int a) { set << a; };
    WindowCells cells(w, *magr, wired.connection().info(), wallOps.operations(), hooks);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    WndMgr& canvas = *w.canvas(0);
    const QPoint onScreen = canvas.wallToClient(QPoint(960, 540));

    // No background picture: the menu opens without the box.
    ASSERT_FALSE(canvas.hasBackground());
    ASSERT_TRUE(cells.prepareCellMenu(canvas, onScreen));
    ASSERT_NE(cells.alphaAction(), nullptr);
    EXPECT_FALSE(cells.alphaAction()->isVisible());

    // With one: the box shows the canvas's alpha; loading it sets nothing, a change does.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    canvas.setBackground(picture);
    canvas.setForeAlpha(35);
    ASSERT_TRUE(cells.prepareCellMenu(canvas, onScreen));
    EXPECT_TRUE(cells.alphaAction()->isVisible());
    EXPECT_EQ(cells.alphaBox()->value(), 35);
    EXPECT_TRUE(set.isEmpty());
    cells.alphaBox()->setValue(60);
    EXPECT_EQ(set, QList<int>{60});
    w.cleanUp();
}

}  // namespace
}  // namespace vx
