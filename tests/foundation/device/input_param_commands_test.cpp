/*
 * Checks InputParamCommands against a ScriptedChannel, which stands in for the device. Writes are
 * judged by the frames they leave in the channel's queue. For reads, a test loads answer lines or
 * a script first, calls the command, then compares the returned number, the filled values and the
 * frame sent. A good read returns the number of comma-separated fields in its reply line, keyword
 * included, and a refused or short one returns -1. Most reads run from tables whose rows each get
 * a new channel, so no answer leaks into the next row.
 */
#include "foundation/device/input_param_commands.h"
#include "foundation/device/scripted_channel.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(InputParams, WritesSendAddressThenValues) {
    test::ScriptedChannel ch;
    InputParamCommands p(ch);
    p.writeVGAParams(3, {1, 2, 3, 4, 5, 6, 7, 8});
    p.writeVGA2Params(3, {10, 20, 30});
    // The packed colour goes out lowest byte first: 0x30201003 becomes 3,16,32,48.
    p.writeVGAColor(0x30201003);
    p.writeVGA2Color(0x04030201);
    p.writeWrv3(9);
    // Six values go in, but the frame expected below carries just the first four after the 2.
    p.writeWrv4(2, {1, 2, 3, 4, 5, 6});
    p.writeVideoParams(1, 100, 120);
    p.writeVideoParams4(1, 8, 640);
    p.writeMonitorVideoParams(1, 2, {1, 2, 3, 4, 5, 6, 0, 1});
    p.writeMVideoParams(1, 2, {1, 2, 3, 4, 5, 6, 1});
    p.writeMVideoParams6(7, {1, 2, 3, 4, 0, 1});
    MonitorVideo3Params m3;
    m3.values = {1, 2, 3, 4, 5, 6};
    p.writeMonitorVideo3Params(1, 2, m3);
    // The two flags fold into one number: both set gives 3, the first alone gives 2, neither gives
    // 1.
    p.writeVGAAuto(1, true, true);
    p.writeVGAAuto(1, true, false);
    p.writeVGAAuto(1, false, false);
    // The flag is sent as 1, followed by the four numbers of the rectangle and then the eight
    // bytes.
    p.writeHrgs(2, true, Rect(1, 2, 3, 4), {1, 2, 3, 4, 5, 6, 7, 8});
    p.writeEDID(5, "00FFab");
    // The whole list is compared, so frames must be queued in call order, one per call, with
    // keywords in exactly this letter case.
    EXPECT_EQ(ch.queuedFrames(),
              (QByteArrayList{"<wpm1,3,1,2,3,4,5,6,7,8>", "<wrv1,3,10,20,30>", "<winc,3,16,32,48>",
                              "<wrv2,1,2,3,4>", "<wrv3,9>", "<WRV4,2,1,2,3,4>", "<wpm2,1,100,120>",
                              "<wpm4,1,8,640>", "<wpm3,1,2,1,2,3,4,5,6,0,1>",
                              "<wpm5,1,2,1,2,3,4,5,6,1>", "<wpm6,7,1,2,3,4,0,1>",
                              "<wpm7,1,2,1,2,3,4,5,6>", "<wvau,1,3>", "<wvau,1,2>", "<wvau,1,1>",
                              "<hrgs,2,1,1,2,3,4,1,2,3,4,5,6,7,8>", "<EDID,5,00FFab>"}));
    for (const auto& q : ch.queued)
        EXPECT_EQ(q.second, 2000);
}

// A refused write returns -1 and must leave the queue untouched, so no partial frame can go out.
TEST(InputParams, ShortRecordsAndBadEdidTextAreRefused) {
    test::ScriptedChannel ch;
    InputParamCommands p(ch);
    EXPECT_EQ(p.writeVGAParams(1, {1, 2, 3}), -1);
    EXPECT_EQ(p.writeMonitorVideoParams(1, 2, {}), -1);
    // A comma separates fields in these frames, so one inside the text would split it in two; G in
    // the next call is no hex digit.
    EXPECT_EQ(p.writeEDID(1, "00,FF"), -1);
    EXPECT_EQ(p.writeEDID(1, "0G"), -1);
    EXPECT_TRUE(ch.queued.empty());
}

