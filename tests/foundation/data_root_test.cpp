#include "foundation/app/data_file_gate.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/stored_file.h"

#include "testsupport/file_size_limit.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <utility>

using namespace vx;

TEST(DataRoot, ResolvesNamesWithoutRegardToCase) {
    test::TempDataRoot root;
    root.write("config/setting.ini", "x");
    EXPECT_EQ(configFile("Setting.ini"), root.path() + "/config/setting.ini");
    EXPECT_EQ(appFile("Config\\Setting.ini"), root.path() + "/config/setting.ini");
    // A name that does not exist yet keeps its spelling below the existing folder.
    EXPECT_EQ(configFile("New.ini"), root.path() + "/config/New.ini");
    EXPECT_EQ(appFile("Other/X.dat"), root.path() + "/Other/X.dat");
}

TEST(DataRoot, BareNamesOnly) {
    for (const char* good : {"00-00-00-00", "Scene 1", "场景", "a.b"}) {
        EXPECT_TRUE(isBareName(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "C:x", "a\nb"}) {
        EXPECT_FALSE(isBareName(QString::fromUtf8(bad))) << bad;
    }
    EXPECT_FALSE(isBareName(QString(256, u'a')));
}

TEST(FileIo, AtomicWriteAndDamagedFilesKeptAside) {
    test::TempDataRoot root;
    const QString p = root.file("Config/a.dat");
    ASSERT_TRUE(writeFileAtomic(p, "one"));
    ASSERT_TRUE(writeFileAtomic(p, "two"));
    EXPECT_EQ(readWholeFile(p), QByteArray("two"));
    EXPECT_EQ(readWholeFile(p, 2), std::nullopt);  // over the limit
    EXPECT_EQ(readWholeFile(root.file("nope")), std::nullopt);
    const QString aside = keepDamagedFileAside(p);
    EXPECT_FALSE(aside.isEmpty());
    EXPECT_FALSE(QFile::exists(p));
    EXPECT_EQ(readWholeFile(aside), QByteArray("two"));
}

// A whole-file read holds what the file holds: a read with a 256 MiB limit does not take
// 256 MiB; a file whose size is not known (a /proc file) is still read whole.
TEST(FileIo, WholeFileReadsTakeTheFilesSizeNotTheLimit) {
    test::TempDataRoot root;
    const QString p = root.file("Config/small.ini");
    ASSERT_TRUE(writeFileAtomic(p, QByteArray(1000, 'x')));
    const auto bytes = readWholeFile(p);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 1000);
    EXPECT_LT(bytes->capacity(), 64 * 1024);
    const auto proc = readWholeFile(QStringLiteral("/proc/self/status"), 1024 * 1024);
    ASSERT_TRUE(proc);
    EXPECT_TRUE(proc->contains("Name:"));
    EXPECT_EQ(readWholeFile(QStringLiteral("/proc/self/status"), 16), std::nullopt);
}

