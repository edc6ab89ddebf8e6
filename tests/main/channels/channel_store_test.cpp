/*
 * Checks how one channel's settings and crops are read from an ini and written back. Reading takes
 * the entry's key name to find its keys, and its type, sub-channel and default name to judge the
 * values, so the tests set these fields first. Saving walks a whole list or one given entry, and
 * may write a key, remove it or leave it alone. Round trips read from a reparsed ini, so the
 * checks do not rest on the object that was written to.
 */
#include "main/channels/channel_store.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "testsupport/reparsed_ini.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_names.h"

#include "channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using test::addEntry;
using ST = SignalType;

namespace {

const QString kInCards = QStringLiteral("InCards");
const QString kSub = QStringLiteral("SubWin");

}  // namespace

// Each case stores raw text and states what the entry must hold after reading. Values outside the
// accepted set fall back to a default instead of being kept.
TEST(ChannelStore, ReadingRules) {
    struct Case {
        ST type;
        int sub;
        const char* dev;
        const char* matrix;
        const char* mode;
        int expDev;
        ComType expMatrix;
        WndMode expMode;
    };
    // InMapDev 5 and -1 both read as 0, and NETGround drops its link but still takes the matrix
    // type. Matrix numbers 2 and 11 fall back to ctCtrl. For decoder modes, 3 gives wmSub9 on a
    // main entry but wmSingle on a pane, while a pane does accept 5 as wmSingleCycle. The unknown
    // mode 9 becomes wmSingle, and "$4" is read as a hexadecimal 4.
    const Case cases[] = {
        {ST::VGA, 0, "1", "3", "0", 1, ComType::ctMatrixVideo, WndMode::wmSingle},
        {ST::NETGround, 0, "1", "1", "0", 0, ComType::ctMatrixVga, WndMode::wmSingle},
        {ST::VGA, 0, "5", "0", "0", 0, ComType::ctCtrl, WndMode::wmSingle},
        {ST::VGA, 0, "-1", "0", "0", 0, ComType::ctCtrl, WndMode::wmSingle},
        {ST::HDMI, 0, "2", "2", "0", 2, ComType::ctCtrl, WndMode::wmSingle},
        {ST::SDI4K, 0, "1", "9", "0", 1, ComType::ctMatrixSDI, WndMode::wmSingle},
        {ST::DDVI, 0, "1", "11", "0", 1, ComType::ctCtrl, WndMode::wmSingle},
        {ST::DECODER2, 0, "1", "0", "3", 0, ComType::ctCtrl, WndMode::wmSub9},
        {ST::DECODER2, 1, "", "", "3", 0, ComType::ctCtrl, WndMode::wmSingle},
        {ST::DECODER2, 1, "", "", "5", 0, ComType::ctCtrl, WndMode::wmSingleCycle},
        {ST::DECODER2, 0, "", "", "9", 0, ComType::ctCtrl, WndMode::wmSingle},
        {ST::DECODER2, 0, "", "", "$4", 0, ComType::ctCtrl, WndMode::wmSub16},
    };
    for (const Case& c : cases) {
        EncryptIniFile ini(QString(), false);
        ChannelData e;
        e.keyName = QStringLiteral("InCard_1.1");
        e.signalType = c.type;
        e.subChannel = static_cast<std::uint8_t>(c.sub);
        // An empty text means the key is left out altogether, which tests the default for an
        // absent key and not for an empty value.
        if (*c.dev)
            ini.writeString(kInCards, QStringLiteral("InCard_1.1.InMapDev"), QString::fromLatin1(c.dev));
        if (*c.matrix) {
            ini.writeString(kInCards, QStringLiteral("InCard_1.1.InMapMatrix"),
                            QString::fromLatin1(c.matrix));
        }
        ini.writeString(kInCards, QStringLiteral("InCard_1.1.DecoderMode"), QString::fromLatin1(c.mode));
        // The type and sub-channel must be set by now, because the same stored text gives
        // different results for a pane and a main entry.
        readChannelSettings(ini, e);
        const std::string label =
            std::to_string(static_cast<int>(c.type)) + " " + c.dev + " " + c.matrix + " " + c.mode;
        EXPECT_EQ(e.inMapDev, c.expDev) << label;
        EXPECT_EQ(e.inMapMatrix, c.expMatrix) << label;
        EXPECT_EQ(e.getDecoderMode(), c.expMode) << label;
        // No case stores a media server or a port, so these are the defaults for absent keys. The
        // server uses -1 for none because 0 is a usable index.
        EXPECT_EQ(e.inMapStrmMediaServer, -1) << label;
        EXPECT_EQ(e.inMapPort, 0) << label;
    }
}

