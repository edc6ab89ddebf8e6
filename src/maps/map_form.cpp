/*
 * Runs the map dialog: a scalable picture with plan buttons on it, plus a side panel for placing
 * those buttons in design mode. The dialog edits its own copy of the map, and showMapForm copies
 * that back on acceptance. The map's points, buttons_, resolved_ and the list rows share one
 * index, so adding or removing a point has to keep them in step. Positions are stored
 * independently of the zoom and converted with the current scale, while relayout_ marks moves made
 * by the code itself. Pictures are decoded and scaled off the window's thread, and run counters
 * discard results that have been overtaken.
 */
#include "maps/map_form.h"

#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ui/prompt.h"
#include "foundation/util/off_window.h"
#include "maps/design_frame.h"
#include "maps/map_geometry.h"
#include "maps/map_texts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTime>
#include <QPointer>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace vx::maps {

namespace {

// The canvas accepts drags of this type alone, so dragged files or text are ignored.
const QString kPlanMime = QStringLiteral("application/x-vx-map-plan");
// Both roles sit on column 0 of the plan tree items; addTreeNodes sets them, and dragging and
// colouring read them.
constexpr int kGuidRole = Qt::UserRole + 1;
constexpr int kGroupRole = Qt::UserRole + 2;

// The plan tree: drags the Guid of the selected plan; groups are not dragged.
class PlanDragTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Returning no data makes the view start no drag. Only the first selected item is carried, as
    // UTF-8 text that dropEvent decodes again.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.isEmpty() || items.front()->data(0, kGroupRole).toBool())
            return nullptr;
        auto* mime = new QMimeData;
        mime->setData(kPlanMime, items.front()->data(0, kGuidRole).toString().toUtf8());
        return mime;
    }
    QStringList mimeTypes() const override { return {kPlanMime}; }
};

}  // namespace

