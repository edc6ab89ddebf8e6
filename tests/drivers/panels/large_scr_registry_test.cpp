/*
 * Tests the base class that the large-screen protocols share, the registry that lists them and the
 * CSV export made from it. Small local subclasses isolate base behaviour such as default ids,
 * multi-part commands and cell numbering, while built-in protocols are reached through
 * findLargeScrClass. The registry is one list for the whole program, so the export checks take the
 * expected row count from largeScrRegistrySize(). Tests that touch wall configurations or the
 * installed console list clear them again at the end.
 */
#include "drivers/panels/large_scr_registry.h"

#include "foundation/services/protocol_class_registry.h"
#include "foundation/text/gbk_codec.h"
#include "panel_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vx;

namespace {

// A protocol whose power-on has three parts; a counter shows the calls.
class ThreePartScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TThreePart_LargeScr"); }
    QByteArray getOpenCmd(const Rect&, bool, int index, int& count) override {
        indices.push_back(index);
        // The total is set only in the call for part 0, so a caller has to look at count again
        // after that call to learn that parts 1 and 2 follow.
        if (index == 0)
            count = 3;
        // Part 0 gives "a", part 1 is empty and part 2 gives "c", so a dropped or shifted part
        // shows up in the list.
        return index == 1 ? QByteArray() : QByteArray(1, static_cast<char>('a' + index));
    }
    std::vector<int> indices;
};

// Takes its class name from the constructor, which lets one type feed many names to the base
// class's getInfo().
class NamedScr : public BaseLargeScr {
public:
    explicit NamedScr(QString name) : name_(std::move(name)) {}
    QString className() const override { return name_; }

private:
    QString name_;
};

// Only one leading T goes, then the first suffix in any letter case: "Tx_largescr_LargeScr"
// becomes "x_largescr_LargeScr" and then "x_LargeScr", keeping the second suffix. A name with
// neither part passes through unchanged.
TEST(LargeScrBase, DefaultIdentityDropsLeadingTAndFirstSuffix) {
    const struct {
        const char* className;
        const char* id;
    } cases[] = {
        {"TAbc_LargeScr", "Abc"},
        {"Tx_largescr_LargeScr", "x_LargeScr"},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases) {
        const LargeScrInfo info = NamedScr(QString::fromLatin1(c.className)).getInfo();
        EXPECT_EQ(info.id, QString::fromLatin1(c.id)) << c.className;
        EXPECT_EQ(info.name, info.id);
        EXPECT_TRUE(info.remark.isEmpty());
    }
}

// The recorded indices prove one call per part in rising order. The empty middle part must still
// take a slot, otherwise "c" would move to position 1.
TEST(LargeScrBase, PartLoopRereadsCountAndKeepsEmptyParts) {
    ThreePartScr scr;
    CmdList list;
    scr.addOpenCmds(Rect(1, 1, 1, 1), false, list);
    EXPECT_EQ(scr.indices, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.getCmd(0), QByteArray("a"));
    EXPECT_TRUE(list.getCmd(1).isEmpty());
    EXPECT_EQ(list.getCmd(2), QByteArray("c"));
}

// A region capability alone is enough for single cells, but the whole-wall capability alone is
// not. The combined query is true here only for cell plus all.
TEST(LargeScrBase, PowerCapabilityQueries) {
    struct Caps : BaseLargeScr {
        LargeScrCaps caps = 0;
        QString className() const override { return QStringLiteral("TCaps_LargeScr"); }
        LargeScrCaps getOpenCloseCaps() const override { return caps; }
    } scr;
    const struct {
        LargeScrCaps caps;
        bool cell;
        bool cellAndAll;
    } cases[] = {
        {0, false, false},
        {kCapCell | kCapRegion, true, false},
        {kCapCell | kCapAll, true, true},
        {kCapRegion, true, false},
        {kCapAll, false, false},
    };
    for (const auto& c : cases) {
        scr.caps = c.caps;
        EXPECT_EQ(scr.canOpenCloseCell(), c.cell) << int(c.caps);
        EXPECT_EQ(scr.canOpenCloseCellAndAll(), c.cellAndAll) << int(c.caps);
    }
}

