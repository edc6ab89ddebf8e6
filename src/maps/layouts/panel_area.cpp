/*
 * Manages the video panels on a scrollable canvas: shows them from a preset grid or a stored
 * layout, lets the operator draw new ones, and saves arrangements by name. The canvas widget only
 * forwards its resize and left-button events; the drawing state lives in the area. Presets and
 * stored layouts follow the same path: settle unsaved work, clear the panels, create the new ones.
 * That order matters, because saving reads the positions from the live panels. An unsaved
 * arrangement that the operator declines to name goes into the joint layout, which is shown at the
 * next start.
 */
#include "maps/layouts/panel_area.h"

#include "foundation/delphi/format_text.h"
#include "foundation/ui/prompt.h"
#include "maps/layouts/design_panel.h"
#include "maps/map_texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace vx::maps {

// The scroll box's surface: panels live on it and the operator draws new ones in its free
// space.
class PanelCanvas : public QWidget {
public:
    PanelCanvas(PanelArea* area, QWidget* parent) : QWidget(parent), area_(area) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        area_->canvasResized();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            area_->beginDraw(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A move event reports no single button, so the held buttons are tested instead.
        if (e->buttons() & Qt::LeftButton)
            area_->drawTo(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            area_->endDraw();
    }

private:
    PanelArea* area_;
};

PanelArea::PanelArea(const QString& layoutFile, QWidget* parent)
    : QWidget(parent), layouts_(std::make_unique<PanelLayout>(layoutFile)) {
    buildControls();
    layoutBox_->addItems(layouts_->names());
    // Adding entries selects the first one; none is selected here because no named layout has been
    // shown yet.
    layoutBox_->setCurrentIndex(-1);
    // Without a stored joint layout the area starts with a 3 x 3 grid of movable panels, which
    // canvasResized() refits while startGrid_ holds. Panels of a stored layout keep their saved
    // bounds instead.
    if (layouts_->joint().items.empty()) {
        for (const QRect& cell : gridCells(canvas_->size(), 3, 3))
            createPanel(cell, true);
        startGrid_ = true;
    } else {
        showItems(layouts_->joint());
    }
}

PanelArea::~PanelArea() {
    finish();
}

void PanelArea::finish() {
    if (finished_)
        return;
    // Set before the check, so a second call, such as the destructor's after an explicit finish(),
    // does not ask again.
    finished_ = true;
    leaveUnsavedCheck();
}

QWidget* PanelArea::canvas() const {
    return canvas_;
}

void PanelArea::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sbPanels"));
    // The canvas follows the viewport's size, and each change reaches canvasResized().
    scroll_->setWidgetResizable(true);
    canvas_ = new PanelCanvas(this, scroll_);
    canvas_->setObjectName(QStringLiteral("PanelCanvas"));
    canvas_->resize(800, 400);
    scroll_->setWidget(canvas_);
    root->addWidget(scroll_, 1);

    auto* tools = new QWidget(this);
    tools->setFixedHeight(kToolRowHeight);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(4, 2, 4, 2);
    customLabel_ = new QLabel(tools);
    layoutBox_ = new QComboBox(tools);
    layoutBox_->setObjectName(QStringLiteral("cbLayouts"));
    layoutBox_->setEditable(false);
    layoutBox_->setMinimumWidth(140);
    // activated fires only when the user picks an entry; the index changes made in code when
    // adding or deleting a layout must not load one.
    connect(layoutBox_, &QComboBox::activated, this,
            [this](int index) { chooseLayout(layoutBox_->itemText(index)); });
    addButton_ = new QPushButton(QStringLiteral("+"), tools);
    addButton_->setObjectName(QStringLiteral("btnAddLayout"));
    connect(addButton_, &QPushButton::clicked, this, &PanelArea::addLayout);
    deleteButton_ = new QPushButton(QStringLiteral("−"), tools);
    deleteButton_->setObjectName(QStringLiteral("btnDeleteLayout"));
    connect(deleteButton_, &QPushButton::clicked, this, &PanelArea::deleteLayout);
    presetLabel_ = new QLabel(tools);
    row->addWidget(customLabel_);
    row->addWidget(layoutBox_);
    row->addWidget(addButton_);
    row->addWidget(deleteButton_);
    row->addSpacing(12);
    row->addWidget(presetLabel_);
    // Presets are side lengths, while names and labels show the panel count: a side of 3 gives the
    // button 9 and a 3 x 3 grid.
    for (int n : kPresets) {
        auto* b = new QPushButton(QString::number(n * n), tools);
        b->setObjectName(QStringLiteral("btnGrid%1").arg(n * n));
        b->setToolTip(QString::number(n * n));
        b->setFixedWidth(32);
        connect(b, &QPushButton::clicked, this, [this, n] { applyGrid(n); });
        row->addWidget(b);
        gridButtons_.push_back(b);
    }
    row->addStretch(1);
    newButton_ = new QPushButton(tools);
    newButton_->setObjectName(QStringLiteral("btnNewLayout"));
    connect(newButton_, &QPushButton::clicked, this, &PanelArea::newLayout);
    row->addWidget(newButton_);
    root->addWidget(tools);
    translate();
}

