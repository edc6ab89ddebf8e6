// The screen menu's and input menu's controller reads run off the window's thread: a
// channel's logo, the base maps and a network background input's record are read on the
// device manager's worker, the dialog opens on what came back and what the operator confirms
// goes to the controller in the same frames and order as before. Against a silent controller
// the window's timers keep ticking, its busy counter is held and the device manager never
// waits on the window's thread; a window closed mid-read gets nothing after. Without a
// controller (demo mode) the logo, base map and network background dialogs read nothing: they
// open at once and say there is nothing to read, also when demo mode began during their read.
// A base map read or write the controller does not complete is said, never passed over.

#include "foundation/device/device_jobs.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/modal_driver.h"
#include "main/cells/chl_flag_form.h"
#include "main/cells/chl_flags.h"
#include "main/connection/controller_connection.h"
#include "main/services/main_services.h"
#include "main/services/settings_dialogs.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_cells.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/base_map_cfg_form.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/wall_ops_fixture.h"
#include "settings/controller_status_forms.h"
#include "settings/ctrlset_texts.h"
#include "settings/settings_texts.h"
#include "foundation/app/refused_files.h"
#include "testsupport/device_drain.h"
#include "testsupport/full_disk.h"
#include "testsupport/event_wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

namespace vx {
namespace {

// Where a frame's command word ends.
qsizetype commaOrEnd(const QByteArray& frame) {
    const qsizetype comma = frame.indexOf(',');
    return comma < 0 ? frame.size() : comma;
}

// Turns the event loop until the condition holds or the time is up; whether it held.
template <typename Condition>
bool waitForCellRead(Condition condition, int timeoutMs) {
    return vx::test::eventually(condition, timeoutMs);
}

class CellReadsFixture;

struct CellReadCase {
    const char* name;
    // Readies the emulator and the selection, then starts the path; true when it started.
    std::function<bool(CellReadsFixture&)> start;
    // The command words the emulator receives, repeats folded: the read(s) that go out
    // first, and everything when the controller answers and the operator confirms.
    QStringList firstRead;
    QStringList answered;
    // What the answered run left on the controller and in the window.
    std::function<void(CellReadsFixture&)> applied;
};

class CellReadsFixture : public test::EmulatorWindowFixture {
public:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        MainServices s;
        addSettingsDialogs(s);
        window = std::make_unique<MainWindow>(std::move(s));
        wired = std::make_unique<WindowConnection>(*window, *magr, ConnectionOptions{});
        wallOps = std::make_unique<WindowWallOps>(*window, *magr, wired->connection().info());
        wallOps->operations().setSourcePanels(&panels);
        WindowCells::Hooks hooks;
        hooks.editLogo = [this](ChlFlagItem&, bool& shown) {
            ++logoDialogs;
            logoShownRead = shown;
            shown = true;
            return true;
        };
        hooks.editBaseMaps = [this](const QStringList& maps, QStringList& settings) {
            ++baseMapDialogs;
            baseMapNamesRead = maps;
            settings = QStringList{"1", "2", "3"};
            return true;
        };
        cells = std::make_unique<WindowCells>(*window, *magr, wired->connection().info(),
                                              wallOps->operations(), hooks);
        bool connected = false;
        wired->connection().connectDevice(false, [&connected] { connected = true; });
        ASSERT_TRUE(waitForCellRead([&] { return connected && !magr->jobs().busy(); }, 30000));
        ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
        ChannelList& list = window->context().channels();
        list.clear();
        test::addEntry(list, {1, 0, SignalType::VGA});
        test::addEntry(list, {5, 0, SignalType::NETGround});
    }

    void TearDown() override {
        closeWindow();
        EmulatorWindowFixture::TearDown();
    }

    void closeWindow() {
        if (!window)
            return;
        cells.reset();
        wallOps.reset();
        wired.reset();
        window->cleanUp();
        window.reset();
    }

    emu::ControllerState& state() { return emulator->state(); }

    void select(int channel, SignalType type) {
        SelectedChannelInfo sel;
        sel.channel = channel;
        sel.signalType = type;
        sel.caption = QStringLiteral("in%1").arg(channel);
        panels.selection = sel;
    }

