/*
 * Writes and reads the wall's colour, rotation, output map and output adjustment values, and sends
 * test patterns. Writes and tests build a frame and hand it to queueFrame, so their result tells
 * about the queueing and not about the controller's answer. Reads go through keywordExchange and
 * judge the reply before its values are used: by field count through replyResult, or by the text
 * after the word for the rotation. The two "has" methods run the matching read and look for a
 * positive result.
 */
#include "foundation/device/wall_appearance_commands.h"

#include "foundation/delphi/number_text.h"
#include "foundation/device/blocking_read.h"
#include "foundation/link/frame_text.h"

namespace vx {

namespace {

// The number after "word," of a lower-cased reply that begins with it.
std::optional<QString> textAfterWord(const QByteArray& reply, QByteArrayView word) {
    // The prefix is matched on a lower-cased copy but the rest is cut from the original reply, so
    // its letter case survives. The word itself must be passed in lower case.
    const QByteArray lower = reply.toLower();
    QByteArray prefix = word.toByteArray();
    prefix += ',';
    if (!lower.startsWith(prefix))
        return std::nullopt;
    return QString::fromLatin1(reply.mid(prefix.size()));
}

}  // namespace

int WallAppearanceCommands::writeBackgroundColor(int range, TColor color) {
    // System colours must be resolved before the bytes are split. Red is the lowest byte: 0xFF8040
    // goes out as 64,128,255.
    const TColor rgb = colorToRgb(color);
    return queueFrame(ch_,
                      FrameBuilder(u"SCOR")
                          .add(range)
                          .add(rgb & 0xFF)
                          .add((rgb >> 8) & 0xFF)
                          .add((rgb >> 16) & 0xFF),
                      2000);
}

int WallAppearanceCommands::readBackgroundColor(int range, TColor& color) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"RCOR").add(range).build(), "RCOR", 3000);
    const int result = replyResult(reply);
    if (result == 5) {
        const ReplyFields f(*reply);
        const TColor read = TColor(makeColorValue(f.number(3), f.number(4), f.number(5)));
        // The check also covers field 2, before the colour fields 3 to 5. The caller's colour is
        // assigned after it, so a damaged reply leaves that colour unchanged.
        if (!f.numbersWithin(2, 5, 0, 255))
            return -1;  // a damaged reply: no colour was read
        color = read;
    } else if (result > 0) {
        return -1;  // a reply of another shape: no colour was read
    }
    return result;
}

int WallAppearanceCommands::writeRotation(int value) {
    return queueFrame(ch_, FrameBuilder(u"wrot").add(value), 2000);
}

int WallAppearanceCommands::readRotation(int& value) {
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rrot").build(), "rrot", 1000);
    if (!reply || reply->isEmpty())
        return -1;
    // A bare "ERR" or "OK" has to be told apart before the prefix test, which would turn it into
    // -1 instead of -2.
    if (isBareErrOrOk(*reply))
        return -2;
    const std::optional<QString> rest = textAfterWord(*reply, "rrot");
    if (!rest)
        return -1;
    const std::optional<int> read = signedDecimal(rest->trimmed());
    if (!read)
        return -1;  // a damaged reply: no rotation was read
    value = *read;
    return 0;
}

int WallAppearanceCommands::writeOutputMap(const OutputMap& map) {
    FrameBuilder b(u"wotm");
    // Values past the first 1024 are left out. The qMin is needed because first() must not be
    // asked for more elements than the list holds.
    for (qint32 v : map.values.first(qMin<qsizetype>(map.values.size(), OutputMap::kMaxValues)))
        b.add(v);
    return queueFrame(ch_, b, 1000);
}

int WallAppearanceCommands::readOutputMap(OutputMap& map) {
    map.values.clear();
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rotm").build(), "rotm", 1000);
    const int result = replyResult(reply);
    if (result > 1) {
        const ReplyFields f(*reply);
        if (f.wordIs(u"rotm")) {
            // Fields count from 1 and the word is field 1, so the map values start at field 2.
            for (int n = 2; n <= f.count() && map.values.size() < OutputMap::kMaxValues; ++n)
                map.values.append(f.number(n, 0));
        }
        // Checked after filling: a single bad field empties the whole map, so a caller never gets
        // part of one.
        if (!f.intact() || !f.allNumbers()) {
            map.values.clear();
            return -1;  // a damaged reply is no map
        }
    }
    return result;
}

bool WallAppearanceCommands::hasOutputMap() {
    OutputMap map;
    return readOutputMap(map) > 0;
}

int WallAppearanceCommands::readRotc(int output, int& a, int& b, int& c) {
    a = b = c = 0;
    const std::optional<QByteArray> reply =
        keywordExchange(ch_, FrameBuilder(u"rotc").add(output).build(), "rotc", 1000);
    int result = replyResult(reply);
    if (result > 4) {
        const ReplyFields f(*reply);
        if (f.wordIs(u"rotc")) {
            a = f.number(3);
            b = f.number(4);
            c = f.number(5);
            if (!f.intact() || !f.allNumbers()) {
                a = b = c = 0;
                return -1;
            }
            const auto unset = [](int v) { return v == 127 || v == 255; };
            // Both 127 and 255 mark a value as unset, and the first value may also be 0: 0,127,255
            // gives -2, while 50,127,127 keeps the field count.
            if ((a == 0 || unset(a)) && unset(b) && unset(c))
                result = -2;
            // Must follow the unset test, since it turns the 127 and 255 markers into 0.
            for (int* v : {&a, &b, &c}) {
                if (*v > 100)
                    *v = 0;
            }
        }
    }
    return result;
}

bool WallAppearanceCommands::hasRotc() {
    int a = 0;
    int b = 0;
    int c = 0;
    // Output 1 stands for the whole controller here; no other output is asked.
    return readRotc(1, a, b, c) > 0;
}

int WallAppearanceCommands::testColor(int group, int v1, int v2, int v3) {
    return queueFrame(ch_, FrameBuilder(u"tcol").add(v1).add(v2).add(v3).groupSuffix(group), 2000);
}

int WallAppearanceCommands::testGrid(int group, int v1, int v2) {
    return queueFrame(ch_, FrameBuilder(u"tgrd").add(v1).add(v2).groupSuffix(group), 2000);
}

int WallAppearanceCommands::testMode(int group, int mode) {
    return queueFrame(ch_, FrameBuilder(u"tmod").add(mode).groupSuffix(group), 2000);
}

}  // namespace vx
