/*
 * Covers how command bytes are built and stored. The builders copy a byte list and may append one
 * check byte, parseCmdText turns typed text into bytes, intToStrPad pads numbers, and CmdList
 * keeps finished commands by index. Expected bytes are written as hex text and decoded by a small
 * helper.
 */
#include "foundation/commands/cmd_list.h"
#include "foundation/commands/command_bytes.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

}  // namespace

TEST(CommandBytes, CheckByteBuilders) {
    struct Case {
        const char* name;
        QByteArray built;
        QByteArray expected;
    };
    // For the sum and xor builders the second argument is the first index checked, and the last
    // two are a replacement pair: a check equal to the first of them is sent as the second. AA 01
    // 02 03 from index 1 sums to 6, so the pair 6, 7 appends 07. Equal values, such as 0, 0,
    // change nothing.
    const Case cases[] = {
        {"plain copy", bytesToString(hex("AA0102")), hex("AA0102")},
        {"plain empty", bytesToString({}), QByteArray()},
        {"sum from 1", bytesToStringCheckSum(hex("AA010203"), 1, 0, 0), hex("AA01020306")},
        {"sum replaced", bytesToStringCheckSum(hex("AA010203"), 1, 6, 7), hex("AA01020307")},
        {"sum wraps at 8 bits", bytesToStringCheckSum(hex("FF02"), 0, 0, 0), hex("FF0201")},
        {"sum bytes before start unchecked", bytesToStringCheckSum(hex("FFFF01"), 2, 0, 0),
         hex("FFFF0101")},
        {"xor", bytesToStringCheckXor(hex("010203"), 0, 0xEE, 0xEE), hex("01020300")},
        {"xor replaced", bytesToStringCheckXor(hex("010203"), 0, 0, 0x55), hex("01020355")},
        {"xor from 1", bytesToStringCheckXor(hex("F00103"), 1, 9, 9), hex("F0010302")},
        {"start past last gives 0", bytesToStringCheckSum(hex("0102"), 5, 9, 9), hex("010200")},
        {"start past last then replaced", bytesToStringCheckSum(hex("0102"), 5, 0, 0x7E),
         hex("01027E")},
        {"empty list, sum", bytesToStringCheckSum({}, 0, 1, 1), hex("00")},
        {"empty list, xor replaced", bytesToStringCheckXor({}, 0, 0, 3), hex("03")},
        {"function check low byte",
         bytesToStringWithCheck(hex("0102"), [](QByteArrayView) { return 0x1234; }), hex("010234")},
    };
    for (const Case& c : cases) {
        // Comparing as spaced hex makes a failure show readable bytes.
        EXPECT_EQ(c.built.toHex(' '), c.expected.toHex(' ')) << c.name;
    }
}

TEST(CommandBytes, CheckBytePositionsAreEightBit) {
    // A 256-byte list is the longest; its last index 255 still counts.
    QByteArray bytes(256, '\0');
    bytes[255] = 5;
    // Only the byte at index 255 is summed, so the check equals its value, 5.
    EXPECT_EQ(static_cast<quint8>(bytesToStringCheckSum(bytes, 255, 0, 0).back()), 5);
}

namespace {

struct CrcDriver {
    // The added 0x100 proves that only the low byte is appended: three bytes give 0x103, sent as
    // 03.
    int check(QByteArrayView bytes) const { return static_cast<int>(bytes.size()) + 0x100; }
};

}  // namespace

TEST(CommandBytes, CheckEventCallsTheOwnersMethod) {
    CrcDriver driver;
    EXPECT_EQ(bytesToStringWithCheckEvent(hex("0A0B0C"), &CrcDriver::check, driver),
              hex("0A0B0C03"));
}

TEST(CommandBytes, ParseCmdText) {
    struct Case {
        const char16_t* text;
        QByteArray expected;
    };
    // A leading # sends the rest as characters, one byte each. Otherwise the hex digits are
    // collected first and then paired, and an odd digit at the end is lost: "123" gives 12.
    const Case cases[] = {
        {u"", QByteArray()},
        {u"#", QByteArray()},
        {u"#PWR ON", QByteArray("PWR ON")},
        {u"#ab 12", QByteArray("ab 12")},  // sent as typed, not as hex
        {u"AA 55,01", hex("AA5501")},
        {u"AA5501", hex("AA5501")},
        {u"aa55", hex("AA55")},
        {u"0x55", hex("05")},  // x dropped, the last 5 left over
        {u"A", QByteArray()},  // a single character is no pair
        {u"123", hex("12")},
        {u"zz\r\n", QByteArray()},
        {u"通A通B", hex("AB")},                         // characters outside 0-9A-Fa-f are dropped
        {u"#\u00FF\u0141", QByteArray("\xFF\x41", 2)},  // low 8 bits of each character
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(parseCmdText(text).toHex(' '), c.expected.toHex(' ')) << text.toStdString();
    }
}

TEST(CommandBytes, IntToStrPad) {
    struct Case {
        int value;
        int width;
        char16_t pad;
        const char* expected;
    };
    // The width is a minimum, so 1234 at width 3 is not cut. Padding goes in front of the whole
    // text, sign included: -7 at width 4 becomes "00-7".
    const Case cases[] = {
        {7, 3, u'0', "007"},       {1234, 3, u'0', "1234"}, {0, 1, u'0', "0"},
        {5, 0, u'0', "5"},         {42, 5, u' ', "   42"},  {-7, 4, u'0', "00-7"},
        {-1234, 3, u'0', "-1234"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(intToStrPad(c.value, c.width, QChar(c.pad)), QString::fromLatin1(c.expected))
            << c.value << " " << c.width;
    }
}

TEST(CmdList, KeepsCommandsInOrder) {
    CmdList list;
    EXPECT_EQ(list.count(), 0);
    // add returns the index of the new command, which is what getCmd takes.
    EXPECT_EQ(list.add(hex("0102")), 0);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.add(QByteArray("#x")), 1);
    EXPECT_EQ(list.add(QByteArray()), 2);  // an empty command is still a command
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.getCmd(0), hex("0102"));
    EXPECT_EQ(list.getCmd(1), QByteArray("#x"));
    // An index outside the list gives empty bytes, the same answer as the stored empty command at
    // index 2, so only count tells the two apart.
    EXPECT_EQ(list.getCmd(3), QByteArray());
    EXPECT_EQ(list.getCmd(-1), QByteArray());
    // Raw bytes, including NUL and bytes above 0x7F, come back unchanged.
    const QByteArray raw("\x00\xFF\x80\x7F", 4);
    // The raw command lands at index 3, and add hands that index straight to getCmd.
    EXPECT_EQ(list.getCmd(list.add(raw)), raw);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}
