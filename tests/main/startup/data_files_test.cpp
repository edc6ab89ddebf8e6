// Every data file the console keeps in its data root, read by the console's own loader of it,
// against what a disk, a copy or another program can leave in its place: an empty file, one
// cut at a quarter, a half and near its end, junk, a link inside and outside the data root, a
// link to nothing, a pipe, a read-only file and a full disk. For each: nothing outside the
// root is read, written or made; the console takes the whole file or nothing of it (its
// defaults); and what it does not take is told. A file of the console's own lists without a
// row here fails the table.

#include "alarms/alarm_config.h"
#include "alarms/alarm_database.h"
#include "backup/backup_utils.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/unread_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/users/user_mgr.h"
#include "main/cells/chl_flags.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "main/oplog/operation_log.h"
#include "main/support/process_state.h"
#include "maps/picture_map.h"
#include "plans/plan_file.h"
#include "plans/plan_items.h"
#include "scenes/scene_files.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/full_disk.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QDateTime>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace vx::test {
namespace {

// What a load found: the version of the file it took (0: none, the defaults), and whether
// the console told the operator about the file through the load's own way (a refusal, a
// failed write, a damaged layout); the notices are looked at besides.
struct Loaded {
    int version = -1;
    bool told = false;
};

struct DataFileRow {
    const char* what;
    QStringList listNames;                 // the names the console's lists give the file
    std::function<QString()> path;         // where it is in the data root
    std::function<bool(int version)> save;  // writes the file as the console does
    std::function<Loaded()> load;          // reads it as the console does (a fresh start)
    // An empty file is one whose making a start cut short (a database): made now, as new,
    // with nothing to tell (it never held anything).
    bool emptyIsUnfinished = false;
    // A database: its writes are SQLite's own, so a full disk is one that takes no byte more.
    bool database = false;
};

// The operation log's record sources without the console's user and device manager.
OperationLog::Sources logSources() {
    OperationLog::Sources s;
    s.userName = [] { return QStringLiteral("Admin"); };
    s.linkAddress = [] { return QStringLiteral("127.0.0.1"); };
    s.now = [] { return QDateTime(QDate(2026, 3, 4), QTime(8, 0)); };
    return s;
}

enum class Fault {
    Empty,
    CutQuarter,
    CutHalf,
    CutNearEnd,
    Junk,
    LinkInside,
    LinkOutside,
    LinkToNothing,
    Pipe,
    ReadOnly,
    FullDisk,
};

const char* faultName(Fault f) {
    switch (f) {
        case Fault::Empty: return "empty";
        case Fault::CutQuarter: return "cut at a quarter";
        case Fault::CutHalf: return "cut at a half";
        case Fault::CutNearEnd: return "cut at 95 %";
        case Fault::Junk: return "junk";
        case Fault::LinkInside: return "a link inside the root";
        case Fault::LinkOutside: return "a link outside the root";
        case Fault::LinkToNothing: return "a link to nothing";
        case Fault::Pipe: return "a pipe";
        case Fault::ReadOnly: return "read-only";
        case Fault::FullDisk: return "a full disk";
    }
    return "";
}

// The whole file is taken (the faults that leave it readable).
bool takenWhole(Fault f) {
    return f == Fault::LinkInside || f == Fault::ReadOnly || f == Fault::FullDisk;
}

QByteArray junkBytes() {
    QRandomGenerator random(91);
    QByteArray junk(4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char(random.bounded(256));
    return junk;
}

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override { freeProcessState(); }
    void TearDown() override {
        freeProcessState();
        clearUnreadFilesForTests();
    }

    std::vector<DataFileRow> rows();
    QString device() const { return getDeviceConfigPath(); }
    QStringList entriesOf(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                      QDir::System);
    }
};

