/*
 * Tests scrambled settings storage from the byte mapping up to whole files on disk. Content is
 * compressed with zlib, each byte is mapped through a CodeMap and a four-byte magic goes in front;
 * reading runs the same path backwards. EncryptIniFile loads in its constructor, changes its text
 * in memory and stores it after a delay or on destruction, so several tests close a block to force
 * the write. Delayed saves need a running event loop, which the spy and qWait calls provide.
 * Refusal notices are kept in one shared list, so tests that count them empty it first.
 */
#include "foundation/app/refused_files.h"
#include "foundation/config/code_map.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/scrambled_stream.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/text/gbk_codec.h"

#include "testsupport/full_disk.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <set>

using namespace vx;
using vx::test::TempDataRoot;

namespace {

// Four bytes that start every container; tests that look at the zlib part skip them with mid(4) or
// index 4.
const QByteArray kMagic("\x0C\xD2\x8A\x36", 4);

// Returns bare file names, not paths, so callers put "Config/" in front again. A missing folder
// gives an empty list.
QStringList damagedCopies(const TempDataRoot& root, const QString& folder) {
    return QDir(root.file(folder)).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
}

}  // namespace

TEST(CodeMap, IsAPermutationAndItsInverse) {
    for (const CodeMap* map : {&settingsCodeMap(), &matrixScriptCodeMap()}) {
        std::set<int> seen;
        int fixedPoints = 0;
        for (int b = 0; b < 256; ++b) {
            const auto e = map->encode(static_cast<std::uint8_t>(b));
            // 256 inputs that give 256 different outputs prove that no two bytes share a code; the
            // decode check below proves the way back.
            seen.insert(e);
            // The comparison adds 1 for a byte that maps to itself and 0 otherwise.
            fixedPoints += e == b;
            EXPECT_EQ(map->decode(e), b);
        }
        EXPECT_EQ(seen.size(), 256u);
        EXPECT_LT(fixedPoints, 16);  // really scrambles
    }
    // The two maps must not be the same table: they have to differ for at least one of these six
    // letters.
    EXPECT_NE(settingsCodeMap().encode(QByteArray("abcdef")),
              matrixScriptCodeMap().encode(QByteArray("abcdef")));
}

TEST(ScrambledStream, RoundTripsContentOfAnySize) {
    QByteArray random(300000, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Random bytes
    // hardly compress, unlike the run of 'z' below, so both small and large containers are
    // covered.
    QRandomGenerator gen(7);
    for (char& c : random)
        c = static_cast<char>(gen.bounded(256));
    for (const QByteArray& content :
         {QByteArray(), QByteArray("[A]\r\nx=1\r\n\r\n"), QByteArray(100000, 'z'), random}) {
        const auto container = encryptStream(content);
        ASSERT_TRUE(container);
        EXPECT_TRUE(container->startsWith(kMagic));
        EXPECT_TRUE(isEncryptedStream(*container));
        // With false, plain content is not accepted, so a result here can come only from real
        // decoding.
        const auto back = decryptStream(*container, false);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, content);
    }
}

TEST(ScrambledStream, ContainerIsTheCodeMappedZlibStream) {
    const auto container = encryptStream(QByteArray());
    ASSERT_TRUE(container);
    // Dropping the magic and undoing the byte map must leave an ordinary zlib stream.
    const QByteArray zlib = settingsCodeMap().decode(container->mid(4));
    // zlib header of the maximum compression level, then the empty deflate block.
    EXPECT_EQ(zlib.left(2), QByteArray("\x78\xDA", 2));
    // Two header bytes, two bytes for the empty deflate block and four for the Adler-32 checksum
    // make 8.
    EXPECT_EQ(zlib.size(), 8);
}

