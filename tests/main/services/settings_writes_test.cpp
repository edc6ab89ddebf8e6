// The operator's changes of the settings files, each made where the operator makes it (a
// dialog's OK, a ribbon toggle): on a disk that refuses the write (full) the place of the
// change says so naming the file, the dialog stays open with the change, nothing of it stays
// in memory to be written by a later save of something else, the file stays byte for byte,
// and the same change is stored once space is back. One row per writer.

#include "backup/hot_standby_forms.h"
#include "drivers/matrix/matrix_dialogs.h"
#include "drivers/panels/wall_link_dialog.h"
#include "drivers/panels/wall_panel_settings_dialog.h"
#include "foundation/app/data_root.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/modal_driver.h"
#include "main/joystick/joystick_cfg_form.h"
#include "main/services/settings_dialogs.h"
#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/ctrl_link.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/settings_fixture.h"
#include "testsupport/full_disk.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <memory>

namespace vx::test {
namespace {

// The fixture for the writers below: it adds a link to the emulated controller, made when first
// asked for, and readers that take a setting from the device folder's file rather than from
// memory. The two sources have to stay apart, because the test compares what the settings hold
// with what the disk holds.
class SettingsWrites : public SettingsTest {
public:
    using SettingsTest::emulator;

    // The link is built on the base fixture's magr, so it has to go before the base tears down.
    void TearDown() override {
        link_.reset();
        SettingsTest::TearDown();
    }
    // Made on the first call and then shared, so a form and the waiting code around it look at the
    // same link. Calling controller() drops it, and the next call makes a new one.
    CtrlLink& link() {
        if (!link_)
            link_ = std::make_unique<CtrlLink>(*magr, magr.get());
        return *link_;
    }
    // A controller whose main wall is an LED wall, or one of screens.
    void controller(bool ledWall) {
        // The old link goes before the emulator is started with another state; otherwise the next
        // form would work on a link made for the previous controller.
        link_.reset();
        emu::ControllerState s = emu::defaultState();
        // Only the first wall is turned into an LED wall, and without the flag the emulator's
        // default state is used as it is.
        if (ledWall) {
            s.groups = true;
            s.wallCount = 2;
            emu::makeLedWall(s.walls[0]);
            s.walls[0].combination.mode = 8;
        }
        startEmulator(s);
    }
    QString deviceSettings() const {
        return resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("Setting.ini"));
    }
    // An integer of the device folder's Setting.ini as the file holds it now.
    int storedDeviceValue(const QString& section, const QString& key) const {
        // The file is opened anew on each call, so a change held only in memory cannot pass for a
        // stored one. A missing key reads as 0, which the rows counting from 100 turn into -100,
        // never a version.
        const EncryptIniFile f(deviceSettings(), false);
        return f.readInteger(section, key, 0);
    }
    QString storedDeviceText(const QString& section, const QString& key) const {
        const EncryptIniFile f(deviceSettings(), false);
        return f.readString(section, key);
    }

    std::unique_ptr<CtrlLink> link_;
};

// One row of the test. A version is a small number that each row turns into a value of its own
// setting and back again: version 2 of the matrix input count is written as 102 and read back as
// 102 - 100 = 2. The test can then compare versions without knowing the setting.
struct SettingsWriter {
    const char* what;
    std::function<QString(SettingsWrites&)> file;  // the file the change goes to
    // May be left empty; when set, it runs once before the row's first change, not before each
    // one.
    std::function<void(SettingsWrites&)> prepare;
    // Makes the change of `version` where the operator makes it; true when it said stored.
    std::function<bool(SettingsWrites&, int version)> change;
    std::function<int(SettingsWrites&)> held;    // the version the settings hold in memory
    std::function<int(SettingsWrites&)> stored;  // the version the file holds
};

// "Wall 2" with the prefix "Wall " gives 2. Text with another prefix, or with no number after it,
// gives 0, which is no version the test uses.
int numberAfter(const QString& text, const QString& prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()).toInt() : 0;
}

