// The alarm configuration model, the alarm texts and the alarm database.

#include "alarms/alarm_config.h"
#include "alarms/alarm_database.h"
#include "alarms/alarm_texts.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/lang/resource_texts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <functional>
#include <optional>

namespace vx::alarms {
namespace {

// The two sides start with different alarm types, 2001 and 1027, so the last check can tell a kept
// value from a copied one.
TEST(AlarmModel, AssignKeepsTheTargetsAlarmState) {
    AlarmCfgItem source;
    source.alarmHostName = QStringLiteral("Hall");
    source.sceneId = 9;
    source.alarmType = 2001;
    AlarmCfgItem target;
    target.alarmType = 1027;
    target.assign(source);
    EXPECT_EQ(target.alarmHostName, QStringLiteral("Hall"));
    EXPECT_EQ(target.sceneId, 9);
    EXPECT_EQ(target.alarmType, 1027);
}

// The second argument of duplicate decides whether the alarm type counts: 2001 against 2002 is a
// duplicate with false and none with true. Input 4 against input 3 is no duplicate even with
// false.
TEST(AlarmModel, DuplicateAndInfo) {
    const AlarmEvent base{QStringLiteral("zone"), true, QString(), QStringLiteral("10.0.0.5"), 3,
                          2001};
    AlarmEvent otherType = base;
    otherType.alarmType = 2002;
    AlarmEvent otherInput = base;
    otherInput.alarmInPortNum = 4;
    AlarmEvent noMerge = base;
    noMerge.canMerge = false;
    EXPECT_TRUE(base.duplicate(otherType, false));
    EXPECT_FALSE(base.duplicate(otherType, true));
    EXPECT_FALSE(base.duplicate(otherInput, false));
    // Both events must allow merging, so the pair is tried in both directions.
    EXPECT_FALSE(base.duplicate(noMerge, false));
    EXPECT_FALSE(noMerge.duplicate(base, false));

    // An empty host name still leaves its key in the line, the alarm type is not shown, and "Can
    // Merge" is added only when the flag is set.
    EXPECT_EQ(noMerge.info(), QStringLiteral("Caption=zone;HostName=;Host=10.0.0.5;AlarmInPortNum=3"));
    EXPECT_EQ(base.info(),
              QStringLiteral("Caption=zone;HostName=;Host=10.0.0.5;AlarmInPortNum=3;Can Merge"));
}

// Two number ranges are in play. Scenes 1 to 99 are stored as group * 100 + scene, so group 1
// scene 5 is 105. Scenes 100 to 255 are stored as (group + 1) * 1000 + scene, so group 2 scene 200
// is 3200. The ranges do not meet: the first ends at 399 and the second starts at 1100.
TEST(AlarmModel, SceneIdsCoverEveryControllerSceneOfEachGroup) {
    const struct {
        int group, scene, stored;
    } cases[] = {{0, 1, 1},      {0, 99, 99},     {1, 5, 105},     {3, 99, 399},
                 {0, 100, 1100}, {0, 255, 1255},  {2, 200, 3200},  {3, 255, 4255}};
    for (const auto& c : cases) {
        EXPECT_EQ(encodeSceneId(c.group, c.scene), c.stored) << c.group << "/" << c.scene;
        // Starting at -1 shows that decoding really writes group 0 and does not just leave a zero
        // in place.
        int g = -1, s = -1;
        ASSERT_TRUE(decodeSceneId(c.stored, &g, &s)) << c.stored;
        EXPECT_EQ(g, c.group);
        EXPECT_EQ(s, c.scene);
    }
    int g = 0, s = 0;
    // 0 and 100 would mean scene 0, 400 and 550 lie past group 3, and 5001 lies past the top value
    // 4255. 1050 would be scene 50 in the long form, which has to be stored as 50, so each scene
    // keeps a single number.
    for (int bad : {0, 100, 400, 550, 1050, 5001, -3})
        EXPECT_FALSE(decodeSceneId(bad, &g, &s)) << bad;
    // 0 marks a pair that cannot be stored: group 4, scene 256 and scene 0 are just outside the
    // limits. Decoding refuses 0 as well, so it cannot be taken for a scene.
    EXPECT_EQ(encodeSceneId(4, 1), 0);
    EXPECT_EQ(encodeSceneId(0, 256), 0);
    EXPECT_EQ(encodeSceneId(0, 0), 0);
}

TEST(AlarmModel, RecipientsAreLinesJoinedByCrLf) {
    AlarmConfig c;
    // The input mixes CR LF with a lone LF and ends in a line break, which must not add an empty
    // recipient. The text read back has CR LF between lines and none at the end.
    c.setRecipientsText(QStringLiteral("a@x.org\r\nb@x.org\n"));
    EXPECT_EQ(c.recipients, (QStringList{QStringLiteral("a@x.org"), QStringLiteral("b@x.org")}));
    EXPECT_EQ(c.recipientsText(), QStringLiteral("a@x.org\r\nb@x.org"));
    // Setting the text replaces the list, so an empty text clears the two earlier recipients.
    c.setRecipientsText(QString());
    EXPECT_TRUE(c.recipients.isEmpty());
}

// The entries to remove stand on both sides of the one that stays, so the check covers the first
// and last positions and the count of 2.
TEST(AlarmModel, RemovingAHostsEntries) {
    AlarmConfig c;
    c.items.resize(3);
    c.items[0].alarmHostName = QStringLiteral("A");
    c.items[1].alarmHostName = QStringLiteral("B");
    c.items[2].alarmHostName = QStringLiteral("A");
    EXPECT_EQ(c.removeItemsOfHost(QStringLiteral("A")), 2);
    ASSERT_EQ(c.items.size(), 1u);
    EXPECT_EQ(c.items[0].alarmHostName, QStringLiteral("B"));
}

// --- Texts ----------------------------------------------------------------------------------

TEST(AlarmTexts, EveryTextIsRegisteredOnceWithBothLanguages) {
    registerAlarmTexts();
    // Adding or removing a message text means changing this number too.
    EXPECT_EQ(alarmMessageTexts().size(), 120u);
    QSet<QString> names;
    for (auto table : {alarmMessageTexts(), alarmDialogTexts()}) {
        for (const AlarmText& t : table) {
            // One set serves both tables, so a name used once in each of them fails as well.
            EXPECT_FALSE(names.contains(QLatin1String(t.name))) << t.name;
            names.insert(QLatin1String(t.name));
            EXPECT_TRUE(resourceTexts().isRegistered(QLatin1String(t.name))) << t.name;
            // The English text fills the same directives as the Chinese one.
            EXPECT_EQ(formatDirectives(QString::fromUtf16(t.chinese)),
                      formatDirectives(QString::fromUtf8(t.english)))
                << t.name;
        }
    }
    // The Chinese text shows only while no translation is active, so a test that sets one has to
    // call reset() before it ends.
    EXPECT_EQ(alarmText("sAlaram_PlayDVRUnsupported"), QStringLiteral("此设备暂时不支持录像播放"));
}

// A translation is used only when its directives match those of the Chinese text in kind, number
// and order. Otherwise that one text falls back to Chinese, since arguments would land in the
// wrong places; other translated texts are not affected.
TEST(AlarmTexts, ATranslationWithOtherDirectivesIsNotUsed) {
    registerAlarmTexts();
    resourceTexts().translate([](const QString& name) -> QString {
        if (name == QLatin1String("sAlarm_SceneLoadSucc"))
            return QStringLiteral("Scene %s recalled");  // %s where %d belongs
        if (name == QLatin1String("sAlarm_EmailBody"))
            return QStringLiteral("Host (%s) %s");  // one directive short
        if (name == QLatin1String("sAlarm_DeploySucc"))
            return QStringLiteral("Host %s armed");
        return {};
    });
    EXPECT_EQ(alarmFormat("sAlarm_SceneLoadSucc", {9}), QStringLiteral("成功读取场景 9"));
    // The Chinese text takes all three arguments, while the refused translation had room for two
    // and would have lost "d".
    EXPECT_EQ(alarmFormat("sAlarm_EmailBody", {"h", "c", "d"}),
              QStringLiteral("报警主机(h) c ; 关联IPC设备：d"));
    EXPECT_EQ(alarmFormat("sAlarm_DeploySucc", {"10.0.0.5"}), QStringLiteral("Host 10.0.0.5 armed"));
    // The texts are shared by the whole process, so a translation left in place would reach later
    // tests.
    resourceTexts().reset();
}

TEST(AlarmTexts, DirectivesAndTypeTexts) {
    // Only the kind letters are returned: %d gives d, %s gives s, %% gives nothing, %5.2d gives d
    // without its width and precision, and %0:s gives s without its index.
    EXPECT_EQ(formatDirectives(QStringLiteral("a %d b %s c %% %5.2d %0:s")), QStringLiteral("dsds"));
    EXPECT_EQ(alarmTypeText(1002), QStringLiteral("主电源掉电报警"));
    // An unknown code still gives a readable text that carries the number.
    EXPECT_EQ(alarmTypeText(5555), QStringLiteral("未识别报警，代码：5555"));
}

// --- Database -------------------------------------------------------------------------------

AlarmConfig sampleConfig() {
    // splitStyle 9 differs from the default 4 that the first-start test reads, so a load that
    // skipped the column would show.
    AlarmConfig c;
    c.smtp = QStringLiteral("smtp.example.org");
    c.port = 587;
    c.userName = QStringLiteral("alarm");
    c.password = QStringLiteral("secret");
    c.setRecipientsText(QStringLiteral("a@x.org\r\nb@x.org"));
    c.sFrom = QStringLiteral("console@x.org");
    c.capturePictureMode = 0;
    c.localSavePath = QStringLiteral("/tmp/pictures");
    c.aLogSaveMode = 1;
    c.splitStyle = 9;
    c.alarmVoice = QStringLiteral("/tmp/alarm.wav");
    HostInfo h;
    // A name outside ASCII makes the round trip cover text encoding too.
    h.hostName = QStringLiteral("大厅");
    h.host = QStringLiteral("127.0.0.41");
    h.userName = QStringLiteral("admin");
    h.password = QStringLiteral("pw");
    h.alarmInPortNum = 16;
    c.hosts.push_back(h);
    AlarmCfgItem i;
    // Entries refer to their host by name, so this has to equal the host's hostName.
    i.alarmHostName = h.hostName;
    i.alarmInPortNum = 2;
    // Group 0, scene 200 in the long form: (0 + 1) * 1000 + 200.
    i.sceneId = 1200;
    i.sourceType = QStringLiteral("IPC");
    i.deviceIP = QStringLiteral("127.0.0.31");
    i.deviceUserName = QStringLiteral("cam");
    i.devicePassword = QStringLiteral("cpw");
    i.devicePort = 8554;
    i.deviceChannel = 1;
    i.sdkName = QStringLiteral("HKNetSDK");
    i.playVoice = 1;
    i.sendEmail = 1;
    c.items.push_back(i);
    return c;
}

// Each test gets a new fixture and with it its own data root. AlarmDatabase's default path lies
// inside that root, so no database or key passes from one test to the next.
class AlarmDatabaseTest : public ::testing::Test {
protected:
    vx::test::TempDataRoot root;
};

TEST_F(AlarmDatabaseTest, FirstStartMakesFolderKeyAndTablesAndKeepsDefaults) {
    AlarmDatabase db;
    EXPECT_TRUE(db.createError().isEmpty()) << db.createError().toStdString();
    EXPECT_TRUE(QFile::exists(root.file(QStringLiteral("Alarm/AlarmCfg.db"))));
    const QString keyFile = root.file(QStringLiteral("Alarm/AlarmCfg.key"));
    EXPECT_EQ(vx::test::fileMode(keyFile), 0600);
    const QByteArray key = root.read(QStringLiteral("Alarm/AlarmCfg.key"));
    // A GUID written with braces has 38 characters: 32 digits, 4 hyphens and the 2 braces.
    EXPECT_EQ(key.size(), 38);
    EXPECT_TRUE(key.startsWith('{') && key.endsWith('}'));
    // Encrypted: no plain SQLite header.
    EXPECT_FALSE(root.read(QStringLiteral("Alarm/AlarmCfg.db")).startsWith("SQLite format 3"));

    // The tables exactly as created.
    EncryptedDatabase raw;
    // A second connection with the key just read looks at the schema without going through
    // AlarmDatabase.
    ASSERT_TRUE(raw.open(db.path(), key, false));
    QStringList sql;
    // SQLite makes sqlite_sequence by itself for AUTOINCREMENT columns, so it is left out.
    // Ordering by rowid gives the order of creation, which has to match the list.
    raw.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence' ORDER BY rowid"),
              {}, [&](const SqlRow& r) { return sql << r.value(0).toString(), true; });
    // SQLite keeps each statement without its closing semicolon.
    QStringList created = AlarmDatabase::createTableSql();
    for (QString& s : created) {
        EXPECT_TRUE(s.endsWith(u';'));
        s.chop(1);
    }
    EXPECT_EQ(sql.join(u'\n').toStdString(), created.join(u'\n').toStdString());
    // The comparison above takes its expected text from createTableSql itself, so it would accept
    // a changed statement. These literal pieces pin the wording, including the double spaces.
    EXPECT_TRUE(AlarmDatabase::createTableSql().at(1).startsWith(QStringLiteral(
        "CREATE TABLE \"AlarmHost\" (\"Id\"  INTEGER PRIMARY KEY AUTOINCREMENT,\"Host\"  TEXT(255),")));
    EXPECT_TRUE(AlarmDatabase::createTableSql().at(1).endsWith(
        QStringLiteral("\"Factory\"  TEXT DEFAULT HKNETSDK,\"ReMark\"  TEXT);")));

