/*
 * Exercises the settings object kept for each link kind and group: screen numbering, key lookups,
 * file naming, caching, defaults, and saving and loading. getLargeConfig makes an instance on
 * first use, reads its file if there is one, and returns the same pointer until freeLargeConfigs
 * runs. Tests that want to see what is on disk therefore free the instances before asking again.
 * The file path depends on the current device id, which the fixture sets before each of its tests.
 */
#include "foundation/settings/large_config.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/property_table.h"
#include "foundation/settings/device_paths.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace vx;

namespace {

// The cached configurations and the device id outlive a single test, so both are reset before and
// after each one. Without this, a test could be handed an instance filled by the previous one.
class LargeConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeLargeConfigs();
        freeHotStandbyConfig();
        setCurrentDeviceId(QStringLiteral("11-22-33-44"));
    }
    void TearDown() override {
        freeLargeConfigs();
        freeHotStandbyConfig();
        setCurrentDeviceId(QString());
    }

    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so it is
    // still there when the cached instances are freed.
    test::TempDataRoot root;
};

// An older writer of the same stream class that stored its lines as typed.
class UntrimmedWriter : public DataComponent {
public:
    // The wrapping has to be one that LargeConfig can read, since the file is loaded back through
    // that class.
    UntrimmedWriter() : DataComponent(FileWrapping::Xor) {}
    QStringList cmdOpen;
    QStringList idCustom;
    QStringList channelsData;
    QString streamClassName() const override { return QStringLiteral("TLargeConfig"); }
    void declareProperties(PropertyTable& t) override {
        DataComponent::declareProperties(t);
        // These lists are written exactly as assigned, while LargeConfig's setters trim them. That
        // is how untrimmed lines get into a file.
        t.add(QStringLiteral("ChannelsData"), channelsData);
        t.add(QStringLiteral("CmdOpen"), cmdOpen);
        t.add(QStringLiteral("IdCustom"), idCustom);
    }
};

TEST(LargeConfigIds, NumberingPerIdMode) {
    struct Case {
        LargeScreenIdMode mode;
        int row, col, rows, cols;
        int id;
    };
    // With 4 rows and 5 columns, screen 2,3 is (2-1)*5+3 = 8 in row-major order and (3-1)*4+2 = 10
    // in column-major order. The lmRCM and lmCRM results, 23 and 32, are the two positions written
    // as decimal digits.
    const Case cases[] = {
        {LargeScreenIdMode::lmRCS, 2, 3, 4, 5, 8},
        {LargeScreenIdMode::lmCRS, 2, 3, 4, 5, 10},
        {LargeScreenIdMode::lmRCM, 2, 3, 4, 5, 23},
        {LargeScreenIdMode::lmCRM, 2, 3, 4, 5, 32},
        {LargeScreenIdMode::lmRCS, 1, 1, 1, 1, 1},
        {LargeScreenIdMode::lmCRS, 4, 5, 4, 5, 20},
        {static_cast<LargeScreenIdMode>(9), 2, 3, 4, 5, 8},  // outside the table: row-major
        {LargeScreenIdMode::lmCustom, 2, 3, 4, 5, 17},
        {LargeScreenIdMode::lmCustom, 1, 2, 4, 5, 2},   // no line: row-major
        {LargeScreenIdMode::lmCustom, 3, 1, 4, 5, 11},  // not a number: row-major
        {LargeScreenIdMode::lmCustom, 4, 4, 4, 5, 255},
    };
    LargeConfig config;
    // A line maps "row.column" to an id. The last one has outer spaces that must not hide it:
    // without a match, 4,4 would give 3*5+4 = 19 instead of 255.
    config.setIdCustom(
        {QStringLiteral("2.3=17"), QStringLiteral("3.1=x"), QStringLiteral(" 4.4=255 ")});
    for (const Case& c : cases) {
        config.idMode = c.mode;
        EXPECT_EQ(config.getScreenId(c.row, c.col, c.rows, c.cols), c.id)
            << static_cast<int>(c.mode) << " " << c.row << "," << c.col;
    }
    // With the list emptied, 2,3 goes from 17 back to the row-major 8.
    config.setIdCustom({});
    config.idMode = LargeScreenIdMode::lmCustom;
    EXPECT_EQ(config.getScreenId(2, 3, 4, 5), 8);
}