TEST(InputParams, KeywordReadsFillTheValuesWhenTheReplyIsLongEnough) {
    struct Case {
        const char* name;
        QByteArrayList lines;
        std::function<int(InputParamCommands&, ParamValues&)> read;
        QByteArray frame;
        int result;
        ParamValues values;
    };
    // A lone -1 matches no good reply in the table, so finding it afterwards proves that a failed
    // read left the caller's values alone.
    const ParamValues kept{-1};
    // The first row's line has ten fields, so the result is 10, yet only the eight numbers after
    // the keyword are kept and the 9 is dropped. In the monitor reset row the leading 1,2 are
    // skipped as well, and the seven numbers left are filled up to eight with a 0.
    const Case cases[] = {
        {"vga",
         {"RPM1,1,2,3,4,5,6,7,8,9", "RPM1,OK"},
         [](InputParamCommands& p, ParamValues& v) { return p.readVGAParams(1, v); },
         "<rpm1,1>",
         10,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"vga short",
         {"RPM1,1,2,3", "RPM1,OK"},
         [](InputParamCommands& p, ParamValues& v) { return p.readVGAParams(1, v); },
         "<rpm1,1>",
         -1,
         kept},
        {"vga refused",
         {"ERR"},
         [](InputParamCommands& p, ParamValues& v) { return p.readVGAParams(1, v); },
         "<rpm1,1>",
         -1,
         kept},
        {"vga reset",
         {"SPM1,1,2,3,4,5,6,7,8,9", "SPM1,OK"},
         [](InputParamCommands& p, ParamValues& v) { return p.resetVGAParams(2, v); },
         "<spm1,2>",
         10,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"rev1",
         {"REV1,10,20,30"},
         [](InputParamCommands& p, ParamValues& v) { return p.readRev1(4, v); },
         "<rev1,4>",
         4,
         {10, 20, 30}},
        {"rev4",
         {"REV4,1,2,3,4,5,6,7,8,9,10"},
         [](InputParamCommands& p, ParamValues& v) { return p.readRev4(4, v); },
         "<REV4,4>",
         11,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"monitor reset",
         {"SPM3,1,2,10,20,30,40,50,60,1", "SPM3,OK"},
         [](InputParamCommands& p, ParamValues& v) { return p.resetMonitorVideoParams(1, 2, v); },
         "<spm3,1,2>",
         10,
         {10, 20, 30, 40, 50, 60, 1, 0}},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        InputParamCommands p(ch);
        ParamValues values = kept;
        EXPECT_EQ(c.read(p, values), c.result) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(ch.sent.first(), c.frame) << c.name;
        // Must be back at zero after refused and short replies too, not just after good ones.
        EXPECT_EQ(ch.exclusiveDepth, 0) << c.name;
    }
}

TEST(InputParams, LineReadsTakeOneLineAndDropTheNext) {
    struct Case {
        const char* name;
        QByteArrayList lines;
        std::function<int(InputParamCommands&, ParamValues&)> read;
        QByteArray frame;
        int result;
        ParamValues values;
    };
    const ParamValues kept{-1};
    // Here the values start right after the keyword. Eight fields give seven numbers and a 0 is
    // added as the eighth; nine fields fill all eight.
    const Case cases[] = {
        {"monitor 8 fields",
         {"RPM3,1,2,3,4,5,6,0", "RPM3,OK"},
         [](InputParamCommands& p, ParamValues& v) { return p.readMonitorVideoParams(1, 2, v); },
         "<rpm3,1,2>",
         8,
         {1, 2, 3, 4, 5, 6, 0, 0}},
        {"monitor 9 fields",
         {"RPM3,1,2,3,4,5,6,0,1"},
         [](InputParamCommands& p, ParamValues& v) { return p.readMonitorVideoParams(1, 2, v); },
         "<rpm3,1,2>",
         9,
         {1, 2, 3, 4, 5, 6, 0, 1}},
        {"monitor Err",
         {"Err"},
         [](InputParamCommands& p, ParamValues& v) { return p.readMonitorVideoParams(1, 2, v); },
         "<rpm3,1,2>",
         -1,
         kept},
        {"monitor 2",
         {"RPM5,1,2,3,4,5,6,1", "x", "y"},
         [](InputParamCommands& p, ParamValues& v) { return p.readMVideoParams(1, 2, v); },
         "<rpm5,1,2>",
         8,
         {1, 2, 3, 4, 5, 6, 1}},
        {"monitor 3",
         {"RPM6,1,2,3,4,0,1"},
         [](InputParamCommands& p, ParamValues& v) { return p.readMVideoParams6(9, v); },
         "<rpm6,9>",
         7,
         {1, 2, 3, 4, 0, 1}},
        {"monitor 3 short",
         {"RPM6,1,2"},
         [](InputParamCommands& p, ParamValues& v) { return p.readMVideoParams6(9, v); },
         "<rpm6,9>",
         -1,
         kept},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        InputParamCommands p(ch);
        ParamValues values = kept;
        EXPECT_EQ(c.read(p, values), c.result) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(ch.sent.first(), c.frame) << c.name;
        // Nothing may stay behind for a later read to mistake for its own reply; the row with x
        // and y shows that more than one extra line is dropped.
        EXPECT_TRUE(ch.pending.empty()) << c.name;
    }
}

