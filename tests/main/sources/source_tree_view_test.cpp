/*
 * Checks the view that mirrors an input tree in a QTreeWidget, and the filter that copies matching
 * leaves into a second widget. fill() creates the items and a flat list of the sources in display
 * order; findNext() walks that list as a ring and moves the widget's current item. insertNode()
 * has to keep tree, items and flat list in step. Items lead back to nodes of the tree, so each
 * test declares the fixture before the widget and the view.
 */
#include "main/sources/source_tree_view.h"

#include "main/sources/input_images.h"
#include "main/sources/input_src_tree.h"

#include <gtest/gtest.h>
#include <QTreeWidget>

using namespace vx;

namespace {

// A tree whose leaves are captioned "<name>" through the root, groups by their caption.
struct SourceTreeFixture {
    InputRoot root;
    // Captions are keyed by node address, so a caption can change without touching the node. A
    // leaf that is not in here has an empty caption.
    QHash<const InputSrc*, QString> names;

    SourceTreeFixture() {
        // The callback holds this, so the fixture must not be copied or moved once it is built.
        root.onGetCaption = [this](const InputSrc& s) { return names.value(&s); };
        // The tests below expect these two numbers back from the items: 18 for groups, 4 for
        // leaves.
        root.onGetImageIndex = [](const InputSrc& s) { return s.isGroup() ? 18 : 4; };
    }
    InputController& leaf(InputGroup& g, const QString& name, int channel) {
        auto& c = g.add<InputController>();
        c.channel = channel;
        names.insert(&c, name);
        return c;
    }
    InputGroup& group(InputGroup& g, const QString& caption, bool expanded = true) {
        auto& sub = g.add<InputGroup>();
        sub.setCaption(caption);
        sub.expanded = expanded;
        return sub;
    }
};

QStringList captions(const SourceTreeView& v) {
    QStringList out;
    for (const InputSrc* s : v.flatList())
        out << s->getCaption();
    return out;
}

}  // namespace

TEST(SourceTreeView, FillShowsTheTreeInDisplayOrder) {
    SourceTreeFixture f;
    InputGroup& hall = f.group(f.root, QStringLiteral("Hall"), false);
    f.leaf(hall, QStringLiteral("Cam 1"), 1);
    InputGroup& inner = f.group(hall, QStringLiteral("Inner"));
    InputController& cam2 = f.leaf(inner, QStringLiteral("Cam 2"), 2);
    f.leaf(f.root, QStringLiteral("PC"), 3);

    QTreeWidget widget;
    SourceTreeView view(widget, &inputImages());
    view.fill(f.root);
    // Parents come before their children, and the content of the collapsed "Hall" is listed too,
    // so a search can reach leaves that are not visible.
    EXPECT_EQ(captions(view),
              (QStringList{QStringLiteral("Hall"), QStringLiteral("Cam 1"), QStringLiteral("Inner"),
                           QStringLiteral("Cam 2"), QStringLiteral("PC")}));
    ASSERT_EQ(widget.topLevelItemCount(), 2);
    QTreeWidgetItem* hallItem = widget.topLevelItem(0);
    EXPECT_EQ(hallItem->text(0), QStringLiteral("Hall"));
    EXPECT_FALSE(hallItem->isExpanded());
    // "Inner" is expanded inside a collapsed parent: each item takes the state of its own node.
    EXPECT_TRUE(hallItem->child(1)->isExpanded());
    EXPECT_EQ(sourceOfItem(hallItem->child(1)->child(0)), &cam2);
    EXPECT_EQ(hallItem->data(0, source_role::kImage).toInt(), 18);
    EXPECT_EQ(view.itemOf(&hall), hallItem);

    // A refresh takes new captions; selected leaves show image 0, groups their own.
    f.names[f.root.item(1)] = QStringLiteral("PC renamed");
    // The new caption is only in the hash so far; the item keeps its old text until the refresh
    // asks the root again.
    view.refresh();
    QTreeWidgetItem* pc = widget.topLevelItem(1);
    EXPECT_EQ(pc->text(0), QStringLiteral("PC renamed"));
    EXPECT_EQ(pc->data(0, source_role::kSelectedImage).toInt(), 0);
    EXPECT_EQ(hallItem->data(0, source_role::kSelectedImage).toInt(), 18);

    view.clear();
    EXPECT_EQ(widget.topLevelItemCount(), 0);
    EXPECT_TRUE(view.flatList().empty());
}

