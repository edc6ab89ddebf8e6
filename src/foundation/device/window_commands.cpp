/*
 * Builds and queues the frames that open, move, size, close and layer windows, and reads such
 * frames back into kind, window id and group. The three placement methods share placeWindow, which
 * picks the command word and adds the rectangles. Window commands return -1 without queueing while
 * commandsEnabled() is false; the switch pair and raw text are queued without asking it. In the
 * other direction windowFrameInfo matches a frame against a table of words and field counts.
 */
#include "foundation/device/window_commands.h"

#include "foundation/device/controller_channel.h"
#include "foundation/device/controller_frame.h"

#include <QList>

namespace vx {

namespace {

constexpr int kWindowTimeoutMs = kWindowCommandTimeoutMs;

// The array of these is indexed by the Placement value, so its rows must keep the order of that
// enum.
struct PlacementWords {
    const char16_t* word;
    const char16_t* oemWord;  // the OEM edition's word
    const char16_t* cropWord;
};

// Indexed by WindowCommands::Placement.
constexpr PlacementWords kPlacementWords[] = {
    {u"open", u"xjck", u"ope2"},
    {u"move", u"xhqh", u"mov2"},
    {u"size", u"size", u"siz2"},
};

// Each window command word, what it does and the number of fields after it without the
// group.
struct WindowWordShape {
    const char* word;
    WindowFrameKind kind;
    int fields;
};
constexpr WindowFrameKind kPlace = WindowFrameKind::Place;
// The counts must match what the builders below write: a placement has the id, two channel numbers
// and four edges, which makes 7, and a crop adds four more for 11. A new or changed window command
// needs its row here to be recognised.
constexpr WindowWordShape kWindowWordShapes[] = {
    {"open", kPlace, 7},  {"xjck", kPlace, 7},  {"move", kPlace, 7},
    {"xhqh", kPlace, 7},  {"size", kPlace, 7},  {"ope2", kPlace, 11},
    {"mov2", kPlace, 11}, {"siz2", kPlace, 11}, {"shut", WindowFrameKind::Close, 1},
    {"sall", WindowFrameKind::CloseAll, 0},     {"movz", WindowFrameKind::Layer, 2},
};

}  // namespace

// Brackets are optional and the word matches in any letter case. Nothing is returned for an
// unknown word, a wrong field count, or an id or group that is no number.
std::optional<WindowFrameInfo> windowFrameInfo(QByteArrayView frame) {
    QByteArrayView text = frame.trimmed();
    if (text.startsWith('<'))
        text = text.sliced(1);
    if (text.endsWith('>'))
        text.chop(1);
    const QList<QByteArray> fields = text.toByteArray().split(',');
    for (const WindowWordShape& shape : kWindowWordShapes) {
        if (fields.front().compare(shape.word, Qt::CaseInsensitive) != 0)
            continue;
        WindowFrameInfo info;
        info.kind = shape.kind;
        const qsizetype after = fields.size() - 1;
        // One field more than the shape is the group: "<movz,5,2,3>" has three fields after the
        // word where two are expected, so the group is 3. With "<movz,5,2>" the group keeps its
        // initial value.
        if (after == shape.fields + 1) {
            bool ok = false;
            info.group = fields.back().toInt(&ok);
            // A group written out must be positive; "<movz,5,2,0>" is refused as a whole.
            if (!ok || info.group <= 0)
                return std::nullopt;
        } else if (after != shape.fields) {
            return std::nullopt;
        }
        // "sall" names no window, and without a group there is no field 1 to read.
        if (shape.kind != WindowFrameKind::CloseAll) {
            bool ok = false;
            info.wndId = fields[1].toInt(&ok);
            if (!ok)
                return std::nullopt;
        }
        return info;
    }
    return std::nullopt;
}

std::optional<int> windowFrameGroup(QByteArrayView frame) {
    const std::optional<WindowFrameInfo> info = windowFrameInfo(frame);
    return info ? std::optional<int>(info->group) : std::nullopt;
}

int WindowCommands::placeWindow(Placement kind, int group, const WindowPlacement& w) {
    if (!ch_.commandsEnabled())
        return -1;
    const PlacementWords& words = kPlacementWords[int(kind)];
    // The crop decides first: a cropped window uses the same word in both editions, and the OEM
    // word is for windows without one.
    const char16_t* word =
        w.subValid ? words.cropWord : (ch_.isBrenholt() ? words.oemWord : words.word);
    FrameBuilder b{QStringView(word)};
    b.add(w.wndId).add(w.channel).add(w.subChannel);
    b.add(w.wndRect.left).add(w.wndRect.top).add(w.wndRect.right).add(w.wndRect.bottom);
    // The crop edges must go with the crop word, which stands for 11 fields instead of 7.
    if (w.subValid)
        b.add(w.subRect.left).add(w.subRect.top).add(w.subRect.right).add(w.subRect.bottom);
    b.groupSuffix(group);
    return queueFrame(ch_, b, kWindowTimeoutMs);
}

int WindowCommands::openWindow(int group, const WindowPlacement& window) {
    return placeWindow(Placement::Open, group, window);
}

int WindowCommands::moveWindow(int group, const WindowPlacement& window) {
    return placeWindow(Placement::Move, group, window);
}

int WindowCommands::sizeWindow(int group, const WindowPlacement& window) {
    return placeWindow(Placement::Size, group, window);
}

int WindowCommands::closeWindow(int group, int wndId) {
    if (!ch_.commandsEnabled())
        return -1;
    return queueFrame(ch_, FrameBuilder(u"shut").add(wndId).groupSuffix(group), kWindowTimeoutMs);
}

int WindowCommands::closeAllWindows(int group) {
    if (!ch_.commandsEnabled())
        return -1;
    return queueFrame(ch_, FrameBuilder(u"sall").groupSuffix(group), 3000);
}

int WindowCommands::setWindowZOrder(int group, int wndId, int layer) {
    if (!ch_.commandsEnabled())
        return -1;
    return queueFrame(ch_, FrameBuilder(u"movz").add(wndId).add(layer).groupSuffix(group),
                      kWindowTimeoutMs);
}

int WindowCommands::prepareSwitch() {
    return queueFrame(ch_, FrameBuilder(u"PRSW"), 2000);
}

int WindowCommands::executeSwitch() {
    return queueFrame(ch_, FrameBuilder(u"ENSW"), 10000);
}

int WindowCommands::queueRawCommand(int group, const QString& text) {
    const int result =
        queueFrame(ch_, FrameBuilder::fromCommandText(text).groupSuffix(group), 2000);
    // The pause follows a queued command; a refused one returns at once.
    if (result == 0)
        ch_.delay(100);
    return result;
}

}  // namespace vx