// The scroll box's content: the picture and the buttons; takes plan drops in design mode.
class MapCanvas : public QWidget {
public:
    MapCanvas(MapForm* form, QWidget* parent) : QWidget(parent), form_(form) {
        // Fixed at construction, so the form's design mode must be set before the canvas is
        // created.
        setAcceptDrops(form->designMode());
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { accept(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { accept(e); }
    void dropEvent(QDropEvent* e) override {
        if (!e->mimeData()->hasFormat(kPlanMime))
            return;
        // The canvas lies in the viewport at minus the scroll offset. Scrolled by 100, a drop at
        // canvas x 250 is passed on as 150, and dropPlan supplies the offset again.
        const QString guid = QString::fromUtf8(e->mimeData()->data(kPlanMime));
        // The drop point as the scroll box's viewport sees it.
        const QPoint viewport = mapToParent(e->position().toPoint());
        if (form_->dropPlan(guid, viewport))
            e->acceptProposedAction();
    }

private:
    // Enter and move events both derive from QDropEvent, so one function answers both. The move
    // has to be accepted too, or the drop would not be delivered.
    void accept(QDropEvent* e) {
        if (e->mimeData()->hasFormat(kPlanMime))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    MapForm* form_;
};

// --- Design buttons ---------------------------------------------------------------------------

DesignButton::DesignButton(MapForm* form, int itemIndex, QWidget* parent)
    : QPushButton(parent), form_(form), itemIndex_(itemIndex),
      dragger_(new FrameDragger(this, QSize(MapForm::kMinButtonWidth, MapForm::kMinButtonHeight))) {
    // Pressing or dragging a design button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

// Moves by the operator and moves by the code both arrive here; the form tells them apart by
// relayout_.
void DesignButton::moveEvent(QMoveEvent* event) {
    QPushButton::moveEvent(event);
    form_->designButtonChanged(this);
}

void DesignButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    form_->designButtonChanged(this);
}

// A left double click on the body shows the hint that plans are not run while designing; on the
// other regions the event goes to the base class.
void DesignButton::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && hitRegion(p.x(), p.y(), width(), height()) == HitRegion::Body) {
        form_->showDesignHint();
        return;
    }
    QPushButton::mouseDoubleClickEvent(event);
}

void DesignButton::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, so the menu has to outlive this function; it frees itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* del = menu->addAction(mapText("SMapDeleteButton"));
    del->setObjectName(QStringLiteral("mniDeleteButton"));
    // The handler works on copies of the index and the form pointer, because deleting the point
    // also disposes of this button.
    const int index = itemIndex_;
    MapForm* form = form_;
    connect(del, &QAction::triggered, form, [form, index] { form->deleteButton(index); });
    menu->popup(event->globalPos());
}

// --- The dialog --------------------------------------------------------------------------------

MapForm::MapForm(const MapMgr& map, MapPlans& plans, bool design, QWidget* parent)
    : CnTranslateForm(parent), plans_(plans), design_(design) {
    // The dialog works on this copy, so Cancel leaves the caller's map as it was.
    map_.assign(map);
    map_.maps = map.maps;
    map_.picture = map.picture;
    setObjectName(QStringLiteral("VXMapForm"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Without a parent the primary screen is used; with no screen at all the default geometry
    // stays.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // Each start call restarts a single-shot timer, so a burst of wheel turns or button moves ends
    // in one zoom step or one list refresh after a pause.
    wheelTimer_.setSingleShot(true);
    wheelTimer_.setInterval(kWheelDelayMs);
    connect(&wheelTimer_, &QTimer::timeout, this, &MapForm::applyWheel);
    listTimer_.setSingleShot(true);
    listTimer_.setInterval(kListDelayMs);
    connect(&listTimer_, &QTimer::timeout, this, &MapForm::refreshList);

    // The order matters: the controls must exist before they are filled, the index is built from
    // tree_, buildButtons looks plans up in that index, and refreshList reads the plans
    // buildButtons resolved.
    buildControls();
    tree_ = plans_.planTree();
    planIndex_ = PlanNodeIndex(tree_);
    fillPlanTree();
    buildButtons();
    preparePicture();
    refreshList();
    formCreated();
}

MapForm::~MapForm() = default;

void MapForm::buildControls() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The actions start without text; doTranslate supplies it, at the end of buildControls and
    // again when the language changes.
    auto makeAction = [&](const char* name, const char* icon, void (MapForm::*slot)()) {
        QAction* a = tools->addAction(QIcon::fromTheme(QLatin1String(icon)), QString());
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actZoomOut_ = makeAction("actZoomOut", "zoom-out", &MapForm::zoomOutStep);
    actZoomIn_ = makeAction("actZoomIn", "zoom-in", &MapForm::zoomInStep);
    actFit_ = makeAction("actFit", "zoom-fit-best", &MapForm::fitToView);
    actFullSize_ = makeAction("actFullSize", "zoom-original", &MapForm::fullSize);
    actExit_ = tools->addAction(QIcon::fromTheme(QStringLiteral("application-exit")), QString());
    actExit_->setObjectName(QStringLiteral("actExit"));
    // Leaving through this action counts as acceptance, the same as OK in design mode.
    connect(actExit_, &QAction::triggered, this, &QDialog::accept);
    actExit_->setVisible(!design_);
    left->addWidget(tools);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollBox"));
    // The canvas keeps the size placeButtons gives it instead of being stretched to the viewport,
    // which is what makes the scroll bars appear.
    scroll_->setWidgetResizable(false);
    // A canvas smaller than the viewport must start at its top left corner. If it were centred,
    // its offset would not show in the scroll bar values, and dropPlan would store shifted
    // positions.
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    canvas_ = new MapCanvas(this, scroll_);
    image_ = new QLabel(canvas_);
    image_->setObjectName(QStringLiteral("mapPicture"));
    // The label covers the canvas, so mouse events have to pass through it.
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    image_->move(0, 0);
    // This makes the viewport the canvas's parent, which dropEvent relies on when it maps a point
    // to the parent.
    scroll_->setWidget(canvas_);
    // The filter sees wheel events before the scroll area turns them into scrolling.
    scroll_->viewport()->installEventFilter(this);
    left->addWidget(scroll_, 1);
    // How the last plan run from a button ended: the map covers the console's window.
    outcome_ = new QLabel(this);
    outcome_->setObjectName(QStringLiteral("lblPlanOutcome"));
    outcome_->setWordWrap(true);
    outcome_->setVisible(!design_);
    left->addWidget(outcome_);
    root->addLayout(left, 1);

    panel_ = new QWidget(this);
    panel_->setFixedWidth(kPanelWidth);
    auto* side = new QVBoxLayout(panel_);
    planGroup_ = new QGroupBox(panel_);
    planGroup_->setObjectName(QStringLiteral("gbPlans"));
    auto* pl = new QVBoxLayout(planGroup_);
    planTree_ = new PlanDragTree(planGroup_);
    planTree_->setObjectName(QStringLiteral("tvProjects"));
    planTree_->setHeaderHidden(true);
    planTree_->setDragEnabled(true);
    planTree_->setDragDropMode(QAbstractItemView::DragOnly);
    planTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(planTree_);
    side->addWidget(planGroup_, 1);

    buttonGroup_ = new QGroupBox(panel_);
    buttonGroup_->setObjectName(QStringLiteral("gbButtons"));
    auto* bl = new QVBoxLayout(buttonGroup_);
    list_ = new QTreeWidget(buttonGroup_);
    list_->setObjectName(QStringLiteral("lvButtons"));
    list_->setColumnCount(3);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->resizeSection(0, 40);
    list_->header()->resizeSection(1, 90);
    list_->header()->resizeSection(2, 80);
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { showRowButton(list_->indexOfTopLevelItem(item)); });
    bl->addWidget(list_);
    // Two to a row: the 269-pixel panel leaves longer translations room.
    auto* listButtons = new QGridLayout;
    deleteButton_ = new QPushButton(buttonGroup_);
    deleteButton_->setObjectName(QStringLiteral("btnDelete"));
    connect(deleteButton_, &QPushButton::clicked, this, &MapForm::deleteSelectedButtons);
    chooseButton_ = new QPushButton(buttonGroup_);
    chooseButton_->setObjectName(QStringLiteral("btnChoose"));
    connect(chooseButton_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, mapText("SMapChoosePicture"), QString(),
            mapText("SMapPictureFilter") + QStringLiteral(" (*.bmp *.jpg *.jpeg *.png *.ico)"));
        if (!file.isEmpty())
            choosePicture(file);
    });
    clearButton_ = new QPushButton(buttonGroup_);
    clearButton_->setObjectName(QStringLiteral("btnClear"));
    connect(clearButton_, &QPushButton::clicked, this, &MapForm::clearPicture);
    listButtons->addWidget(deleteButton_, 0, 0);
    listButtons->addWidget(chooseButton_, 0, 1);
    listButtons->addWidget(clearButton_, 1, 0);
    bl->addLayout(listButtons);
    side->addWidget(buttonGroup_, 1);

