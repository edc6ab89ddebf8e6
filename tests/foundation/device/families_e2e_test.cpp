// Every command family end to end: the device manager drives the controller emulator over
// UDP, TCP and the pseudo-terminal, and the emulator's state shows what arrived.

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_net_link.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/emulator_link_fixture.h"
#include "foundation/device/input_card_blocks.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/device/logo_commands.h"
#include "foundation/device/loopback_peers.h"
#include "foundation/device/preview_card_commands.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/device/window_commands.h"
#include "foundation/services/matrix_driver.h"

#include <QSignalSpy>

using namespace vx;
using vx::test::EmulatorLinkTest;
using vx::test::Via;

namespace {

// Fills in only the id, channel and rectangle and leaves the other fields as WindowPlacement sets
// them. A test that wants a cropped window sets subValid and subRect on the returned value itself.
WindowPlacement placement(int id, int channel, Rect rect) {
    WindowPlacement w;
    w.wndId = id;
    w.channel = channel;
    w.wndRect = rect;
    return w;
}

}  // namespace

// Each command returns 0 before the emulator's state is looked at, so every group of commands is
// followed by drain(). Reading state() earlier would race with the frames still in the queue.
TEST_P(EmulatorLinkTest, WindowCommandsLayOutTheWall) {
    WindowCommands w(channel());
    WindowPlacement cropped = placement(2, 2, Rect(960, 0, 1920, 540));
    cropped.subValid = true;
    cropped.subRect = Rect(0, 0, 320, 240);
    EXPECT_EQ(w.prepareSwitch(), 0);
    EXPECT_EQ(w.openWindow(0, placement(1, 1, Rect(0, 0, 960, 540))), 0);
    EXPECT_EQ(w.openWindow(0, cropped), 0);
    EXPECT_EQ(w.moveWindow(0, placement(1, 1, Rect(10, 10, 970, 550))), 0);
    EXPECT_EQ(w.sizeWindow(0, placement(1, 1, Rect(10, 10, 500, 300))), 0);
    EXPECT_EQ(w.setWindowZOrder(0, 1, 2), 0);
    EXPECT_EQ(w.executeSwitch(), 0);
    ASSERT_TRUE(drain());
    // Seven calls, seven frames: prepare, two opens, move, size, z-order and execute. The cropped
    // open costs no extra frame. The count also backs up the next check, since allConfirmed() is
    // true for an empty list. The list is not emptied during a test, so the later allConfirmed()
    // covers these frames again.
    EXPECT_EQ(results.size(), 7u);
    EXPECT_TRUE(allConfirmed());
    const auto& windows = state().walls[0].windows;
    ASSERT_EQ(windows.size(), 2u);
    // The last command wins: the move put window 1 at (10, 10, 970, 550) and the size command then
    // cut it to (10, 10, 500, 300). Frames handled out of order would leave the larger rectangle.
    EXPECT_EQ(state().walls[0].findWindow(1)->rect, Rect(10, 10, 500, 300));
    EXPECT_EQ(state().walls[0].layerOf(1), 2);
    EXPECT_TRUE(state().walls[0].findWindow(2)->cropped);

    EXPECT_EQ(w.closeWindow(0, 2), 0);
    ASSERT_TRUE(drain());
    EXPECT_EQ(state().walls[0].windows.size(), 1u);
    EXPECT_EQ(w.closeAllWindows(0), 0);
    EXPECT_EQ(w.queueRawCommand(0, QStringLiteral("wrot,1")), 0);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(state().walls[0].windows.empty());
    EXPECT_EQ(state().rotation, 1);
    EXPECT_TRUE(allConfirmed());

    // The manager shares this settings object, so the flag works without a new connection. The
    // next open goes out under another command word, counted here once, and window 5 still appears
    // on the wall.
    settings->editionFlags.isBrenholt = true;  // the OEM words reach the controller too
    EXPECT_EQ(w.openWindow(0, placement(5, 1, Rect(0, 0, 100, 100))), 0);
    ASSERT_TRUE(drain());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("xjck")), 1);
    EXPECT_NE(state().walls[0].findWindow(5), nullptr);
}

