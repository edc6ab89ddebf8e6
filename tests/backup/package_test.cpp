/*
 * Checks the package format that backups, restores and data syncs share, and what a restore does
 * to the files below a temporary data root. Packages come from the writers or are put together
 * byte by byte, so the readers also meet input that the writers would not produce. The restore
 * tests run on a fixture that builds a BackupUtils per call, feeds it peers standing in for the
 * controller and the settings store, and compares the file tree before and after. The rule checked
 * most is that a refused package changes nothing on disk. A restore that succeeds sets a
 * process-wide mark, which has to be cleared between runs.
 */
#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "backup/ctrl_snapshot.h"
#include "backup/package.h"
#include "backup/settings_export.h"
#include "backup/staged_files.h"
#include "backup/sync_package.h"
#include "shipped_languages.h"
#include "foundation/app/data_root.h"
#include "foundation/app/restored_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_data_root.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vx::backup {
namespace {

// Packages store their numbers as four bytes, lowest byte first, whatever the byte order of the
// machine: 13 becomes 0D 00 00 00.
QByteArray u32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// A package written by hand: each record's name bytes as given and its data.
QByteArray handPackage(quint32 flags, const QList<std::pair<QByteArray, QByteArray>>& records,
                       quint32 magic = kPackageMagic) {
    // The layout is magic, flags, then for each record the name length, the name, the data length
    // and the data. One record "a.ini" with "12345" therefore takes 8 + 4 + 5 + 4 + 5 = 26 bytes.
    // The lengths count bytes, not characters. No head or end record is added, so the result is an
    // unclosed package, which the reader accepts as long as it holds at least one whole record.
    QByteArray out = u32(magic) + u32(flags);
    for (const auto& [name, data] : records)
        out += u32(quint32(name.size())) + name + u32(quint32(data.size())) + data;
    return out;
}

// An accounts file as a package carries it: the default accounts with `marker` as the
// administrator's full name, or (withAdministrator false) only ordinary users.
QByteArray accountsFile(const QString& marker, bool withAdministrator = true) {
    QTemporaryDir dir;
    // The folder is new and empty, so the manager finds no accounts file and begins with its
    // defaults. The folder is declared first and thus destroyed last, which keeps it in place for
    // as long as the manager lives.
    UserMgr users(dir.filePath(QStringLiteral("UserData.vdt")), UserMgr::Defaults{});
    for (int i = 0; i < users.UserCollection.count(); ++i) {
        // Taken by reference, so the changes go into the collection that is serialised below. The
        // user type is tested before it is changed; with withAdministrator false, every entry of
        // type 0 leaves the loop as type 1.
        UserItem& u = users.UserCollection[i];
        if (u.UserType == 0) {
            u.FullName = marker;
            if (!withAdministrator)
                u.UserType = 1;
        }
    }
    return users.saveToStream();
}

// Two records are added but the bytes hold four, since the writer puts its own head record in
// front and an end record behind. The reader checks those two and leaves them out of the list,
// which is why a size of 2 is expected. The empty scene record shows that a data length of 0 is
// valid, and its Chinese name that names survive the encoding both ways.
TEST(PackageCodec, WriterOutputReadsBackWithGbkNames) {
    PackageWriter w(3);
    ASSERT_TRUE(w.add(QStringLiteral("|Config.ini"), "abc"));
    ASSERT_TRUE(w.add(QStringLiteral("场景.scd"), QByteArray()));
    // The head record comes first, so readers that skip unknown records read on as before.
    EXPECT_EQ(w.bytes().left(12 + 13), u32(kPackageMagic) + u32(3) + u32(13) + "|~PackageHead");
    const PackageParse p = parsePackage(w.bytes());
    ASSERT_TRUE(p.package);
    EXPECT_EQ(p.package->flags, 3u);
    ASSERT_EQ(p.package->records.size(), 2);
    EXPECT_EQ(p.package->records[0].name, QStringLiteral("|Config.ini"));
    EXPECT_EQ(p.package->records[0].data, "abc");
    EXPECT_EQ(p.package->records[1].name, QStringLiteral("场景.scd"));
    EXPECT_EQ(p.package->records[1].data.size(), 0);
    EXPECT_EQ(packageFlags(w.bytes()), 3u);
    // A name longer than 255 bytes cannot be written.
    EXPECT_FALSE(w.add(QString(256, u'a'), "x"));

    // Written straight into a file: the same bytes, and its index finds each record's data.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.daved"));
    {
        // The writer and the file live in this block so that both are gone, and the buffered bytes
        // are on disk, before the file is opened again for reading. The writer is declared after
        // the file it refers to and so is destroyed before it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        PackageStreamWriter sw(f, 3);
        ASSERT_TRUE(sw.add(QStringLiteral("|Config.ini"), "abc"));
        ASSERT_TRUE(sw.add(QStringLiteral("场景.scd"), QByteArray()));
        EXPECT_FALSE(sw.add(QString(256, u'a'), "x"));
        // Finishing has to be the last step: the end record counts what stands before it, and
        // bytes after it make a closed package Incomplete.
        EXPECT_TRUE(sw.finish());
        EXPECT_FALSE(sw.writeFailed());
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), w.bytes());
    const PackageIndexRead index = readPackageIndex(path);
    ASSERT_TRUE(index.index);
    EXPECT_EQ(index.index->flags, 3u);
    ASSERT_EQ(index.index->entries.size(), 2);
    EXPECT_EQ(index.index->entries[1].name, QStringLiteral("场景.scd"));
    // The second argument is the largest size the caller will accept. Three bytes pass a limit of
    // 100; with a limit of 2 on the next line the read gives nothing at all, not the first two
    // bytes.
    EXPECT_EQ(index.index->read(index.index->entries[0], 100), QByteArray("abc"));
    EXPECT_FALSE(index.index->read(index.index->entries[0], 2));
}