TEST(ScrambledStream, PlainContentPassesOnlyWhenAllowed) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"ini text", QByteArray("[S]\r\nk=v\r\n")},
        {"magic only", kMagic},
        {"three magic bytes", kMagic.left(3)},
    };
    for (const Case& c : cases) {
        // The magic alone does not count as a container. At least one byte has to follow it, which
        // is why "magic only" is plain content here while "magic and one byte" fails as damaged in
        // the next test.
        EXPECT_FALSE(isEncryptedStream(c.bytes)) << c.what;
        const auto plain = decryptStream(c.bytes, true);
        ASSERT_TRUE(plain) << c.what;
        EXPECT_EQ(*plain, c.bytes) << c.what;
        // The same bytes are refused once plain content is not allowed, the empty array included.
        EXPECT_FALSE(decryptStream(c.bytes, false)) << c.what;
    }
}

TEST(ScrambledStream, DamagedContainersFail) {
    const QByteArray good = *encryptStream(QByteArray(5000, 'q').append("tail"));
    QByteArray flipped = good;
    // XOR with a nonzero value is sure to change the byte, whatever it was, and the middle lies
    // well past the magic.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
    QByteArray badHeader = good;
    // Index 4 is the first byte after the magic, the mapped first byte of the zlib header.
    badHeader[4] = static_cast<char>(badHeader[4] ^ 0x01);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated by one byte", good.left(good.size() - 1)},
        {"truncated to half", good.left(good.size() / 2)},
        {"magic and one byte", good.left(5)},
        {"a flipped byte", flipped},
        {"a broken zlib header", badHeader},
        {"noise after the magic", kMagic + QByteArray("not zlib at all")},
    };
    // Plain content is allowed here and the cases still fail: once the magic and a further byte
    // are present, a decoding error is final and the bytes are not passed through as text.
    for (const Case& c : cases)
        EXPECT_FALSE(decryptStream(c.bytes, true)) << c.what;
}

TEST(ScrambledStream, RefusesContentBeyondTheLimit) {
    // One byte over the limit, all zeros so that it compresses to very little.
    const QByteArray huge(kMaxScrambledContent + 1, '\0');
    EXPECT_FALSE(encryptStream(huge));
    // A small container that would inflate beyond the limit.
    const QByteArray zlib = qCompress(huge, 1).mid(4);  // qCompress puts a 4-byte size first
    // Built by hand, because encryptStream has just refused this content.
    const QByteArray bomb = kMagic + settingsCodeMap().encode(zlib);
    // The container itself stays below 1 MiB, so a check of the input size alone would not stop
    // it.
    EXPECT_LT(bomb.size(), 1024 * 1024);
    EXPECT_FALSE(decryptStream(bomb, true));
}

