// The scene dialogs: id limits, the name following the id, the scene manager's rows, OK and
// delete, and the preview's two faces.

#include "scenes/scene_dialogs.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "scenes/scene_files.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTreeWidget>

namespace vx {
namespace {

// Each row gives the id file's bytes, two flags and the highest id expected. A missing file, zero,
// a negative number and plain text fall back to 64. 255 passes, even with blanks and a line end
// around it, while 300 becomes 254. Either flag alone gives 255, even where the file says 10.
TEST(SceneDialogs, HighestIdFromSceneNumberFile) {
    const struct {
        std::optional<QByteArray> file;
        bool panel;
        bool soft;
        int max;
    } cases[] = {{std::nullopt, false, false, 64},
                 {QByteArray("300"), false, false, 254},
                 {QByteArray(" 255\r\n"), false, false, 255},
                 {QByteArray("0"), false, false, 64},
                 {QByteArray("-5"), false, false, 64},
                 {QByteArray("abc"), false, false, 64},
                 {QByteArray("100"), false, false, 100},
                 {QByteArray("10"), true, false, 255},
                 {std::nullopt, false, true, 255}};
    for (const auto& c : cases) {
        // The file's text goes into the failure message, since that tells which row broke; a row
        // without a file prints as none.
        EXPECT_EQ(sceneDialogMaxId(c.file, c.panel, c.soft), c.max)
            << (c.file ? c.file->toStdString() : "none");
    }
}

TEST(SceneDialogs, LocalSaveNameFollowsTheId) {
    SceneSaveForm form;
    EXPECT_EQ(form.sceneName(), QStringLiteral("场景1"));
    form.nameEditor()->setText(QStringLiteral("Lobby"));
    EXPECT_EQ(form.sceneName(), QStringLiteral("Lobby"));
    // Changing the id replaces even a typed name: Lobby gives way to the default name built from
    // 7.
    form.idEditor()->setValue(7);
    EXPECT_EQ(form.sceneName(), QStringLiteral("场景7"));
}

TEST(SceneDialogs, ControllerDialogClampsNamesAndStoresOnOk) {
    // The dialog gets a pointer to this list: it looks names up there and writes back to it on
    // accept, so the list has to outlive both dialogs below.
    SceneNameList names{{3, QStringLiteral("Hall")}};
    SceneSaveToDeviceForm::Options o;
    o.maxId = 64;
    o.supportProject = true;
    SceneSaveToDeviceForm save(o, 3, true, &names);
    EXPECT_EQ(save.windowTitle(), QStringLiteral("场景保存"));
    EXPECT_EQ(save.sceneName(), QStringLiteral("Hall"));
    // The dialog is not shown in this test, so isVisibleTo asks whether the box would appear if
    // its parent did; isVisible would be false in either mode.
    EXPECT_TRUE(save.planBox()->isVisibleTo(&save));
    // 200 is above maxId, so the editor settles on 64. The list has no entry 64, so the name
    // becomes the default one instead of staying Hall.
    save.idEditor()->setValue(200);
    EXPECT_EQ(save.sceneId(), 64);
    EXPECT_EQ(save.sceneName(), QStringLiteral("场景64"));
    save.nameEditor()->setText(QStringLiteral("Top"));
    save.accept();
    EXPECT_EQ(scene::findEntry(names, 64)->name, QStringLiteral("Top"));
    EXPECT_TRUE(save.planFlag());

    // The same options now open the dialog for recalling: the name can't be edited and the plan
    // box is hidden, although supportProject is still true.
    o.saveMode = false;
    SceneSaveToDeviceForm read(o, 1, false, &names);
    EXPECT_EQ(read.windowTitle(), QStringLiteral("调取场景"));
    EXPECT_FALSE(read.nameEditor()->isEnabled());
    EXPECT_FALSE(read.planBox()->isVisibleTo(&read));
    read.idEditor()->setValue(3);
    EXPECT_EQ(read.sceneName(), QStringLiteral("Hall"));
    read.accept();
    // The two entries are 3 and the 64 stored by the save above. Accepting in recall mode adds
    // none.
    EXPECT_EQ(names.size(), 2u);
}

class SceneManagerTest : public ::testing::Test {
protected:
    // The three scenes differ on purpose: 2 has the system hot key off, 5 has it on along with a
    // user right, and 9 has no section at all. Models must be built after these writes to see
    // them.
    void SetUp() override {
        ini.writeBool(QStringLiteral("Scene1\\2"), QStringLiteral("SysHotKey"), false);
        ini.writeBool(QStringLiteral("Scene1\\5"), QStringLiteral("SysHotKey"), true);
        ini.writeString(QStringLiteral("Scene1\\5"), QStringLiteral("UserPower"),
                        QStringLiteral("{Super}"));
    }
    EncryptIniFile ini{QString(), false};
    SceneNameList names{
        {2, QStringLiteral("A")}, {5, QStringLiteral("B")}, {9, QStringLiteral("C")}};
};

TEST_F(SceneManagerTest, OkWritesAttributesAndOneSystemHotKeyValue) {
    SceneManagerModel model(1, names, ini);
    EXPECT_FALSE(model.sysHotKey());  // the last row read has none
    // Edits go to the model's rows first; names and the ini receive them in apply.
    model.rows()[0].name = QStringLiteral("A2");
    model.rows()[1].attrs.button = true;
    model.setSysHotKey(true);
    EXPECT_EQ(model.apply(names, ini, false, true, {}), 0);
    EXPECT_EQ(names[0].name, QStringLiteral("A2"));
    // Before apply the value was false for 2, true for 5 and absent for 9. One model-wide setting
    // therefore overwrites the value in every listed scene.
    for (int id : {2, 5, 9})
        EXPECT_TRUE(ini.readBool(scene::sceneSection(1, id), QStringLiteral("SysHotKey"), false));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Scene1\\5"), QStringLiteral("Button"), false));
    // The right was not edited, so writing the row back has to preserve the value it was loaded
    // with.
    EXPECT_EQ(ini.readString(QStringLiteral("Scene1\\5"), QStringLiteral("UserPower")),
              QStringLiteral("{Super}"));
}

TEST_F(SceneManagerTest, ControllerRefusalsKeepNamesAndScenes) {
    SceneManagerModel model(1, names, ini);
    model.rows()[0].name = QStringLiteral("New");
    // These are row positions, not scene ids: row 2 is scene 9 and row 1 is scene 5.
    model.removeRows({2, 1});
    std::vector<int> removedFiles;
    SceneManagerModel::Effects fx;
    fx.renameInController = [](int, const QString&) { return false; };
    // The controller agrees to delete 9 but refuses 5, so one apply covers both outcomes.
    fx.deleteInController = [](int id) { return id == 9; };
    fx.removeFiles = [&](int id) { removedFiles.push_back(id); };
    EXPECT_EQ(model.apply(names, ini, true, false, fx), 1);
    // Scene 2 keeps its old name because the rename was refused, and 5 stays listed although its
    // row was removed from the model. Just 9 is gone, and its files are the only ones removed.
    const SceneNameList expected{{2, QStringLiteral("A")}, {5, QStringLiteral("B")}};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(removedFiles, std::vector<int>{9});
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("Scene1\\5")));
}

