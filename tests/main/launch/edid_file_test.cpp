// EDID files: three header lines, then the hex field after the first "|" of each line,
// blanks removed; and the input kinds that take one.

#include "main/launch/edid_file.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Feeds whole texts to edidHexFromText and compares the joined hex, then checks takesEdid against
// one list of signal types that take an EDID and one of types that do not.
struct EdidCase {
    const char* name;
    const char* text;
    const char* hex;
};

TEST(EdidFile, HexFromText) {
    // In the joined case the first data line gives 00FFFFFF, and the x after its second bar is
    // dropped. The next line loses its tab and gives FFFF0000. Text with too few lines gives an
    // empty string.
    const EdidCase cases[] = {
        {"fewer than four lines", "head\r\nhead\r\n0|00 FF", ""},
        {"header only, with a line break", "a\nb\nc\n", ""},
        {"fields joined in order, blanks gone",
         "EDID\r\nver 1\r\n----\r\n0 | 00 FF FF FF |x\r\n1|\tFF FF 00 00\r\n", "00FFFFFFFFFF0000"},
        {"a line without a bar adds nothing", "h\nh\nh\n00FF\n1|AB\n", "AB"},
        {"old Mac line breaks", "h\rh\rh\r0|12\r1|34", "1234"},
    };
    for (const EdidCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edidHexFromText(QString::fromLatin1(c.text)), QString::fromLatin1(c.hex));
    }
}

TEST(EdidFile, DigitalInputsTakeAnEdid) {
    // A new signal type is covered only once it is added to one of these two lists.
    for (SignalType t : {SignalType::DVI, SignalType::HDMI, SignalType::DP, SignalType::HDMI4K,
                         SignalType::DDVI, SignalType::DPII, SignalType::DP4K})
        EXPECT_TRUE(takesEdid(t)) << signalTypeName(t).toStdString();
    for (SignalType t : {SignalType::NoType, SignalType::VGA, SignalType::VIDEO, SignalType::SDI,
                         SignalType::HDBT, SignalType::DECODER, SignalType::NETGround})
        EXPECT_FALSE(takesEdid(t)) << signalTypeName(t).toStdString();
}

}  // namespace
}  // namespace vx
