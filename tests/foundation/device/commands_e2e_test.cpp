// The commands that the family tests leave out, end to end over UDP, TCP and the
// pseudo-terminal: what a write leaves in the emulator's state, and what a read makes of the
// emulator's answer, for every word of every family.

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/emulator_link_fixture.h"
#include "foundation/device/input_card_blocks.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/device/logo_commands.h"
#include "foundation/device/preview_card_commands.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/device/window_commands.h"
#include "foundation/monitor/monitor_data_list.h"

#include <QSignalSpy>
#include <QtEndian>

using namespace vx;
using vx::test::Via;

namespace {

// Each test runs once per link; GetParam() tells which, and a step that one link cannot do must
// branch on it. The writes return 0 when they are accepted, so state() and results are looked at
// only after drain(), while reads return with their answer in hand.
class CommandsE2E : public test::EmulatorLinkTest {};

// Counts up from first, so a byte's value shows its position and a shifted or cut block fails the
// comparison. The count wraps after 0xFF: in filled(312, 0) byte 255 is 0xFF and byte 256 is 0
// again.
QByteArray filled(int size, char first) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

TEST_P(CommandsE2E, ScreenSettingsTestPatternsOutputAdjustmentAndLogoFlags) {
    WallLayoutCommands layout(channel());
    WallAppearanceCommands wall(channel());
    LogoCommands logos(channel());
    EXPECT_EQ(layout.writeScreenSettings({{1, 2, 3}, {4, 5, 6}}), 0);
    EXPECT_EQ(wall.testColor(0, 255, 128, 0), 0);
    EXPECT_EQ(wall.testGrid(0, 8, 6), 0);
    EXPECT_EQ(wall.testMode(0, 2), 0);
    ChannelLogo logo;
    logo.channel = 3;
    logo.subChannel = 1;
    logo.x = 10;
    logo.y = 20;
    logo.foreColor = 0x0000FF;  // red
    logo.backColor = 0xFF0000;  // blue
    logo.useBackColor = true;
    EXPECT_EQ(logos.writeChannelLogo(logo), 0);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(allConfirmed());
    // One result for each of the five writes above; a write added to this test raises the number.
    EXPECT_EQ(results.size(), 5u);
    EXPECT_EQ(state().screenSettings, (std::vector<std::array<int, 3>>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(state().walls[0].testColor, (std::array<int, 3>{255, 128, 0}));
    EXPECT_EQ(state().walls[0].testGrid, (std::array<int, 2>{8, 6}));
    EXPECT_EQ(state().walls[0].testMode, 2);
    // The order is x, y, the text colour, the back colour, the flag. Each colour is split with its
    // lowest byte first, so 0x0000FF becomes 255, 0, 0 and 0xFF0000 becomes 0, 0, 255; the closing
    // 1 is useBackColor.
    EXPECT_EQ(state().channelLogos[std::make_pair(3, 1)].values,
              (std::vector<int>{10, 20, 255, 0, 0, 0, 0, 255, 1}));

    state().outputAdjust[1] = {50, 60, 70};
    state().outputAdjust[2] = {255, 127, 255};  // an output without adjustment
    int a = -1;
    int b = -1;
    int c = -1;
    EXPECT_EQ(wall.readRotc(1, a, b, c), 5);
    EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{50, 60, 70}));
    // A stored triple of 255, 127, 255 counts as no adjustment: the read fails with -2 and sets
    // all three values to 0. The 50, 60, 70 of the read before must not stay in the caller's
    // variables.
    EXPECT_EQ(wall.readRotc(2, a, b, c), -2);
    EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(wall.hasRotc());
    EXPECT_TRUE(wall.hasOutputMap());
    state().outputMap.clear();  // a controller without an output map refuses its read
    EXPECT_FALSE(wall.hasOutputMap());

    EXPECT_TRUE(logos.hasChannelLogo());  // the controller answers, shown or not

    state().baseMapNames = QStringList{"hall", "lobby"};
    QStringList names;
    EXPECT_EQ(logos.readBaseMapList(names), 2);
    EXPECT_EQ(names, (QStringList{"hall", "lobby"}));
    EXPECT_TRUE(logos.hasBaseMaps());
    // An empty list is what turns hasBaseMaps() to false, so the names are cleared only after the
    // read and the positive check.
    state().baseMapNames.clear();
    EXPECT_FALSE(logos.hasBaseMaps());
}

TEST_P(CommandsE2E, CardDetailsAndTheOlderCardLists) {
    ControllerQueries q(channel());
    EXPECT_TRUE(q.readRbp0());

    CardRanges ranges;
    EXPECT_EQ(q.readCardListV1(ranges), 0);
    // This list comes from the emulator's default cards, so it is read before setCards() replaces
    // them. The size is asserted because the next lines index into the triples.
    ASSERT_EQ(ranges.triples.size(), 4);  // four cards of four types
    EXPECT_EQ(ranges.triples[0], (std::array<quint8, 3>{1, 1, 2}));
    EXPECT_EQ(ranges.triples[3], (std::array<quint8, 3>{5, 4, 5}));

    state().reportedKind = 3;
    EXPECT_EQ(q.getDeviceKind(), 3);
    emu::setCards(state(), {1, 9, 0, 14});  // VGA, a decoder, an empty slot, a decoder
    CardList decoders;
    int kind = 0;
    // The count covers the slots, not the decoders: four here, although only two of them hold one.
    EXPECT_EQ(q.readDecoderCards(decoders, kind), 4);
    EXPECT_EQ(kind, 3);
    // Every slot keeps its place in the list. A decoder's type comes back raised by 32, so 9 gives
    // 41 and 14 gives 46, while the VGA card and the empty slot both give 0.
    EXPECT_EQ(decoders.types, (QList<quint8>{0, 9 + 32, 0, 14 + 32}));

    CardAddress address;
    address.slot = 2;
    // The twelve numbers are address, mask and gateway, four each, in that order. Slots count from
    // one and the state's cards from zero, so slot 2 is cards[1].
    state().cards[1].address = {10, 0, 0, 5, 255, 255, 0, 0, 10, 0, 0, 1};
    EXPECT_EQ(q.readRdc2(address), 14);
    EXPECT_EQ(address.ip, (std::array<quint8, 4>{10, 0, 0, 5}));
    EXPECT_EQ(address.mask, (std::array<quint8, 4>{255, 255, 0, 0}));
    EXPECT_EQ(address.gateway, (std::array<quint8, 4>{10, 0, 0, 1}));
    address.slot = 3;  // the empty slot is refused
    EXPECT_EQ(q.readRdc2(address), -2);

    CardDetails details;
    details.slot = 1;
    // Each detail holds its own position, 1 to 16, so the checks below show which detail landed in
    // which member.
    for (int i = 0; i < 16; ++i)
        state().cards[0].details[size_t(i)] = i + 1;
    EXPECT_EQ(q.readRdc3(details), 18);
    EXPECT_EQ(details.bytes, (std::array<quint8, 4>{1, 2, 3, 4}));
    EXPECT_EQ(details.value, 5u);
    EXPECT_EQ(details.bytes2, (std::array<quint8, 2>{6, 7}));
    EXPECT_EQ(details.value16, 8);
    EXPECT_EQ(details.values[0], 9u);
    // Fields count from one and the details begin at the third, so detail n is field n + 2. Detail
    // 14 is field 16 and goes to values[5], detail 15 is field 17 and goes to values[4]; a plain
    // loop in field order would swap the two.
    EXPECT_EQ(details.values[4], 15u);  // fields 16 and 17 take the sixth and fifth place
    EXPECT_EQ(details.values[5], 14u);

    QStringList lines;
    EXPECT_EQ(q.readHardwareVersions(1, 0, lines), 1);  // the main board
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("RHVR,1,0,1,")));

    // The value is 515, more than one byte holds, so a read that cut it to eight bits would return
    // 3 and fail.
    state().ddr3Errors[{1, 2}] = 2 * 256 + 3;
    int value = 0;
    EXPECT_EQ(q.readDDR3Status(1, 2, value), 5);
    EXPECT_EQ(value, 2 * 256 + 3);
    // Nothing was stored under 3, 0, so this read is refused.
    EXPECT_EQ(q.readDDR3Status(3, 0, value), -2);
}

