#include "main/sources/input_preview.h"

#include "foundation/link/ip_address.h"
#include "main/channels/channel_data.h"
#include "main/services/codec_services.h"
#include "main/sources/channel_tree_view.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/source_tree_widget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

qint64 tickMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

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
    : QObject(parent),
      panel_(panel),
      service_(service),
      update_(update),
      check_(check),
      gate_(&tickMs) {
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
    // The callback may come from any thread: it only touches the gate's atomics.
    service_.setListener([this](int code) { onPreviewEvent(code); });
}

InputPreview::~InputPreview() {
    service_.setListener({});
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

void InputPreview::updatePreviewThumbnails() {
    if (panel_.tcInput->currentIndex() != 1)
        return;
    if (windowReady && !windowReady())
        return;
    if (gate_.thumbBusy)
        return;
    sbCin->updateTiles([this](const ThumbEntry& e) {
        return service_.findTile(e.channel, e.subChannel, e.split);
    });
}

}  // namespace vx