TEST(LargeScrRegistry, BuiltInsInOrderAndFoundWithoutRegardToCase) {
    const QStringList ids = {"Custom",        "Virtual",  "Korvane",   "OrvaskLCD",
                             "OrvaskORB1100", "OrvaskNS", "OrvaskDLP", "OrvaskDLP2"};
    // An assertion, because the loop below dereferences each entry. It asks for at least these
    // classes, so further ones may follow them in the list.
    ASSERT_GE(largeScrRegistrySize(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(largeScrClassId(*getLargeScrClass(i)), ids[i]);
    // Both ends of the index range are checked: one below the first entry and one past the last
    // give null.
    EXPECT_EQ(getLargeScrClass(-1), nullptr);
    EXPECT_EQ(getLargeScrClass(largeScrRegistrySize()), nullptr);

    const LargeScrClass* custom = findLargeScrClass(QStringLiteral("custom"));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->className, QStringLiteral("TCustom_LargeScr"));
    EXPECT_EQ(largeScrClassName(*custom), QStringLiteral("自定义"));
    EXPECT_EQ(findLargeScrClass(QString()), nullptr);
    EXPECT_EQ(findLargeScrClass(QStringLiteral("NoSuchPanel")), nullptr);
    EXPECT_EQ(largeScrClassName(*findLargeScrClass(QStringLiteral("OrvaskDLP2"))),
              QStringLiteral("DLP(ORB-2300)"));
}

// The second factory would create a ThreePartScr, whose class name differs. Checking the created
// object therefore catches a silent replacement, which the unchanged size alone would miss.
TEST(LargeScrRegistry, SecondRegistrationIsIgnored) {
    const int before = largeScrRegistrySize();
    registerLargeScrClass(QStringLiteral("TKorvane_LargeScr"),
                          [] { return std::make_unique<ThreePartScr>(); });
    EXPECT_EQ(largeScrRegistrySize(), before);
    EXPECT_EQ(findLargeScrClass(QStringLiteral("Korvane"))->create()->className(),
              QStringLiteral("TKorvane_LargeScr"));
}

TEST(LargeScrRegistry, VirtualOffersFiveChannelsAndNoPower) {
    const BaseLargeScr& v = findLargeScrClass(QStringLiteral("Virtual"))->info();
    using LC = LargeChannel;
    EXPECT_EQ(v.getChannelSet(),
              (LargeChannelSet{LC::lcVIDEO, LC::lcVGA, LC::lcDVI, LC::lcHDMI, LC::lcSDI}));
    EXPECT_EQ(v.getOpenCloseCaps(), 0);
    EXPECT_EQ(v.getCmdDelay(), 0);
    const BaseLargeScr& c = findLargeScrClass(QStringLiteral("Custom"))->info();
    EXPECT_EQ(c.getOpenCloseCaps(), kCapAll);
    EXPECT_EQ(c.getCmdDelay(), 200);
}

// The same cell, row 2 and column 3, gets two ids. Group 1 uses lmRCM and gives 23, the row digit
// followed by the column digit; group 0 uses lmRCS and counts along rows of four, (2 - 1) * 4 + 3
// = 7.
TEST(LargeScrRegistry, CellIdFollowsTheWallsOwnNumbering) {
    test::TempDataRoot root;
    setCurrentDeviceId(QStringLiteral("11-22-33-44"));
    freeLargeConfigs();
    // The modes are written straight into the configurations that getCellId later reads, so they
    // must be set before the probe is asked.
    getLargeConfig(0, 0)->idMode = LargeScreenIdMode::lmRCS;
    getLargeConfig(0, 1)->idMode = LargeScreenIdMode::lmRCM;
    struct Probe : BaseLargeScr {
        QString className() const override { return QStringLiteral("TProbe_LargeScr"); }
        int id(int r, int c) const { return getCellId(r, c); }
    } probe;
    probe.rows = 3;
    probe.cols = 4;
    probe.groupIndex = 1;
    EXPECT_EQ(probe.id(2, 3), 23);
    probe.groupIndex = 0;
    EXPECT_EQ(probe.id(2, 3), 7);
    freeLargeConfigs();
    setCurrentDeviceId(QString());
}

// Row 0 is the header, so class i stands in row i + 1; Korvane, at index 2, is row 3. The brief
// table drops the channel column and replaces the scope names with a plain "supported" mark.
TEST(LargeScrExport, FullAndBriefTables) {
    const QStringList full = largeScrProtocolTable(false);
    const QStringList brief = largeScrProtocolTable(true);
    ASSERT_EQ(full.size(), largeScrRegistrySize() + 1);
    EXPECT_TRUE(full[0].contains(QStringLiteral("有效通道")));
    EXPECT_FALSE(brief[0].contains(QStringLiteral("有效通道")));
    EXPECT_EQ(full[0].count(u','), brief[0].count(u',') + 1);

    // Custom: whole wall only, no power command (empty ASCII and HEX cells).
    EXPECT_EQ(full[1], QStringLiteral("自定义,Custom,,所有屏,,,,,,,"));
    EXPECT_EQ(brief[1], QStringLiteral("自定义,Custom,,支持,,,,,,"));
    // Korvane: the power-on holds bytes below 32: no ASCII cell, but a HEX cell; its
    // channel names are one quoted cell.
    EXPECT_EQ(full[3], QStringLiteral("Korvane,Korvane,Korvane,\"单屏,所有屏\",,\"单屏,所有屏\",,"
                                      "单屏,\"AV,Component,VGA,DVI,HDMI\",,"
                                      "\"EC B1 00 01 01 01 00 00 00 00 B4\""));
    EXPECT_EQ(brief[3], QStringLiteral("Korvane,Korvane,Korvane,支持,,支持,,支持,,"
                                       "\"EC B1 00 01 01 01 00 00 00 00 B4\""));
    // The N series speaks text, but STX/ETX keep it out of the ASCII cell.
    EXPECT_TRUE(brief[6].endsWith(QStringLiteral(",\"02 41 44 5A 5A 3B 50 4F 4E 03\"")));
}

TEST(LargeScrExport, WritesCodePageTextWithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("panels.csv"));
    ASSERT_TRUE(exportLargeScrProtocols(path, true));
    QFile f(path);
    // Opened without the Text flag, since that would turn CR LF into LF on reading and the count
    // below would find nothing.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(gbk::encode(QStringLiteral("协议名称,内部标识"))));
    // One line end per class plus one for the header, so the last row is terminated too.
    EXPECT_EQ(bytes.count("\r\n"), largeScrRegistrySize() + 1);
}

}  // namespace

namespace {

TEST(LargeScrRegistry, InstalledAsTheListTheConsoleShows) {
    vx::installLargeScrRegistry();
    EXPECT_EQ(vx::largeScrClassCount(), vx::largeScrRegistrySize());
    EXPECT_EQ(vx::largeScrClassId(2), QStringLiteral("Korvane"));
    EXPECT_EQ(vx::largeScrClassName(0), QStringLiteral("自定义"));
    EXPECT_TRUE(vx::largeScrClassId(vx::largeScrRegistrySize()).isEmpty());
    // Uninstalls the list, so that later tests in the same program do not inherit it.
    vx::setLargeScrClassRegistry(nullptr);
}

}  // namespace