TEST_P(CommandsE2E, NetworkSettingsSignalStatesAndCardReports) {
    ControllerQueries q(channel());
    QStringList lines;
    // The search is a broadcast: it runs on the device manager's worker, as the console runs
    // it, its pauses timers.
    const std::optional<int> searched =
        test::onDeviceWorker(*magr, [&lines](ControllerChannel& ch) {
            return ControllerQueries(ch).readCtrlNetwork(lines, false);
        });
    EXPECT_EQ(searched, -1);     // the answers are in the lines
    ASSERT_EQ(lines.size(), 1);  // one controller, however many ways the question went
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("RNET,192,168,1,100,")));

    // The data line reports the state number and the states, the closing line no states.
    QSignalSpy status(magr.get(), &DeviceMagr::inputStatus);
    // The answer does not come through the return value but as inputStatus signals, which is why
    // the spy is set up before the query. Zero stands for a console that has seen no state yet, so
    // the data line is sent.
    EXPECT_EQ(q.queryInputStatus(0), 0);
    ASSERT_TRUE(drain());
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status[0][0].toInt(), state().signalVersion);
    EXPECT_FALSE(status[0][1].toByteArray().isEmpty());
    EXPECT_EQ(status[1][0].toInt(), 0);
    EXPECT_TRUE(status[1][1].toByteArray().isEmpty());
    // Nothing changed since the state the console saw: only the closing line.
    EXPECT_EQ(q.queryInputStatus(status[0][0].toInt()), 0);
    ASSERT_TRUE(drain());
    ASSERT_EQ(status.count(), 3);
    EXPECT_TRUE(status[2][1].toByteArray().isEmpty());
    QSignalSpy signal(magr.get(), &DeviceMagr::inputSignal);
    EXPECT_EQ(q.queryInputSignals(), 0);
    ASSERT_TRUE(drain());
    ASSERT_EQ(signal.count(), 1);
    // Eight inputs, each byte the number 1 and not the character '1'.
    EXPECT_EQ(signal[0][0].toByteArray(), QByteArray("\x01\x01\x01\x01\x01\x01\x01\x01", 8));
    EXPECT_TRUE(allConfirmed());

    QByteArray ports;
    EXPECT_TRUE(q.readInputStatus1(ports));
    EXPECT_EQ(ports.size(), 4);  // one port count per slot

    // Card reports come unasked on the network links; a serial line is only read when a
    // reply is awaited.
    if (GetParam() == Via::Serial)
        return;
    // The spy exists before the report is sent, so a report that arrives at once is still counted.
    QSignalSpy cards(magr.get(), &DeviceMagr::cardInfoReceived);
    emulator->sendUnsolicited(QStringLiteral("RCN4,1,2,3,33,34"));
    ASSERT_TRUE(cards.wait(3000));
    EXPECT_EQ(magr->cardInfo().value3, 3);
    // The fields after the third number are gathered in the list, here 33 and 34.
    EXPECT_EQ(magr->cardInfo().values, (QList<int>{33, 34}));
    EXPECT_EQ(magr->replyListSize(), 0);  // a card report is never read as a reply
}

