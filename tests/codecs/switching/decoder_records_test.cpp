/*
 * Pins down the JSON and byte layouts that carry decoder settings, and the readable texts built
 * from what cards report. On the way out, a DecSource becomes a channel setting or a 165-byte
 * record, and an input becomes a clear plan, mode codes or a list of panes to ask about. On the
 * way back, JSON replies and card blocks become lines of text. Most expected values are whole
 * strings or fixed offsets, so a changed label, key order or byte position fails here. The tests
 * share only stateless builders and do not depend on their order.
 */
#include "codecs/switching/decoder_records.h"
#include "codecs/sources/dec_source.h"
#include "foundation/device/controller_queries.h"
#include "foundation/text/gbk_codec.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx::codecs {
namespace {

// Text that does not parse gives an empty object, whose values read as 0 or as an empty string, so
// a malformed setting shows up as a failed comparison and not as a crash.
QJsonObject parse(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The port, channel and credentials all differ, so two swapped fields would show in the output.
// Each test gets its own copy and may change it freely; the type stays at its default unless a
// test sets it.
DecSource camera() {
    DecSource s(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
    s.ip = QStringLiteral("rtsp://10.0.0.5/live");
    s.port = 8554;
    s.protocol = 1;
    s.channel = 3;
    s.subChannel = 1;
    s.userName = QStringLiteral("viewer");
    s.password = QStringLiteral("pw");
    return s;
}

TEST(DecChannelParam, ChnIdAndOutputFollowTheInput) {
    struct Case {
        int channel, subChannel, hdmiId, chnId, mode;
    };
    const DecSource s = camera();
    // Odd channels map to hdmiId 1 and even ones to 2. A main channel (subChannel 0) is sent as
    // ChnId 1 with mode 1, while a pane keeps its own number and takes mode 4, so channel 4 pane 2
    // gives hdmiId 2, ChnId 2, mode 4.
    for (const Case& c : {Case{3, 0, 1, 1, 1}, Case{4, 2, 2, 2, 4}, Case{1, 16, 1, 16, 4}}) {
        const ChannelParam p = makeDecChannelParam(&s, c.channel, c.subChannel);
        EXPECT_EQ(p.hdmiId, c.hdmiId) << c.channel;
        EXPECT_EQ(p.mode, c.mode) << c.subChannel;
        EXPECT_EQ(parse(p.json).value(QStringLiteral("ChnId")).toInt(), c.chnId);
    }
}

TEST(DecChannelParam, EnabledFormCarriesTheEffectiveValuesInOrder) {
    const DecSource s = camera();
    // Compared as raw text because the order of the keys is part of the check; parsing into a
    // QJsonObject would lose it, since that keeps its keys sorted.
    EXPECT_EQ(makeDecChannelParam(&s, 1, 0).json,
              QStringLiteral("{\"ChnId\":1,\"ChnEnable\":1,\"ConnectType\":3,\"NetType\":1,"
                             "\"Url\":\"rtsp://10.0.0.5/live\",\"ServerPort\":8554,\"ServerChn\":3,"
                             "\"UserName\":\"viewer\",\"Password\":\"pw\"}"));
}

TEST(DecChannelParam, WithoutASourceThePaneIsSwitchedOff) {
    // A null source still yields every key, and ChnId still follows the pane, so the card is told
    // which pane to switch off.
    EXPECT_EQ(makeDecChannelParam(nullptr, 2, 3).json,
              QStringLiteral("{\"ChnId\":3,\"ChnEnable\":0,\"ConnectType\":3,\"NetType\":0,"
                             "\"Url\":\"rtsp://0.0.0.0\",\"ServerPort\":0,\"ServerChn\":0,"
                             "\"UserName\":\"\",\"Password\":\"\"}"));
}

TEST(DecChannelParam, StreamServerSourcesConnectPrivatelyOnTheirServerChannel) {
    DecSource s = camera();
    s.type = kDecSrcStreamServer;
    // Differs from the source's channel 3, so the 17 expected as ServerChn can only come from this
    // field.
    s.server28181Port = 17;
    const QJsonObject o = parse(makeDecChannelParam(&s, 1, 0).json);
    EXPECT_EQ(o.value(QStringLiteral("ConnectType")).toInt(), 0);
    EXPECT_EQ(o.value(QStringLiteral("ServerChn")).toInt(), 17);
    // Protocol 1 is sent as NetType 1 in the plain camera case; protocol 2 is sent as 0, which the
    // configuration text shows as TCP.
    s.protocol = 2;
    EXPECT_EQ(parse(makeDecChannelParam(&s, 1, 0).json).value(QStringLiteral("NetType")).toInt(),
              0);
}

TEST(DecChannelParam, CaptureStreamsAreSentAsTheCaptureUrlOnlyWhenSwitched) {
    DecSource s = camera();
    s.type = kDecSrcRdv;
    s.ip = QStringLiteral("10.1.1.9");
    // The two builders part ways for this type: switchChannelJson builds a full capture URL around
    // the address, while makeDecChannelParam passes the bare address on as Url.
    EXPECT_EQ(parse(*switchChannelJson(s, 0)).value(QStringLiteral("Url")).toString(),
              QStringLiteral("rtsp://10.1.1.9:8554/qxcapture"));
    EXPECT_EQ(parse(makeDecChannelParam(&s, 1, 0).json).value(QStringLiteral("Url")).toString(),
              QStringLiteral("10.1.1.9"));
}

TEST(DecoderSourceRecord, LaysOutEveryFieldByteForByte) {
    DecSource s = camera();
    s.port = 0x1F90;  // 8080
    const QByteArray r = decoderSourceRecord(s);
    ASSERT_EQ(r.size(), 165);
    // Starts from zeros, so the padding of the text fields and the last byte are checked along
    // with the values. The URL has bytes 1 to 126, the user name 132 to 147, and the password
    // starts at 148.
    QByteArray expected(165, '\0');
    expected[0] = char(1);  // RTSP
    const QByteArray url("rtsp://10.0.0.5/live");
    // Each replace removes as many bytes as it puts in, which keeps the array at 165 bytes and the
    // later offsets in place.
    expected.replace(1, url.size(), url);
    expected[127] = char(3);
    expected[128] = char(1);
    expected[129] = char(0);  // UDP (1) minus 1
    // The port goes low byte first: 0x1F90 is stored as 90 1F.
    expected[130] = char(0x90);
    expected[131] = char(0x1F);
    expected.replace(132, 6, QByteArray("viewer"));
    expected.replace(148, 2, QByteArray("pw"));
    EXPECT_EQ(r.toHex(), expected.toHex());
}

TEST(DecoderSourceRecord, TextFieldsKeepIdeographsAndDropOtherDoubleByteCharacters) {
    struct Case {
        QString text;
        int size;
        QByteArray expected;  // the field's leading bytes; the rest is zero
    };
    const Case cases[] = {
        // "，" (A3AC) is full-width punctuation: dropped; "中" (D6D0) stays.
        {QStringLiteral("a，中b"), 16, gbk::encode(u"a中b")},
        // Only size - 1 bytes are examined; the last byte stays zero.
        {QStringLiteral("abcdefghijklmnopq"), 16, QByteArray("abcdefghijklmno")},
        // A double-byte character that would cross the examined bytes is left out.
        {QStringLiteral("abcdefghijklmn中"), 16, QByteArray("abcdefghijklmn")},
        // Lead 81-A0 and lead AA-FE with a low trail are ideographs too.
        {QString::fromUtf8("\xe4\xb8\x82"), 4, gbk::encode(QString::fromUtf8("\xe4\xb8\x82"))},
    };
    // The field keeps its full size whatever is dropped. In the third row the last character would
    // need bytes 14 and 15, but only 0 to 14 are examined, so both stay zero. In the last row a
    // two-byte character in a four-byte field leaves two zeros behind it.
    for (const Case& c : cases) {
        const QByteArray f = copyGbkField(c.text, c.size);
        ASSERT_EQ(f.size(), c.size);
        EXPECT_EQ(f.left(c.expected.size()).toHex(), c.expected.toHex()) << c.text.toStdString();
        EXPECT_EQ(f.mid(c.expected.size()), QByteArray(c.size - c.expected.size(), '\0'))
            << c.text.toStdString();
    }
}

TEST(ClearPlan, ListsWhatItClears) {
    struct Case {
        int subChannel;
        DecMode mode;
        QList<int> panes;
        bool clearMessage;
    };
    // A pane is cleared alone whatever the mode, as pane 3 under sub9 shows. For a whole output
    // the mode gives the number of panes, and the nine and sixteen pane modes use the clear
    // message in place of a list.
    const Case cases[] = {
        {3, DecMode::sub9, {3}, false},
        {0, DecMode::single, {1}, false},
        {0, DecMode::sub4, {1, 2, 3, 4}, false},
        {0, DecMode::two, {1, 2}, false},
        {0, DecMode::singleCycle, {1}, false},
        {0, DecMode::sub9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        {0, DecMode::sub16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, true},
    };
    for (const Case& c : cases) {
        DecoderInput in;
        in.channel = 5;
        in.subChannel = c.subChannel;
        in.mode = c.mode;
        const ClearPlan p = clearPlan(in);
        EXPECT_EQ(p.panes, c.panes) << int(c.mode);
        EXPECT_EQ(p.useClearMessage(), c.clearMessage) << int(c.mode);
        if (c.clearMessage) {
            EXPECT_TRUE(p.list.isEmpty());
            continue;
        }
        // The plan's list is a run of JSON objects without the enclosing brackets, so they are
        // added here to make it parse as an array.
        const QJsonArray list = QJsonDocument::fromJson((u'[' + p.list + u']').toUtf8()).array();
        // Must stop the test on a mismatch, because the loop below indexes c.panes by the position
        // in the list.
        ASSERT_EQ(list.size(), c.panes.size());
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].toObject().value(QStringLiteral("ChnId")).toInt(), c.panes[i]);
            EXPECT_EQ(list[i].toObject().value(QStringLiteral("ChnEnable")).toInt(), 0);
        }
    }
}

TEST(DecoderModes, WireCodesBothWays) {
    struct Case {
        DecMode mode;
        int preview, streamServer;
        DecMode readBack;
    };
    // The preview code is a pane count, so two and singleCycle both go out as 1 and read back as
    // single. The stream server code is a separate numbering: sub4 is 2, sub9 is 3, two is 5, and
    // sub16 shares 1 with single.
    const Case cases[] = {
        {DecMode::single, 1, 1, DecMode::single}, {DecMode::sub4, 4, 2, DecMode::sub4},
        {DecMode::two, 1, 5, DecMode::single},    {DecMode::sub9, 9, 3, DecMode::sub9},
        {DecMode::sub16, 16, 1, DecMode::sub16},  {DecMode::singleCycle, 1, 1, DecMode::single},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(previewModeOf(c.mode), c.preview) << int(c.mode);
        EXPECT_EQ(streamServerModeOf(c.mode), c.streamServer) << int(c.mode);
        EXPECT_EQ(modeFromPreview(previewModeOf(c.mode)), c.readBack) << int(c.mode);
    }
    // A count that matches no mode falls back to single.
    EXPECT_EQ(modeFromPreview(7), DecMode::single);
    EXPECT_EQ(paneMode(DecMode::sub9), DecMode::single);
    EXPECT_EQ(paneMode(DecMode::singleCycle), DecMode::singleCycle);
    DecoderInput in;
    in.channel = 3;
    // These kinds give 0 even though channel 3 is set; kSigIph2 on the same channel gives 1.
    for (int sig : {kSigDecoder, kSigDecoderII, kSigIph24k}) {
        in.signal = sig;
        EXPECT_EQ(previewHdmiIdOf(in), 0) << sig;
    }
    in.signal = kSigIph2;
    EXPECT_EQ(previewHdmiIdOf(in), 1);
}

TEST(ChannelConfigText, ShowsEveryFieldButNeverThePassword) {
    const QJsonArray reply =
        QJsonDocument::fromJson(
            R"([{"ChnId":2,"ChnEnable":1,"ConnectType":1,"NetType":1,"Url":"rtsp://a","ServerPort":554,
             "ServerChn":0,"UserName":"admin","Password":"secret"}])")
            .array();
    const QString text = channelConfigText(reply);
    EXPECT_EQ(text,
              QStringLiteral("ChnId: 2\r\nChnEnable: 1\r\nConnectType: onvif\r\nNetType: UDP\r\n"
                             "Url: rtsp://a\r\nServerPort: 554\r\nServerChn: 0\r\n"
                             "UserName: admin\r\nPassword: ******\r\n"));
    // Kept apart from the full comparison so that the password stays covered even if the expected
    // text above is edited.
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
}