    auto* okRow = new QHBoxLayout;
    okButton_ = new QPushButton(panel_);
    okButton_->setObjectName(QStringLiteral("btnOK"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    cancelButton_ = new QPushButton(panel_);
    cancelButton_->setObjectName(QStringLiteral("btnCancel"));
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    okRow->addStretch(1);
    okRow->addWidget(okButton_);
    okRow->addWidget(cancelButton_);
    side->addLayout(okRow);
    root->addWidget(panel_);
    panel_->setVisible(design_);
    // Comes last because it sets texts on the widgets created above.
    doTranslate();
}

void MapForm::doTranslate() {
    QString caption = mapText("SMapCaption");
    if (design_)
        caption += QStringLiteral(" - ") + mapDesignCaption();
    setWindowTitle(caption);
    actZoomOut_->setText(mapText("SMapZoomOut"));
    actZoomIn_->setText(mapText("SMapZoomIn"));
    actFit_->setText(mapText("SMapFit"));
    actFullSize_->setText(mapText("SMapFullSize"));
    actExit_->setText(mapText("SMapExit"));
    planGroup_->setTitle(mapText("SMapPlanGroup"));
    planTree_->setToolTip(mapText("SMapPlanTreeHint"));
    buttonGroup_->setTitle(mapText("SMapButtonGroup"));
    list_->setHeaderLabels({mapText("SMapColNo"), mapText("SMapColPlan"), mapText("SMapColPos")});
    deleteButton_->setText(mapText("SMapDeleteButton"));
    chooseButton_->setText(mapText("SMapChoosePicture"));
    clearButton_->setText(mapText("SMapClearPicture"));
    okButton_->setText(mapText("SMapOk"));
    cancelButton_->setText(mapText("SMapCancel"));
    // During the first call, from buildControls, there are no buttons and no rows yet, so this
    // loop and the refresh below do nothing.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i])
            buttons_[i]->setText(planCaption(int(i)));
    }
    if (list_->topLevelItemCount() > 0)
        refreshList();
}

void MapForm::fillPlanTree() {
    planTree_->clear();
    // The map points at items that clear() has just freed, so it has to be emptied together with
    // the tree.
    planItems_.clear();
    addTreeNodes(nullptr, tree_);
    planTree_->expandAll();
}

void MapForm::addTreeNodes(QTreeWidgetItem* parent, const std::vector<MapPlanNode>& nodes) {
    for (const MapPlanNode& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(planTree_);
        item->setText(0, n.caption);
        item->setData(0, kGuidRole, n.guid);
        // Keys are case-folded, so Guids match whatever their case. If a Guid occurs twice, the
        // first plan keeps the entry, and that is the item dropPlan and deleteButton recolour.
        if (!n.group && !planItems_.contains(n.guid.toCaseFolded()))
            planItems_.insert(n.guid.toCaseFolded(), item);
        item->setData(0, kGroupRole, n.group);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Groups lack the drag flag, and mimeData refuses them as well.
        if (!n.group)
            flags |= Qt::ItemIsDragEnabled;
        item->setFlags(flags);
        if (n.group)
            addTreeNodes(item, n.children);
    }
}

QString MapForm::planCaption(int itemIndex) const {
    // A point whose plan was not found has a null entry and so an empty caption.
    const MapPlanNode* plan = resolved_.at(size_t(itemIndex));
    return plan ? plan->caption : QString();
}

void MapForm::buildButtons() {
    for (QPushButton* b : buttons_) {
        if (b) {
            // A button may be handling its own event when this runs, so it is hidden at once and
            // freed later from the event loop.
            b->hide();
            b->deleteLater();
        }
    }
    // Both vectors get one entry per point, null where there is no button or no plan, so that
    // their indexes match the map's.
    buttons_.assign(size_t(map_.maps.count()), nullptr);
    resolved_.assign(size_t(map_.maps.count()), nullptr);
    for (int i = 0; i < map_.maps.count(); ++i) {
        const MapPlanNode* plan = planIndex_.find(map_.maps[i].project);
        // Must be set before createButton, which reads the caption through resolved_.
        resolved_[size_t(i)] = plan;
        // Design mode shows a button for each plan that was found; otherwise the plan must be
        // callable too.
        if (plan && (design_ || plan->callable))
            buttons_[size_t(i)] = createButton(i);
    }
    placeButtons();
}

QPushButton* MapForm::createButton(int index) {
    const MapItem& item = map_.maps[index];
    QPushButton* button = nullptr;
    // Stays set until after show(), because Qt can hold back the move and resize events of a
    // hidden widget until it is shown. Without it those events would write the placement back into
    // the map.
    relayout_ = true;
    if (design_) {
        button = new DesignButton(this, index, canvas_);
    } else {
        button = new QPushButton(canvas_);
        // The captured index stays right because, outside design mode, deleteButton rebuilds the
        // buttons instead of renumbering them.
        connect(button, &QPushButton::clicked, this, [this, index] { onPlanButton(index); });
    }
    button->setObjectName(QStringLiteral("MapButton%1").arg(index));
    button->setMinimumSize(kMinButtonWidth, kMinButtonHeight);
    // Only the position follows the zoom; the size is used as stored, raised to the minimum where
    // it is smaller.
    button->resize(std::max(item.width, kMinButtonWidth), std::max(item.height, kMinButtonHeight));
    button->setText(planCaption(index));
    button->move(viewPosition({item.x, item.y}, scale_, {0, 0}));
    button->show();
    button->raise();
    relayout_ = false;
    return button;
}

// Null means either an index out of range or a point without a button.
QPushButton* MapForm::buttonOf(int index) const {
    return index >= 0 && size_t(index) < buttons_.size() ? buttons_[size_t(index)] : nullptr;
}

QSize MapForm::shownPictureSize() const {
    return full_.isNull() ? QSize(0, 0) : scaledSize(full_.size(), scale_);
}

void MapForm::preparePicture() {
    // Raising the counter makes a decoding still under way obsolete, even when the map has no
    // picture and no new one is started.
    const int run = ++pictureRuns_;
    full_ = QImage();
    pictureRefusal_.clear();
    if (map_.picture.isEmpty()) {
        pictureLoading_ = false;
        scalePicture();
        return;
    }
    pictureLoading_ = true;
    // Clears the old picture and resizes the label to nothing, so it has to come before the
    // loading text is set and the label is sized to it.
    scalePicture();
    image_->setText(mapText("SMapPictureLoading"));
    image_->adjustSize();
    // The worker gets its own copy of the picture, so changes to map_ in the meantime do not reach
    // it.
    runOffWindow<DecodedPicture>(
        this, [picture = map_.picture] { return decodeMapPicture(picture); },
        [this, run](const DecodedPicture& decoded) {
            if (run == pictureRuns_)
                pictureDecoded(decoded.image, decoded.refusal);
        });
}

void MapForm::pictureDecoded(const QImage& image, const QString& refusal) {
    // Must be reset before scaling, since scalePicture shows a refusal only when no loading is
    // under way.
    pictureLoading_ = false;
    full_ = image;
    image_->clear();
    pictureRefusal_ = refusal;
    // The fit done when the window appeared had no picture size to work with, so it is repeated
    // now. Both branches reach scalePicture.
    if (fitWhenDecoded_) {
        fitWhenDecoded_ = false;
        fitToView();
    } else {
        scalePicture();
    }
}

void MapForm::scalePicture() {
    const QSize size = shownPictureSize();
    if (size.width() < 1 || size.height() < 1) {
        ++scaleRuns_;  // a scaling under way shows nothing
        image_->clear();
        if (!pictureRefusal_.isEmpty() && !pictureLoading_) {
            // The map's picture cannot be shown: say why where it would be.
            image_->setText(delphiFormat(mapText("SMapPictureRefused"), {pictureRefusal_}));
            image_->adjustSize();
        } else {
            image_->resize(0, 0);
        }
    } else {
        // Scaled on a worker (a picture of 64 million pixels takes a while): the picture shown
        // so far stays until the new one comes; only the latest scale asked for is shown.
        image_->resize(size);
        const int run = ++scaleRuns_;
        // The worker produces a QImage; the pixmap is made in the second function, since QPixmap
        // belongs to the window's thread.
        runOffWindow<QImage>(
            this,
            [picture = full_, size] {
                QImage out = picture.size() == size
                                 ? picture
                                 : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                // The form a pixmap takes without another copy.
                return out.convertToFormat(out.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
            },
            [this, run](QImage scaled) {
                if (run == scaleRuns_)
                    image_->setPixmap(QPixmap::fromImage(std::move(scaled)));
            });
    }
    // The buttons take their new places at once, without waiting for the scaled picture.
    placeButtons();
}

// Makes the canvas cover the picture and the buttons together. With a picture 800 wide and a
// button at x 780 that is 80 wide, the extent's right edge is 859 and the canvas becomes 860 wide.
void MapForm::placeButtons() {
    // Without this, moving a design button would store the rounded view position again, and points
    // would drift a little with each zoom.
    relayout_ = true;
    QRect extent(QPoint(0, 0), shownPictureSize());
    for (int i = 0; i < int(buttons_.size()); ++i) {
        QPushButton* b = buttons_[size_t(i)];
        if (!b)
            continue;
        const MapItem& item = map_.maps[i];
        b->move(viewPosition({item.x, item.y}, scale_, {0, 0}));
        extent = extent.united(b->geometry());
    }
    // QRect::right() is the last pixel inside, hence the 1; for an empty extent it is -1, which
    // gives size 0.
    canvas_->resize(extent.right() + 1, extent.bottom() + 1);
    relayout_ = false;
}

void MapForm::setScale(double factor) {
    scale_ = clampScale(factor);
    scalePicture();
}

void MapForm::zoomInStep() {
    setScale(zoomIn(scale_));
}

void MapForm::zoomOutStep() {
    setScale(zoomOut(scale_));
}

void MapForm::fitToView() {
    // The frame is added on both sides: a viewport of 798 by 598 with a frame of 1 is passed as
    // 800 by 600.
    setScale(fitFactor(full_.size(), scroll_->viewport()->size() + QSize(2 * scroll_->frameWidth(), 2 * scroll_->frameWidth())));
}

void MapForm::fullSize() {
    setScale(1.0);
}

void MapForm::wheelWithCtrl(int angleDelta) {
    // The latest turn replaces the earlier ones instead of adding up, and applyWheel looks only at
    // its sign, so a quick burst zooms by one step.
    wheelSteps_ = angleDelta;
    wheelTimer_.start();
}

void MapForm::applyWheel() {
    if (wheelSteps_ > 0)
        zoomInStep();
    else
        zoomOutStep();
}

bool MapForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* e = static_cast<QWheelEvent*>(event);
        if (e->modifiers() & Qt::ControlModifier) {
            wheelWithCtrl(e->angleDelta().y());
            // Consumes the event, so the area does not scroll while it zooms; a wheel turn without
            // Ctrl goes on to the base class.
            return true;
        }
    }
    return CnTranslateForm::eventFilter(watched, event);
}

