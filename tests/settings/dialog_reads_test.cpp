// Every settings dialog that reads the controller, opened against a controller that never
// answers: the dialog is there at once with its busy line showing, the read goes out, the
// window's event loop keeps turning at its own level (no local loop runs inside a handler)
// while the dialog waits, and closing the dialog mid-read ends the read without its
// completion touching the closed dialog.
// Without a controller (demo mode) each of them opens at once, reads nothing, says so, and
// shows no value it did not read.

#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/controller_status_forms.h"
#include "settings/ctrl_link.h"
#include "settings/ctrlset_texts.h"
#include "settings/device_info_form.h"
#include "settings/input_adjust_forms.h"
#include "settings/io_setting_form.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/output_map_form.h"
#include "settings/preview_settings_form.h"
#include "settings_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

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
    // What the dialog shows while its read runs (nothing read, nothing that would send it).
    std::function<void(QDialog& dialog)> whileReading = {};
};

void expectNoAdjustValues(QDialog& dialog);

// OK would send the colour chosen so far, which is not the operator's yet.
void expectColourNotSendable(QDialog& dialog) {
    auto& form = static_cast<FrmSetupBackground&>(dialog);
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_TRUE(form.btnCancel->isEnabled());
}

// An input's adjustment dialog as the main window opens it: at once, reading into it.
std::unique_ptr<QDialog> openInputAdjust(DeviceMagr& magr, int signalType, int sub,
                                         int vgaCardKind) {
    EXPECT_TRUE(editInputAdjust(magr, signalType, 2, sub, vgaCardKind, false));
    QWidget* modal = QApplication::activeModalWidget();
    EXPECT_TRUE(qobject_cast<AdjustForm*>(modal)) << "no adjustment dialog open";
    auto* form = qobject_cast<AdjustForm*>(modal);
    EXPECT_TRUE(form && form->isVisible());
    if (form)
        form->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it now
    return std::unique_ptr<QDialog>(form);
}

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
     },
     expectColourNotSendable},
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
    {"VgaAdjustment",
     [](DeviceMagr& magr, CtrlLink&) {
         return Opened{nullptr, openInputAdjust(magr, 1, 0, 0)};
     },
     expectNoAdjustValues},
    {"SecondVgaBoardAdjustment",
     [](DeviceMagr& magr, CtrlLink&) {
         return Opened{nullptr, openInputAdjust(magr, 1, 0, 1)};
     },
     expectNoAdjustValues},
    {"VideoAdjustment",
     [](DeviceMagr& magr, CtrlLink&) {
         return Opened{nullptr, openInputAdjust(magr, 3, 0, 0)};
     },
     expectNoAdjustValues},
    {"MonitorVideoAdjustment",
     [](DeviceMagr& magr, CtrlLink&) {
         return Opened{nullptr, openInputAdjust(magr, 7, 1, 0)};
     },
     expectNoAdjustValues},
    {"SplitVideoAdjustment",
     [](DeviceMagr& magr, CtrlLink&) {
         return Opened{nullptr, openInputAdjust(magr, 8, 1, 0)};
     },
     expectNoAdjustValues},
    {"MonitorVideo3Adjustment",
     [](DeviceMagr& magr, CtrlLink&) {
         return Opened{nullptr, openInputAdjust(magr, 13, 1, 0)};
     },
     expectNoAdjustValues},
};

// The busy line of a dialog, shown (not hidden) and saying what it does.
void expectBusyLine(const QDialog& dialog) {
    const auto* busy = dialog.findChild<QLabel*>(QStringLiteral("lblBusy"));
    ASSERT_NE(busy, nullptr) << "no busy line";
    EXPECT_FALSE(busy->isHidden()) << "the busy line is not shown";
    EXPECT_EQ(busy->text(), ctrlset::text("SCtrlBusy"));
}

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
    ASSERT_TRUE(opened.dialog);
    // At once, before the event loop turned: busy from the click on.
    expectBusyLine(*opened.dialog);
    ASSERT_TRUE(test::eventually([&] { return framesIn() > framesBefore; }, 10000))
        << "the dialog sent no read";
    expectBusyLine(*opened.dialog);
    if (GetParam().whileReading)
        GetParam().whileReading(*opened.dialog);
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

