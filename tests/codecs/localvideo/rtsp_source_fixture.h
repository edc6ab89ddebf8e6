#pragma once
// A camera stream for the local video tests: a small H.264 file served over RTSP on loopback
// by the preview tools' rtsp-serve (skipped when ffmpeg or GStreamer's RTSP server is missing).

#include "codecs/preview/mosaic_fixture.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>

namespace vx::codecs::test {

class RtspCamera {
public:
    // Starts the server; an empty url() with the reason in `why` when it cannot.
    bool start(QString* why) { return serve(QStringLiteral("0"), why); }
    // Ends the server: the stream breaks off.
    void stop() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000))
                server_.kill();
            server_.waitForFinished(3000);
        }
    }
    // Serves the same stream again at the same address.
    bool restart(QString* why) {
        stop();
        const QString before = url_;
        const QString port = authority().section(u':', 1);
        return serve(port, why) && url_ == before;
    }

private:
    bool serve(const QString& port, QString* why) {
        vx::tools::MosaicSpec spec = sixteenInputs(320, 180, 25);
        spec.inputs = {1, 2, 3, 4};
        const QString file = mosaicFile(QStringLiteral("localvideo"), spec, why);
        if (file.isEmpty())
            return false;
        QString dir = qEnvironmentVariable("VX_TOOLS_DIR");
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
        const QString program = dir + QStringLiteral("/rtsp-serve");
        if (!QFileInfo(program).isExecutable()) {
            *why = QStringLiteral("rtsp-serve is not built");
            return false;
        }
        server_.start(program, {file, QStringLiteral("--port"), port});
        QByteArray out;
        waitUntil(
            [&] {
                out += server_.readAllStandardOutput();
                return out.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            10000);
        const qsizetype at = out.indexOf("url=");
        if (at < 0) {
            *why = QStringLiteral("the RTSP server did not start: ") +
                   QString::fromLocal8Bit(server_.readAllStandardError());
            return false;
        }
        url_ = QString::fromLatin1(out.mid(at + 4).trimmed());
        return true;
    }

public:
    ~RtspCamera() { stop(); }
    QString url() const { return url_; }
    // host:port of the served stream.
    QString authority() const {
        const QString rest = url_.mid(url_.indexOf(QLatin1String("://")) + 3);
        return rest.left(rest.indexOf(QLatin1Char('/')));
    }

private:
    QProcess server_;
    QString url_;
};

}  // namespace vx::codecs::test