    // The command words among `path` the emulator received from `from` on, repeats folded
    // (the window's own polls are left out).
    QStringList wordsOf(const QStringList& path, qsizetype from) const {
        QStringList out;
        const QList<QByteArray> frames = emulator->receivedFrames();
        for (qsizetype i = from; i < frames.size(); ++i) {
            const QString word = QString::fromLatin1(frames[i].first(commaOrEnd(frames[i])));
            if (!path.contains(word))
                continue;
            if (out.isEmpty() || out.last() != word)
                out << word;
        }
        return out;
    }
    qsizetype framesIn() const { return emulator->receivedFrames().size(); }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowConnection> wired;
    std::unique_ptr<WindowWallOps> wallOps;
    std::unique_ptr<WindowCells> cells;
    test::FakePanels panels;
    std::unique_ptr<test::ModalDriver<FrmNetBackground>> netDialog;
    int logoDialogs = 0;
    bool logoShownRead = false;
    int baseMapDialogs = 0;
    QStringList baseMapNamesRead;
    int netDialogs = 0;
};

class WindowCellReads : public CellReadsFixture,
                        public ::testing::WithParamInterface<CellReadCase> {
public:
    // The words of the path (those it sends when answered) from `from` on.
    QStringList wordsFrom(qsizetype from) const { return wordsOf(GetParam().answered, from); }
};

const CellReadCase kCellReadCases[] = {
    {"ChannelLogo",
     [](CellReadsFixture& t) {
         t.state().channelLogos[{1, 0}].shown = true;
         t.select(1, SignalType::VGA);
         return t.cells->editChannelLogo();
     },
     {"rpis"},
     {"rpis", "wpcd", "wpid", "spis"},
     [](CellReadsFixture& t) {
         EXPECT_EQ(t.logoDialogs, 1);
         EXPECT_TRUE(t.logoShownRead);
         EXPECT_FALSE(t.state().logoPages.empty());
         EXPECT_TRUE((t.state().channelLogos[{1, 0}].shown));
     }},
    {"BaseMaps",
     [](CellReadsFixture& t) {
         t.state().baseMapNames = QStringList{"a.bmp", "b.bmp"};
         t.state().baseMaps = QStringList{"1", "0", "0"};
         return t.cells->editBaseMaps();
     },
     {"RBML"},
     {"RBML", "RBMS", "SBMS"},
     [](CellReadsFixture& t) {
         EXPECT_EQ(t.baseMapDialogs, 1);
         EXPECT_EQ(t.baseMapNamesRead, (QStringList{"a.bmp", "b.bmp"}));
         EXPECT_EQ(t.state().baseMaps, (QStringList{"1", "2", "3"}));
     }},
    {"NetworkBackground",
     [](CellReadsFixture& t) {
         t.state().params[QStringLiteral("HRGR:5")] = {1, 10, 20, 1930, 1100, 1, 30,
                                                       2, 9,  3,  4,    1,    77};
         t.select(5, SignalType::NETGround);
         t.netDialog = std::make_unique<test::ModalDriver<FrmNetBackground>>(
             [&t](FrmNetBackground& d) {
                 ++t.netDialogs;
                 d.seW->setValue(960);
                 d.btnOK->click();
             },
             30000);
         return t.cells->editInputProperties();
     },
     {"hrgr"},
     {"hrgr", "hrgs"},
     [](CellReadsFixture& t) {
         EXPECT_EQ(t.netDialogs, 1);
         EXPECT_EQ(t.state().params[QStringLiteral("HRGR:5")],
                   (std::vector<int>{1, 10, 20, 970, 1100, 1, 30, 2, 9, 3, 4, 1, 77}));
     }},
};

TEST_P(WindowCellReads, TheReadComesBackAndWhatTheOperatorConfirmsIsSent) {
    const CellReadCase& c = GetParam();
    const int waitsBefore = magr->ownerThreadWaits();
    const qsizetype from = framesIn();
    ASSERT_TRUE(c.start(*this));
    EXPECT_TRUE(window->isBusy());
    ASSERT_TRUE(waitForCellRead(
        [&] { return wordsFrom(from) == c.answered && !magr->jobs().busy(); }, 30000))
        << wordsFrom(from).join(u' ').toStdString();
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    c.applied(*this);
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
}

TEST_P(WindowCellReads, ASilentControllerLeavesTheWindowTurningAndTheFailureIsSaid) {
    const CellReadCase& c = GetParam();
    emulator->faults().setGlobal(emu::FaultRule::silent());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    const int waitsBefore = magr->ownerThreadWaits();
    const qsizetype from = framesIn();
    ASSERT_TRUE(c.start(*this));
    ASSERT_TRUE(waitForCellRead([&] { return framesIn() > from; }, 10000)) << "no read went out";
    ticks = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waitForCellRead([&] { return ticks >= 20 && clock.elapsed() >= 300; }, 20000));
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    EXPECT_TRUE(window->isBusy());
    ASSERT_TRUE(waitForCellRead([&] { return !prompts.summary().isEmpty(); }, 30000));
    EXPECT_TRUE(prompts.summary().first().startsWith(u"E:"));
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(wordsFrom(from), c.firstRead);
    EXPECT_EQ(logoDialogs + baseMapDialogs + netDialogs, 0);
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

TEST_P(WindowCellReads, AWindowClosedMidReadGetsNothingAfter) {
    const CellReadCase& c = GetParam();
    emulator->faults().setGlobal(emu::FaultRule::silent());
    const int waitsBefore = magr->ownerThreadWaits();
    const qsizetype from = framesIn();
    ASSERT_TRUE(c.start(*this));
    ASSERT_TRUE(waitForCellRead([&] { return framesIn() > from; }, 10000)) << "no read went out";
    closeWindow();
    const size_t boxes = prompts.shown().size();  // closing may ask nothing, but may log out
    ASSERT_TRUE(waitForCellRead([&] { return !magr->jobs().busy() && !magr->exclusive(); }, 30000));
    EXPECT_EQ(prompts.shown().size(), boxes);
    EXPECT_EQ(wordsFrom(from), c.firstRead);
    EXPECT_EQ(logoDialogs + baseMapDialogs + netDialogs, 0);
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowCellReads, ::testing::ValuesIn(kCellReadCases),
                         [](const ::testing::TestParamInfo<CellReadCase>& info) {
                             return std::string(info.param.name);
                         });

// A logo the operator confirmed whose list cannot be stored (a full disk) still goes to the
// controller, and the operator is told that the list's file was not written.
TEST_F(CellReadsFixture, ALogoListThatCannotBeStoredIsToldAndTheLogoStillSent) {
    state().channelLogos[{1, 0}].shown = false;
    select(1, SignalType::VGA);
    const QString file = getChlFlagMgr().fileName();
    test::FullDisk full(QFileInfo(file).absolutePath());
    const qsizetype from = framesIn();
    ASSERT_TRUE(cells->editChannelLogo());
    const QStringList answered{"rpis", "wpcd", "wpid", "spis"};
    ASSERT_TRUE(waitForCellRead(
        [&] { return wordsOf(answered, from) == answered && !magr->jobs().busy(); }, 30000))
        << wordsOf(answered, from).join(u' ').toStdString();
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_TRUE((state().channelLogos[{1, 0}].shown));
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("E:") + fileNotWrittenText(file)});
    EXPECT_FALSE(window->isBusy());
}

