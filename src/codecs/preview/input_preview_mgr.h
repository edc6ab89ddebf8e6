#pragma once
// One preview mosaic stream cut into input tiles. The stream's pictures hold up to 16 input
// pictures in a 4 x 4 grid; which input each grid cell shows comes from an explicit channel
// list or from the in-band layout packet. Inputs that carry several pictures (split inputs)
// get sub-tiles cut from their whole-input tile on demand. Silence longer than the limit
// makes the stream reconnect; a lost connection drops every tile.

#include "codecs/preview/preview_decoder.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace vx::codecs {

struct InputPreviewItem {
    int input = 0;     // 1-based
    int subIndex = 0;  // 0: the whole input; else the 1-based part
    QImage bitmap;
    qint64 tick = 0;
    int frameNo = -1;
    InputPreviewItem* parent = nullptr;  // a sub-tile's whole-input tile
    int split = 0;
};

// The cells of a mosaic picture.
struct MosaicCell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Grid cell i of a width x height picture without its 2-pixel margin (height counted up to
// 1080); an empty cell when the picture is too small to tile.
MosaicCell mosaicCell(int width, int height, int index);
// Where sub-tile `subIndex` of a `split` input lies in a width x height whole-input tile.
MosaicCell subTileRect(int width, int height, int split, int subIndex);

// The address a stream is opened on: files and URLs as given, a bare host on its preview
// card's RTSP path.
QString previewStreamUrl(const QString& url);

class InputPreviewMgr : public QObject {
    Q_OBJECT
public:
    static constexpr int kLayoutPacketSize = 39;
    static constexpr int kLayoutSize = 34;
    static constexpr int kMaxTiles = 16;
    static constexpr int kSilenceUnitMs = 5000;

    using DecoderFactory = std::function<std::unique_ptr<PreviewDecoder>()>;
    using Clock = std::function<qint64()>;

    // Without a factory the stream is decoded with FFmpeg.
    explicit InputPreviewMgr(DecoderFactory factory = {}, QObject* parent = nullptr);
    ~InputPreviewMgr() override;

    QString url() const { return url_; }
    void setUrl(const QString& url);
    QList<int> channels() const { return channels_; }
    void setChannels(const QList<int>& channels) { channels_ = channels; }
    bool active() const { return active_; }
    void setActive(bool active);

    int frameDelay = 0;       // handed to the decoder at start (ms)
    int reconnectFactor = 1;  // silence limit in units of 5 s

    void setClock(Clock clock) { clock_ = std::move(clock); }
    PreviewDecoder& decoder() const { return *decoder_; }
    QTimer& reconnectTimer() { return timer_; }

    bool hasLayout() const { return hasLayout_; }
    bool oneShot() const { return oneShot_; }
    QByteArray layout() const { return layout_; }
    const std::vector<std::unique_ptr<InputPreviewItem>>& tiles() const { return tiles_; }

    // The tile of an input (sub index 0) or a part of a split input (created on demand);
    // nullptr when there is none.
    InputPreviewItem* findTile(int input, int subIndex, int split);

    // The decoder's events (public so that tests can feed them).
    void onInfoPacket(const QByteArray& data);
    void onPacket(const QByteArray& data);
    void onFrame(const QImage& picture, int frameNo);
    void onDisconnected();
    // The silence watch (every second while running).
    void checkSilence();

Q_SIGNALS:
    // The tiles one picture updated (owned by the manager).
    void preview(const QList<vx::codecs::InputPreviewItem*>& tiles);
    void connected();
    void disconnected();
    void log(const QString& text);

private:
    void start();
    void stop();
    qint64 now() const { return clock_(); }
    void refreshSubTile(InputPreviewItem& tile);
    void eraseTile(InputPreviewItem* tile);

    std::unique_ptr<PreviewDecoder> decoder_;
    QString url_;
    bool active_ = false;
    QList<int> channels_;
    bool hasLayout_ = false;
    bool oneShot_ = true;
    QByteArray layout_;
    qint64 lastActivity_ = 0;
    QTimer timer_;
    Clock clock_;
    std::vector<std::unique_ptr<InputPreviewItem>> tiles_;
};

}  // namespace vx::codecs