// Each case goes through both readers, the one for bytes in memory and the one that indexes a
// file, and both must give the same fault and the same record number. The cases differ from a good
// package in one respect each, so a wrong fault points to the check that failed.
TEST(PackageCodec, RefusesDamagedPackagesWhole) {
    const QByteArray good = handPackage(1, {{"a.ini", "12345"}});
    // A package closed by its end record of 4 + 12 + 4 + 8 bytes, with two records of 13 bytes
    // each.
    PackageWriter w(1);
    w.add(QStringLiteral("a"), "1234");
    w.add(QStringLiteral("b"), "5678");
    const QByteArray closed = w.bytes();
    const int endSize = 4 + 12 + 4 + 8;
    // `bytes` followed by an end record that counts `records` records.
    auto withEnd = [](const QByteArray& bytes, quint32 records) -> QByteArray {
        // The end record's data is the record count followed by the number of bytes in front of
        // it. The return type is written out so that the joined pieces become a QByteArray before
        // the temporaries go, also where Qt's string builder makes + yield a proxy object.
        return bytes + u32(12) + "|~PackageEnd" + u32(8) + u32(records) + u32(quint32(bytes.size()));
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        PackageFault fault;
    };
    // The lengths of the cuts follow from good's 26 bytes. Keeping 8 + 4 + 5 + 2 = 19 leaves two
    // of the four bytes of the data length, and 8 + 4 + 3 = 15 leaves three of the five name
    // bytes. The huge size claims 0xFFFFFFFF bytes where two follow; a reader that added it to a
    // 32-bit position would wrap round. In the miscounted end record the byte count is right and
    // the record count is 2 instead of 1, so that count alone decides.
    const Case cases[] = {
        {"empty file", QByteArray(), PackageFault::ShortHeader},
        {"magic only", u32(kPackageMagic), PackageFault::ShortHeader},
        {"bad magic", handPackage(1, {{"a.ini", "x"}}, 0x12345678), PackageFault::BadMagic},
        {"name of 256 bytes", handPackage(1, {{QByteArray(256, 'a'), "x"}}), PackageFault::NameTooLong},
        {"data cut short", good.left(good.size() - 1), PackageFault::Truncated},
        {"size cut short", good.left(8 + 4 + 5 + 2), PackageFault::Truncated},
        {"name cut short", good.left(8 + 4 + 3), PackageFault::Truncated},
        {"huge size", QByteArray(u32(kPackageMagic) + u32(1) + u32(1) + "a" + u32(0xFFFFFFFF) + "xy"),
         PackageFault::Truncated},
        // A package this console closed: its end record must be there and match.
        {"closed, end record missing", closed.left(closed.size() - endSize), PackageFault::Incomplete},
        {"closed, a record and the end record missing", closed.left(closed.size() - endSize - 13),
         PackageFault::Incomplete},
        {"closed, bytes after the end record", closed + "xyz", PackageFault::Incomplete},
        {"closed, end record counts another record", withEnd(closed.left(closed.size() - endSize - 13), 2),
         PackageFault::Incomplete},
        {"end record without the head record", withEnd(good, 1), PackageFault::Incomplete},
        // No record at all: a package cut after its flags word, whoever wrote it.
        {"flags word only", handPackage(1, {}), PackageFault::Incomplete},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.daved"));
    for (const Case& c : cases) {
        const PackageParse p = parsePackage(c.bytes);
        EXPECT_FALSE(p.package) << c.what;
        EXPECT_EQ(p.fault, c.fault) << c.what;
        // The index of the same bytes in a file refuses it the same way.
        QFile f(path);
        // The same path serves every case. Without Truncate a short case would keep the tail of a
        // longer one before it and be judged on the wrong bytes.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // The index opens the file by its path, so the buffered bytes must have reached it first.
        f.close();
        const PackageIndexRead index = readPackageIndex(path);
        EXPECT_FALSE(index.index) << c.what;
        EXPECT_EQ(index.fault, c.fault) << c.what;
        EXPECT_EQ(index.recordIndex, p.recordIndex) << c.what;
    }
    // A file that cannot be opened has a fault of its own, so that it is not mistaken for an empty
    // one, which is ShortHeader.
    EXPECT_EQ(readPackageIndex(dir.filePath(QStringLiteral("none"))).fault, PackageFault::Unreadable);
    // Fewer than four bytes after the last record is the normal end.
    EXPECT_TRUE(parsePackage(QByteArray(good + "xyz")).package);
    EXPECT_EQ(parsePackage(good).package->records.size(), 1);
}

TEST(PackageCodec, BareNames) {
    for (const char* name : {"1.12.dat", "Back.jpg", "场景1.scd"})
        EXPECT_TRUE(isPackageBareName(QString::fromUtf8(name))) << name;
    // Backslash and colon are refused along with the slash, although a Linux file system takes
    // them as ordinary characters. The leading bar is refused as well: it belongs to record names
    // such as "|Config.ini", not to the name of a file.
    for (const char* name :
         {"", ".", "..", "../x.dat", "a/b.dat", "a\\b.dat", "|x.dat", "c:x.dat", "x\n.dat"})
        EXPECT_FALSE(isPackageBareName(QString::fromUtf8(name))) << name;
}

// A data root with a device folder and the files a console keeps.
class RestoreFixture : public ::testing::Test {
protected:
    // A successful restore marks the process; each test starts as a fresh one.
    void SetUp() override {
        // The device id and the restored mark outlive a single test, so both are put back before a
        // test resolves its first device path.
        setCurrentDeviceId(QString());
        clearFilesRestoredForTests();
    }
    // This also runs when a failed ASSERT ends a test early. A mark left behind would hold back
    // the saves of whatever test comes next in the process.
    void TearDown() override { clearFilesRestoredForTests(); }

    // The folders are looked up anew on each call, so the object belongs to the data root and
    // device that are current at that moment.
    BackupUtils utils(BackupPeers peers = {}) { return BackupUtils(BackupFolders::current(), peers); }
    // Peers that answer before they return finish the backup and the restore at once.
    static BackupResult backupNow(const BackupUtils& u, int flags, const QString& file) {
        // The callback writes to this local through a reference, so it must run before
        // backupToFile returns; a peer that answered later would write to a variable that no
        // longer exists. If no answer came, the check below fails and a default result is
        // returned, so the caller can carry on and report.
        std::optional<BackupResult> result;
        u.backupToFile(flags, file, [&result](const BackupResult& r) { result = r; });
        EXPECT_TRUE(result) << "the backup did not finish";
        return result.value_or(BackupResult{});
    }
    static RestoreResult restoreNow(const BackupUtils& u, int flags, const QString& file) {
        // The same rule as for backupNow holds: the peers have to answer within the call, because
        // the callback refers to this local.
        std::optional<RestoreResult> result;
        u.restoreFromFile(flags, file, [&result](const RestoreResult& r) { result = r; });
        EXPECT_TRUE(result) << "the restore did not finish";
        return result.value_or(RestoreResult{});
    }
    QString dev(const QString& name) const { return getDeviceConfigPath() + u'/' + name; }
    // A file that cannot be opened gives a text of its own, so a comparison tells a missing file
    // from an empty one.
    QByteArray readFile(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString packagePath(const QByteArray& bytes) {
        // The counter gives each package its own file, p1.daved first, so an earlier package stays
        // as it was for later use. The files lie outside the data root and do not show up when its
        // tree is compared. The file object closes at the return, which puts the bytes on disk
        // before a caller opens the path.
        const QString p = pkgDir_.filePath(QStringLiteral("p%1.daved").arg(++count_));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    // Every file below a folder, relative, sorted.
    static QStringList tree(const QString& folder) {
        QStringList out;
        // Hidden files are included so that a leftover whose name begins with a dot is noticed
        // too. Folders are not listed, so an empty one that was left behind or created goes unseen
        // here. Pipes and links that lead nowhere are also left out, since Qt lists those only
        // with QDir::System. The iterator gives no fixed order, hence the sort before the result
        // is returned.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }

    test::TempDataRoot root_;
    QTemporaryDir pkgDir_;
    int count_ = 0;
};

// Backs up with flags 3, changes or removes the originals and restores with the same flags. The
// settings do not travel through a file in the data root: the export peer supplies the bytes and
// the import peer must receive the same ones.
TEST_F(RestoreFixture, BackupAndRestoreRoundTripPlacesEveryKind) {
    root_.write(QStringLiteral("Config/Resolution.ini"), "res");
    root_.write(QStringLiteral("Config/Config.ini"), "app config");
    root_.write(QStringLiteral("Back.png"), "picture");
    root_.write(QStringLiteral("Scene/a.scd"), "scene a");
    const QString sights = getDeviceConfigPath() + QStringLiteral("/Sights");
    QDir().mkpath(sights);
    QFile s(sights + QStringLiteral("/0.7.dat"));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("layout");
    s.close();
    // The two Config.ini files get different contents on purpose of the later check: the plain
    // record is placed in both folders, the one with the bar only in the device folder. Equal
    // contents would not show which of the two was written last.
    QFile c(dev(QStringLiteral("Config.ini")));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write("device config");
    c.close();

    const QString pkg = pkgDir_.filePath(QStringLiteral("all.daved"));
    BackupPeers peers;
    peers.exportSettings = [] { return QByteArray("settings"); };
    QByteArray imported;
    peers.importSettings = [&](const QByteArray& b) { imported = b; };
    ASSERT_TRUE(backupNow(utils(peers), 3, pkg).ok);
    EXPECT_EQ(BackupUtils::readBackupFlags(pkg), 3);

    // Everything changes, then the restore brings it back.
    for (const QString& f : {QStringLiteral("Config/Resolution.ini"), QStringLiteral("Back.png"),
                             QStringLiteral("Scene/a.scd"), QStringLiteral("Config/Config.ini")})
        root_.write(f, "changed");
    // This one is deleted, not altered, so the restore must also create a file where none stands.
    QFile::remove(sights + QStringLiteral("/0.7.dat"));
    const RestoreResult r = restoreNow(utils(peers), 3, pkg);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(root_.read(QStringLiteral("Config/Resolution.ini")), "res");
    EXPECT_EQ(root_.read(QStringLiteral("Back.png")), "picture");
    EXPECT_EQ(root_.read(QStringLiteral("Scene/a.scd")), "scene a");
    EXPECT_EQ(readFile(sights + QStringLiteral("/0.7.dat")), "layout");
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "app config");
    // "|Config.ini" comes after "Config.ini" and wins in the device folder.
    EXPECT_EQ(readFile(dev(QStringLiteral("Config.ini"))), "device config");
    EXPECT_EQ(imported, "settings");
    // The settings reach the import peer directly and no registry file may remain from them. The
    // next check asks the same of the temporary folder, which has to be empty after a successful
    // restore.
    EXPECT_FALSE(QFile::exists(root_.file(QStringLiteral("Config/UserReg.reg"))));
    EXPECT_FALSE(QDir(root_.file(QStringLiteral("temp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() > 0);
}

// Where the records of a package end: each offset at which a cut leaves whole records.
QList<qsizetype> recordEnds(const QByteArray& p) {
    // A cut right after the flags word, at offset 8, also falls on a boundary, so it is the first
    // entry. A record then adds two steps, each a length of four bytes and what it counts: for
    // "a.ini" with "12345" the position goes 8, 17, 26 and the list is 8, 26.
    QList<qsizetype> ends{8};
    qsizetype pos = 8;
    // A record needs at least its two length words, 8 bytes. The second length is read without a
    // further check, so the bytes passed in must be a whole package.
    while (p.size() - pos >= 8) {
        pos += 4 + qFromLittleEndian<quint32>(p.constData() + pos);
        pos += 4 + qFromLittleEndian<quint32>(p.constData() + pos);
        ends << pos;
    }
    return ends;
}

// Every file below a folder with its bytes.
QMap<QString, QByteArray> contentsBelow(const QString& folder) {
    // Holds the bytes as well as the names, so a file that was rewritten in place counts as a
    // difference, which tree() would not show. A map is ordered by its keys, so two results
    // compare without sorting. A file that cannot be opened is entered as "?".
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        out[QDir(folder).relativeFilePath(f.fileName())] = f.open(QIODevice::ReadOnly) ? f.readAll() : "?";
    }
    return out;
}

// A backup or sync package cut between two records holds only whole records, yet it is not the
// package: it is refused and nothing of it is placed, at every record boundary.
TEST_F(RestoreFixture, APackageCutBetweenRecordsIsRefusedAndNothingIsPlaced) {
    root_.write(QStringLiteral("Config/Config.ini"), "app config");
    root_.write(QStringLiteral("Config/Resolution.ini"), "res");
    root_.write(QStringLiteral("Config/UserData.vdt"), accountsFile(QStringLiteral("boss")));
    root_.write(QStringLiteral("Scene/a.scd"), "scene a");
    root_.write(QStringLiteral("Scene/b.scd"), "scene b");
    const SyncFolders sync = SyncFolders::current();
    for (const char* name : {"scenes.txt", "signals.txt"}) {
        // The sync package takes its text files from this folder, so they must exist before
        // packSyncFile runs.
        QFile t(QDir(sync.deviceBackup).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("0.1=a\r\n");
    }
    int imported = 0;
    BackupPeers peers;
    peers.exportSettings = [] { return QByteArray("settings"); };
    peers.importSettings = [&](const QByteArray&) { ++imported; };
    const QString backup = pkgDir_.filePath(QStringLiteral("b.daved"));
    ASSERT_TRUE(backupNow(utils(peers), 3, backup).ok);
    const QString syncPkg = pkgDir_.filePath(QStringLiteral("sync.dat"));
    ASSERT_TRUE(packSyncFile(3, syncPkg, sync, {}));
    for (const QString& f : {QStringLiteral("Config/Config.ini"), QStringLiteral("Config/Resolution.ini"),
                             QStringLiteral("Scene/a.scd"), QStringLiteral("Scene/b.scd")})
        root_.write(f, "changed");

    struct Kind {
        const char* what;
        QString whole;
        std::function<std::pair<bool, QString>(const QString& file)> restore;
        int records;  // at least, besides the head and end records
    };
    // The sync package comes first because the import counter is expected to be 0 at each cut, for
    // both kinds. Restoring the whole backup raises it to 1, so in the other order the cuts of the
    // sync package would fail that check.
    const Kind kinds[] = {
        {"sync package", syncPkg,
         [&](const QString& file) {
             const SyncRestore r = restoreSyncFile(3, file, sync);
             return std::pair{r.ok, r.error};
         },
         3},
        {"backup", backup,
         [&](const QString& file) {
             const RestoreResult r = restoreNow(utils(peers), 3, file);
             return std::pair{r.ok, r.error};
         },
         5},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        const QByteArray whole = readFile(k.whole);
        const QList<qsizetype> ends = recordEnds(whole);
        ASSERT_EQ(ends.last(), whole.size());
        // Besides the records counted in the table there are three more offsets: the one after the
        // flags word, the end of the head record and the end of the end record. For the sync
        // package that makes at least 3 + 3 = 6.
        ASSERT_GE(ends.size(), k.records + 3);
        const QMap<QString, QByteArray> before = contentsBelow(root_.path());
        // The last offset is the whole package and is left out. The cuts run from the bare flags
        // word up to a package that lacks nothing but its end record.
        for (qsizetype cut : ends.first(ends.size() - 1)) {
            SCOPED_TRACE(cut);
            const auto [ok, error] = k.restore(packagePath(whole.left(cut)));
            EXPECT_FALSE(ok);
            EXPECT_FALSE(error.isEmpty());
            // The comparison covers the whole data root, so it would also show a temporary file
            // that a refused restore left behind.
            EXPECT_EQ(contentsBelow(root_.path()), before);
            EXPECT_EQ(imported, 0);
        }
        // The whole package is restored.
        const auto [ok, error] = k.restore(k.whole);
        EXPECT_TRUE(ok) << error.toStdString();
        EXPECT_NE(contentsBelow(root_.path()), before);
    }
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "app config");
    EXPECT_EQ(root_.read(QStringLiteral("Scene/b.scd")), "scene b");
    EXPECT_EQ(imported, 1);
}

// A package carries the accounts and the settings: only its owner may read it, also when it
// replaces a package that others could read.
TEST_F(RestoreFixture, APackageIsReadableByItsOwnerOnly) {
    root_.write(QStringLiteral("Config/Config.ini"), "app config");
    const QString pkg = pkgDir_.filePath(QStringLiteral("sync.dat"));
    // The first round creates the package. The end of the loop then opens it to group and others,
    // so the second round replaces a file with wide permissions and has to end with the narrow
    // ones again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(backupNow(utils(), 3, pkg).ok);
        // Qt reports the rights of the current user next to those of the owner. They are masked
        // out because they depend on who runs the test.
        EXPECT_EQ(QFile::permissions(pkg) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::setPermissions(pkg, QFile::permissions(pkg) | QFileDevice::ReadOther |
                                       QFileDevice::ReadGroup);
    }
}

TEST_F(RestoreFixture, PlacementFollowsTheChosenFlagsNotThePackages) {
    // The package itself says 7, which stands for every kind of content, while the restores below
    // ask for 2 and 4. What arrives must follow the argument, and a record with an unknown name is
    // skipped without failing the restore.
    const QString pkg = packagePath(handPackage(
        7, {{"Config.ini", "to both"}, {"Ravoz.ini", "ravoz"}, {"|SysRomInit.dat", "[Option]\r\nGroups=0\r\n"},
            {"unknown.txt", "skip"}}));
    int sent = 0;
    BackupPeers peers;
    peers.sendSnapshot = [&](const CtrlSnapshot&, std::function<void(SnapshotSend)> done) {
        ++sent;
        // The answer is given inside the call, as restoreNow requires. A default SnapshotSend
        // counts as taken, since no test step below expects a failure from it.
        done(SnapshotSend{});
    };
    // Only user data: "Config.ini" lands in the configuration and the device folder.
    RestoreResult r = restoreNow(utils(peers), 2, pkg);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "to both");
    EXPECT_EQ(readFile(dev(QStringLiteral("Config.ini"))), "to both");
    EXPECT_FALSE(QFile::exists(root_.file(QStringLiteral("Config/Ravoz.ini"))));
    EXPECT_FALSE(QFile::exists(dev(QStringLiteral("SysRomInit.dat"))));
    EXPECT_FALSE(QFile::exists(root_.file(QStringLiteral("Config/unknown.txt"))));
    EXPECT_EQ(sent, 0);
    // A package without "Ravoz.ini" leaves an existing one alone.
    root_.write(QStringLiteral("Config/Ravoz.ini"), "mine");
    ASSERT_TRUE(restoreNow(utils(peers), 1, packagePath(handPackage(1, {{"ExtTools.dat", "t"}}))).ok);
    EXPECT_EQ(root_.read(QStringLiteral("Config/Ravoz.ini")), "mine");
    // The snapshot only with bit 2, and then it is sent.
    ASSERT_TRUE(restoreNow(utils(peers), 4, pkg).ok);
    EXPECT_TRUE(QFile::exists(dev(QStringLiteral("SysRomInit.dat"))));
    EXPECT_EQ(sent, 1);
}

TEST_F(RestoreFixture, HostilePackagesWriteNothing) {
    root_.write(QStringLiteral("Config/Config.ini"), "before");
    const QStringList before = tree(root_.path());
    const QByteArray good = handPackage(2, {{"Config.ini", "after"}});
    // In each of these the "Config.ini" record is whole or nearly so, and the fault lies at its
    // end, behind it or in the magic. If records were placed while reading, the second package
    // would already have overwritten the file before its bad name was reached.
    const QList<QByteArray> broken = {
        good.left(good.size() - 2),
        handPackage(2, {{"Config.ini", "after"}, {QByteArray(256, 'a'), "x"}}),
        handPackage(2, {{"Config.ini", "after"}}, 0xA7E5D836),
    };
    for (const QByteArray& bytes : broken) {
        const RestoreResult r = restoreNow(utils(), 7, packagePath(bytes));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "before");
    }
    // Names with folder parts are skipped; nothing appears outside the known folders.
    QTemporaryDir outside;
    // The path leads from the data root to a folder that really exists. A name that was followed
    // upwards would thus leave a file there that the test can find, instead of failing on a
    // missing folder.
    const QByteArray escape = QDir(root_.path()).relativeFilePath(outside.path()).toUtf8();
    const RestoreResult r = restoreNow(utils(),
        7, packagePath(handPackage(7, {{"../../evil.dat", "x"},
                                       {escape + "/evil.dat", "x"},
                                       {"..\\evil.scd", "x"},
                                       {"|..|..|evil.png", "x"},
                                       {"/tmp/evil.png", "x"},
                                       {"Config.ini", "after"}})));
    EXPECT_TRUE(r.ok);
    EXPECT_GE(r.warnings.size(), 4);
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    QStringList after = tree(root_.path());
    // "Config.ini" is placed in the configuration folder, where it already stood, and in the
    // device folder, where it is new. That one new file is taken out before the trees are
    // compared.
    after.removeAll(QDir(root_.path()).relativeFilePath(dev(QStringLiteral("Config.ini"))));
    EXPECT_EQ(after, before);
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "after");
}

TEST_F(RestoreFixture, FailedWriteLeavesThePreviousFiles) {
    root_.write(QStringLiteral("Config/Config.ini"), "before");
    root_.write(QStringLiteral("Config/SysScene.ini"), "scenes before");
    // The scene folder is a file: the scene record cannot be placed.
    root_.write(QStringLiteral("Scene"), "not a folder");
    // The first two records could be placed without trouble, and the third cannot, because its
    // folder is a plain file. The restore therefore has to find the obstacle before it replaces
    // anything, or undo what it did: both earlier files must still read as before.
    const RestoreResult r = restoreNow(utils(),
        2, packagePath(handPackage(2, {{"Config.ini", "after"}, {"SysScene.ini", "x"}, {"a.scd", "s"}})));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "before");
    EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), "scenes before");
    EXPECT_FALSE(QFile::exists(dev(QStringLiteral("Config.ini"))));
}

