/*
 * Adds a thumbnail tab next to the channel list and, after addSourceGroup, another next to the
 * custom source tree, and feeds both from the preview service. A view is built from its tree when
 * its tab is first shown or a search runs; built_ and sourceBuilt_ remember whether that has
 * happened. Service events only leave a request in gate_, which the update timer takes up to
 * repaint the canvas and the visible tiles, while gate_.thumbBusy holds tile updates back during a
 * rebuild. Presses on a thumbnail select its input in the tree and can grow into a drag that ends
 * in dropInput.
 */
#include "main/sources/input_preview.h"

#include "codecs/preview/preview_show_form.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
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
#include <array>

namespace vx {
namespace {

// The tab captions; language files name them by these keys.
constexpr std::array<RegisteredText, 2> kTabTexts{{
    {"SInputListTab", u"常规模式"},
    {"SInputPreviewTab", u"预监模式"},
}};

}  // namespace

std::span<const RegisteredText> inputPreviewTabTexts() {
    return kTabTexts;
}

namespace {

// The initialiser of the static local runs once per process, so further InputPreview objects do
// not register the texts again.
void registerTabTexts() {
    static const bool registered = [] {
        registerLanguageTexts(kTabTexts);
        return true;
    }();
    (void)registered;
}

// The image buttons' designed captions ("查找", "单列", "双列").
constexpr const char16_t* kButtonCaptions[] = {u"查找", u"单列", u"双列"};

QToolButton* imageButton(QWidget* parent, const char* name, const char16_t* text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf16(text));
    // The designed caption is kept apart from the text because translateButton overwrites the text
    // and needs the original when a language has no entry.
    b->setProperty("designedCaption", b->text());
    b->setAutoRaise(true);
    return b;
}

// A thumbnail tab: the search button, the one- and two-column buttons above the view.
ThumbnailView* buildThumbnailPage(QWidget* page, const std::array<const char*, 3>& names,
                                  const std::array<QToolButton**, 3>& buttons) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    // Names, button slots and captions share one order: search, single column, double column. The
    // slots are the caller's own button pointers, filled here before the layout uses them.
    for (size_t i = 0; i < 3; ++i)
        *buttons[i] = imageButton(page, names[i], kButtonCaptions[i]);
    (*buttons[1])->setCheckable(true);
    (*buttons[2])->setCheckable(true);
    bar->addWidget(*buttons[0]);
    bar->addStretch(1);
    bar->addWidget(*buttons[1]);
    bar->addWidget(*buttons[2]);
    auto* view = new ThumbnailView(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(view, 1);
    return view;
}

// The object name forms the language key, so btnSearch looks up "TFrmMain.btnSearch.Caption" and
// the same with ".Hint"; renaming a button loses its translation. A missing hint falls back to the
// caption, which is why the text is set first. Null buttons are skipped because the source group's
// buttons do not exist until addSourceGroup has run.
void translateButton(QToolButton* b) {
    if (!b)
        return;
    const QString designed = b->property("designedCaption").toString();
    const QString key = QStringLiteral("TFrmMain.") + b->objectName();
    const QString caption = getLangManager().translate(key + QStringLiteral(".Caption"));
    const QString hint = getLangManager().translate(key + QStringLiteral(".Hint"));
    b->setText(caption.isEmpty() ? designed : caption);
    b->setToolTip(hint.isEmpty() ? b->text() : hint);
}

}  // namespace