// "底图设置" against a controller that gives its base map list but not its settings whole, or
// refuses the settings written: the operator is told in a box, the command never just ends.
TEST_F(CellReadsFixture, BaseMapReadsAndWritesTheControllerDoesNotCompleteAreSaid) {
    const struct {
        const char* name;
        std::function<void(emu::ControllerState&, emu::FaultPlan&)> ready;
        QString box;
        int dialogs;  // the base map dialog opened
        QStringList words;
    } cases[] = {
        {"settings refused",
         [](emu::ControllerState&, emu::FaultPlan& faults) {
             faults.setFor(QStringLiteral("RBMS"), emu::FaultRule::refused());
         },
         QStringLiteral("E:") + settings_text::readFailed(),
         0,
         {"RBML", "RBMS"}},
        {"settings not whole triples",
         [](emu::ControllerState& state, emu::FaultPlan&) {
             state.baseMaps = QStringList{"1", "0"};
         },
         QStringLiteral("E:") + settings_text::readFailed(),
         0,
         {"RBML", "RBMS"}},
        {"write refused",
         [](emu::ControllerState&, emu::FaultPlan& faults) {
             faults.setFor(QStringLiteral("SBMS"), emu::FaultRule::refused());
         },
         QStringLiteral("E:") + resText("SActFail"),
         1,
         {"RBML", "RBMS", "SBMS"}},
    };
    const QStringList path{"RBML", "RBMS", "SBMS"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->faults().clear();
        state().baseMapNames = QStringList{"a.bmp", "b.bmp"};
        state().baseMaps = QStringList{"1", "0", "0"};
        c.ready(state(), emulator->faults());
        baseMapDialogs = 0;
        const qsizetype from = framesIn();
        const qsizetype boxes = prompts.summary().size();
        ASSERT_TRUE(cells->editBaseMaps());
        EXPECT_TRUE(waitForCellRead(
            [&] { return prompts.summary().size() > boxes && !magr->jobs().busy(); }, 30000))
            << "nothing was said";
        EXPECT_EQ(prompts.summary().mid(boxes), QStringList{c.box});
        EXPECT_EQ(baseMapDialogs, c.dialogs);
        EXPECT_EQ(wordsOf(path, from), c.words);
        EXPECT_FALSE(window->isBusy());
    }
}

