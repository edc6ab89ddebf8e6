/*
 * Checks how the card codes a controller reports, one per slot, become a flat list of channel
 * entries with slot, port, channel, sub-channel, type, number and name. Most tests build a
 * CardReport with report() and pass it to expectRows, which compares the complete list, its order
 * included. Fields outside Row, such as mode names and the VGA card variant, are checked directly
 * on the entries. The result also depends on the device kind, the configured ranges, the
 * controller version and the build options, so each test sets those it needs and leaves the rest
 * at their defaults.
 */
#include "main/channels/channel_entries.h"
#include "main/channels/controller_card_report.h"
#include "main/connection/controller_info.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

using ST = SignalType;

// The fields that expectRows compares. The expected lists fill it by position, so a change in the
// order of the members changes their meaning.
struct Row {
    int slot;
    int port;
    int channel;
    int sub;
    ST type;
    int typeIndex;
    QString name;
    int state;
};

std::vector<Row> rows(const std::vector<ChannelEntryDesc>& entries) {
    std::vector<Row> out;
    for (const ChannelEntryDesc& d : entries) {
        out.push_back({d.slot, d.port, d.channel, d.subChannel, d.signalType, d.typeIndex, d.name,
                       d.stateImage});
    }
    return out;
}

// Turns a list into text with one line per entry, so a failed comparison prints both lists in
// readable form and shows a missing, extra or misplaced entry.
std::string describe(const std::vector<Row>& rs) {
    std::string s;
    for (const Row& r : rs) {
        s += QStringLiteral("slot %1 port %2 ch %3.%4 type %5 idx %6 \"%7\" state %8\n")
                 .arg(r.slot)
                 .arg(r.port)
                 .arg(r.channel)
                 .arg(r.sub)
                 .arg(static_cast<int>(r.type))
                 .arg(r.typeIndex)
                 .arg(r.name)
                 .arg(r.state)
                 .toStdString();
    }
    return s;
}

// The first code belongs to slot 1, the next to slot 2 and so on. The ranges stay empty, and a
// test that needs configured slots adds them afterwards.
CardReport report(int kind, std::initializer_list<int> codes, int version = -1) {
    CardReport r;
    r.deviceKind = kind;
    for (int c : codes)
        r.cardCodes.append(static_cast<quint8>(c));
    r.deviceVersion = version;
    return r;
}

// Both sides are turned into text before the comparison. Mode names, cvbsMode and vgaCardKind are
// not part of it, so a difference in those goes unnoticed here.
void expectRows(const CardReport& r, const std::vector<Row>& expected,
                const ChannelBuildOptions& options = {}) {
    EXPECT_EQ(describe(rows(describeChannelEntries(r, options))), describe(expected));
}