    AlarmConfig c;
    // A marker: port 1 survives only if load leaves the field alone.
    c.port = 1;
    ASSERT_TRUE(db.load(c));
    EXPECT_EQ(c.port, 1);  // no parameter row: values stay
    EXPECT_EQ(c.splitStyle, 4);
    EXPECT_TRUE(c.hosts.empty());
}

// Each case puts the folder into a different state before AlarmDatabase opens it, and all must end
// with mode 0600, both after opening and after a save.
TEST_F(AlarmDatabaseTest, TheDatabaseIsReadableByItsOwnerOnly) {
    const QString file = AlarmDatabase::defaultPath();
    const struct {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"first start", [] {}},
        {"a file an older console made readable by all",
         [&] {
             { AlarmDatabase first; }
             // Sets mode 0644 after the inner scope has closed the database. A failing ASSERT
             // leaves only this lambda; the loop goes on, and the test still counts as failed.
             ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther));
         }},
        {"a plain file in place",
         [&] {
             // An empty key makes an unencrypted file. The connection ends with the lambda, before
             // AlarmDatabase opens the same path.
             EncryptedDatabase plain;
             ASSERT_TRUE(plain.open(file, QByteArray(), true));
             for (const QString& sql : AlarmDatabase::createTableSql())
                 ASSERT_TRUE(plain.exec(sql));
         }},
        {"an empty file a start left", [&] { ASSERT_TRUE(writeFileAtomic(file, QByteArray())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the key file and any set-aside copy along with the database, so a case starts
        // clean. The folder is made again because a case may write its file before AlarmDatabase
        // runs.
        QDir(root.file(QStringLiteral("Alarm"))).removeRecursively();
        QDir().mkpath(root.file(QStringLiteral("Alarm")));
        c.before();
        AlarmDatabase db;
        EXPECT_TRUE(db.createError().isEmpty()) << db.createError().toStdString();
        EXPECT_EQ(vx::test::fileMode(file), 0600);
        // This copy is there only when a plain file was set aside. It holds its contents
        // unencrypted, so its mode matters just as much.
        if (QFile::exists(file + QStringLiteral(".plain"))) {
            EXPECT_EQ(vx::test::fileMode(file + QStringLiteral(".plain")), 0600);
        }
        AlarmConfig saved = sampleConfig();
        ASSERT_TRUE(db.save(saved));
        AlarmConfig loaded;
        ASSERT_TRUE(db.load(loaded));
        EXPECT_EQ(loaded.hosts.size(), saved.hosts.size());
        // Checked again because the save wrote to the file after the first check.
        EXPECT_EQ(vx::test::fileMode(file), 0600);
    }
}

TEST_F(AlarmDatabaseTest, SaveAndLoadRoundTripWithOneParameterRow) {
    AlarmDatabase db;
    const AlarmConfig saved = sampleConfig();
    ASSERT_TRUE(db.save(saved));
    // The raw checks below rest on this second save: the parameter count must stay 1, while the
    // host's Id goes from 1 to 2, because AUTOINCREMENT does not use a deleted number again.
    ASSERT_TRUE(db.save(saved));
    AlarmDatabase again;  // the same installation key
    AlarmConfig loaded;
    ASSERT_TRUE(again.load(loaded));
    EXPECT_EQ(loaded.smtp, saved.smtp);
    EXPECT_EQ(loaded.port, 587);
    EXPECT_EQ(loaded.recipients, saved.recipients);
    EXPECT_EQ(loaded.capturePictureMode, 0);
    EXPECT_EQ(loaded.splitStyle, 9);
    EXPECT_EQ(loaded.alarmVoice, saved.alarmVoice);
    ASSERT_EQ(loaded.hosts.size(), 1u);
    EXPECT_EQ(loaded.hosts[0], saved.hosts[0]);
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(loaded.items[0].sceneId, 1200);
    EXPECT_EQ(loaded.items[0].devicePassword, QStringLiteral("cpw"));
    EXPECT_EQ(loaded.items[0].sendEmail, 1);

    EncryptedDatabase raw;
    // Opened beside the two AlarmDatabase objects to count rows and to write NULLs that save would
    // not produce from this sample.
    ASSERT_TRUE(raw.open(db.path(), root.read(QStringLiteral("Alarm/AlarmCfg.key")), false));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM AlarmParameter")).toInt(), 1);
    // Rows are written again: new ids.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT Id FROM AlarmHost")).toInt(), 2);
    // A NULL column reads as 0.
    ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE AlarmCfg SET Lumora=NULL, DeviceIP=NULL")));
    ASSERT_TRUE(again.load(loaded));
    EXPECT_EQ(loaded.items[0].lumora, 0);
    EXPECT_TRUE(loaded.items[0].deviceIP.isEmpty());
}

TEST_F(AlarmDatabaseTest, AFailedSaveLeavesThePreviousRows) {
    AlarmDatabase db;
    ASSERT_TRUE(db.save(sampleConfig()));
    {
        EncryptedDatabase raw;
        ASSERT_TRUE(raw.open(db.path(), root.read(QStringLiteral("Alarm/AlarmCfg.key")), false));
        // Entries can no longer be written: the save's last step fails.
        ASSERT_TRUE(raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON AlarmCfg BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    AlarmConfig changed = sampleConfig();
    changed.smtp = QStringLiteral("other.example.org");
    // With the hosts cleared and the server changed, a save that kept its earlier steps would show
    // below. The old server, host and entry must all be back, so the save has to be all or
    // nothing.
    changed.hosts.clear();
    QStringList reported;
    // Set after the first save, so only messages from here on are collected.
    db.onError = [&](const QString& m) { reported << m; };
    QString error;
    EXPECT_FALSE(db.save(changed, &error));
    // Told in the operator's language, naming the database.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(db.path()))) << error.toStdString();
    EXPECT_TRUE(error.contains(databaseFailureText(DatabaseFailure::Other))) << error.toStdString();
    EXPECT_FALSE(reported.isEmpty());
    AlarmConfig loaded;
    ASSERT_TRUE(db.load(loaded));
    EXPECT_EQ(loaded.smtp, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(loaded.hosts.size(), 1u);
    EXPECT_EQ(loaded.items.size(), 1u);
}

TEST_F(AlarmDatabaseTest, AWrongKeyLeavesTheConfigurationAsItWas) {
    { AlarmDatabase first; }
    AlarmDatabase wrong(AlarmDatabase::defaultPath(), QByteArray("{00000000-0000-0000-0000-000000000000}"));
    // Filled beforehand, so the last check shows that a failed load does not clear the caller's
    // values.
    AlarmConfig c = sampleConfig();
    QString error;
    EXPECT_FALSE(wrong.load(c, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(c.smtp, QStringLiteral("smtp.example.org"));
}

// The key of a database that holds the alarm settings is never replaced: a missing or cut key
// file makes no new key, names the key file, and leaves the database as it is; the failure to
// open it is also told on the window's status line.
TEST_F(AlarmDatabaseTest, ALostKeyMakesNoNewKeyWhileTheDatabaseHoldsData) {
    const QString keyFile = root.file(QStringLiteral("Alarm/AlarmCfg.key"));
    {
        AlarmDatabase first;
        ASSERT_TRUE(first.save(sampleConfig()));
    }
    // Both files are read after `first` has closed, as the reference for the byte-for-byte checks
    // below.
    const QByteArray key = root.read(QStringLiteral("Alarm/AlarmCfg.key"));
    const QByteArray database = root.read(QStringLiteral("Alarm/AlarmCfg.db"));
    struct Case {
        const char* what;
        std::optional<QByteArray> keyFile;  // nothing: no key file
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"cut at 50 %", key.left(key.size() / 2)},
        {"one byte short", key.chopped(1)},
        {"junk", QByteArray(38, 'x')},
    };
    // The files tried hold 0, 19, 37 and 38 bytes. The last has the right length but no braces, so
    // length alone does not tell it from a key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left its own key file, and the "missing" case needs none.
        QFile::remove(keyFile);
        if (c.keyFile)
            root.write(QStringLiteral("Alarm/AlarmCfg.key"), *c.keyFile);
        // Takes out earlier notes, so the check below finds only what this opening reports.
        refusedFileNotices().takeNotes();
        AlarmDatabase db;
        EXPECT_TRUE(db.createError().contains(QDir::toNativeSeparators(keyFile)))
            << db.createError().toStdString();
        AlarmConfig config;
        EXPECT_FALSE(db.load(config));
        EXPECT_TRUE(config.hosts.empty());
        EXPECT_TRUE(refusedFileNotices().takeNotes().contains(db.createError()));
        // The key file is there afterwards only if the case put it there: a missing one is not
        // made, and a damaged one is not deleted.
        EXPECT_EQ(QFile::exists(keyFile), c.keyFile.has_value());
        if (c.keyFile) {
            EXPECT_EQ(root.read(QStringLiteral("Alarm/AlarmCfg.key")), *c.keyFile);
        }
        // Trying to open with a bad key must not write to the database, or the right key could not
        // bring the settings back.
        EXPECT_EQ(root.read(QStringLiteral("Alarm/AlarmCfg.db")), database);
    }
    // The key back: the settings are there.
    root.write(QStringLiteral("Alarm/AlarmCfg.key"), key);
    AlarmDatabase db;
    EXPECT_TRUE(db.createError().isEmpty());
    AlarmConfig config;
    ASSERT_TRUE(db.load(config));
    EXPECT_EQ(config.smtp, QStringLiteral("smtp.example.org"));
    // Without a database a damaged key file is replaced by a new key.
    QFile::remove(AlarmDatabase::defaultPath());
    // With the database gone there is nothing the old key could still open, so a new key loses no
    // data. A size of 38 in place of the 10 bytes written here shows that a whole key was made.
    root.write(QStringLiteral("Alarm/AlarmCfg.key"), key.left(10));
    AlarmDatabase fresh;
    EXPECT_TRUE(fresh.createError().isEmpty()) << fresh.createError().toStdString();
    EXPECT_EQ(root.read(QStringLiteral("Alarm/AlarmCfg.key")).size(), 38);
}

TEST_F(AlarmDatabaseTest, ImportsAPlainSqliteFile) {
    const QString plainPath = root.file(QStringLiteral("old/AlarmCfg.db"));
    {
        EncryptedDatabase plain;
        ASSERT_TRUE(plain.open(plainPath, QByteArray(), true));
        for (const QString& sql : AlarmDatabase::createTableSql())
            ASSERT_TRUE(plain.exec(sql));
        // Factory is left out on purpose, so the imported host shows the column default.
        ASSERT_TRUE(plain.exec(QStringLiteral("INSERT INTO AlarmHost (Host, HostName, Port) VALUES ('10.1.1.1', 'Gate', 8000)")));
        ASSERT_TRUE(plain.exec(QStringLiteral("INSERT INTO AlarmCfg (HostName, AlarmInPortNum, SceneId) VALUES ('Gate', 1, 5)")));
    }
    ASSERT_TRUE(QFile(plainPath).open(QIODevice::ReadOnly));
    // Makes sure the source really is unencrypted; otherwise the import would prove nothing about
    // plain files.
    EXPECT_TRUE(root.read(QStringLiteral("old/AlarmCfg.db")).startsWith("SQLite format 3"));

    AlarmDatabase db;
    ASSERT_TRUE(db.importPlain(plainPath));
    AlarmConfig loaded;
    ASSERT_TRUE(db.load(loaded));
    ASSERT_EQ(loaded.hosts.size(), 1u);
    EXPECT_EQ(loaded.hosts[0].hostName, QStringLiteral("Gate"));
    EXPECT_EQ(loaded.hosts[0].factory, QStringLiteral("HKNETSDK"));  // the column's default
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(loaded.items[0].sceneId, 5);
    // A file that does not exist makes the import return false.
    EXPECT_FALSE(db.importPlain(root.file(QStringLiteral("old/missing.db"))));
}

TEST_F(AlarmDatabaseTest, APlainFileInPlaceIsSetAsideAndImported) {
    {
        EncryptedDatabase plain;
        ASSERT_TRUE(plain.open(AlarmDatabase::defaultPath(), QByteArray(), true));
        for (const QString& sql : AlarmDatabase::createTableSql())
            ASSERT_TRUE(plain.exec(sql));
        ASSERT_TRUE(plain.exec(QStringLiteral("INSERT INTO AlarmHost (Host, HostName) VALUES ('10.1.1.1', 'Gate')")));
    }
    AlarmDatabase db;
    EXPECT_TRUE(db.createError().isEmpty()) << db.createError().toStdString();
    // The original is kept under a new name, and an encrypted database that holds the imported
    // host takes its place.
    EXPECT_TRUE(QFile::exists(AlarmDatabase::defaultPath() + QStringLiteral(".plain")));
    EXPECT_FALSE(root.read(QStringLiteral("Alarm/AlarmCfg.db")).startsWith("SQLite format 3"));
    AlarmConfig loaded;
    ASSERT_TRUE(db.load(loaded));
    ASSERT_EQ(loaded.hosts.size(), 1u);
    EXPECT_EQ(loaded.hosts[0].hostName, QStringLiteral("Gate"));
}

}  // namespace
}  // namespace vx::alarms
