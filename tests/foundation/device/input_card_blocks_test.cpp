/*
 * Checks the text frames that carry input card blocks and preview settings, and the decoding of
 * the answers, against a scripted channel that records frames and plays back prepared lines. Block
 * writes are queued and checked in the queue, while reads and preview commands go out directly and
 * take their result from the answer. The two helpers supply the reads: one makes recognisable
 * bytes, the other cuts them into the card's pages, which the reader joins and, for the older
 * layout, rearranges into a 714-byte record.
 */
#include "foundation/device/input_card_blocks.h"
#include "foundation/device/preview_card_commands.h"
#include "foundation/device/scripted_channel.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace vx;

namespace {

// The card's answer lines for data sent in pages of `pageBytes`.
QByteArrayList pagedAnswer(const QByteArray& data, int pageBytes) {
    QByteArrayList lines;
    // Rounded up so that a partial last page counts: 692 bytes in pages of 200 give (692 + 199) /
    // 200 = 4 pages, the last with 92 bytes.
    const int total = int((data.size() + pageBytes - 1) / pageBytes);
    for (int p = 1; p <= total; ++p) {
        const QByteArray page = data.mid((p - 1) * pageBytes, pageBytes);
        // The size field counts bytes, so the hex text after it is twice as long.
        lines.append("RIPC," + QByteArray::number(total) + ',' + QByteArray::number(p) + ',' +
                     QByteArray::number(page.size()) + ',' + page.toHex().toUpper());
    }
    lines.append("RIPC,OK");
    return lines;
}

// The factor 7 is odd, so the values repeat only after 256 bytes. A field copied from a slightly
// wrong offset therefore shows up as a mismatch.
QByteArray pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

}  // namespace

TEST(InputCardBlocks, BlocksGoOutAsHexText) {
    test::ScriptedChannel ch;
    InputCardBlocks blocks(ch);
    // The payload is a type byte, a 16-bit length with its low byte first, and the data: 03, 0200,
    // 01FF. The number before it counts the whole payload, 3 + 2 = 5.
    EXPECT_EQ(blocks.writeInputCardBlock(4, 3, QByteArray("\x01\xFF", 2)), 0);
    EXPECT_EQ(ch.queuedFrames().last(), QByteArray("<wipc,4,5,03020001FF>"));

    QByteArray rec41(41, '\0');
    // A first word of 257 selects the short form. Bytes 2 to 13 are sent, followed by 7 zero
    // bytes, which makes 19 (hex 13) and 22 with the header.
    qToLittleEndian<quint16>(257, rec41.data());
    for (int i = 2; i < 14; ++i)
        rec41[i] = char(i);
    EXPECT_EQ(blocks.writeInputCardBlock41(1, rec41), 0);
    EXPECT_EQ(
        ch.queuedFrames().last(),
        "<wipc,1,22,011300" + QByteArray("02030405060708090A0B0C0D") + QByteArray(14, '0') + ">");
    // The first word is now 256, so the record goes out whole: 41 bytes (hex 29), 44 with the
    // header.
    rec41[0] = 0;
    EXPECT_EQ(blocks.writeInputCardBlock41(1, rec41), 0);
    EXPECT_TRUE(ch.queuedFrames().last().startsWith("<wipc,1,44,012900"));

    // The second argument picks the type byte: 0 gives 03 and 2 gives 12. The length 165 is hex
    // A5, written A500.
    EXPECT_EQ(blocks.switchDecoderSource(2, 0, QByteArray(165, 'a')), 0);
    EXPECT_TRUE(ch.queuedFrames().last().startsWith("<wipc,2,168,03A500"));
    EXPECT_EQ(blocks.switchDecoderSource(2, 2, QByteArray(165, 'a')), 0);
    EXPECT_TRUE(ch.queuedFrames().last().startsWith("<wipc,2,168,12A500"));
    // 312 is hex 0138 and shows the byte order clearly, as 3801.
    EXPECT_EQ(blocks.writeInputCardBlock312(2, QByteArray(312, 'b')), 0);
    EXPECT_TRUE(ch.queuedFrames().last().startsWith("<wipc,2,315,033801"));
    EXPECT_EQ(blocks.writeInputCardArray(2, QByteArray("\x05", 1)), 0);
    EXPECT_EQ(ch.queuedFrames().last(), QByteArray("<wipc,2,4,08010005>"));

    // Here each of the 13 bytes becomes a decimal field instead of hex text.
    EXPECT_EQ(blocks.writeInputParams(QByteArray(13, '\x01')), 0);
    EXPECT_EQ(ch.queuedFrames().last(), QByteArray("<wdc2,1,1,1,1,1,1,1,1,1,1,1,1,1>"));
    EXPECT_EQ(blocks.writeVNCParams({{1, 2, 3, 4, 5}, 5900, -1}), 0);
    EXPECT_EQ(ch.queuedFrames().last(), QByteArray("<wdc3,1,2,3,4,5,5900,-1>"));
}