// A node added to a shown tree takes its place among the items already there, and the flat
// list (what search walks) follows it in display order.
TEST(SourceTreeView, AnInsertedNodeTakesItsPlaceInTheViewAndTheFlatList) {
    SourceTreeFixture f;
    InputGroup& hall = f.group(f.root, QStringLiteral("Hall"));
    f.leaf(hall, QStringLiteral("Cam 1"), 1);
    f.leaf(f.root, QStringLiteral("PC"), 3);
    QTreeWidget widget;
    SourceTreeView view(widget, &inputImages());
    view.fill(f.root);
    QTreeWidgetItem* hallItem = widget.topLevelItem(0);

    InputGroup& between = f.group(f.root, QStringLiteral("Between"));
    // add() appends, so the new group starts at index 2. It has to be moved before insertNode(),
    // which takes the place from the tree.
    f.root.move(between.index(), 1);
    QTreeWidgetItem* item = view.insertNode(between);
    InputGroup& inner = f.group(hall, QStringLiteral("Inner"));
    view.insertNode(inner);
    InputController& cam2 = f.leaf(hall, QStringLiteral("Cam 2"), 2);
    hall.move(cam2.index(), 0);
    view.insertNode(cam2);

    ASSERT_EQ(widget.topLevelItemCount(), 3);
    // The same item as before the insertions: the view adds to what is there and does not rebuild,
    // so item pointers stay good.
    EXPECT_EQ(widget.topLevelItem(0), hallItem);
    EXPECT_EQ(widget.topLevelItem(1), item);
    EXPECT_EQ(view.itemOf(&between), item);
    EXPECT_EQ(item->text(0), QStringLiteral("Between"));
    EXPECT_EQ(captions(view),
              (QStringList{QStringLiteral("Hall"), QStringLiteral("Cam 2"), QStringLiteral("Cam 1"),
                           QStringLiteral("Inner"), QStringLiteral("Between"),
                           QStringLiteral("PC")}));
    // "Cam 2" is second in the flat list; the search finds it only because insertNode() put it
    // there as well as in the widget.
    EXPECT_TRUE(view.findNext(QStringLiteral("cam 2"), RingSearchMode::FromTop));
    EXPECT_EQ(sourceOfItem(widget.currentItem()), &cam2);
}

TEST(SourceTreeView, FillLeavesOutWhatTheExclusionTreeHolds) {
    SourceTreeFixture f;
    f.leaf(f.root, QStringLiteral("Cam 1"), 1);
    InputGroup& g = f.group(f.root, QStringLiteral("Group"));
    f.leaf(g, QStringLiteral("Cam 2"), 2);
    f.leaf(g, QStringLiteral("Cam 3"), 3);
    // These are separate objects that share nothing but the channel number with the tree's leaves,
    // so the exclusion goes by what a source refers to, not by its address.
    InputRoot used;
    used.add<InputController>().channel = 1;
    used.add<InputController>().channel = 3;

    QTreeWidget widget;
    // The view also works without an image list.
    SourceTreeView view(widget, nullptr);
    // Filling with an exclusion tree can change the first tree: the group goes from two leaves to
    // one, while the root keeps both of its nodes.
    view.fill(f.root, &used);
    EXPECT_EQ(captions(view), (QStringList{QStringLiteral("Group"), QStringLiteral("Cam 2")}));
    // Inside groups the contained sources are removed from the tree itself; at the top they
    // are only left out.
    EXPECT_EQ(g.count(), 1);
    EXPECT_EQ(f.root.count(), 2);
}

TEST(SourceTreeView, SearchAndFilterFindLeavesByCaption) {
    SourceTreeFixture f;
    InputGroup& g = f.group(f.root, QStringLiteral("Cameras"));
    InputController& lobby = f.leaf(g, QStringLiteral("Lobby CAM"), 1);
    f.leaf(g, QStringLiteral("Door"), 2);
    InputController& yard = f.leaf(f.root, QStringLiteral("Yard cam"), 3);

    QTreeWidget widget;
    SourceTreeView view(widget, &inputImages());
    view.fill(f.root);
    const QString cam = QStringLiteral("cam");

    // Groups are never found, even when their caption matches.
    EXPECT_TRUE(view.findNext(cam, RingSearchMode::FromHere));
    EXPECT_EQ(view.selectedSource(), &lobby);
    EXPECT_TRUE(view.findNext(cam, RingSearchMode::Next));
    EXPECT_EQ(view.selectedSource(), &yard);
    EXPECT_TRUE(view.findNext(cam, RingSearchMode::Next));
    EXPECT_EQ(view.selectedSource(), &lobby);
    EXPECT_TRUE(view.findNext(cam, RingSearchMode::Previous));
    EXPECT_EQ(view.selectedSource(), &yard);
    // Every caption contains the empty text, so it has to be turned away before captions are
    // compared.
    EXPECT_FALSE(view.findNext(QString(), RingSearchMode::FromHere));

    // A single match that is already selected: the next search finds nothing new.
    EXPECT_TRUE(view.findNext(QStringLiteral("door"), RingSearchMode::FromHere));
    EXPECT_FALSE(view.findNext(QStringLiteral("door"), RingSearchMode::Next));
    EXPECT_TRUE(view.findNext(QStringLiteral("door"), RingSearchMode::FromHere));

    QTreeWidget filter;
    filter.hide();
    filterSourceTree(filter, QStringLiteral("CAM"), view, &inputImages());
    EXPECT_FALSE(filter.isHidden());
    // The copy is flat: "Lobby CAM" stands at the top level without its group, and its item still
    // leads to the original source.
    ASSERT_EQ(filter.topLevelItemCount(), 2);
    EXPECT_EQ(filter.topLevelItem(0)->text(0), QStringLiteral("Lobby CAM"));
    EXPECT_EQ(sourceOfItem(filter.topLevelItem(1)), &yard);
    EXPECT_EQ(filter.topLevelItem(1)->data(0, source_role::kImage).toInt(), 4);
}
