/*
 * Runs five check-value folds over one range of bytes and compares each with a tabulated result.
 * Every table row becomes a named test case that decodes its hex text and passes the same two
 * indexes to all five folds.
 */
#include "foundation/commands/check_bytes.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace vx;

namespace {

struct CheckCase {
    const char* name;
    const char* hex;
    // Indexes are zero-based and inclusive at both ends: 1 to 4 over AA 11 FE 01 01 FF adds 11,
    // FE, 01 and 01, giving 0x0111. An end of -1 stands for the last byte.
    qsizetype from;
    qsizetype to;
    int sum8;
    int notSum8;
    int negSum8;
    int xor8;
    int sum16;
};

class CheckBytes : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckBytes, FoldTheNamedRange) {
    const CheckCase& c = GetParam();
    const QByteArray bytes = QByteArray::fromHex(c.hex);
    EXPECT_EQ(check::sum8(bytes, c.from, c.to), c.sum8);
    EXPECT_EQ(check::notSum8(bytes, c.from, c.to), c.notSum8);
    // One more than notSum8, cut to 8 bits: a sum of 0x31 gives 0xCE and 0xCF, a sum of 0 gives
    // 0xFF and 0x00.
    EXPECT_EQ(check::negSum8(bytes, c.from, c.to), c.negSum8);
    EXPECT_EQ(check::xor8(bytes, c.from, c.to), c.xor8);
    EXPECT_EQ(check::sum16(bytes, c.from, c.to), c.sum16);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CheckBytes,
    ::testing::Values(
        // A DLP long frame: the sum of F5 through BE is 31.
        CheckCase{"DlpLongFrameBody", "F5011111 5A0100BE", 0, -1, 0x31, 0xCE, 0xCF, 0x11, 0x0231},
        CheckCase{"SumWrapsAt256", "FFFF02", 0, 2, 0x00, 0xFF, 0x00, 0x02, 0x0200},
        // Only bytes 1..3 count; the lead byte and the trailer are outside the range.
        CheckCase{"InnerRange", "AA11FE0101FF", 1, 4, 0x11, 0xEE, 0xEF, 0xEF, 0x0111},
        CheckCase{"EndPastLastMeansLast", "0102", 0, 99, 0x03, 0xFC, 0xFD, 0x03, 0x0003},
        CheckCase{"StartPastEndIsEmpty", "0102", 5, -1, 0x00, 0xFF, 0x00, 0x00, 0x0000},
        CheckCase{"EndBeforeStartIsEmpty", "010203", 2, 1, 0x00, 0xFF, 0x00, 0x00, 0x0000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