void MapForm::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    // Done on the first show only, so hiding and showing the window again keeps the operator's
    // zoom. Design mode is not fitted.
    if (!design_ && !fittedOnShow_) {
        fittedOnShow_ = true;
        // The layout has to run first, or the viewport would not have its final size when the
        // factor is worked out.
        if (layout())
            layout()->activate();
        fitToView();
        // While the picture is still loading, the fit above had no size to go by, and
        // pictureDecoded then fits again.
        fitWhenDecoded_ = pictureLoading_;
    }
}

void MapForm::onPlanButton(int index) {
    const MapPlanNode* plan = resolved_.at(size_t(index));
    if (!plan)
        return;
    const QString caption = plan->caption;
    // The plan may end after the dialog has gone; the guarded pointer lets the callback notice
    // that, and the caption is captured as its own copy.
    QPointer<MapForm> self(this);
    const auto ended = [self, caption](const QStringList& failures) {
        if (!self)
            return;
        // Taken inside the callback, so it is the time the outcome arrived, not the time of the
        // click.
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        self->outcome_->setText(
            failures.isEmpty()
                ? delphiFormat(mapText("SMapPlanWentOut"), {time, caption})
                : delphiFormat(mapText("SMapPlanFailures"),
                               {time, caption, failures.join(u' ')}));
    };
    // A plan that started gives no message here; its outcome reaches the label through the
    // callback. The other results are reported at once.
    switch (plans_.runPlan(plan->guid, ended)) {
        case MapPlanRun::Ran:
            return;
        case MapPlanRun::Busy:
            showInformation(mapText("SMapPlanBusy"), this);
            return;
        case MapPlanRun::Refused:
            showInformation(delphiFormat(mapText("SMapPlanRefused"), {plan->caption}), this);
            return;
        case MapPlanRun::NotFound:
            showInformation(delphiFormat(mapText("SMapPlanMissing"), {plan->caption}), this);
            return;
    }
}