void PanelArea::translate() {
    customLabel_->setText(mapText("SLayoutCustom"));
    addButton_->setToolTip(mapText("SLayoutAddHint"));
    deleteButton_->setToolTip(mapText("SLayoutDeleteHint"));
    presetLabel_->setText(mapText("SLayoutPreset"));
    newButton_->setText(mapText("SLayoutNew"));
}

void PanelArea::canvasResized() {
    if (!startGrid_)
        return;
    const std::vector<QRect> cells = gridCells(canvas_->size(), 3, 3);
    // Cells and panels are paired by index, so a differing count must stop here.
    if (cells.size() != panels_.size())
        return;
    for (size_t i = 0; i < cells.size(); ++i)
        panels_[i]->setGeometry(cells[i]);
}

// The object name and item index both come from the panel count before the new panel is appended:
// on an empty canvas the first panel gets 0, the next 1. `design` decides whether the mouse can
// move and resize it.
DesignPanel* PanelArea::createPanel(const QRect& bounds, bool design) {
    auto* panel = new DesignPanel(canvas_);
    panel->setObjectName(QStringLiteral("LayoutPanel%1").arg(panels_.size()));
    panel->setGeometry(bounds);
    panel->setDesignFlag(design);
    panel->setTranslucent(true);
    panel->setItemIndex(int(panels_.size()));
    connect(panel, &DesignPanel::selected, this,
            [this](DesignPanel* p, int index) {
                keepPanels();  // pressed: the operator may move or resize it
                selectPanel(index);
                Q_EMIT panelSelected(p, index);
            });
    panel->show();
    panel->raise();
    panels_.push_back(panel);
    return panel;
}

void PanelArea::clearPanels() {
    keepPanels();
    // The callback runs for every panel before the first one is hidden or scheduled for deletion,
    // so it still gets live widgets.
    if (closeLive_) {
        for (DesignPanel* p : panels_)
            closeLive_(p);
    }
    for (DesignPanel* p : panels_) {
        p->hide();
        // Deletion waits for the event loop, so a panel whose own event led here is not destroyed
        // while its handler is still running.
        p->deleteLater();
    }
    panels_.clear();
    // A draw in progress must be dropped too, or the next pointer move would resize a panel that
    // is going away.
    drawing_ = nullptr;
    drawState_ = DrawState::Idle;
}

// A panel that is not in the list is ignored, so removing the same one twice does no harm. As in
// clearPanels(), a half-drawn panel also ends the draw.
void PanelArea::removePanel(DesignPanel* panel) {
    const auto it = std::find(panels_.begin(), panels_.end(), panel);
    if (it == panels_.end())
        return;
    panels_.erase(it);
    keepPanels();
    if (drawing_ == panel) {
        drawing_ = nullptr;
        drawState_ = DrawState::Idle;
    }
    panel->hide();
    panel->deleteLater();
}

// Adds to whatever is on the canvas; callers that replace a layout clear it first. The panels are
// fixed, not movable.
void PanelArea::showItems(const NamedLayout& layout) {
    for (const PanelLayoutItem& item : layout.items)
        createPanel(item.rect(), false);
}

DesignPanel* PanelArea::selectedPanel() const {
    for (DesignPanel* p : panels_) {
        if (p->isSelected())
            return p;
    }
    return nullptr;
}

// Repaints every panel, so the old selection is cleared in the same pass. An index no panel has
// leaves nothing selected.
void PanelArea::selectPanel(int itemIndex) {
    for (DesignPanel* p : panels_) {
        const bool on = p->itemIndex() == itemIndex;
        p->setBorderWidth(DesignPanel::kDefaultBorderWidth);
        p->setBorderColor(on ? QColor(Qt::red) : QColor(Qt::green));
        p->setSelected(on);
    }
}

void PanelArea::applyGrid(int n) {
    // Must run before clearPanels(): it may save the arrangement, and that is read from the panels
    // still on the canvas.
    leaveUnsavedCheck();
    clearPanels();
    for (const QRect& cell : gridCells(canvas_->size(), n, n))
        createPanel(cell, false);
}

bool PanelArea::chooseLayout(const QString& name) {
    leaveUnsavedCheck();
    // Looked up after the unsaved check, which can itself append a named layout. An unknown name
    // returns with the present panels left in place.
    const int index = layouts_->indexOfName(name);
    if (index < 0)
        return false;
    clearPanels();
    showItems(layouts_->named()[size_t(index)]);
    return true;
}

void PanelArea::newLayout() {
    if (!askYesNo(mapText("SLayoutNewQuery"), false, this))
        return;
    clearPanels();
    // Set after clearing: the empty canvas now counts as work in progress, which addLayout()
    // requires before it stores anything.
    unsaved_ = true;
}