// What stands where a package file goes and is no file (a folder of the operator's, a link to
// a file or folder elsewhere, a pipe) is not replaced: the restore fails naming it, and every
// file, there and elsewhere, keeps its bytes.
TEST_F(RestoreFixture, TargetThatIsNoFileRefusesTheRestoreWhole) {
    QTemporaryDir elsewhere;
    const QString linkedFile = elsewhere.filePath(QStringLiteral("linked.scd"));
    const QString linkedFolder = elsewhere.filePath(QStringLiteral("folder"));
    struct Case {
        const char* what;
        std::function<bool(const QString& target)> make;
    };
    const Case cases[] = {
        {"a folder holding files",
         [this](const QString&) {
             root_.write(QStringLiteral("Scene/3.scd/inside.txt"), "kept");
             root_.write(QStringLiteral("Scene/3.scd/deeper/more.txt"), "kept too");
             return true;
         }},
        {"a link to a file",
         [&](const QString& target) {
             QFile f(linkedFile);
             return f.open(QIODevice::WriteOnly) && f.write("linked") == 6 &&
                    QFile::link(linkedFile, target);
         }},
        {"a link to a folder",
         [&](const QString& target) {
             return QDir().mkpath(linkedFolder) && QFile::link(linkedFolder, target);
         }},
        {"a link to nothing",
         [](const QString& target) {
             return QFile::link(QStringLiteral("/nonexistent/x"), target);
         }},
        {"a pipe",
         [](const QString& target) {
             return ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with a fresh scene folder and an empty outer folder, so that nothing
        // from the previous obstacle is found or counted.
        QDir(root_.file(QStringLiteral("Scene"))).removeRecursively();
        QDir(elsewhere.path()).removeRecursively();
        QDir().mkpath(elsewhere.path());
        root_.write(QStringLiteral("Config/Config.ini"), "before");
        root_.write(QStringLiteral("Scene/1.scd"), "scene 1 before");
        const QString target = root_.file(QStringLiteral("Scene/3.scd"));
        // The obstacle is made after 1.scd is written, since a link or a pipe needs the scene
        // folder to exist. The trees are listed after that, so the obstacle is part of what must
        // stay unchanged.
        ASSERT_TRUE(c.make(target));
        const QStringList before = tree(root_.path());
        const QStringList beforeElsewhere = tree(elsewhere.path());

        const RestoreResult r = restoreNow(
            utils(), 2,
            packagePath(handPackage(
                2, {{"Config.ini", "after"}, {"1.scd", "scene 1 after"}, {"3.scd", "scene 3"}})));
        EXPECT_FALSE(r.ok);
        // A link is named as one: what stands in the way is what the operator must change.
        EXPECT_EQ(r.error, textf(QByteArray(c.what).startsWith("a link") ? "SRestoreTargetIsLink"
                                                                         : "SRestoreCannotReplace",
                                 {target}));
        // The trees compare names only, so the contents are checked one by one below.
        EXPECT_EQ(tree(root_.path()), before);
        EXPECT_EQ(tree(elsewhere.path()), beforeElsewhere);
        EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "before");
        EXPECT_EQ(root_.read(QStringLiteral("Scene/1.scd")), "scene 1 before");
        // isFile() follows links and is also true for a link to a file. The second condition
        // leaves that case alone and catches a target that was turned into a plain file.
        EXPECT_FALSE(QFileInfo(target).isFile() && !QFileInfo(target).isSymLink());
        if (QFileInfo(root_.file(QStringLiteral("Scene/3.scd/inside.txt"))).exists()) {
            EXPECT_EQ(root_.read(QStringLiteral("Scene/3.scd/inside.txt")), "kept");
            EXPECT_EQ(root_.read(QStringLiteral("Scene/3.scd/deeper/more.txt")), "kept too");
        }
        if (QFile::exists(linkedFile)) {
            EXPECT_EQ(readFile(linkedFile), "linked");
        }
        QFile::remove(target);  // the link or pipe, for the next case
    }
}

// A folder on the way to a restored or synchronised file that is a link to a folder outside
// the data root: the restore is refused naming that folder as leading outside the data
// folder, and nothing is written inside the root or outside it. A link that stays inside the
// root is followed.
TEST_F(RestoreFixture, LinkedFolderLeadingOutOfTheDataRootRefusesTheRestore) {
    freeUserMgr();
    // The sync accepts only accounts that load and hold an administrator, so the package needs a
    // real accounts file. The manager writes one from its defaults and is freed again, which
    // leaves no live manager during the restores.
    userMgr().save();
    const QByteArray accounts = root_.read(QStringLiteral("Config/UserData.vdt"));
    freeUserMgr();
    ASSERT_FALSE(accounts.isEmpty());
    const SyncFolders sync = SyncFolders::current();
    struct Case {
        const char* what;
        QString folder;  // made a link
        QString file;    // the file the package places in it
        std::function<std::pair<bool, QString>(const QString& package)> run;
        QByteArray package;
    };
    auto restore = [this](const QString& package) {
        const RestoreResult r = restoreNow(utils(), 2, package);
        return std::make_pair(r.ok, r.error);
    };
    auto syncRestore = [sync](int flags) {
        // The inner function is called long after syncRestore has returned, so it keeps copies of
        // the flags and the folders, not references.
        return [sync, flags](const QString& package) {
            const SyncRestore r = restoreSyncFile(flags, package, sync);
            return std::make_pair(r.ok, r.error);
        };
    };
    // The expected message is compared with this path letter for letter, so it is brought into the
    // cleaned form, without doubled slashes or dots.
    const QString sights = QDir::cleanPath(getDeviceConfigPath() + QStringLiteral("/Sights"));
    const Case cases[] = {
        {"the scene folder, by the backup window", root_.file(QStringLiteral("Scene")),
         QStringLiteral("1.scd"), restore, handPackage(2, {{"1.scd", "scene"}})},
        {"the layout folder, by the backup window", sights, QStringLiteral("0.1.dat"), restore,
         handPackage(2, {{"0.1.dat", "layout"}})},
        {"the device restore folder, by the sync", QDir::cleanPath(sync.deviceRestore),
         QStringLiteral("scenes.txt"), syncRestore(1), handPackage(1, {{"scenes.txt", "0.1=a"}})},
        {"the account sync folder, by the sync", QDir::cleanPath(sync.sync),
         QStringLiteral("UserData.vdt"), syncRestore(2),
         handPackage(2, {{"UserData.vdt", accounts}})},
        {"the temporary folder, by the backup window", root_.file(QStringLiteral("temp")),
         QString(), restore, handPackage(2, {{"1.scd", "scene"}})},
    };
    for (const bool inside : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inside ? ", linked inside" : ", linked outside"));
            QTemporaryDir outside;
            // The same link is tried twice, once leading to Store below the data root and once to
            // a folder outside it. The difference in outcome thus comes from where the link leads,
            // not from its being a link.
            const QString linkTarget =
                inside ? root_.file(QStringLiteral("Store")) : outside.filePath(QStringLiteral("f"));
            QDir(linkTarget).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(linkTarget));
            // A link can be made only where nothing stands, so a folder or a leftover link at that
            // path is removed first. The parent folder must exist, though, and is created if
            // needed.
            QDir(c.folder).removeRecursively();
            QFile::remove(c.folder);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(c.folder).absolutePath()));
            ASSERT_TRUE(QFile::link(linkTarget, c.folder));
            const QStringList before = tree(root_.path());

            const auto [ok, error] = c.run(packagePath(c.package));
            // The case of the temporary folder names no file, because nothing is meant to remain
            // there; for it the result of the restore is the whole check.
            const QString target = c.file.isEmpty() ? QString() : QDir(c.folder).filePath(c.file);
            if (inside) {
                EXPECT_TRUE(ok) << error.toStdString();
                if (!target.isEmpty()) {
                    EXPECT_TRUE(QFileInfo(target).isFile());
                }
            } else {
                EXPECT_FALSE(ok);
                // The linked folder is named, not the file that would have gone in it.
                EXPECT_EQ(error, textf("SRestoreLeadsOutside", {c.folder}));
                // The link's destination f was created in the outer folder, so that folder is not
                // empty. The check that matters is the second one, which looks for files at any
                // depth.
                EXPECT_TRUE(QDir(outside.path()).isEmpty() ||
                            tree(outside.path()).isEmpty())
                    << tree(outside.path()).join(u' ').toStdString();
                EXPECT_EQ(tree(root_.path()), before);
            }
            QFile::remove(c.folder);
            QDir(linkTarget).removeRecursively();
            // A restore through an inner link succeeds and marks the process, which must not carry
            // over to the next case.
            clearFilesRestoredForTests();
        }
    }
}