TEST(FileIo, OwnerOnlyFilesAreNeverReadableByOthers) {
    test::TempDataRoot root;
    constexpr int ownerOnly = 0600;
    const QString secret = root.file("Config/secret.dat");
    ASSERT_TRUE(writeFileAtomic(secret, "pw", FileAccess::OwnerOnly));
    EXPECT_EQ(test::fileMode(secret), ownerOnly);
    // An older file readable by everyone is narrowed by the next owner-only save.
    const QString older = root.file("Config/older.dat");
    ASSERT_TRUE(writeFileAtomic(older, "pw"));
    ASSERT_TRUE(QFile::setPermissions(older, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(test::fileMode(older), 0644);
    ASSERT_TRUE(writeFileAtomic(older, "pw2", FileAccess::OwnerOnly));
    EXPECT_EQ(test::fileMode(older), ownerOnly);
    EXPECT_EQ(readWholeFile(older), QByteArray("pw2"));
}

// A save that fails part-way (a full disk) keeps the previous file whole and leaves no
// temporary file beside it; a save into folders that do not exist yet makes them.
TEST(FileIo, FailedSaveKeepsThePreviousFileWhole) {
    test::TempDataRoot root;
    const QString p = root.file("Config/Setting.ini");
    ASSERT_TRUE(writeFileAtomic(p, "previous"));
    const QStringList before = QDir(root.file("Config")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QByteArray big(256 * 1024, 'n');
    bool saved = true;
    {
        test::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.active());
        saved = writeFileAtomic(p, big);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readWholeFile(p), QByteArray("previous"));
    EXPECT_EQ(QDir(root.file("Config")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    ASSERT_TRUE(writeFileAtomic(p, big));
    EXPECT_EQ(readWholeFile(p), big);
    const QString deep = root.file("Scene/Sights/1/1.dat");
    ASSERT_TRUE(writeFileAtomic(deep, "layout"));
    EXPECT_EQ(readWholeFile(deep), QByteArray("layout"));
    EXPECT_FALSE(writeFileAtomic(QString(), "no name"));
}

// Bytes held in a buffer that cannot reach the disk are a failure, not a success.
TEST(FileIo, FlushToDiskReportsWhatCannotBeWritten) {
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    ASSERT_EQ(full.write("buffered"), 8);  // only into the buffer so far
    EXPECT_FALSE(flushToDisk(full));
    test::TempDataRoot root;
    QFile ok(root.file("a.dat"));
    ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
    ASSERT_EQ(ok.write("whole"), 5);
    EXPECT_TRUE(flushToDisk(ok));
    EXPECT_TRUE(syncFolder(root.path()));
    EXPECT_FALSE(syncFolder(root.file("missing")));
}

// A save below the data root that a link on its way would carry elsewhere writes nothing,
// there or elsewhere; a link that stays inside the root, and a file the operator chose
// outside the root, are written as asked.
TEST(FileIo, SavesThroughALinkOutOfTheDataRootAreRefused) {
    QTemporaryDir elsewhere;
    const QString outsideFolder = elsewhere.filePath("folder");
    const QString outsideFile = elsewhere.filePath("file.scd");
    struct Case {
        const char* what;
        const char* link;    // below the root
        QString linkTarget;  // empty: no link
        const char* save;    // below the root
        bool written;
    };
    const Case cases[] = {
        {"a folder linked elsewhere", "Scene", outsideFolder, "Scene/1.scd", false},
        {"a folder linked elsewhere, deeper", "Config", outsideFolder, "Config/dev/Sights/0.1.dat",
         false},
        {"the file linked elsewhere", "Scene/1.scd", outsideFile, "Scene/1.scd", false},
        {"a folder linked to nothing", "Scene", "/nonexistent/vx-folder", "Scene/1.scd", false},
        {"a folder linked inside the root", "Scene", QString(), "Scene/1.scd", true},
        {"no link", "", QString(), "Scene/sub/1.scd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDataRoot root;
        QDir(elsewhere.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(outsideFolder));
        {
            QFile f(outsideFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("outside");
        }
        QString target = c.linkTarget;
        if (target.isEmpty() && *c.link) {
            target = root.file("Store");
            ASSERT_TRUE(QDir().mkpath(target));
        }
        if (*c.link) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(root.file(c.link)).absolutePath()));
            ASSERT_TRUE(QFile::link(target, root.file(c.link)));
        }
        const QString path = root.file(c.save);
        EXPECT_EQ(staysInsideDataRoot(path), c.written);
        EXPECT_EQ(writeFileAtomic(path, "saved"), c.written);
        EXPECT_EQ(readWholeFile(outsideFile), QByteArray("outside"));
        EXPECT_TRUE(QDir(outsideFolder).isEmpty());
        if (c.written) {
            EXPECT_EQ(readWholeFile(path), QByteArray("saved"));
        }
    }
    // A file outside the data root by its name (an export) is not asked about.
    test::TempDataRoot root;
    EXPECT_TRUE(staysInsideDataRoot(elsewhere.filePath("export.csv")));
    EXPECT_TRUE(writeFileAtomic(elsewhere.filePath("export.csv"), "x"));
}

// Every reader of the data root's files goes through its gate: a link leading out of the root
// (to a file, a folder, or nothing) or a pipe is refused before anything is opened, told as
// such, and nothing outside changes; a link that stays inside the root is followed.
TEST(FileIo, EveryReaderPassesTheDataRootsGate) {
    QTemporaryDir elsewhere;
    const QString outsideFile = elsewhere.filePath("Setting.ini");
    enum class Expect { Read, LeadsOut, NotAFile };
    struct Place {
        const char* what;
        std::function<void(const test::TempDataRoot&, const QString& path)> make;
        Expect expect;
    };
    const Place places[] = {
        {"a file", [](const test::TempDataRoot& r, const QString& path) {
             r.write(QDir(r.path()).relativeFilePath(path), "[S]\r\nk=inside\r\n");
         }, Expect::Read},
        {"a link inside the root", [](const test::TempDataRoot& r, const QString& path) {
             r.write("Store/real.ini", "[S]\r\nk=inside\r\n");
             ASSERT_TRUE(QFile::link(r.file("Store/real.ini"), path));
         }, Expect::Read},
        {"a link to a file outside", [&](const test::TempDataRoot&, const QString& path) {
             ASSERT_TRUE(QFile::link(outsideFile, path));
         }, Expect::LeadsOut},
        {"a link to nothing", [&](const test::TempDataRoot&, const QString& path) {
             ASSERT_TRUE(QFile::link(elsewhere.filePath("none.ini"), path));
         }, Expect::LeadsOut},
        {"its folder linked outside", [&](const test::TempDataRoot& r, const QString&) {
             ASSERT_TRUE(QDir(r.file("Config")).removeRecursively());
             ASSERT_TRUE(QFile::link(elsewhere.path(), r.file("Config")));
         }, Expect::LeadsOut},
        {"a pipe", [](const test::TempDataRoot&, const QString& path) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }, Expect::NotAFile},
    };
    struct Reader {
        const char* what;
        // Read or refused, and why.
        std::function<std::pair<bool, std::optional<UnreadReason>>(const QString&)> read;
    };
    const Reader readers[] = {
        {"stored file", [](const QString& p) {
             const StoredFileRead r = readStoredFile(p, 1 << 20);
             return std::pair{r.status == StoredFileRead::Status::Read,
                              r.status == StoredFileRead::Status::Unreadable
                                  ? std::optional<UnreadReason>(r.why) : std::nullopt};
         }},
        {"settings file", [](const QString& p) {
             const SettingsFileRead r = readSettingsFile(p);
             return std::pair{r.ok(), r.status == SettingsFileRead::Status::Unreadable
                                          ? std::optional<UnreadReason>(r.why) : std::nullopt};
         }},
        {"whole file", [](const QString& p) {
             return std::pair{readWholeFile(p).has_value(), dataFileRefusal(p)};
         }},
    };
    for (const Place& place : places) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(place.what) + ", " + reader.what);
            test::TempDataRoot root;
            ASSERT_TRUE(QDir().mkpath(root.file("Config")));
            for (const QString& f : QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
                QFile::remove(elsewhere.filePath(f));
            {
                QFile f(outsideFile);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("[S]\r\nk=outside\r\n");
            }
            const QString path = root.file("Config/Setting.ini");
            place.make(root, path);
            const auto [read, why] = reader.read(path);
            EXPECT_EQ(read, place.expect == Expect::Read);
            if (place.expect == Expect::LeadsOut) {
                EXPECT_EQ(why, UnreadReason::LeadsOut);
            }
            if (place.expect == Expect::NotAFile) {
                EXPECT_EQ(why, UnreadReason::NotAFile);
            }
            EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                      QStringList{"Setting.ini"});
            EXPECT_EQ(readWholeFile(outsideFile), QByteArray("[S]\r\nk=outside\r\n"));
        }
    }
    EXPECT_FALSE(unreadReasonText(UnreadReason::LeadsOut).isEmpty());
}

