/*
 * Translates wall timing, screen combinations, LED screens and layer counts between structs and
 * controller frames. Writes queue their frames and return without the controller's answer.
 * Single-reply reads use keywordExchange, check field count and ranges, and fill a copy that
 * replaces the caller's struct once everything has passed. The LED screen list and the probe for
 * an irregular combination instead hold an ExclusiveSession, send directly and take lines one by
 * one until an end line, an error or a limit. ledScreenFromLine then turns one collected line into
 * numbers.
 */
#include "foundation/device/wall_layout_commands.h"

#include "foundation/delphi/number_text.h"
#include "foundation/device/blocking_read.h"

namespace vx {

namespace {

// The order is the wire order and must stay in step with readTiming, which takes the same ten
// values from fields 2 to 11. The refresh rate follows as the next field and is added by the
// callers.
void addTiming(FrameBuilder& b, const Resulation& t) {
    b.add(t.hFrontPorch).add(t.deLength).add(t.pixelreate).add(t.hActive).add(t.hPolarity);
    b.add(t.vFrontPorch).add(t.deHeight).add(t.lineRate).add(t.vActive).add(t.vPolarity);
}

// Fields 2..11 and the refresh rate text in field 12.
// What a controller can report: timing values are 16-bit counts, walls have at most 255
// screens down and across; an edge may overlap (negative) or leave a gap.
constexpr int kMaxTimingValue = 65535;
constexpr int kMaxScreenCount = 255;
constexpr int kMaxEdge = 65535;

bool timingWithinRange(const ReplyFields& f) {
    return f.numbersWithin(2, 11, 0, kMaxTimingValue);
}

// Fills the struct without judging the values, so callers run timingWithinRange first.
void readTiming(const ReplyFields& f, Resulation& t) {
    t.hFrontPorch = f.number(2);
    t.deLength = f.number(3);
    t.pixelreate = f.number(4);
    t.hActive = f.number(5);
    t.hPolarity = f.number(6);
    t.vFrontPorch = f.number(7);
    t.deHeight = f.number(8);
    t.lineRate = f.number(9);
    t.vActive = f.number(10);
    t.vPolarity = f.number(11);
    t.vsync = f.text(12);
}

// The word with the wall number, or the word alone for 0.
std::optional<QByteArray> wordWithOptionalNumber(QStringView word, int n) {
    FrameBuilder b(word);
    if (n != 0)
        b.add(n);
    return b.build();
}

}  // namespace

// "RB" is removed wherever it stands, in upper case only, and blanks at the ends are trimmed: "60
// RB" gives 60.
std::optional<int> vsyncNumber(const QString& vsync) {
    QString text = vsync;
    text.remove(QStringLiteral("RB"));
    return strToInt(text.trimmed());
}

int WallLayoutCommands::writeCombination(int group, const Combination& c) {
    const std::optional<int> vsync = vsyncNumber(c.timing.vsync);
    if (!vsync)
        return -1;
    // The values after the timing land where readCombination looks for them: refresh rate in field
    // 12, screen counts in 13 and 14, edges in 15 and 16, sub-screen counts in 17 and 18, mode in
    // 19.
    FrameBuilder b(u"scn2");
    addTiming(b, c.timing);
    b.add(*vsync).add(c.scrLine).add(c.scrColumn).add(c.timing.edgeX).add(c.timing.edgeY);
    b.add(c.scrSubLine).add(c.scrSubColumn).add(c.mode).groupSuffix(group);
    return queueFrame(ch_, b, 10000);
}

int WallLayoutCommands::readCombination(int group, Combination& c) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, wordWithOptionalNumber(u"rcn2", group), "rcn2", 1000);
    const int count = replyResult(reply);
    // The negative results for a missing or refused reply are caught here too, so the reply can be
    // dereferenced below.
    if (count < 17)
        return -1;
    const ReplyFields f(*reply);
    if (!timingWithinRange(f) || !f.numbersWithin(13, 14, 0, kMaxScreenCount) ||
        !f.numbersWithin(15, 16, -kMaxEdge, kMaxEdge) ||
        (count >= 19 && !f.numbersWithin(17, 18, 0, kMaxScreenCount)))
        return -1;  // numbers no controller reports: the reply is not used
    // Starting from the caller's values lets a reply of 17 or 18 fields keep the sub-screen counts
    // and mode already there, and any failure leaves the caller's struct as it was.
    Combination read = c;
    readTiming(f, read.timing);
    read.scrLine = f.number(13);
    read.scrColumn = f.number(14);
    read.timing.edgeX = f.number(15);
    read.timing.edgeY = f.number(16);
    if (count >= 19) {
        read.scrSubLine = f.number(17);
        read.scrSubColumn = f.number(18);
        read.mode = f.number(19);
    }
    if (!f.intact())
        return -1;
    c = read;
    // The word is not counted: a reply of 19 fields returns 18.
    return count - 1;
}