TEST(ChannelConfigText, PanesTheCardDidNotNameShowWithEmptyFields) {
    // The block for a pane without an answer: every label stays, with the space after its colon,
    // and only ChnId may carry a value. For a whole output even that is empty.
    const auto empty = [](const QString& chnId) -> QString {
        return QStringLiteral("ChnId: ") + chnId +
               QStringLiteral(
                   "\r\nChnEnable: \r\nConnectType: \r\nNetType: \r\nUrl: \r\n"
                   "ServerPort: \r\nServerChn: \r\nUserName: \r\nPassword: \r\n");
    };
    const QJsonObject pane5{{QStringLiteral("ChnId"), 5},
                            {QStringLiteral("ChnEnable"), 1},
                            {QStringLiteral("ConnectType"), 3},
                            {QStringLiteral("NetType"), 0},
                            {QStringLiteral("Url"), QStringLiteral("rtsp://b")}};
    const QString pane5Text = channelConfigText(QJsonArray{pane5});
    // The rows below use this text as their expected value, so it is checked on its own first;
    // otherwise an empty result could match itself.
    ASSERT_TRUE(pane5Text.contains(QStringLiteral("ConnectType: rtsp\r\nNetType: TCP")));
    struct Case {
        const char* what;
        QList<int> asked;
        QJsonArray answer;
        QString expected;
    };
    const QJsonArray nothing;
    const QJsonArray onlyPane5{QJsonValue(pane5)};
    const Case cases[] = {
        {"the whole output, nothing on it", QList<int>{0}, nothing, empty(QString())},
        {"the whole output with a source", QList<int>{0}, onlyPane5, pane5Text},
        {"one pane without a source", QList<int>{2}, nothing, empty(QStringLiteral("2"))},
        {"a pane list partly answered", QList<int>{5, 6, 7}, onlyPane5,
         pane5Text + empty(QStringLiteral("6")) + empty(QStringLiteral("7"))},
        {"a pane list fully answered", QList<int>{5}, onlyPane5, pane5Text},
        {"a pane answered that was not asked", QList<int>{4}, onlyPane5,
         empty(QStringLiteral("4")) + pane5Text},
        {"panes in the order asked", QList<int>{4, 5, 6}, onlyPane5,
         empty(QStringLiteral("4")) + pane5Text + empty(QStringLiteral("6"))},
    };
    // Asking for 0 means the whole output, so an answered pane replaces the empty block instead of
    // following it. For named panes, each one asked gets a block in the order asked, and a pane
    // answered without being asked is still shown.
    for (const Case& c : cases)
        EXPECT_EQ(channelConfigAnswerText(c.asked, c.answer), c.expected) << c.what;
}

