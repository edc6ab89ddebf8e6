/*
 * Lets an operator search, select and call plans, switch cycling and open the plan setup from a
 * panel. The logic object holds the state (selected guid, search text, cycling) and the widget
 * shows it: clicks and keys go to the logic, whose signals come back to move the current row and
 * set the check box. Rows and logic share guids rather than pointers, so the selection outlives a
 * rebuild of the tree and the item is looked up anew at each use. The filling_ flag keeps the
 * widget's own changes to the tree from being taken for choices of the operator.
 */
#include "plans/plan_panel.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/side_panel_buttons.h"
#include "foundation/users/user_mgr.h"
#include "foundation/users/user_rights_rules.h"
#include "plans/plan_texts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::plans {

namespace {

constexpr int kGuidRole = Qt::UserRole;

QString guidOfRow(const QTreeWidgetItem* row) {
    return row ? row->data(0, kGuidRole).toString() : QString();
}

}  // namespace

// --- Logic -----------------------------------------------------------------------------------

PlanPanelLogic::PlanPanelLogic(ProjectHelper& helper, QObject* parent)
    : QObject(parent), helper_(helper) {
    searchTimer_.setObjectName(QStringLiteral("tmrProjectFilter"));
    // Every keystroke restarts the timer, so a burst of typing leads to one search, kSearchDelayMs
    // after the last change.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(kSearchDelayMs);
    connect(&searchTimer_, &QTimer::timeout, this, [this] { search(kSearchFromSelected); });
}

// Gives null when nothing is selected and also when the guid no longer leads to an item, so
// callers must test the result each time.
ProjectItem* PlanPanelLogic::selected() const {
    return selectedGuid_.isEmpty() ? nullptr : helper_.root().findByGuid(selectedGuid_, true);
}

void PlanPanelLogic::select(const ProjectItem* item) {
    selectGuid(item ? item->guid() : QString());
}

void PlanPanelLogic::selectGuid(const QString& guid) {
    // Stops the echo between tree and logic: a row change sets the guid, the signal moves the row,
    // and the second call ends here.
    if (guid.compare(selectedGuid_, Qt::CaseInsensitive) == 0)
        return;
    selectedGuid_ = guid;
    Q_EMIT selectionChanged(guid);
}

void PlanPanelLogic::setSearchText(const QString& text) {
    searchText_ = text;
    searchTimer_.start();
}

Project* PlanPanelLogic::search(int mode) {
    // A search started by key replaces the one still waiting from typing; otherwise the delayed
    // one would run afterwards and could move the selection again.
    searchTimer_.stop();
    ++searchCount_;
    const ProjectItem* current = selected();
    const Project* from =
        current && current->isPlan() ? static_cast<const Project*>(current) : nullptr;
    Project* found = helper_.findProject(searchText_, mode, from);
    // Without a hit the old selection stays.
    if (found)
        select(found);
    return found;
}

CallResult PlanPanelLogic::callSelected(QWidget* parent) {
    ProjectItem* item = selected();
    // Groups can be selected too, but calling one ends here with NotFound and never reaches the
    // helper.
    if (!item || !item->isPlan() || item->isGroup())
        return CallResult::NotFound;
    return helper_.callByOperator(static_cast<Project&>(*item), parent);
}

bool PlanPanelLogic::setup(QWidget* parent) {
    const PlanSetupRights rights = rights_ ? rights_() : PlanSetupRights{};
    // Rights come before the busy test, so a user without them gets the rights message even while
    // a plan is running.
    if (!rights.admin && !rights.permitOption) {
        showError(rightsErrorText(), parent);
        return false;
    }
    if (helper_.isBusy()) {
        showInformation(planBusyText(), parent);
        return false;
    }
    return setup_ && setup_(parent);
}

bool PlanPanelLogic::setCyclingByOperator(bool on, QWidget* parent) {
    if (!checkItemRight(QLatin1StringView(side_button::kPlanCycle), parent)) {
        // The click has already flipped the check box, so the unchanged state is sent out to put
        // it back.
        Q_EMIT cyclingShown(cycling_);
        return false;
    }
    const bool changed = on != cycling_;
    // Stored before the signals, so a slot that asks for the state sees the new value.
    // cyclingShown goes out only on a change, cyclingChanged on every permitted call: switching on
    // what is already on emits just the latter.
    cycling_ = on;
    if (changed)
        Q_EMIT cyclingShown(on);
    Q_EMIT cyclingChanged(on);
    return true;
}

// Sets the state without a rights check and without cyclingChanged, so listeners to the operator's
// switching do not react to a restored value.
void PlanPanelLogic::restoreCycling(bool on) {
    if (on == cycling_)
        return;
    cycling_ = on;
    Q_EMIT cyclingShown(on);
}

// --- Widget ----------------------------------------------------------------------------------