TEST_F(SceneManagerTest, FormRowsEditorsAndCancelKeepsEverything) {
    SceneManagerModel model(1, names, ini);
    SceneMgrForm form(model, {QStringLiteral("wang")}, true);
    ASSERT_EQ(form.list()->topLevelItemCount(), 3);
    // Column 4 shows a readable label for the stored {Super} value, not the raw text.
    EXPECT_EQ(form.list()->topLevelItem(1)->text(4), QStringLiteral("超级用户"));
    EXPECT_EQ(form.list()->topLevelItem(0)->text(1), QStringLiteral("A"));
    form.list()->setCurrentItem(form.list()->topLevelItem(2));
    // The editors act on the current row, so the selection must come first. Each change reaches
    // the model and the list at once, before OK.
    form.rightsBox()->setCurrentIndex(form.rightsBox()->findText(QStringLiteral("wang")));
    form.buttonBox()->setChecked(true);
    EXPECT_EQ(model.rows()[2].attrs.userPower, QStringLiteral("wang"));
    EXPECT_EQ(form.list()->topLevelItem(2)->text(2), QStringLiteral("是"));
    // Selecting another row reloads the editors. The button box was just checked for scene 9 and
    // must not carry over to scene 2.
    form.list()->setCurrentItem(form.list()->topLevelItem(0));
    EXPECT_EQ(form.nameEditor()->text(), QStringLiteral("A"));
    EXPECT_FALSE(form.buttonBox()->isChecked());
    form.reject();
    EXPECT_EQ(names.size(), 3u);  // nothing applied without OK
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Scene1\\9"), QStringLiteral("UserPower")));

    // With the last argument false the rights column is dropped, leaving four, and its editor is
    // hidden.
    SceneManagerModel plain(1, names, ini);
    SceneMgrForm noRights(plain, {}, false);
    EXPECT_EQ(noRights.list()->columnCount(), 4);
    EXPECT_FALSE(noRights.rightsBox()->isVisibleTo(&noRights));
}

