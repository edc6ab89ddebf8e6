#pragma once
// The console's own camera player: pulls a camera stream (RTSP or another URL the preview
// decoder opens) on the decoder's thread and shows every decoded picture in a video pane.
// A start that cannot reach the stream (the first attempt ends before any packet) is a failed
// start: the player stops, says why, and tries no more. A stream that played and broke off
// is lost: told once (lost()) and marked on its pane while the decoder takes it up again; its
// next picture clears the mark (resumed()).

#include "codecs/preview/preview_decoder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace vx::codecs {

class VideoPane;

class StreamPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Starting, Playing, Lost, Failed };

    // `pane` may be null: the pictures are then only signalled.
    explicit StreamPlayer(VideoPane* pane, QObject* parent = nullptr);
    StreamPlayer(VideoPane* pane, const FfmpegPreviewDecoder::Options& options,
                 QObject* parent = nullptr);
    ~StreamPlayer() override;

    void start(const QString& url);
    void stop();

    State state() const { return state_; }
    bool isActive() const {
        return state_ == State::Starting || state_ == State::Playing || state_ == State::Lost;
    }
    QString url() const { return url_; }
    QString lastError() const { return lastError_; }
    VideoPane* pane() const { return pane_; }
    const QImage& lastPicture() const { return last_; }

    // Writes the last picture: mode 0 BMP, 1 JPEG; false for other modes, before the first
    // picture, or when the file cannot be written.
    bool capture(const QString& fileName, int mode) const;
    // No picture for this long while playing: the stream stalled, its last picture is old.
    static constexpr qint64 kStalledMs = 5000;
    // Whether the last picture shows the camera now: playing, with a picture within
    // kStalledMs (a stream that broke off or stalled keeps an old one).
    bool pictureLive() const;

Q_SIGNALS:
    void started();
    void failed(const QString& reason);
    // The stream broke off while playing (once until it plays again), and plays again.
    void lost(const QString& reason);
    void resumed();
    void picture(const QImage& picture);

private:
    void onFrame(const QImage& picture);
    void onDisconnected();

    QPointer<VideoPane> pane_;
    std::unique_ptr<FfmpegPreviewDecoder> decoder_;
    State state_ = State::Idle;
    QString url_;
    QString lastError_;
    QImage last_;
    QElapsedTimer lastPictureAt_;  // since the last picture
};

// Writes a picture as BMP (mode 0) or JPEG (mode 1); false for other modes or a failed write.
bool savePicture(const QImage& picture, const QString& fileName, int mode);

}  // namespace vx::codecs