QString u(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

// Code 33 is 32 + 1, a VGA card. Slot s starts at channel 2 * (s - 1) + 1, so slot 3 holds
// channels 5 and 6. On this list the first port of an odd slot gets state 2, while the first port
// of slot 2 gets 1 like the second ports.
TEST(ChannelEntries, ThreeVgaCardsOfTheCurrentListGiveSixNumberedInputs) {
    expectRows(report(2, {33, 33, 33}), {
                                            {1, 1, 1, 0, ST::VGA, 1, u(u"VGA输入1"), 2},
                                            {1, 2, 2, 0, ST::VGA, 2, u(u"VGA输入2"), 1},
                                            {2, 1, 3, 0, ST::VGA, 3, u(u"VGA输入3"), 1},
                                            {2, 2, 4, 0, ST::VGA, 4, u(u"VGA输入4"), 1},
                                            {3, 1, 5, 0, ST::VGA, 5, u(u"VGA输入5"), 2},
                                            {3, 2, 6, 0, ST::VGA, 6, u(u"VGA输入6"), 1},
                                        });
}

// Each of the two groups has a main entry, with sub-channel 0 and type index -1, followed by its
// four panes. The type index runs on across the groups, so the second group has 5 to 8, while its
// sub-channels start again at 1. The port counts main entries as well and reaches 10.
TEST(ChannelEntries, FourWayDecoderCardGivesGroupsWithModeNames) {
    // Slot 1 empty (a placeholder on an odd slot), slot 2 a four-way decoder card.
    const auto entries = describeChannelEntries(report(2, {0, 10}), {});
    expectRows(report(2, {0, 10}), {
                                       {1, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3},
                                       {2, 1, 3, 0, ST::DECODER2, -1, u(u"DECODER输入1"), 1},
                                       {2, 2, 3, 1, ST::DECODER2, 1, u(u"DECODER输入1.1"), 1},
                                       {2, 3, 3, 2, ST::DECODER2, 2, u(u"DECODER输入1.2"), 1},
                                       {2, 4, 3, 3, ST::DECODER2, 3, u(u"DECODER输入1.3"), 1},
                                       {2, 5, 3, 4, ST::DECODER2, 4, u(u"DECODER输入1.4"), 1},
                                       {2, 6, 4, 0, ST::DECODER2, -1, u(u"DECODER输入2"), 1},
                                       {2, 7, 4, 1, ST::DECODER2, 5, u(u"DECODER输入2.1"), 1},
                                       {2, 8, 4, 2, ST::DECODER2, 6, u(u"DECODER输入2.2"), 1},
                                       {2, 9, 4, 3, ST::DECODER2, 7, u(u"DECODER输入2.3"), 1},
                                       {2, 10, 4, 4, ST::DECODER2, 8, u(u"DECODER输入2.4"), 1},
                                   });
    // One placeholder and two groups of 1 + 4 entries make 11. The size is asserted first because
    // the checks below index into the list.
    ASSERT_EQ(entries.size(), 11u);
    // The position in the list stands for the display mode: index 1 names four panes, index 3 nine
    // and index 4 sixteen. The text gives the first and the last pane, even where a group of this
    // card has only four.
    EXPECT_EQ(entries[1].modeNames,
              QStringList({u(u"DECODER输入(1.1-1.0)"), u(u"DECODER输入(1.1-1.4)"),
                           u(u"DECODER输入(1.1-1.2)"), u(u"DECODER输入(1.1-1.9)"),
                           u(u"DECODER输入(1.1-1.16)"), u(u"DECODER输入(1.1-1.0)")}));
    EXPECT_EQ(entries[6].modeNames[1], u(u"DECODER输入(2.1-2.4)"));
    // Only the main entry of a group changes its name with the mode; a pane has no mode names.
    EXPECT_TRUE(entries[2].modeNames.isEmpty());
}

TEST(ChannelEntries, SixteenWayDecoderCards) {
    // Code 76 is an IPH24K card on the current list (76 - 44 = 32): one group on channel 1.
    auto entries = describeChannelEntries(report(3, {76}), {});
    // One main entry and sixteen panes.
    ASSERT_EQ(entries.size(), 17u);
    EXPECT_EQ(entries[0].name, u(u"IPH24K输入1.1"));
    EXPECT_EQ(entries[0].typeIndex, -1);
    EXPECT_EQ(entries[0].modeNames[4], u(u"IPH24K输入(1.1.1-1.1.16)"));
    for (int k = 1; k <= 16; ++k) {
        const ChannelEntryDesc& d = entries[static_cast<std::size_t>(k)];
        EXPECT_EQ(d.channel, 1);
        EXPECT_EQ(d.subChannel, k);
        // Unlike on the four-way card, the type index does not count the panes: all sixteen carry
        // 1.
        EXPECT_EQ(d.typeIndex, 1);
        EXPECT_EQ(d.name, u(u"IPH24K输入1.1.") + QString::number(k));
    }

    // "*" is a DECODERII card: two groups, both numbered by the card's running number; the
    // second card counts on.
    entries = describeChannelEntries(report(2, {42, 43}), {});
    // Two cards with two groups of 17 entries each make 68. The groups therefore start at 0, 17,
    // 34 and 51, and entry 67 is the last pane of the fourth group.
    ASSERT_EQ(entries.size(), 68u);
    EXPECT_EQ(entries[0].name, u(u"DECODERII输入1.1"));
    EXPECT_EQ(entries[0].channel, 1);
    EXPECT_EQ(entries[17].name, u(u"DECODERII输入1.2"));
    EXPECT_EQ(entries[17].channel, 2);
    EXPECT_EQ(entries[17].modeNames[3], u(u"DECODERII输入(1.2.1-1.2.9)"));
    EXPECT_EQ(entries[18].name, u(u"DECODERII输入1.2.1"));
    EXPECT_EQ(entries[34].name, u(u"DECODERII输入2.1"));
    // The second card sits in slot 2, so its first group is on channel 3 and its second on channel
    // 4.
    EXPECT_EQ(entries[34].channel, 3);
    EXPECT_EQ(entries[67].name, u(u"DECODERII输入2.2.16"));
    EXPECT_EQ(entries[67].channel, 4);
}

// A group is one main entry, named after the range of its inputs, and four single inputs. A card
// with one group therefore gives five entries and a card with two gives ten.
TEST(ChannelEntries, CvbsCardsGroupTheirInputsByFour) {
    // 57 - 32 = 25: CVBS8 (one group); then a CVBS8 raw code continues the numbering.
    auto entries = describeChannelEntries(report(2, {57, 25}), {});
    expectRows(report(2, {57}), {
                                    {1, 1, 1, 0, ST::CVBS8, -1, u(u"CVBS输入(1.1-1.4)"), 2},
                                    {1, 2, 1, 1, ST::CVBS8, 1, u(u"CVBS输入1.1"), 1},
                                    {1, 3, 1, 2, ST::CVBS8, 2, u(u"CVBS输入1.2"), 1},
                                    {1, 4, 1, 3, ST::CVBS8, 3, u(u"CVBS输入1.3"), 1},
                                    {1, 5, 1, 4, ST::CVBS8, 4, u(u"CVBS输入1.4"), 1},
                                });
    ASSERT_EQ(entries.size(), 10u);
    // The main entry starts in the four-way mode, its inputs in single mode.
    EXPECT_EQ(entries[0].cvbsMode, WndMode::wmSub4);
    EXPECT_EQ(entries[1].cvbsMode, WndMode::wmSingle);
    EXPECT_EQ(entries[5].name, u(u"CVBS输入(2.1-2.4)"));
    // The group number and the channel differ: the second CVBS8 card is group 2, but slot 2 starts
    // at channel 3.
    EXPECT_EQ(entries[5].channel, 3);
    EXPECT_EQ(entries[9].name, u(u"CVBS输入2.4"));

    // CVBS16 makes two groups on channels B and B + 1.
    entries = describeChannelEntries(report(2, {26}), {});
    ASSERT_EQ(entries.size(), 10u);
    // Here both groups belong to the card in slot 1, so group 2 is on channel 2 and not on 3 as
    // above.
    EXPECT_EQ(entries[5].channel, 2);
    EXPECT_EQ(entries[5].name, u(u"CVBS输入(2.1-2.4)"));
    // The type index counts the inputs of both groups, so the last one has 8.
    EXPECT_EQ(entries[9].typeIndex, 8);
}

TEST(ChannelEntries, EightWayVideoCardGroupsFollowTheEdition) {
    // VIDEO8 (13) on the older list: numbers from the slot's place in its range.
    CardReport r = report(1, {13});
    // The first number is the card code and the second the slot where its range starts.
    r.ranges.triples = {{13, 1, 2}};
    auto entries = describeChannelEntries(r, {});
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0].name, u(u"mVIDEO输入(1-4)"));
    EXPECT_EQ(entries[1].name, u(u"mVIDEO输入1"));
    EXPECT_EQ(entries[5].name, u(u"mVIDEO输入(5-8)"));
    EXPECT_EQ(entries[9].name, u(u"mVIDEO输入8"));

    ChannelBuildOptions hide;
    // Leaves out the two group entries, which takes the list from 10 to 8. The inputs keep
    // sub-channels from 1, but the ports are counted without the group entries, so the first input
    // moves to port 1. Entry 4 is then the first input of the second group.
    hide.hide4In1Mode = true;
    entries = describeChannelEntries(r, hide);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].subChannel, 1);
    EXPECT_EQ(entries[0].port, 1);
    EXPECT_EQ(entries[4].channel, 2);
}