TEST(LargeConfigLookups, ChannelMapsAndScreenAddresses) {
    LargeConfig config;
    // The text before the first equals sign is the channel's display name, hence S-VIDEO2 and not
    // lcSVIDEO2. Quotes enclose a whole key=value pair, which keeps the space in "Left PC".
    config.channelMaps = {QStringLiteral("VGA=Port=3,\"Name=Left PC\""),
                          QStringLiteral("S-VIDEO2=Port=9")};
    // Commas and spaces both separate the pairs here, and a quoted pair is read without its
    // quotes.
    config.scrIPs = QStringLiteral("1=10.0.0.1,2=10.0.0.2 \"3=10.0.0.3\"");
    struct MapCase {
        LargeChannel channel;
        const char* key;
        const char* value;
    };
    // Keys match in any letter case. A missing key and a channel without a line both give empty
    // text.
    for (const MapCase& c : {MapCase{LargeChannel::lcVGA, "Port", "3"},
                             MapCase{LargeChannel::lcVGA, "name", "Left PC"},
                             MapCase{LargeChannel::lcVGA, "Missing", ""},
                             MapCase{LargeChannel::lcSVIDEO2, "Port", "9"},
                             MapCase{LargeChannel::lcDVI, "Port", ""}}) {
        EXPECT_EQ(config.getChannelMap(c.channel, QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.value))
            << c.key;
    }
    EXPECT_EQ(config.getScreenIP(QStringLiteral("2")), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(config.getScreenIP(QStringLiteral("3")), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(config.getScreenIP(QStringLiteral("4")), QString());
}

TEST_F(LargeConfigTest, FileNamePerKindAndGroup) {
    struct Case {
        int kind;
        int group;
        const char* name;
    };
    // Kind 0 adds no letter and kinds 1 to 4 add L, R, T and B. The group number follows only when
    // it is not 0.
    for (const Case& c :
         {Case{0, 0, "Veltrix.ldt"}, Case{0, 1, "Veltrix1.ldt"}, Case{1, 0, "VeltrixL.ldt"},
          Case{2, 3, "VeltrixR3.ldt"}, Case{3, 2, "VeltrixT2.ldt"}, Case{4, 2, "VeltrixB2.ldt"}}) {
        LargeConfig* config = getLargeConfig(c.kind, c.group);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getFileName(),
                  root.file(QStringLiteral("Config/11-22-33-44/") + QString::fromLatin1(c.name)));
    }
}

TEST_F(LargeConfigTest, InstancesAreMadeOnceAndFreedTogether) {
    // An out-of-range kind or group gives a null pointer, not a clamped instance.
    EXPECT_EQ(getLargeConfig(5, 0), nullptr);
    EXPECT_EQ(getLargeConfig(0, 4), nullptr);
    EXPECT_EQ(getLargeConfig(-1, 0), nullptr);
    // Asking whether an instance exists must not create it, and creating 1,1 leaves 1,2 absent.
    EXPECT_FALSE(largeConfigExists(1, 1));
    LargeConfig* config = getLargeConfig(1, 1);
    EXPECT_TRUE(largeConfigExists(1, 1));
    EXPECT_FALSE(largeConfigExists(1, 2));
    EXPECT_EQ(getLargeConfig(1, 1), config);
    EXPECT_EQ(config->linkKind, 1);
    EXPECT_EQ(config->groupIndex, 1);
    // The pointer held in config is no longer valid after this call.
    freeLargeConfigs();
    EXPECT_FALSE(largeConfigExists(1, 1));
}

TEST_F(LargeConfigTest, DefaultsWhenThereIsNoFile) {
    LargeConfig* config = getLargeConfig(0, 0);
    EXPECT_EQ(config->remoteIP, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(config->remotePort, 7600);
    EXPECT_EQ(config->localPort, 7601);
    EXPECT_EQ(config->baundRate, 9600);
    EXPECT_EQ(config->cmdDelay, 200);
    EXPECT_TRUE(config->allowOpenClose);
    EXPECT_EQ(config->openCloseDelaySeconds, 90);
    EXPECT_EQ(config->connMode, ConnMode::cmCtrl);
    EXPECT_EQ(config->ctrlChannel, QStringLiteral("lcDVI"));
    // Times of day are fractions of a day, so 8.0 / 24.0 is 08:00 and 20.0 / 24.0 is 20:00.
    EXPECT_DOUBLE_EQ(config->openTime, 8.0 / 24.0);
    EXPECT_DOUBLE_EQ(config->closeTime, 20.0 / 24.0);
    // Bits 2 to 6 are set: 4 + 8 + 16 + 32 + 64 = 124.
    EXPECT_EQ(config->openCloseWeekDays, 0b0111'1100u);  // Monday to Friday
    EXPECT_TRUE(config->channels.isEmpty());
    // Reading the defaults must not write a file.
    EXPECT_FALSE(QFileInfo::exists(config->getFileName()));
}

TEST_F(LargeConfigTest, SaveAndLoadKeepEverything) {
    LargeConfig* config = getLargeConfig(4, 2);
    config->factory = QStringLiteral("OrvaskDLP2");
    config->connMode = ConnMode::cmTCP;
    config->remoteIP = QStringLiteral("10.9.8.7");
    // The setter trims each entry and drops the empty ones, leaving ttyS0 and ttyS1.
    config->setComPorts({QStringLiteral(" ttyS0 "), QString(), QStringLiteral("ttyS1")});
    config->openCloseType = OpenCloseType::octStepCol;
    config->idMode = LargeScreenIdMode::lmCRM;
    config->openTime = 7.5 / 24.0;
    config->openCloseWeekDays = weekDay(1) | weekDay(7);
    config->channelNames = {QStringLiteral("VGA=电脑")};
    config->channels = {LargeChannel::lcVGA, LargeChannel::lcDVI};
    config->channelMerges = {LargeChannel::lcDVI};
    // A line with an unrelated key has to survive saving, ahead of the three lines generated from
    // the channel sets.
    config->channelsData = {QStringLiteral("Other=kept")};
    config->setCmdOpen({QStringLiteral(" 01 02 "), QString(), QStringLiteral("#ON")});
    // Trimming covers tabs and carriage returns too, so the first entry vanishes and the second
    // becomes #OFF.
    config->setCmdClose({QStringLiteral("\t"), QStringLiteral("#OFF\r")});
    ASSERT_TRUE(config->save());

    // Without this, the next call would return the same object and the checks would compare memory
    // with itself instead of with the file.
    freeLargeConfigs();
    LargeConfig* back = getLargeConfig(4, 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->factory, QStringLiteral("OrvaskDLP2"));
    EXPECT_EQ(back->connMode, ConnMode::cmTCP);
    EXPECT_EQ(back->remoteIP, QStringLiteral("10.9.8.7"));
    EXPECT_EQ(back->comPorts(), QStringList({"ttyS0", "ttyS1"}));
    EXPECT_EQ(back->openCloseType, OpenCloseType::octStepCol);
    EXPECT_EQ(back->idMode, LargeScreenIdMode::lmCRM);
    EXPECT_DOUBLE_EQ(back->openTime, 7.5 / 24.0);
    EXPECT_EQ(back->openCloseWeekDays, weekDay(1) | weekDay(7));
    EXPECT_EQ(back->channelNames, QStringList({QStringLiteral("VGA=电脑")}));
    EXPECT_EQ(back->cmdOpen(), QStringList({"01 02", "#ON"}));
    EXPECT_EQ(back->cmdClose(), QStringList({"#OFF"}));
    EXPECT_EQ(back->channels, (LargeChannelSet{LargeChannel::lcVGA, LargeChannel::lcDVI}));
    EXPECT_EQ(back->channelMerges, LargeChannelSet{LargeChannel::lcDVI});
    // This set was never filled. It is stored as a lone comma, which parses back to an empty set.
    EXPECT_TRUE(back->channelMatrix.isEmpty());
    EXPECT_EQ(back->channelsData, QStringList({"Other=kept", "Channels=,lcVGA,lcDVI,",
                                               "ChannelMerges=,lcDVI,", "ChannelMatrix=,"}));
}

TEST_F(LargeConfigTest, LinesFromOlderFilesAreTrimmedOnLoading) {
    UntrimmedWriter old;
    old.cmdOpen = {QStringLiteral("  AA 55 "), QStringLiteral("   "), QStringLiteral("#PWR")};
    old.idCustom = {QStringLiteral(" 1.1=4 ")};
    // The unknown name is skipped and lcVIDEO2 is kept. With no ChannelMerges line, that set stays
    // empty.
    old.channelsData = {QStringLiteral("Channels=,lcVIDEO2,lcBogus,")};
    // This instance only supplies the path. It was made before the file existed, so it must be
    // freed before the saved lines can be read.
    LargeConfig* config = getLargeConfig(0, 0);
    ASSERT_TRUE(old.saveToFile(config->getFileName()));
    freeLargeConfigs();
    config = getLargeConfig(0, 0);
    EXPECT_EQ(config->cmdOpen(), QStringList({"AA 55", "#PWR"}));
    EXPECT_EQ(config->idCustom(), QStringList({"1.1=4"}));
    EXPECT_EQ(config->channels, LargeChannelSet{LargeChannel::lcVIDEO2});
    EXPECT_TRUE(config->channelMerges.isEmpty());
}

TEST_F(LargeConfigTest, UnreadableFileKeepsDefaultsAndSetsChannelsFromData) {
    LargeConfig* config = getLargeConfig(0, 1);
    root.write(QStringLiteral("Config/11-22-33-44/Veltrix1.ldt"), "not a configuration file");
    // The set and its text form disagree on purpose. Although load() reports failure, the set is
    // still rebuilt from channelsData, so lcHDMI replaces lcSDI.
    config->channels = {LargeChannel::lcSDI};
    config->channelsData = {QStringLiteral("Channels=,lcHDMI,")};
    EXPECT_FALSE(config->load());
    EXPECT_EQ(config->remotePort, 7600);
    EXPECT_EQ(config->channels, LargeChannelSet{LargeChannel::lcHDMI});
}

TEST_F(LargeConfigTest, FollowsTheDeviceFolder) {
    getLargeConfig(0, 0)->factory = QStringLiteral("A");
    ASSERT_TRUE(getLargeConfig(0, 0)->save());
    setCurrentDeviceId(QStringLiteral("55-66-77-88"));
    // The cached instance still holds the first device's settings. Freeing it after the id changes
    // makes the next call look in the new folder, where no file exists and factory is empty.
    freeLargeConfigs();
    EXPECT_EQ(getLargeConfig(0, 0)->factory, QString());
    setCurrentDeviceId(QStringLiteral("11-22-33-44"));
    freeLargeConfigs();
    EXPECT_EQ(getLargeConfig(0, 0)->factory, QStringLiteral("A"));
}

TEST_F(LargeConfigTest, FileCopiedInAnotherCaseIsReadAndReplaced) {
    // A local object outside the cache, so writing the file does not create the instance that
    // getLargeConfig should load.
    LargeConfig writer;
    writer.linkKind = 4;
    writer.groupIndex = 2;
    writer.factory = QStringLiteral("Copied");
    const QString copied = root.file(QStringLiteral("Config/11-22-33-44/VELTRIXB2.LDT"));
    ASSERT_TRUE(writer.saveToFile(copied));

    LargeConfig* config = getLargeConfig(4, 2);
    // An existing file whose name differs only in letter case is adopted as the path, so saving
    // replaces it instead of adding a second file.
    EXPECT_EQ(config->getFileName(), copied);
    EXPECT_EQ(config->factory, QStringLiteral("Copied"));
    config->factory = QStringLiteral("Saved");
    ASSERT_TRUE(config->save());
    // This check presumes a case-sensitive file system, where the two spellings are different
    // files.
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("Config/11-22-33-44/VeltrixB2.ldt"))));
    freeLargeConfigs();
    EXPECT_EQ(getLargeConfig(4, 2)->factory, QStringLiteral("Saved"));
}

}  // namespace