TEST_P(EmulatorLinkTest, WallAppearanceAndLogos) {
    WallAppearanceCommands wall(channel());
    LogoCommands logos(channel());
    EXPECT_EQ(wall.writeBackgroundColor(1, 0x008040FF), 0);  // red FF, green 40, blue 80
    EXPECT_EQ(wall.writeRotation(3), 0);
    OutputMap map;
    map.values = {4, 3, 2, 1};
    EXPECT_EQ(wall.writeOutputMap(map), 0);
    EXPECT_EQ(logos.writeLogoEnable(true), 0);
    EXPECT_EQ(logos.showChannelLogo(1, 0, true), 0);
    // The reads below compare against what the controller holds, so the writes must have arrived
    // first.
    ASSERT_TRUE(drain());
    EXPECT_TRUE(allConfirmed());

    TColor color = 0;
    // The reads do not share one meaning for success: this one returns 5, readRotation returns 0,
    // and readOutputMap and readLogoEnable return something above 0. A caller cannot test them all
    // against 0.
    EXPECT_EQ(wall.readBackgroundColor(1, color), 5);
    EXPECT_EQ(color, 0x008040FF);
    int rotation = 0;
    EXPECT_EQ(wall.readRotation(rotation), 0);
    EXPECT_EQ(rotation, 3);
    OutputMap back;
    EXPECT_GT(wall.readOutputMap(back), 0);
    EXPECT_EQ(back.values, map.values);
    bool on = false;
    EXPECT_GT(logos.readLogoEnable(on), 0);
    EXPECT_TRUE(on);
    bool shown = false;
    EXPECT_EQ(logos.readChannelLogo(1, 0, shown), 0);
    EXPECT_TRUE(shown);

    QSignalSpy progress(magr.get(), &DeviceMagr::progress);
    // 256 bytes make two pages of 128, and the pages are looked up by a number that starts at 1.
    // Byte 200 therefore lands in page 2 at 200 - 128 = 72. A marker in the second page shows both
    // the split and the offset; progress is signalled once for each page.
    QByteArray picture(256, '\0');
    picture[200] = 0x5A;
    // No drain() follows: the pages are expected in the emulator as soon as the upload returns.
    // The same holds for writeBaseMaps below.
    EXPECT_EQ(logos.uploadChannelLogo(picture), 0);
    EXPECT_EQ(state().logoPages.size(), 2u);
    EXPECT_EQ(state().logoPages[2].at(72), char(0x5A));
    EXPECT_EQ(progress.count(), 2);

    EXPECT_EQ(logos.writeBaseMaps({"1", "2", "3"}), 0);
    EXPECT_EQ(state().baseMaps, (QStringList{"1", "2", "3"}));
    QStringList maps;
    EXPECT_EQ(logos.readBaseMaps(maps), 0);
    EXPECT_EQ(maps, (QStringList{"1", "2", "3"}));
}

TEST_P(EmulatorLinkTest, ControllerAndCardQueries) {
    ControllerQueries q(channel());
    QString id;
    EXPECT_EQ(q.readDeviceId(id), 5);
    EXPECT_EQ(id, QStringLiteral("12-34-56-78"));
    EXPECT_EQ(q.readDeviceVersion(), 1);
    CardList cards;
    int kind = 0;
    // The return value is the number of cards, while kind is filled in separately. The V3 form
    // below must find the same four cards but gives no kind.
    EXPECT_EQ(q.readCardListV5(cards, kind), 4);
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(cards.types.contains(0));  // four occupied slots
    CardList v3;
    EXPECT_EQ(q.readCardListV3(v3), 4);
    DecoderHWInfo info;
    // The slot goes in with the structure and picks the card to ask; the version fields come back
    // in the same structure.
    info.slot = 1;
    EXPECT_GT(q.readCardVersions(info), 15);
    EXPECT_EQ(info.fpgaVersion, QStringLiteral("1.0"));
    EXPECT_EQ(info.osVersion, QStringLiteral("1.0.0.0"));

    EXPECT_EQ(q.setLoopOutBaud(115200), 0);
    int baud = 0;
    EXPECT_EQ(q.readLoopOutBaud(baud), 0);
    EXPECT_EQ(baud, 115200);

    // Points broadcasts at loopback before the network settings are written. That write is tried
    // on the UDP link alone, and the MAC text is read as hexadecimal, so its last part 55 becomes
    // 0x55.
    magr->setBroadcastTarget(QStringLiteral("127.0.0.1"));
    if (GetParam() == Via::Udp) {
        EXPECT_EQ(q.setCtrlNetwork("10.1.2.3", "255.255.0.0", "10.1.0.1", "00-11-22-33-44-55"), 0);
        EXPECT_EQ(state().network.ip, (std::array<int, 4>{10, 1, 2, 3}));
        EXPECT_EQ(state().network.mac[5], 0x55);
    }

    // The spy has to exist before the query, because the signal may be emitted while the queue
    // drains. At least one emission is required, not exactly one, and its first argument must
    // carry bytes.
    QSignalSpy signal(magr.get(), &DeviceMagr::inputSignal);
    EXPECT_EQ(q.queryInputSignals(), 0);
    ASSERT_TRUE(drain());
    ASSERT_GE(signal.count(), 1);
    EXPECT_FALSE(signal[0][0].toByteArray().isEmpty());
    EXPECT_TRUE(allConfirmed());
}

