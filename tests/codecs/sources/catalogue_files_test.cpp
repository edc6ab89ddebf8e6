// The stored forms of the decoder source catalogue: golden bytes built here from the record
// layouts, round trips, damaged files, and the member-list files of the group tree.

#include "codecs/sources/catalogue_files.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/unread_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/text/gbk_codec.h"
#include "testsupport/descriptor_limit.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cerrno>
#include <functional>
#include <optional>
#include <tuple>

namespace vx::codecs {
namespace {

void put(QByteArray& b, int offset, const QByteArray& text) {
    b.replace(offset, text.size(), text);
}

void putInt(QByteArray& b, int offset, qint32 v) {
    qToLittleEndian<qint32>(v, b.data() + offset);
}

// One record laid out by hand.
QByteArray sourceRecord(const QByteArray& id, int type, const QByteArray& ip, int port,
                        const QByteArray& name, const QByteArray& profile, int channel) {
    QByteArray r(532, '\0');
    put(r, 0, id);
    putInt(r, 44, type);
    put(r, 48, ip);
    putInt(r, 180, port);
    putInt(r, 184, 1);
    put(r, 188, "user");
    put(r, 222, "pass");
    put(r, 256, name);
    put(r, 385, profile);
    putInt(r, 428, 2);
    putInt(r, 432, channel);
    putInt(r, 436, 3);
    putInt(r, 440, 8000);
    put(r, 444, "34020000001320000001");
    put(r, 477, "12345678");
    put(r, 510, "10.0.0.254");
    putInt(r, 528, 5060);
    return r;
}

QByteArray sourceFile(int count, const QList<QByteArray>& records) {
    QByteArray f(16, '\0');
    putInt(f, 0, count);
    for (const QByteArray& r : records)
        f += r;
    return f;
}

class CatalogueFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        DecSrcFactory hik;
        hik.id = QStringLiteral("HIK");
        hik.type = 4;
        factories.add(hik);
    }
    QString folder() const { return dir.path(); }
    QStringList datFiles() const {
        return QDir(folder()).entryList({QStringLiteral("{*}.dat")}, QDir::Files);
    }

    QTemporaryDir dir;
    DecSrcFactoryMgr factories;
};

