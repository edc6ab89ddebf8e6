// Input and card parameters: a write followed by the read gives the written values back,
// a reset gives the defaults.

#include "emulator_fixture.h"

namespace vx::emu::test {
namespace {

class ParameterCommands : public EmulatorTest {};

TEST_F(ParameterCommands, WriteThenReadGivesTheValuesBack) {
    struct Case {
        const char* write;
        const char* read;
        const char* expected;  // the data line of the read
    };
    // Some reads repeat the address, as RINC does, and others such as RPM1 leave it out. Not every
    // row is a plain echo: WRV4 writes four values and reads ten back, the rest 0; wpm7 gets
    // further values after the written ones; and wpm4 sets a single field, its selector 8 putting
    // 700 in the second value.
    const Case cases[] = {
        {"<wpm1,3,10,20,1344,5,1,1025,2,770>", "<rpm1,3>", "RPM1,10,20,1344,5,1,1025,2,770"},
        {"<wrv1,3,1,2,3>", "<rev1,3>", "REV1,1,2,3"},
        {"<winc,3,4,5,6>", "<rinc,3>", "RINC,3,4,5,6"},
        {"<wrv2,3,7,8,9>", "<rev2,3>", "REV2,7,8,9"},
        {"<WRV4,3,1,2,3,4>", "<REV4,3>", "REV4,1,2,3,4,0,0,0,0,0,0"},
        {"<wpm2,3,60,70>", "<rpm2,3>", "RPM2,60,70"},
        {"<wpm3,1,2,1,2,3,4,5,6,1,1>", "<rpm3,1,2>", "RPM3,1,2,3,4,5,6,1,1"},
        {"<wpm5,1,2,1,2,3,4,5,6,1>", "<rpm5,1,2>", "RPM5,1,2,3,4,5,6,1"},
        {"<wpm6,9,1,2,3,4,1,0>", "<rpm6,9>", "RPM6,1,2,3,4,1,0"},
        {"<wpm7,1,2,11,12,13,14,15,16>", "<rpm7,1,2>",
         "RPM7,1,11,12,13,14,15,16,0,100,600,800,0,100,500,600"},
        {"<wvau,3,2>", "<rvau,3>", "RVAU,3,2"},
        {"<hrgs,3,1,0,0,100,100,1,2,3,4,5,6,7,8>", "<hrgr,3>",
         "HRGR,3,1,0,0,100,100,1,2,3,4,5,6,7,8"},
        {"<wpm4,3,8,700>", "<rpm4,3>", "RPM4,0,700,0,576,0,720,1,721,0,576,1,577"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.write).last().section(u',', -1), QStringLiteral("OK")) << c.write;
        EXPECT_EQ(ask(c.read),
                  QStringList({QString::fromLatin1(c.expected),
                               QString::fromLatin1(c.read + 1).section(u',', 0, 0).toUpper() +
                                   QStringLiteral(",OK")}))
            << c.read;
    }
}

TEST_F(ParameterCommands, RecordsAreKeptPerAddress) {
    ask("<wpm2,1,1,1>");
    ask("<wpm2,2,2,2>");
    EXPECT_EQ(ask("<rpm2,1>").first(), QStringLiteral("RPM2,1,1"));
    EXPECT_EQ(ask("<rpm2,2>").first(), QStringLiteral("RPM2,2,2"));
    // Address 3 was never written, so it shows the defaults and proves that the two writes did not
    // spill over.
    EXPECT_EQ(ask("<rpm2,3>").first(), QStringLiteral("RPM2,128,128"));
}

TEST_F(ParameterCommands, ResetRestoresTheDefaults) {
    // Every value is set to 1, which differs from most of the defaults, so a reset that did
    // nothing would show.
    ask("<wpm1,3,1,1,1,1,1,1,1,1>");
    EXPECT_EQ(ask("<spm1,3>"), lines({"SPM1,128,128,1344,16,0,1024,0,768", "SPM1,OK"}));
    // The reset's own answer lists the defaults; this read shows that they were stored too.
    EXPECT_EQ(ask("<rpm1,3>").first(), QStringLiteral("RPM1,128,128,1344,16,0,1024,0,768"));
    // The monitor reset repeats the address.
    ask("<wpm3,1,2,9,9,9,9,9,9,9,9>");
    EXPECT_EQ(ask("<spm3,1,2>").first(), QStringLiteral("SPM3,1,2,128,128,0,720,0,576,0,0"));
    // The video reset clears brightness, contrast and crop.
    ask("<wpm2,4,1,2>");
    ask("<wpm4,4,6,33>");
    // This reset covers two records, those read by rpm2 and rpm4, and answers with its closing
    // line alone.
    EXPECT_EQ(ask("<spm4,4>"), lines({"SPM4,OK"}));
    EXPECT_EQ(ask("<rpm2,4>").first(), QStringLiteral("RPM2,128,128"));
    // Only the first value is checked; it is back at 0 after the write with selector 6.
    EXPECT_EQ(ask("<rpm4,4>").first().section(u',', 1, 1), QStringLiteral("0"));
}

TEST_F(ParameterCommands, MalformedWritesAreRefused) {
    // Most rows have too few values, such as two of the eight for wpm1. The two wpm4 rows have
    // enough, but their selectors 7 and 14 are not accepted.
    for (const char* f : {"<wpm1,3,1,2>", "<rpm1>", "<wpm4,3,7,1>", "<wpm4,3,14,1>", "<wdc2,1,2,3>",
                          "<wdc3,1>", "<EDID,1>", "<WECI,1,2,3>"})
        EXPECT_EQ(ask(f), lines({"ERR"})) << f;
}

TEST_F(ParameterCommands, InputPropertiesAndEdidAreKept) {
    EXPECT_EQ(ask("<wdc2,5,1,2,3,4,5,6,7,8,9,10,11,12>"), lines({"WDC2,OK"}));
    EXPECT_EQ(ask("<wdc3,5,1,2,3,4,1000,2000>"), lines({"WDC3,OK"}));
    EXPECT_EQ(ask("<EDID,5,00FFFFFFFFFFFF00>"), lines({"EDID,OK"}));
    // Thirteen values are the input number 5 and the twelve that follow it, so the record keeps
    // its own address.
    EXPECT_EQ(state().inputProperties.at(5).size(), 13u);
    EXPECT_EQ(state().remoteDesktop.at(5).back(), 2000);
    EXPECT_EQ(state().edid.at(5), QStringLiteral("00FFFFFFFFFFFF00"));
}

TEST_F(ParameterCommands, CardBlockMustAgreeWithItsLengths) {
    // Type 3, length 2, bytes 1 and 255: five bytes in all.
    EXPECT_EQ(ask("<wipc,4,5,03020001FF>"), lines({"WIPC,OK"}));
    // The block is stored with its three header bytes. Its length is written low byte first, so 02
    // 00 means 2.
    EXPECT_EQ(state().cardBlocks.at(4), QByteArray::fromHex("03020001FF"));
    for (const char* f : {"<wipc,4,6,03020001FF>",  // size field disagrees
                          "<wipc,4,5,03030001FF>",  // block length disagrees
                          "<wipc,4,5,03020001F>",   // odd hexadecimal text
                          "<wipc,4,2,0300>"})       // shorter than its header
        EXPECT_EQ(ask(f), lines({"ERR"})) << f;
}

TEST_F(ParameterCommands, NetworkSettingsChangeWhatTheCardReports) {
    // A 41-byte network block replaces the start of the record; the short form only the
    // twelve address bytes.
    QByteArray full = ControllerState::defaultCardRecord().left(41);
    full.replace(2, 4, QByteArray::fromHex("0a010203"));
    // A mark in the last byte of the 41, at index 40, which the short form must leave alone later
    // on.
    full[40] = char(0x42);
    // The header is type 1 and length 29 00, low byte first, so 0x29 or 41 bytes. With the three
    // header bytes the block has 44, the size given in the command.
    const QByteArray fullBlock = QByteArray::fromHex("012900") + full;
    EXPECT_EQ(ask(QStringLiteral("<wipc,3,44,%1>")
                      .arg(QString::fromLatin1(fullBlock.toHex().toUpper()))
                      .toLatin1()),
              lines({"WIPC,OK"}));
    EXPECT_EQ(state().cardRecordFor(3).left(41).toHex(), full.toHex());
    const QByteArray shortData = QByteArray::fromHex("0a090909ffff0000") + QByteArray(11, '\0');
    // Length 0x13 is 19, the eight bytes and eleven zeros above; with the header that makes 22.
    const QByteArray shortBlock = QByteArray::fromHex("011300") + shortData;
    EXPECT_EQ(ask(QStringLiteral("<wipc,3,22,%1>")
                      .arg(QString::fromLatin1(shortBlock.toHex().toUpper()))
                      .toLatin1()),
              lines({"WIPC,OK"}));
    const QByteArray record = state().cardRecordFor(3);
    // Of the 19 bytes only the first twelve are taken, and they land at bytes 2 to 13 of the
    // record.
    EXPECT_EQ(record.mid(2, 12).toHex(), shortData.left(12).toHex());
    EXPECT_EQ(quint8(record[40]), 0x42);
    // A capture input's property record sets the address its card reports.
    EXPECT_EQ(ask("<wdc2,2,10,0,0,7,255,0,0,0,10,0,0,1>"), lines({"WDC2,OK"}));
    EXPECT_EQ(ask("<rdc2,2>").first(), QStringLiteral("RDC2,2,10,0,0,7,255,0,0,0,10,0,0,1"));
}

TEST_F(ParameterCommands, CardRecordComesInPages) {
    const QStringList reply = ask("<ripc,3>");
    ASSERT_EQ(reply.size(), 7);  // 714 bytes: five pages of 128, one of 74, the closing line
    QByteArray record;
    for (int i = 0; i < 6; ++i) {
        // The five fields are the word, the number of pages, the page number from 1, the bytes in
        // the page and the bytes as text. Two hexadecimal digits make a byte, so a page of 128 has
        // 256 characters.
        const QStringList f = reply[i].split(u',');
        ASSERT_EQ(f.size(), 5);
        EXPECT_EQ(f[1], QStringLiteral("6"));
        EXPECT_EQ(f[2].toInt(), i + 1);
        EXPECT_EQ(f[4].size(), 2 * f[3].toInt());
        record += QByteArray::fromHex(f[4].toLatin1());
    }
    EXPECT_EQ(reply.last(), QStringLiteral("RIPC,OK"));
    // Channel 3 is on the card in slot 2: the record names that card's address, mask and
    // gateway.
    QByteArray expected = ControllerState::defaultCardRecord();
    const Card* card = state().card(2);
    ASSERT_TRUE(card);
    // The twelve bytes go to the same place that the network block writes, from byte 2 on.
    for (int i = 0; i < 12; ++i)
        expected[2 + i] = char(card->address[size_t(i)]);
    EXPECT_EQ(record.toHex(), expected.toHex());

    // A stored record replaces the default one, and its two bytes fit in a single page.
    state().cardRecords[2] = QByteArray::fromHex("0A0B");
    EXPECT_EQ(ask("<ripc,2>"), lines({"RIPC,1,1,2,0A0B", "RIPC,OK"}));
    // Address 0 has no record to send, so the answer is the closing line without pages and not
    // ERR.
    EXPECT_EQ(ask("<ripc,0>"), lines({"RIPC,OK"}));
}

TEST_F(ParameterCommands, ACodecForwardGivesTheCardTheCodecsAddress) {
    // Channel 3 is the first input of the card in slot 2.
    takeCodecAddress(state(), QStringLiteral("3=127.0.0.11:8088"));
    takeCodecAddress(state(), QStringLiteral("5=codec.example:8088"));  // no address: kept
    takeCodecAddress(state(), QStringLiteral("*=127.0.0.12:8088"));     // no channel: nothing
    const Card* card = state().card(2);
    ASSERT_TRUE(card);
    EXPECT_EQ(std::vector<int>(card->address.begin(), card->address.begin() + 4),
              (std::vector<int>{127, 0, 0, 11}));
    EXPECT_EQ(state().cardRecordFor(4).mid(2, 4).toHex(), QByteArray("7f00000b"));
    // The host name was passed over, so the card in slot 3 still has an address that begins with
    // 192.
    EXPECT_EQ(state().card(3)->address[0], 192);
}

TEST_F(ParameterCommands, PreviewSettingsAreTheCardAddress) {
    EXPECT_EQ(ask("<wpr1,2,10,0,0,9,255,0,0,0,10,0,0,1,16>"), lines({"WPR1,OK"}));
    EXPECT_EQ(ask("<rpr1,2>"), lines({"RPR1,10,0,0,9,255,0,0,0,10,0,0,1,16", "RPR1,OK"}));
    // The card answers rdc2 with the same twelve bytes, so both commands work on one stored
    // address; the last value, 16, belongs to the preview settings alone.
    EXPECT_EQ(ask("<rdc2,2>").first(), QStringLiteral("RDC2,2,10,0,0,9,255,0,0,0,10,0,0,1"));
    EXPECT_EQ(ask("<wpr1,9,10,0,0,9,255,0,0,0,10,0,0,1,16>"), lines({"ERR"}));  // no card
    EXPECT_EQ(ask("<rpr1,9>"), lines({"ERR"}));
}

TEST_F(ParameterCommands, APreviewCardTakesTwoCodecPositionsAndAnswersItsSettings) {
    QString error;
    ASSERT_TRUE(addPreviewCard(state(), QStringLiteral("13=127.0.0.21"), &error))
        << error.toStdString();
    // Past the input slots: the codec card list grows to hold the card's two positions.
    EXPECT_EQ(ask("<rcn6>").first().section(u',', -3), QStringLiteral("0,21,20"));
    EXPECT_EQ(ask("<rpr1,13>"), lines({"RPR1,127,0,0,21,255,255,255,0,127,0,0,1,8", "RPR1,OK"}));
    EXPECT_EQ(ask("<wpr1,13,10,1,2,3,255,255,0,0,10,1,0,1,9>"), lines({"WPR1,OK"}));
    EXPECT_EQ(ask("<rpr1,13>"), lines({"RPR1,10,1,2,3,255,255,0,0,10,1,0,1,9", "RPR1,OK"}));

    // Only odd slots and IPv4 addresses make a card.
    for (const char* bad :
         {"12=127.0.0.21", "0=127.0.0.21", "255=127.0.0.21", "7=card.local", "x=127.0.0.1"}) {
        // 255 is odd and still refused, so the slot number has an upper limit besides the odd
        // rule. The message must quote the refused text.
        EXPECT_FALSE(addPreviewCard(state(), QString::fromLatin1(bad), &error)) << bad;
        EXPECT_TRUE(error.contains(QString::fromLatin1(bad))) << bad;
    }
    // The refused texts added nothing; the card in slot 13 is still the only one.
    EXPECT_EQ(state().previewCards.size(), 1u);
}

TEST_F(ParameterCommands, EncoderInputsOfDecoderOutputs) {
    EXPECT_EQ(ask("<WECI,1,10,20,30,40,50>"), lines({"WECI,OK"}));
    EXPECT_EQ(ask("<RECI,1>"), lines({"RECI,1,10,20,30,40,50", "RECI,OK"}));
    // The four-output form clears four outputs at once.
    EXPECT_EQ(ask("<WECI,1,0,0,0,0,0,2,0,0,0,0,0,3,0,0,0,0,0,4,0,0,0,0,0>"), lines({"WECI,OK"}));
    EXPECT_EQ(ask("<RECI,1>").first(), QStringLiteral("RECI,1,0,0,0,0,0"));
}

}  // namespace
}  // namespace vx::emu::test
