/*
 * Checks how FreeInputSearch picks an input for a decoder, meeting, capture or matrix source, and
 * how captions and pick lists are derived from the same searches. The fixture holds one channel
 * list, fake wall, fake source catalogues and an options struct; search() builds a searcher from
 * them. A typical test adds entries, changes what is shown, recorded or allowed, and asks again
 * after each change. Steps inside one test build on each other, because the wall and the entries
 * keep their state until they are changed or reset. The last test runs the same searches on the
 * placeholder services instead of the matrix, decoder and meeting fakes.
 */
#include "main/channels/free_input_search.h"

#include "main/channels/channel_list.h"
#include "main/channels/input_pickers.h"
#include "main/channels/matrix_kinds.h"
#include "main/channels/signal_sets.h"
#include "main/channels/source_captions.h"
#include "main/services/main_services.h"
#include "wall/wall_model.h"

#include "channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using test::addEntry;
using ST = SignalType;
using CT = ComType;

namespace {

class SearchTest : public ::testing::Test {
protected:
    // Builds a new searcher on each call, so tests call it again after changing options_ instead
    // of keeping an older one.
    FreeInputSearch search() const {
        return FreeInputSearch(list_, wall_, matrices_, decoders_, meetings_, clients_, options_);
    }

    ChannelList list_;
    test::FakeWall wall_;
    test::FakeMatrices matrices_;
    test::FakeDecoderSources decoders_;
    test::FakeMeetingSources meetings_;
    test::FakeClients clients_;
    ChannelSearchOptions options_;
};

// A decoder card: main entry on `channel` and `panes` panes.
ChannelData& addDecoder(ChannelList& list, int channel, ST type, int panes) {
    // The main entry carries -1 as its running number and pane k carries k. The reference is
    // returned after the panes are added, so it relies on entries keeping their address while the
    // list grows.
    ChannelData& main = addEntry(list, {channel, 0, type, -1});
    for (int k = 1; k <= panes; ++k)
        addEntry(list, {channel, k, type, k});
    return main;
}

// Each matrix kind pairs with a second-level one and the pairing works both ways. The audio matrix
// has no partner and gives ctCtrl, while kinds that are no matrix come back unchanged. None of
// these has a signal type or counts as primary or second.
TEST(MatrixKinds, PairsAndTypes) {
    struct Case {
        CT kind;
        CT partner;
        ST type;
        bool primary;
        bool second;
    };
    const Case cases[] = {
        {CT::ctMatrixVga, CT::ctMatrixVga2, ST::VGA, true, false},
        {CT::ctMatrixVga2, CT::ctMatrixVga, ST::VGA, false, true},
        {CT::ctMatrixVideo, CT::ctMatrixVideo2, ST::VIDEO, true, false},
        {CT::ctMatrixDVI2, CT::ctMatrixDVI, ST::DVI, false, true},
        {CT::ctMatrixHDMI, CT::ctMatrixHDMI2, ST::HDMI, true, false},
        {CT::ctMatrixSDI2, CT::ctMatrixSDI, ST::SDI, false, true},
        {CT::ctMatrixAudio, CT::ctCtrl, ST::NoType, false, false},
        {CT::ctTimeScheduler, CT::ctTimeScheduler, ST::NoType, false, false},
        {CT::ctCtrl, CT::ctCtrl, ST::NoType, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matrixPartner(c.kind), c.partner) << toIndex(c.kind);
        EXPECT_EQ(matrixSignalType(c.kind), c.type) << toIndex(c.kind);
        EXPECT_EQ(isPrimaryMatrix(c.kind), c.primary) << toIndex(c.kind);
        EXPECT_EQ(isSecondMatrix(c.kind), c.second) << toIndex(c.kind);
    }
    // Matching is wider than comparing with matrixSignalType(): a video matrix has type VIDEO but
    // also takes sVideo8 and VIDEO8. CVBS stays outside that group.
    EXPECT_TRUE(matchMatrixType(CT::ctMatrixVideo2, ST::sVideo8));
    EXPECT_TRUE(matchMatrixType(CT::ctMatrixVideo, ST::VIDEO8));
    EXPECT_FALSE(matchMatrixType(CT::ctMatrixVideo, ST::CVBS));
    EXPECT_FALSE(matchMatrixType(CT::ctMatrixAudio, ST::VGA));
}

TEST_F(SearchTest, WhichMatrixFeedsAnInput) {
    ChannelData& sv8 = addEntry(list_, {1, 0, ST::sVideo8, 1});
    // Running number -1 marks a group entry rather than an input of its own. It is refused with
    // and without link mode, although VIDEO8 matches the video matrix by type.
    ChannelData& v8group = addEntry(list_, {2, 0, ST::VIDEO8, -1});
    ChannelData& vga = addEntry(list_, {3, 0, ST::VGA, 1});
    const FreeInputSearch s = search();

    // Without link mode the signal type decides. With it, inMapDev must be 1, so 0 and 2 are
    // refused. A configured inMapMatrix then overrides the type, which lets the video matrix feed
    // a VGA input, while ctCtrl means nothing is configured and the type decides again.
    struct Case {
        bool linkMode;
        int inMapDev;
        CT inMapMatrix;
        ChannelData* entry;
        CT kind;
        bool feeds;
    };
    const Case cases[] = {
        {false, 0, CT::ctCtrl, &sv8, CT::ctMatrixVideo2, true},
        {false, 0, CT::ctCtrl, &sv8, CT::ctMatrixVga, false},
        {false, 0, CT::ctCtrl, &v8group, CT::ctMatrixVideo, false},
        {true, 1, CT::ctMatrixVideo, &vga, CT::ctMatrixVideo, true},
        {true, 1, CT::ctMatrixVideo, &vga, CT::ctMatrixVga, false},
        {true, 1, CT::ctCtrl, &vga, CT::ctMatrixVga, true},
        {true, 1, CT::ctCtrl, &vga, CT::ctMatrixVga2, true},
        {true, 0, CT::ctCtrl, &vga, CT::ctMatrixVga, false},
        {true, 2, CT::ctCtrl, &vga, CT::ctMatrixVga, false},
        {true, 1, CT::ctCtrl, &v8group, CT::ctMatrixVideo, false},
    };
    for (const Case& c : cases) {
        // The searcher was built before this loop and still has to follow the change, so it must
        // read the link mode from the list at the time of the call.
        list_.matrixLinkMode = c.linkMode;
        c.entry->inMapDev = static_cast<std::uint8_t>(c.inMapDev);
        c.entry->inMapMatrix = c.inMapMatrix;
        EXPECT_EQ(s.isMatrixChannel(c.kind, c.entry), c.feeds)
            << c.linkMode << " " << c.inMapDev << " " << toIndex(c.inMapMatrix) << " "
            << toIndex(c.kind);
    }
    EXPECT_FALSE(s.isMatrixChannel(CT::ctMatrixVga, nullptr));

    // The output port: the configured port with links, else the running number.
    vga.inMapPort = 7;
    list_.matrixLinkMode = true;
    // The last row for this entry left inMapDev at 2, so the configured port is returned without
    // asking whether the entry is fed by a first device.
    EXPECT_EQ(s.matrixOutputPort(vga), 7);
    list_.matrixLinkMode = false;
    EXPECT_EQ(s.matrixOutputPort(vga), 1);
}

// A lower quality number needs a larger pane. On kind 2, single mode takes quality 0, two-way mode
// needs at least 1 and four-way mode at least 2, while a nine-way pane refuses 1 and takes 3. Kind
// 3 lifts the limit: its nine-way pane takes quality 1.
TEST_F(SearchTest, DecoderQualityOnOlderControllers) {
    ChannelData& nine = addDecoder(list_, 1, ST::DECODER2, 2);
    nine.setDecoderMode(WndMode::wmSub9);
    // The mode is set on the main entry but the question is put to pane 1, so the search has to
    // look up the pane's main entry to learn the layout.
    ChannelData& pane = *list_.findChannel(1, 1);
    struct Case {
        int kind;
        WndMode mode;
        int quality;
        bool takes;
    };
    const Case cases[] = {
        {1, WndMode::wmSub9, 1, false},  {2, WndMode::wmSub9, 1, false},
        {3, WndMode::wmSub9, 1, true},   {2, WndMode::wmSub9, 3, true},
        {2, WndMode::wmSub16, 2, false}, {2, WndMode::wmSub4, 2, true},
        {2, WndMode::wmSub4, 1, false},  {2, WndMode::wmTwo, 0, false},
        {2, WndMode::wmTwo, 1, true},    {2, WndMode::wmSingle, 0, true},
    };
    for (const Case& c : cases) {
        options_.deviceKind = c.kind;
        nine.setDecoderMode(c.mode);
        DecSourceInfo src{QStringLiteral("s"), c.quality, {}, -1};
        EXPECT_EQ(search().canTakeDecSource(pane, &src), c.takes)
            << c.kind << " " << int(c.mode) << " " << c.quality;
        // Without a source the quality is not asked.
        EXPECT_TRUE(search().canTakeDecSource(pane, nullptr));
    }
    // Main entries: only in single-source mode; unlisted entries never.
    nine.setDecoderMode(WndMode::wmSingle);
    EXPECT_TRUE(search().canTakeDecSource(nine, nullptr));
    // Cycling through sources does not count as single-source mode, so the main entry is refused
    // even when no source is given.
    nine.setDecoderMode(WndMode::wmSingleCycle);
    EXPECT_FALSE(search().canTakeDecSource(nine, nullptr));
    // The pane accepted a null source in every row above; taking it off the list is enough to have
    // it refused whatever its size.
    pane.listed = false;
    EXPECT_FALSE(search().canTakeDecSource(pane, nullptr));
}

// Follows one search through its order of preference: an input that already records the source,
// then the first one off the wall, then a busy one if the caller allows it. The VGA input on
// channel 1 comes first in the list and must be passed over each time, since it cannot decode.
TEST_F(SearchTest, FreeDecoderInputForASource) {
    addEntry(list_, {1, 0, ST::VGA, 1});
    ChannelData& d1 = addDecoder(list_, 2, ST::DECODER, 0);
    ChannelData& d2 = addDecoder(list_, 3, ST::DECODER, 0);
    ChannelData& d3 = addDecoder(list_, 4, ST::DECODER, 0);
    // This input never goes on the wall, so it would be the obvious free choice further down.
    // Being unlisted, it must not be handed out.
    d3.listed = false;
    const DecSourceInfo cam{QStringLiteral("cam"), 0, {}, -1};

    EXPECT_EQ(search().findFreeInputForDecSource(cam, false), &d1);
    // One already showing the source wins, on the wall or not.
    d2.inMapIDStr[0] = QStringLiteral("cam");
    wall_.show(3, 0);
    EXPECT_EQ(search().findFreeInputForDecSource(cam, false), &d2);
    d2.inMapIDStr[0].clear();
    // Else the first that is not on the wall; busy ones only when allowed.
    wall_.show(2, 0);
    // Channel 3 is still on the wall from the step before and channel 2 has just joined it, so
    // both listed decoders are busy. Only the unlisted one is free, and the answer is nothing.
    EXPECT_EQ(search().findFreeInputForDecSource(cam, false), nullptr);
    EXPECT_EQ(search().findFreeInputForDecSource(cam, true), &d1);
    // Meeting sources take the same road by id.
    d2.inMapIDStr[0] = QStringLiteral("rdv1");
    EXPECT_EQ(search().findFreeInputForRDVSource(QStringLiteral("rdv1"), false), &d2);
    // No input records rdv2 and both listed decoders are on the wall, so there is no answer until
    // busy inputs are allowed. The first in list order is then taken, not the one holding rdv1.
    EXPECT_EQ(search().findFreeInputForRDVSource(QStringLiteral("rdv2"), false), nullptr);
    EXPECT_EQ(search().findFreeInputForRDVSource(QStringLiteral("rdv2"), true), &d1);
    // The lookup by id only sees listed decoder or capture inputs.
    EXPECT_EQ(search().findChannelBySourceId(QStringLiteral("rdv1")), &d2);
    d3.inMapIDStr[0] = QStringLiteral("hidden");
    // The id is recorded on the entry, so only its missing listed flag keeps it from being found.
    EXPECT_EQ(search().findChannelBySourceId(QStringLiteral("hidden")), nullptr);
}

// A main input and its panes share the card output's windows: a main input in single mode
// decodes on the first, split on all its panes. A window on one of them takes the others'
// card windows, so a new source goes to an input whose card windows no window uses.
TEST_F(SearchTest, FreeDecoderInputLeavesCardWindowsThatWindowsUse) {
    struct Case {
        const char* name;
        WndMode mode;                          // of the main input on channel 1
        std::vector<std::pair<int, int>> shown;  // inputs with a window
        QString recordedOn;                    // the input that recorded "cam" ("1.1": pane 1)
        std::pair<int, int> expected;          // {0, 0}: none is free
    };
    // In single mode input 1.0 and pane 1.1 use the same first card window, so showing either one
    // rules out both and 1.2 is next. A two-way main takes windows 1 and 2, leaving 1.3. A shown
    // four-way main takes all four panes, which leaves only the card on channel 3. When just pane
    // 3 is shown, the split main still cannot take a source itself, so 1.1 is the answer.
    const std::vector<Case> cases = {
        {"nothing shown", WndMode::wmSingle, {}, {}, {1, 0}},
        {"single main shown holds pane 1", WndMode::wmSingle, {{1, 0}}, {}, {1, 2}},
        {"pane 1 shown holds the single main", WndMode::wmSingle, {{1, 1}}, {}, {1, 2}},
        {"two-way main holds panes 1 and 2", WndMode::wmTwo, {{1, 0}}, {}, {1, 3}},
        {"four-way main holds every pane", WndMode::wmSub4, {{1, 0}}, {}, {3, 0}},
        {"every card window held", WndMode::wmSub4, {{1, 0}, {3, 0}}, {}, {0, 0}},
        {"pane 3 shown holds only itself", WndMode::wmSub4, {{1, 3}}, {}, {1, 1}},
        {"a record under a window of the main is stale", WndMode::wmSingle, {{1, 0}}, "1.1",
         {1, 2}},
        {"a record on a shown input stays", WndMode::wmSingle, {{1, 0}}, "1.0", {1, 0}},
        {"a record on a free pane stays", WndMode::wmSingle, {{1, 0}}, "1.3", {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows run inside one test, so the fixture is not rebuilt between them. List and wall
        // are emptied by hand, and references into the old list must not be used after this.
        list_.clear();
        wall_ = test::FakeWall();
        ChannelData& main = addDecoder(list_, 1, ST::IPH2, 4);
        main.setDecoderMode(c.mode);
        addDecoder(list_, 3, ST::IPH2, 0);
        for (const auto& [channel, sub] : c.shown)
            wall_.show(channel, sub);
        if (!c.recordedOn.isEmpty()) {
            // "1.3" splits into channel 1 and pane 3. The record is set after the cards are built,
            // because the entry has to exist first.
            const QStringList at = c.recordedOn.split(u'.');
            list_.findChannel(at[0].toInt(), at[1].toInt())->setInMapIDStr(QStringLiteral("cam"));
        }
        const DecSourceInfo cam{QStringLiteral("cam"), 0, {}, -1};
        // Channel 0 stands for no answer and becomes a null pointer, so rows with and without a
        // result share the same comparison.
        const ChannelData* expected =
            c.expected.first ? list_.findChannel(c.expected.first, c.expected.second) : nullptr;
        EXPECT_EQ(search().findFreeInputForDecSource(cam, false), expected);
        // Meeting sources take the same road.
        EXPECT_EQ(search().findFreeInputForRDVSource(QStringLiteral("cam"), false), expected);
    }
}

// The remote snapshots ask one source per class: two sources of one class that no input
// names get the same answers on every input, whatever the card modes and the wall show; a
// source an input names is listed as named and may be answered otherwise.
TEST_F(SearchTest, SourcesOfOneClassAnswerAlikeUnlessAnInputNamesThem) {
    options_.deviceKind = 2;  // panes follow the source's quality
    for (const WndMode mode : {WndMode::wmSingle, WndMode::wmTwo, WndMode::wmSub4, WndMode::wmSub9,
                               WndMode::wmSub16}) {
        for (const bool shown : {false, true}) {
            // The number names the setup: half of it, rounded down, is the mode, and an odd number
            // means the main input is on the wall.
            SCOPED_TRACE(int(mode) * 2 + int(shown));
            list_.clear();
            wall_ = test::FakeWall();
            // The card has 16 panes in every mode, so the widest layout has an entry for each of
            // its windows and narrower ones leave panes over.
            addDecoder(list_, 1, ST::IPH2, 16).setDecoderMode(mode);
            addDecoder(list_, 3, ST::DECODER, 4).setDecoderMode(WndMode::wmSub4);
            list_.findChannel(3, 2)->setInMapIDStr(QStringLiteral("cam"));
            if (shown)
                wall_.show(1, 0);
            // Inputs without a recorded id must not add an empty name, so the one recorded source
            // is the whole result.
            EXPECT_EQ(search().namedDecSourceIds(), std::vector<QString>{QStringLiteral("cam")});
            for (int quality = 0; quality < 4; ++quality) {
                const DecSourceInfo a{QStringLiteral("a"), quality, {}, -1};
                const DecSourceInfo b{QStringLiteral("b"), quality, {}, -1};
                const DecSourceInfo cam{QStringLiteral("cam"), quality, {}, -1};
                // The two sources differ only in their id, so the id must not enter the class. If
                // it did, comparing their answers below would prove nothing about classes, and the
                // test stops here.
                ASSERT_EQ(FreeInputSearch::decSourceClass(a), FreeInputSearch::decSourceClass(b));
                EXPECT_EQ(search().findFreeInputForDecSource(a, false),
                          search().findFreeInputForDecSource(b, false)) << quality;
                EXPECT_EQ(search().findFreeInputForDecSource(a, true),
                          search().findFreeInputForDecSource(b, true)) << quality;
                // Equal search results could hide a difference on an input that was not chosen, so
                // each entry in the list is also asked directly.
                for (const auto& e : list_.channels())
                    EXPECT_EQ(search().canTakeDecSource(*e, &a), search().canTakeDecSource(*e, &b));
                // On kind 2 a four-way pane takes quality 2 but not 1, so at this quality pane 3.2
                // can accept the source it names. It then wins even when the card on channel 1,
                // which comes earlier in the list, has a free input.
                if (quality == 2) {  // the named input takes it, ahead of the free ones
                    EXPECT_EQ(search().findFreeInputForDecSource(cam, false), list_.findChannel(3, 2));
                }
            }
        }
    }
}

// The client's type decides which inputs qualify: a vtVNC client needs a capture input, while a
// vtQXDE client is decoded and goes to a decoder.
TEST_F(SearchTest, CaptureInputForAClient) {
    ChannelData& dec = addDecoder(list_, 1, ST::DECODER, 0);
    ChannelData& vnc1 = addEntry(list_, {2, 0, ST::VNC, 1});
    ChannelData& vnc2 = addEntry(list_, {3, 0, ST::VNC2, 1});
    clients_.clients.insert(QStringLiteral("pc"), {VNCType::vtVNC, QStringLiteral("PC")});
    clients_.clients.insert(QStringLiteral("qx"), {VNCType::vtQXDE, QStringLiteral("QX")});
    options_.supportVNC = true;

    EXPECT_EQ(search().findFreeInputForVNC(QStringLiteral("pc")), &vnc1);
    EXPECT_EQ(search().findFreeInputForVNC(QStringLiteral("qx")), &dec);
    // Free inputs exist here, but a client missing from the catalogue has no type to choose by, so
    // nothing is returned.
    EXPECT_EQ(search().findFreeInputForVNC(QStringLiteral("unknown")), nullptr);
    vnc2.inMapIDStr[0] = QStringLiteral("pc");
    wall_.show(3, 0);
    // The input that already records the client is returned although it is on the wall and the
    // other capture input is free.
    EXPECT_EQ(search().findFreeInputForVNC(QStringLiteral("pc")), &vnc2);
    vnc2.inMapIDStr[0].clear();
    wall_.show(2, 0);
    // Both capture inputs are on the wall now. The decoder is still free, but a vtVNC client does
    // not fall back to it.
    EXPECT_EQ(search().findFreeInputForVNC(QStringLiteral("pc")), nullptr);
    options_.supportVNC = false;
    // The decoder that served this client above is still free, so only the switched-off option
    // stops the search.
    EXPECT_EQ(search().findFreeInputForVNC(QStringLiteral("qx")), nullptr);
}

TEST_F(SearchTest, InputForAMatrixSource) {
    ChannelData& a = addEntry(list_, {1, 0, ST::VGA, 1});
    ChannelData& b = addEntry(list_, {2, 0, ST::VGA, 2});
    ChannelData& c = addEntry(list_, {3, 0, ST::VGA, 3});
    addEntry(list_, {4, 0, ST::HDMI, 1});
    WallShape shape;
    shape.colCount = 4;
    shape.rowCount = 2;
    shape.combWidth = 1920;
    shape.combHeight = 1080;
    // Reduces the result to its entry, with null for no match. It captures by reference, so later
    // changes to the shape and the options reach the next call.
    const auto found = [&](int input, const Rect& drop, ChannelData* given = nullptr) {
        const auto m =
            search().findInputForMatrixSource(CT::ctMatrixVga, input, drop, given, shape);
        return m ? m->entry : nullptr;
    };
    const Rect drop{0, 0, 100, 100};

    EXPECT_EQ(found(5, drop), &a);
    b.inMapInput = 5;
    EXPECT_EQ(found(5, drop), &b);  // already shows that matrix input
    // With simple links the recorded matrix input no longer counts: the second entry still records
    // input 5, yet the first free entry wins.
    options_.simpleMatrixLink = true;
    EXPECT_EQ(found(5, drop), &a);
    wall_.show(1, 0);
    EXPECT_EQ(found(5, drop), &b);
    wall_.show(2, 0);
    wall_.show(3, 0);
    // All three VGA inputs are on the wall. The HDMI input is free but has the wrong type, and
    // there is no fallback to a busy one.
    EXPECT_EQ(found(5, drop), nullptr);
    // A given entry gives its own port.
    const auto given = search().findInputForMatrixSource(CT::ctMatrixVga, 5, drop, &c, shape);
    ASSERT_TRUE(given);
    // The given entry is used although it is on the wall, where the search alone has just found
    // nothing. The port is its own running number, 3.
    EXPECT_EQ(given->entry, &c);
    EXPECT_EQ(given->port, 3);

    // A fixed screen map: column 1, row 1 of a 4-column wall with three inputs: (1+4) mod 3.
    options_.fixMatrixScrMap = true;
    // All three inputs are still on the wall, so with a fixed map the drop position alone decides.
    // Column 1 plus row 1 times 4 columns is 5, and 5 mod 3 is 2, the third input.
    EXPECT_EQ(found(5, Rect{1920 + 10, 1080 + 10, 2500, 1500}), &c);
    EXPECT_EQ(found(5, Rect{-50, -50, 10, 10}), &a);              // clamped to the first screen
    EXPECT_EQ(found(5, Rect{99999, 99999, 100000, 100000}), &b);  // (3 + 4) mod 3
    // With a width of 1920 this drop would fall in column 1 and give the second input. With width
    // 0 there is nothing to divide by, so the column is taken as 0 and the first input results.
    shape.combWidth = 0;  // a wall without extent maps to its first column
    EXPECT_EQ(found(5, Rect{1920 + 10, 0, 2500, 100}), &a);
    // The list has no SDI input, so there is no count to take the remainder by. The result is
    // empty even with the fixed map on.
    const auto none = search().findInputForMatrixSource(CT::ctMatrixSDI, 5, drop, nullptr, shape);
    EXPECT_FALSE(none);
}

TEST_F(SearchTest, CascadeLinks) {
    // Inputs fed by the first-level VGA matrix; its second matrix reaches it over links.
    ChannelData& a = addEntry(list_, {1, 0, ST::VGA, 1});
    ChannelData& b = addEntry(list_, {2, 0, ST::VGA, 2});
    // Each link holds its number, the second-matrix input it carries (0 for none) and its state.
    // The link number is also the first-level input that the link arrives on.
    matrices_.links[CT::ctMatrixVga2] = {{11, 0, 0}, {12, 3, 1}, {13, 4, 0}};

    const auto linked = [&](CT kind, int input) {
        const auto l = search().findLinkedPort(kind, input);
        return l ? l->linkNo : -1;
    };
    EXPECT_EQ(linked(CT::ctMatrixVga2, 3), 12);  // the link already carrying it
    EXPECT_EQ(linked(CT::ctMatrixVga, 4), 13);   // a first-level kind means its partner
    // No link carries input 9, so link 11, which carries nothing, is taken before a loaded link is
    // considered.
    EXPECT_EQ(linked(CT::ctMatrixVga2, 9), 11);  // a free link is taken without asking the wall
    EXPECT_EQ(search().findLinkedPort(CT::ctMatrixVga2, 3)->linkState, 1);
    // With no empty link left, a loaded one has to be reused, and that is allowed only while its
    // first-level input is not on the wall.
    matrices_.links[CT::ctMatrixVga2] = {{12, 3, 0}, {13, 4, 0}};
    EXPECT_EQ(linked(CT::ctMatrixVga2, 9), 12);  // first-level input 12 is not on the wall
    a.inMapInput = 12;
    b.inMapInput = 13;
    wall_.show(1, 0);
    // The first input now shows matrix input 12 on the wall, so switching link 12 would change a
    // visible picture. Link 13 is recorded on the second input, which is not shown yet.
    EXPECT_EQ(linked(CT::ctMatrixVga2, 9), 13);
    EXPECT_TRUE(search().isMatrixInputOnWall(CT::ctMatrixVga, 12));
    EXPECT_FALSE(search().isMatrixInputOnWall(CT::ctMatrixVga, 13));
    wall_.show(2, 0);
    // Both links now feed inputs on the wall, so none may be reused.
    EXPECT_EQ(linked(CT::ctMatrixVga2, 9), -1);
    EXPECT_EQ(linked(CT::ctMatrixHDMI2, 9), -1);  // no links

    // The input showing a matrix input, directly or through the link of a second matrix.
    EXPECT_EQ(search().findMatrixInputChannel(CT::ctMatrixVga, 12), &a);
    // Far input 4 travels over link 13, and the second entry shows first-level input 13. Input 7
    // is carried by no link, so its search ends before any entry is compared.
    EXPECT_EQ(search().findMatrixInputChannel(CT::ctMatrixVga2, 4), &b);
    EXPECT_EQ(search().findMatrixInputChannel(CT::ctMatrixVga2, 7), nullptr);
    EXPECT_EQ(search().findMatrixInputChannel(CT::ctMatrixAudio, 12), nullptr);
    a.inMapInput = 0;
    // An inMapInput of 0 means that no matrix input is shown. Entry and question both hold 0 here,
    // and they still must not match.
    EXPECT_EQ(search().findMatrixInputChannel(CT::ctMatrixVga, 0), nullptr);
}

TEST_F(SearchTest, MatrixInputCaptions) {
    ChannelData& vga = addEntry(list_, {1, 0, ST::VGA, 1});
    ChannelData& dvi = addEntry(list_, {2, 0, ST::DVI, 1});
    // Names are counted from 1, so input 2 is "PC2". Inputs 0 and 4 lie outside the three names
    // and fall back to the default.
    matrices_.names[CT::ctMatrixVga] = {QStringLiteral("PC1"), QStringLiteral("PC2"),
                                        QStringLiteral("Link A")};
    matrices_.names[CT::ctMatrixVga2] = {QStringLiteral("Far 1"), QStringLiteral("Far 2")};
    // Link 3 carries far input 2, so asking for input 3 follows the link to the second matrix and
    // gives "Far 2" instead of the port's own "Link A".
    matrices_.links[CT::ctMatrixVga2] = {{3, 2, 0}};
    matrices_.listedPorts[CT::ctMatrixVga] = {3};
    const QString def = QStringLiteral("default");
    struct Case {
        ChannelData* entry;
        int input;
        bool simple;
        const char* caption;
    };
    const Case cases[] = {
        {&vga, 2, false, "PC2"},
        {&vga, 3, false, "Far 2"},  // a cascade port names the input carried over it
        {&vga, 4, false, "default"},
        {&vga, 0, false, "default"},
        {&dvi, 1, false, "default"},  // its matrix has no port names
        {&vga, 2, true, "default"},
        {nullptr, 2, false, "default"},
    };
    for (const Case& c : cases) {
        options_.simpleMatrixLink = c.simple;
        EXPECT_EQ(getMatrixInputCaption(search(), c.entry, c.input, def),
                  QString::fromLatin1(c.caption))
            << c.input;
    }
    // A link without a carried input leaves the port's own name.
    options_.simpleMatrixLink = false;
    matrices_.links[CT::ctMatrixVga2] = {{3, 0, 0}};
    EXPECT_EQ(getMatrixInputCaption(search(), &vga, 3, def), QStringLiteral("Link A"));
}

TEST_F(SearchTest, SourceDisplayNames) {
    decoders_.sources.insert(QStringLiteral("d"),
                             {QStringLiteral("d"), 0, QStringLiteral("Gate cam"), 12});
    decoders_.sources.insert(QStringLiteral("plain"),
                             {QStringLiteral("plain"), 0, QStringLiteral("Yard"), 3});
    meetings_.names.insert(QStringLiteral("m"), QStringLiteral("Board room"));
    clients_.clients.insert(QStringLiteral("v"), {VNCType::vtVNC, QStringLiteral("Desk PC")});
    // This client shares its id with a decoder source. Its name appears only when decoder support
    // is off, which shows that the decoder catalogue is asked before the clients.
    clients_.clients.insert(QStringLiteral("d"), {VNCType::vtVNC, QStringLiteral("never")});
    const QString def = QStringLiteral("def");
    struct Case {
        bool decoder;
        bool network;
        bool vnc;
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {true, true, true, "d", "Gate cam"},   {false, true, true, "d", "never"},
        {true, true, true, "m", "Board room"}, {true, false, true, "m", "def"},
        {true, true, true, "v", "Desk PC"},    {true, true, false, "v", "def"},
        {true, true, true, "x", "def"},
    };
    // A switched-off catalogue is skipped even though it holds the id, so those rows end at the
    // default. The last row leaves all three switches on for the checks after the loop.
    for (const Case& c : cases) {
        options_.supportDecoder = c.decoder;
        options_.networkServer = c.network;
        options_.supportVNC = c.vnc;
        EXPECT_EQ(getSourceDisplayName(search(), QString::fromLatin1(c.id), def),
                  QString::fromLatin1(c.name))
            << c.id;
    }
    // The last field of the source info decides: 12 qualifies and 3 does not. An id missing from
    // the catalogue gives false.
    EXPECT_TRUE(isGB28181CSSource(search(), QStringLiteral("d")));
    EXPECT_FALSE(isGB28181CSSource(search(), QStringLiteral("plain")));
    EXPECT_FALSE(isGB28181CSSource(search(), QStringLiteral("x")));
}

TEST_F(SearchTest, PickListsOfBusyInputs) {
    ChannelData& dec = addDecoder(list_, 1, ST::DECODER2, 2);
    dec.setDecoderMode(WndMode::wmSub9);
    ChannelData& vga = addEntry(list_, {3, 0, ST::VGA, 1});
    ChannelData& vga2 = addEntry(list_, {4, 0, ST::VGA, 2});
    options_.deviceKind = 2;

    // Nothing on the wall: the decoder message, also for the capture pick.
    InputPickList p = decoderPickList(search(), nullptr);
    EXPECT_EQ(p.title, QStringLiteral("DECODER"));
    EXPECT_TRUE(p.candidates.empty());
    EXPECT_EQ(p.emptyMessage, QString::fromUtf16(u"没有检测到解码器输入卡，请与系统管理员联系！"));
    p = vncPickList(search());
    EXPECT_EQ(p.title, QStringLiteral("VNC"));
    EXPECT_EQ(p.emptyMessage, QString::fromUtf16(u"没有检测到解码器输入卡，请与系统管理员联系！"));

    wall_.show(1, 0, QStringLiteral("Main"));
    wall_.show(1, 2, QStringLiteral("Pane"));
    wall_.show(3, 0, QStringLiteral("PC"));
    p = decoderPickList(search(), nullptr);
    // Only decoder inputs on the wall are offered, so the VGA window is left out. Without a source
    // nothing is filtered by what an input can take, so the split main entry is listed too.
    ASSERT_EQ(p.candidates.size(), 2u);
    EXPECT_EQ(p.candidates[0].caption, QStringLiteral("Main"));
    EXPECT_EQ(p.candidates[0].entry, &dec);
    // With a 720P source only inputs that can take it are offered (a nine-way pane cannot).
    const DecSourceInfo hd{QStringLiteral("hd"), 1, {}, -1};
    p = decoderPickList(search(), &hd);
    // Both candidates drop out for different reasons: the main entry is split, and its nine-way
    // pane is too small for quality 1 on a kind 2 controller.
    EXPECT_TRUE(p.candidates.empty());

    p = matrixPickList(search(), CT::ctMatrixVga);
    EXPECT_EQ(p.title, QStringLiteral("VGA"));
    // The second VGA input is not on the wall yet, so only the first is a candidate.
    ASSERT_EQ(p.candidates.size(), 1u);
    EXPECT_EQ(p.candidates[0].entry, &vga);
    p = matrixPickList(search(), CT::ctMatrixHDMI);
    EXPECT_TRUE(p.candidates.empty());
    EXPECT_EQ(p.emptyMessage,
              QString::fromUtf16(u"没有配置 HDMI 使用的输入端口，请与系统管理员联系！"));

    vga.inMapInput = 5;
    vga2.inMapInput = 6;
    wall_.show(4, 0, QStringLiteral("PC2"));
    // Both VGA inputs are on the wall now, showing matrix inputs 5 and 6. Only port 6 is listed,
    // so only the input showing it is offered, under the title of the second matrix.
    matrices_.listedPorts[CT::ctMatrixVga] = {6};
    p = matrixLinkPickList(search(), CT::ctMatrixVga);
    EXPECT_EQ(p.title, comTypeToStr(CT::ctMatrixVga2));
    ASSERT_EQ(p.candidates.size(), 1u);
    EXPECT_EQ(p.candidates[0].caption, QStringLiteral("PC2"));
}

TEST(FreeInputSearchServices, RunsOnTheUnavailableServices) {
    // Before the matrix panels and source catalogues exist, the searches find nothing and
    // name nothing, and never reach a missing service.
    MainServices services = makeUnavailableServices();
    // These services are dereferenced below, so the test stops here if one is missing. They must
    // be real objects that answer with nothing, not null pointers.
    ASSERT_TRUE(services.matrixPanels);
    ASSERT_TRUE(services.meetingSources);
    ChannelList list;
    ChannelData& vga = addEntry(list, {1, 0, ST::VGA, 1});
    test::FakeWall wall;
    test::FakeClients clients;
    ChannelSearchOptions options;
    // The switches are on so that the lookups get as far as the placeholder catalogues; switched
    // off, they would be skipped and the test would show nothing about them.
    options.supportDecoder = true;
    options.networkServer = true;
    const FreeInputSearch s(list, wall, *services.matrixPanels, *services.decoderSources,
                            *services.meetingSources, clients, options);
    const QString def = QStringLiteral("def");
    EXPECT_EQ(getMatrixInputCaption(s, &vga, 1, def), def);
    EXPECT_EQ(getSourceDisplayName(s, QStringLiteral("x"), def), def);
    EXPECT_FALSE(s.findLinkedPort(CT::ctMatrixVga2, 1));
    EXPECT_EQ(s.findMatrixInputChannel(CT::ctMatrixVga2, 1), nullptr);
    EXPECT_FALSE(isGB28181CSSource(s, QStringLiteral("x")));
}

}  // namespace