TEST_F(CatalogueFiles, SourceRecordsMatchTheirLayout) {
    const QByteArray r1 = sourceRecord("{A}", 1, "10.0.0.1", 554, "Gate", "HIK", 7);
    const QByteArray r2 = sourceRecord("{B}", 5, "rtsp://x/y", 0, QByteArray(), QByteArray(), 0);
    DecSourceList list;
    const LoadReport rep = decodeSourceFile(sourceFile(2, {r1, r2}), list, &factories);
    ASSERT_TRUE(rep.loaded);
    EXPECT_TRUE(rep.problems.isEmpty());
    ASSERT_EQ(list.count(), 2);
    const DecSource& a = *list.at(0);
    EXPECT_EQ(a.idStr(), QStringLiteral("{A}"));
    EXPECT_EQ(a.ip, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(a.port, 554);
    EXPECT_EQ(a.protocol, 1);
    EXPECT_EQ(a.userName, QStringLiteral("user"));
    EXPECT_EQ(a.password, QStringLiteral("pass"));
    EXPECT_EQ(a.dispName(), QStringLiteral("Gate"));
    ASSERT_NE(a.factory, nullptr);
    EXPECT_EQ(a.factory->id, QStringLiteral("HIK"));
    EXPECT_EQ(a.quality, 2);
    EXPECT_EQ(a.channel, 7);
    EXPECT_EQ(a.subChannel, 3);
    EXPECT_EQ(a.sdkPort, 8000);
    EXPECT_EQ(a.localId, QStringLiteral("34020000001320000001"));
    EXPECT_EQ(a.localPwd, QStringLiteral("12345678"));
    EXPECT_EQ(a.server28181Ip, QStringLiteral("10.0.0.254"));
    EXPECT_EQ(a.server28181Port, 5060);
    EXPECT_EQ(list.at(1)->factory, nullptr);
    EXPECT_EQ(list.at(1)->dispName(), QStringLiteral("rtsp://x/y"));
    // Written back, the records are the same bytes (after the save time of the header).
    EXPECT_EQ(encodeSourceFile(list, 0).mid(16), r1 + r2);
}

TEST_F(CatalogueFiles, DamagedSourceFilesLoadNothing) {
    const QByteArray r = sourceRecord("{A}", 1, "10.0.0.1", 0, "n", "", 1);
    const struct {
        const char* name;
        QByteArray file;
        bool loaded;
        bool damaged;
    } cases[] = {
        {"whole", sourceFile(3, {r, r, r}), true, false},
        {"no records", sourceFile(0, {}), true, false},
        {"count larger than the records", sourceFile(4, {r, r, r}), false, true},
        {"last record cut short", sourceFile(3, {r, r, r.left(100)}), false, true},
        {"bytes after the last record", sourceFile(1, {r, r}), false, true},
        {"huge count", sourceFile(0x7FFFFFFF, {r}), false, true},
        {"negative count", sourceFile(-1, {r}), false, true},
        {"header cut short", QByteArray(10, '\0'), false, true},
        {"empty", QByteArray(), false, false},
    };
    for (const auto& c : cases) {
        DecSourceList list;
        for (int i = 0; i < 9; ++i)
            list.add(std::make_unique<DecSource>());
        const LoadReport rep = decodeSourceFile(c.file, list, nullptr);
        EXPECT_EQ(rep.loaded, c.loaded) << c.name;
        EXPECT_EQ(isDamagedSourceFile(c.file), c.damaged) << c.name;
        EXPECT_EQ(!rep.problems.isEmpty(), c.damaged) << c.name;
        if (!c.loaded) {
            EXPECT_EQ(list.count(), 9) << c.name;  // the list as it was
        }
    }
}

TEST_F(CatalogueFiles, DamagedSourceFileIsKeptAsideWithItsGroupsAndNamed) {
    // The stored files: sources whose count exceeds their records, and a group file whose
    // member list names them.
    const QByteArray r = sourceRecord("{A}", 1, "10.0.0.1", 0, "Gate", "", 1);
    const QByteArray stored = sourceFile(2, {r});
    const QString source = QDir(folder()).filePath("DecoderSource.dat");
    const QString groups = QDir(folder()).filePath("DecoderSrcGroup.dat");
    const QString members = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(source, stored);
    write(groups, encodeGroupRecord({"LocalNode", 0, "Root", "", members}));
    write(QDir(folder()).filePath(members + ".dat"), "{A}\r\n");

    DecSourceMgr mgr;
    mgr.factories = &factories;
    EncryptIniFile ini(QString(), false);
    const LoadReport rep = loadFromLegacyFiles(mgr, ini, "DEC", folder());
    EXPECT_FALSE(rep.loaded);
    EXPECT_EQ(mgr.localSources.count(), 0);
    EXPECT_TRUE(mgr.localNode.sources.empty());
    EXPECT_EQ(rep.damagedFile, source);
    ASSERT_FALSE(rep.keptAs.isEmpty());
    const QString text = damagedSourceFileText(rep);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(source))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(rep.keptAs))) << text.toStdString();

    // The next save writes new files and leaves the damaged ones, and the member list their
    // group file names, as they were.
    ASSERT_TRUE(saveToLegacyFiles(mgr, ini, "DEC", folder()));
    QFile kept(rep.keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), stored);
    const QStringList keptGroups =
        QDir(folder()).entryList({QStringLiteral("DecoderSrcGroup.dat.damaged-*")}, QDir::Files);
    EXPECT_EQ(keptGroups.size(), 1);
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(members + ".dat")));
    EXPECT_EQ(QFileInfo(source).size(), 16);
}

