/*
 * Checks the rules of a single channel entry and of the list that holds the entries. An entry
 * shows its user name if it has one, else a name that follows its display mode, else its plain
 * default; its source id follows the mode too. ChannelList finds entries by channel and
 * sub-channel, maps a window to an entry, and keeps a second list of valid channels that
 * rebuildValidChannels fills after the entries are added. Names from outside pass through
 * cleanChannelName before they are compared or stored.
 */
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_names.h"
#include "wall/wall_items.h"

#include "channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using test::addEntry;
using ST = SignalType;

TEST(ChannelData, NameEqualToTheDefaultIsNotKept) {
    ChannelList list;
    ChannelData& e = addEntry(list, {3, 0, ST::DECODER2, -1});
    e.defaultName = QStringLiteral("DECODER输入1");
    // The display mode selects one of these names; wmSub9 takes index 3, which is m3.
    e.modeNames = {QStringLiteral("m0"), QStringLiteral("m1"), QStringLiteral("m2"),
                   QStringLiteral("m3"), QStringLiteral("m4"), QStringLiteral("m5")};

    e.setUserName(QStringLiteral("Lobby"));
    EXPECT_EQ(e.userName(), QStringLiteral("Lobby"));
    EXPECT_EQ(e.getDisplayName(), QStringLiteral("Lobby"));

    // A name equal to the default is stored as empty, so the entry goes on following its default
    // when that changes with the mode.
    e.setUserName(QStringLiteral("DECODER输入1"));
    EXPECT_TRUE(e.userName().isEmpty());
    // The default follows the display mode of a decoder main entry.
    e.setDecoderMode(WndMode::wmSub9);
    EXPECT_EQ(e.getDisplayName(), QStringLiteral("m3"));
    // The comparison uses the default of the current mode, m3, and not the text in defaultName.
    e.setUserName(QStringLiteral("m3"));
    EXPECT_TRUE(e.userName().isEmpty());
    e.setUserName(QStringLiteral("M3"));  // compared with case
    EXPECT_EQ(e.userName(), QStringLiteral("M3"));
    // In wmSingleCycle the plain default is shown, neither m0 nor any other mode name.
    e.setDecoderMode(WndMode::wmSingleCycle);
    e.setUserName(QString());
    EXPECT_EQ(e.getDisplayName(), QStringLiteral("DECODER输入1"));
}

TEST(ChannelData, DecoderModeWithoutAModeNameKeepsThePlainDefault) {
    // A single decoder card has no mode names; a stored split mode must not leave the entry
    // without a name.
    ChannelList list;
    ChannelData& e = addEntry(list, {1, 0, ST::DECODER, 1});
    e.defaultName = QStringLiteral("DECODER输入1");
    // modeNames is empty here, so there is no text to take for wmSub4 and the lookup has to fall
    // back.
    e.setDecoderMode(WndMode::wmSub4);
    EXPECT_EQ(e.getDisplayName(), QStringLiteral("DECODER输入1"));
}

TEST(ChannelData, SubChannelKeepsOnlySingleModes) {
    struct Case {
        int sub;
        WndMode stored;
        WndMode read;
    };
    // Sub-channel 0 reads back the split mode that was stored. On a higher sub-channel a split
    // mode reads as wmSingle, while the two single modes pass unchanged.
    const Case cases[] = {
        {0, WndMode::wmSub4, WndMode::wmSub4},
        {0, WndMode::wmSub16, WndMode::wmSub16},
        {1, WndMode::wmSub4, WndMode::wmSingle},
        {1, WndMode::wmTwo, WndMode::wmSingle},
        {1, WndMode::wmSub16, WndMode::wmSingle},
        {1, WndMode::wmSingleCycle, WndMode::wmSingleCycle},
        {2, WndMode::wmSingle, WndMode::wmSingle},
    };
    for (const Case& c : cases) {
        ChannelData e;
        e.subChannel = static_cast<std::uint8_t>(c.sub);
        e.setDecoderMode(c.stored);
        // The decoder mode and the CVBS mode follow the same rule, so both are set to the same
        // value and checked against one column.
        e.setCVBSMode(c.stored);
        EXPECT_EQ(e.getDecoderMode(), c.read) << c.sub << " " << int(c.stored);
        EXPECT_EQ(e.getCVBSMode(), c.read) << c.sub << " " << int(c.stored);
    }
}

TEST(ChannelData, SourceIdFollowsTheDisplayMode) {
    ChannelData e;
    e.signalType = ST::DECODER2;
    // No mode has been set yet, so the id goes to index 0, the single mode. After the change to
    // wmSub4, reads and writes use index 1 and cam0 stays untouched.
    e.setInMapIDStr(QStringLiteral("cam0"));
    e.setDecoderMode(WndMode::wmSub4);
    EXPECT_TRUE(e.getInMapIDStr().isEmpty());
    e.setInMapIDStr(QStringLiteral("cam1"));
    EXPECT_EQ(e.inMapIDStr[0], QStringLiteral("cam0"));
    EXPECT_EQ(e.inMapIDStr[1], QStringLiteral("cam1"));
    // A pane reads the single-mode id whatever mode was stored for it.
    e.subChannel = 2;
    EXPECT_EQ(e.getInMapIDStr(), QStringLiteral("cam0"));
}