int WallLayoutCommands::writeScreenSettings(const QList<std::array<quint8, 3>>& triples) {
    // At most 255 triples, which makes up to 765 numbers in one frame.
    if (triples.isEmpty() || triples.size() > 255)
        return -1;
    FrameBuilder b(u"scn1");
    for (const auto& t : triples)
        b.add(t[0]).add(t[1]).add(t[2]);
    return queueFrame(ch_, b, 2000);
}

int WallLayoutCommands::writeYxCombination(int wall, const YxCombination& c) {
    const std::optional<int> vsync = vsyncNumber(c.timing.vsync);
    if (!vsync)
        return -1;
    FrameBuilder b(u"syx1");
    addTiming(b, c.timing);
    // The wall number comes last here, while the "syx2" frames carry it first.
    b.add(*vsync).add(c.v1).add(c.v2).add(c.v3).add(wall);
    return queueFrame(ch_, b, 5000);
}

int WallLayoutCommands::writeYxScreens(int wall, const QList<LedScreenValues>& screens) {
    // Stays -1 for an empty list; otherwise each frame's result replaces the one before, and a
    // failure does not stop the later frames.
    int result = -1;
    for (const LedScreenValues& s : screens) {
        result = queueFrame(ch_,
                            FrameBuilder(u"syx2")
                                .add(wall)
                                .add(s.number)
                                .add(s.width)
                                .add(s.height)
                                .add(s.ownerValue1)
                                .add(s.ownerValue2)
                                .add(s.x)
                                .add(s.y),
                            5000);
    }
    return result;
}

int WallLayoutCommands::readYxCombination(int wall, YxCombination& c) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, wordWithOptionalNumber(u"ryx1", wall), "ryx1", 1000);
    const int count = replyResult(reply);
    // Fields up to 15 are read below, but a reply needs 16 to be accepted; it then returns 15.
    if (count < 16)
        return -1;
    const ReplyFields f(*reply);
    if (!timingWithinRange(f) || !f.numbersWithin(13, 15, 0, kMaxTimingValue))
        return -1;
    YxCombination read = c;
    readTiming(f, read.timing);
    read.v1 = f.number(13);
    read.v2 = f.number(14);
    read.v3 = f.number(15);
    if (!f.intact())
        return -1;
    c = read;
    return count - 1;
}

int WallLayoutCommands::hasYxCombination(int wall) {
    // The wall number is sent even when it is 0, unlike in readYxCombination, which then sends the
    // word alone.
    const std::optional<QByteArray> frame = FrameBuilder(u"ryx1").add(wall).build();
    ExclusiveSession session(ch_, true, 3000);
    // The order matters: nothing is sent unless the frame could be built and the session was
    // obtained. The session lasts until the method returns, so it covers the reading as well.
    if (!frame || !session || !ch_.sendToController(*frame))
        return 0;
    int result = 0;
    readLinesWithIdleLimit(
        ch_.linkClock(), controllerLines(ch_), 1000, 3000,
        [&](const QByteArray& line) {
            if (isErrLine(line))
                return LineStep::Stop;
            if (ReplyFields(line).wordIs(u"RYX1")) {
                result = 1;
                return LineStep::Stop;
            }
            // Lines of other commands are passed over and reading goes on; if no matching line
            // comes, the result stays 0.
            return LineStep::Ignore;
        },
        ch_.isDevMode());
    return result;
}