// --- Design mode -----------------------------------------------------------------------------

bool MapForm::dropPlan(const QString& guid, QPoint viewportPoint) {
    if (!design_)
        return false;
    // An unknown Guid or a group is refused, and the canvas then leaves the drop unaccepted.
    const MapPlanNode* plan = planIndex_.find(guid);
    if (!plan || plan->group)
        return false;
    // The point comes in viewport coordinates, so the scroll offset is passed along;
    // designButtonChanged passes zero because a button's position is already relative to the
    // canvas.
    const QPoint scroll(scroll_->horizontalScrollBar()->value(), scroll_->verticalScrollBar()->value());
    const QPoint stored = storedPosition(viewportPoint, scale_, scroll);
    MapItem& item = map_.maps.add();
    item.project = plan->guid;
    item.x = stored.x();
    item.y = stored.y();
    item.width = kDefaultButtonWidth;
    item.height = kDefaultButtonHeight;
    // The plan goes in before the button is created because createButton reads its caption; the
    // null entry keeps buttons_ as long as the map meanwhile.
    resolved_.push_back(plan);
    buttons_.push_back(nullptr);
    buttons_.back() = createButton(map_.maps.count() - 1);
    // The new button may reach past the canvas edge, and this enlarges the canvas to hold it.
    placeButtons();
    // The new point's row and its plan drawn red; the other rows stay as they are.
    const int row = map_.maps.count() - 1;
    // The list should be one row behind the map here: with 5 points after the drop, row is 4 and
    // the list must hold 4 rows. Otherwise it is rebuilt.
    if (list_->topLevelItemCount() != row) {
        refreshList();
        return true;
    }
    // The row is added empty first, since fillListRow fetches it by index.
    list_->addTopLevelItem(new QTreeWidgetItem);
    fillListRow(row);
    if (QTreeWidgetItem* node = planItems_.value(plan->guid.toCaseFolded()))
        node->setForeground(0, QBrush(Qt::red));
    return true;
}