// Each row goes through three changes: version 1 is stored as the known starting point, version 2
// is refused on the full disk, and version 2 is made again with space back. The rows run in order
// on the same settings, so a later row can find what an earlier one left.
TEST_F(SettingsWrites, EveryChangeOfTheSettingsThatCannotBeWrittenIsToldWhereItWasMade) {
    const QString vga = comTypeSection(ComType::ctMatrixVga);
    const QString vga2 = comTypeSection(ComType::ctMatrixVga2);
    const QString joystick = comTypeSection(ComType::ctJoystick);
    const auto device = [](SettingsWrites& t) { return t.deviceSettings(); };
    const SettingsWriter writers[] = {
        {"matrix settings", device, {},
         [](SettingsWrites&, int v) {
             // A new dialog is made from the settings for each change, so nothing typed into a
             // refused one carries over to the next try.
             matrix::MatrixCfgDialog d(getIniSetting());
             d.group(ComType::ctMatrixVga)->inCount->setValue(100 + v);
             return d.applyOk() && d.result() == QDialog::Accepted;
         },
         [](SettingsWrites&) { return getIniSetting().matrix(ComType::ctMatrixVga).inCount - 100; },
         [vga](SettingsWrites& t) { return t.storedDeviceValue(vga, QStringLiteral("InCount")) - 100; }},
        {"second matrix settings", device, {},
         [](SettingsWrites&, int v) {
             // This count belongs to ctMatrixVga2, so the values left by the row before are not
             // mistaken for its own.
             matrix::MatrixCfg2Dialog d(getIniSetting(), ComType::ctMatrixVga, ComType::ctMatrixVga2);
             d.inCount()->setValue(100 + v);
             return d.applyOk() && d.result() == QDialog::Accepted;
         },
         [](SettingsWrites&) { return getIniSetting().matrix(ComType::ctMatrixVga2).inCount - 100; },
         [vga2](SettingsWrites& t) { return t.storedDeviceValue(vga2, QStringLiteral("InCount")) - 100; }},
        {"joystick", device, {},
         [](SettingsWrites&, int v) {
             bool stayedOpen = false;
             // The driver must exist before showJoystickCfgForm is called, because its callback
             // works the form while that call is still running.
             ModalDriver<JoystickCfgForm> form([&](JoystickCfgForm& f) {
                 f.chkJoystick->setChecked(true);
                 f.btnJoystickCom->click();
                 f.btnOK->click();
                 // Still visible after OK means the form did not take the change. It is then
                 // rejected so that the modal call can return.
                 stayedOpen = f.isVisible();
                 if (stayedOpen)
                     f.reject();
             });
             // This callback fills in the port settings directly, and the version travels in the
             // baud value: version 1 is 1001.
             const bool stored = showJoystickCfgForm(getIniSetting(), [v](MatrixComSet& l, QWidget*) {
                 l.comType = 2;
                 l.comName = QStringLiteral("/dev/vx-joystick");
                 l.comBaund = 1000 + v;
                 return true;
             });
             EXPECT_TRUE(form.acted());
             // Exactly one of the two must hold: a form that closed without storing fails here,
             // and so does one that stored and stayed open.
             EXPECT_NE(stored, stayedOpen);
             return stored;
         },
         [](SettingsWrites&) {
             const MatrixSet& j = getIniSetting().matrix(ComType::ctJoystick);
             // A baud value without the valid flag counts as version 0, so a half-kept change is
             // not taken for a whole one.
             return j.valid ? j.comSet.comBaund - 1000 : 0;
         },
         [joystick](SettingsWrites& t) {
             return t.storedDeviceValue(joystick, QStringLiteral("Valid")) != 0
                        ? t.storedDeviceValue(joystick, QStringLiteral("ComBaund")) - 1000
                        : 0;
         }},
        {"combination setup", device, [](SettingsWrites& t) { t.controller(false); },
         [](SettingsWrites& t, int v) {
             CombSetup setup(getIniSetting(), 2, 64);
             FrmCombSet form(setup, t.link());
             // The form must be ready and the link quiet before the frames are counted, or frames
             // still under way could be taken for ones sent by the confirmation.
             if (!eventually([&] { return form.ready() && !t.link().busy(); }))
                 return false;
             const int sent = t.emulator->frameCount(QStringLiteral("scn2"));
             form.page(0).edName->setText(QStringLiteral("Wall %1").arg(v));
             if (!form.confirm(true)) {
                 // Nothing went to the controller for settings that were not stored.
                 EXPECT_EQ(t.emulator->frameCount(QStringLiteral("scn2")), sent);
                 return false;
             }
             // A true confirm is not yet the end: the form is accepted only later, so the events
             // are run until it is.
             return eventually([&] { return form.result() == QDialog::Accepted; });
         },
         [](SettingsWrites&) { return numberAfter(getIniSetting().groupName[0], QStringLiteral("Wall ")); },
         [](SettingsWrites& t) {
             return numberAfter(t.storedDeviceText(QStringLiteral("Group"), QStringLiteral("Name")),
                                QStringLiteral("Wall "));
         }},
        {"LED setup", device, [](SettingsWrites& t) { t.controller(true); },
         [](SettingsWrites& t, int v) {
             LedSetup setup(getIniSetting());
             FrmYxCombSet form(setup, t.link());
             if (!eventually([&] { return form.ready() && !t.link().busy(); }))
                 return false;
             const int sent = t.emulator->frameCount(QStringLiteral("syx1"));
             // The LED row keeps its name in the same place as the combination row. The different
             // prefix makes a leftover "Wall 2" read as 0 here.
             form.page(0).edName->setText(QStringLiteral("LED %1").arg(v));
             if (!form.confirm()) {
                 EXPECT_EQ(t.emulator->frameCount(QStringLiteral("syx1")), sent);
                 return false;
             }
             return eventually([&] { return form.result() == QDialog::Accepted; });
         },
         [](SettingsWrites&) { return numberAfter(getIniSetting().groupName[0], QStringLiteral("LED ")); },
         [](SettingsWrites& t) {
             return numberAfter(t.storedDeviceText(QStringLiteral("Group"), QStringLiteral("Name")),
                                QStringLiteral("LED "));
         }},
        {"display wall settings",
         [](SettingsWrites&) { return getLargeConfig(0, 0)->getFileName(); }, {},
         [](SettingsWrites&, int v) {
             bool stayedOpen = false;
             // Held outside the callback so that the second driver outlives it and is still there
             // when the dialog comes again.
             std::unique_ptr<ModalDriver<WallPanelSettingsDialog>> again;
             ModalDriver<WallPanelSettingsDialog> dialog([&](WallPanelSettingsDialog& d) {
                 d.seCmdDelay->setValue(100 + v);
                 // Told, the dialog comes again with the value; the operator gives up.
                 again = std::make_unique<ModalDriver<WallPanelSettingsDialog>>(
                     [&](WallPanelSettingsDialog& a) {
                         // The dialog that comes again must show the refused value, 102 for
                         // version 2, and not the stored 101.
                         stayedOpen = a.seCmdDelay->value() == 100 + v;
                         a.reject();
                     });
                 if (d.store())
                     d.accept();
             });
             const bool stored = showLargeScrCfg(*getLargeConfig(0, 0), 2, 2, QString());
             EXPECT_TRUE(dialog.acted());
             // Checked only after a refusal: when the change is stored no second dialog comes, and
             // stayedOpen keeps its false.
             if (!stored) {
                 EXPECT_TRUE(stayedOpen);
             }
             return stored;
         },
         [](SettingsWrites&) { return getLargeConfig(0, 0)->cmdDelay - 100; },
         [](SettingsWrites&) {
             // Loaded into a separate object, since getLargeConfig gives the copy in memory that
             // the held check reads.
             LargeConfig read;
             read.load();
             return read.cmdDelay - 100;
         }},
        {"hot standby", [](SettingsWrites&) { return HotStandbyConfig::getFileName(); }, {},
         [](SettingsWrites&, int v) {
             bool stayedOpen = false;
             ModalDriver<backup::HotStandbyConfigForm> form([&](backup::HotStandbyConfigForm& f) {
                 f.edRelayPort->setValue(5000 + v);
                 f.btnOk->click();
                 stayedOpen = f.isVisible();
                 if (stayedOpen)
                     f.reject();
             });
             const bool stored = SettingsControllerDialogs([] { return true; }).showHotStandbyConfig(nullptr);
             EXPECT_TRUE(form.acted());
             EXPECT_NE(stored, stayedOpen);
             return stored;
         },
         [](SettingsWrites&) { return getHotStandbyConfig().relayPort - 5000; },
         [](SettingsWrites&) {
             HotStandbyConfig read;
             // A file that cannot be loaded counts as version 0 rather than as the default port
             // less 5000.
             return read.load() ? read.relayPort - 5000 : 0;
         }},
    };
    for (const SettingsWriter& w : writers) {
        SCOPED_TRACE(w.what);
        // Calling an empty std::function throws, and several rows have nothing to prepare.
        if (w.prepare)
            w.prepare(*this);
        // Without a stored version 1 there would be no known content for the refused change to
        // leave alone, so the test stops here if it fails.
        ASSERT_TRUE(w.change(*this, 1));
        ASSERT_EQ(w.stored(*this), 1);
        const QString file = w.file(*this);
        const QByteArray before = root.read(QDir(root.path()).relativeFilePath(file));

        // Cleared so that only what the refused change tells is looked at below.
        prompts.shown.clear();
        {
            // The disk is full only within this block; the saves after it need the space back.
            FullDisk full(root.path());
            EXPECT_FALSE(w.change(*this, 2));
        }
        // The list is searched for an entry equal to the whole text, so a message naming another
        // file does not count.
        EXPECT_TRUE(prompts.shown.contains(QStringLiteral("E:") + fileNotWrittenText(file)))
            << prompts.shown.join(u'\n').toStdString();
        EXPECT_EQ(root.read(QDir(root.path()).relativeFilePath(file)), before);
        EXPECT_EQ(w.held(*this), 1);
        // Another save writes nothing of the change that was not stored.
        ASSERT_TRUE(getIniSetting().saveNow());
        EXPECT_EQ(w.stored(*this), 1);

        prompts.shown.clear();
        // The same change is made again from the start, and must reach both the file and the
        // memory.
        EXPECT_TRUE(w.change(*this, 2));
        EXPECT_EQ(w.stored(*this), 2);
        EXPECT_EQ(w.held(*this), 2);
    }
}

}  // namespace
}  // namespace vx::test