TEST(ChannelData, TypeTests) {
    struct Case {
        ST type;
        int inMapDev;
        int server;
        bool decoder;
        bool vnc;
        bool netDecoder;
        bool strmMedia;
        bool multiCvbs;
        bool vncClient;
        bool qxdeClient;
    };
    // The HDMI rows show that a mapped stream needs both conditions: inMapDev equal to 2 and a
    // server index of 0 or more, where -1 means none. Such an input then counts as a net decoder,
    // though not as a decoder. Plain DECODER is the reverse: a decoder, but not a net decoder.
    const Case cases[] = {
        {ST::DECODER, 0, -1, true, false, false, false, false, false, true},
        {ST::DECODER2, 0, -1, true, false, true, false, false, false, true},
        {ST::IPH24K, 0, -1, true, false, true, false, false, false, true},
        {ST::VNC2, 0, -1, false, true, false, false, false, true, false},
        {ST::HDMI, 2, 0, false, false, true, true, false, false, false},
        {ST::HDMI, 2, -1, false, false, false, false, false, false, false},
        {ST::HDMI, 1, 0, false, false, false, false, false, false, false},
        {ST::IPCVBS16, 0, -1, false, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        ChannelData e;
        e.signalType = c.type;
        e.inMapDev = static_cast<std::uint8_t>(c.inMapDev);
        e.inMapStrmMediaServer = c.server;
        const int t = static_cast<int>(c.type);
        EXPECT_EQ(e.isDecoder(), c.decoder) << t;
        EXPECT_EQ(e.isVNC(), c.vnc) << t;
        EXPECT_EQ(e.isNetDecoder(), c.netDecoder) << t;
        EXPECT_EQ(e.isStrmMediaMapped(), c.strmMedia) << t;
        EXPECT_EQ(e.isDecoderOrStrmMedia(), c.decoder || c.strmMedia) << t;
        EXPECT_EQ(e.isMultiCVBS(), c.multiCvbs) << t;
        EXPECT_EQ(e.canShowVNCClient(VNCType::vtVNC), c.vncClient) << t;
        EXPECT_EQ(e.canShowVNCClient(VNCType::vtQXDE), c.qxdeClient) << t;
    }
}

TEST(ChannelData, CropOfAWindow) {
    ChannelData e;
    e.addSubWin(QStringLiteral("a"), Rect{0, 0, 100, 100});
    e.addSubWin(QStringLiteral("b"), Rect{10, 10, 50, 50});
    e.addSubWin(QStringLiteral("c"), Rect{10, 10, 50, 50});
    struct Case {
        bool subValid;
        Rect subRect;
        const char* caption;  // nullptr: no crop
    };
    // A crop is found only if subValid is set and the whole rectangle is equal; a height of 51
    // instead of 50 already gives none.
    const Case cases[] = {
        {false, Rect{10, 10, 50, 50}, nullptr}, {true, Rect{0, 0, 0, 0}, nullptr},
        {true, Rect{10, 10, 50, 50}, "b"},  // the first match wins
        {true, Rect{0, 0, 100, 100}, "a"},      {true, Rect{10, 10, 50, 51}, nullptr},
    };
    for (const Case& c : cases) {
        WndObj wnd;
        wnd.subValid = c.subValid;
        wnd.subRect = c.subRect;
        const SubWinData* crop = e.findSubWinForWnd(wnd);
        if (!c.caption) {
            EXPECT_EQ(crop, nullptr);
        } else {
            ASSERT_NE(crop, nullptr);
            EXPECT_EQ(crop->caption, QString::fromLatin1(c.caption));
            EXPECT_EQ(crop->owner, &e);
        }
    }
    // The index goes by the address of the crop: c has the same rectangle as b, yet is found at 2
    // and not at 1.
    EXPECT_EQ(e.indexOfSubWin(e.subWins[2].get()), 2);
    EXPECT_EQ(e.indexOfSubWin(nullptr), -1);
}

TEST(ChannelList, LookupsByChannelAndWindow) {
    ChannelList list;
    addEntry(list, {0, 0, ST::NoType});  // placeholder
    ChannelData& vga = addEntry(list, {1, 0, ST::VGA, 1});
    ChannelData& dec = addEntry(list, {3, 0, ST::DECODER2, -1});
    ChannelData& pane2 = addEntry(list, {3, 2, ST::DECODER2, 2});
    ChannelData& pane1 = addEntry(list, {3, 1, ST::DECODER2, 1});
    // The valid channels are a separate list, so it is rebuilt once the entries are in place.
    list.rebuildValidChannels();

    // The placeholder takes position 0 in the list, which puts pane1, the fifth entry, at index 4.
    EXPECT_EQ(list.indexOfChannel(3, 1), 4);
    EXPECT_EQ(list.findChannel(9, 0), nullptr);
    EXPECT_TRUE(list.findChannel(0, 0)->isPlaceholder());
    EXPECT_FALSE(vga.isPlaceholder());
    EXPECT_EQ(pane2.parent, &dec);
    // The placeholder is left out and the order of adding is kept, so pane2 stands before pane1.
    EXPECT_EQ(list.validChannels(), (std::vector<ChannelData*>{&vga, &dec, &pane2, &pane1}));

    struct Case {
        ST wndType;
        WndMode mode;
        int sub;
        int activeSub;
        bool usePane;
        ChannelData* expected;
    };
    // The active pane is chosen only when usePane is set, the window is of a decoder type and its
    // mode is split; otherwise the window's own sub-channel counts. In the first row activeSub 2
    // leads to pane2; in the third the single mode ignores it and sub-channel 1 leads to pane1.
    const Case cases[] = {
        {ST::DECODER2, WndMode::wmSub4, 0, 2, true, &pane2},
        {ST::DECODER2, WndMode::wmSub4, 0, 2, false, &dec},
        {ST::DECODER2, WndMode::wmSingle, 1, 2, true, &pane1},
        {ST::VGA, WndMode::wmSub4, 0, 2, true, &dec},  // not a decoder window: its sub-channel
    };
    for (const Case& c : cases) {
        WndObj wnd;
        wnd.channel = 3;
        wnd.subChannel = static_cast<std::uint8_t>(c.sub);
        wnd.wndType = c.wndType;
        wnd.mode = c.mode;
        wnd.activeSub = c.activeSub;
        EXPECT_EQ(list.getWndChannel(&wnd, c.usePane), c.expected);
    }
    EXPECT_EQ(list.getWndChannel(nullptr, true), nullptr);

    // Clearing frees the entries but keeps the running decoder count.
    list.decoderEntryCount = 3;
    // After this call the references vga, dec, pane1 and pane2 refer to freed entries and must not
    // be used. The valid list holds plain pointers to the same entries, so it has to be emptied
    // too.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.validChannels().empty());
    EXPECT_EQ(list.decoderEntryCount, 3);
}

TEST(ChannelNames, HostileNamesStayOnOneShortLine) {
    const QString longName(200, u'x');
    // One unit short of the limit plus a pair of two units makes one unit too many. Cutting at the
    // limit would keep half of the pair, so the pair is dropped whole.
    const QString emoji =
        QString(kMaxChannelNameLength - 1, u'a') + QString::fromUtf16(u"\U0001F600");
    struct Case {
        QString in;
        QString out;
    };
    // Each control character or line separator becomes one space, so \r\n in the middle gives two;
    // then the ends are trimmed. Brackets, =, ; and # are kept. The nul row passes its length of
    // 5, because fromUtf16 would otherwise stop at the zero.
    const Case cases[] = {
        {QStringLiteral("Lobby"), QStringLiteral("Lobby")},
        {QStringLiteral("  Lobby  "), QStringLiteral("Lobby")},
        {QStringLiteral("a\r\n[Evil]\r\nInCard_1.1.InMapDev=1"),
         QStringLiteral("a  [Evil]  InCard_1.1.InMapDev=1")},
        {QStringLiteral("tab\there"), QStringLiteral("tab here")},
        {QString::fromUtf16(u"nul\u0000x", 5), QStringLiteral("nul x")},
        {QString::fromUtf16(u"del\u007Fc1\u0085ls\u2028ps\u2029"), QStringLiteral("del c1 ls ps")},
        {QString::fromUtf16(u"大厅=东门;#"), QString::fromUtf16(u"大厅=东门;#")},
        {longName, QString(kMaxChannelNameLength, u'x')},
        // The cut never splits a surrogate pair.
        {emoji, QString(kMaxChannelNameLength - 1, u'a')},
        {QString(), QString()},
        {QStringLiteral("\r\n"), QString()},
    };
    for (const Case& c : cases) {
        const QString out = cleanChannelName(c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        EXPECT_LE(out.size(), kMaxChannelNameLength);
    }

    // setUserName cleans whatever the source.
    ChannelData e;
    e.defaultName = QStringLiteral("VGA输入1");
    e.setUserName(QStringLiteral("Door\nInCard_1.1.InMapDev=1"));
    EXPECT_EQ(e.userName(), QStringLiteral("Door InCard_1.1.InMapDev=1"));
    // Cleaning comes before the comparison with the default, so the space and the line break
    // around the name do not make it a user name.
    e.setUserName(QStringLiteral(" VGA输入1\r\n"));
    EXPECT_TRUE(e.userName().isEmpty());
}
