/*
 * Checks which items the input menu offers for a channel entry and a set of facts. The tests start
 * from factsFor, which switches the support flags on, and then change single facts to see which
 * items go or come. Results that would be read from a controller, such as the logo switch or the
 * decoder mode, are put into the facts by hand. needsLogoRead and needsDecoderModeRead say when
 * such a read is wanted, and are checked against the same entries.
 */
#include "main/sources/property_menu_rules.h"

#include "main/channels/channel_data.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vx;
using ST = SignalType;

namespace {

// Channel and sub-channel are narrowed to eight bits, so the arguments must lie in 0 to 255. In
// the cases below sub-channel 0 is a main entry and a higher one is a pane of it.
std::unique_ptr<ChannelData> entry(int channel, int sub, ST type) {
    auto e = std::make_unique<ChannelData>();
    e->channel = std::uint8_t(channel);
    e->subChannel = std::uint8_t(sub);
    e->signalType = type;
    return e;
}

// The facts hold a plain pointer to the entry. The caller keeps the entry alive for as long as the
// facts are used.
PropertyMenuFacts factsFor(const std::unique_ptr<ChannelData>& e) {
    PropertyMenuFacts f;
    f.entry = e.get();
    f.cropsSupported = true;
    f.vgaAutoSupported = true;
    f.supportDecoder = true;
    f.supportVNC = true;
    f.deviceKind = 2;
    return f;
}

}  // namespace

TEST(PropertyMenuRules, RenameCropsAndVGA) {
    const auto vga = entry(1, 0, ST::VGA);
    // Same signal type as the entry above but on channel 0, which gets neither a rename nor a crop
    // item.
    const auto slot = entry(0, 0, ST::VGA);
    const auto ground = entry(2, 0, ST::NETGround);

    PropertyMenuOffer o = propertyMenuOffer(factsFor(vga));
    EXPECT_TRUE(o.rename);
    EXPECT_TRUE(o.addSubWin);
    EXPECT_FALSE(o.delSubWin);
    EXPECT_TRUE(o.vgaAuto);

    PropertyMenuFacts f = factsFor(vga);
    // A selected crop swaps the items: adding goes away, deleting and editing appear. Without crop
    // support deleting disappears again, even though the crop is still selected.
    f.cropSelected = true;
    o = propertyMenuOffer(f);
    EXPECT_FALSE(o.addSubWin);
    EXPECT_TRUE(o.delSubWin);
    EXPECT_TRUE(o.editSubWin);
    f.cropsSupported = false;
    f.vgaAutoSupported = false;
    o = propertyMenuOffer(f);
    EXPECT_FALSE(o.delSubWin);
    EXPECT_FALSE(o.vgaAuto);

    o = propertyMenuOffer(factsFor(slot));
    EXPECT_FALSE(o.rename);
    EXPECT_FALSE(o.addSubWin);
    o = propertyMenuOffer(factsFor(ground));
    // An NETGround entry can be renamed but offers no crops, so the two items do not follow one
    // common condition.
    EXPECT_TRUE(o.rename);
    EXPECT_FALSE(o.addSubWin);

    // No entry is set. The DDR3 and background items depend on showBgDDR3 and must show without a
    // selected input.
    PropertyMenuFacts none;
    none.showBgDDR3 = true;
    o = propertyMenuOffer(none);
    EXPECT_FALSE(o.rename);
    EXPECT_TRUE(o.readDDR3Status);
    EXPECT_TRUE(o.setupInBackground);
}

TEST(PropertyMenuRules, LogoItemsFollowTheReadState) {
    const auto hdmi = entry(3, 0, ST::HDMI);
    const auto decoder = entry(4, 0, ST::DECODER2);
    PropertyMenuFacts f = factsFor(hdmi);
    EXPECT_TRUE(needsLogoRead(f, true));
    // The same facts with the second argument false: no read is wanted.
    EXPECT_FALSE(needsLogoRead(f, false));
    f.cropSelected = true;
    EXPECT_FALSE(needsLogoRead(f, true));

    f = factsFor(hdmi);
    PropertyMenuOffer o = propertyMenuOffer(f);  // not read
    EXPECT_FALSE(o.showFlagChl);
    EXPECT_FALSE(o.chlFlag);
    // The switch has three states: unset hides the logo items, true shows them checked, and false
    // leaves the check mark off.
    f.logoShown = true;
    o = propertyMenuOffer(f);
    EXPECT_TRUE(o.showFlagChl);
    EXPECT_TRUE(o.showFlagChlChecked);
    EXPECT_TRUE(o.chlFlag);
    f.logoShown = false;
    EXPECT_FALSE(propertyMenuOffer(f).showFlagChlChecked);

    // The value is present here, yet the item stays away, because the signal type rules it out.
    PropertyMenuFacts d = factsFor(decoder);
    d.logoShown = true;
    EXPECT_FALSE(propertyMenuOffer(d).showFlagChl);
}

