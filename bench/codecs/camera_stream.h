// What the local video and preview benchmarks share: a camera stream file made once with the
// stream maker (a mosaic of 16 numbered inputs) and the ffmpeg program decoding such a file
// on one thread as their floor.
#pragma once

#include "preview_server/mosaic_stream.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace vx::bench {

// The H.264 file `name` of `frames` pictures of width x height at `fps`, made on the first
// call in a folder that lasts as long as the program; empty when it could not be made (no
// ffmpeg program). Later calls return the first file whatever they ask.
inline QString cameraStreamFile(const QString& name, int width, int height, int frames,
                                int fps) {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        vx::tools::MosaicSpec spec;
        spec.width = width;
        spec.height = height;
        spec.frames = frames;
        spec.fps = fps;
        for (int i = 1; i <= 16; ++i)
            spec.inputs << i;
        const QString p = dir.filePath(name);
        if (vx::tools::makeMosaicFile(p, spec))
            path = p;
    }
    return path;
}

// The ffmpeg program started decoding `file` to nothing on one thread; at the file's own
// rate ("-re") when `ownRate`.
inline std::unique_ptr<QProcess> startFfmpegDecode(const QString& file, bool ownRate) {
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-threads"), QStringLiteral("1")};
    if (ownRate)
        args << QStringLiteral("-re");
    args << QStringLiteral("-i") << file << QStringLiteral("-f") << QStringLiteral("null")
         << QStringLiteral("-");
    auto p = std::make_unique<QProcess>();
    p->start(vx::tools::ffmpegProgram(), args);
    return p;
}

// Waits for a decode started above; false when it failed or took over a minute.
inline bool ffmpegDecodeSucceeded(QProcess& p) {
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

}  // namespace vx::bench