std::vector<DataFileRow> DataFiles::rows() {
    std::vector<DataFileRow> r;
    r.push_back({"communication settings", {},
                 [] { return configFile(QStringLiteral("Setting.ini")); },
                 [](int v) {
                     IniSetting& s = getIniSetting();
                     s.ctlSet.netIP = QStringLiteral("10.0.0.%1").arg(v);
                     return s.saveNow();
                 },
                 [] {
                     freeIniSetting();
                     const QString ip = getIniSetting().ctlSet.netIP;
                     return Loaded{ip.startsWith(QStringLiteral("10.0.0.")) ? ip.mid(7).toInt() : 0};
                 }});
    r.push_back({"device settings", {QStringLiteral("|Setting.ini")},
                 [this] { return resolveCaseInsensitive(device(), QStringLiteral("Setting.ini")); },
                 [](int v) {
                     IniSetting& s = getIniSetting();
                     s.bottomMonitorCount = v;
                     return s.saveNow();
                 },
                 [] {
                     freeIniSetting();
                     return Loaded{getIniSetting().bottomMonitorCount};
                 }});
    r.push_back({"system settings", {QStringLiteral("Config.ini")},
                 [] { return configFile(QStringLiteral("Config.ini")); },
                 [](int v) {
                     EncryptIniFile f(configFile(QStringLiteral("Config.ini")), false);
                     f.writeInteger(QStringLiteral("Probe"), QStringLiteral("Version"), v);
                     return f.updateFile();
                 },
                 [] {
                     const EncryptIniFile f(configFile(QStringLiteral("Config.ini")), false);
                     return Loaded{f.readInteger(QStringLiteral("Probe"), QStringLiteral("Version"), 0)};
                 }});
    r.push_back({"device data", {QStringLiteral("|Config.ini")},
                 [this]() -> QString { return device() + QStringLiteral("/Config.ini"); },
                 [this](int v) {
                     EncryptIniFile f(device() + QStringLiteral("/Config.ini"), false);
                     f.writeInteger(QStringLiteral("Probe"), QStringLiteral("Version"), v);
                     return f.updateFile();
                 },
                 [this] {
                     const EncryptIniFile f(device() + QStringLiteral("/Config.ini"), false);
                     return Loaded{f.readInteger(QStringLiteral("Probe"), QStringLiteral("Version"), 0)};
                 }});
    r.push_back({"accounts", {QStringLiteral("UserData.vdt")},
                 [] { return UserMgr::defaultFileName(); },
                 [](int v) {
                     UserMgr users(UserMgr::defaultFileName(), UserMgr::Defaults{});
                     users.AutoBackupDirectory = QStringLiteral("/backup/%1").arg(v);
                     return users.save();
                 },
                 [] {
                     const UserMgr users(UserMgr::defaultFileName(), UserMgr::Defaults{});
                     const QString folder = users.AutoBackupDirectory;
                     return Loaded{folder.startsWith(QStringLiteral("/backup/")) ? folder.mid(8).toInt() : 0};
                 }});
    r.push_back({"hot standby", {QStringLiteral("HSCtr.ldt")},
                 [] { return HotStandbyConfig::getFileName(); },
                 [](int v) {
                     HotStandbyConfig c;
                     c.relayPort = 5000 + v;
                     return c.save();
                 },
                 [] {
                     freeHotStandbyConfig();
                     return Loaded{getHotStandbyConfig().relayPort - 5000};
                 }});
    r.push_back({"display wall", {QStringLiteral("|Veltrix.ldt")},
                 [] { return LargeConfig().getFileName(); },
                 [](int v) {
                     LargeConfig c;
                     c.cmdDelay = 200 + v;
                     return c.save();
                 },
                 [] {
                     LargeConfig c;
                     c.load();
                     return Loaded{c.cmdDelay - 200};
                 }});
    r.push_back({"channel logos", {QStringLiteral("|ChlFlags.dat")},
                 [this]() -> QString { return device() + QStringLiteral("/ChlFlags.dat"); },
                 [this](int v) {
                     ChlFlagMgr m;
                     m.setFileName(device() + QStringLiteral("/ChlFlags.dat"));
                     m.items.add().chlIdx = v;
                     return m.save();
                 },
                 [] {
                     freeChlFlagMgr();
                     const ChlFlagMgr& m = getChlFlagMgr();
                     return Loaded{m.items.count() == 1 ? m.items.at(0).chlIdx : 0};
                 }});
    r.push_back({"power sequencer", {},
                 [] { return TimeSheduleConfig::getFileName(); },
                 [](int v) {
                     TimeSheduleConfig c;
                     c.openDev1Cmds = QStringLiteral("v%1").arg(v);
                     return c.saveConfig();
                 },
                 [] {
                     TimeSheduleConfig c;
                     c.loadConfig();
                     return Loaded{c.openDev1Cmds.startsWith(u'v') ? c.openDev1Cmds.mid(1).toInt() : 0};
                 }});
    r.push_back({"plans", {QStringLiteral("|VXProject.dat")},
                 [this] { return plans::planFilePath(device()); },
                 [this](int v) {
                     plans::ProjectGroup g;
                     g.setCaption(QStringLiteral("Plans %1").arg(v));
                     return plans::savePlanFile(g, plans::planFilePath(device()));
                 },
                 [this] {
                     plans::ProjectGroup g;
                     const plans::PlanFileStatus s = plans::loadPlanFile(g, plans::planFilePath(device()));
                     const bool plansCaption = g.caption().startsWith(QStringLiteral("Plans "));
                     // The plan service tells a damaged and an unreadable file on its line.
                     return Loaded{plansCaption ? g.caption().mid(6).toInt() : 0,
                                   s == plans::PlanFileStatus::Damaged ||
                                       s == plans::PlanFileStatus::Unreadable};
                 }});
    r.push_back({"map placements", {QStringLiteral("|VXMaps.dat")},
                 [this] { return maps::mapFileName(device()); },
                 [this](int v) {
                     maps::PictureMap m(maps::mapFileName(device()));
                     if (m.map().maps.count() == 0)
                         m.map().maps.add();
                     m.map().maps.at(0).x = v;
                     return m.save();
                 },
                 [this] {
                     const maps::PictureMap m(maps::mapFileName(device()));
                     return Loaded{m.map().maps.count() == 1 ? m.map().maps.at(0).x : 0};
                 }});
    r.push_back({"scene layout", {QStringLiteral("3.dat")},
                 [this] { return *SceneLayoutFiles(device()).layoutFile(0, 3); },
                 [this](int v) {
                     WndMgr canvas;
                     canvas.setupWall(WallSetup{.rowCount = 1, .colCount = 2, .combWidth = 1920,
                                                .combHeight = 1080});
                     for (int i = 0; i < 3; ++i) {
                         WndObj* w = canvas.addWnd();
                         w->wndRect = Rect(i * 100, 0, i * 100 + 90, 90);
                         w->wndId = v;
                     }
                     return SceneLayoutFiles(device()).saveSceneSnapAndData(0, 3, canvas);
                 },
                 [this] {
                     WndMgr canvas;
                     const SceneLayoutFiles::LayoutRead read =
                         SceneLayoutFiles(device()).getSceneWindowsFromFile(0, 3, canvas);
                     if (read != SceneLayoutFiles::LayoutRead::Read)
                         return Loaded{0, read == SceneLayoutFiles::LayoutRead::Damaged};
                     return Loaded{canvas.getWndCount() == 3 ? canvas.getWnd(0)->wndId : -1};
                 }});
    r.push_back({"edition", {},
                 [] { return configFile(QStringLiteral("Version.edt")); },
                 [](int v) {
                     OEMConfig e;
                     e.valid = true;
                     e.supportGroupPermit = true;
                     e.appName = QStringLiteral("Wall %1").arg(v);
                     return e.saveToFile(configFile(QStringLiteral("Version.edt")));
                 },
                 [] {
                     // A start on an edition that does not load whole says so and ends.
                     OEMConfig e;
                     const DataComponent::FileLoad load = e.loadFile(configFile(QStringLiteral("Version.edt")));
                     const bool named = e.valid && e.supportGroupPermit &&
                                        e.appName.startsWith(QStringLiteral("Wall "));
                     return Loaded{named ? e.appName.mid(5).toInt() : (e.valid ? -1 : 0),
                                   load != DataComponent::FileLoad::Loaded};
                 }});
    r.push_back({"operation log", {},
                 [] { return configFile(QStringLiteral("LogInfo.dat")); },
                 [](int v) {
                     EncryptIniFile config(QString(), false);
                     OperationLog log(config, logSources());
                     bool ok = true;
                     for (int i = 0; i < v; ++i)
                         ok = log.addOperationLog(QStringLiteral("Probe"), QString::number(i)) && ok;
                     return ok;
                 },
                 [] {
                     EncryptIniFile config(QString(), false);
                     OperationLog log(config, logSources());
                     // Every start writes its log-in; the records written before are the
                     // version.
                     const bool written = log.addOperationLog(QStringLiteral("Login"), {});
                     int probes = 0;
                     log.database().onRow = [&probes](const OptActTbl& row) {
                         probes += row.Action == QStringLiteral("Probe");
                     };
                     log.database().queryRows(LogInfoDBHelper::buildLogPageSQL(1000, 1, {}));
                     return Loaded{probes, !written};
                 },
                 true, true});
    r.push_back({"alarm linkage", {},
                 [] { return alarms::AlarmDatabase::defaultPath(); },
                 [](int v) {
                     alarms::AlarmDatabase db;
                     alarms::AlarmConfig c;
                     alarms::HostInfo h;
                     h.hostName = QStringLiteral("Host %1").arg(v);
                     c.hosts.push_back(h);
                     return db.save(c);
                 },
                 [] {
                     alarms::AlarmDatabase db;
                     bool told = !db.createError().isEmpty();
                     db.onError = [&told](const QString&) { told = true; };
                     alarms::AlarmConfig c;
                     const bool read = db.load(c);
                     const bool one = read && c.hosts.size() == 1 &&
                                      c.hosts[0].hostName.startsWith(QStringLiteral("Host "));
                     return Loaded{one ? c.hosts[0].hostName.mid(5).toInt() : 0, told || !read};
                 },
                 true, true});
    return r;
}

