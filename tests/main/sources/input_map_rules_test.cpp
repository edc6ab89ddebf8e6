/*
 * Checks the rules behind the table that links inputs to a matrix or a streaming server. One
 * function picks the inputs that can be linked, others turn an entry into the texts and choices of
 * a row, and applyInputMapRow writes an edited row back to its entry. The device column is plain
 * text, so the tests follow it both ways, from the entry's fields to the text and from the text to
 * the fields.
 */
#include "main/sources/input_map_rules.h"

#include "main/channels/channel_list.h"

#include "main/channels/channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using vx::test::addEntry;
using ST = SignalType;

namespace {

// An entry stores its server as an index into this list, counted from 0. The second server has no
// name, so it is shown by its address.
const QList<StreamServerName> kServers{
    {QStringLiteral("Main"), QStringLiteral("10.0.0.5")},
    {QString(), QStringLiteral("10.0.0.6")},
    {QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.9")},  // a name equal to an address
};

}  // namespace

TEST(InputMapRules, ListedInputsAndTheirNumbers) {
    ChannelList list;
    addEntry(list, {1, 0, ST::VGA, 1});
    addEntry(list, {0, 0, ST::VGA, 0});       // empty slot
    addEntry(list, {2, 0, ST::DECODER2, 1});  // not linkable
    addEntry(list, {3, 0, ST::VIDEO8, -1});   // group entry of an eight-way card
    addEntry(list, {3, 2, ST::VIDEO8, 2});
    addEntry(list, {4, 0, ST::sVideo8, 1});
    // Three entries drop out: the empty slot, the decoder and the group entry marked -1. The VGA
    // input shows its channel alone, while the multi-way types add the sub-channel even when it is
    // 0, as in 4.0.
    const QList<ChannelData*> inputs = linkableInputs(list);
    QStringList numbers;
    for (const ChannelData* e : inputs)
        numbers << inputChannelText(*e);
    EXPECT_EQ(numbers,
              (QStringList{QStringLiteral("1"), QStringLiteral("3.2"), QStringLiteral("4.0")}));
}

TEST(InputMapRules, DeviceTextsAndChoices) {
    ChannelData e;
    e.signalType = ST::VGA;
    EXPECT_EQ(linkDeviceText(e, kServers), QStringLiteral("无"));
    // inMapDev selects the kind of link: 0 is none, 1 a matrix and 2 a streaming server. The
    // matrix and server fields count just for their own kind.
    e.inMapDev = 1;
    EXPECT_EQ(linkDeviceText(e, kServers), QStringLiteral("默认矩阵"));
    e.inMapMatrix = ComType::ctMatrixDVI;
    EXPECT_EQ(linkDeviceText(e, kServers), comTypeToStr(ComType::ctMatrixDVI));
    e.inMapDev = 2;
    e.inMapStrmMediaServer = 1;
    EXPECT_EQ(linkDeviceText(e, kServers), QStringLiteral("10.0.0.6"));
    // Index 7 lies past the three servers, so the text has to fall back to "none" and not read
    // beyond the list.
    e.inMapStrmMediaServer = 7;  // a server deleted meanwhile
    EXPECT_EQ(linkDeviceText(e, kServers), QStringLiteral("无"));

    const QList<ComType> enabled{ComType::ctMatrixSDI, ComType::ctMatrixVga};
    // The enabled kinds are passed as SDI, VGA but are offered as VGA, SDI, so the choices keep an
    // order of their own.
    const QStringList base{QStringLiteral("无"), QStringLiteral("默认矩阵"),
                           comTypeToStr(ComType::ctMatrixVga), comTypeToStr(ComType::ctMatrixSDI)};
    const QStringList servers{QStringLiteral("Main"), QStringLiteral("10.0.0.6"),
                              QStringLiteral("10.0.0.5")};
    // Of the three entries tried, the VGA input alone is offered the servers; HDMI and null get
    // the base choices.
    EXPECT_EQ(linkDeviceChoices(&e, enabled, kServers), base + servers);
    ChannelData hdmi;
    hdmi.signalType = ST::HDMI;
    EXPECT_EQ(linkDeviceChoices(&hdmi, enabled, kServers), base);
    EXPECT_EQ(linkDeviceChoices(nullptr, enabled, kServers), base);
}

TEST(InputMapRules, ApplyingARow) {
    struct Case {
        const char* device;
        int dev;
        ComType matrix;
        int server;
        bool unknown;
    };
    const QString dvi = comTypeToStr(ComType::ctMatrixDVI);
    const Case cases[] = {
        {"无", 0, ComType::ctMatrixHDMI, -1, false},
        {"默认矩阵", 1, ComType::ctCtrl, -1, false},
        {"DVI", 1, ComType::ctMatrixDVI, -1, false},
        // The address wins over a name; addresses ignore letter case.
        {"10.0.0.5", 2, ComType::ctMatrixHDMI, 0, false},
        {"Main", 2, ComType::ctMatrixHDMI, 0, false},
        {"main", 0, ComType::ctMatrixHDMI, -1, true},
        {"gone server", 0, ComType::ctMatrixHDMI, -1, true},
    };
    for (const Case& c : cases) {
        // The entry starts linked to an HDMI matrix, which shows what a row resets: the default
        // matrix sets ctCtrl, while "none", a server and an unknown text leave the matrix field as
        // it was.
        ChannelData e;
        e.signalType = ST::VGA;
        e.defaultName = QStringLiteral("VGA输入1");
        e.inMapDev = 1;
        e.inMapMatrix = ComType::ctMatrixHDMI;
        e.inMapStrmMediaServer = -1;
        InputMapRow row;
        row.name = QStringLiteral("VGA输入1");
        row.device =
            QLatin1String(c.device) == QLatin1String("DVI") ? dvi : QString::fromUtf8(c.device);
        row.port = 12;
        const std::optional<QString> unknown = applyInputMapRow(e, row, kServers);
        EXPECT_EQ(unknown.has_value(), c.unknown) << c.device;
        if (unknown) {
            EXPECT_EQ(*unknown, row.device);
        }
        EXPECT_EQ(e.inMapDev, c.dev) << c.device;
        EXPECT_EQ(e.inMapMatrix, c.matrix) << c.device;
        EXPECT_EQ(e.inMapStrmMediaServer, c.server) << c.device;
        // The port is stored in each case, even when the device is "none" or unknown.
        EXPECT_EQ(e.inMapPort, 12);
        // The default name is not stored as a name of the operator's.
        EXPECT_EQ(e.userName(), QString());
    }
}

TEST(InputMapRules, TypedNamesAreCleaned) {
    ChannelData e;
    e.signalType = ST::VGA;
    e.defaultName = QStringLiteral("VGA输入1");
    // Written unchanged to an INI-style file, these line breaks would start a section and a key of
    // their own, so they must not reach the stored name.
    InputMapRow row{QStringLiteral("Desk\r\n[InCards]\r\nInCard_1.1=x"), QStringLiteral("无"), 0};
    applyInputMapRow(e, row, {});
    EXPECT_FALSE(e.userName().contains(u'\n'));
    EXPECT_FALSE(e.userName().contains(u'\r'));
    EXPECT_TRUE(e.userName().startsWith(QStringLiteral("Desk")));

    const InputMapRow shown = inputMapRowOf(e, {});
    EXPECT_EQ(shown.name, e.userName());
    EXPECT_EQ(shown.device, QStringLiteral("无"));
}