// Code 32 in slot 3 counts as empty on the current list, since 32 - 32 = 0. Slot 2 gives no
// placeholder there because only the odd slot of a pair does.
TEST(ChannelEntries, SlotsWithoutAMatchingCard) {
    // Empty slots: the current lists give one placeholder per pair of slots, the older list
    // one per slot.
    expectRows(report(2, {0, 0, 32}), {
                                          {1, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3},
                                          {3, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3},
                                      });
    expectRows(report(1, {0, 0}), {
                                      {1, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3},
                                      {2, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3},
                                  });

    // A card the controller is not configured for keeps its channels.
    expectRows(report(1, {4}), {
                                   {1, 1, 1, 0, ST::HDMI, 0, u(u"检测到 HDMI 卡需配置"), 2},
                                   {1, 2, 2, 0, ST::HDMI, 0, u(u"检测到 HDMI 卡需配置"), 1},
                               });

    // Configured slots without a card: numbered from their place in the range, channel 0.
    CardReport missing = report(1, {0, 0, 0});
    // The range starts at slot 2, so slot 1 stays a plain placeholder. The number is 2 * (slot -
    // 2) + port, which gives slot 3 the inputs 3 and 4. The type and name are known from the
    // configuration even though no card is there.
    missing.ranges.triples = {{4, 2, 4}};
    expectRows(missing, {
                            {1, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3},
                            {2, 1, 0, 0, ST::HDMI, 1, u(u"HDMI输入1"), 3},
                            {2, 2, 0, 0, ST::HDMI, 2, u(u"HDMI输入2"), 1},
                            {3, 1, 0, 0, ST::HDMI, 3, u(u"HDMI输入3"), 3},
                            {3, 2, 0, 0, ST::HDMI, 4, u(u"HDMI输入4"), 1},
                        });

    // Codes no card type matches (of the slot and of a configured range) are empty slots,
    // never a pair of inputs of no type.
    for (const int code : {100, 255, 79}) {
        // Slot 1 is odd, so the current list and the older list both give exactly one placeholder
        // for it.
        expectRows(report(2, {code}), {{1, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3}});
        expectRows(report(1, {code}), {{1, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3}});
    }
    CardReport badRange = report(1, {0});
    // The slot is empty and its range names a code without a card type, so neither source gives a
    // type to show.
    badRange.ranges.triples = {{99, 1, 2}};
    expectRows(badRange, {{1, 1, 0, 0, ST::NoType, 0, u(u"预留扩展"), 3}});

    // No controller kind: nothing.
    EXPECT_TRUE(describeChannelEntries(report(0, {33, 33}), {}).empty());
}

