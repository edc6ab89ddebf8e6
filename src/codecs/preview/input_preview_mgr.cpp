/*
 * Turns decoder events into tiles kept per input and part. Every packet renews the silence clock,
 * a layout packet also says what the grid cells show, and a picture is then cut into tiles that
 * are announced together. Whole-input tiles are filled as pictures arrive, while parts of split
 * inputs are cut when findTile asks for them and follow their parent by frame number. Pointers
 * handed out die with a lost connection, and a part's also when that part is asked for under
 * another split.
 */
#include "codecs/preview/input_preview_mgr.h"

#include "foundation/delphi/rounding.h"
#include "foundation/device/monotonic_clock.h"

#include <QDateTime>
#include <cmath>

namespace vx::codecs {

// For 1920 x 1088 and index 5, c = 480 and r = 270, so the cell lies at 482, 272 and measures 476
// x 266.
MosaicCell mosaicCell(int width, int height, int index) {
    const int c = width / 4;
    const int r = std::min(height, 1080) / 4;
    MosaicCell cell;
    cell.x = c * (index % 4) + 2;
    cell.y = (index / 4) * r + 2;
    // A picture too small for a 2-pixel margin gives an empty cell, never a negative one.
    cell.width = std::max(0, c - 4);
    cell.height = std::max(0, r - 4);
    return cell;
}

// Parts run left to right, then down; split 2 stacks two halves, and a split not handled here
// gives the whole tile. For 476 x 266, split 9, part 2: k = 3 and col = 1, so x = round(158.67) +
// 1 = 160 and the width is 158 - 2 = 156.
MosaicCell subTileRect(int w, int h, int split, int subIndex) {
    MosaicCell cell;
    if (split == 2) {
        cell.width = w;
        cell.height = h / 2;
        cell.y = (h / 2) * ((subIndex - 1) % 2);
    } else if (split == 4 || split == 9 || split == 16 || split == 25) {
        const int k = int(delphiRound(std::sqrt(double(split))));
        const int col = (subIndex - 1) % k;
        const int row = (subIndex - 1) / k;
        cell.width = std::max(0, w / k - 2);
        cell.height = std::max(0, h / k - 2);
        cell.x = int(delphiRound(double(w) / k * col)) + 1;
        cell.y = int(delphiRound(double(h) / k * row)) + 1;
    } else {
        cell.width = w;
        cell.height = h;
    }
    return cell;
}

QString previewStreamUrl(const QString& url) {
    if (url.endsWith(QLatin1String(".h264"), Qt::CaseInsensitive) ||
        url.contains(QLatin1String("://")))
        return url;
    return QStringLiteral("rtsp://%1:554/stream.h264").arg(url);
}

InputPreviewMgr::InputPreviewMgr(DecoderFactory factory, QObject* parent)
    : QObject(parent), clock_([] { return steadyClock().nowMs(); }) {
    decoder_ = factory ? factory() : std::make_unique<FfmpegPreviewDecoder>();
    decoder_->decodeFlag = true;
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &InputPreviewMgr::checkSilence);
    PreviewDecoder* d = decoder_.get();
    connect(d, &PreviewDecoder::infoPacket, this, &InputPreviewMgr::onInfoPacket);
    connect(d, &PreviewDecoder::packet, this, &InputPreviewMgr::onPacket);
    connect(d, &PreviewDecoder::frame, this, &InputPreviewMgr::onFrame);
    connect(d, &PreviewDecoder::streamConnected, this, &InputPreviewMgr::connected);
    connect(d, &PreviewDecoder::streamDisconnected, this, &InputPreviewMgr::onDisconnected);
    connect(d, &PreviewDecoder::log, this, &InputPreviewMgr::log);
}

InputPreviewMgr::~InputPreviewMgr() {
    timer_.stop();
    // Cut off first, so that nothing close() emits reaches a manager being destroyed.
    decoder_->disconnect(this);
    decoder_->close();
}

void InputPreviewMgr::setUrl(const QString& url) {
    if (url == url_)
        return;
    url_ = url;
    if (active_) {
        stop();
        start();
    }
}

void InputPreviewMgr::setActive(bool active) {
    active_ = active;
    if (active)
        start();
    else
        stop();
}

void InputPreviewMgr::start() {
    hasLayout_ = false;
    oneShot_ = true;
    // Grants the new stream a full silence limit before its first packet is due.
    lastActivity_ = now();
    timer_.start();
    decoder_->setFrameDelay(frameDelay);
    decoder_->open(previewStreamUrl(url_));
}

void InputPreviewMgr::stop() {
    timer_.stop();
    decoder_->close();
}

void InputPreviewMgr::onInfoPacket(const QByteArray& data) {
    lastActivity_ = now();
    if (data.size() != kLayoutPacketSize)
        return;
    // The stored layout starts at this byte, so 5 + 34 uses up the 39: the one-shot flag, the cell
    // count, then 16 pairs of input and part.
    oneShot_ = quint8(data.at(5)) == 1;
    hasLayout_ = true;
    layout_ = data.mid(5, kLayoutSize);
}

