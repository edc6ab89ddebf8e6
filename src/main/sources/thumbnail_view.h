#pragma once
// The thumbnail view of the controller inputs: every input as a picture with its name, in
// one column or two, first as a still placeholder coloured by signal type and then, while
// the input preview runs, with the input's live tile. Only thumbnails in the visible part of
// the box are refreshed. Also the rules behind it: the placeholder colours, the split count a
// tile is asked with, the repaint gate that keeps the refresh within the frame-rate limit,
// and the retry steps of an invalid preview card address.

#include "wall/signal_type.h"

#include <QImage>
#include <QScrollArea>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QLabel;

namespace vx {

class ChannelData;

// One input of the view.
struct ThumbEntry {
    const ChannelData* entry = nullptr;
    QString caption;
    SignalType type = SignalType::NoType;
    int channel = 0;
    int subChannel = 0;
    int split = 0;  // the split count its tile is asked with
};

// The placeholder's fill colour for a signal type.
QColor placeholderColour(SignalType type);
// The still picture of an input: filled with its colour, the name in lime at (3, 3).
QImage drawChannelPlaceholder(const QString& name, SignalType type, QSize size);
// The split count an entry's tile is asked with: its picture count.
int previewSplitCount(const ChannelData& entry);
// The inputs a view shows, from channel entries in tree order (types NoType and NETGround
// and entries without a node are left out).
std::vector<ThumbEntry> thumbEntriesOf(const std::vector<const ChannelData*>& entries);

class InputRoot;
class InputSrc;

// One thumbnail of the custom source group: the controller leaf and the input it names.
struct SourceThumb {
    const InputSrc* leaf = nullptr;
    const ChannelData* entry = nullptr;
};
// The custom group's thumbnails in tree order: every controller leaf whose input exists, is
// listed and has a type other than NoType and NETGround; with a filter only inputs whose
// display name contains it (any case).
std::vector<SourceThumb> sourceThumbs(
    const InputRoot& root, const std::function<const ChannelData*(int, int)>& findChannel,
    const QString& filter);

// Decides when the thumbnails repaint: frames are limited to maxFps a second (counted per
// one-second window), connection changes always pass, and nothing is asked for while a view
// is being built. Safe to call from any thread.
class PreviewRepaintGate {
public:
    using Clock = std::function<qint64()>;
    explicit PreviewRepaintGate(Clock clock);

    std::atomic<int> maxFps{10};
    std::atomic<bool> thumbBusy{false};

    void request(bool forced);
    // Whether a repaint is pending (the flag is cleared).
    bool takePending() { return pending_.exchange(false); }
    bool pending() const { return pending_.load(); }

private:
    Clock clock_;
    std::mutex mutex_;
    qint64 windowStart_ = 0;
    int frameCount_ = 0;
    std::atomic<bool> pending_{false};
};

// The preview card address check: a valid address resets the interval to 1 s; an invalid
// one doubles it and lets the timer run while fewer than 5 retries were made (2, 4, 8, 16,
// 32 s).
struct PreviewCardRetry {
    int intervalMs = 1000;
    int tag = 0;
    // The timer's state after a start with an address that is valid or not.
    bool onStart(bool validAddress);
    // The timer fired: counts one retry.
    void onFired() { ++tag; }
};

class ThumbnailView : public QScrollArea {
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget* parent = nullptr);

    // Builds one thumbnail per entry (two per row when twoColumns), reporting progress in
    // percent after each.
    void build(std::vector<ThumbEntry> entries, bool twoColumns,
               const std::function<void(int percent)>& progress = {});
    void clear();
    int count() const { return int(items_.size()); }
    bool twoColumns() const { return twoColumns_; }
    const ThumbEntry& entryAt(int i) const { return items_[size_t(i)].entry; }
    QLabel* pictureAt(int i) const { return items_[size_t(i)].picture; }

    // Copies each visible thumbnail's tile, from the last to the first. A thumbnail whose tile
    // is gone (its stream was lost), in sight or not, shows its placeholder again, so that a
    // dead feed never looks live. The number of thumbnails updated.
    int updateTiles(const std::function<QImage(const ThumbEntry&)>& tileFor);

Q_SIGNALS:
    // The mouse on a thumbnail's picture: the thumbnail's index, the button and the point on
    // the screen. A press is followed by the moves and the release of the same gesture.
    void picturePressed(int index, Qt::MouseButton button, QPoint globalPos);
    void pictureMoved(int index, QPoint globalPos);
    void pictureReleased(int index, QPoint globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        ThumbEntry entry;
        QLabel* picture = nullptr;
        QWidget* row = nullptr;  // what lies in the box: the row frame or the picture
        bool live = false;       // shows a tile (else its placeholder)
    };
    void showPlaceholder(Item& item);
    void fitPictures();

    QWidget* content_ = nullptr;
    std::vector<Item> items_;
    bool twoColumns_ = false;
};

}  // namespace vx