TEST(ChannelEntries, DetectedCardDifferentFromTheConfiguredType) {
    CardReport r = report(1, {2, 1});
    // VGA is configured from slot 1 on. The conflicting card still uses up the numbers 1 and 2, so
    // the matching card in slot 2 gets 3 and 4 and its usual names.
    r.ranges.triples = {{1, 1, 3}};
    // Slot 1 holds a DVI card where VGA is configured: conflict names, the configured type.
    expectRows(r, {
                      {1, 1, 1, 0, ST::VGA, 1, u(u"检测与配置冲突"), 2},
                      {1, 2, 2, 0, ST::VGA, 2, u(u"检测与配置冲突"), 1},
                      {2, 1, 3, 0, ST::VGA, 3, u(u"VGA输入3"), 2},
                      {2, 2, 4, 0, ST::VGA, 4, u(u"VGA输入4"), 1},
                  });
}

TEST(ChannelEntries, WideCardsDependOnTheControllerVersion) {
    // Two-port HDMI4K card: channels 1 and 3 on old controllers, one input from version 1.
    expectRows(report(2, {16}, 0), {
                                       {1, 1, 1, 0, ST::HDMI4K, 1, u(u"HDMI4K输入1"), 2},
                                       {1, 2, 3, 0, ST::HDMI4K, 2, u(u"HDMI4K输入2"), 1},
                                   });
    // A version of -1, the default of report(), is treated like version 0.
    expectRows(report(2, {16}, -1), {
                                        {1, 1, 1, 0, ST::HDMI4K, 1, u(u"HDMI4K输入1"), 2},
                                        {1, 2, 3, 0, ST::HDMI4K, 2, u(u"HDMI4K输入2"), 1},
                                    });
    // With one input per card, the card in slot 2 takes channel 3, the first channel of its slot.
    // On old controllers that channel belongs to the second port of a card in slot 1.
    expectRows(report(2, {16, 16}, 1), {
                                           {1, 1, 1, 0, ST::HDMI4K, 1, u(u"HDMI4K输入1"), 2},
                                           {2, 1, 3, 0, ST::HDMI4K, 2, u(u"HDMI4K输入2"), 1},
                                       });
}