void MapForm::designButtonChanged(DesignButton* button) {
    // Moves made by placeButtons and createButton already come from the map and must not be
    // written back.
    if (relayout_)
        return;
    const int index = button->itemIndex();
    if (index < 0 || index >= map_.maps.count())
        return;
    MapItem& item = map_.maps[index];
    const QPoint stored = storedPosition(button->pos(), scale_, {0, 0});
    item.x = stored.x();
    item.y = stored.y();
    item.width = button->width();
    item.height = button->height();
    // Restarted with each move, so the list is refreshed once after the dragging pauses.
    listTimer_.start();
}

void MapForm::showDesignHint() {
    showInformation(mapText("SMapDesignNoCall"), this);
}

void MapForm::deleteButton(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= map_.maps.count())
        return;
    // Read before the removal, because the item is gone afterwards.
    const QString guid = map_.maps[itemIndex].project.toCaseFolded();
    map_.maps.removeAt(itemIndex);
    // After the removal, a list in step with the map has exactly one row more than it. If not, or
    // outside design mode, buttons and list are rebuilt.
    if (!design_ || list_->topLevelItemCount() != map_.maps.count() + 1) {
        buildButtons();
        refreshList();
        return;
    }
    // Only the point's own button and row go; the later ones move up a place.
    const auto at = std::ptrdiff_t(itemIndex);
    if (QPushButton* gone = buttons_[size_t(itemIndex)]) {
        gone->hide();
        // Freed later because the call can come from the button's own context menu, which is its
        // child.
        gone->deleteLater();
    }
    buttons_.erase(buttons_.begin() + at);
    resolved_.erase(resolved_.begin() + at);
    // takeTopLevelItem hands the row over to the caller, so it has to be deleted here.
    delete list_->takeTopLevelItem(itemIndex);
    for (int i = itemIndex; i < map_.maps.count(); ++i) {
        // The cast holds because this part runs in design mode only, where createButton makes
        // DesignButton objects. Without the new index, a later move would be stored in the wrong
        // point.
        if (auto* b = static_cast<DesignButton*>(buttons_[size_t(i)])) {
            b->setItemIndex(i);
            b->setObjectName(QStringLiteral("MapButton%1").arg(i));
        }
        list_->topLevelItem(i)->setText(0, QString::number(i + 1));
    }
    placeButtons();
    // Several points can use the same plan; its tree item loses the red colour only when the last
    // of them is gone.
    bool stillPlaced = false;
    for (const MapItem& item : map_.maps)
        stillPlaced = stillPlaced || item.project.toCaseFolded() == guid;
    if (QTreeWidgetItem* node = planItems_.value(guid); node && !stillPlaced)
        node->setForeground(0, planTree_->palette().brush(QPalette::WindowText));
}