TEST(ChannelConfigText, QueriesFollowTheDisplayMode) {
    DecoderInput in;
    in.subChannel = 3;
    in.mode = DecMode::sub16;
    // subChannel 3 plays no part under sub16 or sub9, where all panes are asked for in groups:
    // four fours, or a four and a five. Under sub4 only the pane itself is asked for.
    EXPECT_EQ(channelConfigQueries(in).size(), 4);
    EXPECT_EQ(channelConfigQueries(in).last(), QStringLiteral("13,14,15,16"));
    in.mode = DecMode::sub9;
    EXPECT_EQ(channelConfigQueries(in),
              (QStringList{QStringLiteral("1,2,3,4"), QStringLiteral("5,6,7,8,9")}));
    in.mode = DecMode::sub4;
    EXPECT_EQ(channelConfigQueries(in), QStringList{QStringLiteral("3")});
}

// A card block as an input card reports it.
QByteArray cardBlock(int sourceCount) {
    // Address, mask and gateway take four bytes each from offset 2, the source count is at 18, the
    // two versions are at 19 and 22, and the picture data starts at 41. Four 165-byte sources
    // follow from offset 54, which makes 54 + 4 * 165 = 714 bytes.
    QByteArray b(kCardParamsBytes, '\0');
    // The casts on 255 are needed because braces reject a constant that does not fit a signed
    // char.
    const char head[] = {0x10, 0x01, 10, 0, 0, 7, char(255), char(255), 0, 0, 10, 0, 0, 1};
    std::copy(std::begin(head), std::end(head), b.begin());
    b[18] = char(sourceCount);
    b[19] = 1, b[20] = 2, b[21] = 3, b[22] = 4, b[23] = 5, b[24] = 6;
    b[25] = 0x34, b[26] = 0x12;
    b[41] = char(0x80), b[42] = 0x07;  // 1920
    b[43] = 0x38, b[44] = 0x04;        // 1080
    b[45] = 60;
    b[46] = 1, b[48] = 2, b[50] = 3, b[52] = 4;
    // All four sources are filled in whatever sourceCount says, so a text that lists one source
    // proves that the count was obeyed. Offsets within a source match those of
    // decoderSourceRecord: type at 0, URL at 1, protocol at 129, port at 130.
    for (int i = 0; i < 4; ++i) {
        const int at = 54 + i * 165;
        // The fourth source gets type 20, which the text shows as a question mark.
        b[at] = char(i == 3 ? 20 : 1);
        const QByteArray url = QStringLiteral("rtsp://cam%1").arg(i + 1).toLatin1();
        b.replace(at + 1, url.size(), url);
        b[at + 129] = char(i % 3);
        b[at + 130] = char(0x2A), b[at + 131] = 0x02;  // 554
        b[at + 164] = char(i);
    }
    return b;
}

