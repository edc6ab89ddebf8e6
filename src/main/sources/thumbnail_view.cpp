/*
 * Shows a scrolling column of channel pictures with captions, and holds the helpers that choose
 * the channels and pace the repainting. build lays out a placeholder for each entry, updateTiles
 * later swaps in real images and falls back to the placeholder when one is gone, and mouse events
 * on pictures are reported by entry index. The items share one vector with the widgets of the
 * content area, so both are cleared together. PreviewRepaintGate limits how often a repaint is
 * requested, and PreviewCardRetry holds the waiting interval between starts.
 */
#include "main/sources/thumbnail_view.h"

#include "foundation/delphi/color.h"
#include "foundation/delphi/rounding.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_tree_rules.h"
#include "main/channels/signal_sets.h"
#include "main/sources/input_src_tree.h"
#include "main/sources/view_imgs_frame.h"
#include "main/wallops/window_rules.h"
#include "wall/wall_colors.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdlib>

namespace vx {

QColor placeholderColour(SignalType type) {
    return toQColor(wndTypeColor(type));
}

QImage drawChannelPlaceholder(const QString& name, SignalType type, QSize size) {
    // A zero-sized image would be null and could not be painted on, so each side is at least 1.
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(placeholderColour(type));
    QPainter p(&img);
    QFont f = p.font();
    f.setPointSize(8);
    p.setFont(f);
    p.setPen(QColor(0, 255, 0));
    // The point given is the text baseline; adding the ascent leaves about 3 pixels above the
    // letters.
    p.drawText(QPoint(3, 3 + QFontMetrics(f).ascent()), name);
    return img;
}

int previewSplitCount(const ChannelData& e) {
    return getChannelPictureCount(&e);
}

std::vector<ThumbEntry> thumbEntriesOf(const std::vector<const ChannelData*>& entries) {
    std::vector<ThumbEntry> out;
    for (const ChannelData* e : entries) {
        if (!e || e->signalType == SignalType::NoType || e->signalType == SignalType::NETGround ||
            !e->hasNode())
            continue;
        ThumbEntry t;
        t.entry = e;
        t.caption = e->getDisplayName();
        t.type = e->signalType;
        t.channel = e->channel;
        t.subChannel = e->subChannel;
        t.split = previewSplitCount(*e);
        out.push_back(std::move(t));
    }
    return out;
}

namespace {

// Descends into groups depth first, so the result keeps the tree's order. The filter is tested on
// the channel's display name, not on the caption of the tree node.
void collectSourceThumbs(const InputGroup& group,
                         const std::function<const ChannelData*(int, int)>& findChannel,
                         const QString& filter, std::vector<SourceThumb>& out) {
    for (int i = 0; i < group.count(); ++i) {
        const InputSrc* node = group.item(i);
        if (!node)
            continue;
        if (node->isGroup()) {
            collectSourceThumbs(static_cast<const InputGroup&>(*node), findChannel, filter, out);
            continue;
        }
        if (node->kind() != InputSrcKind::Controller)
            continue;
        const auto& leaf = static_cast<const InputController&>(*node);
        // Without a lookup function no channel is found, and the result is empty.
        const ChannelData* e = findChannel ? findChannel(leaf.channel, leaf.subChannel) : nullptr;
        if (!e || e->signalType == SignalType::NoType || e->signalType == SignalType::NETGround ||
            !e->hasNode())
            continue;
        if (!filter.isEmpty() && !e->getDisplayName().toLower().contains(filter.toLower()))
            continue;
        out.push_back({node, e});
    }
}

}  // namespace

std::vector<SourceThumb> sourceThumbs(
    const InputRoot& root, const std::function<const ChannelData*(int, int)>& findChannel,
    const QString& filter) {
    std::vector<SourceThumb> out;
    collectSourceThumbs(root, findChannel, filter, out);
    return out;
}

PreviewRepaintGate::PreviewRepaintGate(Clock clock) : clock_(std::move(clock)) {}

// A forced request skips the rate limit but is still counted, so it uses up part of the allowance
// of later unforced ones. The lock covers the window start and the count.
void PreviewRepaintGate::request(bool forced) {
    {
        std::lock_guard lock(mutex_);
        if (!forced) {
            const qint64 now = clock_();
            // The absolute value also starts a new window when the clock has jumped back by more
            // than 1000.
            qint64 elapsed = std::abs(now - windowStart_);
            if (elapsed > 1000) {
                windowStart_ = now;
                frameCount_ = 0;
                elapsed = 0;
            }
            // The allowance grows with the time since the window began. With maxFps 10 and 500
            // elapsed it is 5, so a request is refused once 6 are counted; at 0 elapsed the first
            // passes and the second is refused.
            if (frameCount_ > elapsed * maxFps.load() / 1000)
                return;
        }
        ++frameCount_;
    }
    // A request that passes while thumbBusy is set leaves pending_ false, though it has been
    // counted.
    pending_ = !thumbBusy.load();
}

// A valid address resets the interval and the tag. Otherwise the interval doubles, from 1000 to
// 2000 and then 4000, and the result is true while tag is below 5; tag is not advanced here.
bool PreviewCardRetry::onStart(bool validAddress) {
    if (validAddress) {
        intervalMs = 1000;
        tag = 0;
        return false;
    }
    intervalMs *= 2;
    return tag < 5;
}

ThumbnailView::ThumbnailView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("sbCin"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The stretch stays last and pushes the content to the top; build inserts at count minus one
    // to stay in front of it.
    layout->addStretch(1);
    setWidget(content_);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(40, 40, 40));
    content_->setPalette(p);
    content_->setAutoFillBackground(true);
}