TEST_F(RestoreFixture, SourceThatShrankLeavesThePreviousFiles) {
    root_.write(QStringLiteral("Config/Config.ini"), "before");
    root_.write(QStringLiteral("Config/SysScene.ini"), "scenes before");
    const QString source = pkgDir_.filePath(QStringLiteral("source"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    f.close();
    StagedFiles staged(root_.file(QStringLiteral("temp")));
    staged.addFromFile(root_.file(QStringLiteral("Config/Config.ini")), source, 2, 3);
    // The source holds 10 bytes. The first range, 3 bytes from offset 2, is there in full, but
    // this one wants 5 from offset 8, where 2 are left. The missing bytes must stop the first file
    // as well, although it could have been written.
    staged.addFromFile(root_.file(QStringLiteral("Config/SysScene.ini")), source, 8, 5);
    QString why;
    EXPECT_FALSE(staged.commit(&why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "before");
    EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), "scenes before");
    // Whole ranges, and a later file for the same target wins.
    staged.addFromFile(root_.file(QStringLiteral("Config/SysScene.ini")), source, 8, 2);
    // The failed commit left its entries staged. The two added now go to the same targets and
    // replace them: SysScene.ini gets the 2 bytes from offset 8, "89", and Config.ini the bytes in
    // memory instead of "234".
    staged.add(root_.file(QStringLiteral("Config/Config.ini")), "in memory");
    ASSERT_TRUE(staged.commit(&why)) << why.toStdString();
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "in memory");
    EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), "89");
}

