/*
 * Turns one comma-separated window line into a checked window, or refuses it whole when a required
 * field does not hold. The parser tests the field count before reading, because the helpers index
 * the list unchecked. A bad sub-channel refuses the line, while a bad or incomplete crop only
 * leaves the window uncropped.
 */
#include "foundation/device/window_lines.h"

#include <QStringList>

namespace vx {
namespace {

// Field positions of a window line (0 is the word).
enum Field : int {
    kId = 1,
    kChannel,
    kLeft,
    kTop,
    kRight,
    kBottom,
    kSubChannel,
    kCropLeft,
    kCropTop,
    kCropRight,
    kCropBottom
};

// Blanks around the digits are allowed; an empty field or a value outside the int range gives
// nullopt.
std::optional<int> number(const QStringList& fields, int at) {
    bool ok = false;
    const int v = fields[at].trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<Rect> rectAt(const QStringList& fields, int at) {
    const auto l = number(fields, at);
    const auto t = number(fields, at + 1);
    const auto r = number(fields, at + 2);
    const auto b = number(fields, at + 3);
    // Coordinates far beyond any wall are no window (and would overflow its sizes).
    constexpr int kMaxCoordinate = 1 << 20;
    // With edges within 1048576 of zero, a width or height is at most 2097152, which an int holds.
    for (const auto& v : {l, t, r, b}) {
        if (!v || *v < -kMaxCoordinate || *v > kMaxCoordinate)
            return std::nullopt;
    }
    return Rect(*l, *t, *r, *b);
}

bool isByte(int v) {
    return v >= 0 && v <= 255;
}

}  // namespace

std::optional<ReadBackWindow> parseWindowLine(const QString& line) {
    const QStringList f = line.split(u',');
    if (f.size() <= kBottom)
        return std::nullopt;
    ReadBackWindow w;
    const auto id = number(f, kId);
    const auto channel = number(f, kChannel);
    const auto rect = rectAt(f, kLeft);
    if (!id || !channel || !rect || *id < 1 || !isByte(*channel) || rect->isEmpty())
        return std::nullopt;
    w.wndId = *id;
    w.channel = *channel;
    w.rect = *rect;
    if (f.size() > kSubChannel) {
        const auto sub = number(f, kSubChannel);
        if (!sub || !isByte(*sub))
            return std::nullopt;
        w.subChannel = *sub;
    }
    // A crop needs all 12 fields; with 9 to 11 the extra ones are ignored.
    if (f.size() > kCropBottom) {
        if (const auto crop = rectAt(f, kCropLeft); crop && !crop->isEmpty()) {
            w.cropped = true;
            w.crop = *crop;
        }
    }
    return w;
}

}  // namespace vx