TEST(ScrambledStream, DamagedFileIsKeptAside) {
    TempDataRoot root;
    QByteArray damaged = *encryptStream(QByteArray("[S]\r\nk=v\r\n"));
    // Cuts into the checksum at the end but leaves the magic, so the file is still seen as a
    // container and not as text.
    damaged.chop(3);
    root.write("Config/Setting.ini", damaged);
    EXPECT_FALSE(decryptFileToStream(root.file("Config/Setting.ini"), true));
    EXPECT_FALSE(QFile::exists(root.file("Config/Setting.ini")));
    // Exactly one copy must exist, under a new name, with the cut bytes unchanged.
    const QStringList aside = damagedCopies(root, "Config");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(root.read("Config/" + aside.first()), damaged);

    // So is a file too large to be a settings file (sparse, so it costs no disk space).
    {
        // The inner block closes the file before it is read below. One byte over the limit is
        // enough to be refused.
        QFile huge(root.file("Config/Huge.ini"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(kMaxSettingsFileBytes + 1));
    }
    EXPECT_FALSE(decryptFileToStream(root.file("Config/Huge.ini"), true));
    EXPECT_FALSE(QFile::exists(root.file("Config/Huge.ini")));
    EXPECT_EQ(damagedCopies(root, "Config").size(), 2);

    // Plain and missing files are not moved.
    root.write("Config/Plain.ini", "[S]\r\n");
    EXPECT_TRUE(decryptFileToStream(root.file("Config/Plain.ini"), true));
    EXPECT_TRUE(QFile::exists(root.file("Config/Plain.ini")));
    // A missing file gives no result even though plain content is allowed, unlike an empty array
    // passed to decryptStream.
    EXPECT_FALSE(decryptFileToStream(root.file("Config/Missing.ini"), true));
}

// A settings file is a scrambled container or settings text. Junk in its place (a start then
// showed an unset wall and a failed read of the device, and said nothing of the file), an
// empty file, or a container cut within its mark, is damaged as an undecodable container
// is: set aside whole, told, and the settings start from their defaults; text files of any
// encoding the INI reader takes, and a container cut further on, are told apart.
TEST(EncryptIniFile, AFileThatIsNeitherAContainerNorTextIsSetAsideAndTold) {
    const QByteArray container = *encryptStream(QByteArray("[CtlSet]\r\nNetIP=10.0.0.5\r\n"));
    QByteArray junk(4096, Qt::Uninitialized);
    // Not seeded, so each run tries other bytes. In 4096 random bytes a valid magic or clean text
    // is practically impossible.
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char(QRandomGenerator::global()->bounded(256));
    const struct {
        const char* what;
        // Cases with zero bytes give their length, since a bare literal would end at the first
        // zero. The UTF-16 one is 12 long: two for the byte order mark and two for each of "[",
        // "C", "]", CR and LF.
        QByteArray bytes;
        bool damaged;
    } cases[] = {
        {"junk", junk, true},
        {"binary bytes after a section", QByteArray("[CtlSet]\r\nNetIP=1\r\n\0\x01\x02", 20), true},
        {"empty", QByteArray(), true},
        {"a container cut within its mark", container.left(3), true},
        {"a container cut after its mark", container.left(container.size() / 2), true},
        {"a container whole", container, false},
        {"text", QByteArray("[CtlSet]\r\nNetIP=10.0.0.5\r\n\x1a"), false},
        {"text of another encoding", QByteArray("\xFF\xFE[\0C\0]\0\r\0\n\0", 12), false},
        {"text without sections", QByteArray("a note\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDataRoot root;
        root.write("Config/Setting.ini", c.bytes);
        // Throws away notices left by an earlier case or test; the list is shared, and the count
        // below must cover this file alone.
        refusedFileNotices().takePending();
        // The constructor does the reading, so the notice and the move have already happened when
        // the next line runs.
        EncryptIniFile ini(root.file("Config/Setting.ini"), false);
        const QList<RefusedFile> told = refusedFileNotices().takePending();
        // Accepted files stay in place byte for byte, and opening one does not rewrite it in
        // scrambled form.
        if (!c.damaged) {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(root.read("Config/Setting.ini"), c.bytes);
            continue;
        }
        EXPECT_TRUE(ini.sections().isEmpty());
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().path, root.file("Config/Setting.ini"));
        EXPECT_FALSE(QFile::exists(root.file("Config/Setting.ini")));
        const QStringList aside = damagedCopies(root, "Config");
        ASSERT_EQ(aside.size(), 1);
        // The notice must name the very file found in the folder, so that the operator can be led
        // to it.
        EXPECT_EQ(told.first().keptAs, root.file("Config/" + aside.first()));
        EXPECT_EQ(root.read("Config/" + aside.first()), c.bytes);
        EXPECT_TRUE(refusedFilesText(told).contains(QDir::toNativeSeparators(told.first().keptAs)));
    }
}

TEST(ScrambledStream, EncryptToFileWritesTheContainer) {
    TempDataRoot root;
    // The test makes neither Config nor x beforehand, so the write also has to cope with folders
    // that are not there yet.
    ASSERT_TRUE(encryptStreamToFile(QByteArray("abc"), root.file("Config/x/y.dat")));
    const auto back = decryptFileToStream(root.file("Config/x/y.dat"), false);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, "abc");
}

TEST(EncryptIniFile, PlainFileLoadsAndIsStoredScrambledAfterAChange) {
    TempDataRoot root;
    // Stored as GBK, so the Chinese name checks the decoding of a plain file as well as its
    // parsing.
    root.write("Config/Setting.ini", gbk::encode(u"[CtlSet]\r\nName=大屏\r\nPort=9\r\n"));
    const QString path = root.file("Config/Setting.ini");
    EncryptIniFile ini(path, true);
    // Section and key are found whatever their case: the file has CtlSet and Name.
    EXPECT_EQ(ini.readString("ctlset", "name"), QStringLiteral("大屏"));
    EXPECT_EQ(ini.readInteger("CtlSet", "Port", 0), 9);

    // Attached before the change, so the signal of the delayed save cannot be missed.
    QSignalSpy spy(&ini, &EncryptIniFile::fileUpdated);
    ini.writeInteger("CtlSet", "Port", 10);
    EXPECT_TRUE(ini.isSavePending());
    // The change is still in memory alone; the file keeps its plain text until the timer fires in
    // the wait below.
    EXPECT_FALSE(root.read("Config/Setting.ini").startsWith(kMagic));
    ASSERT_TRUE(spy.wait(2000));
    // The signal's first argument tells whether the write worked; FailedWriteKeepsTheContent
    // expects false there.
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    const QByteArray onDisk = root.read("Config/Setting.ini");
    EXPECT_TRUE(onDisk.startsWith(kMagic));
    // The whole text is written again: the new port, the untouched name, and a blank line after
    // the section.
    EXPECT_EQ(gbk::decode(*decryptStream(onDisk, false)),
              QStringLiteral("[CtlSet]\r\nName=大屏\r\nPort=10\r\n\r\n"));
}

// A write that leaves the file's content as it was schedules no save; one that changes it does.
TEST(EncryptIniFile, OnlyWritesThatChangeTheContentScheduleASave) {
    TempDataRoot root;
    const QByteArray content("[S]\r\nName=wall\r\nPort=9\r\nOn=1\r\nRate=59.94\r\n[L]\r\na\r\nb\r\n");
    struct Case {
        const char* what;
        std::function<void(EncryptIniFile&)> write;
        bool changes;
    };
    // The rule is whether the text of the file would differ. Deleting what is not there changes
    // nothing, but an empty value for a new key and an empty new section both add a line, so they
    // count as changes.
    const Case cases[] = {
        {"same text", [](EncryptIniFile& f) { f.writeString("S", "Name", "wall"); }, false},
        {"same text, other case of the names", [](EncryptIniFile& f) { f.writeString("s", "name", "wall"); },
         false},
        {"same number", [](EncryptIniFile& f) { f.writeInteger("S", "Port", 9); }, false},
        {"same flag", [](EncryptIniFile& f) { f.writeBool("S", "On", true); }, false},
        {"same fraction", [](EncryptIniFile& f) { f.writeFloat("S", "Rate", 59.94); }, false},
        {"missing key deleted", [](EncryptIniFile& f) { f.deleteKey("S", "Nothing"); }, false},
        {"missing section erased", [](EncryptIniFile& f) { f.eraseSection("Nothing"); }, false},
        {"same lines", [](EncryptIniFile& f) { f.setSectionValues("L", {"a", "b"}); }, false},
        {"other text", [](EncryptIniFile& f) { f.writeString("S", "Name", "wall 2"); }, true},
        {"empty text for a missing key", [](EncryptIniFile& f) { f.writeString("S", "New", ""); }, true},
        {"other number", [](EncryptIniFile& f) { f.writeInteger("S", "Port", 10); }, true},
        {"other flag", [](EncryptIniFile& f) { f.writeBool("S", "On", false); }, true},
        {"key deleted", [](EncryptIniFile& f) { f.deleteKey("S", "Port"); }, true},
        {"section erased", [](EncryptIniFile& f) { f.eraseSection("L"); }, true},
        {"other lines", [](EncryptIniFile& f) { f.setSectionValues("L", {"a"}); }, true},
        {"lines of a new section", [](EncryptIniFile& f) { f.setSectionValues("M", {}); }, true},
    };
    // Each ini is destroyed at the end of its pass and may then write its change, so the file has
    // to be put back before the next case.
    for (const Case& c : cases) {
        root.write("Config/Config.ini", content);  // as it was before every case
        EncryptIniFile ini(root.file("Config/Config.ini"), true);
        c.write(ini);
        EXPECT_EQ(ini.isSavePending(), c.changes) << c.what;
        // Checks the same answer from the texts themselves, so a pending flag that is set or
        // cleared wrongly cannot pass unseen.
        EXPECT_EQ(ini.ini().text() != ini.loadedText(), c.changes) << c.what;
    }
}

TEST(EncryptIniFile, BurstOfChangesGivesOneWrite) {
    TempDataRoot root;
    const QString path = root.file("Config/Config.ini");
    EncryptIniFile ini(path, true);
    QSignalSpy spy(&ini, &EncryptIniFile::fileUpdated);
    QElapsedTimer clock;
    clock.start();
    qint64 lastChange = 0;
    for (int i = 0; i < 10; ++i) {
        // The first write comes at once and the other nine 4 ms apart, so they all belong to one
        // burst of roughly 36 ms.
        if (i > 0)
            QTest::qWait(4);
        ini.writeInteger("S", QStringLiteral("k%1").arg(i), i);
        lastChange = clock.elapsed();
    }
    // No save may have run during the burst; the delay counts from the last change, not from the
    // first.
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(spy.wait(2000));
    // About the save delay after the last change (a coarse timer may fire a little early).
    EXPECT_GE(clock.elapsed(), lastChange + EncryptIniFile::kSaveDelayMs * 9 / 10);
    // Three further delays leave time for a surplus second write to show up in the count.
    QTest::qWait(3 * EncryptIniFile::kSaveDelayMs);
    EXPECT_EQ(spy.count(), 1);
    EncryptIniFile back(path, false);
    // k9 was set last, so finding it proves that the single write came after the whole burst.
    EXPECT_EQ(back.readInteger("S", "k9", -1), 9);
}

// An automatic write has no dialog to say it failed: the first failure of a row of them is
// told on the status line (one note, not one per try), the content stays and goes to the
// file with the next write that works; a later failure after a good write is told again.
TEST(EncryptIniFile, AFailedAutomaticWriteIsToldOnceAndItsContentKept) {
    TempDataRoot root;
    const QString path = root.file("Config/Setting.ini");
    EncryptIniFile ini(path, true);
    // Puts a good file on disk first, to compare with after the failed writes.
    ASSERT_TRUE(ini.updateFile());
    const QByteArray before = root.read("Config/Setting.ini");
    refusedFileNotices().takeNotes();
    QSignalSpy spy(&ini, &EncryptIniFile::fileUpdated);
    // Each call needs a new value: repeating one changes nothing, schedules no save and would let
    // the wait run out after 5 seconds. The signal comes for failed writes too, so its arrival
    // does not mean success.
    const auto writeAndWait = [&](int value) {
        spy.clear();
        ini.writeInteger("CtlSet", "Port", value);
        EXPECT_TRUE(spy.wait(5000)) << value;
    };
    {
        // Writes to the folder fail while this object lives; the closing brace ends that and lets
        // the write of 3 succeed.
        vx::test::FullDisk full(root.file("Config"));
        writeAndWait(1);
        EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{fileNotWrittenText(path)});
        writeAndWait(2);
        // The second failure in a row adds no note, though the try itself was made and signalled.
        EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());
        EXPECT_EQ(root.read("Config/Setting.ini"), before);
    }
    EXPECT_TRUE(ini.holdsUnwrittenChanges());
    writeAndWait(3);
    EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());
    // A second object reads the file from disk, so the value cannot come from the first one's
    // memory.
    EXPECT_EQ(EncryptIniFile(path, false).readInteger("CtlSet", "Port", 0), 3);
    {
        vx::test::FullDisk full(root.file("Config"));
        writeAndWait(4);
        // The good write of 3 ended the row of failures, so this one counts as a first failure
        // again.
        EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{fileNotWrittenText(path)});
    }
}