InputPreview::InputPreview(ControllerInputPanel& panel,
                           const std::unique_ptr<PreviewService>& serviceSlot, QTimer* update,
                           QTimer* check, QObject* parent)
    : QObject(parent),
      panel_(panel),
      service_(serviceSlot),
      update_(update),
      check_(check),
      gate_([] { return steadyClock().nowMs(); }) {
    // A timer passed in is used as it is, neither configured nor started here; only an own one
    // gets the 50 ms interval and starts at once.
    if (!update_) {
        update_ = new QTimer(this);
        update_->setInterval(50);
        update_->start();
    }
    // An own check timer is left stopped, since startInputPreview decides whether it runs.
    if (!check_) {
        check_ = new QTimer(this);
        check_->setInterval(1000);
    }
    page = new QWidget(panel.tcInput);
    page->setObjectName(QStringLiteral("tsInputPreview"));
    sbCin = buildThumbnailPage(page, {"btnSearchImg", "btnSingleImg", "btnDoubleImg"},
                               {&btnSearchImg, &btnSingleImg, &btnDoubleImg});
    // The page has to become the second tab: the code tests for index 1 to tell that the
    // thumbnails are in front. The caption stays empty until setInputTabCaptions fills it.
    panel.tcInput->addTab(page, QString());
    registerTabTexts();
    setInputTabCaptions();
    connect(&getLangManager(), &LangMgr::languageChanged, this, &InputPreview::setInputTabCaptions);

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
    // click() runs the search handler before it returns, so the column choice must be set first
    // for the rebuild to use it. thumbColumns is shared with the source group.
    connect(btnSingleImg, &QToolButton::clicked, this, [this] {
        thumbColumns = false;
        btnSearchImg->click();
    });
    connect(btnDoubleImg, &QToolButton::clicked, this, [this] {
        thumbColumns = true;
        btnSearchImg->click();
    });
    // Filter changes from elsewhere rebuild the view only while its tab is in front; those caused
    // by the search button are left to that button's handler.
    connect(&panel, &ControllerInputPanel::filterChanged, this, [this] {
        if (!searching_ && panel_.tcInput->currentIndex() == 1)
            buildChannelThumbnails();
    });
    // Painting is done from this timer and not in the service callback, because Qt widgets may be
    // touched only in the GUI thread.
    connect(update_, &QTimer::timeout, this, [this] {
        if (gate_.takePending())
            updatePreviewThumbnails();
    });
    connect(check_, &QTimer::timeout, this, &InputPreview::onCheckTimer);
    connectPictures(sbCin);
    // The callback may come from any thread: it only touches the gate's atomics.
    service().setListener([this](int code) { onPreviewEvent(code); });
}

InputPreview::~InputPreview() {
    // The listener captures `this`, so it is replaced with an empty one before the members go
    // away.
    service().setListener({});
}

// Both views share these handlers; the captured view tells them which one the index belongs to.
void InputPreview::connectPictures(ThumbnailView* view) {
    connect(
        view, &ThumbnailView::picturePressed, this,
        [this, view](int i, Qt::MouseButton b, QPoint at) { onPicturePressed(view, i, b, at); });
    connect(view, &ThumbnailView::pictureMoved, this,
            [this, view](int i, QPoint at) { onPictureMoved(view, i, at); });
    connect(view, &ThumbnailView::pictureReleased, this,
            [this, view](int i, QPoint at) { onPictureReleased(view, i, at); });
}

// Sets up the second thumbnail tab. custom_ has to be assigned before setInputTabCaptions, which
// reaches the new tabs through it, and the panel must outlive this object because only its address
// is kept.
void InputPreview::addSourceGroup(CustomSourcePanel& panel,
                                  std::function<const ChannelData*(int, int)> findChannel) {
    custom_ = &panel;
    findChannel_ = std::move(findChannel);
    sourcePage = new QWidget(panel.tcInputSrc);
    sourcePage->setObjectName(QStringLiteral("tsInputSrcPreview"));
    sbInputSrc = buildThumbnailPage(sourcePage, {"btnSearch", "btnSingle", "btnDouble"},
                                    {&btnSearch, &btnSingle, &btnDouble});
    sbInputSrc->setObjectName(QStringLiteral("sbInputSrc"));
    panel.tcInputSrc->addTab(sourcePage, QString());
    setInputTabCaptions();
    connectPictures(sbInputSrc);

    connect(panel.tcInputSrc, &QTabWidget::currentChanged, this, [this](int index) {
        // The first visit builds the thumbnails through the search button; later visits show the
        // existing view until refreshSearch marks it as outdated.
        if (index == 1 && !sourceBuilt_)
            btnSearch->click();
    });
    connect(btnSearch, &QToolButton::clicked, this, [this] {
        gate_.thumbBusy = true;
        searchSources();
        gate_.thumbBusy = false;
    });
    connect(btnSingle, &QToolButton::clicked, this, [this] {
        thumbColumns = false;
        searchSources();
    });
    connect(btnDouble, &QToolButton::clicked, this, [this] {
        thumbColumns = true;
        searchSources();
    });
    connect(&panel, &CustomSourcePanel::thumbnailsChanged, this, [this](const QString& filter) {
        if (custom_->tcInputSrc->currentIndex() == 1)
            buildSourceThumbnails(filter.trimmed());
    });
}

void InputPreview::setInputTabCaptions() {
    // This also runs from the constructor, when there is no source group yet. Tab widgets with
    // fewer than two tabs are skipped, as they lack the preview page.
    for (QTabWidget* tabs : {panel_.tcInput, custom_ ? custom_->tcInputSrc : nullptr}) {
        if (!tabs || tabs->count() < 2)
            continue;
        tabs->setTabText(0, resText("SInputListTab"));
        tabs->setTabText(1, resText("SInputPreviewTab"));
    }
    for (QToolButton* b :
         {btnSearchImg, btnSingleImg, btnDoubleImg, btnSearch, btnSingle, btnDouble})
        translateButton(b);
}

// Rebuilds at once only if the thumbnails of the group in use are in front. Otherwise it clears
// that group's built flag, and the work waits until the tab is opened.
void InputPreview::refreshSearch() {
    if (custom_ && custom_->useCustomInputSrc()) {
        if (custom_->tcInputSrc->currentIndex() != 0)
            btnSearch->click();
        else
            sourceBuilt_ = false;
    } else if (panel_.tcInput->currentIndex() != 0) {
        btnSearchImg->click();
    } else {
        built_ = false;
    }
}

// An empty text leaves the tree as it is but still rebuilds the thumbnails. custom_ is used
// unchecked, so this may run only after addSourceGroup.
void InputPreview::searchSources() {
    const QString text = custom_->edtInputSrcFilter->text().trimmed();
    if (!text.isEmpty())
        custom_->showFilteredTree(text);
    buildSourceThumbnails(text);
}

void InputPreview::buildSourceThumbnails(const QString& filter) {
    if (!custom_ || !sbInputSrc)
        return;
    sourceBuilt_ = true;
    gate_.thumbBusy = true;
    const std::vector<SourceThumb> thumbs = sourceThumbs(custom_->root(), findChannel_, filter);
    std::vector<const ChannelData*> entries;
    // The leaves are collected in step with the entries, so that onPicturePressed can use a
    // thumbnail's index to find its tree node. Both must come from the same run.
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
    // Clicking a checkable button toggles it, so both states are set again from thumbColumns;
    // otherwise clicking the active one would leave neither checked.
    btnSingle->setChecked(!thumbColumns);
    btnDouble->setChecked(thumbColumns);
    gate_.thumbBusy = false;
}

// The custom tree takes precedence when it is in use. Null means that a plain list tab is in front
// and no tiles need painting.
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

// Reads the top-level nodes of the active tree, so the thumbnails follow whatever that tree lists
// after filtering. Nodes without a channel and crop nodes get no thumbnail.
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

