// The console's saves on a disk that refuses writes (full): every save reports that it did
// not store, leaves the files it would have replaced byte for byte as they were, and the same
// save works once space is back. The operator-facing telling of each save is tested with its
// dialog or operation; this table holds the storage side of all of them together.

#include "foundation/app/data_root.h"
#include "foundation/app/refused_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/user_mgr.h"
#include "main/oplog/operation_log.h"
#include "main/support/process_state.h"
#include "maps/picture_map.h"
#include "plans/plan_file.h"
#include "plans/plan_items.h"
#include "scenes/scene_files.h"
#include "scenes/scene_store.h"
#include "testsupport/full_disk.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <optional>

namespace vx::test {
namespace {

struct DiskSaveRow {
    const char* what;
    QStringList files;                        // what the save writes
    std::function<void(int version)> change;  // the operator's edit
    std::function<bool()> save;
    std::function<int()> stored;  // the version the disk holds, read afresh (0: none)
    // Makes the disk refuse (true) or take (false) the save's writes; unset: the folder of
    // the first file is full.
    std::function<void(bool refuse)> refuse = {};
};

class FullDiskSaves : public ::testing::Test {
protected:
    void SetUp() override { freeProcessState(); }
    void TearDown() override { freeProcessState(); }

    QByteArray bytesOf(const QString& path) const {
        return root.read(QDir(root.path()).relativeFilePath(path));
    }

