/*
 * Packs a buffer into one zlib stream in a single call and unpacks such a stream in 4096-byte
 * steps. Neither function keeps state between calls. A failure comes back as nullopt, so an empty
 * array means empty content and not an error.
 */
#include "foundation/util/zlib_stream.h"

#include <zlib.h>
#include <limits>

namespace vx {

std::optional<QByteArray> zlibCompress(QByteArrayView source, int level) {
    // Half the range leaves room for what compressBound adds, so its sum cannot wrap.
    if (quint64(source.size()) > std::numeric_limits<uLong>::max() / 2)
        return std::nullopt;
    // The worst-case size lets one compress2 call hold the whole stream; the call then overwrites
    // size with the length really used.
    uLongf size = compressBound(static_cast<uLong>(source.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(source.data()),
                             static_cast<uLong>(source.size()), level);
    if (rc != Z_OK)
        return std::nullopt;
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

std::optional<QByteArray> zlibInflate(QByteArrayView stream, qint64 maxSize) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zs.avail_in = static_cast<uInt>(stream.size());
    QByteArray out;
    char chunk[4096];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(sizeof chunk - zs.avail_out);
        // Checked before appending, so out never grows past maxSize; content of exactly maxSize
        // bytes still passes.
        if (out.size() + produced > maxSize) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        // Z_BUF_ERROR with fresh output space: the input ended before the stream's end.
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

}  // namespace vx
