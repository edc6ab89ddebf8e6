#include "main/sources/input_preview.h"

#include "codecs/preview/preview_show_form.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/link/ip_address.h"
#include "main/channels/channel_data.h"
#include "main/services/codec_services.h"
#include "main/sources/channel_tree_view.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/source_tree_widget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

QToolButton* imageButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

InputPreview::InputPreview(ControllerInputPanel& panel, PreviewService& service, QTimer* update,
                           QTimer* check, QObject* parent)
    : QObject(parent), panel_(panel), service_(service), update_(update), check_(check), gate_([] {
          return steadyClock().nowMs();
      }) {
    if (!update_) {
        update_ = new QTimer(this);
        update_->setInterval(50);
        update_->start();
    }
    if (!check_) {
        check_ = new QTimer(this);
        check_->setInterval(1000);
    }
    page = new QWidget(panel.tcInput);
    page->setObjectName(QStringLiteral("tsInputPreview"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    btnSearchImg = imageButton(page, "btnSearchImg", QStringLiteral("查找"));
    btnSingleImg = imageButton(page, "btnSingleImg", QStringLiteral("单列"));
    btnDoubleImg = imageButton(page, "btnDoubleImg", QStringLiteral("双列"));
    for (QToolButton* b : {btnSingleImg, btnDoubleImg})
        b->setCheckable(true);
    bar->addWidget(btnSearchImg);
    bar->addStretch(1);
    bar->addWidget(btnSingleImg);
    bar->addWidget(btnDoubleImg);
    sbCin = new ThumbnailView(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(sbCin, 1);
    panel.tcInput->addTab(page, QStringLiteral("预监模式"));
    panel.tcInput->setTabText(0, QStringLiteral("常规模式"));

    connect(panel.tcInput, &QTabWidget::currentChanged, this, &InputPreview::onTabChanged);
    connect(btnSearchImg, &QToolButton::clicked, this, [this] {
        gate_.thumbBusy = true;
        // The filter reports its change; this builds the view once, after it.
        searching_ = true;
        panel_.filterChannelTree(panel_.edtInputSrcFilter1->text());
        searching_ = false;
        buildChannelThumbnails();
        gate_.thumbBusy = false;
    });
    connect(btnSingleImg, &QToolButton::clicked, this, [this] {
        thumbColumns = false;
        btnSearchImg->click();
    });
    connect(btnDoubleImg, &QToolButton::clicked, this, [this] {
        thumbColumns = true;
        btnSearchImg->click();
    });
    connect(&panel, &ControllerInputPanel::filterChanged, this, [this] {
        if (!searching_ && panel_.tcInput->currentIndex() == 1)
            buildChannelThumbnails();
    });
    connect(update_, &QTimer::timeout, this, [this] {
        if (gate_.takePending())
            updatePreviewThumbnails();
    });
    connect(check_, &QTimer::timeout, this, &InputPreview::onCheckTimer);
    connectPictures(sbCin);
    // The callback may come from any thread: it only touches the gate's atomics.
    service_.setListener([this](int code) { onPreviewEvent(code); });
}

InputPreview::~InputPreview() {
    service_.setListener({});
}

void InputPreview::connectPictures(ThumbnailView* view) {
    connect(
        view, &ThumbnailView::picturePressed, this,
        [this, view](int i, Qt::MouseButton b, QPoint at) { onPicturePressed(view, i, b, at); });
    connect(view, &ThumbnailView::pictureMoved, this,
            [this, view](int i, QPoint at) { onPictureMoved(view, i, at); });
    connect(view, &ThumbnailView::pictureReleased, this,
            [this, view](int i, QPoint at) { onPictureReleased(view, i, at); });
}

void InputPreview::addSourceGroup(CustomSourcePanel& panel,
                                  std::function<const ChannelData*(int, int)> findChannel) {
    custom_ = &panel;
    findChannel_ = std::move(findChannel);
    sourcePage = new QWidget(panel.tcInputSrc);
    sourcePage->setObjectName(QStringLiteral("tsInputSrcPreview"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    btnSearch = imageButton(sourcePage, "btnSearch", QStringLiteral("查找"));
    btnSingle = imageButton(sourcePage, "btnSingle", QStringLiteral("单列"));
    btnDouble = imageButton(sourcePage, "btnDouble", QStringLiteral("双列"));
    for (QToolButton* b : {btnSingle, btnDouble})
        b->setCheckable(true);
    bar->addWidget(btnSearch);
    bar->addStretch(1);
    bar->addWidget(btnSingle);
    bar->addWidget(btnDouble);
    sbInputSrc = new ThumbnailView(sourcePage);
    sbInputSrc->setObjectName(QStringLiteral("sbInputSrc"));
    auto* layout = new QVBoxLayout(sourcePage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(sbInputSrc, 1);
    panel.tcInputSrc->addTab(sourcePage, QStringLiteral("预监模式"));
    panel.tcInputSrc->setTabText(0, QStringLiteral("常规模式"));
    connectPictures(sbInputSrc);

    connect(panel.tcInputSrc, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && !sourceBuilt_)
            btnSearch->click();
    });
    connect(btnSearch, &QToolButton::clicked, this, [this] {
        gate_.thumbBusy = true;
        buildSourceThumbnails(custom_->edtInputSrcFilter->text().trimmed());
        gate_.thumbBusy = false;
    });
    connect(btnSingle, &QToolButton::clicked, this, [this] {
        thumbColumns = false;
        buildSourceThumbnails(custom_->edtInputSrcFilter->text().trimmed());
    });
    connect(btnDouble, &QToolButton::clicked, this, [this] {
        thumbColumns = true;
        buildSourceThumbnails(custom_->edtInputSrcFilter->text().trimmed());
    });
    connect(&panel, &CustomSourcePanel::thumbnailsChanged, this, [this](const QString& filter) {
        if (custom_->tcInputSrc->currentIndex() == 1)
            buildSourceThumbnails(filter.trimmed());
    });
}

void InputPreview::buildSourceThumbnails(const QString& filter) {
    if (!custom_ || !sbInputSrc)
        return;
    sourceBuilt_ = true;
    gate_.thumbBusy = true;
    const std::vector<SourceThumb> thumbs = sourceThumbs(custom_->root(), findChannel_, filter);
    std::vector<const ChannelData*> entries;
    sourceLeaves_.clear();
    for (const SourceThumb& t : thumbs) {
        entries.push_back(t.entry);
        sourceLeaves_.push_back(t.leaf);
    }
    // The progress bar keeps its last value afterwards.
    sbInputSrc->build(thumbEntriesOf(entries), thumbColumns, [this](int percent) {
        if (showProgress && percent > 0)
            showProgress(percent);
    });
    btnSingle->setChecked(!thumbColumns);
    btnDouble->setChecked(thumbColumns);
    gate_.thumbBusy = false;
}

ThumbnailView* InputPreview::shownView() const {
    if (custom_ && custom_->useCustomInputSrc())
        return custom_->tcInputSrc->currentIndex() == 1 ? sbInputSrc : nullptr;
    return panel_.tcInput->currentIndex() == 1 ? sbCin : nullptr;
}

void InputPreview::onTabChanged(int index) {
    if (index == 1 && !built_) {
        built_ = true;
        btnSearchImg->click();
    }
}

void InputPreview::buildChannelThumbnails() {
    built_ = true;
    gate_.thumbBusy = true;
    SourceTreeWidget* tree = panel_.activeTree();
    std::vector<const ChannelData*> entries;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const ChannelSelection sel = channelSelectionOf(tree->topLevelItem(i));
        if (sel.entry && !sel.crop)
            entries.push_back(sel.entry);
    }
    sbCin->build(thumbEntriesOf(entries), thumbColumns, showProgress);
    btnSingleImg->setChecked(!thumbColumns);
    btnDoubleImg->setChecked(thumbColumns);
    gate_.thumbBusy = false;
}

void InputPreview::startInputPreview(const PreviewFacts& facts) {
    starting_ = true;
    if (!facts.enabled) {
        starting_ = false;
        return;
    }
    bool run = false;
    if (facts.devMode) {
        service_.start(0, QDir(facts.exeFolder).filePath(QStringLiteral("1.h264")).toLocal8Bit(),
                       {});
        run = true;
    } else {
        const bool valid = isValidIP(facts.cardIP);
        if (!valid && debugLog)
            debugLog(facts.cardIP +
                     QStringLiteral(" UnValid Preview IP, Start check preview card ip timer"));
        const bool timerRuns = retry_.onStart(valid);
        check_->setInterval(retry_.intervalMs);
        if (timerRuns)
            check_->start();
        else
            check_->stop();
        service_.setQuality(facts.quality);
        service_.start(facts.deviceKind == 3 ? 1 : 0, facts.cardIP.toLocal8Bit(), facts.previewIPs);
        if (debugLog)
            for (const QString& line : facts.previewIPs)
                debugLog(QStringLiteral("Preview Ip:%1").arg(line));
        run = valid;
    }
    if (run)
        service_.setActive(true);
    starting_ = false;
}

void InputPreview::onCheckTimer() {
    check_->stop();
    retry_.onFired();
    if (reloadCardAddress)
        reloadCardAddress();
}

void InputPreview::onPreviewEvent(int kind) {
    if (kind == 1) {
        if (debugLog)
            debugLog(QStringLiteral("PreviewDisconnect"));
        gate_.request(true);
    } else if (kind == 2) {
        if (debugLog)
            debugLog(QStringLiteral("Disconnected"));
        gate_.request(true);
    } else if (kind == 3) {
        gate_.request(false);
    }
}

void InputPreview::onPicturePressed(ThumbnailView* view, int index, Qt::MouseButton button,
                                    QPoint globalPos) {
    const ThumbEntry& e = view->entryAt(index);
    // The thumbnail's input becomes the selected node of the tree it was built from.
    if (view == sbInputSrc) {
        if (index < int(sourceLeaves_.size()))
            custom_->selectSource(sourceLeaves_[size_t(index)]);
    } else {
        SourceTreeWidget* tree = panel_.activeTree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            const ChannelSelection sel = channelSelectionOf(item);
            if (sel.entry == e.entry && !sel.crop) {
                tree->setCurrentItem(item);
                break;
            }
        }
    }
    view->setFocus();
    if (button == Qt::RightButton) {
        if (popupMenu)
            popupMenu(globalPos);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (!floating_)
        floating_ = std::make_unique<codecs::PreviewShowForm>();
    const QLabel* picture = view->pictureAt(index);
    const QPixmap shown = picture->pixmap();
    floating_->setPicture(shown.toImage().scaled(picture->size()));
    floating_->resize(picture->size());
    dragView_ = view;
    dragIndex_ = index;
    drag_.press(globalPos);
}

void InputPreview::onPictureMoved(ThumbnailView* view, int index, QPoint globalPos) {
    if (view != dragView_ || index != dragIndex_ || !floating_)
        return;
    const QRect area =
        clientArea ? clientArea() : QRect(globalPos - QPoint(4096, 4096), QSize(8192, 8192));
    const std::optional<QPoint> at = drag_.move(globalPos, floating_->size(), area);
    if (at) {
        floating_->move(*at);
        if (!floating_->isVisible())
            floating_->show();
    }
    if (drag_.state() == ThumbnailDrag::State::Idle)
        dragIndex_ = -1;  // the gesture was a scroll
}

void InputPreview::onPictureReleased(ThumbnailView* view, int index, QPoint globalPos) {
    const bool drop = view == dragView_ && index == dragIndex_ && drag_.release();
    dragView_ = nullptr;
    dragIndex_ = -1;
    if (floating_)
        floating_->hide();
    if (!drop || index < 0 || index >= view->count())
        return;
    const ChannelData* input = view->entryAt(index).entry;
    if (input && dropInput)
        dropInput(globalPos, *input);
}

void InputPreview::updatePreviewThumbnails() {
    if (repaintCanvas)
        repaintCanvas();
    ThumbnailView* view = shownView();
    if (!view)
        return;
    if (windowReady && !windowReady())
        return;
    if (gate_.thumbBusy)
        return;
    view->updateTiles([this](const ThumbEntry& e) {
        return service_.findTile(e.channel, e.subChannel, e.split);
    });
}

}  // namespace vx