TEST(EncryptIniFile, DestructionWritesOnlyChangedContent) {
    TempDataRoot root;
    const QString missing = root.file("Config/Never.ini");
    {
        EncryptIniFile ini(missing, true);
        // Twice the save delay, enough for a wrongly scheduled save to run. Opening a missing file
        // without changing anything must not create it.
        QTest::qWait(2 * EncryptIniFile::kSaveDelayMs);
    }
    EXPECT_FALSE(QFile::exists(missing));

    // Without AutoSave a change is written only at destruction.
    const QString path = root.file("Config/Manual.ini");
    {
        EncryptIniFile ini(path, false);
        ini.writeString("A", "b", "c");
        QTest::qWait(2 * EncryptIniFile::kSaveDelayMs);
        EXPECT_FALSE(QFile::exists(path));
    }
    // The block above has ended, so the destructor has written the change.
    ASSERT_TRUE(QFile::exists(path));
    EncryptIniFile back(path, false);
    EXPECT_EQ(back.readString("A", "B"), "c");

    // A change that restores the loaded text writes nothing.
    const QByteArray before = root.read("Config/Manual.ini");
    {
        EncryptIniFile ini(path, false);
        // Two real changes that cancel out: what counts at destruction is the text compared with
        // the loaded one, not how many writes were made.
        ini.writeString("A", "b", "x");
        ini.writeString("A", "b", "c");
    }
    EXPECT_EQ(root.read("Config/Manual.ini"), before);
}

