#include "foundation/device/frame_walls.h"

#include "foundation/device/window_commands.h"

#include <QByteArray>
#include <QList>

namespace vx {

namespace {

// The words of one wall besides the window commands, with the number of fields after the word
// without the device group. Letter case does not count (the console reads scenes with the
// words in capitals).
struct WallWord {
    const char* word;
    int fields;
};
constexpr WallWord kOneWallWords[] = {
    // Scenes: recall (and the OEM word), save, delete, rename, read.
    {"call", 1}, {"dycj", 1}, {"save", 1}, {"sdel", 1}, {"sren", 2}, {"cal2", 1}, {"dycj2", 1},
    {"rlst", 0},
    // Test patterns on the wall's screens.
    {"tcol", 3}, {"tgrd", 2}, {"tmod", 1},
};
constexpr const char* kBracketWords[] = {"prsw", "ensw"};

QList<QByteArray> fieldsOf(QByteArrayView frame) {
    QByteArrayView text = frame.trimmed();
    if (text.startsWith('<'))
        text = text.sliced(1);
    if (text.endsWith('>'))
        text.chop(1);
    return text.trimmed().toByteArray().split(',');
}

}  // namespace

FrameWall controllerFrameWall(QByteArrayView frame) {
    if (const std::optional<WindowFrameInfo> window = windowFrameInfo(frame))
        return {FrameReach::Wall, window->group};
    const QList<QByteArray> fields = fieldsOf(frame);
    const QByteArray& word = fields.front();
    for (const char* bracket : kBracketWords) {
        if (fields.size() == 1 && word.compare(bracket, Qt::CaseInsensitive) == 0)
            return {FrameReach::Brackets, 0};
    }
    for (const WallWord& w : kOneWallWords) {
        if (word.compare(w.word, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype after = fields.size() - 1;
        if (after == w.fields)
            return {FrameReach::Wall, 0};
        if (after == w.fields + 1) {
            bool ok = false;
            const int group = fields.back().trimmed().toInt(&ok);
            if (ok && group >= 0)
                return {FrameReach::Wall, group};
        }
        break;  // a known word in a shape the console does not know
    }
    return {FrameReach::Controller, 0};
}

}  // namespace vx