TEST_F(DataFiles, EveryFileTakenWholeOrNotAtAllAndEveryRefusalTold) {
    const std::vector<DataFileRow> table = [this] {
        TempDataRoot root;  // the rows' paths depend on a data root
        return rows();
    }();
    // Every file of the console's backup lists has a row, or is named below with the reader
    // it goes through: a reader a row already takes (its faults are those of that row), a
    // plain text file that an installer or the operator writes (read as it stands: a cut one
    // cannot be told from a shorter one; junk in its place is refused by the INI reader and
    // links and pipes by the gate, as the foundation's reader tests show), a picture of the
    // edition (one that does not decode shows none), or a file backups only carry.
    std::set<QString> covered;
    for (const DataFileRow& row : table)
        for (const QString& name : row.listNames)
            covered.insert(name.toLower());
    const std::map<QString, const char*> readOtherwise{
        {"resolution.ini", "scrambled settings (as the communication settings)"},
        {"resolution1.ini", "scrambled settings"},
        {"resolution2.ini", "scrambled settings"},
        {"resolution3.ini", "scrambled settings"},
        {"|scrdata.ldt", "scrambled settings"},
        {"|scrdata1.ldt", "scrambled settings"},
        {"|scrdata2.ldt", "scrambled settings"},
        {"|scrdata3.ldt", "scrambled settings"},
        {"|scrdatal.ldt", "scrambled settings"},
        {"|scrdatar.ldt", "scrambled settings"},
        {"|scrdatab.ldt", "scrambled settings"},
        {"|scrdatat.ldt", "scrambled settings"},
        {"|veltrix1.ldt", "display wall (another group's file)"},
        {"|veltrix2.ldt", "display wall"},
        {"|veltrix3.ldt", "display wall"},
        {"|veltrixl.ldt", "display wall"},
        {"|veltrixr.ldt", "display wall"},
        {"|veltrixb.ldt", "display wall"},
        {"|veltrixt.ldt", "display wall"},
        {"exttools.dat", "plain text by hand"},
        {"|veltrix.ini", "plain text by hand"},
        {"ravoz.ini", "plain text by hand"},
        {"qxmm.ini", "plain text by hand"},
        {"usercustom.ini", "plain text by hand"},
        {"matrix.mscript", "scrambled scripts of the installer"},
        {"\\back.jpg", "picture"},
        {"\\back.jpeg", "picture"},
        {"\\back.png", "picture"},
        {"\\back.bmp", "picture"},
        {"|sysrominit.dat", "plain text the console writes for backups"},
        {"qxum.ini", "carried by backups"},
        {"spm_name.ini", "carried by backups"},
        {"sysscene.ini", "carried by backups"},
        {"matrixcycle.dat", "carried by backups"},
        {"userreg.reg", "the per-user settings store, no file of the data root"},
    };
    for (const QStringList* list :
         {&backup::projectFiles(), &backup::userDataFiles(), &backup::ctrlDataFiles()}) {
        for (const QString& name : *list) {
            const QString key = name.toLower();
            EXPECT_TRUE(covered.count(key) || readOtherwise.count(key))
                << name.toStdString() << " has no row";
        }
    }

    const Fault faults[] = {Fault::Empty,      Fault::CutQuarter,  Fault::CutHalf,
                            Fault::CutNearEnd, Fault::Junk,        Fault::LinkInside,
                            Fault::LinkOutside, Fault::LinkToNothing, Fault::Pipe,
                            Fault::ReadOnly,   Fault::FullDisk};
    for (const DataFileRow& row : table) {
        for (const Fault fault : faults) {
            SCOPED_TRACE(std::string(row.what) + ", " + faultName(fault));
            freeProcessState();
            clearUnreadFilesForTests();
            TempDataRoot root;
            QTemporaryDir elsewhere;
            const QString path = row.path();
            ASSERT_TRUE(row.save(1));
            ASSERT_EQ(row.load().version, 1);
            freeProcessState();
            // As a start found it (a start writes its log-in).
            const QByteArray whole = root.read(QDir(root.path()).relativeFilePath(path));
            ASSERT_FALSE(whole.isEmpty());
            // Outside the root: a file a link may lead to.
            const QString outside = elsewhere.filePath(QStringLiteral("outside.dat"));
            {
                QFile f(outside);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(whole);
            }
            const QStringList outsideBefore = entriesOf(elsewhere.path());
            const auto put = [&](const QByteArray& bytes) {
                ASSERT_TRUE(QFile::remove(path));
                root.write(QDir(root.path()).relativeFilePath(path), bytes);
            };
            std::optional<FullDisk> full;
            std::optional<FileSizeLimit> noSpace;
            switch (fault) {
                case Fault::Empty: put({}); break;
                case Fault::CutQuarter: put(whole.left(whole.size() / 4)); break;
                case Fault::CutHalf: put(whole.left(whole.size() / 2)); break;
                case Fault::CutNearEnd: put(whole.left(whole.size() * 95 / 100)); break;
                case Fault::Junk: put(junkBytes()); break;
                case Fault::LinkInside:
                    root.write(QStringLiteral("Store/kept.dat"), whole);
                    ASSERT_TRUE(QFile::remove(path));
                    ASSERT_TRUE(QFile::link(root.file(QStringLiteral("Store/kept.dat")), path));
                    break;
                case Fault::LinkOutside:
                    ASSERT_TRUE(QFile::remove(path));
                    ASSERT_TRUE(QFile::link(outside, path));
                    break;
                case Fault::LinkToNothing:
                    ASSERT_TRUE(QFile::remove(path));
                    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("none.dat")), path));
                    break;
                case Fault::Pipe:
                    ASSERT_TRUE(QFile::remove(path));
                    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                    break;
                case Fault::ReadOnly:
                    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
                    break;
                case Fault::FullDisk:
                    if (row.database)
                        noSpace.emplace(0);
                    else
                        full.emplace(root.path());
                    break;
            }
            refusedFileNotices().takePending();
            refusedFileNotices().takeNotes();

            const Loaded loaded = row.load();
            const bool noticed =
                !refusedFileNotices().takePending().isEmpty() || !refusedFileNotices().takeNotes().isEmpty();
            if (takenWhole(fault)) {
                EXPECT_EQ(loaded.version, 1);
            } else if (fault == Fault::Empty && row.emptyIsUnfinished) {
                EXPECT_EQ(loaded.version, 0);
            } else {
                EXPECT_EQ(loaded.version, 0) << "taken in part or from outside";
                EXPECT_TRUE(loaded.told || noticed) << "not told";
            }
            if (fault == Fault::FullDisk) {
                // A save on the full disk fails and leaves the file whole.
                EXPECT_FALSE(row.save(2));
                EXPECT_EQ(root.read(QDir(root.path()).relativeFilePath(path)), whole);
                full.reset();
                noSpace.reset();
            }
            freeProcessState();
            // Nothing outside the root was read into the console, written or made.
            EXPECT_EQ(entriesOf(elsewhere.path()), outsideBefore);
            QFile f(outside);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), whole);
            EXPECT_EQ(QFileInfo(outside).permissions() & QFileDevice::WriteOther,
                      QFileDevice::Permissions());
        }
    }
    refusedFileNotices().takePending();
    refusedFileNotices().takeNotes();
}

}  // namespace
}  // namespace vx::test