TEST(EncryptIniFile, DamagedFileIsNotOverwrittenByTheNextSave) {
    TempDataRoot root;
    QByteArray damaged = *encryptStream(QByteArray("[Login]\r\nUser=admin\r\n"));
    // The second byte from the end lies in the zlib checksum, so the content would inflate but its
    // check fails. The byte map is one to one, so a changed byte stays changed after decoding.
    damaged[damaged.size() - 2] = static_cast<char>(damaged[damaged.size() - 2] ^ 0x10);
    root.write("Config/Config.ini", damaged);
    {
        EncryptIniFile ini(root.file("Config/Config.ini"), true);
        EXPECT_TRUE(ini.sections().isEmpty());
        EXPECT_EQ(ini.readString("Login", "User", "none"), "none");
        // Stored when the block ends. The damaged file has been moved away by then, so the new
        // content goes into a fresh file at the old path.
        ini.writeString("Login", "User", "new");
    }
    const QStringList aside = damagedCopies(root, "Config");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(root.read("Config/" + aside.first()), damaged);
    EncryptIniFile fresh(root.file("Config/Config.ini"), false);
    EXPECT_EQ(fresh.readString("Login", "User"), "new");
}

TEST(EncryptIniFile, StreamsWithoutAFile) {
    // No file path is given, so the content moves through saveToStream and loadFromStream alone.
    EncryptIniFile ini(QString(), true);
    ini.writeString("S", "k", QStringLiteral("值"));
    const auto container = ini.saveToStream();
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->startsWith(kMagic));

    EncryptIniFile other(QString(), false);
    other.writeString("Old", "x", "1");
    // Four bytes less remove the checksum. The failed load must leave the old content in place, so
    // decoding has to succeed before anything is replaced.
    EXPECT_FALSE(other.loadFromStream(container->left(container->size() - 4)));
    EXPECT_EQ(other.readString("Old", "x"), "1");
    ASSERT_TRUE(other.loadFromStream(*container));
    EXPECT_EQ(other.readString("S", "k"), QStringLiteral("值"));
    // A load replaces the content and does not merge into it.
    EXPECT_FALSE(other.sectionExists("Old"));
    // Plain INI text is accepted here as well as a container.
    ASSERT_TRUE(other.loadFromStream(QByteArray("[P]\r\nq=2\r\n")));
    EXPECT_EQ(other.readInteger("P", "q", 0), 2);

    // An empty INI is the magic and the zlib stream of nothing.
    EncryptIniFile empty(QString(), false);
    const auto emptyContainer = empty.saveToStream();
    ASSERT_TRUE(emptyContainer);
    EXPECT_EQ(*emptyContainer, *encryptStream(QByteArray()));
}

