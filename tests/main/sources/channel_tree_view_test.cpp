/*
 * Checks how a tree widget shows a list of input channels, with the crops of an input as child
 * items. A fixture joins a list, a widget and a view, and the tests build the items with rebuild
 * before they update, search, colour or copy them. Entries lead to items through itemOf, and items
 * lead back to the same entry and crop objects through channelSelectionOf, so both directions are
 * compared by pointer. The picture of an item is checked as an index, which combines the signal
 * type, the link state and the signal presence.
 */
#include "main/sources/channel_tree_view.h"

#include "main/channels/channel_list.h"
#include "main/channels/channel_tree_rules.h"
#include "main/sources/input_images.h"
#include "main/sources/source_tree_view.h"

#include "main/channels/channel_fixtures.h"

#include <gtest/gtest.h>
#include <QTreeWidget>

using namespace vx;
using vx::test::addEntry;
using ST = SignalType;

namespace {

// Step between groups of pictures: an input with a signal dot uses its plain index plus one or two
// times this count.
constexpr int N = InputImageList::kDesignedCount;

// Members are built in the order declared, so the widget exists before the view that is given it.
struct Fixture {
    ChannelList list;
    QTreeWidget widget;
    ChannelTreeView view{widget, &inputImages()};

    // The tests rely on these positions: list indexes 0 to 2 become rows 0 to 2, and index 3 is
    // the entry that has no item.
    Fixture() {
        addEntry(list, {1, 0, ST::VGA, 1});
        ChannelData& hdmi = addEntry(list, {2, 0, ST::HDMI, 1});
        hdmi.addSubWin(QStringLiteral("Left half"), Rect{0, 0, 960, 1080});
        hdmi.addSubWin(QStringLiteral("Right half"), Rect{960, 0, 1920, 1080});
        addEntry(list, {0, 0, ST::NoType, 0});                 // an empty slot
        addEntry(list, {3, 0, ST::DVI, 1, /*listed=*/false});  // not in the tree
    }
    // Dereferences without a check, so the index must be one of the list's own, 0 to 3 here.
    ChannelData& at(int i) { return *list.at(i); }
};

int imageOf(const QTreeWidgetItem* item) {
    return item->data(0, source_role::kImage).toInt();
}

}  // namespace

TEST(ChannelTreeView, RebuildListsEntriesWithTheirCrops) {
    Fixture f;
    f.at(0).setUserName(QStringLiteral("Desk PC"));
    f.view.rebuild(f.list, 0);
    ASSERT_EQ(f.widget.topLevelItemCount(), 3);
    QTreeWidgetItem* vga = f.widget.topLevelItem(0);
    EXPECT_EQ(vga->text(0), QStringLiteral("Desk PC"));
    EXPECT_EQ(imageOf(vga), 4);  // VGA unlinked: 3 + 1
    QTreeWidgetItem* hdmi = f.widget.topLevelItem(1);
    ASSERT_EQ(hdmi->childCount(), 2);
    EXPECT_EQ(hdmi->child(1)->text(0), QStringLiteral("Right half"));
    EXPECT_EQ(imageOf(hdmi->child(1)), kCropNodeImage);
    const ChannelSelection crop = channelSelectionOf(hdmi->child(1));
    EXPECT_EQ(crop.entry, &f.at(1));
    EXPECT_EQ(crop.crop, f.at(1).subWins[1].get());
    EXPECT_EQ(f.view.itemOf(&f.at(3)), nullptr);

    // A new crop added later gets its item; a rename shows after an update.
    f.at(1).addSubWin(QStringLiteral("Top"), Rect{0, 0, 1920, 540});
    // Adds just the node that is missing: two crops have items already, so the count goes from 2
    // to 3 and not to 5. The hdmi pointer is used again afterwards, so the entry's item must stay
    // the same object.
    f.view.addSubWinNodes(f.at(1));
    EXPECT_EQ(hdmi->childCount(), 3);
    f.at(1).subWins[0]->caption = QStringLiteral("West");
    f.at(1).inMapDev = 1;
    f.view.updateChannelNode(f.at(1), 0);
    EXPECT_EQ(hdmi->child(0)->text(0), QStringLiteral("West"));
    // The type offset of HDMI is 4. Linked inputs count from 19, which gives 23; unlinked ones
    // count from 3, which gives the 7 seen in the filter test.
    EXPECT_EQ(imageOf(hdmi), 19 + 4);  // linked
}

TEST(ChannelTreeView, SignalPresenceAddsItsDot) {
    struct Case {
        int statusMode;
        std::uint8_t status;
        int image;
        int selected;
    };
    // In status mode 0 the signal status has no effect, so status 2 keeps image 4. In mode 2,
    // status 1 moves the image on by N and status 2 by 2 * N. The selected image starts from 0 and
    // moves by the same amount.
    const Case cases[] = {
        {0, 2, 4, 0},
        {2, 0, 4, 0},
        {2, 1, 4 + N, N},
        {2, 2, 4 + 2 * N, 2 * N},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.at(0).signalStatus = c.status;
        f.view.rebuild(f.list, c.statusMode);
        QTreeWidgetItem* vga = f.widget.topLevelItem(0);
        EXPECT_EQ(imageOf(vga), c.image) << c.statusMode << " " << int(c.status);
        EXPECT_EQ(vga->data(0, source_role::kSelectedImage).toInt(), c.selected);
        // This holds for the shifted indexes too, so the image list must have pictures beyond its
        // first N.
        EXPECT_FALSE(vga->icon(0).isNull());
    }
}

TEST(ChannelTreeView, SearchWalksEntriesAndCrops) {
    Fixture f;
    f.view.rebuild(f.list, 0);
    // The crops read "Left half" and "Right half", so the search has to ignore letter case.
    const QString half = QStringLiteral("HALF");
    // Each hit becomes the selection, and the next search starts from it: Next moves on to the
    // second crop and Previous returns to the first.
    EXPECT_TRUE(f.view.findNext(f.list, half, RingSearchMode::FromHere));
    EXPECT_EQ(f.view.selection().crop, f.at(1).subWins[0].get());
    EXPECT_TRUE(f.view.findNext(f.list, half, RingSearchMode::Next));
    EXPECT_EQ(f.view.selection().crop, f.at(1).subWins[1].get());
    EXPECT_TRUE(f.view.findNext(f.list, half, RingSearchMode::Previous));
    EXPECT_EQ(f.view.selection().crop, f.at(1).subWins[0].get());

    // An entry without an item is never found.
    EXPECT_FALSE(f.view.findNext(f.list, QStringLiteral("in3"), RingSearchMode::FromTop));

    // The only match, already selected: mode Next finds nothing new, FromHere finds it.
    EXPECT_TRUE(f.view.selectEntry(&f.at(0)));
    // The entry has no user name, so its text is the default in1.0, which IN1 matches.
    EXPECT_FALSE(f.view.findNext(f.list, QStringLiteral("IN1"), RingSearchMode::Next));
    EXPECT_TRUE(f.view.findNext(f.list, QStringLiteral("IN1"), RingSearchMode::FromHere));
    EXPECT_EQ(f.view.selection().entry, &f.at(0));
}

TEST(ChannelTreeView, FilteredCopyCarriesEntriesAndCrops) {
    Fixture f;
    f.view.rebuild(f.list, 0);
    QTreeWidget filter;
    filter.hide();
    // Matching crops become top-level rows without their input above them, yet each row still
    // leads to both its crop and its entry. The call also shows the filter tree, which was hidden
    // before.
    filterChannelTree(filter, QStringLiteral("HALF"), f.list, f.view, &inputImages());
    EXPECT_FALSE(filter.isHidden());
    ASSERT_EQ(filter.topLevelItemCount(), 2);
    EXPECT_EQ(filter.topLevelItem(0)->text(0), QStringLiteral("Left half"));
    EXPECT_EQ(channelSelectionOf(filter.topLevelItem(1)).crop, f.at(1).subWins[1].get());
    EXPECT_EQ(channelSelectionOf(filter.topLevelItem(1)).entry, &f.at(1));

    // Entries by display name; the entry without an item (channel 3) is left out.
    filterChannelTree(filter, QStringLiteral("in"), f.list, f.view, &inputImages());
    QStringList texts;
    for (int i = 0; i < filter.topLevelItemCount(); ++i)
        texts << filter.topLevelItem(i)->text(0);
    // The second filter run replaces the two crop rows of the first, which leaves three rows and
    // not five.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("in1.0"), QStringLiteral("in2.0"),
                                  QStringLiteral("in0.0")}));

    // Row 1 of the filter tree is now the HDMI input. Status 1 in mode 2 gives it 3 + 4 + N in the
    // main tree, and that item must be updated first because copyChannelImages takes the pictures
    // from the view.
    f.at(1).signalStatus = 1;
    f.view.updateChannelNode(f.at(1), 2);
    copyChannelImages(filter, f.view, &inputImages());
    EXPECT_EQ(imageOf(filter.topLevelItem(1)), imageOf(f.view.itemOf(&f.at(1))));
    EXPECT_EQ(imageOf(filter.topLevelItem(1)), 7 + N);
}

TEST(ChannelTreeView, InputsOnTheWallAreRed) {
    Fixture f;
    f.view.rebuild(f.list, 0);
    f.view.highlightUsed([](const ChannelData& e) { return e.channel == 2; });
    EXPECT_EQ(f.view.itemOf(&f.at(1))->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(f.view.itemOf(&f.at(0))->foreground(0).color(), QColor(Qt::red));
    // An empty function marks no input and takes away the red of the earlier call.
    f.view.highlightUsed({});
    EXPECT_NE(f.view.itemOf(&f.at(1))->foreground(0).color(), QColor(Qt::red));
}

TEST(ChannelTreeView, CopyIntoAnotherTreeKeepsChannelsAndCrops) {
    Fixture f;
    f.view.rebuild(f.list, 0);
    QTreeWidget target;
    // This row must be gone after the copy, or the count would be 4 instead of 3.
    target.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("old")}));
    copyChannelTree(f.widget, target);
    ASSERT_EQ(target.topLevelItemCount(), f.widget.topLevelItemCount());
    QTreeWidgetItem* hdmi = target.topLevelItem(1);
    EXPECT_EQ(hdmi->text(0), f.widget.topLevelItem(1)->text(0));
    EXPECT_EQ(imageOf(hdmi), imageOf(f.widget.topLevelItem(1)));
    EXPECT_EQ(channelSelectionOf(hdmi).entry, &f.at(1));
    ASSERT_EQ(hdmi->childCount(), 2);
    EXPECT_TRUE(hdmi->isExpanded());
    EXPECT_EQ(channelSelectionOf(hdmi->child(1)).crop, f.at(1).subWins[1].get());
}