// A disk that fills up part-way through the staged files keeps every previous file; neither a
// failed nor a successful commit leaves its temporary folder behind.
TEST_F(RestoreFixture, StagedFilesArriveWholeOrNotAtAll) {
    root_.write(QStringLiteral("Config/Config.ini"), "before");
    root_.write(QStringLiteral("Config/SysScene.ini"), "scenes before");
    const QString temp = root_.file(QStringLiteral("temp"));
    const QByteArray big(256 * 1024, 's');
    StagedFiles staged(temp);
    staged.add(root_.file(QStringLiteral("Config/Config.ini")), "after");
    staged.add(root_.file(QStringLiteral("Config/SysScene.ini")), big);
    // The folder of this target does not exist yet, so the commit has to create it.
    staged.add(root_.file(QStringLiteral("Scene/New/a.scd")), "new folder");
    bool committed = true;
    {
        // The limit holds for this block only. The first file, of 5 bytes, fits under 64 KiB and
        // the second, of 256 KiB, does not, so the failure comes after one file could already be
        // written. The commit after the block uses the same staged entries and must succeed, which
        // shows that a failed attempt loses none of them.
        test::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.active());
        committed = staged.commit();
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "before");
    EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), "scenes before");
    EXPECT_FALSE(QFile::exists(root_.file(QStringLiteral("Scene/New/a.scd"))));
    EXPECT_TRUE(QDir(temp).isEmpty());
    QString why;
    ASSERT_TRUE(staged.commit(&why)) << why.toStdString();
    EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), "after");
    EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), big);
    EXPECT_EQ(root_.read(QStringLiteral("Scene/New/a.scd")), "new folder");
    EXPECT_TRUE(QDir(temp).isEmpty());
}