TEST(InputCardBlocks, RecordsOfTheWrongSizeAreRefused) {
    test::ScriptedChannel ch;
    InputCardBlocks blocks(ch);
    EXPECT_EQ(blocks.writeInputParams(QByteArray(12, '\0')), -1);
    EXPECT_EQ(blocks.writeInputCardBlock312(1, QByteArray(300, '\0')), -1);
    EXPECT_EQ(blocks.switchDecoderSource(1, 0, QByteArray(100, '\0')), -1);
    EXPECT_EQ(blocks.writeInputCardBlock41(1, QByteArray(40, '\0')), -1);
    // 70000 is more than the 65535 that the two length bytes can express.
    EXPECT_EQ(blocks.writeInputCardBlock(1, 8, QByteArray(70000, '\0')), -1);
    EXPECT_TRUE(ch.queued.empty());
}

TEST(InputCardBlocks, ReadBackInPagesAndConvertTheOlderLayout) {
    // 32 + 4 x 165 = 692 bytes in the older layout.
    const QByteArray old = pattern(692, 3);
    test::ScriptedChannel ch;
    ch.answer(pagedAnswer(old, 200));
    QByteArray record;
    EXPECT_EQ(InputCardBlocks(ch).readInputCardParams(5, record), 0);
    EXPECT_EQ(ch.sent, QByteArrayList{"<ripc,5>"});
    ASSERT_EQ(record.size(), 714);
    // The older layout lacks this leading word. The conversion puts it in front, which moves the
    // first 12 bytes to offset 2.
    EXPECT_EQ(qFromLittleEndian<quint16>(record.constData()), 257);
    EXPECT_EQ(record.mid(2, 12), old.mid(0, 12));
    EXPECT_EQ(record[18], old[12]);
    // Bytes 13 to 15 of the older layout are written twice, at 19 and again at 22.
    EXPECT_EQ(record.mid(19, 3), old.mid(13, 3));
    EXPECT_EQ(record.mid(22, 3), old.mid(13, 3));
    EXPECT_EQ(record.mid(41, 13), old.mid(19, 13));
    // The four blocks of 165 bytes follow unchanged: 54 + 660 gives the 714 bytes.
    EXPECT_EQ(record.mid(54), old.mid(32));
    EXPECT_EQ(ch.progress, (std::vector<int>{25, 50, 75, 100}));
}

TEST(InputCardBlocks, ReadBackOfTheCurrentLayoutAndFailures) {
    // With 272 in its first word a 714-byte record comes back unchanged.
    QByteArray current = pattern(714, 1);
    qToLittleEndian<quint16>(272, current.data());
    struct Case {
        const char* name;
        QByteArrayList lines;
        int result;
    };
    QByteArrayList badHex = pagedAnswer(current, 400);
    badHex[0].chop(2);  // shorter than its byte count: the transfer ends early
    // Each page is valid by itself; it is the sum, 40 x 255 = 10200 bytes, that must be refused.
    QByteArrayList overflow;
    for (int p = 1; p <= 40; ++p)
        overflow.append("RIPC,40," + QByteArray::number(p) + ",255," + QByteArray(510, 'A'));
    const Case cases[] = {
        {"current layout", pagedAnswer(current, 400), 0},
        {"refused", {"Err"}, -2},
        {"too short for a record", pagedAnswer(current.left(600), 400), -2},
        {"short old layout", pagedAnswer(pattern(32, 0), 400), -2},
        {"hex length mismatch", badHex, -2},
        {"more than the buffer", overflow, -2},
        {"huge page numbers", {"RIPC,2147483647,2147483647,1,00"}, -2},
        {"page beyond the total", {"RIPC,2,3,1,00"}, -2},
        {"nothing", {}, -2},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        QByteArray record("x");
        EXPECT_EQ(InputCardBlocks(ch).readInputCardParams(1, record), c.result) << c.name;
        // The record has its full size even after a failure, so a caller must go by the result and
        // not by the size.
        EXPECT_EQ(record.size(), 714) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(record, current) << c.name;
        }
    }
    test::ScriptedChannel ch;
    ch.answer({"RIPC,OK"});
    QByteArray record;
    EXPECT_EQ(InputCardBlocks(ch).readInputCardParams(0, record), 0);  // channel 0 closes early
}