// --- Demo mode -----------------------------------------------------------------------------

struct DemoCase {
    const char* name;
    std::function<Opened(DeviceMagr& magr, CtrlLink& link)> open;
    // What the dialog shows holds nothing it would have read.
    std::function<void(QDialog& dialog)> showsNothingRead;
};

// An adjustment dialog shows no value: its sliders are grey, no value text shows a number,
// and OK (which would send them) is grey.
void expectNoAdjustValues(QDialog& dialog) {
    auto* form = qobject_cast<AdjustForm*>(&dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->hasValues());
    EXPECT_FALSE(form->btnOK->isEnabled());
    EXPECT_TRUE(form->btnCancel->isEnabled());
    const QRegularExpression number(QStringLiteral("^\\s*-?\\d+\\s*$"));
    for (const QSlider* slider : form->findChildren<QSlider*>()) {
        EXPECT_FALSE(slider->isEnabled()) << slider->objectName().toStdString();
        // A handle shows a value as a number does.
        EXPECT_TRUE(slider->isHidden()) << slider->objectName().toStdString();
    }
    for (const QLabel* label : form->findChildren<QLabel*>())
        EXPECT_FALSE(number.match(label->text()).hasMatch())
            << "a value shows: " << label->text().toStdString();
    if (const auto* standard = form->findChild<QLabel*>(QStringLiteral("lblStandard"))) {
        EXPECT_TRUE(standard->text().isEmpty()) << standard->text().toStdString();
    }
}

Opened demoAdjust(DeviceMagr& magr, int signalType, int sub, int vgaCardKind) {
    return Opened{nullptr, openInputAdjust(magr, signalType, sub, vgaCardKind)};
}