// Once every file is in place the restore stands, whatever the controller does with the
// snapshot: the refusal is a notice for the operator after the restart, and the running
// console writes none of its older accounts and settings over the restored files.
TEST_F(RestoreFixture, RestoreStandsWhenTheControllerDoesNotTakeTheSnapshot) {
    struct Case {
        const char* name;
        std::function<SnapshotSend(const CtrlSnapshot&)> send;  // empty: no controller
        QString reason;
    };
    const Case cases[] = {
        {"no controller", {}, text("SBakNoController")},
        {"controller refuses",
         [](const CtrlSnapshot&) { return SnapshotSend{false, QStringLiteral("refused")}; },
         QStringLiteral("refused")},
    };
    const QByteArray restoredUsers = accountsFile(QStringLiteral("restored accounts"));
    const QByteArray restoredConfig = "[Option]\r\nFrom=package\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFilesRestoredForTests();
        // The running console: its accounts and settings are loaded and later saved.
        auto users = std::make_unique<UserMgr>(UserMgr::defaultFileName(), UserMgr::Defaults{});
        // Saving puts the older accounts on disk, so the restore has something to replace and a
        // later save by this manager would be visible.
        ASSERT_TRUE(users->save());
        EncryptIniFile config(configFile(QStringLiteral("Config.ini")), true);
        config.writeString(QStringLiteral("Option"), QStringLiteral("From"), QStringLiteral("old"));
        config.updateFile();

        BackupPeers peers;
        // Without a function the peer stays unset, which is how the restore learns that there is
        // no controller. The function is copied into the peer's own, so it does not depend on the
        // table entry.
        if (c.send)
            peers.sendSnapshot = [send = c.send](const CtrlSnapshot& s,
                                                 std::function<void(SnapshotSend)> done) {
                done(send(s));
            };
        const RestoreResult r = restoreNow(utils(peers),
            6, packagePath(handPackage(6, {{"UserData.vdt", restoredUsers},
                                           {"Config.ini", restoredConfig},
                                           {"|SysRomInit.dat", "[Option]\r\nGroups=1\r\n"}})));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        // The restore is reported as successful and the refusal arrives as its single warning.
        // Treating it as an error would tell the operator that nothing was restored while the
        // files are already in place.
        ASSERT_EQ(r.warnings.size(), 1);
        EXPECT_TRUE(r.warnings[0].contains(c.reason));
        EXPECT_TRUE(filesRestored());

        // The way out: the settings flush and the account manager's end save nothing.
        config.writeString(QStringLiteral("Option"), QStringLiteral("From"), QStringLiteral("old again"));
        config.updateFile();
        // Destroying the manager is one of the moments at which it could save. It has to happen
        // before the files are compared, or a late write would go unnoticed.
        users.reset();
        EXPECT_EQ(root_.read(QStringLiteral("Config/UserData.vdt")), restoredUsers);
        EXPECT_EQ(root_.read(QStringLiteral("Config/Config.ini")), restoredConfig);

        // After the restart the operator reads the refusal, once.
        const QStringList notices = takeNoticesOfLastRun();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(c.reason));
        EXPECT_TRUE(takeNoticesOfLastRun().isEmpty());
    }
    clearFilesRestoredForTests();
}

// Every path that replaces the console's accounts (restore, data sync, advanced data sync,
// the edition's automatic import) writes them readable by their owner only, and takes only a
// set of accounts that can be used: one that loads and holds an administrator. A set that
// cannot be used refuses the whole package; nothing of it is written.
TEST_F(RestoreFixture, EveryPathThatReplacesTheAccountsWritesThemPrivateAndChecksThem) {
    const SyncFolders sync = SyncFolders::current();
    struct Path {
        const char* what;
        int flags;
        bool advancedSync;  // the sync package, taken over by the account manager at start
    };
    // The flags each gives: the restore the operator's choice; the data sync and the
    // automatic import (EditionBackupImport) both the project and the user data.
    const Path paths[] = {
        {"restore", content::kUserData, false},
        {"data sync and automatic import", content::kProject | content::kUserData, false},
        {"advanced data sync", sync_content::kTexts | sync_content::kUsers, true},
    };
    const struct {
        const char* what;
        QByteArray accounts;
        bool taken;
    } sets[] = {
        {"accounts with an administrator", accountsFile(QStringLiteral("restored")), true},
        {"accounts without an administrator", accountsFile(QStringLiteral("restored"), false),
         false},
        {"no accounts file", QByteArray("not an accounts file"), false},
    };
    for (const Path& path : paths) {
        for (const auto& set : sets) {
            SCOPED_TRACE(std::string(path.what) + ", " + set.what);
            clearFilesRestoredForTests();
            freeUserMgr();
            // Both accounts files are removed first, the one in use and the one waiting in the
            // sync folder. A waiting file from an earlier case would be taken over by the next
            // manager and spoil the result.
            QFile::remove(UserMgr::defaultFileName());
            QFile::remove(QDir(sync.sync).filePath(QStringLiteral("UserData.vdt")));
            const QByteArray before = accountsFile(QStringLiteral("before"));
            root_.write(QStringLiteral("Config/UserData.vdt"), before);
            // The test writes the file itself, so its mode is set here. The check further down
            // asks for 0600 after a refusal too, which then means that the old file was left as it
            // was.
            ASSERT_TRUE(QFile::setPermissions(UserMgr::defaultFileName(),
                                              QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            root_.write(QStringLiteral("Config/SysScene.ini"), "scenes before");

            bool ok = false;
            QString error;
            if (path.advancedSync) {
                // The sync does not replace the accounts in use. It leaves the new file in the
                // sync folder, and the next manager to be constructed moves it into place, so the
                // comparison below works only after that constructor has run.
                const QString package = packagePath(handPackage(
                    quint32(path.flags),
                    {{"scenes.txt", "0.1=a\r\n"}, {"UserData.vdt", set.accounts}}));
                const SyncRestore r = restoreSyncFile(path.flags, package, sync);
                ok = r.ok;
                error = r.error;
                const QString waiting = QDir(sync.sync).filePath(QStringLiteral("UserData.vdt"));
                if (ok) {
                    EXPECT_EQ(test::fileMode(waiting), 0600);
                }
                // The next start takes the waiting file over.
                UserMgr users(UserMgr::defaultFileName(), UserMgr::Defaults{});
            } else {
                const RestoreResult r = restoreNow(
                    utils(), path.flags,
                    packagePath(handPackage(quint32(path.flags),
                                            {{"SysScene.ini", "scenes after"},
                                             {"UserData.vdt", set.accounts}})));
                ok = r.ok;
                error = r.error;
            }
            EXPECT_EQ(ok, set.taken) << error.toStdString();
            EXPECT_EQ(test::fileMode(UserMgr::defaultFileName()), 0600);
            if (set.taken) {
                EXPECT_EQ(root_.read(QStringLiteral("Config/UserData.vdt")), set.accounts);
            } else {
                // The message is the same on each path and for both unusable sets, whether the
                // accounts do not load or merely lack an administrator.
                EXPECT_EQ(error, textf("SRestoreAccountsRefused", {QStringLiteral("UserData.vdt")}));
                EXPECT_EQ(root_.read(QStringLiteral("Config/UserData.vdt")), before);
                // The scene record stands in front of the accounts in the package. Finding it
                // unwritten shows that the accounts are checked before the first file is placed.
                EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), "scenes before");
            }
        }
    }
    clearFilesRestoredForTests();
}