TEST_F(CatalogueFiles, SaveKeepsADamagedFileInItsPlaceAside) {
    // Damaged after the load: the save still keeps it.
    const QString source = QDir(folder()).filePath("DecoderSource.dat");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray stored = sourceFile(5, {sourceRecord("{A}", 1, "h", 0, "", "", 1)});
    f.write(stored);
    f.close();
    DecSourceList list;
    list.add(std::make_unique<DecSource>());
    ASSERT_TRUE(saveSourceFile(folder(), list));
    const QStringList kept =
        QDir(folder()).entryList({QStringLiteral("DecoderSource.dat.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile back(QDir(folder()).filePath(kept.first()));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), stored);
    // A whole file is replaced without a copy.
    ASSERT_TRUE(saveSourceFile(folder(), list));
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files).size(), 1);
}

TEST_F(CatalogueFiles, AnUnreadableSourceFileIsNeitherDamagedNorReplaced) {
    // A whole catalogue that the console cannot read for a while: a folder in the file's
    // place, or no descriptor left to open it with (a load at start, a save after a rename).
    const QByteArray whole = sourceFile(2, {sourceRecord("{A}", 1, "10.0.0.1", 0, "Gate", "", 1),
                                            sourceRecord("{B}", 1, "10.0.0.2", 0, "Yard", "", 2)});
    const QString source = QDir(folder()).filePath("DecoderSource.dat");
    const struct {
        const char* name;
        bool folderInItsPlace;
    } cases[] = {{"a folder in its place", true}, {"no descriptor left", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(source).removeRecursively();
        QFile::remove(source);
        if (c.folderInItsPlace) {
            ASSERT_TRUE(QDir().mkpath(QDir(source).filePath("inner")));
        } else {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(whole);
        }
        DecSourceList list;
        list.add(std::make_unique<DecSource>(QStringLiteral("{C}")));
        LoadReport rep;
        bool saved = true;
        {
            std::optional<vx::test::NoFreeDescriptors> none;
            if (!c.folderInItsPlace) {
                none.emplace();
                ASSERT_TRUE(none->active());
            }
            rep = loadSourceFile(folder(), list, nullptr);
            saved = saveSourceFile(folder(), list);
        }
        EXPECT_FALSE(rep.loaded);
        EXPECT_EQ(list.count(), 1);  // the list as it was
        EXPECT_EQ(rep.unreadableFile, source);
        EXPECT_TRUE(rep.damagedFile.isEmpty());
        EXPECT_TRUE(rep.keptAs.isEmpty());
        EXPECT_TRUE(damagedSourceFileText(rep).contains(QDir::toNativeSeparators(source)));
        EXPECT_FALSE(saved);
        // Nothing moved, nothing kept aside, the file as it was.
        EXPECT_TRUE(
            QDir(folder()).entryList({QStringLiteral("*.damaged-*")}, QDir::AllEntries).isEmpty());
        if (c.folderInItsPlace) {
            EXPECT_TRUE(QFileInfo(QDir(source).filePath("inner")).isDir());
        } else {
            QFile back(source);
            ASSERT_TRUE(back.open(QIODevice::ReadOnly));
            EXPECT_EQ(back.readAll(), whole);
        }
    }
}

TEST_F(CatalogueFiles, ASourceFileUnreadableAtLoadIsNotReplacedOnceItCanBeRead) {
    // Unreadable when the console starts, readable when the operator saves: the save must
    // not put the (empty) list in memory in place of the operator's sources. A reload that
    // reads the file lets saves work again.
    const QByteArray whole = sourceFile(2, {sourceRecord("{A}", 1, "10.0.0.1", 0, "Gate", "", 1),
                                            sourceRecord("{B}", 1, "10.0.0.2", 0, "Yard", "", 2)});
    const QString source = QDir(folder()).filePath("DecoderSource.dat");
    const struct {
        const char* name;
        UnreadReason why;
        std::function<void()> spoil;
        std::function<void()> mend;
    } cases[] = {
        {"a folder in its place", UnreadReason::NotAFile,
         [&] {
             QFile::remove(source);
             QDir().mkpath(QDir(source).filePath("inner"));
         },
         [&] {
             QDir(source).removeRecursively();
             QFile f(source);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(whole);
         }},
        {"no rights to open it", UnreadReason::NoRights,
         [&] { injectReadFailureForTests(source, EACCES); },
         [&] { injectReadFailureForTests(source, 0); }},
        {"a read error", UnreadReason::ReadError, [&] { injectReadFailureForTests(source, EIO); },
         [&] { injectReadFailureForTests(source, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearUnreadFilesForTests();
        refusedFileNotices().takeNotes();
        QDir(source).removeRecursively();
        {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(whole);
        }
        c.spoil();
        DecSourceList list;
        const LoadReport rep = loadSourceFile(folder(), list, nullptr);
        EXPECT_EQ(rep.unreadableFile, source);
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{unreadFileText(source, c.why)});
        c.mend();
        list.add(std::make_unique<DecSource>(QStringLiteral("{C}")));
        EXPECT_FALSE(saveSourceFile(folder(), list));
        QFile back(source);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), whole);
        back.close();
        const QStringList told = refusedFileNotices().takeNotes();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(source)));
        EXPECT_TRUE(told.first().contains(unreadReasonText(c.why)));
        EXPECT_TRUE(
            QDir(folder()).entryList({QStringLiteral("*.damaged-*")}, QDir::AllEntries).isEmpty());
        // A reload reads it; the save after it writes.
        DecSourceList reloaded;
        ASSERT_TRUE(loadSourceFile(folder(), reloaded, nullptr).loaded);
        ASSERT_EQ(reloaded.count(), 2);
        reloaded.add(std::make_unique<DecSource>(QStringLiteral("{C}")));
        EXPECT_TRUE(saveSourceFile(folder(), reloaded));
        DecSourceList after;
        ASSERT_TRUE(loadSourceFile(folder(), after, nullptr).loaded);
        EXPECT_EQ(after.count(), 3);
    }
    clearUnreadFilesForTests();
}

