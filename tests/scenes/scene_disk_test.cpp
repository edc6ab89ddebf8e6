// A scene's files on a disk that refuses writes, and stored layouts that are not whole: a
// save that cannot be stored is told and leaves the files as they were; a recall without a
// controller tells a damaged layout and leaves the wall as it was.

#include "scenes/scene_fixture.h"

#include "foundation/ini/xor_ini_file.h"
#include "foundation/text/gbk_codec.h"
#include "scenes/scene_files.h"
#include "scenes/scene_store.h"
#include "testsupport/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::test {
namespace {

void writeSceneDiskBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

const std::vector<emu::Window> kSavedWall{window(1, 3, Rect(0, 0, 1920, 1080), 0),
                                          window(2, 5, Rect(960, 540, 2880, 1620), 1)};
const std::vector<emu::Window> kLaterWall{window(4, 9, Rect(0, 0, 960, 540), 0)};

class SceneDisk : public SceneEmulatorTest {
protected:
    void SetUp() override {
        SceneEmulatorTest::SetUp();
        host.ini = std::make_unique<EncryptIniFile>(deviceDataFile(), true);
    }

    void goOffline() {
        magr->setOfflineMode(true);
        magr->setDemoChosen(true);
    }

    QString deviceDataFile() const { return root.file(QStringLiteral("Device/Config.ini")); }
    QString layoutFile(int id) const { return *SceneLayoutFiles(root.path()).layoutFile(0, id); }
    QString pictureFile(int id) const {
        return root.file(QStringLiteral("Sights/0.%1.png").arg(id));
    }

    QByteArray bytesOf(const QString& path) const {
        return root.read(QDir(root.path()).relativeFilePath(path));
    }

    // The windows the scene's stored layout holds.
    std::vector<int> storedWindowIds(int id) const {
        WndMgr canvas;
        std::vector<int> ids;
        if (SceneLayoutFiles(root.path()).getSceneWindowsFromFile(0, id, canvas) !=
            SceneLayoutFiles::LayoutRead::Read)
            return {-1};
        for (int i = 0; i < canvas.getWndCount(); ++i)
            ids.push_back(canvas.getWnd(i)->wndId);
        return ids;
    }

    QString storedName(int id) const {
        const EncryptIniFile stored(deviceDataFile(), false);
        const SceneNameList names = scene::readNamesSection(stored, scene::namesSection(0));
        const SceneEntry* e = scene::findEntry(names, id);
        return e ? e->name : QString();
    }
};

// The scene list file or the layout folder refuses writes (a full disk): the save is told
// as not stored here, in a box for the operator's save, every file of the refusing folder
// stays byte for byte as it was, and the same save once space is back stores the scene.
TEST_F(SceneDisk, ASaveThatCannotBeWrittenIsToldAndTheNextSaveStoresIt) {
    const struct {
        const char* what;
        bool offline;
        const char* refusing;  // the folder below the data root that is full
        int id;
    } cases[] = {
        {"controller, scene list file", false, "Device", 3},
        {"controller, layout and picture", false, "Sights", 4},
        {"demo mode, scene list file", true, "Device", 5},
        {"demo mode, layout and picture", true, "Sights", 6},
    };
    for (const auto& c : cases) {  // the cases with a controller first
        SCOPED_TRACE(c.what);
        if (c.offline)
            goOffline();
        showOnWall(kSavedWall);
        ASSERT_TRUE(save(c.id, QStringLiteral("Before")));
        const bool listRefused = QByteArray(c.refusing) == "Device";
        const QStringList kept = listRefused ? QStringList{deviceDataFile()}
                                             : QStringList{layoutFile(c.id), pictureFile(c.id)};
        QList<QByteArray> before;
        for (const QString& file : kept)
            before << bytesOf(file);
        showOnWall(kLaterWall);
        prompts->requests.clear();

        FullDisk full(root.file(QString::fromLatin1(c.refusing)));
        EXPECT_FALSE(save(c.id, QStringLiteral("After")));
        ASSERT_EQ(prompts->texts(), QStringList{sceneNotSavedHereText(
                                        c.id, listRefused ? deviceDataFile() : layoutFile(c.id))});
        EXPECT_EQ(prompts->requests[0].kind, PromptKind::Error);
        for (qsizetype i = 0; i < kept.size(); ++i)
            EXPECT_EQ(bytesOf(kept[i]), before[i]) << kept[i].toStdString();

        full.lift();
        prompts->requests.clear();
        EXPECT_TRUE(save(c.id, QStringLiteral("After")));
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'\n').toStdString();
        EXPECT_EQ(storedName(c.id), QStringLiteral("After"));
        EXPECT_EQ(storedWindowIds(c.id), std::vector<int>{4});
    }
}