// A stored name equal to the default is dropped on reading, so the entry counts as unnamed. For
// this the default name has to be set before readChannelSettings() is called.
TEST(ChannelStore, StoredDefaultNameReadsAsNoName) {
    EncryptIniFile ini(QString(), false);
    ini.writeString(kInCards, QStringLiteral("InCard_1.1"), QStringLiteral("VGA输入1"));
    ini.writeString(kInCards, QStringLiteral("InCard_1.2"), QStringLiteral("Lobby"));
    ChannelData a;
    a.keyName = QStringLiteral("InCard_1.1");
    a.defaultName = QStringLiteral("VGA输入1");
    ChannelData b;
    b.keyName = QStringLiteral("inCARD_1.2");  // keys compare without case
    b.defaultName = QStringLiteral("VGA输入2");
    readChannelSettings(ini, a);
    readChannelSettings(ini, b);
    EXPECT_TRUE(a.userName().isEmpty());
    EXPECT_EQ(b.getDisplayName(), QStringLiteral("Lobby"));
}

// One entry has lost its link, one has a full link and one is a decoder pane. Together they show
// which keys are written, which are removed and which are left alone.
TEST(ChannelStore, SaveWritesAndRemovesKeysByTheRules) {
    ChannelList list;
    ChannelData& unlinked = addEntry(list, {1, 0, ST::VGA, 1});
    ChannelData& linked = addEntry(list, {2, 0, ST::VGA, 2});
    ChannelData& pane = addEntry(list, {3, 1, ST::DECODER2, 1});
    // The builder would give these entries the keys InCard_1.1, InCard_2.1 and InCard_3.1. Setting
    // them by hand puts the first two on one card.
    unlinked.keyName = QStringLiteral("InCard_1.1");
    linked.keyName = QStringLiteral("InCard_1.2");
    pane.keyName = QStringLiteral("InCard_2.2");

    EncryptIniFile ini(QString(), false);
    // Keys left from an earlier save.
    ini.writeString(kInCards, QStringLiteral("InCard_1.1.InMapDev"), QStringLiteral("1"));
    ini.writeString(kInCards, QStringLiteral("InCard_1.1.InMapMatrix"), QStringLiteral("5"));
    ini.writeString(kInCards, QStringLiteral("InCard_1.1.InMapInput"), QStringLiteral("7"));
    ini.writeString(kInCards, QStringLiteral("InCard_1.1.InMapIDStr1"), QStringLiteral("old"));

    unlinked.inMapPort = 3;  // a port stays configured without a link
    unlinked.inMapStrmMediaServer = -1;
    unlinked.inMapIDStr[0] = QStringLiteral("cam");
    linked.inMapDev = 1;
    linked.inMapMatrix = ComType::ctMatrixVga;
    linked.inMapPort = 0;
    linked.inMapInput = 4;
    linked.setUserName(QStringLiteral("Podium"));
    pane.setDecoderMode(WndMode::wmTwo);

    saveChannelData(ini, list);
    const auto value = [&](const char* key) {
        return ini.valueExists(kInCards, QString::fromLatin1(key))
                   ? ini.readString(kInCards, QString::fromLatin1(key))
                   : QStringLiteral("<none>");
    };
    struct Case {
        const char* key;
        const char* value;
    };
    // Without a link, InMapDev and InMapInput are removed, yet the port is written and the old
    // matrix type stays. An id string that is empty in the entry loses its key, as InMapIDStr1
    // does.
    const Case cases[] = {
        {"InCard_1.1", ""},
        {"InCard_1.1.InMapStrmMediaServer", "-1"},
        {"InCard_1.1.InMapDev", "<none>"},
        {"InCard_1.1.InMapMatrix", "5"},  // not touched
        {"InCard_1.1.InMapPort", "3"},
        {"InCard_1.1.InMapInput", "<none>"},
        {"InCard_1.1.InMapIDStr0", "cam"},
        {"InCard_1.1.InMapIDStr1", "<none>"},
        {"InCard_1.1.DecoderMode", "0"},
        {"InCard_1.2", "Podium"},
        {"InCard_1.2.InMapDev", "1"},
        {"InCard_1.2.InMapMatrix", "1"},
        {"InCard_1.2.InMapPort", "0"},
        {"InCard_1.2.InMapInput", "4"},
        {"InCard_2.2.DecoderMode", "0"},  // a pane keeps no split mode
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.key), QString::fromLatin1(c.value)) << c.key;
    // Crops are not written while the controller does not take them.
    EXPECT_FALSE(ini.sectionExists(kSub));

    // Only the given entry.
    EncryptIniFile one(QString(), false);
    saveChannelData(one, list, &linked);
    // The seven keys are the name, the media server, the device, matrix, port and input of the
    // link, and the decoder mode. The id strings are empty and add none.
    EXPECT_EQ(one.keys(kInCards).size(), 7);
    EXPECT_TRUE(one.keys(kInCards).front().startsWith(QStringLiteral("InCard_1.2")));
}

