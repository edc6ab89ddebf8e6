/*
 * Turns hexadecimal text into bytes, pair by pair, and single digits into values, with bad digits
 * and an odd length among the cases.
 */
#include "foundation/text/hex_digits.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(HexDigits, PairsBecomeBytesAndBadPairsTheChosenByte) {
    const struct {
        const char* text;
        // Stands in for a pair with a bad character, so later pairs keep their places: "0g12" with
        // 255 gives FF 12.
        char invalid;
        QByteArray bytes;
    } cases[] = {
        {"00ff7Fa0", 0, QByteArray::fromHex("00ff7fa0")},
        {"0g12", 0, QByteArray("\x00\x12", 2)},
        {"0g12", char(255), QByteArray("\xff\x12", 2)},
        {"abc", 0, QByteArray("\xab", 1)},  // an odd last character is ignored
        {"", 0, QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexPairsToBytes(c.text, c.invalid), c.bytes) << c.text;
    EXPECT_EQ(hexDigitValue(u'F'), 15);
    EXPECT_EQ(hexDigitValue(u'g'), -1);
    EXPECT_EQ(hexDigitValue(QChar(0xFF10)), -1);  // a full-width digit is not hexadecimal
}

}  // namespace
}  // namespace vx