// Without a controller the layout file is the scene: a save whose layout cannot be written
// stores nothing. The list keeps what it held (a new scene is not listed, a saved one keeps
// its name and windows), in memory and in the list file the next stored save writes, and
// neither the operation log nor a plan claims the save.
TEST_F(SceneDisk, ADemoSaveWhoseLayoutCannotBeWrittenLeavesTheListAsItWas) {
    goOffline();
    showOnWall(kSavedWall);
    ASSERT_TRUE(save(4, QStringLiteral("Before")));
    const struct {
        const char* what;
        int id;
        const char* listed;  // the name the list keeps; empty: not listed
    } cases[] = {
        {"a new scene", 7, ""},
        {"a saved scene", 4, "Before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showOnWall(kLaterWall);
        host.log.clear();
        host.plans.clear();
        const size_t changes = host.listChanges.size();
        {
            FullDisk full(root.file(QStringLiteral("Sights")));
            EXPECT_FALSE(save(c.id, QStringLiteral("After"), 0, true));
        }
        const SceneEntry* listed = scene::findEntry(ops->names(0), c.id);
        EXPECT_EQ(listed ? listed->name : QString(), QString::fromLatin1(c.listed));
        EXPECT_EQ(host.listChanges.size(), changes);
        EXPECT_TRUE(host.log.isEmpty()) << host.log.join(u'\n').toStdString();
        EXPECT_TRUE(host.plans.isEmpty());

        ASSERT_TRUE(save(9, QStringLiteral("Other")));
        EXPECT_EQ(storedName(c.id), QString::fromLatin1(c.listed));
    }
    EXPECT_EQ(storedWindowIds(4), (std::vector<int>{1, 2}));
}

// A save from a remote call, a timer or a plan tells the same without a box.
TEST_F(SceneDisk, ARemoteSaveThatCannotBeWrittenIsReportedWithoutABox) {
    goOffline();
    showOnWall(kSavedWall);
    FullDisk full(root.file(QStringLiteral("Sights")));
    EXPECT_FALSE(save(9, QString(), 0, false, FailureNotice::Report));
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_TRUE(
        host.log.contains(QStringLiteral("SaveScene|") + sceneNotSavedHereText(9, layoutFile(9))));
}

// Without a controller the stored layout is the scene. One that does not read as a whole
// layout is told as damaged, and the wall stays as it was; a scene saved empty still
// recalls to an empty wall.
TEST_F(SceneDisk, ADamagedLayoutIsToldAndLeavesTheWallWhileAnEmptySceneEmptiesIt) {
    goOffline();
    showOnWall(kSavedWall);
    ASSERT_TRUE(save(5, QStringLiteral("Two windows")));
    const QByteArray whole = bytesOf(layoutFile(5));
    const IniFile wholeIni = decodeXorIni(whole);
    ASSERT_TRUE(SceneLayoutFiles::layoutDamage(wholeIni).isEmpty());
    IniFile windowsOnly = wholeIni;
    windowsOnly.eraseSection(QStringLiteral("Setting"));
    // A cut between two sections leaves a whole INI: the bytes before a section's head.
    const auto before = [&wholeIni](const char* head) {
        const QString text = wholeIni.text();
        return int(gbk::encode(text.left(text.indexOf(QLatin1String(head)))).size());
    };

    const struct {
        const char* what;
        std::function<void(const QString& file)> make;
    } cases[] = {
        {"empty file", [](const QString& f) { writeSceneDiskBytes(f, {}); }},
        {"cut in its last window",
         [&](const QString& f) { writeSceneDiskBytes(f, whole.left(whole.size() - 20)); }},
        {"cut in its Setting", [&](const QString& f) { writeSceneDiskBytes(f, whole.left(30)); }},
        {"cut between its two windows",
         [&](const QString& f) { writeSceneDiskBytes(f, whole.left(before("[1]"))); }},
        {"cut after its Setting",
         [&](const QString& f) { writeSceneDiskBytes(f, whole.left(before("[0]"))); }},
        {"not a layout", [](const QString& f) { writeSceneDiskBytes(f, QByteArray(400, '\x5a')); }},
        {"windows without Setting",
         [&](const QString& f) { writeSceneDiskBytes(f, encodeXorIni(windowsOnly)); }},
        {"a folder in its place", [](const QString& f) { QDir().mkpath(f); }},
    };
    int id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        c.make(layoutFile(id));
        showOnWall(kLaterWall);
        prompts->requests.clear();
        EXPECT_EQ(recall(id, 0, false, true), SceneRecallResult::NotStored);
        EXPECT_EQ(canvasWindows(), kLaterWall);
        EXPECT_EQ(host.busy, 0);
        EXPECT_EQ(prompts->texts(), QStringList{sceneLayoutDamagedText(id, layoutFile(id))});
    }

    host.closeAllWindows(0);
    ASSERT_TRUE(save(8, QStringLiteral("Empty")));
    showOnWall(kLaterWall);
    prompts->requests.clear();
    EXPECT_EQ(recall(8, 0, false, true), SceneRecallResult::Done);
    EXPECT_TRUE(canvasWindows().empty());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'\n').toStdString();
    EXPECT_EQ(recall(5, 0, false, true), SceneRecallResult::Done);
    EXPECT_EQ(canvasWindows(), kSavedWall);
}

}  // namespace
}  // namespace vx::test
