// The source list editor dialog: its actions follow the selection, drops and deletions keep
// both trees in step with the model, renames wait for OK, and the panel page.

#include "main/sources/input_src_form.h"
#include "main/sources/source_tree_view.h"
#include "main/support/prompt_recorder.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QListWidget>

namespace vx {
namespace {

class InputSrcFormTest : public ::testing::Test {
protected:
    InputSrcFormTest() {
        auto& g = mainTree.add<InputGroup>();
        g.setCaption(QStringLiteral("Floor"));
        g.add<InputController>().channel = 1;
        auto& in = available.add<InputGroup>();
        in.setCaption(QStringLiteral("控制器输入"));
        for (int ch = 1; ch <= 3; ++ch)
            in.add<InputController>().channel = ch;
        mainTree.onGetCaption = [this](const InputSrc& s) {
            const int ch = static_cast<const InputController&>(s).channel;
            return names.value(ch, QStringLiteral("in%1").arg(ch));
        };
        mainTree.onSetCaption = [this](InputSrc& s, const QString& text) {
            names[static_cast<const InputController&>(s).channel] = text;
        };
        available.onGetCaption = mainTree.onGetCaption;
        panels.list = [this] { return panelList; };
        panels.apply = [this](const std::vector<PanelEntry>& e) { applied = e; };
    }