TEST(PropertyMenuRules, DecoderItemsByTypeAndEntry) {
    struct Case {
        const char* what;
        std::unique_ptr<ChannelData> e;
        bool inputPropCfg;
        bool modeMenu;
        bool nineAndSixteen;
        bool clearSource;
        bool inputInfo;
        bool iphItems;
        bool capability;
    };
    // A VGA entry that gets the mode menu through its inMapDev and inMapStrmMediaServer values and
    // not through its type. It is offered no inputPropCfg item.
    auto fed = entry(7, 0, ST::VGA);
    fed->inMapDev = 2;
    fed->inMapStrmMediaServer = 0;
    Case cases[] = {
        {"DECODER main", entry(1, 0, ST::DECODER), true, false, false, false, false, false, false},
        {"DECODER2 main", entry(2, 0, ST::DECODER2), true, true, false, true, true, false, false},
        {"DECODER2 pane", entry(2, 1, ST::DECODER2), false, false, false, true, true, false, false},
        {"IPH24K main", entry(3, 0, ST::IPH24K), true, true, true, true, true, true, true},
        {"IPH2 pane", entry(3, 4, ST::IPH2), false, false, false, true, true, true, false},
        {"VNC2 main", entry(5, 0, ST::VNC2), true, false, false, false, false, false, false},
        {"stream-fed VGA", std::move(fed), false, true, true, false, false, false, false},
    };
    for (Case& c : cases) {
        const PropertyMenuOffer o = propertyMenuOffer(factsFor(c.e));
        EXPECT_EQ(o.inputPropCfg, c.inputPropCfg) << c.what;
        EXPECT_EQ(o.decoderModeMenu, c.modeMenu) << c.what;
        // The single mode follows the menu itself, while nine and sixteen have a column of their
        // own: DECODER2 has the menu without them.
        EXPECT_EQ(o.modeSingle.visible, c.modeMenu) << c.what;
        EXPECT_EQ(o.modeNine.visible, c.nineAndSixteen) << c.what;
        EXPECT_EQ(o.modeSixteen.visible, c.nineAndSixteen) << c.what;
        EXPECT_EQ(o.clearVideoSource, c.clearSource) << c.what;
        EXPECT_EQ(o.inputInfo, c.inputInfo) << c.what;
        EXPECT_EQ(o.connStatus, c.iphItems) << c.what;
        EXPECT_EQ(o.preLike, c.iphItems) << c.what;
        EXPECT_EQ(o.decodingCapability, c.capability) << c.what;
        // Compared with the function and not with a column, so that the setup item and the
        // decision to read the mode cannot drift apart.
        EXPECT_EQ(o.decoderSetup, needsDecoderModeRead(c.e.get())) << c.what;
    }
}

TEST(PropertyMenuRules, ModeItemsShowTheModeReadBack) {
    auto iph = entry(3, 0, ST::IPH2);
    iph->setDecoderMode(WndMode::wmSub4);
    PropertyMenuFacts f = factsFor(iph);
    PropertyMenuOffer o = propertyMenuOffer(f);
    // The facts carry no mode yet, so the one stored in the entry, wmSub4, marks the item.
    EXPECT_TRUE(o.modeFour.down);
    EXPECT_FALSE(o.modeSingle.down);
    EXPECT_FALSE(o.inputInfo);  // a split main entry: its panes carry the sources
    // A mode in the facts wins over the entry, which still says wmSub4: sixteen is marked and four
    // is not.
    f.decoderMode = WndMode::wmSub16;
    o = propertyMenuOffer(f);
    EXPECT_TRUE(o.modeSixteen.down);
    EXPECT_FALSE(o.modeFour.down);

    // No decoder or capture support, or a crop selected: no configuration or mode menu.
    f.supportDecoder = false;
    f.supportVNC = false;
    o = propertyMenuOffer(f);
    EXPECT_FALSE(o.inputPropCfg);
    EXPECT_FALSE(o.decoderModeMenu);
    // The setup item stays although both support flags are off, so it must not be tied to the mode
    // menu.
    EXPECT_TRUE(o.decoderSetup);
}

// The main entry, sub-channel 0, gets the network and user items, and a pane gets the video and
// OSD items. Neither gets those of the other.
TEST(PropertyMenuRules, EncoderAndEDIDItems) {
    const auto encMain = entry(6, 0, ST::IPCVBS16);
    const auto encPane = entry(6, 2, ST::IPCVBS16);
    PropertyMenuOffer o = propertyMenuOffer(factsFor(encMain));
    EXPECT_TRUE(o.encoderNetSet && o.encoderUserSet);
    EXPECT_FALSE(o.encoderVideoSet || o.encoderOsdSet);
    o = propertyMenuOffer(factsFor(encPane));
    EXPECT_FALSE(o.encoderNetSet || o.encoderUserSet);
    EXPECT_TRUE(o.encoderVideoSet && o.encoderOsdSet);

    for (ST t : {ST::DVI, ST::HDMI, ST::DP, ST::HDMI4K, ST::DDVI, ST::DPII, ST::DP4K}) {
        const auto e = entry(1, 0, t);
        PropertyMenuFacts f = factsFor(e);
        EXPECT_TRUE(propertyMenuOffer(f).edidModify) << int(t);
        // The same entry loses the EDID item on device kind 3, so the signal type alone does not
        // decide.
        f.deviceKind = 3;
        EXPECT_FALSE(propertyMenuOffer(f).edidModify) << int(t);
    }
    // The temporary entry lives until the end of the full expression, so the facts must be used
    // within it. Storing them in a variable first would leave their pointer dangling.
    EXPECT_FALSE(propertyMenuOffer(factsFor(entry(1, 0, ST::VGA))).edidModify);
}