TEST(PreviewCards, ConfigurationsAndEncoderInputs) {
    test::ScriptedChannel ch;
    PreviewCardCommands cards(ch);
    PreviewRecord record{};
    record[0] = 3;
    for (int i = 1; i <= 12; ++i)
        record[size_t(i)] = quint8(i);
    ch.answer({"WPR1,OK"});
    EXPECT_EQ(cards.writePreviewConfig(record, 8), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<wpr1,3,1,2,3,4,5,6,7,8,9,10,11,12,8>"));
    ch.answer({"ERR"});
    EXPECT_EQ(cards.writePreviewConfig(record, 8), -1);

    PreviewRecord read{};
    read[0] = 4;
    int extra = 0;
    ch.answer({"RPR1,10,0,0,9,255,0,0,0,10,0,0,1", "RPR1,OK"});
    // The result counts the fields of the line with its word: 1 + 12 = 13. The values fill the
    // record from slot 1, and extra falls back to 8 when its field is absent.
    EXPECT_EQ(cards.readPreviewConfig(read, extra), 13);
    EXPECT_EQ(read[1], 10);
    EXPECT_EQ(read[12], 1);
    EXPECT_EQ(extra, 8);  // no fourteenth field
    ch.answer({"RPR1,10,0,0,9,255,0,0,0,10,0,0,1,6", "RPR1,OK"});
    EXPECT_EQ(cards.readPreviewConfig(read, extra), 14);
    EXPECT_EQ(extra, 6);

    ch.script = [](const QByteArray& f) -> QByteArrayList {
        if (f == "<rpr1,2>")
            return {"RPR1,1,2,3,4,5,6,7,8,9,10,11,12", "RPR1,OK"};
        return {"ERR"};
    };
    QList<PreviewRecord> list;
    // Cards 5 and 1 refuse and are skipped; the result is the number of records read. If none can
    // be read it is -1, not 0, as the call below shows.
    EXPECT_EQ(cards.readPreviewConfigs({5, 2, 1}, list, extra), 1);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0][0], 2);
    list.clear();
    EXPECT_EQ(cards.readPreviewConfigs({5}, list, extra), -1);

    ch.answer({"WECI,OK"});
    EXPECT_EQ(cards.writeEncoderInput(1, {10, 20, 30, 40, 50}, false), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<WECI,1,10,20,30,40,50>"));
    // With the flag set, one frame covers four inputs in a row, 5 to 8, and the missing values go
    // out as zeros.
    EXPECT_EQ(cards.writeEncoderInput(5, {}, true), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<WECI,5,0,0,0,0,0,6,0,0,0,0,0,7,0,0,0,0,0,8,0,0,0,0,0>"));
    ch.answer({"ERR"});
    // A refused write gives -2 and silence gives -1. The read further down returns -1 for a
    // refusal as well as for a line with too few values.
    EXPECT_EQ(cards.writeEncoderInput(1, {}, false), -2);
    ch.answer({});
    EXPECT_EQ(cards.writeEncoderInput(1, {}, false), -1);

    std::array<int, 5> values{};
    ch.answer({"RECI,1,10,20,30,40,50", "RECI,OK"});
    EXPECT_EQ(cards.readEncoderInput(1, values), 0);
    EXPECT_EQ(values, (std::array<int, 5>{10, 20, 30, 40, 50}));
    ch.answer({"RECI,1,10,20", "RECI,OK"});
    EXPECT_EQ(cards.readEncoderInput(1, values), -1);
    ch.answer({"ERR"});
    EXPECT_EQ(cards.readEncoderInput(1, values), -1);
}