void MapForm::deleteSelectedButtons() {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems())
        rows.push_back(list_->indexOfTopLevelItem(item));
    if (rows.empty())
        return;
    if (!askYesNo(deleteQuery(), true, this))
        return;
    // Sorted from the highest row down, so a removal does not shift rows still to come: of rows 1
    // and 4, row 4 goes first and row 1 keeps its place.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        if (row >= 0 && row < map_.maps.count())
            map_.maps.removeAt(row);
    }
    buildButtons();
    refreshList();
}

// True means that reading has started, not that the picture was accepted. An unsuitable kind of
// file is refused at once; a failure while reading is reported later from the callback.
bool MapForm::choosePicture(const QString& fileName) {
    QString why;
    if (!mapPictureKindOf(fileName, &why)) {
        showInformation(delphiFormat(mapText("SMapPictureRefused"), {why}), this);
        return false;
    }
    // Read and decoded once, on a worker; the picture shown so far stays until then.
    const int run = ++pictureRuns_;
    pictureLoading_ = true;
    setCursor(Qt::BusyCursor);
    // Carries the stored picture, the decoded image and the reason for a refusal from the worker
    // in one result, shared by pointer so that handing it over copies no image data.
    struct Chosen {
        std::optional<Picture> picture;
        QImage image;
        QString why;
    };
    runOffWindow<std::shared_ptr<Chosen>>(
        this,
        [fileName] {
            auto chosen = std::make_shared<Chosen>();
            chosen->picture = loadMapPictureFile(fileName, &chosen->why, {}, &chosen->image);
            return chosen;
        },
        [this, run](const std::shared_ptr<Chosen>& chosen) {
            // A later choice, clearing or preparation has raised the counter, so this result no
            // longer applies.
            if (run != pictureRuns_)
                return;
            unsetCursor();
            if (!chosen->picture) {
                pictureLoading_ = false;
                showInformation(delphiFormat(mapText("SMapPictureRefused"), {chosen->why}), this);
                // The map's own picture, when a choice overtook its decoding.
                if (full_.isNull() && !map_.picture.isEmpty())
                    preparePicture();
                return;
            }
            // The map's picture is replaced only after a successful read. The image was decoded in
            // the same pass, so it goes straight to display.
            map_.picture = std::move(*chosen->picture);
            pictureDecoded(chosen->image, QString());
        });
    return true;
}

