#pragma once
// JSON from outside (codec boxes and cards, extender boxes, preview servers), read within
// bounds. Qt's JSON reader descends once per level of nesting; texts are therefore measured
// first by a plain loop (no recursion) and only texts within the size and depth bounds reach
// it.

#include <QByteArrayView>
#include <QJsonDocument>
#include <QString>
#include <QStringView>
#include <optional>

namespace vx {

inline constexpr int kMaxJsonDepth = 64;

// True when no array or object in the text opens deeper than `maxDepth` and nothing closes
// what was not opened (strings and their escapes are skipped).
bool jsonDepthWithin(QStringView text, int maxDepth = kMaxJsonDepth);
bool jsonDepthWithin(QByteArrayView utf8, int maxDepth = kMaxJsonDepth);

struct JsonBounds {
    qsizetype maxBytes = 1024 * 1024;
    int maxDepth = kMaxJsonDepth;
};

// The document, or nullopt with the reason in `why` (too large, too deep, not JSON).
std::optional<QJsonDocument> readBoundedJson(QByteArrayView utf8, const JsonBounds& bounds = {},
                                             QString* why = nullptr);

}  // namespace vx