TEST(EncryptIniFile, FailedWriteKeepsTheContent) {
    TempDataRoot root;
    // A plain file stands where the folder would have to be, so the write cannot succeed, whatever
    // rights the user running the test has.
    root.write("blocker", "a file where a folder should be");
    EncryptIniFile ini(root.file("blocker/Setting.ini"), true);
    QSignalSpy spy(&ini, &EncryptIniFile::fileUpdated);
    ini.writeString("S", "k", "v");
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_EQ(ini.readString("S", "k"), "v");
    ini.setAutoSave(false);
}

// Settings files hold device passwords and codec accounts: whatever the umask, a new file is
// its owner's alone, and an older file readable by everyone is narrowed by the next save.
TEST(EncryptIniFile, StoredFilesAreReadableByTheirOwnerOnly) {
    TempDataRoot root;
    constexpr int ownerOnly = 0600;
    const QString fresh = root.file("Config/Config.ini");
    {
        EncryptIniFile ini(fresh, false);
        ini.writeString(QStringLiteral("EncDec"), QStringLiteral("Password"), QStringLiteral("pw"));
    }
    ASSERT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(test::fileMode(fresh), ownerOnly);

    root.write("Config/Setting.ini", "[Matrix]\r\nPass=pw\r\n");
    const QString older = root.file("Config/Setting.ini");
    // Owner read and write plus read for group and others is 0644. The check below makes sure it
    // took effect; otherwise the narrowing to 0600 would prove nothing.
    ASSERT_TRUE(QFile::setPermissions(older, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(test::fileMode(older), 0644);
    {
        EncryptIniFile ini(older, false);
        ini.writeString(QStringLiteral("Matrix"), QStringLiteral("Pass"), QStringLiteral("new"));
    }
    EXPECT_EQ(test::fileMode(older), ownerOnly);
    // The direct stream function has to set the same mode as a save through EncryptIniFile.
    ASSERT_TRUE(encryptStreamToFile(QByteArray("[S]"), root.file("Config/Other.ini")));
    EXPECT_EQ(test::fileMode(root.file("Config/Other.ini")), ownerOnly);
}

// A settings file far beyond any real one (a planted or damaged 300 MB "Config2.ini") is not
// read: it is moved aside whole, the operator is told, and the next save starts a new file
// instead of writing the garbage back.
TEST(SettingsFiles, FilesFarTooLargeAreRefusedKeptAsideAndReported) {
    TempDataRoot root;
    refusedFileNotices().takePending();
    const qint64 hugeSize = qint64{300} * 1024 * 1024;
    ASSERT_TRUE(QDir().mkpath(root.file("Config")));
    // Creates a file that starts as valid settings and is then stretched to the huge size, so a
    // reader that took just its beginning would find a section and give itself away. Returns the
    // path.
    auto plant = [&](const char* name) {
        QFile huge(root.file(QStringLiteral("Config/") + QLatin1String(name)));
        EXPECT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("[Option]\r\nDelay=500\r\n");
        EXPECT_TRUE(huge.resize(hugeSize));  // sparse: no disk space, no time
        return huge.fileName();
    };
    struct Case {
        const char* name;
        // Each function loads the file at the path, changes one value and stores it, so both INI
        // classes go through the same checks.
        std::function<bool(const QString&)> loadAndSave;  // true when it read something
    };
    const Case cases[] = {
        {"Config2.ini",
         [](const QString& path) {
             IniFile ini;
             const bool read = ini.load(path);
             ini.writeString(QStringLiteral("Option"), QStringLiteral("ScrLine"),
                             QStringLiteral("2"));
             // IniFile is saved by an explicit call; the EncryptIniFile in the next case stores
             // its change when it is destroyed on return.
             EXPECT_TRUE(ini.save(path));
             return read;
         }},
        {"Config.ini",
         [](const QString& path) {
             EncryptIniFile ini(path, false);
             const bool read = !ini.sections().isEmpty();
             ini.writeString(QStringLiteral("Login"), QStringLiteral("LastUser"),
                             QStringLiteral("Admin"));
             return read;
         }},
    };
    QElapsedTimer took;
    took.start();
    for (const Case& c : cases) {
        const QString path = plant(c.name);
        EXPECT_FALSE(c.loadAndSave(path)) << c.name;
        // The new file holds only what was written after.
        EXPECT_LT(QFileInfo(path).size(), 1024) << c.name;
    }
    // A generous bound that still catches code which reads or copies the 300 MB.
    EXPECT_LT(took.elapsed(), 5000);
    const QStringList aside = damagedCopies(root, "Config");
    ASSERT_EQ(aside.size(), 2);
    // The copies keep their full length of 314,572,800 bytes, so nothing was cut when they were
    // moved.
    for (const QString& name : aside)
        EXPECT_EQ(QFileInfo(root.file("Config/" + name)).size(), hugeSize) << name.toStdString();

    const QList<RefusedFile> notices = refusedFileNotices().takePending();
    ASSERT_EQ(notices.size(), 2);
    // Notices come in the order of the refusals, so Config2.ini, the first case, is at index 0.
    EXPECT_EQ(notices[0].path, root.file("Config/Config2.ini"));
    // Rebuilding the path from the bare name shows that keptAs is a full path inside the same
    // folder.
    EXPECT_EQ(root.file("Config/" + QFileInfo(notices[0].keptAs).fileName()), notices[0].keptAs);
    const QString text = refusedFilesText(notices);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(notices[1].path))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("8 MB"))) << text.toStdString();
    EXPECT_TRUE(resourceTexts().isRegistered(QStringLiteral("SSettingsFileRefused")));
}