// --- Demo mode -----------------------------------------------------------------------------

struct DemoCellCase {
    const char* name;
    // Readies the emulator and the selection, then starts the path; true when it started.
    std::function<bool(CellReadsFixture&)> start;
    // The command words the path reads and writes with a controller.
    QStringList path;
    // The dialog as it opened shows nothing the controller keeps and cannot send it.
    std::function<void(QDialog&)> showsNothingRead;
};

const DemoCellCase kDemoCellCases[] = {
    {"ChannelLogo",
     [](CellReadsFixture& t) {
         t.state().channelLogos[{1, 0}].shown = true;
         ChlFlagItem& stored = getChlFlagMgr().items.add();
         stored.chlIdx = 1;
         stored.x = 40;
         stored.text = QStringLiteral("LOGO-A");
         t.select(1, SignalType::VGA);
         return t.cells->editChannelLogo();
     },
     {"rpis", "wpcd", "wpid", "spis"},
     [](QDialog& dialog) {
         auto* d = qobject_cast<VXChlFlagForm*>(&dialog);
         ASSERT_NE(d, nullptr) << "another dialog opened";
         EXPECT_FALSE(d->btnOK->isEnabled()) << "OK would send a logo whose switch was never read";
         EXPECT_FALSE(d->chkVisible->isChecked()) << "the switch shows a state never read";
         EXPECT_FALSE(d->chkVisible->isEnabled());
         // The console's own stored settings show as they are.
         EXPECT_EQ(d->seX->value(), 40);
         EXPECT_EQ(d->edtText->text(), QStringLiteral("LOGO-A"));
     }},
    {"NetworkBackground",
     [](CellReadsFixture& t) {
         t.state().params[QStringLiteral("HRGR:5")] = {1, 10, 20, 1930, 1100, 1, 30,
                                                       2, 9,  3,  4,    1,    77};
         t.select(5, SignalType::NETGround);
         return t.cells->editInputProperties();
     },
     {"hrgr", "hrgs"},
     [](QDialog& dialog) {
         auto* d = qobject_cast<FrmNetBackground*>(&dialog);
         ASSERT_NE(d, nullptr) << "another dialog opened";
         EXPECT_FALSE(d->btnOK->isEnabled()) << "OK would send values never read";
         EXPECT_FALSE(d->chkUse->isChecked());
         EXPECT_TRUE(d->seW->text().trimmed().isEmpty()) << d->seW->text().toStdString();
         EXPECT_TRUE(d->seIndex->text().trimmed().isEmpty()) << d->seIndex->text().toStdString();
     }},
    {"BaseMaps",
     [](CellReadsFixture& t) {
         t.state().baseMapNames = QStringList{"a.bmp", "b.bmp"};
         t.state().baseMaps = QStringList{"1", "0", "1"};
         return t.cells->editBaseMaps();
     },
     {"RBML", "RBMS", "SBMS"},
     [](QDialog& dialog) {
         auto* d = qobject_cast<VXBaseMapCfgForm*>(&dialog);
         ASSERT_NE(d, nullptr) << "another dialog opened";
         EXPECT_FALSE(d->btnOK->isEnabled()) << "OK would send settings never read";
         EXPECT_EQ(d->lstSceneList->topLevelItemCount(), 0);
         EXPECT_EQ(d->cbType->count(), 0);
     }},
};