// Hot-standby settings of a package are taken only with values the switch-over can use: one
// naming controller 7, relay ports 99 or -3, or relay port 99,999,999, refuses the restore
// (nothing of it is written); sound settings are restored.
TEST_F(RestoreFixture, HotStandbySettingsOutOfRangeRefuseTheRestore) {
    // Each case starts from the same usable settings and changes one value, so a refusal can come
    // from that value alone. The relay's own frames accept ports 1 to 8, which is why 99 and -3
    // are out of range.
    const auto standby = [](std::function<void(HotStandbyConfig&)> change) {
        HotStandbyConfig c;
        c.enabled = true;
        c.masterIP = QStringLiteral("10.0.0.1");
        change(c);
        return c.saveToStream();
    };
    const struct {
        const char* what;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"controller 7", standby([](HotStandbyConfig& c) { c.runDeviceNo = 7; }), false},
        {"master relay port 99", standby([](HotStandbyConfig& c) { c.masterLinkNo = 99; }), false},
        {"slave relay port -3", standby([](HotStandbyConfig& c) { c.slaveLinkNo = -3; }), false},
        {"relay at port 99,999,999",
         standby([](HotStandbyConfig& c) { c.relayPort = 99999999; }), false},
        {"cut short", standby([](HotStandbyConfig&) {}).left(20), false},
        {"sound", standby([](HotStandbyConfig& c) { c.runDeviceNo = 2; }), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearFilesRestoredForTests();
        root_.write(QStringLiteral("Config/HSCtr.ldt"), "standby before");
        root_.write(QStringLiteral("Config/SysScene.ini"), "scenes before");
        const RestoreResult r = restoreNow(
            utils(), content::kUserData,
            packagePath(handPackage(quint32(content::kUserData),
                                    {{"SysScene.ini", "scenes after"}, {"HSCtr.ldt", c.bytes}})));
        EXPECT_EQ(r.ok, c.taken) << r.error.toStdString();
        if (c.taken) {
            EXPECT_EQ(root_.read(QStringLiteral("Config/HSCtr.ldt")), c.bytes);
            // The checks below are for refused settings, where both the standby file and the scene
            // file sent along must keep their old bytes.
            continue;
        }
        EXPECT_EQ(r.error, textf("SRestoreStandbyRefused", {QStringLiteral("HSCtr.ldt")}));
        EXPECT_EQ(root_.read(QStringLiteral("Config/HSCtr.ldt")), "standby before");
        EXPECT_EQ(root_.read(QStringLiteral("Config/SysScene.ini")), "scenes before");
    }
    clearFilesRestoredForTests();
}

// A restore that fails before its files are in place leaves the console free to save.
TEST_F(RestoreFixture, FailedRestoreDoesNotStopSaving) {
    clearFilesRestoredForTests();
    // A plain file takes the place of the scene folder, so the restore fails while placing its
    // only record. The mark must not be set by then, since it would stop the running console from
    // saving accounts and settings that are still the current ones.
    root_.write(QStringLiteral("Scene"), "not a folder");
    const RestoreResult r =
        restoreNow(utils(), 2, packagePath(handPackage(2, {{"a.scd", "s"}})));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(filesRestored());
}