TEST(CardParams, InformationListsOneOrFourSources) {
    const auto one = parseCardParams(cardBlock(1));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->ipText(), QStringLiteral("10.0.0.7"));
    // The effective area is stored as 1, 2, 3, 4 but printed as (1,3)-(2,4), so the first and
    // third values make the first corner. Unlike the channel configuration text, this one has no
    // line break at its end.
    EXPECT_EQ(cardParamsText(7, *one),
              QStringLiteral("通道: 7\r\n解码卡IP: 10.0.0.7\r\n子网掩码: 255.255.0.0\r\n"
                             "网关地址: 10.0.0.1\r\n软件版本: 1.2.3\r\n固件版本: 4.5.6\r\n"
                             "视频数量: 1\r\n视频源[1]: rtsp://cam1\r\n视频源端口: 554\r\n"
                             "视频源类型: RTSP\r\n通讯协议: Default\r\n连接状态: 0\r\n"
                             "视频大小: 1920 x 1080\r\n刷新速率: 60\r\n有效区域: (1,3)-(2,4)"));
    const auto four = parseCardParams(cardBlock(4));
    ASSERT_TRUE(four);
    ASSERT_EQ(four->sources.size(), 4);
    const QString text = cardParamsText(7, *four);
    EXPECT_TRUE(text.contains(QStringLiteral("视频数量: 4\r\n视频源[1]")));
    EXPECT_TRUE(text.contains(QStringLiteral("连接状态: 0\r\n视频源[2]: rtsp://cam2")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("视频源[4]: rtsp://cam4\r\n视频源端口: 554\r\n"
                                     "视频源类型: ?\r\n通讯协议: Default")));
    // One byte short of a full block is refused.
    EXPECT_FALSE(parseCardParams(cardBlock(1).left(713)));
}