// Sub-channels start at 0 and each one is a real input. That differs from the decoder and CVBS
// groups, where 0 is the main entry.
TEST(ChannelEntries, MultiPortVideoCardsShareChannels) {
    // sVideo4: four ports on one channel as sub-channels 0..3; sVideo8 two channels.
    expectRows(report(2, {7}), {
                                   {1, 1, 1, 0, ST::sVideo4, 1, u(u"mVIDEO输入1"), 2},
                                   {1, 2, 1, 1, ST::sVideo4, 2, u(u"mVIDEO输入2"), 1},
                                   {1, 3, 1, 2, ST::sVideo4, 3, u(u"mVIDEO输入3"), 1},
                                   {1, 4, 1, 3, ST::sVideo4, 4, u(u"mVIDEO输入4"), 1},
                               });
    const auto entries = describeChannelEntries(report(2, {8}), {});
    ASSERT_EQ(entries.size(), 8u);
    // Four ports share a channel, so with the card in slot 1 entry i is on channel 1 + i / 4 with
    // sub-channel i % 4. Entry 4 gives channel 2, sub-channel 0, and entry 7 gives sub-channel 3.
    EXPECT_EQ(entries[4].channel, 2);
    EXPECT_EQ(entries[4].subChannel, 0);
    EXPECT_EQ(entries[7].subChannel, 3);
    // One-port cards.
    expectRows(report(2, {9, 0, 6}), {
                                         {1, 1, 1, 0, ST::DECODER, 1, u(u"DECODER输入1"), 2},
                                         {3, 1, 5, 0, ST::NETGround, 1, u(u"NET输入1"), 2},
                                     });
}

