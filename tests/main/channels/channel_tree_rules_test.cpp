/*
 * Checks the rules that turn channel entries into what the channel tree and its neighbouring
 * panels show. The functions under test get their input as arguments and return a result, so most
 * tests are tables of cases run in a loop. Node images and panel states depend on single values,
 * while picture counts and crop details also need the links between entries, which the shared
 * builder sets up.
 */
#include "main/channels/channel_tree_rules.h"

#include "main/channels/channel_list.h"

#include "channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using test::addEntry;
using ST = SignalType;

TEST(ChannelTreeRules, NodeImages) {
    // Images come in blocks of this size, one block for each signal status, so a status moves an
    // image by status times 70.
    constexpr int kBlock = 70;
    struct Case {
        ST type;
        int channel;
        int sub;
        int inMapDev;
        int pairIndex;
        int statusMode;
        int status;
        NodeImages images;
    };
    // A matrix or server link adds 16 to the image: HDMI4K goes from 7 to 23 and CVBS from 40 to
    // 56. Decoder main entries use 67 plus the pair index, and their panes use 13. VGA with status
    // 2 gives 4 + 2 * 70 = 144, with 140 as the second image. Entries with channel 0 repeat their
    // own image as the second one and ignore the status.
    const Case cases[] = {
        {ST::HDMI4K, 1, 0, 0, 0, 0, 0, {7, 0}},
        {ST::HDMI4K, 1, 0, 1, 0, 0, 0, {23, 0}},
        {ST::CVBS, 1, 0, 0, 0, 0, 0, {40, 0}},
        {ST::CVBS, 1, 0, 2, 0, 0, 0, {56, 0}},
        {ST::DECODER2, 3, 1, 0, 0, 0, 0, {13, 0}},
        {ST::DECODER2, 3, 0, 0, 1, 0, 0, {68, 0}},
        {ST::IPH2, 3, 0, 0, 0, 0, 0, {67, 0}},
        {ST::IPH2, 3, 2, 0, 0, 0, 0, {13, 0}},
        {ST::IPH2, 3, 2, 1, 0, 0, 0, {29, 0}},
        {ST::SDI4K, 1, 0, 0, 0, 0, 0, {8, 0}},
        {ST::DDVI, 1, 0, 1, 0, 0, 0, {21, 0}},
        {ST::VGA, 1, 0, 0, 0, 2, 2, {4 + 2 * kBlock, 2 * kBlock}},
        {ST::VGA, 1, 0, 0, 0, 2, 1, {4 + kBlock, kBlock}},
        {ST::VGA, 1, 0, 0, 0, 0, 2, {4, 0}},  // status display off
        {ST::VGA, 0, 0, 0, 0, 0, 0, {4, 4}},  // a configured slot without a card
        {ST::NoType, 0, 0, 0, 0, 2, 1, {3, 3}},
    };
    for (const Case& c : cases) {
        ChannelData e;
        e.signalType = c.type;
        e.channel = static_cast<std::uint8_t>(c.channel);
        e.subChannel = static_cast<std::uint8_t>(c.sub);
        e.inMapDev = static_cast<std::uint8_t>(c.inMapDev);
        e.decoderPairIndex = c.pairIndex;
        e.signalStatus = static_cast<std::uint8_t>(c.status);
        EXPECT_EQ(channelNodeImages(e, c.statusMode, kBlock), c.images)
            << static_cast<int>(c.type) << " " << c.sub << " " << c.inMapDev;
    }
}

TEST(ChannelTreeRules, SelectedInputDescribesPlaceholdersAsNoSource) {
    ChannelList list;
    ChannelData& placeholder = addEntry(list, {0, 0, ST::HDMI, 1});
    placeholder.defaultName = QStringLiteral("HDMI输入1");
    ChannelData& vga = addEntry(list, {1, 0, ST::VGA, 1});
    vga.setUserName(QStringLiteral("Podium"));
    vga.addSubWin(QStringLiteral("left"), Rect{0, 0, 10, 10});
    const SubWinData& crop = vga.addSubWin(QStringLiteral("right"), Rect{10, 0, 20, 10});

    EXPECT_FALSE(selectedChannelInfo(nullptr, nullptr));

    auto info = selectedChannelInfo(&placeholder, nullptr);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->placeholder);
    // The entry itself is of type HDMI, but a placeholder reports NoType so that it is not taken
    // for a usable input. Its caption is still the default name.
    EXPECT_EQ(info->signalType, ST::NoType);
    EXPECT_EQ(info->channel, 0);
    EXPECT_EQ(info->caption, QStringLiteral("HDMI输入1"));

    info = selectedChannelInfo(&vga, nullptr);
    EXPECT_FALSE(info->placeholder);
    EXPECT_EQ(info->signalType, ST::VGA);
    EXPECT_EQ(info->cropPos, -1);

    // Only the crop is passed, and the input is found through it. The position is the crop's index
    // among its siblings, and the caption is the input's name, not "right".
    info = selectedChannelInfo(nullptr, &crop);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channel, 1);
    EXPECT_EQ(info->cropPos, 1);
    EXPECT_EQ(info->caption, QStringLiteral("Podium"));
}