// Panels are stored in list order, numbered from 0. A maximised panel is stored with the bounds it
// would return to, not its temporary full size. The fields go in as width, height, top, left: a
// first panel of 200 x 100 at x 10, y 20 becomes {200, 100, 20, 10, 0}.
std::vector<PanelLayoutItem> PanelArea::currentItems() const {
    std::vector<PanelLayoutItem> out;
    int order = 0;
    for (const DesignPanel* p : panels_) {
        const QRect g = p->isMaximized() ? p->restoreBounds() : p->geometry();
        out.push_back({g.width(), g.height(), g.top(), g.left(), order++});
    }
    return out;
}

bool PanelArea::writeFile() {
    if (layouts_->save())
        return true;
    showError(delphiFormat(mapText("SLayoutSaveFailed"), {layouts_->fileName()}), this);
    return false;
}

// Does nothing unless there is unsaved work with at least one panel. A cancelled, empty, duplicate
// or refused name returns before unsaved_ is cleared, so the button can be used again.
void PanelArea::addLayout() {
    if (!unsaved_ || panels_.empty())
        return;
    TextPromptRequest r;
    r.caption = mapText("SLayoutNameCaption");
    r.label = mapText("SLayoutNamePrompt");
    r.parent = this;
    const std::optional<QString> answer = askText(r);
    if (!answer)
        return;
    // Trimmed before the check, so a name of blanks counts as empty and the stored name has no
    // outer spaces.
    const QString name = answer->trimmed();
    switch (layouts_->checkNewName(name)) {
        case LayoutNameCheck::Empty:
            return;
        case LayoutNameCheck::Exists:
            showInformation(mapText("SLayoutNameExists"), this);
            return;
        case LayoutNameCheck::BadCharacter:
        case LayoutNameCheck::Reserved:
            showInformation(delphiFormat(mapText("SLayoutNameRefused"), {name}), this);
            return;
        case LayoutNameCheck::Ok:
            break;
    }
    layouts_->named().push_back(NamedLayout{name, currentItems()});
    writeFile();
    layoutBox_->addItem(name);
    unsaved_ = false;
}

// Yes leads to the name prompt; no overwrites the single joint layout. If the canvas is empty, the
// joint layout is saved without items, and the next start shows the 3 x 3 grid. The flag is
// cleared after either answer, so the question is not repeated for the same work.
void PanelArea::leaveUnsavedCheck() {
    if (!unsaved_)
        return;
    if (askYesNo(mapText("SLayoutUnsavedQuery"), false, this)) {
        addLayout();
    } else {
        layouts_->joint().name = jointLayoutName();
        layouts_->joint().items = currentItems();
        writeFile();
    }
    unsaved_ = false;
}

void PanelArea::deleteLayout() {
    const QString name = layoutBox_->currentText();
    if (layoutBox_->currentIndex() < 0 || name.isEmpty())
        return;
    if (!askYesNo(mapText("SLayoutDeleteQuery"), false, this))
        return;
    layouts_->deleteByName(name);
    writeFile();
    layoutBox_->removeItem(layoutBox_->currentIndex());
    // Removing the current entry makes the combo box select a neighbour; clearing the selection
    // keeps a second press from offering that one for deletion. The panels on the canvas stay as
    // they are.
    layoutBox_->setCurrentIndex(-1);
}

// Only notes the starting point. The panel is created by drawTo() once the pointer has moved far
// enough, so a plain click leaves none behind.
void PanelArea::beginDraw(QPoint point) {
    keepPanels();
    drawStart_ = point;
    drawState_ = DrawState::Pressed;
    drawing_ = nullptr;
}

void PanelArea::drawTo(QPoint point) {
    if (drawState_ == DrawState::Idle)
        return;
    // The pointer stays inside the panel area while drawing.
    point.setX(std::clamp(point.x(), 0, std::max(canvas_->width() - 1, 0)));
    // Limits the point to the last pixel inside, 0..799 for a width of 800. The inner max keeps
    // the upper bound from going below 0 on an empty canvas, which std::clamp does not allow.
    point.setY(std::clamp(point.y(), 0, std::max(canvas_->height() - 1, 0)));
    if (drawState_ == DrawState::Pressed) {
        // Both axes must be within the threshold to count as a click; passing it on one axis is
        // enough to start a panel.
        if (std::abs(point.x() - drawStart_.x()) <= kDragThreshold &&
            std::abs(point.y() - drawStart_.y()) <= kDragThreshold)
            return;
        // Created movable, so the operator can adjust the panel after drawing it.
        drawing_ = createPanel(drawnRect(drawStart_, point), true);
        drawState_ = DrawState::Drawing;
        return;
    }
    if (drawing_)
        drawing_->setGeometry(drawnRect(drawStart_, point));
}

// Forgets only the drawing state; the finished panel stays in the list and on the canvas.
void PanelArea::endDraw() {
    drawState_ = DrawState::Idle;
    drawing_ = nullptr;
}

}  // namespace vx::maps