TEST(ChannelStore, SettingsAndCropsSurviveASaveAndReload) {
    ChannelList list;
    list.cropsSupported = true;
    ChannelData& e = addEntry(list, {5, 0, ST::DECODER2, -1});
    e.keyName = QStringLiteral("InCard_3.1");
    e.defaultName = QStringLiteral("DECODER输入3");
    e.setUserName(QString::fromUtf16(u"东门"));
    e.inMapStrmMediaServer = 2;
    e.inMapIDStr[1] = QStringLiteral("{A-1}");
    // Slots 1 and 4 are filled and the others left empty, so comparing the whole array later also
    // catches an id that moved to another slot. The equals sign inside the value must survive as
    // well.
    e.inMapIDStr[4] = QStringLiteral("rdv=7");
    e.setDecoderMode(WndMode::wmSub4);
    e.addSubWin(QStringLiteral("left half"), Rect{0, 0, 960, 1080});
    e.addSubWin(QStringLiteral("top"), Rect{-5, 0, 1920, 540});

    EncryptIniFile ini(QString(), false);
    saveChannelData(ini, list);
    // Crop keys end in the zero-based position, so the second crop is stored under InCard_3.1.1.
    // Its left edge of -5 must keep its sign.
    EXPECT_EQ(ini.readString(kSub, QStringLiteral("InCard_3.1.1.Caption")), QStringLiteral("top"));
    EXPECT_EQ(ini.readInteger(kSub, QStringLiteral("InCard_3.1.1.Left"), 0), -5);

    const auto stored = vx::test::reparse(ini);
    // Starts from a blank entry and copies only what the readers need as input. What the checks
    // find beyond that must have come from the ini.
    ChannelData back;
    back.keyName = e.keyName;
    back.defaultName = e.defaultName;
    back.signalType = e.signalType;
    back.channel = e.channel;
    readChannelSettings(*stored, back);
    readSubWins(*stored, back);
    EXPECT_EQ(back.getDisplayName(), QString::fromUtf16(u"东门"));
    EXPECT_EQ(back.inMapStrmMediaServer, 2);
    EXPECT_EQ(back.inMapIDStr, e.inMapIDStr);
    EXPECT_EQ(back.getDecoderMode(), WndMode::wmSub4);
    ASSERT_EQ(back.subWins.size(), 2u);
    EXPECT_EQ(back.subWins[0]->caption, QStringLiteral("left half"));
    EXPECT_EQ(back.subWins[1]->rect, (Rect{-5, 0, 1920, 540}));
    // A crop points back to the entry it was read into, which here is the new object and not e.
    // selectedChannelInfo() relies on such a link when it is given a crop alone.
    EXPECT_EQ(back.subWins[1]->owner, &back);

    // Fewer crops later: the count hides the old keys, which stay.
    e.subWins.pop_back();
    saveChannelData(ini, list);
    // The count decides how many crops a later read takes, so the leftover keys of the second crop
    // do no harm.
    EXPECT_EQ(ini.readInteger(kSub, QStringLiteral("InCard_3.1.SubWinCnt"), 0), 1);
    EXPECT_TRUE(ini.valueExists(kSub, QStringLiteral("InCard_3.1.1.Caption")));
}