    InputRoot mainTree;
    InputRoot available;
    QHash<int, QString> names;
    std::vector<PanelEntry> panelList{{QStringLiteral("A"), QStringLiteral("Alpha"), {}, 0},
                                      {QStringLiteral("B"), QStringLiteral("Beta"), {}, 2}};
    std::vector<PanelEntry> applied;
    PanelListHooks panels;
    vx::test::PromptRecorder prompts;
};

TEST_F(InputSrcFormTest, ActionsFollowTheSwitchAndTheSelection) {
    InputSrcForm form(mainTree, available, panels);
    form.setFlags(false, true);
    EXPECT_FALSE(form.tvUser->isEnabled());
    EXPECT_FALSE(form.actInsert->isEnabled());
    form.setFlags(true, true);
    EXPECT_TRUE(form.actInsert->isEnabled());
    EXPECT_FALSE(form.actDelete->isEnabled());
    // Ins with nothing selected adds a top-level group.
    form.actInsert->trigger();
    ASSERT_EQ(form.tvUser->topLevelItemCount(), 2);
    EXPECT_EQ(form.tvUser->topLevelItem(1)->text(0), QStringLiteral("新分组"));
    EXPECT_TRUE(form.actInsertChild->isEnabled());
    EXPECT_FALSE(form.actLeft->isEnabled());
    EXPECT_TRUE(form.actUp->isEnabled());
    EXPECT_EQ(form.tvOrg->topLevelItem(0)->childCount(), 2);
}

// Many inserts in a row (a held key, a long list made by hand) each add one item: the items
// already shown stay the same objects, so no insertion builds the tree again. Each new group
// lands after the one selected, or last in a selected group, selected and editable, and the
// tree the dialog shows is the tree it edits.
TEST_F(InputSrcFormTest, InsertsAddOneItemEachWithoutBuildingTheTreeAgain) {
    InputSrcForm form(mainTree, available, panels);
    form.setFlags(true, true);
    QTreeWidgetItem* floor = form.tvUser->topLevelItem(0);
    QTreeWidgetItem* leaf = floor->child(0);
    for (int i = 0; i < 200; ++i)
        form.actInsert->trigger();
    ASSERT_EQ(form.tvUser->topLevelItemCount(), 201);
    EXPECT_EQ(form.tvUser->topLevelItem(0), floor);
    EXPECT_EQ(floor->child(0), leaf);
    // The last one inserted is selected, last, and can be renamed in place.
    QTreeWidgetItem* last = form.tvUser->topLevelItem(200);
    EXPECT_EQ(form.tvUser->currentItem(), last);
    EXPECT_TRUE(last->isSelected());
    EXPECT_TRUE(last->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(form.tvUser->selectedItems().size(), 1);

    // Inserted after a group in the middle; a child group last in its group.
    form.tvUser->clearSelection();
    floor->setSelected(true);
    form.tvUser->setCurrentItem(floor);
    form.actInsert->trigger();
    EXPECT_EQ(form.tvUser->topLevelItem(0), floor);
    EXPECT_EQ(form.tvUser->currentItem(), form.tvUser->topLevelItem(1));
    form.tvUser->clearSelection();
    floor->setSelected(true);
    form.tvUser->setCurrentItem(floor);
    form.actInsertChild->trigger();
    ASSERT_EQ(floor->childCount(), 2);
    EXPECT_EQ(floor->child(0), leaf);
    EXPECT_EQ(form.tvUser->currentItem(), floor->child(1));
    EXPECT_TRUE(floor->isExpanded());

    // Every item carries the node at its place in the edited tree.
    InputRoot& edited = form.editor().userRoot();
    ASSERT_EQ(edited.count(), form.tvUser->topLevelItemCount());
    for (int i = 0; i < edited.count(); ++i)
        ASSERT_EQ(sourceOfItem(form.tvUser->topLevelItem(i)), edited.item(i)) << i;
    EXPECT_EQ(sourceOfItem(floor->child(1)), static_cast<InputGroup*>(edited.item(0))->item(1));
}

TEST_F(InputSrcFormTest, DroppingAndDeletingMoveSourcesBetweenTheTrees) {
    InputSrcForm form(mainTree, available, panels);
    form.setFlags(true, true);
    QTreeWidgetItem* in = form.tvOrg->topLevelItem(0);
    in->child(0)->setSelected(true);
    in->child(1)->setSelected(true);
    form.dropOnUser(form.tvOrg, form.tvUser->topLevelItem(0));
    EXPECT_EQ(form.tvUser->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(form.tvOrg->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(form.tvUser->selectedItems().size(), 2);

    prompts.answerButtons([](const PromptRequest&) { return PromptButton::Yes; });
    form.tvUser->clearSelection();
    form.tvUser->topLevelItem(0)->setSelected(true);
    form.tvUser->setCurrentItem(form.tvUser->topLevelItem(0));
    form.actDelete->trigger();
    EXPECT_EQ(form.tvUser->topLevelItemCount(), 0);
    EXPECT_EQ(form.tvOrg->topLevelItem(0)->childCount(), 3);
}

TEST_F(InputSrcFormTest, ARenameInTheAvailableListWaitsForOk) {
    {
        InputSrcForm form(mainTree, available, panels);
        QTreeWidgetItem* item = form.tvOrg->topLevelItem(0)->child(0);
        item->setText(0, QStringLiteral("Camera 2"));
        EXPECT_EQ(form.tvOrg->topLevelItem(0)->child(0)->text(0), QStringLiteral("Camera 2"));
        item->setText(0, QString());  // an empty text shows the caption again
        EXPECT_EQ(form.tvOrg->topLevelItem(0)->child(0)->text(0), QStringLiteral("Camera 2"));
    }  // Cancel
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(InputSrcFormTest, ThePanelPageKeepsOrderAndStates) {
    InputSrcForm form(mainTree, available, panels);
    ASSERT_EQ(form.lstPanels->count(), 2);
    EXPECT_EQ(form.lstPanels->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.lstPanels->item(1)->checkState(), Qt::PartiallyChecked);
    form.lstPanels->setCurrentRow(1);
    form.movePanel(-1);
    form.lstPanels->item(1)->setCheckState(Qt::Checked);
    const std::vector<PanelEntry> entries = form.panelEntries();
    EXPECT_EQ(entries[0].name, QStringLiteral("B"));
    EXPECT_EQ(entries[1].name, QStringLiteral("A"));
    EXPECT_EQ(entries[1].state, 1);
}

}  // namespace
}  // namespace vx