// Backspace in the hot key field empties the scene's hot key instead of becoming it.
TEST_F(SceneManagerTest, BackspaceEmptiesTheHotKeyField) {
    // The hot key has to be in the ini before the model is built, because the model loads its rows
    // then.
    ini.writeString(QStringLiteral("Scene1\\5"), QStringLiteral("HotKey"), QStringLiteral("Ctrl+F5"));
    SceneManagerModel model(1, names, ini);
    SceneMgrForm form(model, {}, false);
    form.show();
    form.list()->setCurrentItem(form.list()->topLevelItem(1));
    ASSERT_EQ(model.rows()[1].attrs.hotKey, QStringLiteral("Ctrl+F5"));
    form.hotKeyEditor()->setFocus();
    bool finished = false;
    // QKeySequenceEdit reports the end of editing after a short delay, not on the key press
    // itself, so the test waits for the signal before looking at the row.
    QObject::connect(form.hotKeyEditor(), &QKeySequenceEdit::editingFinished, [&] { finished = true; });
    QTest::keyClick(form.hotKeyEditor(), Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    EXPECT_EQ(model.rows()[1].attrs.hotKey, QString());
    EXPECT_EQ(form.list()->topLevelItem(1)->text(3), QString());
}

TEST_F(SceneManagerTest, IconChoicesShowTheButtonPictures) {
    SceneManagerModel model(1, names, ini);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    SceneMgrForm::setIconProvider([&red](int index) { return index == 58 ? QIcon(red) : QIcon(); });
    SceneMgrForm form(model, {}, false);
    // The provider is static and its lambda refers to the local pixmap. Clearing it once the form
    // has its icons keeps later forms from calling into a destroyed object.
    SceneMgrForm::setIconProvider({});
    const QComboBox* icons = form.iconBox();
    ASSERT_EQ(icons->count(), int(SceneMgrForm::iconChoices().size()));
    const int withPicture = icons->findData(58);
    // findData returns -1 when no item carries the number, which would make the icon and text
    // checks below meaningless.
    ASSERT_GE(withPicture, 0);
    EXPECT_FALSE(icons->itemIcon(withPicture).isNull());
    EXPECT_TRUE(icons->itemText(withPicture).isEmpty());  // a picture, not a number
    // An index without a picture keeps its number.
    EXPECT_EQ(icons->itemText(icons->findData(59)), QStringLiteral("59"));
    form.reject();
}

TEST(ScenePreview, LayoutOrUndefinedPicture) {
    test::TempDataRoot root;
    WndMgr source;
    WallSetup s;
    s.rowCount = 2;
    s.colCount = 3;
    source.setupWall(s);
    source.setGroup(1);
    source.addWnd()->wndId = 1;
    // The layout is stored under group 1, the group set on source, and scene 4. The previews below
    // pass source and the scene id, but no group of their own.
    ASSERT_TRUE(SceneLayoutFiles(root.path()).saveSceneSnapAndData(1, 4, source));

    ScenePreviewForm shown;
    EXPECT_TRUE(shown.showSceneLayout(QStringLiteral("Hall"), source, 4, root.path()));
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("Hall"));
    EXPECT_EQ(shown.canvas()->getWndCount(), 1);
    EXPECT_TRUE(shown.canvas()->locked());
    // Previews on the wall repaint the canvas of the preview on the screen, and only while
    // it is there.
    EXPECT_EQ(ScenePreviewForm::shownCanvas(), nullptr);
    shown.show();
    EXPECT_EQ(ScenePreviewForm::shownCanvas(), shown.canvas());
    shown.hide();
    EXPECT_EQ(ScenePreviewForm::shownCanvas(), nullptr);

    ScenePreviewForm missing;
    // Scene 5 was not stored, so the call returns false, yet the form still has a picture to show.
    EXPECT_FALSE(missing.showSceneLayout(QStringLiteral("X"), source, 5, root.path()));
    EXPECT_FALSE(missing.picture()->pixmap().isNull());
    missing.show();  // the undefined-scene picture: no canvas to repaint
    EXPECT_EQ(ScenePreviewForm::shownCanvas(), nullptr);
    {
        // Here the form is destroyed while visible, without hide being called. shownCanvas must be
        // null afterwards, or callers would be left with a pointer to a deleted canvas.
        ScenePreviewForm closedWhileShown;
        closedWhileShown.showSceneLayout(QStringLiteral("Z"), source, 4, root.path());
        closedWhileShown.show();
        EXPECT_EQ(ScenePreviewForm::shownCanvas(), closedWhileShown.canvas());
    }
    EXPECT_EQ(ScenePreviewForm::shownCanvas(), nullptr);
    missing.hide();

    // A stored wall of another size does not fit the current one.
    s.colCount = 4;
    // Scene 4 was stored on a wall of 2 rows and 3 columns. With 4 columns the same file that
    // loaded above is turned down.
    source.setupWall(s);
    ScenePreviewForm other;
    EXPECT_FALSE(other.showSceneLayout(QStringLiteral("Y"), source, 4, root.path()));
}

}  // namespace
}  // namespace vx