std::optional<LedScreenValues> ledScreenFromLine(const QString& line) {
    const QStringList f = line.split(u',');
    // Nine fields are needed because index 8 is read. The closing "RYX2,OK" has two and gives
    // nothing, so all collected lines can be passed in. "RYX2,1,3,1920,1080,0,0,1920,0" gives
    // screen 3, 1920 by 1080, at x 1920 and y 0.
    if (f.size() <= 8)
        return std::nullopt;
    constexpr int kMaxCoordinate = 1 << 20;
    for (int i = 2; i <= 8; ++i) {
        if (!signedDecimal(f[i].trimmed()))
            return std::nullopt;  // a field that is no number: no screen
    }
    const auto at = [&f](int i) { return f[i].trimmed().toInt(); };
    LedScreenValues v;
    v.number = at(2);
    v.width = at(3);
    v.height = at(4);
    v.ownerValue1 = at(5);
    v.ownerValue2 = at(6);
    v.x = at(7);
    v.y = at(8);
    // These may be negative, down to -1048576; width and height below may not.
    for (int value : {v.number, v.ownerValue1, v.ownerValue2, v.x, v.y}) {
        if (value < -kMaxCoordinate || value > kMaxCoordinate)
            return std::nullopt;
    }
    if (v.width < 0 || v.width > kMaxCoordinate || v.height < 0 || v.height > kMaxCoordinate)
        return std::nullopt;
    return v;
}

int WallLayoutCommands::readYxScreens(int wall, QStringList& lines) {
    const std::optional<QByteArray> frame = FrameBuilder(u"ryx2").add(wall).build();
    ExclusiveSession session(ch_, true, 3000);
    if (!frame || !session || !ch_.sendToController(*frame))
        return -1;
    // -1 holds until an end line is seen, so a list that breaks off is told apart from a complete
    // one. The lines collected so far stay with the caller.
    int result = -1;
    readLinesWithIdleLimit(
        ch_.linkClock(), controllerLines(ch_), 1000, 3000,
        [&](const QByteArray& line) {
            if (isErrLine(line)) {
                result = -2;
                return LineStep::Stop;
            }
            if (!ReplyFields(line).wordIs(u"RYX2"))
                return LineStep::Ignore;
            // The list is not cleared at the start, so entries the caller already had count
            // towards the limit. Stopping here leaves the result at -1.
            if (lines.size() >= kMaxLines)
                return LineStep::Stop;  // more screens than any LED wall has
            // Appended before the test, so the closing line ends up in the list too.
            lines.append(QString::fromLatin1(line));
            if (line == "RYX2,OK") {
                result = 0;
                return LineStep::Stop;
            }
            return LineStep::Continue;
        },
        ch_.isDevMode());
    return result;
}

int WallLayoutCommands::writeLayerMode(int layers, int wall) {
    return queueFrame(ch_, FrameBuilder(u"wnum").add(layers).add(wall), 5000);
}

int WallLayoutCommands::readLayerMode(int wall) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rnum").add(wall).build(), "rnum", 1000);
    // Exactly three fields are accepted; the layer count is the first after the word, as in the
    // "wnum" frame.
    if (replyResult(reply) != 3)
        return -1;
    const ReplyFields f(*reply);
    if (!f.allNumbers())
        return -1;  // a damaged reply: no layer mode was read
    return f.tryNumber(2).value_or(-1);
}

}  // namespace vx