// Every text field of the two record kinds: offset and size.
struct TextField {
    const char* name;
    int offset;
    int size;
};
constexpr TextField kSourceTextFields[] = {
    {"IDStr", 0, 41},      {"IP", 48, 129},        {"UserName", 188, 34},
    {"Password", 222, 34}, {"DispName", 256, 129}, {"profile Id", 385, 41},
    {"LocalID", 444, 33},  {"LocalPwd", 477, 33},  {"Server28181IP", 510, 17},
};
constexpr TextField kGroupTextFields[] = {
    {"path", 0, 129}, {"Name", 136, 38}, {"Title", 174, 129}, {"list id", 303, 41}};

// Fills a field to its last byte with letters, without a terminator.
void fillField(QByteArray& rec, const TextField& f) {
    for (int i = 0; i < f.size; ++i)
        rec[f.offset + i] = char('A' + (i + f.offset) % 26);
}

TEST_F(CatalogueFiles, TextFieldsFilledToTheirLastByteReadAsTheyAreWrittenBack) {
    QByteArray rec = sourceRecord("", 1, "", 0, "", "", 1);
    for (const TextField& f : kSourceTextFields)
        fillField(rec, f);
    // The profile the record names, as a save writes its identifier.
    DecSrcFactory profile;
    profile.id = QString::fromLatin1(rec.mid(385, 40));
    factories.add(profile);

    DecSourceList first;
    ASSERT_TRUE(decodeSourceFile(sourceFile(1, {rec}), first, &factories).loaded);
    const QByteArray saved = encodeSourceFile(first, 0);
    DecSourceList second;
    ASSERT_TRUE(decodeSourceFile(saved, second, &factories).loaded);
    EXPECT_EQ(sourceFields(*second.at(0)), sourceFields(*first.at(0)));
    EXPECT_EQ(encodeSourceFile(second, 0), saved);
    for (const TextField& f : kSourceTextFields) {
        // The text is the field less its last byte, the room of the terminator.
        EXPECT_EQ(saved.mid(16 + f.offset, f.size), rec.mid(f.offset, f.size - 1) + '\0') << f.name;
    }
    EXPECT_EQ(first.at(0)->idStr(), QString::fromLatin1(rec.left(40)));
    ASSERT_NE(first.at(0)->factory, nullptr);

    QByteArray group = encodeGroupRecord({});
    for (const TextField& f : kGroupTextFields)
        fillField(group, f);
    const GroupRecord g = decodeGroupRecord(group);
    const QByteArray groupSaved = encodeGroupRecord(g);
    const GroupRecord back = decodeGroupRecord(groupSaved);
    EXPECT_EQ(std::tie(back.path, back.name, back.title, back.listId),
              std::tie(g.path, g.name, g.title, g.listId));
    for (const TextField& f : kGroupTextFields)
        EXPECT_EQ(groupSaved.mid(f.offset, f.size), group.mid(f.offset, f.size - 1) + '\0')
            << f.name;
}

