// Every reader of the controller's numeric replies, met with a damaged reply ahead of the real
// one (a frame with the right word whose fields are no decimal numbers: "a.b.c.d", "0x1A",
// "", "+5", a number beyond 32 bits): the read fails and leaves what it reads into as it was,
// so that no settings dialog offers, or writes back, values the controller never held. The
// same reader over a whole reply reads.

#include "foundation/device/controller_queries.h"
#include "foundation/device/emulator_link_fixture.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/device/preview_card_commands.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"

#include <QThread>

#include <functional>

using namespace vx;
using vx::emu::FaultRule;
using vx::emu::Malformed;
using vx::test::Via;

namespace {

// Adds nothing to the emulator fixture. The separate name gives these tests their own suite, which
// is instantiated once per kind of link below.
class DamagedReplies : public test::EmulatorLinkTest {};

// One row of the table: a reply word and a call that reads it. The word both picks the replies to
// damage and counts the requests, so it must name the command that the call really sends.
struct Reader {
    const char* word;  // the word the reply carries
    // Reads; the result (below 0: nothing read) and whether the record read into was left
    // as it was (only asked after a failed read).
    std::function<std::pair<int, bool>(ControllerChannel&)> read;
};

// Put into a target before the read, so that any write to it shows. It is negative, unlike the 0
// that a reset would leave behind.
constexpr int kUntouched = -7;

// Built once and shared by the runs over all links. That is sound because each call makes its own
// command object and target, so nothing carries over from the damaged read to the whole one. A new
// numeric reader is covered by adding a row; a reader without a target to check reports true and
// is judged by its result alone.
const std::vector<Reader>& readers() {
    static const std::vector<Reader> table = {
        {"rebr",
         [](ControllerChannel& ch) {
             int baud = kUntouched;
             const int r = ControllerQueries(ch).readLoopOutBaud(baud);
             return std::pair{r, baud == kUntouched};
         }},
        {"rdvs",
         [](ControllerChannel& ch) { return std::pair{ControllerQueries(ch).readDeviceVersion(), true}; }},
        {"rcn5",
         [](ControllerChannel& ch) {
             CardList cards;
             // The list starts with one card, so a reader that empties it before parsing is caught
             // as well as one that fills it.
             cards.types = {9};
             int kind = kUntouched;
             const int r = ControllerQueries(ch).readCardListV5(cards, kind);
             // Both targets must survive: a kind taken over from a reply whose cards then fail to
             // parse would count as a change.
             return std::pair{r, kind == kUntouched && cards.types == QList<quint8>{9}};
         }},
        {"rcn3",
         [](ControllerChannel& ch) {
             CardList cards;
             cards.types = {9};
             const int r = ControllerQueries(ch).readCardListV3(cards);
             return std::pair{r, cards.types == QList<quint8>{9}};
         }},
        {"rcn1",
         [](ControllerChannel& ch) {
             CardRanges ranges;
             const int r = ControllerQueries(ch).readCardListV1(ranges);
             // The record starts empty, so untouched means here that no triple was added.
             return std::pair{r, ranges.triples.isEmpty()};
         }},
        {"RDDR",
         [](ControllerChannel& ch) {
             int value = kUntouched;
             const int r = ControllerQueries(ch).readDDR3Status(1, 1, value);
             return std::pair{r, value == kUntouched};
         }},
        {"RIS1",
         [](ControllerChannel& ch) {
             QByteArray states = "x";
             const bool r = ControllerQueries(ch).readInputStatus1(states);
             // This reader answers with a bool, which is mapped to 0 and -1 so that the test can
             // judge every row by the sign.
             return std::pair{r ? 0 : -1, states == "x"};
         }},
        {"rrot",
         [](ControllerChannel& ch) {
             int value = kUntouched;
             const int r = WallAppearanceCommands(ch).readRotation(value);
             return std::pair{r, value == kUntouched};
         }},
        {"rotm",
         [](ControllerChannel& ch) {
             OutputMap map;
             const int r = WallAppearanceCommands(ch).readOutputMap(map);
             return std::pair{r, map.values.isEmpty()};
         }},
        {"RCOR",
         [](ControllerChannel& ch) {
             // The cast only makes a recognisable colour out of the marker; the same cast is
             // compared after the read.
             TColor color = TColor(kUntouched);
             const int r = WallAppearanceCommands(ch).readBackgroundColor(1, color);
             return std::pair{r, color == TColor(kUntouched)};
         }},
        {"rcn2",
         [](ControllerChannel& ch) {
             Combination c;
             // One marked field stands for the whole record: scrLine is the only one compared.
             c.scrLine = kUntouched;
             const int r = WallLayoutCommands(ch).readCombination(0, c);
             return std::pair{r, c.scrLine == kUntouched};
         }},
        {"rnum", [](ControllerChannel& ch) { return std::pair{WallLayoutCommands(ch).readLayerMode(1), true}; }},
        {"rpm1",
         [](ControllerChannel& ch) {
             ParamValues v{kUntouched};
             const int r = InputParamCommands(ch).readVGAParams(1, v);
             // The whole value is compared, so an added, removed or changed entry shows.
             return std::pair{r, v == ParamValues{kUntouched}};
         }},
        {"rev1",
         [](ControllerChannel& ch) {
             ParamValues v{kUntouched};
             const int r = InputParamCommands(ch).readRev1(1, v);
             return std::pair{r, v == ParamValues{kUntouched}};
         }},
        {"rinc",
         [](ControllerChannel& ch) {
             // The target is unsigned, so 1 serves as the marker in place of the negative one.
             quint32 v = 1;
             const int r = InputParamCommands(ch).readVGAColor(1, v);
             return std::pair{r, v == 1};
         }},
        {"rev2",
         [](ControllerChannel& ch) {
             quint32 v = 1;
             const int r = InputParamCommands(ch).readRev2(1, v);
             return std::pair{r, v == 1};
         }},
        {"REV4",
         [](ControllerChannel& ch) {
             ParamValues v{kUntouched};
             const int r = InputParamCommands(ch).readRev4(1, v);
             return std::pair{r, v == ParamValues{kUntouched}};
         }},
        {"rpm2",
         [](ControllerChannel& ch) {
             VideoParams p;
             // As with the combination, a single marked field is watched for the record.
             p.brightness = kUntouched;
             const int r = InputParamCommands(ch).readVideoParams(1, p);
             return std::pair{r, p.brightness == kUntouched};
         }},
        {"rpm3",
         [](ControllerChannel& ch) {
             ParamValues v{kUntouched};
             const int r = InputParamCommands(ch).readMonitorVideoParams(1, 1, v);
             return std::pair{r, v == ParamValues{kUntouched}};
         }},
        {"rpm6",
         [](ControllerChannel& ch) {
             ParamValues v{kUntouched};
             const int r = InputParamCommands(ch).readMVideoParams6(1, v);
             return std::pair{r, v == ParamValues{kUntouched}};
         }},
        {"rvau",
         [](ControllerChannel& ch) {
             // Starts as true, so a reader that sets the flag to false on a bad reply is caught.
             bool on = true;
             const int r = InputParamCommands(ch).readVGAAuto(1, on);
             return std::pair{r, on};
         }},
        {"hrgr",
         [](ControllerChannel& ch) {
             bool on = true;
             Rect rect(kUntouched, 0, 0, 0);
             std::array<quint8, 8> bytes{};
             const int r = InputParamCommands(ch).readHrgr(1, on, rect, bytes);
             // The flag and the left edge are the two things watched; bytes is handed over because
             // the call needs it, but is not compared.
             return std::pair{r, on && rect.left == kUntouched};
         }},
    };
    return table;
}

TEST_P(DamagedReplies, EveryNumericReaderFailsOnADamagedReplyAndReadsAWholeOne) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.word);
        const QString word = QString::fromLatin1(reader.word);
        // Damages one reply for this word, with the real reply following behind it. A reader must
        // fail on the junk one and not go on to the next.
        emulator->faults().setFor(word, FaultRule::malformedAhead(Malformed::Junk, 1));
        const auto [damaged, untouched] = reader.read(channel());
        EXPECT_LT(damaged, 0);
        EXPECT_TRUE(untouched);
        // Shows that the request reached the emulator, so the failure comes from the reply and not
        // from a frame that was never sent. At least one is asked for, not exactly one, so a
        // reader may send its request more than once.
        EXPECT_GE(emulator->frameCount(word), 1);
        // Once the controller answers whole again, the same reader reads.
        QThread::msleep(50);
        // The rule is removed for this word alone, before the loop moves on to the next reader.
        emulator->faults().clearFor(word);
        // Only the result counts now, since a good read is meant to change its target. Readers
        // return 0 or a count on success, so anything from 0 up passes.
        EXPECT_GE(reader.read(channel()).first, 0);
    }
}

// The whole table runs once over each link, because the bytes of a reply reach the readers
// differently over datagrams, a stream and a serial line. viaName puts the link into the test's
// name.
INSTANTIATE_TEST_SUITE_P(Links, DamagedReplies, ::testing::Values(Via::Udp, Via::Tcp, Via::Serial),
                         test::viaName);

}  // namespace
