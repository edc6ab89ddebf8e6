// Texts and small conversions of the codec protocol, and the channel list rules.

#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/json_writer.h"

#include <gtest/gtest.h>

namespace vx::codecs {
namespace {

// Listed codes give a fixed text. Codes without one, here 1799 and -3, come back as the
// unknown-code text with the number appended, sign included.
TEST(CodecTexts, ResultCodesAndDeviceTypes) {
    const struct {
        int code;
        const char16_t* text;
    } errors[] = {{0, u"执行正常."},
                  {1202, u"重启失败"},
                  {1405, u"子网掩码不合法"},
                  {1604, u"权限不足"},
                  {1801, u"设置帧率不能高于输入帧率"},
                  {1799, u"未知错误码:1799"},
                  {-3, u"未知错误码:-3"}};
    for (const auto& e : errors)
        EXPECT_EQ(decoderErrorText(e.code), QString::fromUtf16(e.text)) << e.code;
    EXPECT_EQ(decoderDeviceTypeText(300), QStringLiteral("解码盒子"));
    EXPECT_EQ(decoderDeviceTypeText(1400), QStringLiteral("拼控2代CVBS编码卡"));
    // A device type without a name comes back as its number, while the protocol and net type names
    // below give an empty text for such a value.
    EXPECT_EQ(decoderDeviceTypeText(77), QStringLiteral("77"));
    EXPECT_EQ(decoderProtocolName(3), QStringLiteral("rtsp"));
    EXPECT_EQ(decoderProtocolName(2), QString());
    EXPECT_EQ(decoderNetTypeName(1), QStringLiteral("UDP"));
    EXPECT_EQ(decoderNetTypeName(2), QString());
}

// Red fills bits 16 to 23, so pure red is 255 * 65536 = 16711680, and blue sits in the low byte as
// 255. An order with red in the low byte would swap these two results, while black and white would
// still pass.
TEST(CodecTexts, ColoursAreRedInTheHighByte) {
    EXPECT_EQ(colorToDecStr(colors::clRed), QStringLiteral("16711680"));
    EXPECT_EQ(colorToDecStr(colors::clBlack), QStringLiteral("0"));
    EXPECT_EQ(colorToDecStr(colors::clWhite), QStringLiteral("16777215"));
    EXPECT_EQ(colorToDecStr(colors::clBlue), QStringLiteral("255"));
}

TEST(CodecTexts, LocalSecondsRoundTrip) {
    const QDateTime t(QDate(2024, 3, 1), QTime(12, 30, 15));
    const qint64 s = dateTimeToUnixSecs(t);
    // The local clock reading is counted as if it were UTC, so 12:30:15 gives the same number in
    // every time zone. The way back must read the number the same way, or the round trip shifts by
    // the zone's offset.
    EXPECT_EQ(s, QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(unixSecsToDateTime(s), t);
}

TEST(JsonWriter, EscapesTextsAndKeepsMemberOrder) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"plain", R"("plain")"},
        {"a\"b", R"("a\"b")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\r\nbreak\t", R"("line\r\nbreak\t")"},
        {QString(QChar(1)), R"("\u0001")"},
        {QStringLiteral("中文"), QStringLiteral("\"中文\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonString(c.in), c.out) << c.in.toStdString();
    // Members come out in the order of the calls, Z before A. QJsonObject would sort them by key.
    EXPECT_EQ(JsonMembers().num("Z", 1).str("A", "x").numbers("L", {1, 2}).object(),
              QStringLiteral(R"({"Z":1,"A":"x","L":[1,2]})"));
}

// The given entries stay in front as they are, and the windows from 1 to the count that are
// missing follow in ascending order. The number has to match as a whole: a plain search for
// "ChnId":1 would also hit "ChnId":11 and leave window 1 out.
TEST(ChannelList, MissingWindowsAreAppendedSwitchedOff) {
    const QString w1 = channelJson({1, 1, 3, 0, "rtsp://a", 554, 1, "u", "p"});
    const QString w3 = channelJson({3, 1, 0, 1, "rtsp://b", 554, 1, "", ""});
    const QString w11 = channelJson({11, 1, 3, 0, "rtsp://c", 554, 1, "", ""});
    const struct {
        const char* name;
        QString list;
        int count;
        QString expected;
    } cases[] = {
        {"windows 1 and 3 of four", w1 + ',' + w3, 4,
         w1 + ',' + w3 + ',' + disabledChannelJson(2) + ',' + disabledChannelJson(4)},
        {"no window", "-", 4,
         disabledChannelJson(1) + ',' + disabledChannelJson(2) + ',' + disabledChannelJson(3) +
             ',' + disabledChannelJson(4)},
        {"window 11 does not stand for 1", w11, 1, w11 + ',' + disabledChannelJson(1)},
        {"complete", w1, 1, w1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(completeChannelList(c.list, c.count), c.expected) << c.name;
    // The cases above build their expected lists with disabledChannelJson itself, so this literal
    // is what pins the entry's fields and their order.
    EXPECT_EQ(
        disabledChannelJson(2),
        QStringLiteral(
            R"({"ChnId":2,"ChnEnable":0,"ConnectType":3,"NetType":0,"Url":"rtsp://0.0.0.0","ServerPort":0,"ServerChn":0,"UserName":"","Password":""})"));
}

}  // namespace
}  // namespace vx::codecs