TEST(InputParams, VideoParamsAndCrop) {
    test::ScriptedChannel ch;
    // Answers are chosen by the start of the frame, because one call here sends several frames;
    // anything that is neither rpm2 nor rpm4 gets the SPM4 reply.
    ch.script = [](const QByteArray& f) -> QByteArrayList {
        if (f.startsWith("<rpm2"))
            return {"RPM2,100,120", "RPM2,OK"};
        if (f.startsWith("<rpm4"))
            return {"RPM4,0,640,-1,0,0,720,1,721,0,576,1,577", "RPM4,OK"};
        return {"SPM4,OK"};
    };
    InputParamCommands p(ch);
    VideoParams v;
    // The 3 counts the fields of the RPM2 line; the thirteen of the RPM4 line do not enter the
    // result.
    EXPECT_EQ(p.readVideoParams(2, v), 3);
    EXPECT_EQ(v.brightness, 100);
    EXPECT_EQ(v.contrast, 120);
    // The first four RPM4 numbers are the crop values and the other eight are pairs of limits, so
    // the second pair is 1,721.
    EXPECT_EQ(v.crop.values, (std::array<int, 4>{0, 640, -1, 0}));
    EXPECT_EQ(v.crop.limits[1], (std::array<int, 2>{1, 721}));
    EXPECT_TRUE(v.crop.present);
    // Cleared so that the list compared below holds the frames of the reset alone.
    ch.sent.clear();
    EXPECT_EQ(p.resetVideoParams(2, v), 3);
    EXPECT_EQ(ch.sent, (QByteArrayList{"<spm4,2>", "<rpm2,2>", "<rpm4,2>"}));
    // The delays were not cleared, so this also shows that the plain read above waited for
    // nothing; the single 1000 comes from the reset.
    EXPECT_EQ(ch.delays, std::vector<int>{1000});
}

TEST(InputParams, ColourAutoRegionAndMonitorFour) {
    test::ScriptedChannel ch;
    InputParamCommands p(ch);
    quint32 value = 0x07;
    ch.answer({"RINC,7,16,32,48", "RINC,OK"});
    EXPECT_EQ(p.readVGAColor(7, value), 5);
    // The bytes 16, 32 and 48 land above the low byte, which stays 7. The REV2 reply below carries
    // no address, and the low byte is still 7 afterwards.
    EXPECT_EQ(value, 0x30201007u);
    ch.answer({"REV2,1,2,3"});
    EXPECT_EQ(p.readRev2(7, value), 4);
    EXPECT_EQ(value, 0x03020107u);

    bool on = false;
    ch.answer({"RVAU,1,2", "RVAU,OK"});
    EXPECT_EQ(p.readVGAAuto(1, on), 3);
    EXPECT_TRUE(on);
    EXPECT_TRUE(p.hasVGAAuto());
    ch.answer({"ERR"});
    // No readVGAAuto runs in between, yet the verdict turns to false once the channel answers ERR.
    EXPECT_FALSE(p.hasVGAAuto());

    Rect rect;
    std::array<quint8, 8> bytes{};
    ch.answer({"HRGR,2,1,10,20,30,40,1,2,3,4,5,6,7,8", "HRGR,OK"});
    // Fifteen fields: the keyword, two leading numbers, four for the rectangle and eight bytes.
    EXPECT_EQ(p.readHrgr(2, on, rect, bytes), 15);
    EXPECT_EQ(rect, Rect(10, 20, 30, 40));
    EXPECT_EQ(bytes[7], 8);
    ch.answer({"HRGR,2,1"});
    EXPECT_EQ(p.readHrgr(2, on, rect, bytes), -1);

    MonitorVideo3Params m;
    ch.answer({"RPM7,1,1,2,3,4,5,6,0,10,0,20,0,30,0,40"});
    // Sixteen fields: the keyword, the standard, six values and eight limits.
    EXPECT_EQ(p.readMonitorVideo3Params(1, 2, m), 16);
    EXPECT_EQ(m.standard, 1);
    EXPECT_EQ(m.values, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m.limits[7], 40);
    ch.answer({"SPM7,5,1,2,3,4,5,6,0,10,0,20,0,30,0,40"});
    EXPECT_EQ(p.resetMonitorVideo3Params(1, 2, m), 16);
    // The reset reply has a 5 where the read takes the standard from, but it is not stored: the 1
    // left by the read above becomes -1.
    EXPECT_EQ(m.standard, -1);
    EXPECT_EQ(ch.sent.last(), QByteArray("<spm7,1,2>"));
}
