/*
 * Checks the frames SceneCommands writes and how it judges the reply lines, with a ScriptedChannel
 * standing in for the controller. Calls that only queue are read back from the channel's queue;
 * exchanges that wait for a reply show up in `sent`. The script must be set before the call it
 * answers, and it answers each later frame too until it is replaced. A read that finds no line
 * moves the manual clock, so time-outs pass without real waiting. An `exclusiveDepth` of 0
 * afterwards shows that the link was given back.
 */
#include "foundation/device/scene_commands.h"
#include "foundation/device/scripted_channel.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(SceneCommands, QueuedCallAndSave) {
    test::ScriptedChannel ch;
    SceneCommands scenes(ch);
    scenes.callScene(0, 5);
    scenes.callScene(2, 5);
    scenes.saveScene(1, 6);
    // `scenes` was built before this flag changes, so the frames that follow show it is looked up
    // at each call. It turns call into dycj but leaves save as it is.
    ch.brenholt = true;
    scenes.callScene(0, 5);
    scenes.saveScene(0, 6);
    EXPECT_EQ(ch.queuedFrames(),
              (QByteArrayList{"<call,5>", "<call,5,2>", "<save,6,1>", "<dycj,5>", "<save,6>"}));
}

TEST(SceneCommands, ReadBackUntilTheClosingLine) {
    struct Case {
        const char* name;
        bool oem;
        int format;
        QByteArrayList lines;
        int result;
        // The closing line counts as kept, so two windows give 3; skipped words and refusals do
        // not. Without a closing line the partial list remains, so only the result tells whether
        // the scene is complete.
        int kept;
        QByteArray frame;
    };
    const Case cases[] = {
        {"two windows",
         false,
         1,
         {"CALL,1,2,0,0,10,10,0", "CALL,2,3,0,0,5,5,0", "CALL,OK"},
         0,
         3,
         "<CALL,4,2>"},
        {"other words skipped",
         false,
         1,
         {"XXX,1", "CALL,1,2,0,0,1,1", "CALL,OK"},
         0,
         2,
         "<CALL,4,2>"},
        {"no closing line", false, 1, {"CALL,1,2,0,0,1,1"}, -1, 1, "<CALL,4,2>"},
        {"second format", false, 2, {"CAL2,1,2,0,0,1,1,0,1,1,2,2", "CAL2,OK"}, 0, 2, "<CAL2,4,2>"},
        {"second format refused", false, 2, {"Err"}, -2, 0, "<CAL2,4,2>"},
        {"first format stops at ERR", false, 1, {"ERR", "CALL,OK"}, -1, 0, "<CALL,4,2>"},
        {"OEM", true, 1, {"DYCJ,1,2,0,0,1,1", "DYCJ,OK"}, 0, 2, "<DYCJ,4,2>"},
        {"OEM second format", true, 2, {"DYCJ2,OK"}, 0, 1, "<DYCJ2,4,2>"},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.brenholt = c.oem;
        ch.answer(c.lines);
        QStringList lines;
        SceneCommands scenes(ch);
        const int result = c.format == 1 ? scenes.readSceneFromDevice(2, 4, lines)
                                         : scenes.readSceneFromDevice2(2, 4, lines);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(lines.size(), c.kept) << c.name;
        // Comparing with a one-frame list also shows that a silent or refused read is not sent
        // again.
        EXPECT_EQ(ch.sent, QByteArrayList{c.frame}) << c.name;
        EXPECT_EQ(ch.exclusiveDepth, 0) << c.name;
    }
}