TEST_F(CatalogueFiles, LongTextsAreCutToTheirFieldsAtWholeCharacters) {
    DecSourceList list;
    DecSource* s = list.add(std::make_unique<DecSource>());
    s->setDispName(QString(200, u'n'));
    s->userName = QString(40, u'u');
    s->password = QString(20, u'密');  // two bytes each: 16 fit in 33
    const QByteArray rec = encodeSourceFile(list, 0).mid(16);
    EXPECT_EQ(rec.mid(256, 129), QByteArray(128, 'n') + '\0');
    EXPECT_EQ(rec.mid(188, 34), QByteArray(33, 'u') + '\0');
    DecSourceList back;
    decodeSourceFile(encodeSourceFile(list, 0), back, nullptr);
    EXPECT_EQ(back.at(0)->password, QString(16, u'密'));
}

TEST_F(CatalogueFiles, SavedSourceFileIsForItsOwnerOnlyAndRoundTrips) {
    DecSourceList list;
    DecSource* s = list.add(std::make_unique<DecSource>());
    s->ip = QStringLiteral("10.9.8.7");
    s->password = QStringLiteral("camera");
    s->factory = factories.findById("hik");
    ASSERT_TRUE(saveSourceFile(folder(), list));
    const QString path = QDir(folder()).filePath("DecoderSource.dat");
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QFileInfo(path).size(), 16 + 532);
    DecSourceList back;
    EXPECT_TRUE(loadSourceFile(folder(), back, &factories).loaded);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.at(0)->idStr(), s->idStr());
    EXPECT_EQ(back.at(0)->factory, factories.findById("HIK"));
    EXPECT_FALSE(saveSourceFile(QDir(folder()).filePath("DecoderSource.dat/x"), list));
}

// A save writes only what the next load reads: a list at the limit round-trips whole, one
// past it is not saved and the file before it stays.
TEST_F(CatalogueFiles, SourceFileRoundTripsAtItsLimitAndRefusesPastIt) {
    DecSourceList list;
    for (int i = 0; i < kMaxLocalSources; ++i)
        list.add(std::make_unique<DecSource>())->ip =
            QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
    ASSERT_TRUE(saveSourceFile(folder(), list));
    const QString path = QDir(folder()).filePath("DecoderSource.dat");
    const QByteArray atLimit = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    DecSourceList back;
    const LoadReport loaded = loadSourceFile(folder(), back, &factories);
    EXPECT_TRUE(loaded.loaded);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join(u';').toStdString();
    ASSERT_EQ(back.count(), kMaxLocalSources);
    EXPECT_EQ(back.at(kMaxLocalSources - 1)->ip, QStringLiteral("10.1.255.255"));

    list.add(std::make_unique<DecSource>());
    EXPECT_FALSE(saveSourceFile(folder(), list));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), atLimit);
}

TEST_F(CatalogueFiles, GroupTreeIsStoredInPreOrderWithOneMemberListPerGroup) {
    DecSourceList list;
    DecSource* a = list.add(std::make_unique<DecSource>());
    DecSource* b = list.add(std::make_unique<DecSource>());
    DecSourceNode root;
    root.name = QStringLiteral("全部");
    DecSourceNode* g0 = root.addChild();
    g0->name = QStringLiteral("East");
    g0->sources = {b, a};
    DecSourceNode* g00 = g0->addChild();
    g00->title = QStringLiteral("Door");
    g00->sources = {a};
    root.addChild()->name = QStringLiteral("West");
    ASSERT_TRUE(saveGroupFile(folder(), root));

    QFile f(QDir(folder()).filePath("DecoderSrcGroup.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    ASSERT_EQ(data.size(), 4 * 344);
    QStringList paths;
    QStringList first;
    for (int i = 0; i < 4; ++i) {
        const GroupRecord g = decodeGroupRecord(QByteArrayView(data).sliced(i * 344, 344));
        paths << g.path;
        EXPECT_TRUE(isMemberListId(g.listId));
        first << g.listId;
    }
    EXPECT_EQ(paths, QStringList({"LocalNode", "LocalNode.0", "LocalNode.0.0", "LocalNode.1"}));
    EXPECT_EQ(decodeGroupRecord(data.left(344)).childCount, 2);
    EXPECT_EQ(data.mid(136, 5), gbk::encode(QStringLiteral("全部")) + QByteArray(1, 0));
    EXPECT_EQ(datFiles().size(), 4);
    QFile members(QDir(folder()).filePath(decodeGroupRecord(data.mid(344, 344)).listId + ".dat"));
    ASSERT_TRUE(members.open(QIODevice::ReadOnly));
    EXPECT_EQ(members.readAll(), (b->idStr() + "\r\n" + a->idStr() + "\r\n").toLatin1());

    // Saving again replaces the four member lists with four new ones.
    ASSERT_TRUE(saveGroupFile(folder(), root));
    EXPECT_EQ(datFiles().size(), 4);
    for (const QString& id : first)
        EXPECT_FALSE(datFiles().contains(id + ".dat"));

    DecSourceNode back;
    loadGroupFile(folder(), back, list);
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.name, QStringLiteral("全部"));
    EXPECT_EQ(back.nodes[0]->sources, (std::vector<DecSource*>{b, a}));
    EXPECT_EQ(back.nodes[0]->nodes[0]->title, QStringLiteral("Door"));
    EXPECT_EQ(back.nodes[1]->name, QStringLiteral("West"));
}

TEST_F(CatalogueFiles, MemberListsAreOnlyEverNamedByIdentifiers) {
    QFile victim(QDir(folder()).filePath("Config.dat"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    GroupRecord r{QStringLiteral("LocalNode"), 0, QStringLiteral("n"), QString(),
                  QStringLiteral("Config")};
    QFile g(QDir(folder()).filePath("DecoderSrcGroup.dat"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(encodeGroupRecord(r));
    g.close();
    DecSourceList list;
    DecSourceNode root;
    const LoadReport rep = loadGroupFile(folder(), root, list);
    EXPECT_FALSE(rep.problems.isEmpty());
    ASSERT_TRUE(saveGroupFile(folder(), root));
    EXPECT_TRUE(victim.exists());
    for (const char* bad : {"Config", "../{00000000-0000-0000-0000-000000000000}", "{x}", ""})
        EXPECT_FALSE(isMemberListId(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(isMemberListId("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
}

TEST_F(CatalogueFiles, RootTakesEverySourceWithoutGroups) {
    DecSourceList list;
    list.add(std::make_unique<DecSource>());
    list.add(std::make_unique<DecSource>());
    DecSourceNode root;
    loadGroupFile(folder(), root, list);  // no group file
    EXPECT_EQ(root.sources.size(), 2u);
    DecSourceNode notRoot;
    loadGroupFile(folder(), notRoot, list, false);
    EXPECT_TRUE(notRoot.sources.empty());
}

TEST_F(CatalogueFiles, AGroupClaimingMillionsOfChildrenIsBounded) {
    QByteArray data = encodeGroupRecord({"LocalNode", 50000000, "r", "", ""});
    data += encodeGroupRecord({"LocalNode.0", 0, "c", "", ""});
    QFile g(QDir(folder()).filePath("DecoderSrcGroup.dat"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(data + QByteArray(100, 'x'));
    g.close();
    DecSourceList list;
    DecSourceNode root;
    const LoadReport rep = loadGroupFile(folder(), root, list);
    EXPECT_LE(root.countGroups(), 3);
    EXPECT_EQ(root.nodes[0]->name, QStringLiteral("c"));
    EXPECT_GE(rep.problems.size(), 2);
}

TEST_F(CatalogueFiles, IniRecordsTakeTheFieldsTheyHave) {
    EncryptIniFile ini(QString(), false);
    ini.writeString("S", "Count", "3");
    ini.writeString("S", "0", "{A},1,10.0.0.1,0,UDP,u,p,Name,HIK,720P");
    ini.writeString("S", "1", "{B},1,10.0.0.2,0,TCP,u,p,,,CIF,9,4");
    ini.writeString("S", "2", "{C},1,10.0.0.3,0,TCP,u,p,n");  // too short
    DecSourceList list;
    loadListFromIni(ini, "S", list, &factories, QString());
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0)->channel, 1);
    EXPECT_EQ(list.at(0)->subChannel, 0);
    EXPECT_EQ(list.at(0)->protocol, 1);
    EXPECT_EQ(list.at(0)->quality, 1);
    EXPECT_NE(list.at(0)->factory, nullptr);
    EXPECT_EQ(list.at(1)->channel, 9);
    EXPECT_EQ(list.at(1)->subChannel, 4);
    EXPECT_EQ(list.at(1)->quality, 3);
}

TEST_F(CatalogueFiles, CatalogueRoundTripsThroughIniKeys) {
    DecSourceMgr mgr;
    mgr.factories = &factories;
    mgr.serverMode = true;
    mgr.serverUrl = QStringLiteral("10.0.0.50");
    DecSource* s = mgr.localSources.add(std::make_unique<DecSource>());
    s->ip = QStringLiteral("10.1.1.1");
    s->setDispName(QStringLiteral("Gate, \"north\""));
    s->factory = factories.findById("HIK");
    s->server28181Port = 65535;
    mgr.localNode.addChild()->sources = {s};
    mgr.serverSources.add(std::make_unique<DecSource>());
    EncryptIniFile ini(QString(), false);
    saveToIni(mgr, ini, "DEC");
    EXPECT_EQ(ini.readString("DEC", "ServerSources.Count"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("DEC", "LocalNode.0.Sources"), s->idStr());
    DecSourceMgr back;
    back.factories = &factories;
    loadFromIni(back, ini, "DEC");
    EXPECT_TRUE(back.serverMode);
    EXPECT_EQ(back.serverUrl, QStringLiteral("10.0.0.50"));
    EXPECT_EQ(back.serverSources.count(), 0);  // the server list is fetched, not stored
    ASSERT_EQ(back.localSources.count(), 1);
    EXPECT_EQ(back.localSources.at(0)->dispName(), QStringLiteral("Gate, \"north\""));
    EXPECT_EQ(back.localSources.at(0)->server28181Port, 65535);
    EXPECT_EQ(sourceFields(*back.localSources.at(0)), sourceFields(*s));
    ASSERT_EQ(back.localNode.nodes.size(), 1u);
    EXPECT_EQ(back.localNode.nodes[0]->sources.size(), 1u);
}

TEST_F(CatalogueFiles, OlderExchangeFilesWithoutListPrefixLoad) {
    EncryptIniFile ini(QString(), false);
    ini.writeString("X", "Count", "1");
    ini.writeString("X", "0", "{A},1,10.0.0.1,0,TCP,,,n,,1080P");
    DecSourceMgr mgr;
    loadFromIni(mgr, ini, "X");
    EXPECT_EQ(mgr.localSources.count(), 1);
    EXPECT_EQ(mgr.localNode.sources.size(), 1u);  // root rule
    EXPECT_EQ(mgr.userName, QStringLiteral("admin"));
    EXPECT_EQ(mgr.password, QStringLiteral("qorvu"));
}

TEST_F(CatalogueFiles, LegacyFilesKeepSettingsSourcesAndGroups) {
    DecSourceMgr mgr;
    mgr.factories = &factories;
    mgr.decSrcFactory = QStringLiteral("Proxy");
    DecSource* s = mgr.localSources.add(std::make_unique<DecSource>());
    mgr.localNode.addChild()->sources = {s};
    const QString iniPath = QDir(folder()).filePath("Config.ini");
    {
        EncryptIniFile ini(iniPath, false);
        ASSERT_TRUE(saveToLegacyFiles(mgr, ini, "DEC", folder()));
    }
    EncryptIniFile ini(iniPath, false);
    DecSourceMgr back;
    back.factories = &factories;
    back.serverSources.add(std::make_unique<DecSource>());
    loadFromLegacyFiles(back, ini, "DEC", folder(), "Default");
    EXPECT_EQ(back.decSrcFactory, QStringLiteral("Proxy"));
    EXPECT_EQ(back.serverSources.count(), 0);
    ASSERT_EQ(back.localSources.count(), 1);
    ASSERT_EQ(back.localNode.nodes.size(), 1u);
    EXPECT_EQ(back.localNode.nodes[0]->sources[0], back.localSources.at(0));
}

// A load writes no line of diagnostics per source, group or member: the lines a catalogue
// of 300 sources in 30 groups writes are those of one source in one group.
TEST_F(CatalogueFiles, LoadingWritesNoLinePerSourceOrGroup) {
    static int lines = 0;
    const auto linesOfLoad = [this](int sources, int groups) {
        DecSourceMgr mgr;
        mgr.factories = &factories;
        for (int g = 0; g < groups; ++g) {
            DecSourceNode* group = mgr.localNode.addChild();
            group->name = QStringLiteral("G%1").arg(g);
            for (int i = g; i < sources; i += groups) {
                auto s = std::make_unique<DecSource>();
                s->ip = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
                group->sources.push_back(mgr.localSources.add(std::move(s)));
            }
        }
        const QString iniPath = QDir(folder()).filePath("Config.ini");
        {
            EncryptIniFile ini(iniPath, false);
            EXPECT_TRUE(saveToLegacyFiles(mgr, ini, "DEC", folder()));
        }
        EncryptIniFile ini(iniPath, false);
        DecSourceMgr back;
        back.factories = &factories;
        lines = 0;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString&) { ++lines; });
        loadFromLegacyFiles(back, ini, "DEC", folder());
        qInstallMessageHandler(previous);
        EXPECT_EQ(back.localSources.count(), sources);
        EXPECT_EQ(int(back.localNode.nodes.size()), groups);
        return lines;
    };
    EXPECT_EQ(linesOfLoad(300, 30), linesOfLoad(1, 1));
}

TEST_F(CatalogueFiles, ServersLoadedTwiceAreNotDoubled) {
    EncryptIniFile ini(QString(), false);
    ini.writeString("SRV", "StrmMediaSrvItems.Count", "2");
    ini.writeString("SRV", "StrmMediaSrvItems.Name0", "A");
    ini.writeString("SRV", "StrmMediaSrvItems.IP0", "10.0.0.1");
    ini.writeString("SRV", "StrmMediaSrvItems.Port0", "17378");
    ini.writeString("SRV", "StrmMediaSrvItems.Name1", "B");
    ini.writeString("SRV", "StrmMediaSrvItems.IP1", "10.0.0.2");
    StrmMediaSrvMgr m;
    loadServersFromIni(m, ini, "SRV", "StrmMediaSrvItems");
    loadServersFromIni(m, ini, "SRV", "StrmMediaSrvItems");
    ASSERT_EQ(m.servers.size(), 2u);
    EXPECT_EQ(m.servers[0].serverPort, 17378);
    EXPECT_EQ(m.indexOfIp("10.0.0.2"), 1);
    EXPECT_EQ(m.indexOfName("b"), 1);
    EncryptIniFile out(QString(), false);
    saveServersToIni(m, out, "SRV", "P");
    EXPECT_EQ(out.readString("SRV", "P.IP1"), QStringLiteral("10.0.0.2"));
}

TEST_F(CatalogueFiles, VendorProfilesReadTheirKeysWithDefaults) {
    const QString path = QDir(folder()).filePath("CameraFactory.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[HIK]\r\nFactory=Hikvision\r\nType=Hik\r\nProtocol=UDP\r\nPort=554\r\n"
        "UrlFmt=rtsp://%s:$Port$/ch$Channel$\r\n[PLAIN]\r\nFactory=Plain\r\n"
        "[ODD]\r\nType=Nonsense\r\n");
    f.close();
    DecSrcFactoryMgr m;
    ASSERT_TRUE(m.loadFromFile(path));
    ASSERT_EQ(m.count(), 3);
    EXPECT_EQ(m.at(0).type, 4);
    EXPECT_EQ(m.at(0).protocol, 1);
    EXPECT_EQ(m.at(0).port, 554);
    EXPECT_EQ(m.at(1).type, 1);      // no Type: RTSP
    EXPECT_EQ(m.at(1).protocol, 0);  // no Protocol: Default
    EXPECT_EQ(m.at(2).type, 0);      // unknown type
    EXPECT_EQ(m.findByName("hikvision"), &m.at(0));
    EXPECT_EQ(m.indexOfId("plain"), 1);
    EXPECT_FALSE(m.loadFromFile(QDir(folder()).filePath("missing.dat")));
}

}  // namespace
}  // namespace vx::codecs