void ThumbnailView::clear() {
    // Goes first because the items point at the labels deleted below.
    items_.clear();
    // Direct children are enough, since labels inside a row are deleted with that row. The layout
    // is not a widget, so it survives with its stretch.
    const auto children = content_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children)
        delete w;
    content_->update();
}

void ThumbnailView::build(std::vector<ThumbEntry> entries, bool twoColumns,
                          const std::function<void(int)>& progress) {
    clear();
    twoColumns_ = twoColumns;
    auto* layout = static_cast<QVBoxLayout*>(content_->layout());
    content_->setUpdatesEnabled(false);
    const int total = int(entries.size());
    ViewImgsFram* row = nullptr;
    for (int i = 0; i < total; ++i) {
        ThumbEntry& e = entries[size_t(i)];
        Item item;
        item.entry = e;
        if (twoColumns) {
            // Even indices open a new row and odd ones fill its right half: 5 entries make 3 rows,
            // the last with its right panel still hidden.
            const bool left = (i % 2) == 0;
            if (left) {
                row = new ViewImgsFram(content_);
                row->setMinimumHeight(60);
                layout->insertWidget(layout->count() - 1, row);
                row->RPanel->hide();
            }
            QLabel* caption = left ? row->LStaticText : row->RStaticText;
            QLabel* picture = left ? row->LImage : row->RImage;
            caption->setText(e.caption);
            if (!left) {
                row->RPanel->setFrameShape(QFrame::Panel);
                row->RPanel->show();
            }
            item.picture = picture;
            item.row = row;
        } else {
            auto* caption = new QLabel(e.caption, content_);
            QPalette p = caption->palette();
            p.setColor(QPalette::WindowText, Qt::white);
            caption->setPalette(p);
            layout->insertWidget(layout->count() - 1, caption);
            auto* picture = new QLabel(content_);
            picture->setScaledContents(true);
            layout->insertWidget(layout->count() - 1, picture);
            item.picture = picture;
            // In one column the picture is its own row. Either way row is a direct child of the
            // content area, so updateTiles can compare its y with the scroll position.
            item.row = picture;
        }
        showPlaceholder(item);
        // Lets eventFilter get from the label back to the entry; the index holds until the next
        // clear or build.
        item.picture->setProperty("thumbIndex", i);
        item.picture->installEventFilter(this);
        items_.push_back(std::move(item));
        if (progress)
            progress((i + 1) * 100 / total);
    }
    fitPictures();
    content_->setUpdatesEnabled(true);
    if (progress)
        progress(0);
}

void ThumbnailView::fitPictures() {
    if (twoColumns_)
        return;
    // Takes off the 2-pixel layout margin on each side. A viewport 304 wide gives 300, hence a
    // height of 200.
    const int w = viewport()->width() - 4;
    for (Item& item : items_)
        item.picture->setFixedHeight(int(delphiRound(w * 2.0 / 3.0)));
}

void ThumbnailView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitPictures();
}

bool ThumbnailView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QScrollArea::eventFilter(watched, event);
    const QVariant index = watched->property("thumbIndex");
    // Events from widgets without a valid index go to the base class.
    if (!index.isValid() || index.toInt() < 0 || index.toInt() >= count())
        return QScrollArea::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress)
        Q_EMIT picturePressed(index.toInt(), mouse->button(), global);
    else if (type == QEvent::MouseMove)
        Q_EMIT pictureMoved(index.toInt(), global);
    else
        Q_EMIT pictureReleased(index.toInt(), global);
    // Consumes the event, so the label itself does not handle it.
    return true;
}

int ThumbnailView::updateTiles(const std::function<QImage(const ThumbEntry&)>& tileFor) {
    // Without a visible scroll bar every row counts as in sight.
    const bool scrolled = verticalScrollBar()->isVisible();
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    int updated = 0;
    for (int i = int(items_.size()) - 1; i >= 0; --i) {
        Item& item = items_[size_t(i)];
        const QWidget* place = item.row;
        // Touching the edge is enough: at scroll value 120, a row with y 60 and height 60 ends at
        // 120 and is still in sight.
        const bool inSight =
            !scrolled || (place->y() <= bottom && place->y() + place->height() >= top);
        // Out of sight only a picture that may have gone is looked at.
        if (!inSight && !item.live)
            continue;
        const QImage tile = tileFor(item.entry);
        if (tile.isNull()) {
            // Clearing live along with the picture means the placeholder is drawn once, not on
            // each call while no tile is available.
            if (item.live) {
                showPlaceholder(item);
                ++updated;
            }
            continue;
        }
        // A live picture out of sight keeps its old image until a call finds it in sight again.
        if (!inSight)
            continue;
        item.picture->setPixmap(QPixmap::fromImage(tile));
        item.live = true;
        ++updated;
    }
    return updated;
}

void ThumbnailView::showPlaceholder(Item& item) {
    item.picture->setPixmap(QPixmap::fromImage(
        drawChannelPlaceholder(item.entry.caption, item.entry.type, QSize(100, 80))));
    // Marks the item as having no real picture, so updateTiles skips it while it is out of sight.
    item.live = false;
}

}  // namespace vx
