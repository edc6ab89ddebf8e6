#pragma once
// One zlib stream (RFC 1950) in and out, as the scrambled settings containers and the
// screen-capture messenger carry their content.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vx {

// The stream of `source` at compression level `level` (0..9); nullopt when zlib fails.
std::optional<QByteArray> zlibCompress(QByteArrayView source, int level = 9);

// The content of one complete stream (bytes after its end are ignored); nullopt for a broken
// or truncated stream, or for content larger than `maxSize` bytes.
std::optional<QByteArray> zlibInflate(QByteArrayView stream, qint64 maxSize);

}  // namespace vx