// A pipe or a folder where a file is read is refused at once: nothing waits for a writer.
TEST(FileIo, WholeFileReadsRefuseWhatIsNoFile) {
    test::TempDataRoot root;
    const QString pipe = root.file("Sights/0.1.dat");
    ASSERT_TRUE(QDir().mkpath(root.file("Sights")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(readWholeFile(pipe), std::nullopt);
    EXPECT_EQ(readWholeFile(root.file("Sights")), std::nullopt);
    EXPECT_EQ(readSettingsFile(pipe).status, SettingsFileRead::Status::Unreadable);
    EXPECT_EQ(readSettingsFile(pipe).why, UnreadReason::NotAFile);
}

// A save killed before its rename leaves its temporary file; the next start removes those,
// recognised by the mark the console's saves give their temporaries, and nothing of the
// operator's whatever its name looks like.
TEST(FileIo, StaleSaveTemporariesAreRemovedAtStart) {
    test::TempDataRoot root;
    // The names a save of each file gives its temporary, left as a killed save leaves them.
    QStringList leftBySaves;
    for (const char* saved : {"Config/UserData.vdt", "Config/11-22-33-44/Sights/0.1.dat",
                              "Scene/a.scd", "Notes/own.bin"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root.file(saved)).absolutePath()));
        SaveFile save(root.file(saved));
        ASSERT_TRUE(save.open(QIODevice::WriteOnly));
        const QString temporary = save.temporaryName();
        save.cancelWriting();
        ASSERT_FALSE(QFileInfo::exists(temporary));
        QFile left(temporary);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("half a save");
        leftBySaves << temporary;
    }
    // The operator's files, some named as unmarked temporaries are.
    const char* const operators[] = {
        "Config/Setting.ini.Backup",  "Config/UserData.vdt.Old123", "Notes/wiring.txt.Draft2",
        "Config/UserData.vdt.Ab3xYz", "Config/notes.txt.backup",    "Config/UserData.vdt",
        ".hidden.vxsave-",            "Config/.x.vxsave-Ab3x-z",    "Config/x.vxsave-Ab3xYz"};
    for (const char* f : operators)
        root.write(f, "the operator's");
    ASSERT_TRUE(QDir().mkpath(root.file("Config/.folder.ini.vxsave-Ab3xYz")));
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(".Setting.ini.vxsave-Ab3xYz"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.file("Linked")));
    ASSERT_TRUE(QFile::link(outside.fileName(), root.file("Config/.Link.ini.vxsave-Ab3xYz")));

    QStringList removed = removeStaleSaveTemporaries(root.path());
    removed.sort();
    leftBySaves.sort();
    EXPECT_EQ(removed, leftBySaves);
    for (const char* f : operators)
        EXPECT_EQ(root.read(f), QByteArray("the operator's")) << f;
    EXPECT_TRUE(QFileInfo(root.file("Config/.folder.ini.vxsave-Ab3xYz")).isDir());
    EXPECT_TRUE(QFileInfo::exists(outside.fileName()));
    EXPECT_TRUE(QFileInfo(root.file("Config/.Link.ini.vxsave-Ab3xYz")).isSymLink());
    // What was removed is told by its path.
    EXPECT_TRUE(removedSaveTemporariesText(removed).contains(
        QDir::toNativeSeparators(leftBySaves.first())));
}

// A save's temporary takes the rights of the file it replaces and leaves nothing beside the
// file, saved or cancelled.
TEST(FileIo, SaveFilesLeaveOnlyTheirTarget) {
    test::TempDataRoot root;
    const QString p = root.file("Config/Setting.ini");
    ASSERT_TRUE(writeFileAtomic(p, "one"));
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup));
    ASSERT_TRUE(writeFileAtomic(p, "two"));
    EXPECT_EQ(test::fileMode(p), 0640);
    {
        SaveFile cancelled(p);
        ASSERT_TRUE(cancelled.open(QIODevice::WriteOnly));
        EXPECT_TRUE(isSaveTemporaryName(QFileInfo(cancelled.temporaryName()).fileName()));
        cancelled.write("three");
    }  // neither committed nor cancelled
    EXPECT_EQ(readWholeFile(p), QByteArray("two"));
    EXPECT_EQ(QDir(root.file("Config")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Setting.ini")});
}