TEST_P(EmulatorLinkTest, CodecMessagesPassThroughTheController) {
    // The emulator needs this canned reply in place before the query is sent. The card address the
    // codec returns is the IP field of this JSON, so the check below covers the way there, the way
    // back and the parsing.
    state().passThrough.push_back(
        {-1, 116, R"({"MsgType":117,"Param":[{"IP":"172.16.0.9","Mask":"255.255.0.0"}]})"});
    CodecPassThrough codec(channel());
    EXPECT_EQ(codec.getDecoderCardIP(2, 1), QStringLiteral("172.16.0.9"));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("TMSG")), 1);
}

// Mind the argument order: saving, reading and calling take the wall first and then the scene (0,
// 4), while renaming and deleting take the scene first (4, 0). The emulator keeps the scene under
// the pair (0, 4), so swapped arguments would show up in the name check.
TEST_P(EmulatorLinkTest, ControllerScenes) {
    WindowCommands w(channel());
    SceneCommands scenes(channel());
    w.openWindow(0, placement(1, 1, Rect(0, 0, 960, 540)));
    w.openWindow(0, placement(2, 3, Rect(960, 540, 1920, 1080)));
    // The scene is saved from what is on the wall, so both windows must be there first. The line
    // counts further down depend on it.
    ASSERT_TRUE(drain());
    EXPECT_EQ(scenes.saveSceneWait(0, 4), 0);
    EXPECT_EQ(scenes.renameScene(4, 0, QStringLiteral("大厅")), 0);
    EXPECT_EQ(state().scenes[std::make_pair(0, 4)].name, QStringLiteral("大厅"));

    QStringList lines;
    EXPECT_EQ(scenes.readSceneFromDevice(0, 4, lines), 0);
    EXPECT_EQ(lines.size(), 3);  // two windows and the closing line
    // Emptied between reads so that each count speaks for one read only.
    lines.clear();
    EXPECT_EQ(scenes.readSceneFromDevice2(0, 4, lines), 0);
    EXPECT_EQ(lines.size(), 3);
    EXPECT_TRUE(scenes.hasSceneFormat2());
    lines.clear();
    EXPECT_EQ(scenes.readSceneList(0, lines), 0);
    EXPECT_GE(lines.size(), 2);

    // With the wall emptied first, the two windows found after the call can only have come from
    // the scene. The close is queued ahead of the call, so no drain is needed between them.
    w.closeAllWindows(0);
    EXPECT_EQ(scenes.callScene(0, 4), 0);
    ASSERT_TRUE(drain());
    EXPECT_EQ(state().walls[0].windows.size(), 2u);
    EXPECT_EQ(scenes.deleteScene(4, 0), 0);
    EXPECT_EQ(scenes.deleteScene(4, 0), -1);  // gone
    EXPECT_TRUE(allConfirmed());
}

