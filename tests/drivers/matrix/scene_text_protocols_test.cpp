// Vendor protocols with text commands and the matrix's own scenes.

#include "drivers/matrix/matrix_cases.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

// Pins the commands of drivers that can also recall and save scenes, plus the mute, volume and
// output-off commands that some of them add. The first test feeds a table of requests to the
// shared case helper and then asks a sample of drivers for their capabilities. The second calls
// one driver's audio methods directly, each time with a fresh command list, and ends with a driver
// that must refuse such requests.
TEST(SceneTextProtocols, CommandRows) {
    // Call and Save rows carry the scene number in the input field and leave the output at 0. Some
    // drivers mix formats: ZHAOKE switches in text but handles scenes in a six-byte frame, where
    // scene 5 at address 1 is FF 01 21 05 05 AA. ZHAOKE2 also switches in such frames, so output
    // 256 is refused because it does not fit one byte. ANTECE puts the address in a switch but 255
    // in scene commands, as the row with address 7 shows. CREATOR turns an output off by routing
    // input 0 to it, so output 2 gives "0V2.".
    const CmdCase rows[] = {
        {"CREATOR", Op::Switch, 1, 0xA0, 1, 2, "1V2."},
        {"CREATOR", Op::Switch, 1, 0xA2, 1, 2, "1A2."},
        {"VTRON", Op::Switch, 1, 0xA4, 1, 2, "1B2."},
        {"LANBE", Op::Call, 1, 0xA0, 5, 0, "Recall5."},
        {"CREATOR", Op::Save, 1, 0xA0, 5, 0, "Save5."},
        {"CREATOR", Op::OutputOff, 1, 0xA0, 0, 2, "0V2."},
        {"CREATOR", Op::OutputOff, 1, 0xA4, 0, 3, "0B3."},
        {"ZHAOKE", Op::Switch, 1, 0xA0, 1, 2, "1V2"},
        {"ZHAOKE", Op::Call, 1, 0xA0, 5, 0, hex("FF 01 21 05 05 AA")},
        {"ZHAOKE", Op::Save, 1, 0xA0, 5, 0, hex("FF 01 11 05 05 AA")},
        {"ZHAOKE2", Op::Switch, 1, 0xA0, 1, 2, hex("FF 01 31 01 02 AA")},
        {"ZHAOKE2", Op::Switch, 1, 0xA1, 1, 2, hex("FF 01 32 01 02 AA")},
        {"ZHAOKE2", Op::Switch, 1, 0xA2, 1, 2, hex("FF 01 33 01 02 AA")},
        {"ZHAOKE2", Op::Switch, 1, 0xB0, 1, 2, hex("FF 01 03 01 02 AA")},
        {"ZHAOKE2", Op::Switch, 1, 0xB0, 1, 256, "", true},
        {"ZHAOKE2", Op::Call, 2, 0xA0, 5, 0, hex("FF 02 21 05 05 AA")},
        {"ANTECE", Op::Switch, 1, 0xA0, 1, 2, "!1:L1*2\r\n"},
        {"ANTECE", Op::Call, 1, 0xA1, 5, 0, "!255&RL5\r\n"},
        {"ANTECE", Op::Call, 7, 0xA0, 5, 0, "!255&RG5\r\n"},
        {"ANTECE", Op::Save, 1, 0xA1, 5, 0, "!255&KL5\r\n"},
        {"ANTECE", Op::Save, 1, 0xA0, 5, 0, "!255&KG5\r\n"},
        {"EXTRON", Op::Switch, 1, 0xA0, 1, 2, "1*2&"},
        {"EXTRON", Op::Switch, 1, 0xA2, 1, 2, "1*2$"},
        {"EXTRON", Op::Switch, 1, 0xB1, 1, 2, "1*2!"},
        {"EXTRON", Op::Switch, 1, 0xA1, 1, 2, "1*2%"},
        {"EXTRON", Op::Call, 1, 0xA0, 5, 0, "5."},
        {"EXTRON", Op::Save, 1, 0xA0, 5, 0, "5,"},
        {"ITAV", Op::Switch, 1, 0xA0, 1, 2, "@01,01V02!"},
        {"ITAV", Op::Switch, 1, 0xA2, 1, 2, "@01,01A02!"},
        {"ITAV", Op::Switch, 1, 0xA3, 1, 2, "@01,01B02!"},
        {"ITAV", Op::Call, 1, 0xA0, 5, 0, "@01,Recall05!"},
        {"ITAV", Op::Save, 1, 0xA0, 5, 0, "@01,Save05!"},
        {"DET", Op::Switch, 1, 0xA0, 1, 2, "@1:1>2&#"},
        {"DET", Op::Multi, 1, 0xA0, 0, 0, "@1:1>2&3>4&#", false, {1, 3}, {2, 4}},
        {"DET", Op::Multi, 12, 0xA2, 0, 0, "@12:100>20$#", false, {100}, {20}},
        {"DET", Op::Call, 1, 0xA0, 5, 0, "@1:Recall005&#"},
        {"DET", Op::Save, 1, 0xA6, 5, 0, "@1:Save005!#"},
        {"Qutronix", Op::Switch, 1, 0xA0, 1, 2, "0201V"},
        {"Qutronix", Op::Switch, 1, 0xA2, 1, 2, "0201A"},
        {"Qutronix", Op::Switch, 1, 0xA4, 1, 2, "0201C"},
        {"QutronixAV", Op::Switch, 1, 0xA0, 1, 2, "0201C"},
        {"QutronixAV", Op::Call, 1, 0xA0, 5, 0, "05P"},
        {"Qutronix", Op::Save, 1, 0xA0, 5, 0, "05K"},
        {"Cuanbo", Op::Switch, 1, 0xA0, 1, 2, "1X2."},
        {"Cuanbo", Op::Call, 1, 0xA0, 5, 0, "Recall5."},
        {"Cuanbo", Op::Save, 1, 0xA0, 5, 0, "Save5."},
        {"Avtron", Op::Switch, 1, 0xA0, 1, 2, "#1*2%1@"},
        {"Avtron", Op::Switch, 1, 0xA2, 1, 2, "#1*2$1@"},
        {"Avtron", Op::Call, 1, 0xA0, 5, 0, "#005*r%1@"},
        {"Avtron", Op::Save, 1, 0xA3, 5, 0, "#005*s!1@"},
        {"Aecctv", Op::Switch, 1, 0xA0, 1, 2, "01V01V02"},
        {"Aecctv", Op::Switch, 1, 0xA2, 1, 2, "01V01A02"},
        {"Aecctv", Op::Switch, 1, 0xA4, 1, 2, "01V01M02"},
        {"Aecctv", Op::Call, 1, 0xA0, 5, 0, "01VRETU5"},
        {"Aecctv", Op::Save, 1, 0xA0, 5, 0, "01VSAVE5"},
        {"PowerAudio", Op::Switch, 1, 0xA0, 1, 2, "1*2%"},
        {"PowerAudio", Op::Switch, 1, 0xA2, 1, 2, "1*2$"},
        {"PowerAudio", Op::Call, 1, 0xA0, 5, 0, "CALL5"},
        {"PowerAudio", Op::Save, 1, 0xA0, 5, 0, "SAVE5"},
        {"EXV", Op::Switch, 1, 0xA0, 1, 2, "<1,2,1,D,V>"},
        {"EXV", Op::Switch, 1, 0xA5, 1, 2, "<1,2,1,D,V>"},
        {"EXV", Op::Switch, 1, 0xB0, 1, 2, "<1,2,1,D,A>"},
        {"EXV", Op::Switch, 1, 0xB2, 1, 2, "<1,2,1,D,A>"},
        {"EXV", Op::Switch, 1, 0xA2, 1, 2, "<1,2,1,D,A>"},
        {"EXV", Op::Switch, 1, 0xB3, 1, 2, "<1,2,1,D,B>"},
        {"EXV", Op::Call, 1, 0xA0, 5, 0, "<5,R>"},
        {"EXV", Op::Save, 1, 0xA0, 5, 0, "<5,S>"},
        {"CuanBoMVM", Op::Switch, 1, 0xA0, 1, 2, ">C1to2\r"},
        {"CuanBoMVM", Op::Call, 1, 0xA0, 5, 0, ">R5\r"},
        {"CuanBoMVM", Op::Save, 1, 0xA0, 5, 0, ">S5\r"},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
    // A sample of ids is enough to show that the capability flag agrees with the Call and Save
    // rows; callers can ask it before offering scenes.
    for (const char* id : {"CREATOR", "ZHAOKE2", "ANTECE", "DET", "EXV", "CuanBoMVM"})
        EXPECT_TRUE(matrixRegistry().create(QString::fromLatin1(id))->supportsScene()) << id;
    // DET joins routes in one frame, as in "@1:1>2&3>4&#", so it reports a limit above one.
    EXPECT_EQ(matrixRegistry().create(QStringLiteral("DET"))->getMaxSwitchsPerCmd(), 32);
}

TEST(SceneTextProtocols, CreatorMuteAndVolume) {
    auto d = matrixRegistry().create(QStringLiteral("VTRON"));
    EXPECT_TRUE(d->supportsMute() && d->supportsVolume() && d->supportsAudioCtrl());
    // Turns a call into one comparable value: the first command's bytes on success, or the word
    // "refused" on failure. That lets accepted and refused levels share the table below. The list
    // is new for each call, so index 0 is always that call's own command.
    const auto one = [&](auto call) {
        CmdList list;
        const MatrixResult r = call(list);
        return r.ok() ? list.getCmd(0) : QByteArray("refused");
    };
    // The output number 3 leads the command; the address 1 does not appear in it.
    EXPECT_EQ(one([&](CmdList& l) { return d->addMuteCmds(1, 3, true, l); }), "3VolumeMuteOn.");
    EXPECT_EQ(one([&](CmdList& l) { return d->addMuteCmds(1, 3, false, l); }), "3VolumeMuteOff.");
    // The 0 to 255 level is scaled to 0 to 63 by whole division by four: 255 gives 63, 4 gives 1,
    // and 3 falls to 0. The range has to be checked before scaling, because -1 divided by 4 is
    // also 0 in C++ and would silence the output instead of being refused.
    const std::pair<int, const char*> levels[] = {
        {255, "2Volume63."}, {3, "2Volume0."},
        {4, "2Volume1."},    {256, "refused"},  // above the field: never sent as level 0
        {-1, "refused"},
    };
    for (const auto& [level, want] : levels)
        EXPECT_EQ(one([&](CmdList& l) { return d->addVolumeCmds(1, 2, level, l); }),
                  QByteArray(want))
            << level;
    // EXTRON has scenes but neither mute nor output-off, so scene support must not be taken to
    // imply the others.
    auto plain = matrixRegistry().create(QStringLiteral("EXTRON"));
    CmdList list;
    EXPECT_FALSE(plain->supportsMute());
    EXPECT_FALSE(plain->addMuteCmds(1, 1, true, list).ok());
    EXPECT_FALSE(plain->addOutputOffCmds(1, 0xA0, 2, list).ok());
    // Both refused calls shared this list, so a count of 0 shows that neither left a command
    // behind.
    EXPECT_EQ(list.count(), 0);
}