TEST(CardParams, NetworkSettingsGoBackWhereTheyCameFrom) {
    const QByteArray block = cardBlock(4);
    // The record is the slot, then 16 bytes from block offset 2, then 2 bytes from offset 25: 1 +
    // 16 + 2 = 19.
    QByteArray record = networkSettingsRecord(9, block);
    ASSERT_EQ(record.size(), 19);
    EXPECT_EQ(quint8(record[0]), 9);
    EXPECT_EQ(record.mid(1, 16), block.mid(2, 16));
    EXPECT_EQ(record.mid(17, 2), block.mid(25, 2));
    // The slot byte comes first and the copied bytes start at block offset 2, so record byte 4
    // lands in block byte 5, and byte 17 in block byte 25.
    record[4] = char(99);  // the address's last byte
    record[17] = 0x56;
    // The original block stays unchanged for the comparisons below. Its source count was 4, so the
    // zero expected at 18 is a real change, while the sources from 54 on must come through intact.
    const QByteArray written = applyNetworkSettings(block, record);
    EXPECT_EQ(quint8(written[5]), 99);
    EXPECT_EQ(quint8(written[25]), 0x56);
    EXPECT_EQ(written[18], '\0');  // the source count is not written back
    EXPECT_EQ(written.mid(54), block.mid(54));
}