TEST_P(EmulatorLinkTest, InputAndCardParameters) {
    InputParamCommands p(channel());
    // These values differ from the defaults in most places, so the reset below can be told from a
    // read that merely repeats them: 100 goes back to 128 and 1029 to 1024. The reset also fills
    // vga with the values then in force.
    EXPECT_EQ(p.writeVGAParams(1, {100, 110, 1344, 20, 5, 1029, 6, 774}), 0);
    ASSERT_TRUE(drain());
    ParamValues vga;
    EXPECT_GE(p.readVGAParams(1, vga), 9);
    EXPECT_EQ(vga, (ParamValues{100, 110, 1344, 20, 5, 1029, 6, 774}));
    EXPECT_GE(p.resetVGAParams(1, vga), 9);
    EXPECT_EQ(vga, (ParamValues{128, 128, 1344, 16, 0, 1024, 0, 768}));

    EXPECT_EQ(p.writeMonitorVideoParams(1, 2, {1, 2, 3, 4, 5, 6, 1, 0}), 0);
    ASSERT_TRUE(drain());
    ParamValues monitor;
    EXPECT_GE(p.readMonitorVideoParams(1, 2, monitor), 8);
    EXPECT_EQ(monitor, (ParamValues{1, 2, 3, 4, 5, 6, 1, 0}));

    VideoParams video;
    // Nothing was written for this channel, so the crop is the one the emulator starts with. The
    // present flag matters as well, as it tells a crop that was reported from one left at its
    // initial values.
    EXPECT_GE(p.readVideoParams(3, video), 3);
    EXPECT_EQ(video.crop.values, (std::array<int, 4>{0, 720, 0, 576}));
    EXPECT_TRUE(video.crop.present);

    InputCardBlocks blocks(channel());
    // The length is passed explicitly with the data. The emulator then holds 03 02 00 01 FF under
    // card 4: the second argument 3, the data length 2 as two bytes with the low one first, and
    // the two data bytes.
    EXPECT_EQ(blocks.writeInputCardBlock(4, 3, QByteArray("\x01\xFF", 2)), 0);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(allConfirmed());
    EXPECT_EQ(state().cardBlocks[4], QByteArray::fromHex("03020001FF"));
    QByteArray record;
    // Success is 0 here, not a length. The record handed back is the first 714 bytes of the one
    // the emulator builds for the channel.
    EXPECT_EQ(blocks.readInputCardParams(1, record), 0);
    // The record of channel 1 names the address of the card that holds it.
    EXPECT_EQ(record, state().cardRecordFor(1).left(714));

    PreviewCardCommands preview(channel());
    PreviewRecord config{};
    config[0] = 2;
    config[1] = 10;
    EXPECT_EQ(preview.writePreviewConfig(config, 8), 0);
    PreviewRecord back{};
    // The first element is an input to the read: it is set to the same 2 as in the record written
    // above, and the rest is filled in by the answer. Only then can back[1] be expected to hold
    // 10.
    back[0] = 2;
    int extra = 0;
    EXPECT_GT(preview.readPreviewConfig(back, extra), 12);
    EXPECT_EQ(back[1], 10);
    EXPECT_EQ(preview.writeEncoderInput(1, {10, 20, 30, 40, 50}, false), 0);
    std::array<int, 5> inputs{};
    EXPECT_EQ(preview.readEncoderInput(1, inputs), 0);
    EXPECT_EQ(inputs, (std::array<int, 5>{10, 20, 30, 40, 50}));
}

