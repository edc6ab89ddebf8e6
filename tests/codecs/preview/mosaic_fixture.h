#pragma once
// Mosaic stream files made once per test run with the ffmpeg program (skipped when it is not
// installed), and a bounded wait that keeps the event loop running.

#include "preview_server/mosaic_stream.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <map>

namespace vx::codecs::test {

// The stream file for a spec, made on first use; empty (with a skip reason) when ffmpeg is
// missing.
inline QString mosaicFile(const QString& name, const vx::tools::MosaicSpec& spec,
                          QString* why = nullptr) {
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const QString path = dir.filePath(name + QStringLiteral(".h264"));
    QString error;
    if (!vx::tools::makeMosaicFile(path, spec, &error)) {
        if (why)
            *why = error;
        return {};
    }
    made[name] = path;
    return path;
}

inline vx::tools::MosaicSpec sixteenInputs(int width = 640, int height = 360, int frames = 25) {
    vx::tools::MosaicSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    for (int i = 1; i <= 16; ++i)
        spec.inputs.append(i);
    return spec;
}

// Runs the event loop until `done` holds or `ms` pass; the outcome of `done`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// Whether the picture's middle matches the colour within the tolerance of lossy coding.
inline bool middleIs(const QImage& img, const QColor& c, int tolerance = 40) {
    if (img.isNull())
        return false;
    const QColor m = img.pixelColor(img.width() / 4, img.height() / 4);
    return std::abs(m.red() - c.red()) <= tolerance &&
           std::abs(m.green() - c.green()) <= tolerance &&
           std::abs(m.blue() - c.blue()) <= tolerance;
}

}  // namespace vx::codecs::test