void InputPreviewMgr::onPacket(const QByteArray&) {
    lastActivity_ = now();
}

void InputPreviewMgr::onDisconnected() {
    tiles_.clear();
    hasLayout_ = false;
    Q_EMIT disconnected();
}

void InputPreviewMgr::checkSilence() {
    if (!active_)
        return;
    if (now() - lastActivity_ > qint64(reconnectFactor) * kSilenceUnitMs) {
        decoder_->reconnect();
        // Starts the limit afresh; otherwise the watch would reconnect on every tick until a
        // packet came.
        lastActivity_ = now();
    }
}

void InputPreviewMgr::onFrame(const QImage& picture, int frameNo) {
    if (!hasLayout_ && channels_.isEmpty())
        return;
    // A channel list wins over the layout. With at most 16 cells the last pair ends at index 3 + 2
    // * 15 = 33, the final byte of the layout.
    const int n = channels_.isEmpty() ? quint8(layout_.at(1)) : int(channels_.size());
    if (n > kMaxTiles)
        return;
    QList<InputPreviewItem*> touched;
    const qint64 tick = now();
    for (int i = 0; i < n; ++i) {
        int input = 0;
        int sub = 0;
        if (!channels_.isEmpty()) {
            input = channels_.at(i);
        } else {
            input = quint8(layout_.at(2 + 2 * i));
            sub = quint8(layout_.at(3 + 2 * i));
        }
        // A skipped cell still takes up its place: with channels 3, 0, 7, input 7 is cut from cell
        // 2.
        if (input <= 0)
            continue;
        const MosaicCell cell = mosaicCell(picture.width(), picture.height(), i);
        // With split 0 a part is not cut from a parent: one named by the layout gets a tile of its
        // own, replacing one cut on demand. An input listed twice shares one tile, and its later
        // cell wins.
        InputPreviewItem* tile = findTile(input, sub, 0);
        if (!tile) {
            tiles_.push_back(std::make_unique<InputPreviewItem>());
            tile = tiles_.back().get();
        }
        tile->input = input;
        tile->subIndex = sub;
        tile->tick = tick;
        tile->frameNo = frameNo;
        tile->bitmap = cell.width > 0 && cell.height > 0
                           ? picture.copy(cell.x, cell.y, cell.width, cell.height)
                           : QImage();
        touched.append(tile);
    }
    if (!touched.isEmpty())
        Q_EMIT preview(touched);
    // A one-shot layout serves a single picture; without a channel list the next one waits for a
    // new layout packet.
    if (oneShot_)
        hasLayout_ = false;
}

void InputPreviewMgr::eraseTile(InputPreviewItem* tile) {
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
        if (it->get() == tile) {
            tiles_.erase(it);
            return;
        }
    }
}

InputPreviewItem* InputPreviewMgr::findTile(int input, int subIndex, int split) {
    for (int i = int(tiles_.size()) - 1; i >= 0; --i) {
        InputPreviewItem* tile = tiles_[size_t(i)].get();
        if (tile->input != input || tile->subIndex != subIndex)
            continue;
        if (subIndex == 0 || tile->split == split) {
            if (tile->parent) {
                if (split < subIndex)
                    return nullptr;
                // Another part may have been asked for under a different split since, and
                // refreshSubTile cuts by the parent's split.
                tile->parent->split = split;
                refreshSubTile(*tile);
            }
            return tile;
        }
        // Only parts get here, so a whole tile that parts point to is not erased on its own.
        eraseTile(tile);
    }
    if (subIndex <= 0 || split < subIndex)
        return nullptr;
    // The pointer stays good through the push_back below, because the vector holds owners, not the
    // items themselves.
    InputPreviewItem* whole = findTile(input, 0, split);
    if (!whole)
        return nullptr;
    whole->split = split;
    auto sub = std::make_unique<InputPreviewItem>();
    sub->input = input;
    sub->subIndex = subIndex;
    sub->split = split;
    sub->parent = whole;
    sub->tick = now();
    refreshSubTile(*sub);
    tiles_.push_back(std::move(sub));
    return tiles_.back().get();
}

void InputPreviewMgr::refreshSubTile(InputPreviewItem& tile) {
    const InputPreviewItem& parent = *tile.parent;
    // Equal frame numbers mean the cut is current, so repeated lookups copy nothing.
    if (parent.frameNo == tile.frameNo)
        return;
    tile.frameNo = parent.frameNo;
    const MosaicCell r =
        subTileRect(parent.bitmap.width(), parent.bitmap.height(), parent.split, tile.subIndex);
    tile.bitmap =
        r.width > 0 && r.height > 0 ? parent.bitmap.copy(r.x, r.y, r.width, r.height) : QImage();
}

}  // namespace vx::codecs