TEST_P(EmulatorLinkTest, OutputTimingAndCombination) {
    WallLayoutCommands layout(channel());
    Combination c;
    c.timing.deLength = 1920;
    c.timing.deHeight = 1080;
    c.timing.vsync = QStringLiteral("60RB");
    c.scrLine = 3;
    c.scrColumn = 2;
    c.scrSubLine = 1;
    c.scrSubColumn = 1;
    c.mode = 8;
    EXPECT_EQ(layout.writeCombination(0, c), 0);
    // The mode comes first and the index second; readLayerMode takes the index alone and returns
    // the mode. Index 1 is used here, apart from the combination at index 0, which carries a mode
    // of its own.
    EXPECT_EQ(layout.writeLayerMode(8, 1), 0);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(allConfirmed());
    Combination back;
    EXPECT_GE(layout.readCombination(0, back), 16);
    EXPECT_EQ(back.timing.deLength, 1920);
    EXPECT_EQ(back.scrLine, 3);
    EXPECT_EQ(back.mode, 8);
    EXPECT_EQ(layout.readLayerMode(1), 8);

    YxCombination yx;
    yx.timing = c.timing;
    yx.v1 = 1;
    yx.v2 = 2;
    EXPECT_EQ(layout.writeYxCombination(1, yx), 0);
    // Both screens go in one call. Reading them back gives one line for each plus a closing line,
    // so a caller that counts screens must take one off.
    EXPECT_EQ(layout.writeYxScreens(1, {{1, 640, 480, 0, 0, 0, 0}, {2, 640, 480, 0, 0, 640, 0}}),
              0);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(allConfirmed());
    EXPECT_EQ(layout.hasYxCombination(1), 1);
    YxCombination yxBack;
    EXPECT_EQ(layout.readYxCombination(1, yxBack), 15);
    EXPECT_EQ(yxBack.v2, 2);
    QStringList lines;
    EXPECT_EQ(layout.readYxScreens(1, lines), 0);
    EXPECT_EQ(lines.size(), 3);  // two screens and the closing line
}

TEST_P(EmulatorLinkTest, DevicesBehindTheControllerGoThroughItsForwardPort) {
    // A reference into the settings shared with the running manager: the device is set up after
    // the link is open, and the manager picks it up at the next send.
    MatrixSet& vga = settings->devices[toIndex(ComType::ctMatrixVga)];
    vga.valid = true;
    vga.comSet.comType = link_kind::kControllerLoopOut;
    vga.comSet.delay = 500;
    // The emulator matches the answer to the bytes sent, so the key has to equal the command
    // exactly, carriage return included.
    emulator->core().setLoopOutAnswer("SW 1 2\r", "OK 1 2");
    std::optional<std::pair<int, QByteArray>> answer;
    magr->sendDeviceCommandLater("SW 1 2\r", ComType::ctMatrixVga,
                                 [&answer](int r, QByteArray reply) { answer = {r, reply}; });
    // The send returns at once and the callback fills answer later. The callback holds a reference
    // to this local, so the test must not leave before it has run.
    ASSERT_TRUE(test::waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->first, 0);
    const QByteArray reply = answer->second;
    // Waited for separately, because the outcome can be told before the emulator has recorded the
    // frame. On the serial link the outcome and these bytes are all that is checked.
    ASSERT_TRUE(test::waitFor([&] { return !emulator->loopOutTraffic().isEmpty(); }));
    EXPECT_EQ(emulator->loopOutTraffic().last().bytes, QByteArray("SW 1 2\r"));
    if (GetParam() != Via::Serial) {
        // On the network the device's answer comes back as a line of the controller link.
        EXPECT_EQ(reply, QByteArray("OK 1 2"));
    }
}

namespace {

// A matrix behind the controller whose switch frames are "SW input output" and a CR.
class LoopOutMatrix : public BaseMatrix {
public:
    // Input 3 to output 5 gives "SW 3 5" and a carriage return. The canned answers in the tests
    // below are keyed by this exact text, so a change of format here must be made there too. The
    // two byte arguments and the other fields of the route are ignored.
    MatrixCmd getSwitchCmd(quint8, quint8, const MatrixRoute& r) const override {
        return "SW " + QByteArray::number(r.input) + ' ' + QByteArray::number(r.output) + '\r';
    }
};

}  // namespace

// A matrix behind the controller, stopped a moment, answers its switches late on the
// controller's forward port: on the network those answers are told apart from the
// controller's own lines, so each settles its switch (made or refused) as a matrix on a link
// of its own does, the earlier one's answer first even when it comes while the next switch's
// reply is read. On a serial controller the matrix's answers come on the controller's own port
// among its frames and are never read as answers: a switch there counts as made once sent,
// and nothing says it was not made.
TEST_P(EmulatorLinkTest, ALateAnswerFromBehindTheControllerSettlesItsSwitch) {
    constexpr int kWaitMs = 400;
    MatrixSet& vga = settings->devices[toIndex(ComType::ctMatrixVga)];
    vga.valid = true;
    vga.inCount = 16;
    vga.outCount = 16;
    vga.comSet.comType = link_kind::kControllerLoopOut;
    vga.comSet.delay = kWaitMs;
    setMatrixObj(ComType::ctMatrixVga, std::make_unique<LoopOutMatrix>());
    // The matrix object is installed outside the fixture, so it would outlive this test. The
    // destructor removes it on every way out, including the early return of a failed ASSERT.
    struct Cleared {
        ~Cleared() { clearMatrixObjs(); }
    } cleared;
    emulator->core().setLoopOutAnswer("SW 2 1\r", "OK\r\n");
    emulator->core().setLoopOutAnswer("SW 3 5\r", "OK\r\n");
    emulator->core().setLoopOutAnswer("SW 12 6\r", "ERR\r\n");
    const bool apart = GetParam() != Via::Serial;
    QObject owner;
    QStringList late;
    QStringList made;
    QObject::connect(magr.get(), &DeviceMagr::matrixSwitchAnsweredLate, &owner,
                     [&late](int, int input, int output, bool ok) {
                         late << QStringLiteral("%1>%2 %3").arg(input).arg(output).arg(
                             ok ? QStringLiteral("made") : QStringLiteral("refused"));
                     });
    QObject::connect(magr.get(), &DeviceMagr::matrixSwitch, &owner,
                     [&made](int, int input, int output) {
                         made << QStringLiteral("%1>%2").arg(input).arg(output);
                     });
    // Answered in time first: this matrix answers its switches.
    std::vector<int> outcomes;
    QString lateByLastOutcome;  // what was settled when the last switch was told
    // Starts a switch without waiting for it. The ASSERT inside leaves only this lambda, not the
    // test; a switch that was not accepted then shows up as a wait for outcomes that runs out. The
    // callback also copies what late holds at that moment, so the order of the two reports can be
    // checked afterwards.
    const auto switchTo = [&](int input, int output) {
        ASSERT_TRUE(magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, {input, 0, output, 1},
                                            &owner, [&](int r) {
                                                outcomes.push_back(r);
                                                lateByLastOutcome = late.join(u'|');
                                            }));
    };
    // This first switch is answered without delay, and that matters to the rest: a matrix that
    // does not declare that it answers every command must be heard once before its silence counts
    // as unanswered. Without it the steps below would end with 0 on the network as well.
    switchTo(2, 1);
    ASSERT_TRUE(test::waitFor([&] { return outcomes.size() == 1u; }));
    EXPECT_EQ(outcomes.front(), 0);

    // Each answer comes half a reply wait after the next switch's read began.
    emulator->core().setLoopOutDelay(kWaitMs * 3 / 2);
    // With a wait of 400 ms the answers take 600 ms. In the third step, 12>6 is given up at about
    // 400 and 3>5 is sent then; the refusal of 12>6 comes at 600, inside the read for 3>5, which
    // ends at about 800. So by the last outcome only "12>6 refused" is known, and "3>5 made"
    // follows at about 1000.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> switches;
        const char* settled;
        const char* settledByLastOutcome;  // the earlier switches' answers come first
    } steps[] = {
        {"made", {{3, 5}}, "3>5 made", ""},
        {"refused", {{12, 6}}, "12>6 refused", ""},
        {"refused, then made", {{12, 6}, {3, 5}}, "12>6 refused|3>5 made", "12>6 refused"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The signal handlers and callbacks stay connected across steps, so the lists are emptied
        // to hold this step's reports only.
        late.clear();
        made.clear();
        outcomes.clear();
        for (const auto& [input, output] : step.switches)
            switchTo(input, output);
        ASSERT_TRUE(test::waitFor([&] { return outcomes.size() == step.switches.size(); }));
        // What the serial link is expected to show: every switch in order, refused or not, since
        // it is told as made when sent.
        QStringList madeAtSend;
        for (const auto& [input, output] : step.switches)
            madeAtSend << QStringLiteral("%1>%2").arg(input).arg(output);
        if (!apart) {
            // Never heard answering here: done at its send, and shown as made.
            EXPECT_EQ(outcomes, std::vector<int>(step.switches.size(), 0));
            // The port may bring frames sent one after the other in one piece.
            const QByteArray last = QByteArray("SW ") +
                                    QByteArray::number(step.switches.back().first) + ' ' +
                                    QByteArray::number(step.switches.back().second) + '\r';
            // The emulator's record runs on across steps, so only its end is compared. This works
            // because no step ends with the same switch as the one before it; a new step that did
            // would pass this wait before its own frame had arrived.
            ASSERT_TRUE(test::waitFor([&] {
                QByteArray all;
                for (const auto& record : emulator->loopOutTraffic())
                    all += record.bytes;
                return all.endsWith(last);
            }));
            // The condition is never true, so this is a plain pause of 800 ms, longer than the 600
            // ms the answers take. A late answer wrongly read on the serial link would have been
            // reported by then.
            test::waitFor([] { return false; }, 2 * kWaitMs);
            EXPECT_EQ(made, madeAtSend);
            EXPECT_TRUE(late.isEmpty()) << late.join(u'|').toStdString();
            continue;
        }
        // On the network a switch whose wait ran out is told as unanswered, not as failed, even
        // where the matrix goes on to refuse it.
        EXPECT_EQ(outcomes,
                  std::vector<int>(step.switches.size(), DeviceMagr::kDeviceUnanswered));
        EXPECT_EQ(lateByLastOutcome, QString::fromLatin1(step.settledByLastOutcome));
        const int count = int(step.switches.size());
        ASSERT_TRUE(test::waitFor([&] { return late.size() >= count; }))
            << late.join(u'|').toStdString();
        test::waitFor([] { return false; }, kWaitMs);  // nothing more comes
        EXPECT_EQ(late.join(u'|'), QString::fromLatin1(step.settled));
        // A switch is shown as made only once its OK has come, so the expected list is taken from
        // the late reports: "3>5 made" gives "3>5", and a refused switch must not appear.
        QStringList expectedMade;
        for (const QString& s : late) {
            if (s.endsWith(QStringLiteral(" made")))
                expectedMade << s.section(u' ', 0, 0);
        }
        EXPECT_EQ(made.join(u'|'), expectedMade.join(u'|'));
    }
}

