/*
 * Checks the rules that turn a dragged source item into a DropSourceInfo, or into no value when
 * the item can't be dropped. The first test covers items of the controller tree, given as an entry
 * and a crop, together with the rule for starting a drag. The second covers nodes of the custom
 * source tree, which hold just numbers or ids, so the names and states come from the channel list
 * and from lookup functions the caller supplies.
 */
#include "main/sources/drop_source_rules.h"

#include "main/channels/channel_list.h"
#include "main/sources/input_src_tree.h"

#include "main/channels/channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using vx::test::addEntry;
using ST = SignalType;
using DT = DropSourceType;

TEST(DropSourceRules, ControllerItems) {
    ChannelList list;
    ChannelData& vga = addEntry(list, {1, 0, ST::VGA, 1});
    ChannelData& ground = addEntry(list, {2, 0, ST::NETGround, 1});
    ChannelData& slot = addEntry(list, {0, 0, ST::VGA, 0});
    ChannelData& untyped = addEntry(list, {3, 0, ST::NoType, 0});
    vga.setUserName(QStringLiteral("Desk"));
    SubWinData& crop = vga.addSubWin(QStringLiteral("Left"), Rect{0, 0, 10, 10});
    SubWinData& crop2 = vga.addSubWin(QStringLiteral("Right"), Rect{10, 0, 20, 10});
    SubWinData& slotCrop = slot.addSubWin(QStringLiteral("X"), Rect{});

    // In the rows that are not described, the channel, sub-window and caption are fillers, which
    // the loop does not compare.
    struct Case {
        const char* what;
        const ChannelData* entry;
        const SubWinData* crop;
        bool described;
        int channel;
        int subWin;
        const char* caption;
        bool dragIdle;  // a drag starts while the link is idle
    };
    // A crop decides the result by itself: the ground entry passed with the first VGA crop still
    // gives channel 1, sub-window 0. Without a crop the sub-window index is -1. A crop adds its
    // own caption to the input's, as in "Desk - Right".
    const Case cases[] = {
        {"input", &vga, nullptr, true, 1, -1, "Desk", true},
        {"second crop", nullptr, &crop2, true, 1, 1, "Desk - Right", true},
        {"crop, entry ignored", &ground, &crop, true, 1, 0, "Desk - Left", true},
        {"ground input: described, never dragged", &ground, nullptr, true, 2, -1, "in2.0", false},
        {"empty slot", &slot, nullptr, false, 0, 0, "", false},
        {"crop of an empty slot", nullptr, &slotCrop, false, 0, 0, "", false},
        {"no type", &untyped, nullptr, false, 0, 0, "", false},
        {"nothing", nullptr, nullptr, false, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        const std::optional<DropSourceInfo> info = describeChannelItem(c.entry, c.crop);
        ASSERT_EQ(info.has_value(), c.described) << c.what;
        if (info) {
            EXPECT_EQ(info->srcType, DT::stController) << c.what;
            EXPECT_EQ(info->channel, c.channel) << c.what;
            EXPECT_EQ(info->subWinIdx, c.subWin) << c.what;
            EXPECT_EQ(info->caption, QString::fromUtf8(c.caption)) << c.what;
        }
        EXPECT_EQ(mayStartChannelDrag(c.entry, c.crop, false), c.dragIdle) << c.what;
        // With the last argument true no row may start a drag, even one that may with false.
        EXPECT_FALSE(mayStartChannelDrag(c.entry, c.crop, true)) << c.what;
    }
}

TEST(DropSourceRules, CustomTreeNodes) {
    ChannelList list;
    addEntry(list, {4, 2, ST::DECODER2, 1});
    addEntry(list, {5, 0, ST::NETGround, 1});

    // The rules get matrix names, clients and decoder sources through these functions, so fixed
    // answers here take the place of the services behind them.
    InputSrcLookups lookups;
    lookups.supportVNC = true;
    lookups.supportDecoder = true;
    // Ports count from 1 and the names from 0: port 2 gives "Cam B", while ports 0 and 3 fall
    // outside the two names and must give no description.
    lookups.matrixInputNames = [](ComType kind) {
        return kind == ComType::ctMatrixVideo
                   ? QStringList{QStringLiteral("Cam A"), QStringLiteral("Cam B")}
                   : QStringList();
    };
    // The number is an index from 0 and the described channel is one more, so client 3 becomes
    // channel 4. The offline client is found by its id but still gets no description.
    lookups.vncClient = [](const QString& id) -> std::optional<InputSrcLookups::Client> {
        if (id == QLatin1String("on"))
            return InputSrcLookups::Client{3, true, QStringLiteral("Office PC")};
        if (id == QLatin1String("off"))
            return InputSrcLookups::Client{0, false, QStringLiteral("Laptop")};
        return std::nullopt;
    };
    // The same step applies here: decoder source 6 is described as channel 7. An id that is not
    // found returns no value, which leaves the node without a description.
    lookups.decSource = [](const QString& id) -> std::optional<InputSrcLookups::DecSource> {
        if (id == QLatin1String("{D1}"))
            return InputSrcLookups::DecSource{6, QStringLiteral("Gate")};
        return std::nullopt;
    };

    InputRoot root;
    // Each helper appends its node to the root and returns a reference to it, so a call in the
    // table below also builds the tree.
    auto controller = [&root](int ch, int sub) -> InputSrc& {
        auto& c = root.add<InputController>();
        c.channel = ch;
        c.subChannel = sub;
        return c;
    };
    auto matrix = [&root](int port) -> InputSrc& {
        auto& m = root.add<InputMatrix>();
        m.matrix = ComType::ctMatrixVideo;
        m.channel = port;
        return m;
    };
    auto client = [&root](const char* id) -> InputSrc& {
        auto& v = root.add<InputVNC>();
        v.idStr = QString::fromLatin1(id);
        return v;
    };
    auto decoder = [&root](const char* id) -> InputSrc& {
        auto& d = root.add<InputDecSource>();
        d.idStr = QString::fromLatin1(id);
        return d;
    };

    struct Case {
        const char* what;
        // Refers to a node held by the root, which therefore has to outlive the table.
        InputSrc& node;
        // Lets a ground input be described although it is refused otherwise. A group has no
        // description even with this set.
        bool anyType;
        bool described;
        DT type;
        SignalType signal;
        int channel;
        const char* caption;
    };
    // Braced initialisers run from left to right, so the nodes enter the root in table order. The
    // checks after the loop depend on it: item 4 is matrix port 2, item 7 the online client and
    // item 9 the known decoder source. A node row put in before any of these shifts the indexes.
    const Case cases[] = {
        {"pane of a decoder", controller(4, 2), false, true, DT::stController, ST::DECODER2, 4,
         "in4.2"},
        {"unknown channel", controller(9, 0), false, false, DT::stNone, ST::NoType, 0, ""},
        {"ground input", controller(5, 0), false, false, DT::stNone, ST::NoType, 0, ""},
        {"ground input, any type", controller(5, 0), true, true, DT::stController, ST::NETGround, 5,
         "in5.0"},
        {"matrix port 2", matrix(2), false, true, DT::stMatrix, ST::VIDEO, 2, "Cam B"},
        {"matrix port 0", matrix(0), false, false, DT::stNone, ST::NoType, 0, ""},
        {"matrix port beyond the names", matrix(3), false, false, DT::stNone, ST::NoType, 0, ""},
        {"online client", client("on"), false, true, DT::stVNC, ST::VNC, 4, "Office PC"},
        {"offline client", client("off"), false, false, DT::stNone, ST::NoType, 0, ""},
        {"decoder source", decoder("{D1}"), false, true, DT::stDecSource, ST::DECODER, 7, "Gate"},
        {"unknown decoder source", decoder("{D2}"), false, false, DT::stNone, ST::NoType, 0, ""},
        {"group", root.add<InputGroup>(), true, false, DT::stNone, ST::NoType, 0, ""},
    };
    for (const Case& c : cases) {
        const std::optional<DropSourceInfo> info =
            describeInputSrcNode(c.node, c.anyType, list, lookups);
        ASSERT_EQ(info.has_value(), c.described) << c.what;
        if (!info)
            continue;
        EXPECT_EQ(info->srcType, c.type) << c.what;
        EXPECT_EQ(info->type, c.signal) << c.what;
        EXPECT_EQ(info->channel, c.channel) << c.what;
        EXPECT_EQ(info->caption, QString::fromUtf8(c.caption)) << c.what;
    }
    // The matrix source names its kind.
    EXPECT_EQ(describeInputSrcNode(*root.item(4), false, list, lookups)->matrix,
              toIndex(ComType::ctMatrixVideo));

    // Editions without screen capture or decoders describe none of those leaves.
    lookups.supportVNC = false;
    // Items 7 and 9 were described in the table with the same lookups, so the two switches alone
    // make the difference here.
    lookups.supportDecoder = false;
    EXPECT_FALSE(describeInputSrcNode(*root.item(7), false, list, lookups));
    EXPECT_FALSE(describeInputSrcNode(*root.item(9), false, list, lookups));
}