TEST(SceneCommands, FirstFormatTellsWhetherTheControllerRefusedAndStopsAtTheRefusal) {
    struct Case {
        QByteArrayList lines;
        int result;
        bool refused;
        int unread;  // lines the controller sent that the read left alone
    };
    // A refusal and plain silence both give -1; only the flag tells them apart.
    const Case cases[] = {
        {{"ERR"}, -1, true, 0},
        {{"ERR", "CALL,OK"}, -1, true, 1},
        {{"CALL,1,2,0,0,1,1", "ERR", "CALL,OK"}, -1, true, 1},
        {{}, -1, false, 0},
        {{"CALL,1,2,0,0,1,1", "CALL,OK"}, 0, false, 0},
    };
    for (const Case& c : cases) {
        const QByteArray name = c.lines.join('|');
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        QStringList lines;
        // Starts as the opposite of what is expected, so the check passes only if the read sets
        // the flag in both directions.
        bool refused = !c.refused;
        const qint64 start = ch.clock.nowMs();
        EXPECT_EQ(SceneCommands(ch).readSceneFromDevice(0, 4, lines, &refused), c.result)
            << name.constData();
        EXPECT_EQ(refused, c.refused) << name.constData();
        EXPECT_EQ(int(ch.pending.size()), c.unread) << name.constData();
        EXPECT_EQ(ch.exclusiveDepth, 0) << name.constData();
        // In the third row 3 lines less 1 unread make 2 ms, at 1 ms a line; one more read would
        // show as extra time.
        if (c.refused) {
            // No read after the refusal: the link's clock moved one step per line read, never
            // by an idle wait.
            EXPECT_EQ(ch.clock.nowMs() - start, qint64(c.lines.size() - c.unread)) << name.constData();
        }
    }
}

TEST(SceneCommands, SecondFormatProbe) {
    test::ScriptedChannel ch;
    ch.answer({});
    EXPECT_FALSE(SceneCommands(ch).hasSceneFormat2());
    EXPECT_EQ(ch.sent.last(), QByteArray("<CAL2,255>"));
    ch.answer({"CAL2,OK"});
    EXPECT_TRUE(SceneCommands(ch).hasSceneFormat2());
}

TEST(SceneCommands, ListDeleteAndRename) {
    test::ScriptedChannel ch;
    SceneCommands scenes(ch);
    QStringList lines;
    ch.answer({"RLST,1,a", "RLST,2,b", "RLST,OK"});
    EXPECT_EQ(scenes.readSceneList(2, lines), 0);
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(ch.sent.last(), QByteArray("<RLST,2>"));
    lines.clear();
    EXPECT_EQ(scenes.readSceneList(0, lines), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<RLST>"));
    // Lower case on purpose: the refusal is recognised whatever its case.
    ch.answer({"err"});
    EXPECT_EQ(scenes.readSceneList(0, lines), -1);

    ch.answer({"SDEL,OK"});
    EXPECT_EQ(scenes.deleteScene(3, 1), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<sdel,3,1>"));
    ch.answer({"ERR"});
    EXPECT_EQ(scenes.deleteScene(3, 1), -1);

    ch.answer({"SREN,OK"});
    EXPECT_EQ(scenes.renameScene(3, 0, QStringLiteral("AB")), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<sren,3,%41%42>"));
    // Each UTF-8 byte of the name goes out as %xx, even plain letters, so a comma or "<" in a name
    // cannot split the frame. The Chinese character takes three bytes; the 2 follows as a last
    // field, which a 0 leaves out.
    EXPECT_EQ(scenes.renameScene(3, 2, QStringLiteral("中,<")), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<sren,3,%e4%b8%ad%2c%3c,2>"));
    ch.answer({});
    EXPECT_EQ(scenes.renameScene(3, 0, QStringLiteral("x")), -1);
}

TEST(SceneCommands, SaveAndConfirm) {
    struct Case {
        QByteArrayList lines;
        int result;
    };
    // Here a refusal gives -2, while a line that neither closes nor refuses ends like silence,
    // with -1.
    for (const Case& c :
         {Case{{"save,OK"}, 0}, Case{{"ERR"}, -2}, Case{{"SAVE,1"}, -1}, Case{{}, -1}}) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        EXPECT_EQ(SceneCommands(ch).saveSceneWait(1, 4), c.result);
        EXPECT_EQ(ch.sent, QByteArrayList{"<save,4,1>"});
        EXPECT_EQ(ch.exclusiveDepth, 0);
    }
    // With the link taken by someone else, the save asks for it four times before it gives up.
    test::ScriptedChannel busy;
    busy.linkFree = false;
    EXPECT_EQ(SceneCommands(busy).saveSceneWait(0, 1), -1);
    EXPECT_EQ(busy.exclusiveTries, 4);
    // Offline the save reports success without sending, so a 0 does not prove that a controller
    // stored the scene.
    test::ScriptedChannel offline;
    offline.offline = true;
    EXPECT_EQ(SceneCommands(offline).saveSceneWait(0, 1), 0);
    EXPECT_TRUE(offline.sent.isEmpty());
}
