/*
 * Runs loadInputChannels against ini objects and a signals file, then checks the list it builds
 * and what is left on disk. A card report decides which entries arise, stored keys add names,
 * links and crops, and the signals file renames on top of that. The signals file is used once: it
 * goes after its names are stored, and stays while they cannot be. Several tests load twice into
 * the same list, because the decoder icon run and the stored names carry over from one build to
 * the next.
 */
#include "main/channels/channel_list_loader.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/text/gbk_codec.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_names.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vx;
using ST = SignalType;

namespace {

const QString kIn = QStringLiteral("InCards");

// The position in the list is the slot, so {33, 10} puts code 33 in slot 1 and code 10 in slot 2.
// Codes are narrowed to one byte and must lie within 0 to 255.
CardReport loaderReport(int kind, std::initializer_list<int> codes) {
    CardReport r;
    r.deviceKind = kind;
    for (int c : codes)
        r.cardCodes.append(static_cast<quint8>(c));
    return r;
}

// Members are constructed before SetUp() runs, so root_ exists before the device id is set and
// before a test asks for a path. The list is declared after root_ and is therefore destroyed
// first.
class ChannelLoaderTest : public ::testing::Test {
protected:
    // The device id lives outside the fixture. It is reset before and after each test so that the
    // paths do not depend on which test ran earlier.
    void SetUp() override { setCurrentDeviceId(QString()); }
    void TearDown() override { setCurrentDeviceId(QString()); }