// A small scrambled file whose content inflates beyond any settings file is refused the same
// way; one just within the limit still loads.
TEST(SettingsFiles, ScrambledContentBeyondTheLimitIsRefused) {
    TempDataRoot root;
    refusedFileNotices().takePending();
    const QByteArray line = "[S]\r\nk=v\r\n";
    QByteArray big = line;
    // Fills up to exactly one byte over the limit: the line has 10 bytes, so kMaxSettingsFileBytes
    // - 9 semicolons follow.
    big.append(QByteArray(kMaxSettingsFileBytes + 1 - big.size(), ';'));
    // The long run compresses well, so the file on disk is small and the size of its content has
    // to be what gets it refused.
    root.write("Config/Bomb.ini", *encryptStream(big));
    EncryptIniFile bomb(root.file("Config/Bomb.ini"), false);
    EXPECT_TRUE(bomb.sections().isEmpty());
    EXPECT_FALSE(QFile::exists(root.file("Config/Bomb.ini")));
    EXPECT_EQ(refusedFileNotices().takePending().size(), 1);

    // One byte less lands exactly on the limit, which is therefore still allowed.
    big.chop(1);
    root.write("Config/Fits.ini", *encryptStream(big));
    EncryptIniFile fits(root.file("Config/Fits.ini"), false);
    EXPECT_EQ(fits.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_FALSE(refusedFileNotices().hasPending());
}