const DemoCase kDemoCases[] = {
    {"VgaAdjustment", [](DeviceMagr& magr, CtrlLink&) { return demoAdjust(magr, 1, 0, 0); },
     expectNoAdjustValues},
    {"SecondVgaBoardAdjustment",
     [](DeviceMagr& magr, CtrlLink&) { return demoAdjust(magr, 1, 0, 1); }, expectNoAdjustValues},
    {"VideoAdjustment", [](DeviceMagr& magr, CtrlLink&) { return demoAdjust(magr, 3, 0, 0); },
     expectNoAdjustValues},
    {"MonitorVideoAdjustment",
     [](DeviceMagr& magr, CtrlLink&) { return demoAdjust(magr, 7, 1, 0); }, expectNoAdjustValues},
    {"SplitVideoAdjustment", [](DeviceMagr& magr, CtrlLink&) { return demoAdjust(magr, 8, 1, 0); },
     expectNoAdjustValues},
    {"MonitorVideo3Adjustment",
     [](DeviceMagr& magr, CtrlLink&) { return demoAdjust(magr, 13, 1, 0); }, expectNoAdjustValues},
    {"DeviceInformation",
     [](DeviceMagr& magr, CtrlLink&) {
         auto form = std::make_unique<VXDeviceInfoForm>(magr, &magr, DeviceInfoNames());
         form->show();
         return Opened{nullptr, std::move(form)};
     },
     [](QDialog& d) {
         auto& form = static_cast<VXDeviceInfoForm&>(d);
         EXPECT_EQ(form.tlDevice->topLevelItemCount(), 0);
         EXPECT_TRUE(form.btnClose->isEnabled());
     }},
    {"Ddr3Status",
     [](DeviceMagr& magr, CtrlLink&) {
         auto form = std::make_unique<FrmReadDDR3Status>(magr);
         form->show();
         form->btnAdd->click();
         form->setRow(0, {QStringLiteral("in"), 1});
         form->btnRead->click();
         return Opened{nullptr, std::move(form)};
     },
     [](QDialog& d) {
         auto& form = static_cast<FrmReadDDR3Status&>(d);
         EXPECT_TRUE(form.tvParams->item(0, 2)->text().isEmpty());
     }},
    {"BackgroundColour",
     [](DeviceMagr& magr, CtrlLink&) {
         auto form = std::make_unique<FrmSetupBackground>(magr, 3);
         form->show();
         return Opened{nullptr, std::move(form)};
     },
     [](QDialog& d) {
         auto& form = static_cast<FrmSetupBackground&>(d);
         EXPECT_FALSE(form.currentColor().has_value());
         EXPECT_FALSE(form.lblCurrent->styleSheet().contains(QStringLiteral("background")))
             << "the current colour shows " << form.lblCurrent->styleSheet().toStdString();
     }},
    {"LedSetup",
     [](DeviceMagr&, CtrlLink& link) {
         auto setup = std::make_shared<LedSetup>(getIniSetting());
         auto form = std::make_unique<FrmYxCombSet>(*setup, link);
         return Opened{setup, std::move(form)};
     },
     [](QDialog& d) {
         // The stored settings show; the layer mode is the controller's alone.
         auto& form = static_cast<FrmYxCombSet&>(d);
         ASSERT_GT(form.pageCount(), 0);
         EXPECT_TRUE(form.page(0).rbLayer4->isHidden());
         EXPECT_TRUE(form.page(0).rbLayer8->isHidden());
     }},
    {"CombinationSetup",
     [](DeviceMagr&, CtrlLink& link) {
         IniSetting& stored = getIniSetting();
         stored.scrLine[0] = 3;
         stored.scrColumn[0] = 4;
         // An older controller's kind: with a controller it has an input card page.
         auto setup = std::make_shared<CombSetup>(stored, 1, 64);
         return Opened{setup, std::make_unique<FrmCombSet>(*setup, link)};
     },
     [](QDialog& d) {
         // The stored layout shows and OK may store and send it; the layer mode and the
         // input cards are the controller's alone.
         auto& form = static_cast<FrmCombSet&>(d);
         ASSERT_TRUE(form.ready());
         ASSERT_GT(form.pageCount(), 0);
         EXPECT_EQ(form.page(0).seScrLine->value(), 3);
         EXPECT_EQ(form.page(0).seScrColumn->value(), 4);
         EXPECT_TRUE(form.page(0).rbLayer4->isHidden());
         EXPECT_TRUE(form.page(0).rbLayer8->isHidden());
         EXPECT_EQ(form.inputPage, nullptr) << "an input card page with no cards read";
         EXPECT_TRUE(form.btnOK->isEnabled());
         EXPECT_TRUE(form.btnApply->isEnabled());
     }},
    {"NetworkBackground",
     [](DeviceMagr&, CtrlLink&) {
         // As the window opens it without a controller: with no record read.
         auto form = std::make_unique<FrmNetBackground>(std::nullopt);
         form->show();
         return Opened{nullptr, std::move(form)};
     },
     [](QDialog& d) {
         // The record is the controller's: no part of it shows, and OK would send it.
         auto& form = static_cast<FrmNetBackground&>(d);
         EXPECT_FALSE(form.btnOK->isEnabled());
         EXPECT_TRUE(form.btnCancel->isEnabled());
         for (const QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
             if (b != form.btnCancel) {
                 EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
             }
             EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
         }
         for (const QSpinBox* box : form.findChildren<QSpinBox*>()) {
             EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
             EXPECT_TRUE(box->text().trimmed().isEmpty())
                 << box->objectName().toStdString() << " shows " << box->text().toStdString();
         }
     }},
    {"PreviewSettings",
     [](DeviceMagr&, CtrlLink&) {
         // As the window opens it without a controller: no card read.
         auto form = std::make_unique<VXPreviewCfgForm2>(QList<PreviewRecord>{}, true, 0,
                                                         PreviewDisplayValues(),
                                                         PreviewCodecDialogs());
         form->showNothingToRead();
         form->show();
         return Opened{nullptr, std::move(form)};
     },
     [](QDialog& d) {
         // No card shows or can be addressed; how previews are shown is the console's own.
         auto& form = static_cast<VXPreviewCfgForm2&>(d);
         EXPECT_EQ(form.cbChannel->count(), 0);
         for (const QLineEdit* e : {form.edtIP, form.edtMask, form.edtGateway}) {
             EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
             EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
         }
         EXPECT_TRUE(form.seRefreshRate->isEnabled());
         EXPECT_TRUE(form.btnOK->isEnabled());
     }},
    {"OutputMap",
     [](DeviceMagr&, CtrlLink& link) {
         OutChlCfgForm::Walls walls;
         walls.rows = {2, 0, 0, 0};
         walls.columns = {2, 0, 0, 0};
         return Opened{nullptr, std::make_unique<OutChlCfgForm>(walls, link)};
     },
     [](QDialog& d) {
         // The map is the controller's: there is none to show or send.
         auto& form = static_cast<OutChlCfgForm&>(d);
         EXPECT_FALSE(form.ready());
         EXPECT_EQ(form.lbOutputs->count(), 0);
         EXPECT_FALSE(form.btnOK->isEnabled());
     }},
};