    QString deviceIniPath() const { return getDeviceConfigPath() + QStringLiteral("/Config.ini"); }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. The bytes are on
    // disk when the helper returns, since the QFile destructor closes the file.
    void writeSignals(const QByteArray& bytes) const {
        QFile f(signalsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool signalsExist() const { return QFileInfo::exists(signalsFilePath()); }

    test::TempDataRoot root_;
    ChannelList list_;
};

QStringList names(const ChannelList& list) {
    QStringList out;
    for (const auto& e : list.channels())
        out.append(e->getDisplayName());
    return out;
}

TEST_F(ChannelLoaderTest, SignalsFileRenamesStoresAndGoes) {
    writeSignals(gbk::encode(
        QString::fromUtf16(u"3.0=大厅\r\n1.0=VGA输入1\r\n9.0=nowhere\r\n4.0=\r\nbroken line\n")));
    {
        EncryptIniFile ini(deviceIniPath(), false);
        const ChannelLoadResult r =
            loadInputChannels(list_, ini, loaderReport(2, {33, 33}), {}, signalsFilePath());
        EXPECT_EQ(r.entries, 4);
        EXPECT_EQ(r.renamed, 1);
        EXPECT_TRUE(r.signalsFileFound);
        EXPECT_TRUE(r.signalsFileRemoved);
        EXPECT_EQ(names(list_),
                  QStringList({QStringLiteral("VGA输入1"), QStringLiteral("VGA输入2"),
                               QString::fromUtf16(u"大厅"), QStringLiteral("VGA输入4")}));
    }
    EXPECT_FALSE(signalsExist());
    // The name reached the device-data file before the list was removed.
    EncryptIniFile stored(deviceIniPath(), false);
    // Channel 3 is the first input of the second card, hence the key InCard_2.1.
    EXPECT_EQ(stored.readString(kIn, QStringLiteral("InCard_2.1")), QString::fromUtf16(u"大厅"));

    // A second build applies nothing more and keeps the name from the file.
    const ChannelLoadResult again =
        loadInputChannels(list_, stored, loaderReport(2, {33, 33}), {}, signalsFilePath());
    EXPECT_FALSE(again.signalsFileFound);
    EXPECT_EQ(list_.findChannel(3, 0)->getDisplayName(), QString::fromUtf16(u"大厅"));
}

TEST_F(ChannelLoaderTest, SignalsFileEncodingsAndHostileNames) {
    struct Case {
        QByteArray bytes;
        QString name;  // of channel 1
    };
    const QString chinese = QString::fromUtf16(u"东门");
    // The length is given explicitly and covers just the two bytes of the UTF-16 little-endian
    // mark.
    QByteArray utf16("\xFF\xFE", 2);
    const QString line = QStringLiteral("1.0=") + chinese;
    // Copies the code units in the host's byte order, two bytes each, which matches the mark above
    // on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    // Control characters become spaces, a long name is cut to kMaxChannelNameLength, and only the
    // first equals sign splits a line. The literal with \x01 is broken in two because the hex
    // escape would otherwise take in the following c as a digit.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF") + (QStringLiteral("1.0=") + chinese).toUtf8(), chinese},
        {utf16, chinese},
        {gbk::encode(QString(QStringLiteral("1.0=") + chinese)), chinese},
        {QByteArray("1.0=a\tb\x01"
                    "c"),
         QStringLiteral("a b c")},
        {QByteArray("1.0=") + QByteArray(300, 'z'), QString(kMaxChannelNameLength, u'z')},
        {QByteArray("1.0=x=y"), QStringLiteral("x=y")},
        // A lone CR ends a line like CR LF.
        {QByteArray("1.0=first\r[Evil]\rInCard_1.1.InMapDev=1"), QStringLiteral("first")},
    };
    for (const Case& c : cases) {
        writeSignals(c.bytes);
        EncryptIniFile ini(deviceIniPath(), false);
        loadInputChannels(list_, ini, loaderReport(2, {33}), {}, signalsFilePath());
        EXPECT_EQ(list_.findChannel(1, 0)->getDisplayName(), c.name) << c.bytes.toStdString();
        EXPECT_EQ(ini.readString(kIn, QStringLiteral("InCard_1.1")), c.name);
        EXPECT_FALSE(ini.sectionExists(QStringLiteral("Evil")));
        EXPECT_FALSE(ini.valueExists(kIn, QStringLiteral("InCard_1.1.InMapDev")));
        EXPECT_FALSE(signalsExist());
        // The first three cases expect the same name. Without this delete, a name stored by one
        // case could satisfy the next even if its signals file was never decoded. updateFile() is
        // needed because the next round opens the ini from its path again.
        ini.deleteKey(kIn, QStringLiteral("InCard_1.1"));
        ini.updateFile();
    }
}

TEST_F(ChannelLoaderTest, SignalsFileStaysWhenItsNamesCannotBeStored) {
    writeSignals(QByteArray("1.0=Podium\r\n"));
    // The device-data file cannot be written: its folder is a plain file.
    const QString blocker = root_.file(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        EncryptIniFile broken(blocker + QStringLiteral("/Config.ini"), false);
        const ChannelLoadResult r =
            loadInputChannels(list_, broken, loaderReport(2, {33}), {}, signalsFilePath());
        // The rename counts as soon as the list entry changes, while removing the signals file
        // waits until the name has been stored.
        EXPECT_EQ(r.renamed, 1);
        EXPECT_FALSE(r.signalsFileRemoved);
        EXPECT_TRUE(signalsExist());
    }
    // The next build that can store them removes the file.
    EncryptIniFile ini(deviceIniPath(), false);
    const ChannelLoadResult r =
        loadInputChannels(list_, ini, loaderReport(2, {33}), {}, signalsFilePath());
    EXPECT_TRUE(r.signalsFileRemoved);
    EXPECT_FALSE(signalsExist());
    // A new ini object is opened here so that the name is read from the file and not from the
    // object the loader wrote to.
    EXPECT_EQ(EncryptIniFile(deviceIniPath(), false).readString(kIn, QStringLiteral("InCard_1.1")),
              QStringLiteral("Podium"));

    // A list that renames nothing goes at once, stored or not.
    writeSignals(QByteArray("1.0=Podium\r\n"));
    EncryptIniFile broken(blocker + QStringLiteral("/Config.ini"), false);
    // Gives the ini object the same name that the signals file carries. The loader then finds
    // nothing to rename, so removing the file does not depend on a write that would fail.
    broken.writeString(kIn, QStringLiteral("InCard_1.1"), QStringLiteral("Podium"));
    const ChannelLoadResult same =
        loadInputChannels(list_, broken, loaderReport(2, {33}), {}, signalsFilePath());
    EXPECT_EQ(same.renamed, 0);
    EXPECT_TRUE(same.signalsFileRemoved);
}

TEST_F(ChannelLoaderTest, OversizedSignalsFileIsMovedAsideUnread) {
    // The first line takes 9 bytes, so with the padding the file is 9 bytes over the limit. Its
    // valid rename must not be applied, which the default name below confirms.
    writeSignals(QByteArray("1.0=Big\r\n") + QByteArray(kMaxSignalsFileBytes, ' '));
    EncryptIniFile ini(deviceIniPath(), false);
    const ChannelLoadResult r =
        loadInputChannels(list_, ini, loaderReport(2, {33}), {}, signalsFilePath());
    EXPECT_FALSE(r.signalsFileFound);
    EXPECT_FALSE(signalsExist());
    EXPECT_EQ(list_.findChannel(1, 0)->getDisplayName(), QStringLiteral("VGA输入1"));
    // The file is renamed and not deleted, so its content can still be recovered. The wildcard is
    // needed because the end of the new name varies.
    const QStringList aside = QDir(QFileInfo(signalsFilePath()).path())
                                  .entryList({QStringLiteral("signals.txt.damaged-*")});
    EXPECT_EQ(aside.size(), 1);
}

TEST_F(ChannelLoaderTest, StoredSettingsParentsCropsAndFlags) {
    EncryptIniFile ini(QString(), false);
    // Slot 1 VGA (InCard_1.x), slot 2 DECODER2 (InCard_2.x).
    ini.writeString(kIn, QStringLiteral("InCard_1.2.InMapDev"), QStringLiteral("1"));
    ini.writeString(kIn, QStringLiteral("InCard_1.2.InMapPort"), QStringLiteral("6"));
    ini.writeString(kIn, QStringLiteral("InCard_2.1.DecoderMode"), QStringLiteral("1"));
    // Equal to the plain default: compared before the mode is read, so it is no name.
    ini.writeString(kIn, QStringLiteral("InCard_2.1"), QStringLiteral("DECODER输入1"));
    ini.writeString(QStringLiteral("SubWin"), QStringLiteral("InCard_1.1.SubWinCnt"),
                    QStringLiteral("1"));

    // matrixMustCfg keeps its default in this build, where channel 2 has a stored link. The second
    // build sets the option and has no stored link, so matrixLinkMode is checked for each cause
    // apart.
    ChannelBuildOptions o;
    o.supportDecoder = true;
    o.supportVNC = false;
    loadInputChannels(list_, ini, loaderReport(2, {33, 10}), o, QString());
    ChannelData* vga2 = list_.findChannel(2, 0);
    ASSERT_NE(vga2, nullptr);
    EXPECT_EQ(vga2->inMapDev, 1);
    EXPECT_EQ(vga2->inMapPort, 6);
    EXPECT_TRUE(list_.matrixLinkMode);
    // Device kind 2 takes no crops, so the stored SubWinCnt of 1 is ignored and channel 1 ends up
    // without crops.
    EXPECT_FALSE(list_.cropsSupported);
    EXPECT_TRUE(list_.findChannel(1, 0)->subWins.empty());
    ChannelData* group = list_.findChannel(3, 0);
    // DecoderMode 1 splits the group, so its display name covers the panes 1.1 to 1.4 instead of
    // being the plain default.
    EXPECT_EQ(group->getDisplayName(), QStringLiteral("DECODER输入(1.1-1.4)"));
    EXPECT_EQ(list_.findChannel(3, 4)->parent, group);
    EXPECT_EQ(list_.findChannel(4, 1)->parent, list_.findChannel(4, 0));
    EXPECT_EQ(list_.findChannel(1, 0)->parent, nullptr);
    EXPECT_TRUE(list_.decoderInputsPresent);
    EXPECT_FALSE(list_.vncInputsPresent);
    // Two VGA inputs plus two decoder groups, each with a main entry and four panes: 2 + 2 * 5 =
    // 12.
    EXPECT_EQ(list_.validChannels().size(), 12u);
    for (const auto& e : list_.channels())
        EXPECT_TRUE(e->hasNode());

    // Kind 3 takes crops; the edition may demand matrix links.
    EncryptIniFile crops(QString(), false);
    crops.writeString(QStringLiteral("SubWin"), QStringLiteral("InCard_1.1.SubWinCnt"),
                      QStringLiteral("1"));
    o.matrixMustCfg = true;
    o.supportVNC = true;
    ChannelList other;
    loadInputChannels(other, crops, loaderReport(3, {33, 0, 0}), o, QString());
    EXPECT_TRUE(other.cropsSupported);
    EXPECT_TRUE(other.matrixLinkMode);
    ASSERT_EQ(other.findChannel(1, 0)->subWins.size(), 1u);
    EXPECT_EQ(other.count(), 3);  // two inputs and the placeholder of the empty slot
    EXPECT_EQ(other.validChannels().size(), 2u);
    // Allowing VNC in the options is not enough to set the flag; the list must hold such an input.
    EXPECT_FALSE(other.vncInputsPresent);
}

TEST_F(ChannelLoaderTest, DecoderIconsContinueAcrossBuilds) {
    EncryptIniFile ini(QString(), false);
    // Collects main entries only, as panes would blur the sequence. It reads list_ on each call
    // and so shows the latest build.
    const auto pairIndexes = [this] {
        std::vector<int> out;
        for (const auto& e : list_.channels()) {
            if (e->subChannel == 0 && e->isDecoder())
                out.push_back(e->decoderPairIndex);
        }
        return out;
    };
    // Three single decoder cards: three decoder main entries per build.
    loadInputChannels(list_, ini, loaderReport(2, {9, 9, 9}), {}, QString());
    // Main entries share an icon in pairs and alternate between two icons, giving 0, 0, 1, 1, 0, 0
    // over six entries. The first build takes the first three and the second goes on with 1, 0, 0,
    // because the list keeps its counter.
    EXPECT_EQ(pairIndexes(), (std::vector<int>{0, 0, 1}));
    loadInputChannels(list_, ini, loaderReport(2, {9, 9, 9}), {}, QString());
    EXPECT_EQ(pairIndexes(), (std::vector<int>{1, 0, 0}));

    // After an IPH24K main entry the run restarts at two; IPH24K entries show both icons.
    list_.decoderEntryCount = 0;
    // The counter and the last type both outlive a build, so both are reset here to make the next
    // build start a new run.
    list_.lastDecoderType = ST::NoType;
    loadInputChannels(list_, ini, loaderReport(3, {76, 76, 76}), {}, QString());
    EXPECT_EQ(pairIndexes(), (std::vector<int>{0, 1, 0}));
}

TEST_F(ChannelLoaderTest, OfflineBuildUsesTheSampleList) {
    EncryptIniFile ini(QString(), false);
    ChannelBuildOptions o;
    o.offlineMode = true;
    o.ctrlHeld = true;
    o.supportVNC = true;
    // The card report is empty, so the entries checked below can only come from the sample list.
    loadInputChannels(list_, ini, CardReport{}, o, QString());
    EXPECT_EQ(list_.count(), 14);
    EXPECT_FALSE(list_.cropsSupported);
    EXPECT_TRUE(list_.vncInputsPresent);
    // Channels are numbered on across the slots, while the key names the slot and the input within
    // it.
    EXPECT_EQ(list_.findChannel(7, 0)->keyName, QStringLiteral("InCard_4.1"));
}

}  // namespace