TEST(ChannelTreeRules, PictureCounts) {
    ChannelList list;
    ChannelData& dec = addEntry(list, {1, 0, ST::DECODERII, -1});
    addEntry(list, {1, 3, ST::DECODERII, 1});
    ChannelData& hdmi = addEntry(list, {2, 0, ST::HDMI, 1});
    addEntry(list, {3, 0, ST::CVBS16, -1});
    addEntry(list, {4, 1, ST::sVideo4, 2});
    struct Case {
        WndMode decMode;
        int hdmiDev;
        int hdmiServer;
        WndMode hdmiMode;
        int channel;
        int sub;
        int count;
    };
    // A linked HDMI input takes its count from the mode only if the device is 2 and a media server
    // is set: device 2 with server 0 gives 9, while server -1 or device 1 gives 0. CVBS16 and
    // sVideo4 give 4 without a mode being set. Cycling and an unknown channel give 0.
    const Case cases[] = {
        {WndMode::wmSub16, 0, -1, WndMode::wmSingle, 1, 0, 16},
        {WndMode::wmSub16, 0, -1, WndMode::wmSingle, 1, 3, 16},  // a pane counts by its main entry
        {WndMode::wmTwo, 0, -1, WndMode::wmSingle, 1, 3, 2},
        {WndMode::wmSingleCycle, 0, -1, WndMode::wmSingle, 1, 0, 0},
        {WndMode::wmSingle, 2, 0, WndMode::wmSub9, 2, 0, 9},
        {WndMode::wmSingle, 2, -1, WndMode::wmSub9, 2, 0, 0},
        {WndMode::wmSingle, 1, 0, WndMode::wmSub9, 2, 0, 0},
        {WndMode::wmSingle, 0, -1, WndMode::wmSingle, 3, 0, 4},
        {WndMode::wmSingle, 0, -1, WndMode::wmSingle, 4, 1, 4},
        {WndMode::wmSingle, 0, -1, WndMode::wmSingle, 9, 0, 0},
    };
    // The list is shared by the cases, so each round sets the same four fields and nothing carries
    // over from the round before.
    for (const Case& c : cases) {
        dec.setDecoderMode(c.decMode);
        hdmi.inMapDev = static_cast<std::uint8_t>(c.hdmiDev);
        hdmi.inMapStrmMediaServer = c.hdmiServer;
        hdmi.setDecoderMode(c.hdmiMode);
        EXPECT_EQ(getChannelPictureCountAt(list, c.channel, c.sub), c.count)
            << c.channel << "." << c.sub;
    }
    EXPECT_EQ(getChannelPictureCount(nullptr), 0);
}

TEST(ChannelTreeRules, CameraPanelsFollowTheSelectedWindow) {
    struct Case {
        bool gb;
        bool strm;
        CameraPanels before;
        CameraPanels after;
    };
    // With gb alone the result is {true, false} whatever was open before. With strm alone both
    // panels open from a closed state, but {true, false} is left as it is, so a closed second
    // panel does not reopen. With neither, both close.
    const Case cases[] = {
        {true, false, {false, false}, {true, false}},
        {true, false, {true, true}, {true, false}},  // the camera panel stays as it is
        {true, false, {true, false}, {true, false}},
        {false, true, {false, false}, {true, true}},
        {false, true, {true, false}, {true, false}},
        {false, false, {true, true}, {false, false}},
        {true, true, {false, true}, {true, true}},
        {true, true, {true, true}, {true, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cameraPanelsForSelection(c.gb, c.strm, c.before), c.after)
            << c.gb << c.strm << c.before.ptz << c.before.playback;
    }
}