class DemoDialogs : public test::SettingsTest, public ::testing::WithParamInterface<DemoCase> {
protected:
    void SetUp() override {
        test::SettingsTest::SetUp();
        magr->setOfflineMode(true);
        magr->setDemoChosen(true);
        link = std::make_unique<CtrlLink>(*magr, magr.get());
    }
    void TearDown() override {
        link.reset();
        test::SettingsTest::TearDown();
    }

    std::unique_ptr<CtrlLink> link;
};

TEST_P(DemoDialogs, OpenAtOnceSayTheyHaveNothingToReadAndShowNoValue) {
    const int waitsBefore = magr->ownerThreadWaits();
    int framesQueued = 0;
    QObject::connect(magr.get(), &DeviceMagr::frameFinished, link.get(),
                     [&framesQueued] { ++framesQueued; });

    Opened opened = GetParam().open(*magr, *link);
    ASSERT_TRUE(opened.dialog);
    // At once, before the event loop turned: the note, and no read under way.
    const auto* note = opened.dialog->findChild<QLabel*>(QStringLiteral("lblNothingToRead"));
    ASSERT_NE(note, nullptr) << "the dialog cannot say it has nothing to read";
    EXPECT_FALSE(note->isHidden()) << "the dialog does not say it has nothing to read";
    EXPECT_EQ(note->text(), ctrlset::text("SCtrlNothingToRead"));
    EXPECT_EQ(magr->pendingWaits(), 0) << "a read waits for a controller that is not there";
    EXPECT_FALSE(magr->exclusive());
    EXPECT_FALSE(link->busy());
    if (const auto* busy = opened.dialog->findChild<QLabel*>(QStringLiteral("lblBusy"))) {
        EXPECT_TRUE(busy->isHidden()) << "busy with nothing to do";
    }
    GetParam().showsNothingRead(*opened.dialog);

    // Nor later: no read starts, nothing is queued, nothing is asked.
    QTest::qWait(300);
    EXPECT_EQ(magr->pendingWaits(), 0);
    EXPECT_FALSE(note->isHidden());
    GetParam().showsNothingRead(*opened.dialog);

    // Closed: values never read are not sent back either.
    opened.dialog->reject();
    QTest::qWait(300);
    EXPECT_EQ(framesQueued, 0);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DemoDialogs, ::testing::ValuesIn(kDemoCases),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx
