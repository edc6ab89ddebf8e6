// Feeds arbitrary bytes to everything that reads what a controller sends: the frame
// assembler (the bytes in chunks, as reads of a stream), the reply line helpers, every
// reader of the command families (each answered with the input's lines), the send queue's
// reply handling, and the wall layout that a read combination and LED screen list set up.
// Any crash, address fault or signed integer overflow ends the run.

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_channel.h"
#include "foundation/device/controller_frame.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/frame_assembler.h"
#include "foundation/device/input_card_blocks.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/device/logo_commands.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/device/preview_card_commands.h"
#include "foundation/device/reply_wait.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/send_queue.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "fuzz_support.h"
#include "wall/wall_layout.h"
#include "wall/wall_model.h"

#include <QByteArrayList>
#include <cstdint>
#include <deque>

namespace {

using namespace vx;

using fuzz::StepClock;

// A controller that answers every frame with the same lines; a read that finds nothing
// moves the clock by its wait, so idle limits pass without real time.
class ReplayChannel final : public ControllerChannel {
public:
    explicit ReplayChannel(QByteArrayList lines) : lines_(std::move(lines)) {}

    // Nothing is queued and no answer is prepared: a frame with content counts as accepted (0) and
    // an empty one is refused (-1). Only sendToController makes lines available to read.
    int queueCommand(const QByteArray& frame, int) override { return frame.isEmpty() ? -1 : 0; }
    bool commandsEnabled() const override { return true; }
    bool isBusy() const override { return false; }
    // These answers are constants, so code that asks them takes only its branch for false under
    // this channel, whatever the input holds.
    bool offlineMode() const override { return false; }
    bool isDevMode() const override { return false; }
    bool isBrenholt() const override { return false; }
    bool isChannelVersion() const override { return false; }
    bool waitIdle(int) override { return true; }
    // A pause moves the simulated clock instead of sleeping, so code that waits between steps
    // costs no real time.
    void delay(int ms) override { clock_.advance(ms); }
    // Lines the previous command left unread are dropped here. Without that they would come before
    // the next command's answer, and what a reader sees would depend on the reader before it.
    bool beginExclusive(bool, int) override {
        pending_.clear();
        return true;
    }
    void endExclusive() override {}
    // Each send appends a full copy of the lines and clears nothing, so a second send within one
    // exclusive section adds to what is still unread: with two lines and one of them read, three
    // are waiting afterwards.
    bool sendToController(const QByteArray&, bool, bool) override {
        for (const QByteArray& line : lines_)
            pending_.push_back(line);
        return true;
    }
    // Both paths move the clock, by 1 ms for a line and by the wait for an empty read. The minimum
    // of 1 covers a wait of 0: a loop that polls without waiting until a time limit would
    // otherwise never reach it.
    LineRead readLine(int waitMs, bool) override {
        if (!pending_.empty()) {
            QByteArray line = pending_.front();
            pending_.pop_front();
            clock_.advance(1);
            return {std::move(line)};
        }
        clock_.advance(qMax(waitMs, 1));
        return {};
    }
    // The collector gets the same clock that its read function advances, so the timeout runs out
    // through the reads themselves. With a clock that readLine does not move, an exhausted answer
    // would never time out.
    QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) override {
        return collectKeywordReply(keyword, timeoutMs, clock_,
                                   [this](int w) { return readLine(w, false); });
    }
    void reportProgress(int) override {}
    const MonotonicClock& linkClock() const override { return clock_; }

private:
    QByteArrayList lines_;
    std::deque<QByteArray> pending_;
    StepClock clock_;
};

// The send queue's link: every reply is one of the input's lines.
class ReplayQueueLink final : public SendQueueLink {
public:
    explicit ReplayQueueLink(const QByteArrayList& lines) : lines_(lines.begin(), lines.end()) {}
    bool sendFrame(const QByteArray&) override { return true; }
    // A line is handed out once and then gone, unlike in ReplayChannel, where every send brings
    // the lines back. After the last one the queue gets nullopt, as from a controller that stays
    // silent.
    std::optional<QByteArray> takeReply() override {
        if (lines_.empty())
            return std::nullopt;
        QByteArray line = lines_.front();
        lines_.pop_front();
        return line;
    }
    int replyAllowanceMs() const override { return 0; }
    bool offlineMode() const override { return false; }

private:
    std::deque<QByteArray> lines_;
};

// Every reader gets the same lines whatever it asked for, so return values are ignored: a refusal
// is a normal outcome here. Variables such as value, values and on serve several reads and may
// enter a call with an earlier result, while the text list is emptied before it is reused.
void readEverything(ControllerChannel& ch) {
    ControllerQueries q(ch);
    QString id;
    q.readDeviceId(id);
    q.readDeviceVersion();
    std::array<bool, 4> valid{};
    q.readCtrlConfig(valid);
    q.readRbp0();
    CardList cards;
    int kind = 0;
    q.readCardListV5(cards, kind);
    q.readCardListV3(cards);
    CardRanges ranges;
    q.readCardListV1(ranges);
    q.readDecoderCards(cards, kind);
    DecoderHWInfo hw;
    q.readCardVersions(hw);
    CardAddress address;
    q.readRdc2(address);
    CardDetails details;
    q.readRdc3(details);
    QStringList lines;
    q.readHardwareVersions(1, 2, lines);
    int value = 0;
    q.readDDR3Status(1, 2, value);
    lines.clear();
    q.readCtrlNetwork(lines, false);
    q.readLoopOutBaud(value);
    QByteArray states;
    q.readInputStatus1(states);

    InputParamCommands p(ch);
    ParamValues values;
    p.readVGAParams(1, values);
    p.readRev1(1, values);
    quint32 colour = 0;
    p.readVGAColor(1, colour);
    p.readRev2(1, colour);
    p.readRev4(1, values);
    VideoParams video;
    p.readVideoParams(1, video);
    p.readMonitorVideoParams(1, 2, values);
    p.readMVideoParams(1, 2, values);
    p.readMVideoParams6(1, values);
    MonitorVideo3Params monitor;
    p.readMonitorVideo3Params(1, 2, monitor);
    bool on = false;
    p.readVGAAuto(1, on);
    Rect rect;
    std::array<quint8, 8> bytes{};
    p.readHrgr(1, on, rect, bytes);

    QByteArray record;
    InputCardBlocks(ch).readInputCardParams(1, record);

    LogoCommands logos(ch);
    logos.readLogoEnable(on);
    logos.readChannelLogo(1, 0, on);
    lines.clear();
    logos.readBaseMaps(lines);
    lines.clear();
    logos.readBaseMapList(lines);

    WallAppearanceCommands appearance(ch);
    TColor tcolour = 0;
    appearance.readBackgroundColor(0, tcolour);
    appearance.readRotation(value);
    OutputMap map;
    appearance.readOutputMap(map);
    int a = 0, b = 0, c = 0;
    appearance.readRotc(1, a, b, c);

    PreviewCardCommands preview(ch);
    PreviewRecord previewRecord{};
    previewRecord[0] = 3;
    int extra = 0;
    preview.readPreviewConfig(previewRecord, extra);
    std::array<int, 5> encoder{};
    preview.readEncoderInput(1, encoder);

    SceneCommands scenes(ch);
    lines.clear();
    scenes.readSceneFromDevice(1, 2, lines);
    lines.clear();
    scenes.readSceneFromDevice2(1, 2, lines);
    lines.clear();
    scenes.readSceneList(1, lines);
    scenes.saveSceneWait(1, 2);

    CodecPassThrough(ch).getDecoderCardIP(1, 0);
}

// The wall layout a read combination and LED screen list set up, as the connection does.
void layOutWalls(ControllerChannel& ch) {
    WallLayoutCommands commands(ch);
    Combination c;
    // Row and column counts of zero or less stop here and never reach setupWall. The sub-counts
    // and timing values are passed on as they were read, so the layout code has to cope with
    // whatever they hold.
    if (commands.readCombination(1, c) > 0 && c.scrLine > 0 && c.scrColumn > 0) {
        WallModel model;
        WallSetup setup;
        setup.rowCount = c.scrLine;
        setup.colCount = c.scrColumn;
        setup.subRowCount = c.scrSubLine;
        setup.subColCount = c.scrSubColumn;
        setup.combWidth = c.timing.deLength;
        setup.combHeight = c.timing.deHeight;
        setup.combSpcW = c.timing.edgeX;
        setup.combSpcH = c.timing.edgeY;
        setupWall(model, setup);
        updateLayout(model);
    }
    YxCombination yx;
    if (commands.readYxCombination(1, yx) > 0) {
        commands.hasYxCombination(1);
        QStringList lines;
        // Success is 0 for this call, whereas the two combination reads above report it with a
        // value greater than 0.
        if (commands.readYxScreens(1, lines) == 0) {
            WallModel model;
            setupLEDWall(model, yx.v1, yx.v2);
            // The last line of the list is not parsed: three lines give screens from the first
            // two, and a list of one line or none adds no screen.
            for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
                const std::optional<LedScreenValues> v = ledScreenFromLine(lines[n]);
                if (!v)
                    continue;
                LEDScreen* led = model.addLEDScreen();
                led->number = v->number;
                led->ownerValue1 = v->ownerValue1;
                led->ownerValue2 = v->ownerValue2;
                led->width = v->width;
                led->height = v->height;
                led->x = v->x;
                led->y = v->y;
            }
            // The sort runs once, after every screen has its number, position and size.
            sortLEDScreens(model);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The bytes as stream reads: chunks end at every byte 0x01, each 50 ms after the last.
    FrameAssembler assembler;
    qint64 now = 0;
    QByteArrayList frames;
    // The separator itself is dropped, but an empty chunk still counts as a read and takes its 50
    // ms: "ab", 0x01, 0x01, "c" is fed as "ab" at 50, nothing at 100 and "c" at 150.
    for (const QByteArray& chunk : input.split('\x01')) {
        now += 50;
        frames += assembler.feed(chunk, now);
    }

    // The lines a reader sees: each input line, framed text taken out of its brackets.
    QByteArrayList lines;
    for (const QByteArray& raw : input.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // A line with a bracket but no valid framed text becomes an empty line instead of being
        // skipped, so the readers also meet empty answers.
        lines.append(line.contains('<') ? controllerLineText(line).value_or(QByteArray()) : line);
        // The cap bounds the work per input, since each send replays the whole list. Blank lines
        // were skipped before and do not count towards the 64.
        if (lines.size() >= 64)
            break;
    }
    for (const QByteArray& frame : frames) {
        const ReplyFields f(controllerLineText(frame).value_or(frame));
        // The loop asks for one field more than there are, so a read past the end is tried too:
        // three fields are asked for as 1 to 4, and a reply without fields still gets one request.
        for (int n = 1; n <= f.count() + 1; ++n)
            f.number(n);
        getReplyKey(frame, true);
    }

    // Both functions use this one channel; its lines stay unchanged, and its clock runs on from
    // one to the other.
    ReplayChannel channel(lines);
    readEverything(channel);
    layOutWalls(channel);

    ReplayQueueLink link(lines);
    StepClock clock;
    // The queue is declared after the link and the clock it is given, so it is destroyed before
    // them.
    SendQueue queue(link, clock);
    queue.enqueue("<open,1,5,0,0,0,1920,1080>", 2000);
    queue.enqueue("<rcis>", 2000);
    queue.enqueue("<RIS2,0>", 2000);
    // The queue sees ticks at 0, 700, 1400 and at most 4900 ms after the start. The limit of eight
    // ends the loop even if the replies keep the queue busy, and frames left over then are not an
    // error.
    for (int i = 0; i < 8 && queue.isBusy(); ++i) {
        queue.tick();
        clock.advance(700);
    }
    return 0;
}