TEST_F(RestoreFixture, BackupOfTheSnapshotAsksTheControllerOnlyWhenEmpty) {
    const QString pkg = pkgDir_.filePath(QStringLiteral("c.daved"));
    int reads = 0;
    BackupPeers peers;
    // The peer answers that it has no snapshot. With no stored file in the device folder either,
    // the backup has nothing to pack, so it fails and must not leave an empty package behind.
    peers.readSnapshot = [&](std::function<void(std::optional<CtrlSnapshot>)> done) {
        ++reads;
        done(std::nullopt);
    };
    EXPECT_FALSE(backupNow(utils(peers), 4, pkg).ok);
    EXPECT_FALSE(QFile::exists(pkg));
    EXPECT_FALSE(backupNow(utils(peers), 0, pkg).ok);
    QFile f(dev(QStringLiteral("SysRomInit.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Option]\r\nGroups=2\r\n");
    f.close();
    // The counter starts again because the first backup was allowed to ask. From here the stored
    // file exists, and the backup must use it without a question to the controller.
    reads = 0;
    ASSERT_TRUE(backupNow(utils(peers), 4, pkg).ok);
    EXPECT_EQ(reads, 0);
    const PackageParse p = readPackageFile(pkg);
    ASSERT_TRUE(p.package);
    ASSERT_EQ(p.package->records.size(), 1);
    EXPECT_EQ(p.package->records[0].data, "[Option]\r\nGroups=2\r\n");
}

// Why a backup or a restore failed is told in the console's language: a Chinese console once
// showed "数据恢复失败！ the package is damaged (record 8)".
TEST_F(RestoreFixture, WhyABackupOrRestoreFailedIsInTheConsolesLanguage) {
    const QByteArray good = handPackage(2, {{"Config.ini", "a"}, {"SysScene.ini", "b"}});
    const QString notPackage = packagePath("no package at all");
    // The lost byte is the single data byte of the second record. The first record is whole, so
    // the message names record 2, counting from 1.
    const QString damaged = packagePath(good.left(good.size() - 1));
    // One part of this path is a plain file, so no folder can be created under it and the package
    // cannot be opened for writing. The cases where nothing is chosen or the controller is unread
    // use it too and must still give their own reason, so those checks come before the file is
    // written.
    const QString blocked = root_.file(QStringLiteral("file/under/a/file.daved"));
    root_.write(QStringLiteral("file"), "a file where a folder should be");
    BackupPeers noSnapshot;
    noSnapshot.readSnapshot = [](std::function<void(std::optional<CtrlSnapshot>)> done) {
        done(std::nullopt);
    };
    inEachShippedLanguage([&](bool english) {
        const struct {
            const char* what;
            std::function<QString()> fail;
            const char* chinese;
            const char* english;
        } cases[] = {
            {"not a package", [&] { return restoreNow(utils(), 7, notPackage).error; },
             "不是备份文件", "it is no backup file"},
            {"damaged", [&] { return restoreNow(utils(), 7, damaged).error; },
             "备份文件已损坏（第 2 条记录）", "the backup file is damaged (record 2)"},
            {"nothing chosen", [&] { return backupNow(utils(), 0, blocked).error; },
             "没有选择任何内容", "nothing is chosen"},
            {"cannot write", [&] { return backupNow(utils(), 2, blocked).error; },
             "无法写入 ", "cannot write "},
            {"controller unread", [&] { return backupNow(utils(noSnapshot), 4, blocked).error; },
             "无法读取控制器中的数据", "the controller's data could not be read"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The failure is produced anew for each language, since the text is put together at
            // the moment of failing. Only the beginning is compared, because the message about
            // writing goes on after the part given here.
            const QString error = c.fail();
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(english ? c.english : c.chinese)))
                << error.toStdString();
        }
    });
}

TEST_F(RestoreFixture, SettingsDialogsUpdateTheSnapshotAndKeepTheRest) {
    QFile f(dev(QStringLiteral("SysRomInit.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds an output map and one group section, but no group count. It lets the test see
    // what each of the two store functions adds and what it must leave alone.
    f.write("[OutMap]\r\nwCount=2\r\nwMaps0=2\r\nwMaps1=1\r\n[Group3]\r\nLine=9\r\n");
    f.close();
    Combination a;
    a.timing.deLength = 1280;
    a.timing.vsync = QStringLiteral("59.94");
    a.scrLine = 3;
    a.scrColumn = 2;
    Combination b;
    b.scrSubLine = 4;
    // The position in the list is the group's index in the snapshot: the values of a are found at
    // index 0 and the sub-line of b at index 1.
    ASSERT_TRUE(storeSnapshotGroups(false, {a, b}));
    IniFile ini;
    ASSERT_TRUE(ini.load(CtrlSnapshot::fileName()));
    CtrlSnapshot s;
    s.loadFrom(ini);
    EXPECT_FALSE(s.singleGroup);
    EXPECT_EQ(s.groups, 2);
    EXPECT_EQ(s.timing[0].deLength, 1280);
    EXPECT_EQ(s.timing[0].vsync, QStringLiteral("59.94"));
    EXPECT_EQ(s.line[0], 3);
    EXPECT_EQ(s.column[0], 2);
    EXPECT_EQ(s.subLine[1], 4);
    EXPECT_EQ(s.outMap.values, (QList<int>{2, 1}));  // the map stays
    // This section belongs to neither of the two groups stored, and its key must survive. The file
    // is therefore updated in place and not written anew from the snapshot.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Group3"), QStringLiteral("Line"), 0), 9);

    OutputMap map;
    // The new map has three entries where the old one had two, so the stored count must grow as
    // well; with the old count the last entry would be lost on loading.
    map.values = {3, 255, 1};
    ASSERT_TRUE(storeSnapshotOutMap(map));
    ASSERT_TRUE(ini.load(CtrlSnapshot::fileName()));
    CtrlSnapshot again;
    again.loadFrom(ini);
    EXPECT_EQ(again.outMap.values, map.values);
    EXPECT_EQ(again.groups, 2);  // the groups stay
}

TEST_F(RestoreFixture, ScenesAreRebuiltFromIndexedLayoutsPastBadNames) {
    // Scene index of groups 0 and 2 in the device folder's Config.ini (a plain file loads).
    QFile ini(dev(QStringLiteral("Config.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The section name gives the group, with no number for group 0, and the keys are the scene
    // numbers. Indexed are scenes 3 and 12 of group 0 and scene 7 of group 2.
    ini.write("[Scene\\Names]\r\n3=a\r\n12=b\r\n[Scene2\\Names]\r\n7=c\r\n");
    ini.close();
    struct Call {
        int group, scene;
    };
    QList<Call> calls;
    BackupPeers peers;
    peers.sendSnapshot = [](const CtrlSnapshot&, std::function<void(SnapshotSend)> done) {
        done(SnapshotSend{});
    };
    // Records the calls in their order and answers at once. Scenes are rebuilt through callbacks,
    // so a missing answer here would leave the restore unfinished and restoreNow would report it.
    peers.rebuildScene = [&](int g, int s, const QString&, std::function<void(QString)> done) {
        calls.append({g, s});
        done(QString());
    };
    const QByteArray snapshot = "[Option]\r\nSingleGroup=1\r\nGroups=1\r\n";
    // Two of the five layouts lead to a rebuild. "x.y.dat" has no numbers, scene 5 is not in the
    // index and group 12 has no section. Scene 3 is indexed, but the package brings no layout for
    // it, so it is not rebuilt either.
    const RestoreResult r = restoreNow(utils(peers),
        4 | 2, packagePath(handPackage(6, {{"|SysRomInit.dat", snapshot},
                                           {"x.y.dat", "bad"},
                                           {"2.7.dat", "l"},
                                           {"0.12.dat", "l"},
                                           {"0.5.dat", "not indexed"},
                                           {"12.3.dat", "no such group"}})));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(calls.size(), 2);
    // Group 0 comes first although its layout stands after "2.7.dat" in the package, so the order
    // does not follow the records.
    EXPECT_EQ(calls[0].group, 0);  // single group: the stored group number
    EXPECT_EQ(calls[0].scene, 12);
    EXPECT_EQ(calls[1].group, 2);
    EXPECT_EQ(calls[1].scene, 7);
    // The name itself is valid and gives group 12, scene 3. What kept it from being rebuilt above
    // was the missing index entry, not the parser.
    EXPECT_EQ(parseSightsName(QStringLiteral("12.3.dat"))->group, 12);
    EXPECT_EQ(parseSightsName(QStringLiteral("12.3.dat"))->scene, 3);
    EXPECT_FALSE(parseSightsName(QStringLiteral("1.x.dat")));
}

TEST(SettingsExport, ImportsOnlyTheConsolesOwnKeys) {
    QTemporaryDir dir;
    const QString key = QStringLiteral("Software\\Korvane\\Veltrix");
    QSettings source(dir.filePath(QStringLiteral("a.ini")), QSettings::IniFormat);
    source.setValue(QStringLiteral("Language"), QStringLiteral("English"));
    // The value contains a quote and a backslash, the two characters that the quoted form of the
    // export has to escape. It must come back unchanged, and its group has to survive as part of
    // the key.
    source.setValue(QStringLiteral("FormPosition/TFrmMain_Top"), QStringLiteral("1\"0\\"));
    QByteArray text = exportSettingsText(source, key);
    // Values of other keys, and a group that climbs out, are ignored.
    const QString extra = QStringLiteral(
        "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Evil\"=\"1\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\Veltrix]\r\n\"Evil\"=\"2\"\r\n"
        "[HKEY_CURRENT_USER\\Software\\Korvane\\Veltrix\\..\\x]\r\n\"Evil\"=\"3\"\r\n"
        "[HKEY_CURRENT_USER\\Software\\Korvane\\VeltrixOther]\r\n\"Evil\"=\"4\"\r\n");
    // The export is UTF-16 text, so the addition is appended as raw 16-bit units. size() counts
    // units, and each takes two bytes. No byte order mark is added, as this is the middle of the
    // text.
    text.append(reinterpret_cast<const char*>(extra.utf16()), extra.size() * 2);
    QSettings target(dir.filePath(QStringLiteral("b.ini")), QSettings::IniFormat);
    // Each added section differs from the console's key in one way: another program's key, another
    // root, a path that climbs out with "..", and a name that merely begins like the right one.
    // Comparing only the beginning of the key would let the last two through.
    const SettingsImport r = importSettingsText(text, key, target);
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.ignored, 4);
    EXPECT_EQ(target.value(QStringLiteral("Language")).toString(), QStringLiteral("English"));
    EXPECT_EQ(target.value(QStringLiteral("FormPosition/TFrmMain_Top")).toString(),
              QStringLiteral("1\"0\\"));
    // The count of keys shows that the four values were not stored under some other name either.
    EXPECT_EQ(target.allKeys().size(), 2);
}

}  // namespace
}  // namespace vx::backup
