#include "codecs/localvideo/stream_player.h"

#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/video_pane.h"
#include "foundation/app/file_io.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vx::codecs {
namespace {

// The address as it may be shown or logged: without the password.
QString shownUrl(const QString& url) {
    QUrl u(url);
    if (!u.isValid() || u.password().isEmpty())
        return url;
    u.setPassword(QStringLiteral("***"));
    return u.toString();
}

}  // namespace

bool savePicture(const QImage& picture, const QString& fileName, int mode) {
    if (picture.isNull() || fileName.isEmpty() || (mode != 0 && mode != 1))
        return false;
    // The snapshot goes into a folder that is there (none is made for it).
    if (!QFileInfo(fileName).absoluteDir().exists())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!(mode == 0 ? picture.save(&buffer, "BMP") : picture.save(&buffer, "JPG", 90)))
        return false;
    // Written aside and renamed: a full disk leaves no cut picture under the name.
    return writeFileAtomic(fileName, bytes);
}

StreamPlayer::StreamPlayer(VideoPane* pane, QObject* parent)
    : StreamPlayer(pane, FfmpegPreviewDecoder::Options{}, parent) {}

StreamPlayer::StreamPlayer(VideoPane* pane, const FfmpegPreviewDecoder::Options& options,
                           QObject* parent)
    : QObject(parent), pane_(pane), decoder_(std::make_unique<FfmpegPreviewDecoder>(options)) {
    decoder_->decodeFlag = true;
    connect(decoder_.get(), &PreviewDecoder::frame, this,
            [this](const QImage& img, int) { onFrame(img); });
    connect(decoder_.get(), &PreviewDecoder::streamConnected, this, [this] {
        if (state_ != State::Starting)
            return;
        state_ = State::Playing;
        Q_EMIT started();
    });
    connect(decoder_.get(), &PreviewDecoder::streamDisconnected, this,
            [this] { onDisconnected(); });
    connect(decoder_.get(), &PreviewDecoder::log, this, [this](const QString& text) {
        if (state_ != State::Starting)
            return;
        // A camera that took the connection and said nothing did not answer in time, whatever
        // the cut-off read made of it.
        if (text.startsWith(QLatin1String(kPreviewOpenTimedOut)))
            lastError_ = localVideoText("SLvNoAnswer");
        else
            lastError_ = QString(text).replace(url_, shownUrl(url_));
    });
}

StreamPlayer::~StreamPlayer() {
    // The decoder's thread ends before the pane it draws into may go.
    state_ = State::Idle;
    decoder_->close();
}

void StreamPlayer::start(const QString& url) {
    stop();
    url_ = url;
    lastError_.clear();
    last_ = QImage();
    if (url.trimmed().isEmpty()) {
        state_ = State::Failed;
        lastError_ = QStringLiteral("no stream address");
        Q_EMIT failed(lastError_);
        return;
    }
    state_ = State::Starting;
    decoder_->open(url);
}

void StreamPlayer::stop() {
    const bool wasActive = isActive();
    state_ = State::Idle;
    decoder_->close();
    if (wasActive && pane_) {
        pane_->clearPicture();
        pane_->setLost(false);
    }
}

void StreamPlayer::onFrame(const QImage& img) {
    if (!isActive())
        return;
    if (state_ == State::Starting) {
        state_ = State::Playing;
        Q_EMIT started();
    } else if (state_ == State::Lost) {
        state_ = State::Playing;
        if (pane_)
            pane_->setLost(false);
        Q_EMIT resumed();
    }
    last_ = img;
    lastPictureAt_.start();
    if (pane_)
        pane_->showPicture(img);
    Q_EMIT picture(img);
}

void StreamPlayer::onDisconnected() {
    if (state_ == State::Playing) {
        // The stream broke off: its last picture is no live picture. The decoder takes the
        // stream up again; until its next picture the pane says so.
        state_ = State::Lost;
        lastError_ = QStringLiteral("%1: the stream broke off").arg(shownUrl(url_));
        if (pane_)
            pane_->setLost(true, localVideoText("SLvPaneLost"));
        Q_EMIT lost(lastError_);
        return;
    }
    if (state_ != State::Starting)
        return;
    // The first attempt ended without a packet: the camera cannot be played.
    state_ = State::Failed;
    decoder_->close();
    if (lastError_.isEmpty())
        lastError_ = QStringLiteral("%1: no video").arg(shownUrl(url_));
    Q_EMIT failed(lastError_);
}

bool StreamPlayer::pictureLive() const {
    return state_ == State::Playing && lastPictureAt_.isValid() &&
           !lastPictureAt_.hasExpired(kStalledMs);
}

bool StreamPlayer::capture(const QString& fileName, int mode) const {
    return savePicture(last_, fileName, mode);
}

}  // namespace vx::codecs