TEST(CodecCardInventory, ReadsTheCardList) {
    struct Case {
        QList<int> codes;
        bool encoder, preview;
        std::set<int> previewSlots;
        int outputCards;
        bool wrongOrder;
    };
    // A preview slot is twice the card's list index plus 1: in the third row the cards at indexes
    // 1 and 3 give 3 and 7, and the codes at 2 and 4 are their second positions. In the second row
    // 5 and 6 count as output cards, while 0, 255 and 20 count as nothing.
    const Case cases[] = {
        // A preview card takes two positions; an output card after an encoder card is out of
        // order.
        {{21, 7, 60, 5}, true, true, {1}, 1, true},
        {{5, 6, 0, 255, 20, 60, 60}, true, false, {}, 2, false},
        {{5, 21, 21, 21, 21}, false, true, {3, 7}, 1, false},
        // The second position of a preview card after an encoder card counts for the order.
        {{60, 21, 9}, true, true, {3}, 0, true},
        {{}, false, false, {}, 0, false},
    };
    for (const Case& c : cases) {
        const CodecCardInventory inv = codecCardInventory(c.codes);
        EXPECT_EQ(inv.encoderCard, c.encoder);
        EXPECT_EQ(inv.previewCard, c.preview);
        EXPECT_EQ(inv.previewSlots, c.previewSlots);
        EXPECT_EQ(inv.outputCards, c.outputCards);
        EXPECT_EQ(inv.outputChannels(), 2 * c.outputCards);
        EXPECT_EQ(inv.wrongSlotOrder, c.wrongOrder);
    }
}

TEST(EncoderChannelIndex, ComesFromTheInputKey) {
    struct Case {
        QString key;
        int sub;
        std::optional<int> index;
    };
    // Card 4 starts eight above card 3, each step of five after the dot adds four, and sub is
    // added last: InCard_4.11 with sub 4 gives 8 + 8 + 4 = 20. A key without the underscore, the
    // dot or a numeric card gives no index.
    const Case cases[] = {
        {QStringLiteral("InCard_3.1"), 2, 2},
        {QStringLiteral("InCard_3.6"), 1, 5},
        {QStringLiteral("InCard_4.1"), 1, 9},
        {QStringLiteral("InCard_4.11"), 4, 20},
        {QStringLiteral("InCard3.1"), 1, std::nullopt},
        {QStringLiteral("InCard_3"), 1, std::nullopt},
        {QStringLiteral("InCard_x.1"), 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encoderChannelIndex(c.key, c.sub), c.index) << c.key.toStdString();
}

}  // namespace
}  // namespace vx::codecs

namespace vx::codecs {
namespace {

// bytes2 supplies the source type and connection state, and value16 the running state. The last
// four of values print in stored order as (1,2)-(3,4), unlike the area in the card block text.
TEST(CaptureCardTexts, ListTheRecordsInTheirOrder) {
    CardDetails d;
    d.slot = 9;
    d.bytes = {10, 0, 0, 3};
    d.value = 5900;
    d.bytes2 = {1, 2};
    d.value16 = 3;
    d.values = {1280, 1024, 60, 7, 1, 2, 3, 4};
    EXPECT_EQ(
        captureStateText(d),
        QStringLiteral("通道: 9\r\n视频源IP: 10.0.0.3\r\n视频源端口: 5900\r\n视频源类型: 1\r\n"
                       "连接状态: 2\r\n运行状态: 3\r\n视频大小: 1280 x 1024\r\n刷新速率: 60\r\n"
                       "视频格式: 7\r\n有效区域: (1,2)-(3,4)"));
    DecoderHWInfo v;
    v.slot = 9;
    v.cpu = 800;
    v.memory = 512;
    v.flash = 128;
    v.osVersion = QStringLiteral("1.0.0.0");
    v.appVersion = QStringLiteral("1.2.3");
    v.firmwareVersion = QStringLiteral("4.5.6");
    v.fpgaVersion = QStringLiteral("1.0");
    // The labels are compared exactly, including the space before the colon after CPU and Flash.
    EXPECT_EQ(
        captureVersionText(v),
        QStringLiteral("通道: 9\r\nCPU : 800\r\n内存: 512\r\nFlash : 128\r\nOS版本: 1.0.0.0\r\n"
                       "应用版本: 1.2.3\r\n固件版本: 4.5.6\r\nFPGA版本: 1.0"));
}

}  // namespace
}  // namespace vx::codecs