    TempDataRoot root;
};

TEST_F(FullDiskSaves, EverySaveRefusedKeepsItsFilesAndTheNextSaveStores) {
    const QString device = getDeviceConfigPath();
    ASSERT_TRUE(QDir().mkpath(device));

    // The scene list of the device data file.
    const QString deviceData = device + QStringLiteral("/Config.ini");
    EncryptIniFile data(deviceData, true);
    // A scene's layout and picture.
    SceneLayoutFiles layouts(device);
    WndMgr canvas;
    WallSetup wall;
    wall.rowCount = 1;
    wall.colCount = 1;
    wall.combWidth = 1920;
    wall.combHeight = 1080;
    canvas.setupWall(wall);
    canvas.addWnd()->wndRect = Rect(0, 0, 960, 540);
    // The plans.
    const QString planFile = device + QStringLiteral("/VXProject.dat");
    plans::ProjectGroup plans;
    // The accounts.
    auto users = std::make_unique<UserMgr>(UserMgr::defaultFileName(), UserMgr::Defaults{});
    // The communication settings and the per-device settings.
    IniSetting settings;
    settings.load();
    // The system settings of the main configuration file.
    EncryptIniFile config(configFile(QStringLiteral("Config.ini")), true);
    // The map's button placements.
    maps::PictureMap map(maps::mapFileName(device));
    // The operation log.
    const QString logFile = configFile(QStringLiteral("LogInfo.dat"));
    EncryptIniFile logConfig(QString(), false);
    OperationLog log(logConfig, {}, logFile);
    int logRows = 0;

    const std::vector<DiskSaveRow> rows{
        {"scene name list",
         {deviceData},
         [&](int v) {
             SceneNameList names;
             scene::setEntry(names, 3, QStringLiteral("Scene %1").arg(v));
             scene::writeNamesSection(data, scene::namesSection(0), names);
         },
         [&] { return data.updateFile(); },
         [&] {
             const EncryptIniFile stored(deviceData, false);
             const SceneNameList names = scene::readNamesSection(stored, scene::namesSection(0));
             const SceneEntry* e = scene::findEntry(names, 3);
             return e ? e->name.mid(6).toInt() : 0;
         }},
        {"scene layout and picture",
         {*layouts.layoutFile(0, 3), device + QStringLiteral("/Sights/0.3.png")},
         [&](int v) { canvas.getWnd(0)->wndId = v; },
         [&] { return layouts.saveSceneSnapAndData(0, 3, canvas); },
         [&] {
             WndMgr read;
             if (layouts.getSceneWindowsFromFile(0, 3, read) !=
                     SceneLayoutFiles::LayoutRead::Read ||
                 read.getWndCount() != 1)
                 return 0;
             return read.getWnd(0)->wndId;
         }},
        {"plans",
         {planFile},
         [&](int v) { plans.setCaption(QStringLiteral("Plans %1").arg(v)); },
         [&] { return plans::savePlanFile(plans, planFile); },
         [&] {
             plans::ProjectGroup read;
             plans::loadPlanFile(read, planFile);
             return read.caption().mid(6).toInt();
         }},
        {"users",
         {UserMgr::defaultFileName()},
         [&](int v) { users->AutoBackupDirectory = QStringLiteral("/backup/%1").arg(v); },
         [&] { return users->save(); },
         [&] {
             const UserMgr read(UserMgr::defaultFileName(), UserMgr::Defaults{});
             return read.AutoBackupDirectory.mid(8).toInt();
         }},
        {"communication settings",
         {configFile(QStringLiteral("Setting.ini"))},
         [&](int v) { settings.ctlSet.netIP = QStringLiteral("10.0.0.%1").arg(v); },
         [&] { return settings.saveNow(); },
         [&] {
             const EncryptIniFile read(configFile(QStringLiteral("Setting.ini")), false);
             return read.readString(QStringLiteral("CtlSet"), QStringLiteral("NetIP"))
                 .mid(7)
                 .toInt();
         }},
        {"per-device settings",
         {device + QStringLiteral("/Setting.ini")},
         [&](int v) { settings.bottomMonitorCount = v; },
         [&] { return settings.saveNow(); },
         [&] {
             const EncryptIniFile read(device + QStringLiteral("/Setting.ini"), false);
             return read.readInteger(QStringLiteral("BottomMonitor"),
                                     QStringLiteral("BottomMonitorCount"), 0);
         }},
        {"system settings",
         {config.fileName()},
         [&](int v) { config.writeInteger(QStringLiteral("IPCard"), QStringLiteral("Probe"), v); },
         [&] { return config.updateFile(); },
         [&] {
             const EncryptIniFile read(config.fileName(), false);
             return read.readInteger(QStringLiteral("IPCard"), QStringLiteral("Probe"), 0);
         }},
        {"map placements",
         {map.fileName()},
         [&](int v) {
             if (map.map().maps.count() == 0)
                 map.map().maps.add();
             map.map().maps.at(0).x = v;
         },
         [&] { return map.save(); },
         [&] {
             const maps::PictureMap read(map.fileName());
             return read.map().maps.count() == 1 ? read.map().maps.at(0).x : 0;
         }},
        {"operation log",
         {logFile},
         [&](int v) { logRows = v; },
         [&] { return log.addOperationLog(QStringLiteral("Probe"), QString::number(logRows)); },
         [&] { return log.database().getRecordCount({}); },
         // The database cannot make its journal, as on a full disk.
         [&](bool refuse) {
             const QString journal = logFile + QStringLiteral("-journal");
             if (refuse)
                 QDir().mkpath(journal);
             else
                 QDir(journal).removeRecursively();
         }},
    };

    for (const DiskSaveRow& row : rows) {
        SCOPED_TRACE(row.what);
        row.change(1);
        ASSERT_TRUE(row.save());
        ASSERT_EQ(row.stored(), 1);
        QList<QByteArray> before;
        for (const QString& file : row.files)
            before << bytesOf(file);

        row.change(2);
        std::optional<FullDisk> full;
        if (row.refuse)
            row.refuse(true);
        else
            full.emplace(QFileInfo(row.files.first()).absolutePath());
        EXPECT_FALSE(row.save());
        for (qsizetype i = 0; i < row.files.size(); ++i)
            EXPECT_EQ(bytesOf(row.files[i]), before[i]) << row.files[i].toStdString();

        if (row.refuse)
            row.refuse(false);
        else
            full.reset();
        EXPECT_EQ(row.stored(), 1);  // nothing of the refused save reached the disk
        EXPECT_TRUE(row.save());
        EXPECT_EQ(row.stored(), 2);
    }
    refusedFileNotices().takeNotes();  // the operation log's notices, tested with it
}

}  // namespace
}  // namespace vx::test