PlanPanel::PlanPanel(PlanPanelLogic& logic, QWidget* parent) : QWidget(parent), logic_(logic) {
    setObjectName(QStringLiteral("PlanPanel"));
    cycle_ = new QCheckBox(this);
    cycle_->setObjectName(QLatin1StringView(side_button::kPlanCycle));
    // Read directly, because cyclingShown reports later changes only.
    cycle_->setChecked(logic_.cycling());
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edtProjectFilter"));
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvProjects"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection stays visible while the search field has the focus.
    QPalette p = tree_->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    tree_->setPalette(p);
    call_ = new QPushButton(this);
    call_->setObjectName(QLatin1StringView(side_button::kPlanCall));
    setup_ = new QPushButton(this);
    setup_->setObjectName(QLatin1StringView(side_button::kPlanSetup));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(call_);
    buttons->addWidget(setup_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(cycle_);
    layout->addWidget(search_);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);

    // Uses clicked, which setChecked does not emit, so a state coming back through cyclingShown is
    // not handled as another operator action.
    connect(cycle_, &QCheckBox::clicked, this,
            [this](bool on) { logic_.setCyclingByOperator(on, this); });
    connect(&logic_, &PlanPanelLogic::cyclingShown, cycle_, &QCheckBox::setChecked);
    connect(search_, &QLineEdit::textChanged, &logic_, &PlanPanelLogic::setSearchText);
    connect(call_, &QPushButton::clicked, this, [this] { logic_.callSelected(this); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { logic_.callSelected(this); });
    connect(setup_, &QPushButton::clicked, this, [this] { logic_.setup(this); });
    // Clearing or refilling the tree changes the current row as well. Without the flag, a refill
    // would overwrite the selected guid that fill needs afterwards to find the row again.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (!filling_)
            logic_.selectGuid(guidOfRow(row));
    });
    connect(&logic_, &PlanPanelLogic::selectionChanged, this, &PlanPanel::showSelection);
    ProjectHelper& helper = logic_.helper();
    connect(&helper, &ProjectHelper::projectsChanged, this, &PlanPanel::fill);
    connect(&helper, &ProjectHelper::currentChanged, this, &PlanPanel::markCurrent);
    connect(&getLangManager(), &LangMgr::languageChanged, this, &PlanPanel::retranslate);
    // Also fills the tree for the first time, so it comes after all widgets and connections exist.
    retranslate();
}

PlanPanel::~PlanPanel() = default;

void PlanPanel::retranslate() {
    cycle_->setText(planCycleSwitchText());
    call_->setText(callPlanText());
    setup_->setText(setupPlansText());
    // Plans made from unnamed scenes show a caption in the language.
    fill();
}

void PlanPanel::fill() {
    filling_ = true;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    ProjectHelper& helper = logic_.helper();
    addRows(nullptr, helper.treeEntries(helper.root(), true));
    tree_->setUpdatesEnabled(true);
    // Dropped before the selection is restored. Setting the current row below does call
    // selectGuid, but with the guid already held, so nothing is emitted.
    filling_ = false;
    markCurrent();
    if (QTreeWidgetItem* row = rowOf(logic_.selectedGuid())) {
        tree_->setCurrentItem(row);
        tree_->scrollToItem(row);
    } else {
        // The selected plan is gone or hidden from this user.
        logic_.selectGuid(QString());
        tree_->scrollToTop();
    }
}

void PlanPanel::addRows(QTreeWidgetItem* parent, const std::vector<PlanTreeEntry>& entries) {
    for (const PlanTreeEntry& e : entries) {
        auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        row->setText(0, e.text);
        // Entries without an item get an empty guid; choosing such a row clears the selection in
        // the logic.
        row->setData(0, kGuidRole, e.item ? e.item->guid() : QString());
        if (images_)
            row->setIcon(0, images_(e.image));
        if (!e.children.empty())
            addRows(row, e.children);
        // Groups open, while plans that have rows below them stay collapsed. The row already
        // belongs to the tree here, which setExpanded needs to take effect.
        if (e.item && e.item->isGroup())
            row->setExpanded(true);
    }
}

QTreeWidgetItem* PlanPanel::rowOf(const QString& guid) const {
    // Without this test an empty guid would match the first row that has no item.
    if (guid.isEmpty())
        return nullptr;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (guidOfRow(*it).compare(guid, Qt::CaseInsensitive) == 0)
            return *it;
    }
    return nullptr;
}

void PlanPanel::markCurrent() {
    const QString& current = logic_.helper().currentGuid();
    // Visits every row, because the default brush has to take the colour off the row that was
    // current before.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const bool isCurrent =
            !current.isEmpty() && guidOfRow(*it).compare(current, Qt::CaseInsensitive) == 0;
        (*it)->setForeground(0, isCurrent ? QBrush(Qt::red) : QBrush());
    }
}

void PlanPanel::showSelection(const QString& guid) {
    QTreeWidgetItem* row = rowOf(guid);
    // Ends here when the choice came from the tree itself, so the view does not scroll under the
    // mouse. An empty or unknown guid gives a null row, which clears the current one.
    if (row == tree_->currentItem())
        return;
    filling_ = true;
    tree_->setCurrentItem(row);
    filling_ = false;
    if (row)
        tree_->scrollToItem(row);
}

// Sees the search field's keys before the field does. Returning true consumes them, so the
// operator can step through the hits and call a plan without leaving the field; other keys edit
// the text as usual.
bool PlanPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != search_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            logic_.search(PlanPanelLogic::kSearchNext);
            return true;
        case Qt::Key_Up:
            logic_.search(PlanPanelLogic::kSearchPrevious);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            logic_.callSelected(this);
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

}  // namespace vx::plans
