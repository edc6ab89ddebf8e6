// Every settings dialog that reads the controller, opened against a controller that never
// answers: the read goes out, the window's event loop keeps turning at its own level (no
// local loop runs inside a handler) while the dialog waits, and closing the dialog mid-read
// ends the read without its completion touching the closed dialog.

#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/controller_status_forms.h"
#include "settings/ctrl_link.h"
#include "settings/device_info_form.h"
#include "settings/io_setting_form.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/output_map_form.h"
#include "settings_fixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace vx {
namespace {

// What a row opens: the dialog and whatever it reads into, kept alive together.
struct Opened {
    std::shared_ptr<void> model;
    std::unique_ptr<QDialog> dialog;
};

struct DialogCase {
    const char* name;
    std::function<Opened(DeviceMagr& magr, CtrlLink& link)> open;
};

const DialogCase kCases[] = {
    {"CombinationSetup",
     [](DeviceMagr&, CtrlLink& link) {
         auto setup = std::make_shared<CombSetup>(getIniSetting(), 2, 64);
         return Opened{setup, std::make_unique<FrmCombSet>(*setup, link)};
     }},
    {"LedSetup",
     [](DeviceMagr&, CtrlLink& link) {
         auto setup = std::make_shared<LedSetup>(getIniSetting());
         return Opened{setup, std::make_unique<FrmYxCombSet>(*setup, link)};
     }},
    {"OutputMap",
     [](DeviceMagr&, CtrlLink& link) {
         OutChlCfgForm::Walls walls;
         walls.rows = {2, 0, 0, 0};
         walls.columns = {2, 0, 0, 0};
         return Opened{nullptr, std::make_unique<OutChlCfgForm>(walls, link)};
     }},
    {"DeviceInformation",
     [](DeviceMagr& magr, CtrlLink&) {
         auto form = std::make_unique<VXDeviceInfoForm>(magr, &magr, DeviceInfoNames());
         form->show();
         return Opened{nullptr, std::move(form)};
     }},
    {"BackgroundColour",
     [](DeviceMagr& magr, CtrlLink&) {
         auto form = std::make_unique<FrmSetupBackground>(magr, 3);
         form->show();
         return Opened{nullptr, std::move(form)};
     }},
    {"Ddr3Status",
     [](DeviceMagr& magr, CtrlLink&) {
         auto form = std::make_unique<FrmReadDDR3Status>(magr);
         form->btnAdd->click();
         form->setRow(0, {QStringLiteral("in"), 1});
         form->btnRead->click();
         return Opened{nullptr, std::move(form)};
     }},
    {"ControllerSearch",
     [](DeviceMagr& magr, CtrlLink&) {
         IOSettingOptions options;
         options.isAdmin = [] { return true; };
         options.serialPorts = [] { return QStringList(); };
         auto form = std::make_unique<FrmIOSet>(magr, getIniSetting(), options);
         form->search();
         return Opened{nullptr, std::move(form)};
     }},
    {"LoopOutPort",
     [](DeviceMagr& magr, CtrlLink&) {
         IOSettingOptions options;
         options.isAdmin = [] { return true; };
         options.serialPorts = [] { return QStringList(); };
         auto form = std::make_unique<FrmIOSet>(magr, getIniSetting(), options);
         form->setupLoopOut();
         return Opened{nullptr, std::move(form)};
     }},
};

class DialogReads : public test::SettingsTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override {
        test::SettingsTest::SetUp();
        emulator->faults().setGlobal(emu::FaultRule::silent());
        link = std::make_unique<CtrlLink>(*magr, magr.get());
    }
    void TearDown() override {
        link.reset();
        test::SettingsTest::TearDown();
    }

    int framesIn() const { return emulator->receivedFrames().size(); }

    std::unique_ptr<CtrlLink> link;
};

TEST_P(DialogReads, TheWindowKeepsTurningWhileTheDialogReadsAndClosingEndsTheRead) {
    // Every tick of the window's timer records the event loop level it ran at.
    int ticks = 0;
    int deepest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        deepest = std::max(deepest, QThread::currentThread()->loopLevel());
    });
    ticker.start(10);
    const int waitsBefore = magr->ownerThreadWaits();
    const int framesBefore = framesIn();

    Opened opened = GetParam().open(*magr, *link);
    ASSERT_TRUE(test::eventually([&] { return framesIn() > framesBefore; }, 10000))
        << "the dialog sent no read";
    // The level our own waiting turns the loop at (it processes events, runs no loop).
    const int ownLevel = QThread::currentThread()->loopLevel();
    ticks = 0;
    deepest = 0;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::eventually([&] { return ticks >= 20 && clock.elapsed() >= 300; }, 20000));
    EXPECT_LE(deepest, ownLevel) << "a local loop ran inside a handler";
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    EXPECT_TRUE(magr->exclusive() || magr->pendingWaits() > 0) << "the read is not pending";

    // Closing mid-read: the read stops, the link comes back, nothing reaches the dialog.
    opened.dialog.reset();
    ASSERT_TRUE(test::eventually([&] { return !magr->exclusive() && !link->busy(); }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(magr->pendingWaits(), 0);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogReads, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx
