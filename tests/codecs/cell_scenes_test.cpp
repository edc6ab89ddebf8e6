// Decoder-card scene files: golden bytes built from the layouts, round trips, damaged and
// missing files, and saves that never leave the folder without scenes half-way.

#include "codecs/cell_scenes.h"
#include "foundation/text/fixed_text.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace vx::codecs {
namespace {

// Checks how CellScenes turns scenes into .dsf files and back, each test in its own temporary
// folder. scene() builds lists with predictable values, saveAll or the encode functions produce
// the bytes, and loads go through a fresh CellScenes, so what they find comes from disk. A scene
// file is a 1300-byte header plus 1546 bytes for each window; IPSceneDesc.dsf holds the count of
// scenes. Damaged inputs are encoded bytes that were cut or patched.
qint32 intAt(const QByteArray& b, int offset) {
    // The offset is not checked against the size, so the layout test asserts the array's length
    // before it reads from it.
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

CellScene scene(int idx, int windows, bool cycle = true) {
    CellScene s;
    s.sceneIdx = idx;
    s.sceneName = QStringLiteral("场景%1").arg(idx);
    s.delaySec = 10 + idx;
    s.cycle = cycle;
    for (int w = 0; w < windows; ++w)
        s.items.push_back({QStringLiteral("127.0.0.%1").arg(21 + w % 2), 3 + w, w ? w : 0,
                           w ? 4 : 1, QStringLiteral("{SRC-%1}").arg(w),
                           QStringLiteral("Cam %1").arg(w)});
    return s;
}

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // A failed ASSERT ends only this helper, not the calling test. An existing file is replaced,
    // and f closes on return, so the bytes are written out before a load follows.
    void write(const QString& name, const QByteArray& data) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList files() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.dsf")}, QDir::Files, QDir::Name);
    }
    QTemporaryDir dir;
};

TEST_F(SceneFiles, SceneFileMatchesItsLayout) {
    CellScene s = scene(7, 2);
    s.items[1].displayMode = 300;  // one byte: 44
    const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QByteArray b = CellScenes::encodeScene(s, at);
    ASSERT_EQ(b.size(), 1300 + 2 * 1546);
    EXPECT_EQ(intAt(b, 0), 7);
    EXPECT_EQ(intAt(b, 4), 1);
    EXPECT_EQ(intAt(b, 8), 17);
    EXPECT_EQ(b.mid(12, 8), utf16FieldBytes(QStringLiteral("场景7"), 3) + QByteArray(2, 0));
    EXPECT_EQ(intAt(b, 1036), 2);
    EXPECT_EQ(utf16FieldText(b.mid(1040, 260)), QStringLiteral("2024-05-06 07:08:09"));
    // Window records follow the header without a gap, so the second starts at 1300 + 1546 = 2846.
    // Its last text field ends at 1286 + 258 = 1544, where the display mode byte sits.
    const QByteArray w = b.mid(1300 + 1546, 1546);
    EXPECT_EQ(w[0], 4);
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w.mid(2, 2), QByteArray(2, 0));
    EXPECT_EQ(utf16FieldText(w.mid(4, 258)), QStringLiteral("127.0.0.22"));
    EXPECT_EQ(utf16FieldText(w.mid(262, 1024)), QStringLiteral("Cam 1"));
    EXPECT_EQ(utf16FieldText(w.mid(1286, 258)), QStringLiteral("{SRC-1}"));
    EXPECT_EQ(static_cast<unsigned char>(w[1544]), 44);
    EXPECT_EQ(w[1545], 0);
    const QByteArray d = CellScenes::encodeDirectory(3, at);
    ASSERT_EQ(d.size(), 268);
    EXPECT_EQ(intAt(d, 0), 3);
    EXPECT_EQ(intAt(d, 4), 20);
}

TEST_F(SceneFiles, SavedScenesLoadBack) {
    CellScenes out(dir.path());
    // Just scenes 1 and 2 count as valid: number 0 is left out although it has two windows, and
    // scene 3 because it has none.
    out.scenes = {scene(1, 3), scene(2, 1, false), scene(0, 2), scene(3, 0)};
    EXPECT_EQ(out.countValid(), 2);
    ASSERT_EQ(out.saveAll(), 1);
    EXPECT_EQ(files(), QStringList({"1.dsf", "2.dsf", "IPSceneDesc.dsf"}));
    CellScenes in(dir.path());
    ASSERT_TRUE(in.loadAll());
    ASSERT_EQ(in.scenes.size(), 2u);
    const CellScene& a = in.scenes[0];
    EXPECT_EQ(a.sceneName, QStringLiteral("场景1"));
    EXPECT_EQ(a.delaySec, 11);
    EXPECT_TRUE(a.cycle);
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[2].cardIp, QStringLiteral("127.0.0.21"));
    EXPECT_EQ(a.items[2].idStr, QStringLiteral("{SRC-2}"));
    EXPECT_EQ(a.items[2].displayMode, 4);
    EXPECT_EQ(a.cardIpList(), QStringList({"127.0.0.21", "127.0.0.22"}));
    EXPECT_FALSE(in.scenes[1].cycle);
}

TEST_F(SceneFiles, SavingScenesWithoutWindowsClearsTheFolder) {
    CellScenes out(dir.path());
    out.scenes = {scene(1, 2), scene(2, 2)};
    ASSERT_EQ(out.saveAll(), 1);
    // No listed scene has number 9, so the clearing must reach files beyond those of the scenes in
    // the list.
    write("9.dsf", "stale");
    out.scenes = {scene(1, 0), scene(2, 0)};
    EXPECT_EQ(out.saveAll(), 0);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(SceneFiles, ScenesThatAreGoneLoseTheirFilesOnlyAfterTheNewOnesAreWritten) {
    CellScenes out(dir.path());
    out.scenes = {scene(1, 1), scene(2, 1), scene(3, 1)};
    ASSERT_EQ(out.saveAll(), 1);
    // Scene 3 becomes number 2 in renumber, so 2.dsf must now hold it and 3.dsf must go. Its name
    // stays 场景3, which tells it apart from the deleted scene.
    out.deleteByIdx(2);
    out.renumber();
    ASSERT_EQ(out.saveAll(), 1);
    EXPECT_EQ(files(), QStringList({"1.dsf", "2.dsf", "IPSceneDesc.dsf"}));
    CellScenes in(dir.path());
    ASSERT_TRUE(in.loadAll());
    EXPECT_EQ(in.scenes[1].sceneName, QStringLiteral("场景3"));
}

TEST_F(SceneFiles, AMissingSceneFileIsSkipped) {
    write("IPSceneDesc.dsf", CellScenes::encodeDirectory(3, QDateTime::currentDateTime()));
    write("1.dsf", CellScenes::encodeScene(scene(1, 1), QDateTime::currentDateTime()));
    write("3.dsf", CellScenes::encodeScene(scene(3, 1), QDateTime::currentDateTime()));
    CellScenes in(dir.path());
    ASSERT_TRUE(in.loadAll());
    ASSERT_EQ(in.scenes.size(), 2u);
    EXPECT_EQ(in.scenes[1].sceneIdx, 3);
}

TEST_F(SceneFiles, DirectoriesThatCountNothingLeaveTheListAlone) {
    // Three ways to count nothing: an empty file, a stored count of zero, and one byte where the
    // count takes four. The scene already in the list must survive each.
    for (const QByteArray& directory :
         {QByteArray(), CellScenes::encodeDirectory(0, QDateTime()), QByteArray("\x01", 1)}) {
        CellScenes in(dir.path());
        in.scenes = {scene(5, 1)};
        write("IPSceneDesc.dsf", directory);
        EXPECT_FALSE(in.loadAll());
        EXPECT_EQ(in.scenes.size(), 1u);
    }
    QFile::remove(path("IPSceneDesc.dsf"));
    CellScenes none(dir.path());
    EXPECT_FALSE(none.loadAll());
}

TEST_F(SceneFiles, AHugeCountIsBoundedByTheFilesPresent) {
    write("IPSceneDesc.dsf", CellScenes::encodeDirectory(0x7FFFFFFF, QDateTime()));
    write("1.dsf", CellScenes::encodeScene(scene(1, 1), QDateTime()));
    CellScenes in(dir.path());
    ASSERT_TRUE(in.loadAll());
    EXPECT_EQ(in.scenes.size(), 1u);
}

TEST_F(SceneFiles, DamagedSceneFilesKeepWhatWasRead) {
    const QByteArray whole = CellScenes::encodeScene(scene(1, 3), QDateTime());
    QByteArray oddCycle = CellScenes::encodeScene(scene(2, 1), QDateTime());
    qToLittleEndian<qint32>(2, oddCycle.data() + 4);
    // A file that ends inside a window fails but keeps the whole windows before it: 1300 + 2 *
    // 1546 + 10 bytes give two. One that ends right after the header loads without failure and
    // without windows, though its header was written for three. A header cut at 600 bytes adds no
    // scene. A stored cycle of 2 reads as false, so being nonzero is not enough.
    const struct {
        const char* name;
        QByteArray file;
        bool result;
        std::size_t scenes;
        std::size_t windows;
        bool cycle;
    } cases[] = {
        {"whole", whole, true, 1, 3, true},
        {"last window cut short", whole.left(1300 + 2 * 1546 + 10), false, 1, 2, true},
        {"header only", whole.left(1300), true, 1, 0, true},
        {"header cut short", whole.left(600), false, 0, 0, false},
        {"stored cycle of 2", oddCycle, true, 1, 1, false},
    };
    for (const auto& c : cases) {
        write("x.dsf", c.file);
        CellScenes in(dir.path());
        EXPECT_EQ(in.loadSceneFile(path("x.dsf")), c.result) << c.name;
        ASSERT_EQ(in.scenes.size(), c.scenes) << c.name;
        if (c.scenes) {
            EXPECT_EQ(in.scenes[0].items.size(), c.windows) << c.name;
            EXPECT_EQ(in.scenes[0].cycle, c.cycle) << c.name;
        }
    }
    CellScenes in(dir.path());
    EXPECT_FALSE(in.loadSceneFile(path("absent.dsf")));
}

TEST_F(SceneFiles, LookupsActOnTheLaterSceneOfANumber) {
    CellScenes list(dir.path());
    list.scenes = {scene(4, 1), scene(4, 2), scene(1, 1)};
    ASSERT_NE(list.findByIdx(4), nullptr);
    EXPECT_EQ(list.findByIdx(4)->items.size(), 2u);
    // Lookup and delete both choose the later duplicate, so the one-window scene stays. renumber
    // then goes by position: 4, 1, 4 becomes 1, 2, 3.
    list.deleteByIdx(4);
    ASSERT_EQ(list.scenes.size(), 2u);
    EXPECT_EQ(list.findByIdx(4)->items.size(), 1u);
    list.scenes.push_back(scene(4, 3));
    list.renumber();
    EXPECT_EQ(list.scenes[0].sceneIdx, 1);
    EXPECT_EQ(list.scenes[2].sceneIdx, 3);
    CellScene s = scene(1, 3);
    // findItem takes the first match while deleteItem removes the last: the copy marked {LAST}
    // goes and {SRC-1} is still found.
    s.items.push_back(s.items[1]);
    s.items.back().idStr = QStringLiteral("{LAST}");
    EXPECT_EQ(s.findItem(4, 1)->idStr, QStringLiteral("{SRC-1}"));
    EXPECT_TRUE(s.deleteItem(4, 1));
    EXPECT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.findItem(4, 1)->idStr, QStringLiteral("{SRC-1}"));
    EXPECT_FALSE(s.deleteItem(99, 0));
}

}  // namespace
}  // namespace vx::codecs