// The count alone decides how many crops are made, even where their other keys are absent.
TEST(ChannelStore, CropsWithMissingKeysAndDamagedCounts) {
    EncryptIniFile ini(QString(), false);
    ini.writeString(kSub, QStringLiteral("InCard_2.1.SubWinCnt"), QStringLiteral("2"));
    ini.writeString(kSub, QStringLiteral("InCard_2.1.1.Right"), QStringLiteral("80"));
    ini.writeString(kSub, QStringLiteral("InCard_2.2.SubWinCnt"), QStringLiteral("2000000000"));
    ini.writeString(kSub, QStringLiteral("InCard_2.3.SubWinCnt"), QStringLiteral("-4"));

    ChannelData a;
    a.keyName = QStringLiteral("InCard_2.1");
    readSubWins(ini, a);
    ASSERT_EQ(a.subWins.size(), 2u);
    // Default captions count from 1 while the keys count from 0, so the crop at index 0 is named
    // with a 1.
    EXPECT_EQ(a.subWins[0]->caption, QString::fromUtf16(u"信号源裁剪1"));
    EXPECT_EQ(a.subWins[1]->caption, QString::fromUtf16(u"信号源裁剪2"));
    // Only the right edge is stored for this crop; the other three edges read as 0.
    EXPECT_EQ(a.subWins[1]->rect, (Rect{0, 0, 80, 0}));

    ChannelData b;
    b.keyName = QStringLiteral("InCard_2.2");
    readSubWins(ini, b);
    // A count of 2000000000 is cut to kMaxSubWins, which keeps a damaged file from making the
    // reader build billions of crops. A negative count gives none.
    EXPECT_EQ(b.subWins.size(), static_cast<std::size_t>(kMaxSubWins));

    ChannelData c;
    c.keyName = QStringLiteral("InCard_2.3");
    readSubWins(ini, c);
    EXPECT_TRUE(c.subWins.empty());

    struct Case {
        ST type;
        int channel;
        bool crops;
    };
    // Crops need a real input: an entry without a type, a NETGround entry and a placeholder with
    // channel 0 are each refused.
    const Case cases[] = {
        {ST::VGA, 1, true}, {ST::NoType, 1, false}, {ST::NETGround, 1, false}, {ST::VGA, 0, false}};
    for (const Case& k : cases) {
        ChannelData e;
        e.signalType = k.type;
        e.channel = static_cast<std::uint8_t>(k.channel);
        EXPECT_EQ(canHaveSubWins(e), k.crops) << static_cast<int>(k.type);
    }
}

// Names and captions are free text, and the ini is made of lines. A line break written as it is
// would let a name end its own line and start a new key or section.
TEST(ChannelStore, HostileNamesCannotAddKeysOrSections) {
    ChannelList list;
    list.cropsSupported = true;
    ChannelData& e = addEntry(list, {1, 0, ST::VGA, 1});
    e.keyName = QStringLiteral("InCard_1.1");
    e.setUserName(QStringLiteral("x\r\n[Evil]\r\nInCard_1.1.InMapDev=1\nInCard_1.1.InMapPort=9"));
    SubWinData& crop = e.addSubWin(QString(), Rect{0, 0, 10, 10});
    // The caption is assigned directly, so the text has not passed through addSubWin() and the
    // save itself has to turn the line breaks into spaces.
    crop.caption = QStringLiteral("c\n[SubWin2]\nk=v");
    const QString longName(500, u'n');
    ChannelData& f = addEntry(list, {2, 0, ST::VGA, 2});
    f.keyName = QStringLiteral("InCard_1.2");
    f.setUserName(longName);

    EncryptIniFile ini(QString(), false);
    saveChannelData(ini, list);
    const auto stored = vx::test::reparse(ini);
    // The bracketed texts in the name and the caption must not show up as sections of their own.
    EXPECT_EQ(stored->sections(), QStringList({kInCards, kSub}));
    EXPECT_FALSE(stored->valueExists(kInCards, QStringLiteral("InCard_1.1.InMapDev")));
    EXPECT_FALSE(stored->valueExists(kInCards, QStringLiteral("InCard_1.1.InMapPort")));
    EXPECT_EQ(stored->readString(kInCards, QStringLiteral("InCard_1.1")), e.userName());
    EXPECT_EQ(stored->readString(kSub, QStringLiteral("InCard_1.1.0.Caption")),
              QStringLiteral("c [SubWin2] k=v"));
    // The 500 characters are cut to the limit, so the file never holds a longer name than the
    // reader allows.
    EXPECT_EQ(stored->readString(kInCards, QStringLiteral("InCard_1.2")).size(), kMaxChannelNameLength);

    ChannelData back;
    back.keyName = QStringLiteral("InCard_1.1");
    back.signalType = ST::VGA;
    readChannelSettings(*stored, back);
    // The name contained the text InMapDev=1, so a link of 0 shows that it was not read back as a
    // setting.
    EXPECT_EQ(back.inMapDev, 0);
    EXPECT_EQ(back.getDisplayName(), e.getDisplayName());
}