// Runs every test of this fixture once for each link, the one defined further down included, since
// GoogleTest does not mind on which side of this line a test stands. viaName supplies the ending
// of the test names.
INSTANTIATE_TEST_SUITE_P(Links, EmulatorLinkTest,
                         ::testing::Values(Via::Udp, Via::Tcp, Via::Serial), test::viaName);

namespace {

// A matrix behind the controller whose protocol answers every switch ("SW input output" and a
// CR, answered OK).
class AnsweringLoopOutMatrix : public LoopOutMatrix {
public:
    // Declares that silence means something from the first switch on, so no earlier answer has to
    // be heard before a switch can count as unanswered.
    bool answersEveryCommand() const override { return true; }
};

}  // namespace

// Every device whose frames the controller's TCP link carries (a matrix on the loop-out port
// or behind the controller by default, the power sequencer) x the controller killed (its
// ports refuse the connection) or stopped (the connection stands, nothing answers): a frame
// the link refused is not sent (the switch is not told as made), one that went out to a
// stopped controller is unanswered, and the answer the matrix gives once the controller goes
// on settles the switch, from the first switch on. The other links of the controller (UDP, a
// serial port) cannot tell a refused frame.
TEST_P(EmulatorLinkTest, AFrameTheControllersTcpLinkRefusesIsNotSent) {
    if (GetParam() != Via::Tcp)
        GTEST_SKIP() << "only TCP refuses a frame";
    // The order must match deviceNames below, which is indexed by the enumerator's value.
    enum class Device { LoopOutMatrix, MatrixBehindByDefault, Sequencer };
    const char* const deviceNames[] = {"loop-out matrix", "matrix behind by default",
                                       "power sequencer"};
    struct Cleared {
        ~Cleared() { clearMatrixObjs(); }
    } cleared;
    for (const Device device :
         {Device::LoopOutMatrix, Device::MatrixBehindByDefault, Device::Sequencer}) {
        for (const bool killed : {true, false}) {
            SCOPED_TRACE(std::string(deviceNames[int(device)]) + (killed ? ", killed" : ", stopped"));
            // Each round needs a new emulator and a new manager: a killed emulator cannot serve
            // the next round, and what one manager has heard from a device must not carry over.
            startWith(emu::defaultState());
            const bool matrix = device != Device::Sequencer;
            const ComType kind = matrix ? ComType::ctMatrixVga : ComType::ctTimeScheduler;
            MatrixSet& set = settings->devices[toIndex(kind)];
            // startWith() keeps the settings object, so the entry is reset by hand; otherwise
            // values from the round before would remain.
            set = MatrixSet();
            set.valid = true;
            set.inCount = 16;
            set.outCount = 16;
            set.comSet.comType =
                device == Device::MatrixBehindByDefault ? 0 : link_kind::kControllerLoopOut;
            set.comSet.delay = 300;
            if (matrix)
                setMatrixObj(kind, std::make_unique<AnsweringLoopOutMatrix>());
            emulator->core().setLoopOutAnswer("SW 3 5\r", "OK\r\n");
            QObject owner;
            QStringList made;
            QStringList late;
            QObject::connect(magr.get(), &DeviceMagr::matrixSwitch, &owner,
                             [&made](int, int input, int output) {
                                 made << QStringLiteral("%1>%2").arg(input).arg(output);
                             });
            QObject::connect(magr.get(), &DeviceMagr::matrixSwitchAnsweredLate, &owner,
                             [&late](int, int input, int output, bool ok) {
                                 late << QStringLiteral("%1>%2 %3").arg(input).arg(output).arg(
                                     ok ? QStringLiteral("made") : QStringLiteral("refused"));
                             });
            ControllerNetLink& link = magr->controllerNet();
            // The round needs a connection that stands before it is broken or stalled. A frame
            // sent before the link was up would test something else.
            ASSERT_TRUE(test::waitFor([&] { return link.forwardTcpUp(); }));
            if (killed) {
                emulator->stop();
                // Waits until the manager itself has noticed both connections going down. A frame
                // sent sooner could still be taken by the dying connection and would not count as
                // refused.
                ASSERT_TRUE(test::waitFor(
                    [&] { return !link.forwardTcpUp() && !link.controllerTcpUp(); }));
            } else {
                emulator->core().setStopped(true);
            }
            std::optional<int> outcome;
            // A matrix goes through the switch path, which builds the frame and reports late
            // answers. The sequencer has no matrix object, so the same bytes are sent as a plain
            // command and only the outcome number is kept.
            if (matrix) {
                ASSERT_TRUE(magr->switchMatrixLater(kind, 0xA0, {3, 0, 5, 1}, &owner,
                                                    [&outcome](int r) { outcome = r; }));
            } else {
                magr->sendDeviceCommandsLater({"SW 3 5\r"}, kind, &owner,
                                              [&outcome](int r, bool) { outcome = r; });
            }
            ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
            // Never heard, the sequencer tells nothing by its silence.
            const int expected = killed ? -1 : matrix ? DeviceMagr::kDeviceUnanswered : 0;
            // Killed gives -1 for all three devices. Stopped gives kDeviceUnanswered for the two
            // matrices, which declare that they answer, and 0 for the sequencer.
            EXPECT_EQ(*outcome, expected);
            // Holds for the stopped controller too: at this point the frame is out but unanswered,
            // and the switch may not be shown as made yet.
            EXPECT_TRUE(made.isEmpty()) << made.join(u'|').toStdString();
            if (killed) {
                EXPECT_TRUE(emulator->loopOutTraffic().isEmpty());
                continue;
            }
            // Once it goes on, the emulator handles the frame it was sent while stopped, without a
            // second send. For the sequencer the round ends with that frame seen on the loop-out
            // port.
            emulator->core().setStopped(false);
            ASSERT_TRUE(test::waitFor([&] { return !emulator->loopOutTraffic().isEmpty(); }));
            if (matrix) {
                // Only late is waited for, so the check of made relies on matrixSwitch having been
                // emitted by the time the late answer is handled here. Exactly one report of each
                // kind is expected.
                ASSERT_TRUE(test::waitFor([&] { return !late.isEmpty(); }));
                EXPECT_EQ(late, QStringList{QStringLiteral("3>5 made")});
                EXPECT_EQ(made, QStringList{QStringLiteral("3>5")});
            }
        }
    }
}