class DemoCellReads : public CellReadsFixture,
                      public ::testing::WithParamInterface<DemoCellCase> {
protected:
    void SetUp() override {
        CellReadsFixture::SetUp();
        // The real base map dialogs, not the counting stand-in.
        cells.reset();
        cells = std::make_unique<WindowCells>(*window, *magr, wired->connection().info(),
                                              wallOps->operations());
    }
    // Drives the case's dialog when it opens: notes whether it shows the note that there is
    // nothing to read, checks it and cancels it.
    std::unique_ptr<test::ModalDriver<QDialog>> nothingReadDriver(bool& noteShown, int limitMs) {
        const DemoCellCase& c = GetParam();
        return std::make_unique<test::ModalDriver<QDialog>>(
            [&noteShown, &c](QDialog& d) {
                const auto* note = d.findChild<QLabel*>(QStringLiteral("lblNothingToRead"));
                noteShown = note && !note->isHidden() &&
                            note->text() == ctrlset::text("SCtrlNothingToRead");
                c.showsNothingRead(d);
                d.reject();
            },
            limitMs);
    }
};

// Without a controller (demo mode) the dialog of a path that reads the controller opens at
// once, says there is nothing to read, shows nothing the controller keeps and sends nothing.
TEST_P(DemoCellReads, TheDialogOpensAtOnceSaysThereIsNothingToReadAndSendsNothing) {
    const DemoCellCase& c = GetParam();
    // Demo mode as the link's loss enters it: the device manager and the window both know.
    magr->setOfflineMode(true);
    magr->setDemoChosen(true);
    wired->offlineModeChanged(true, true);
    const qsizetype from = framesIn();
    int framesQueued = 0;
    QObject::connect(magr.get(), &DeviceMagr::frameFinished, window.get(),
                     [&framesQueued] { ++framesQueued; });
    bool noteShown = false;
    const auto dialog = nothingReadDriver(noteShown, 30000);
    EXPECT_TRUE(c.start(*this));
    EXPECT_TRUE(dialog->acted()) << "the dialog did not open at once";
    ASSERT_TRUE(waitForCellRead([&] { return dialog->acted(); }, 30000));
    EXPECT_TRUE(noteShown) << "the dialog does not say it has nothing to read";
    QTest::qWait(300);
    EXPECT_TRUE(wordsOf(c.path, from).isEmpty()) << wordsOf(c.path, from).join(u' ').toStdString();
    EXPECT_EQ(framesQueued, 0);
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
}

// The link is lost and demo mode chosen while the dialog's read waits on a silent controller:
// when the read ends the dialog opens saying there is nothing to read, not that the read
// failed.
TEST_P(DemoCellReads, DemoModeBegunDuringTheReadOpensTheDialogSayingThereIsNothingToRead) {
    const DemoCellCase& c = GetParam();
    emulator->faults().setGlobal(emu::FaultRule::silent());
    const qsizetype from = framesIn();
    bool noteShown = false;
    const auto dialog = nothingReadDriver(noteShown, 60000);
    ASSERT_TRUE(c.start(*this));
    ASSERT_TRUE(waitForCellRead([&] { return framesIn() > from; }, 10000)) << "no read went out";
    EXPECT_FALSE(dialog->acted());
    magr->setOfflineMode(true);
    magr->setDemoChosen(true);
    wired->offlineModeChanged(true, true);
    ASSERT_TRUE(waitForCellRead([&] { return dialog->acted() || !prompts.summary().isEmpty(); },
                                30000));
    EXPECT_TRUE(dialog->acted()) << prompts.summary().join(u'|').toStdString();
    EXPECT_TRUE(noteShown) << "the dialog does not say it has nothing to read";
    ASSERT_TRUE(waitForCellRead([&] { return !magr->jobs().busy(); }, 30000));
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
    EXPECT_FALSE(window->isBusy());
}

INSTANTIATE_TEST_SUITE_P(Paths, DemoCellReads, ::testing::ValuesIn(kDemoCellCases),
                         [](const ::testing::TestParamInfo<DemoCellCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx
