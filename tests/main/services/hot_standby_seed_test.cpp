// Switching hot standby on moves the console's per-device files to the device folder
// "hotstandby". Through the hot standby dialog's OK: an empty hot standby folder starts with
// the set-up of the controller in use (copied, its files kept where they are, nothing already
// there overwritten) and the operator is told what was copied; a copy that fails is told and
// hot standby stays off with nothing copied left behind; only an administrator switches it on.

#include "backup/backup_texts.h"
#include "backup/hot_standby_forms.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/modal_driver.h"
#include "foundation/settings/device_paths.h"
#include "main/services/settings_dialogs.h"
#include "settings/settings_fixture.h"
#include "testsupport/full_disk.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace vx::test {
namespace {

const QString kController = QStringLiteral("12-34-56-78");

// The controller's device folder: its settings, a scene and its restore folder.
void writeControllerFolder(TempDataRoot& root) {
    root.write(QStringLiteral("Config/12-34-56-78/Setting.ini"), "walls");
    root.write(QStringLiteral("Config/12-34-56-78/Config.ini"), "monitors");
    root.write(QStringLiteral("Config/12-34-56-78/1.dsf"), "scene 1");
    root.write(QStringLiteral("Config/12-34-56-78/restore/old.pkg"), "archive");
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(HotStandbySeed, SwitchingHotStandbyOnKeepsTheControllersSetUp) {
    enum class Before { EmptyFolder, FolderWithScreens, FolderSetUp, NoController, FullDisk };
    const struct Row {
        const char* what;
        Before before;
        bool admin;
        bool enabled;            // hot standby on after OK
        QStringList copied;      // into the hot standby folder
        const char* shownKind;   // "I:", "E:" or "" (nothing shown)
    } rows[] = {
        {"empty folder", Before::EmptyFolder, true, true,
         {QStringLiteral("1.dsf"), QStringLiteral("Config.ini"), QStringLiteral("Setting.ini")},
         "I:"},
        // A file the console wrote there already stays as it is.
        {"folder with the screens' file only", Before::FolderWithScreens, true, true,
         {QStringLiteral("1.dsf"), QStringLiteral("Config.ini"), QStringLiteral("Setting.ini")},
         "I:"},
        {"folder set up already", Before::FolderSetUp, true, true, {}, ""},
        {"no controller known", Before::NoController, true, true, {}, ""},
        {"copy fails", Before::FullDisk, true, false, {}, "E:"},
        {"not an administrator", Before::EmptyFolder, false, false, {}, "E:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDataRoot root;
        freeHotStandbyConfig();
        RecordedPrompts prompts;
        writeControllerFolder(root);
        setCurrentDeviceId(row.before == Before::NoController ? QString() : kController);
        const QString standby = root.file(QStringLiteral("Config/hotstandby"));
        if (row.before == Before::FolderWithScreens)
            root.write(QStringLiteral("Config/hotstandby/ScrData.ldt"), "screens");
        if (row.before == Before::FolderSetUp)
            root.write(QStringLiteral("Config/hotstandby/Setting.ini"), "own walls");
        const QStringList before = filesIn(standby);
        std::optional<FullDisk> full;
        if (row.before == Before::FullDisk)
            full.emplace(standby);

        bool stayedOpen = false;
        ModalDriver<backup::HotStandbyConfigForm> form([&](backup::HotStandbyConfigForm& f) {
            f.chkEnabled->setChecked(true);
            f.edMasterIP->setText(QStringLiteral("127.0.0.4"));
            f.edSlaveIP->setText(QStringLiteral("127.0.0.5"));
            f.edRelayIP->setText(QStringLiteral("127.0.0.6"));
            f.btnOk->click();
            stayedOpen = f.isVisible();
            if (stayedOpen)
                f.reject();
        });
        const bool admin = row.admin;
        const bool accepted =
            SettingsControllerDialogs([admin] { return admin; }).showHotStandbyConfig(nullptr);
        full.reset();
        EXPECT_TRUE(form.acted());
        EXPECT_EQ(accepted, row.enabled);
        EXPECT_EQ(stayedOpen, !row.enabled);
        EXPECT_EQ(getHotStandbyConfig().enabled, row.enabled);
        freeHotStandbyConfig();
        EXPECT_EQ(getHotStandbyConfig().enabled, row.enabled) << "as stored";

        // What the hot standby folder holds: what was there, and what was copied.
        QStringList expected = before + row.copied;
        expected.sort();
        EXPECT_EQ(filesIn(standby), expected);
        for (const QString& name : row.copied) {
            EXPECT_EQ(root.read(QStringLiteral("Config/hotstandby/") + name),
                      root.read(QStringLiteral("Config/12-34-56-78/") + name));
        }
        if (row.before == Before::FolderWithScreens) {
            EXPECT_EQ(root.read(QStringLiteral("Config/hotstandby/ScrData.ldt")), "screens");
        }
        EXPECT_FALSE(QDir(standby + QStringLiteral("/restore")).exists());
        // The controller's own folder is left as it was.
        EXPECT_EQ(filesIn(root.file(QStringLiteral("Config/12-34-56-78"))),
                  (QStringList{QStringLiteral("1.dsf"), QStringLiteral("Config.ini"),
                               QStringLiteral("Setting.ini")}));

        QStringList shown;
        if (row.shownKind == QStringLiteral("I:"))
            shown << QStringLiteral("I:") +
                         backup::textf("SHsSeeded", {kController, 3,
                                                     QStringLiteral("1.dsf, Config.ini, Setting.ini")});
        if (row.before == Before::FullDisk)
            shown << QStringLiteral("E:") + backup::textf("SHsSeedFailed", {kController}) + u'\n' +
                         fileNotWrittenText(standby + QStringLiteral("/1.dsf"));
        if (!row.admin)
            shown << QStringLiteral("E:") + resText("SOpNeedMgr");
        EXPECT_EQ(prompts.shown, shown);
        // While hot standby is on, the console reads the folder it was set up in.
        if (row.enabled && row.before != Before::NoController) {
            EXPECT_EQ(getDeviceConfigPath(), standby);
        }
    }
    setCurrentDeviceId(QString());
    freeHotStandbyConfig();
}

}  // namespace
}  // namespace vx::test