TEST(ChannelEntries, VgaCardVariantCarriesOverToLaterWideAndPlainCards) {
    // "2" marks the VGA card variant; it stays set until a plain VGA code resets it.
    const auto entries = describeChannelEntries(report(2, {50, 4, 33}), {});
    ASSERT_EQ(entries.size(), 6u);
    // Each card gives two entries: the first pair comes from code 50, the second from the HDMI
    // card, which takes over the variant, and the third from code 33, which resets it.
    const std::vector<int> kinds = {entries[0].vgaCardKind, entries[1].vgaCardKind,
                                    entries[2].vgaCardKind, entries[3].vgaCardKind,
                                    entries[4].vgaCardKind, entries[5].vgaCardKind};
    EXPECT_EQ(kinds, (std::vector<int>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(entries[0].signalType, ST::VGA);
    // Group entries never carry it.
    const auto cvbs = describeChannelEntries(report(2, {50, 25}), {});
    // Entries 0 and 1 belong to the VGA card in slot 1, so index 2 is the main entry of the CVBS
    // group.
    EXPECT_EQ(cvbs[2].vgaCardKind, 0);
}

TEST(ChannelEntries, OfflineSampleList) {
    ChannelBuildOptions o;
    o.offlineMode = true;
    // No codes and no device kind: without offline mode such a report gives an empty list, so the
    // entries below come from the options alone.
    const CardReport none;
    expectRows(none,
               {
                   {1, 1, 1, 0, ST::VGA, 1, u(u"VGA输入1"), 2},
                   {1, 2, 2, 0, ST::VGA, 2, u(u"VGA输入2"), 1},
                   {2, 1, 3, 0, ST::DVI, 1, u(u"DVI输入1"), 2},
                   {2, 2, 4, 0, ST::DVI, 2, u(u"DVI输入2"), 1},
                   {3, 1, 5, 0, ST::VIDEO, 1, u(u"VIDEO输入1"), 2},
                   {3, 2, 6, 0, ST::VIDEO, 2, u(u"VIDEO输入2"), 1},
               },
               o);
    // Holding Ctrl makes the sample list longer: seven slots with two inputs each, 14 in all.
    // Entry 6 is the first input of slot 4, and entry 13 the second input of slot 7 on channel 14.
    o.ctrlHeld = true;
    const auto entries = describeChannelEntries(none, o);
    ASSERT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries[6].name, u(u"DECODER2输入1"));
    EXPECT_EQ(entries[8].signalType, ST::VNC2);
    EXPECT_EQ(entries[13].channel, 14);
    EXPECT_EQ(entries[13].slot, 7);

    // Ctrl is still held here and does not turn crops on; altHeld does.
    EXPECT_FALSE(cropsSupportedFor(none, o));
    o.altHeld = true;
    EXPECT_TRUE(cropsSupportedFor(none, o));
    EXPECT_TRUE(vgaAutoSupportedFor(o));
}

TEST(ChannelEntries, CropAndVgaAutoSupportOfAConnectedController) {
    struct Case {
        int kind;
        bool devMode;
        bool sceneFormat2;
        bool vgaAuto;
        bool crops;
        bool vgaAutoSupported;
    };
    // The first row, kind 2 without any option, supports neither feature. Crops come with kind 3,
    // with devMode, or on kind 1 with hasSceneFormat2. hasVGAAuto switches on VGA auto alone,
    // while devMode switches on both.
    const Case cases[] = {
        {2, false, false, false, false, false}, {3, false, false, false, true, false},
        {2, true, false, false, true, true},    {1, false, true, false, true, false},
        {2, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        ChannelBuildOptions o;
        o.devMode = c.devMode;
        o.hasSceneFormat2 = c.sceneFormat2;
        o.hasVGAAuto = c.vgaAuto;
        CardReport r;
        r.deviceKind = c.kind;
        EXPECT_EQ(cropsSupportedFor(r, o), c.crops) << c.kind;
        // Takes only the options, so the device kind of the row has no influence on this result.
        EXPECT_EQ(vgaAutoSupportedFor(o), c.vgaAutoSupported) << c.kind;
    }
}

TEST(ChannelEntries, SlotsBeyondTheChannelRangeAreNotRead) {
    CardReport r;
    r.deviceKind = 2;
    // Far more codes than there are slots. Two inputs per card would otherwise run up to channel
    // 400.
    r.cardCodes = QList<quint8>(200, 33);
    const auto entries = describeChannelEntries(r, {});
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(2 * kMaxCardSlots));
    // The second input of slot s is on channel 2 * s, so the last slot read is 127.
    EXPECT_EQ(entries.back().channel, 254);
    EXPECT_EQ(entries.back().slot, kMaxCardSlots);
}

TEST(ChannelEntries, ReportOfAConnection) {
    ControllerInfo info;
    info.deviceKind = 3;
    info.deviceVersion = 2;
    info.cards.types = {33, 16, 33};
    info.cardRanges.triples = {{1, 1, 2}};
    struct Case {
        int cardCount;
        int codes;
    };
    // The number of codes is the smaller of cardCount and the length of the type list: 9 is cut to
    // the 3 types present. Zero and a negative count give no codes, while kind, version and ranges
    // are still copied.
    const Case cases[] = {{2, 2}, {3, 3}, {9, 3}, {0, 0}, {-1, 0}};
    for (const Case& c : cases) {
        info.cardCount = c.cardCount;
        const CardReport r = cardReportFromController(info);
        EXPECT_EQ(r.cardCodes.size(), c.codes) << c.cardCount;
        EXPECT_EQ(r.deviceKind, 3);
        EXPECT_EQ(r.deviceVersion, 2);
        EXPECT_EQ(r.ranges.triples.size(), 1);
    }
    // Only the first two types, 33 and 16, are taken. The VGA card gives two entries and the wide
    // card one, three in all; the third type would have added two more.
    info.cardCount = 2;
    // A version of 1 or more gives the wide card one input.
    EXPECT_EQ(describeChannelEntries(cardReportFromController(info), {}).size(), 3u);
}