// Commands number the wall groups from one and the state numbers its walls from zero, so group 2
// is walls[1] throughout. Wall 0 is checked as well, to catch a command that lost its group and
// fell back to the first wall.
TEST_P(CommandsE2E, WallGroupNumbersReachTheirWall) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 2;
    startWith(std::move(s));
    ControllerQueries q(channel());
    std::array<bool, 4> valid{};
    EXPECT_TRUE(q.readCtrlConfig(valid));
    // Two walls were configured, so the first two of the four places are valid.
    EXPECT_EQ(valid, (std::array<bool, 4>{true, true, false, false}));

    WindowPlacement w;
    w.wndId = 7;
    w.channel = 2;
    w.wndRect = Rect(0, 0, 640, 360);
    WindowCommands windows(channel());
    SceneCommands scenes(channel());
    EXPECT_EQ(windows.openWindow(2, w), 0);
    // The scene is saved between opening and closing, so its one window shows that the three
    // commands ran in the order they were written.
    EXPECT_EQ(scenes.saveScene(2, 9), 0);
    EXPECT_EQ(windows.closeAllWindows(2), 0);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(allConfirmed());
    EXPECT_TRUE(state().walls[0].windows.empty());
    EXPECT_TRUE(state().walls[1].windows.empty());
    // count() goes first because operator[] on the map would create a missing scene, and the next
    // line would then report a wrong size in place of a missing entry.
    ASSERT_EQ(state().scenes.count(std::make_pair(1, 9)), 1u);
    EXPECT_EQ(state().scenes[std::make_pair(1, 9)].windows.size(), 1u);

    QStringList lines;
    EXPECT_EQ(scenes.readSceneList(2, lines), 0);
    // Looks at the last frame received, so it has to stay directly behind the read and before the
    // next command.
    EXPECT_EQ(emulator->receivedFrames().last(), QByteArray("RLST,2"));
    EXPECT_EQ(scenes.callScene(2, 9), 0);
    ASSERT_TRUE(drain());
    // The wall was emptied above, so window 7 can only have come back from the saved scene.
    EXPECT_NE(state().walls[1].findWindow(7), nullptr);
    EXPECT_TRUE(state().walls[0].windows.empty());
}