void MapForm::clearPicture() {
    if (!askYesNo(deleteQuery(), true, this))
        return;
    map_.picture.clear();
    // With the picture empty, this drops a decoding under way and shrinks the canvas to the extent
    // of the buttons.
    preparePicture();
}

void MapForm::showRowButton(int row) {
    if (QPushButton* b = buttonOf(row))
        scroll_->ensureWidgetVisible(b);
}

void MapForm::fillListRow(int i) {
    QTreeWidgetItem* row = list_->topLevelItem(i);
    const MapItem& item = map_.maps[i];
    row->setText(0, QString::number(i + 1));
    const QString caption = planCaption(i);
    // The text for an invalid plan appears only if the plan was not found; a plan that exists but
    // has an empty caption keeps its empty cell.
    row->setText(1, caption.isEmpty() && !resolved_[size_t(i)] ? invalidPlanText() : caption);
    row->setText(2, QStringLiteral("(%1,%2)").arg(item.x).arg(item.y));
}

// Existing rows are reused and only the surplus or missing ones are removed or added, so a refresh
// does not discard the selection on the rows that stay. resolved_ must already match the map,
// since fillListRow reads it.
void MapForm::refreshList() {
    const int count = map_.maps.count();
    while (list_->topLevelItemCount() > count)
        delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
    while (list_->topLevelItemCount() < count)
        list_->addTopLevelItem(new QTreeWidgetItem);
    for (int i = 0; i < count; ++i)
        fillListRow(i);
    // Plans placed on the map are drawn red (the placed ones gathered once, not per plan).
    QSet<QString> placed;
    for (const MapItem& item : map_.maps)
        placed.insert(item.project.toCaseFolded());
    // A std::function, because the lambda calls itself for the children. Groups are not coloured,
    // but the plans below them are still visited.
    std::function<void(QTreeWidgetItem*)> paint = [&](QTreeWidgetItem* node) {
        if (!node->data(0, kGroupRole).toBool()) {
            const bool used = placed.contains(node->data(0, kGuidRole).toString().toCaseFolded());
            node->setForeground(0, used ? QBrush(Qt::red) : planTree_->palette().brush(QPalette::WindowText));
        }
        for (int c = 0; c < node->childCount(); ++c)
            paint(node->child(c));
    };
    for (int i = 0; i < planTree_->topLevelItemCount(); ++i)
        paint(planTree_->topLevelItem(i));
}

// Runs the dialog modally and copies the edited map back only on acceptance; when it returns
// false, the caller's map is unchanged.
bool showMapForm(MapMgr& map, MapPlans& plans, bool design, QWidget* parent) {
    MapForm form(map, plans, design, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    map.assign(form.workingMap());
    map.picture = form.workingMap().picture;
    map.maps = form.workingMap().maps;
    return true;
}

}  // namespace vx::maps
