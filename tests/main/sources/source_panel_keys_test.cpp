// The filter boxes of the two source groups: keys and typing.

#include "main/channels/channel_list.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/source_tree_widget.h"

#include "main/channels/channel_fixtures.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace vx;
using vx::test::addEntry;
using ST = SignalType;

TEST(ControllerInputPanelKeys, FilterSearchAndActivate) {
    ChannelList list;
    ChannelData& vga = addEntry(list, {1, 0, ST::VGA, 1});
    ChannelData& hdmi = addEntry(list, {2, 0, ST::HDMI, 1});
    addEntry(list, {0, 0, ST::NoType, 0});
    vga.setUserName(QStringLiteral("Cam east"));
    hdmi.setUserName(QStringLiteral("Cam west"));
    ControllerInputPanel panel(list);
    panel.rebuild();
    QSignalSpy activated(&panel, &ControllerInputPanel::activated);
    QSignalSpy filterChanged(&panel, &ControllerInputPanel::filterChanged);
    QLineEdit* edit = panel.edtInputSrcFilter1;

    // Typing alone searches nothing; Down and Up walk the matches.
    QTest::keyClicks(edit, QStringLiteral("cam"));
    EXPECT_EQ(panel.currentSelection().entry, nullptr);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(panel.currentSelection().entry, &hdmi);  // the next after the first item
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(panel.currentSelection().entry, &vga);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(panel.currentSelection().entry, &hdmi);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<SelectedChannelInfo>().channel, 2);

    // Ctrl+Enter filters; the filtered copy then carries the selection.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(panel.filterShown());
    EXPECT_TRUE(panel.tvCin->isHidden());
    EXPECT_EQ(panel.tvCin2->topLevelItemCount(), 2);
    EXPECT_EQ(filterChanged.count(), 1);
    panel.tvCin2->setCurrentItem(panel.tvCin2->topLevelItem(0));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.at(1).at(0).value<SelectedChannelInfo>().channel, 1);

    // Emptying the box shows the full tree again.
    edit->clear();
    EXPECT_FALSE(panel.filterShown());
    EXPECT_FALSE(panel.tvCin->isHidden());
    EXPECT_EQ(filterChanged.count(), 2);

    // A rebuild while filtered refills the copy from the new list.
    edit->setText(QStringLiteral("west"));
    panel.filterChannelTree(edit->text());
    panel.rebuild();
    EXPECT_EQ(panel.tvCin2->topLevelItemCount(), 1);
}

TEST(CustomSourcePanelKeys, TypingSelectsFilterKeysRestore) {
    QTimer delay;
    CustomSourcePanel panel(&delay);
    panel.supportInputSrc = true;
    InputRoot& root = panel.root();
    QHash<const InputSrc*, QString> names;
    root.onGetCaption = [&names](const InputSrc& s) { return names.value(&s); };
    auto leaf = [&](InputGroup& g, const char* name, int ch) -> InputController& {
        auto& c = g.add<InputController>();
        c.channel = ch;
        names.insert(&c, QString::fromLatin1(name));
        return c;
    };
    leaf(root, "Door", 1);
    InputController& lobby = leaf(root, "Lobby cam", 2);
    InputController& yard = leaf(root, "Yard cam", 3);
    panel.fill();
    QSignalSpy thumbs(&panel, &CustomSourcePanel::thumbnailsChanged);
    QSignalSpy activated(&panel, &CustomSourcePanel::activated);
    QLineEdit* edit = panel.edtInputSrcFilter;

    // Typing restarts the delay; when it runs out the first match is selected.
    edit->setText(QStringLiteral("cam"));
    EXPECT_TRUE(delay.isActive());
    EXPECT_EQ(delay.interval(), CustomSourcePanel::kFilterDelayMs);
    panel.onFilterDelay();
    EXPECT_FALSE(delay.isActive());
    EXPECT_EQ(panel.selectedSource(), &lobby);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(panel.selectedSource(), &yard);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<InputSrc*>(), &yard);

    // Ctrl+Enter shows the filtered copy and filters the thumbnails.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(panel.filterShown());
    EXPECT_EQ(panel.tvInputSrc2->topLevelItemCount(), 2);
    ASSERT_FALSE(thumbs.isEmpty());
    EXPECT_EQ(thumbs.last().at(0).toString(), QStringLiteral("cam"));
    panel.tvInputSrc2->setCurrentItem(panel.tvInputSrc2->topLevelItem(0));
    EXPECT_EQ(panel.selectedSource(), &lobby);

    // Any other key gives the full tree back with unfiltered thumbnails.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_FALSE(panel.filterShown());
    EXPECT_EQ(thumbs.last().at(0).toString(), QString());
    EXPECT_EQ(panel.selectedSource(), &lobby);  // Up from the full tree's selection

    // Only leaves drag, and only while the link is idle.
    bool busy = false;
    panel.linkBusy = [&busy] { return busy; };
    EXPECT_TRUE(panel.dragNameFor(panel.tvInputSrc));
    busy = true;
    EXPECT_FALSE(panel.dragNameFor(panel.tvInputSrc));
}