TEST_P(CommandsE2E, EveryAdjustmentFamilyReadsBackWhatWasWritten) {
    InputParamCommands p(channel());
    EXPECT_EQ(p.writeVGA2Params(2, {40, 41, 42}), 0);
    // The channel is in the lowest byte and the three values follow upwards: 3, 10, 20, 30 pack to
    // 0x1E140A03. The second colour differs by one in each value, so a read from the wrong family
    // shows.
    EXPECT_EQ(p.writeVGAColor(3u | 10u << 8 | 20u << 16 | 30u << 24), 0);
    EXPECT_EQ(p.writeVGA2Color(3u | 11u << 8 | 21u << 16 | 31u << 24), 0);
    EXPECT_EQ(p.writeWrv3(7), 0);
    EXPECT_EQ(p.writeWrv4(1, {1, 2, 3, 4}), 0);
    EXPECT_EQ(p.writeVideoParams(3, 90, 95), 0);
    EXPECT_EQ(p.writeVideoParams4(3, 8, 700), 0);
    EXPECT_EQ(p.writeMVideoParams(1, 1, {1, 2, 3, 4, 5, 6, 1}), 0);
    EXPECT_EQ(p.writeMVideoParams6(4, {10, 20, 30, 40, 1, 0}), 0);
    MonitorVideo3Params m3;
    m3.values = {11, 12, 13, 14, 15, 16};
    EXPECT_EQ(p.writeMonitorVideo3Params(1, 1, m3), 0);
    EXPECT_EQ(p.writeVGAAuto(1, true, false), 0);
    EXPECT_EQ(p.writeHrgs(2, true, Rect(1, 2, 3, 4), {1, 2, 3, 4, 5, 6, 7, 8}), 0);
    EXPECT_EQ(p.writeEDID(1, QStringLiteral("00FFFFFFFFFFFF00")), 0);
    ASSERT_TRUE(drain());
    EXPECT_EQ(results.size(), 13u);
    EXPECT_TRUE(allConfirmed());
    EXPECT_EQ(state().params[QStringLiteral("WRV3")], (std::vector<int>{7}));
    EXPECT_EQ(state().edid[1], QStringLiteral("00FFFFFFFFFFFF00"));

    ParamValues values;
    EXPECT_EQ(p.readRev1(2, values), 4);
    // The same list is handed to one read after another with answers of different lengths, so a
    // read has to replace its contents and not append to them.
    EXPECT_EQ(values, (ParamValues{40, 41, 42}));
    quint32 color = 3;
    EXPECT_EQ(p.readVGAColor(3, color), 5);
    EXPECT_EQ(color, 3u | 10u << 8 | 20u << 16 | 30u << 24);
    color = 3;
    EXPECT_EQ(p.readRev2(3, color), 4);
    EXPECT_EQ(color, 3u | 11u << 8 | 21u << 16 | 31u << 24);
    // Four values were written, yet the answer has ten; those not written read as 0.
    EXPECT_EQ(p.readRev4(1, values), 11);
    EXPECT_EQ(values, (ParamValues{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));

    VideoParams video;
    EXPECT_EQ(p.readVideoParams(3, video), 3);
    EXPECT_EQ(video.brightness, 90);
    EXPECT_EQ(video.contrast, 95);
    // The single write above changed only the second crop number, to 700. The reset below shows
    // 720 there and the other three unchanged.
    EXPECT_EQ(video.crop.values, (std::array<int, 4>{0, 700, 0, 576}));
    // A reset fills in the values it restored, so no separate read is needed to see them.
    EXPECT_EQ(p.resetVideoParams(3, video), 3);
    EXPECT_EQ(video.brightness, 128);
    EXPECT_EQ(video.crop.values, (std::array<int, 4>{0, 720, 0, 576}));

    // The reset goes to address 1, 2 while the values were written to 1, 1, so the next read must
    // still find them. The return counts three fields more than the eight values, and the address
    // is left out of the list.
    EXPECT_EQ(p.resetMonitorVideoParams(1, 2, values), 11);  // the address comes back too
    EXPECT_EQ(values, (ParamValues{128, 128, 0, 720, 0, 576, 0, 0}));
    EXPECT_EQ(p.readMVideoParams(1, 1, values), 8);
    EXPECT_EQ(values, (ParamValues{1, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(p.readMVideoParams6(4, values), 7);
    EXPECT_EQ(values, (ParamValues{10, 20, 30, 40, 1, 0}));

    MonitorVideo3Params back;
    EXPECT_EQ(p.readMonitorVideo3Params(1, 1, back), 16);
    EXPECT_EQ(back.standard, 1);
    EXPECT_EQ(back.values, m3.values);
    EXPECT_EQ(back.limits, (std::array<int, 8>{0, 100, 600, 800, 0, 100, 500, 600}));
    EXPECT_EQ(p.resetMonitorVideo3Params(1, 1, back), 16);
    EXPECT_EQ(back.values, (std::array<int, 6>{128, 128, 0, 720, 0, 576}));

    bool on = false;
    EXPECT_EQ(p.readVGAAuto(1, on), 3);
    EXPECT_TRUE(on);
    EXPECT_TRUE(p.hasVGAAuto());
    Rect region;
    std::array<quint8, 8> bytes{};
    // The read before left this true; without setting it back, the check below would pass even if
    // readHrgr never touched it.
    on = false;
    EXPECT_EQ(p.readHrgr(2, on, region, bytes), 15);
    EXPECT_TRUE(on);
    EXPECT_EQ(region, Rect(1, 2, 3, 4));
    EXPECT_EQ(bytes, (std::array<quint8, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_P(CommandsE2E, CardBlocksPreviewCardsAndEncoderInputs) {
    InputCardBlocks blocks(channel());
    EXPECT_EQ(blocks.writeInputParams(filled(13, 1)), 0);
    VncParams vnc;
    vnc.bytes = {5, 1, 2, 3, 4};
    vnc.value1 = 5900;
    // Larger than 16 bits can hold, so a narrower field on the way would change it.
    vnc.value2 = 100000;
    EXPECT_EQ(blocks.writeVNCParams(vnc), 0);
    EXPECT_EQ(blocks.writeInputCardBlock312(5, filled(312, 0)), 0);
    EXPECT_EQ(blocks.switchDecoderSource(6, 2, filled(165, 0)), 0);
    EXPECT_EQ(blocks.switchDecoderSource(9, 0, filled(165, 0)), 0);
    QByteArray older = filled(41, 0);
    qToLittleEndian<quint16>(257, older.data());
    EXPECT_EQ(blocks.writeInputCardBlock41(7, older), 0);
    EXPECT_EQ(blocks.writeInputCardArray(8, QByteArray("\x01\x02\x03", 3)), 0);
    ASSERT_TRUE(drain());
    // Seven block writes, one result each, the two decoder switches counted apart.
    EXPECT_EQ(results.size(), 7u);
    EXPECT_TRUE(allConfirmed());
    EXPECT_EQ(state().inputProperties[1],
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(state().remoteDesktop[5], (std::vector<int>{5, 1, 2, 3, 4, 5900, 100000}));
    // Three header bytes go before the 312 of the block. The second and third are the length, low
    // byte first: 0x38, 0x01 is 0x0138, or 312.
    EXPECT_EQ(state().cardBlocks[5].size(), 315);
    EXPECT_EQ(state().cardBlocks[5].left(3), QByteArray::fromHex("033801"));
    EXPECT_EQ(state().cardBlocks[6].at(0), char(18));  // 16 + the sub-channel
    // Sub-channel 0 is a case of its own: the first byte is 3 and not 16 + 0.
    EXPECT_EQ(state().cardBlocks[9].at(0), char(3));
    // The length 0x0013 is 19: the 12 bytes from offset 2 of the older block, then seven zeros.
    // Nothing from offset 14 onwards is passed on.
    EXPECT_EQ(state().cardBlocks[7],
              QByteArray::fromHex("011300") + older.mid(2, 12) + QByteArray(7, '\0'));
    EXPECT_EQ(state().cardBlocks[8], QByteArray::fromHex("080300010203"));

    QByteArray record;
    EXPECT_EQ(blocks.readInputCardParams(0, record), 0);  // channel 0: only the closing line
    state().cardRecords[2] = QByteArray(20, '\x07');      // no record of either layout
    EXPECT_EQ(blocks.readInputCardParams(2, record), -2);

    PreviewCardCommands preview(channel());
    QList<PreviewRecord> list;
    int extra = 0;
    // The return value is not the number of records, which is 2 here: the empty slot is left out
    // of the list. When no slot asked for has a card, the result is -1.
    EXPECT_EQ(preview.readPreviewConfigs({1, 2, 9}, list, extra), 1);  // slot 9 is empty
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1][0], 2);
    EXPECT_EQ(list[1][4], 102);  // the card's own address, 192.168.1.102
    EXPECT_EQ(extra, 8);
    EXPECT_EQ(preview.readPreviewConfigs({9}, list, extra), -1);

    EXPECT_EQ(preview.writeEncoderInput(4, {1, 2, 3, 4, 5}, false), 0);
    EXPECT_EQ(preview.writeEncoderInput(4, {}, true), 0);  // four outputs, all cleared
    std::array<int, 5> inputs{9, 9, 9, 9, 9};
    // There is no drain() before this read, so it also shows that writes still under way take
    // effect before a later read is answered. The nines make sure that the zeros come from the
    // answer.
    EXPECT_EQ(preview.readEncoderInput(4, inputs), 0);
    EXPECT_EQ(inputs, (std::array<int, 5>{0, 0, 0, 0, 0}));
    // Only output 4 was named; an entry for 7 shows that the clearing reached the four outputs 4
    // to 7.
    EXPECT_EQ(state().encoderInputs.count(7), 1u);
}

TEST_P(CommandsE2E, CodecAccountsAreMaskedInTheMonitor) {
    state().passThrough.push_back({-1, 120, R"({"MsgType":121,"Param":{"Result":0}})"});
    // The monitor's list is shared by the whole process, so records of earlier traffic are dropped
    // before the exchange under test.
    monitorDataList().clear();
    CodecPassThrough codec(channel());
    const QByteArray answer =
        codec.sendTMsg(R"({"MsgType":120,"Param":{"User":"admin","Password":"s3cret"}})", 2, 1);
    EXPECT_EQ(answer, QByteArray(R"({"MsgType":121,"Param":{"Result":0}})"));

    // A monitor that recorded nothing would pass the check for the password. At least one sent
    // record must therefore still show the Password key, with stars for its value.
    bool sentRecorded = false;
    for (const MonitorRecord& r : monitorDataList().records()) {
        EXPECT_FALSE(r.data.contains("s3cret")) << r.data.toStdString();
        if (r.kindText.startsWith(QStringLiteral("->")) && r.data.contains("Password") &&
            r.data.contains("***"))
            sentRecorded = true;
    }
    EXPECT_TRUE(sentRecorded);
}

INSTANTIATE_TEST_SUITE_P(Links, CommandsE2E, ::testing::Values(Via::Udp, Via::Tcp, Via::Serial),
                         test::viaName);

}  // namespace