// Starts the service in one of two ways: development mode gives it the file 1.h264 beside the
// program, normal mode the card address. With the preview disabled it returns without touching the
// service or the check timer.
void InputPreview::startInputPreview(const PreviewFacts& facts) {
    starting_ = true;
    if (!facts.enabled) {
        starting_ = false;
        return;
    }
    bool run = false;
    if (facts.devMode) {
        service().start(0, QDir(facts.exeFolder).filePath(QStringLiteral("1.h264")).toLocal8Bit(),
                        {});
        run = true;
    } else {
        const bool valid = isValidIP(facts.cardIP);
        if (!valid && debugLog)
            debugLog(facts.cardIP +
                     QStringLiteral(" UnValid Preview IP, Start check preview card ip timer"));
        // The retry object decides from the address check whether the timer runs, and its interval
        // is read only after that call.
        const bool timerRuns = retry_.onStart(valid);
        check_->setInterval(retry_.intervalMs);
        if (timerRuns)
            check_->start();
        else
            check_->stop();
        service().setQuality(facts.quality);
        // The service is started even with an invalid card address, but setActive(true) below is
        // then left out. Device kind 3 passes 1 as the first argument, other kinds pass 0.
        service().start(facts.deviceKind == 3 ? 1 : 0, facts.cardIP.toLocal8Bit(),
                        facts.previewIPs);
        if (debugLog)
            for (const QString& line : facts.previewIPs)
                debugLog(QStringLiteral("Preview Ip:%1").arg(line));
        run = valid;
    }
    if (run)
        service().setActive(true);
    starting_ = false;
}

void InputPreview::onCheckTimer() {
    // A QTimer repeats by default, so stopping it makes this a single shot. It is stopped before
    // the callback runs, so that a restart made from within reloadCardAddress is not cancelled
    // again.
    check_->stop();
    retry_.onFired();
    if (reloadCardAddress)
        reloadCardAddress();
}

// Kinds 1 and 2 request an update with true, kind 3 with false, and other values are ignored. The
// request is picked up at the next tick of the update timer.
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

// Any button first selects the input in the tree. The right button then opens the menu, while the
// left one only prepares a drag: the floating picture is filled and sized but stays hidden until
// onPictureMoved gets a position for it.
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
            // A crop node can carry the same entry as its input, so crops are excluded to select
            // the input itself.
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
    // The floating window is created on the first left press and reused for later drags.
    if (!floating_)
        floating_ = std::make_unique<codecs::PreviewShowForm>();
    const QLabel* picture = view->pictureAt(index);
    const QPixmap shown = picture->pixmap();
    // The picture is scaled to the label, so the floating window matches the thumbnail in size.
    floating_->setPicture(shown.toImage().scaled(picture->size()));
    floating_->resize(picture->size());
    dragView_ = view;
    dragIndex_ = index;
    drag_.press(globalPos);
}

void InputPreview::onPictureMoved(ThumbnailView* view, int index, QPoint globalPos) {
    // Moves count only for the picture that was pressed; after a gesture has been dropped,
    // dragIndex_ is -1 and the rest of its moves end here.
    if (view != dragView_ || index != dragIndex_ || !floating_)
        return;
    // Without a clientArea callback the limit is a square of 8192 pixels around the pointer: at
    // (100, 100) it starts at (-3996, -3996), so it hardly restricts the drag.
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
    // drag_.release() is asked only if the released picture is the one pressed, because && stops
    // at the first false.
    const bool drop = view == dragView_ && index == dragIndex_ && drag_.release();
    // The drag is cleared and the window hidden before dropInput runs, so the callback finds no
    // gesture in progress.
    dragView_ = nullptr;
    dragIndex_ = -1;
    if (floating_)
        floating_->hide();
    // The view may have been rebuilt with fewer thumbnails since the press, so the index is
    // checked again before entryAt.
    if (!drop || index < 0 || index >= view->count())
        return;
    const ChannelData* input = view->entryAt(index).entry;
    if (input && dropInput)
        dropInput(globalPos, *input);
}

// Runs when the update timer takes a request. The canvas is repainted first, whichever tab is
// open; the tiles follow only if a thumbnail tab is in front, the window is ready and no rebuild
// is under way.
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
    // Each tile is looked up by channel, sub-channel and split together, since inputs of one card
    // channel differ only in the latter two.
    view->updateTiles([this](const ThumbEntry& e) {
        return service().findTile(e.channel, e.subChannel, e.split);
    });
}

}  // namespace vx
