/*
 * Shows the custom source tree in two forms, the full tree and a flat filtered copy, and switches
 * between them from the filter box. A text change starts a delay whose timeout searches the full
 * tree, while Ctrl+Enter fills the copy. The selection of the form on show leaves as a signal, and
 * thumbnailsChanged carries the filter text, or an empty string once the full tree is back. The
 * items of both forms point into root_, so the views are emptied before a load replaces it, and
 * fill() has to run afterwards.
 */
#include "main/sources/custom_source_panel.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "main/sources/input_images.h"
#include "main/sources/input_src_store.h"
#include "main/sources/source_list_tab.h"
#include "main/sources/source_tree_widget.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

namespace vx {
namespace {

const QString kUseInputSrc = QStringLiteral("UseInputSrc");
const QString kUseMatrixScene = QStringLiteral("UseMatrixScene");

}  // namespace

CustomSourcePanel::CustomSourcePanel(QTimer* filterTimer, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlInputSrc"));
    const SourceListTab tab = buildSourceListTab(*this, {.tabs = "tcInputSrc",
                                                         .page = "tsInputSrcList",
                                                         .filter = "edtInputSrcFilter",
                                                         .tree = "tvInputSrc",
                                                         .copy = "tvInputSrc2"});
    tcInputSrc = tab.tabs;
    edtInputSrcFilter = tab.filter;
    tvInputSrc = tab.tree;
    tvInputSrc2 = tab.copy;
    view_ = std::make_unique<SourceTreeView>(*tvInputSrc, &inputImages());

    // A timer handed in is not reparented; either one gets the same interval and starts out
    // stopped.
    tmrFilterDelay = filterTimer ? filterTimer : new QTimer(this);
    if (!filterTimer)
        tmrFilterDelay->setObjectName(QStringLiteral("tmrFilterDelay"));
    tmrFilterDelay->setInterval(kFilterDelayMs);
    tmrFilterDelay->stop();
    connect(tmrFilterDelay, &QTimer::timeout, this, &CustomSourcePanel::onFilterDelay);

    connectSourceListTab(
        *this, tab,
        {.dragName = [this](const SourceTreeWidget* t) { return dragNameFor(t); },
         .activate = [this] { activateSelection(); },
         .contextMenu = [this](QWidget* t, QPoint pos) { Q_EMIT contextMenuRequested(t, pos); },
         .filterTextChanged = [this](const QString& text) { onFilterTextChanged(text); }});
}

// root_ and view_ are destroyed before the QWidget base deletes the child trees, so without this
// step the widgets' items would outlive the sources they point to.
CustomSourcePanel::~CustomSourcePanel() {
    // The views' items point into the tree: empty them before the tree goes.
    clearViews();
}

bool CustomSourcePanel::useCustomInputSrc() const {
    return supportInputSrc && useInputSrc && root_.count() > 0;
}

// Leaves both views empty, so fill() has to follow. Without supportInputSrc it returns at once and
// the tree and flags stay as they are.
void CustomSourcePanel::load(const EncryptIniFile& ini) {
    if (!supportInputSrc)
        return;
    clearViews();
    const QString section = QString::fromLatin1(kInputSrcSection);
    loadInputSrcTree(ini, section, root_);
    // With the keys missing, the list is off and matrix scenes are on, the same as the members'
    // initial values.
    useInputSrc = ini.readBool(section, kUseInputSrc, false);
    useMatrixScene = ini.readBool(section, kUseMatrixScene, true);
}

// The early return leaves a stored section untouched when the list is not offered.
void CustomSourcePanel::save(EncryptIniFile& ini) const {
    if (!supportInputSrc)
        return;
    const QString section = QString::fromLatin1(kInputSrcSection);
    ini.writeBool(section, kUseInputSrc, useInputSrc);
    ini.writeBool(section, kUseMatrixScene, useMatrixScene);
    saveInputSrcTree(ini, section, root_);
}

void CustomSourcePanel::clearViews() {
    tvInputSrc2->clear();
    view_->clear();
}

void CustomSourcePanel::fill() {
    tvInputSrc2->clear();
    // The copy is built from the view, so the view has to be filled before the filter runs again.
    view_->fill(root_);
    if (filterShown()) {
        const QString text = edtInputSrcFilter->text();
        if (text.trimmed().isEmpty())
            showFullTree();
        else
            filterSourceTree(*tvInputSrc2, text, *view_, &inputImages());
    }
}

void CustomSourcePanel::refresh() {
    view_->refresh();
}

// isHidden() tells only whether the copy itself was hidden. isVisible() would also be false while
// a parent is off screen, and the filter would then seem to be gone.
bool CustomSourcePanel::filterShown() const {
    return !tvInputSrc2->isHidden();
}

InputSrc* CustomSourcePanel::selectedSource() const {
    return sourceOfItem((filterShown() ? tvInputSrc2 : tvInputSrc)->currentItem());
}

void CustomSourcePanel::selectSource(const InputSrc* source) {
    if (QTreeWidgetItem* item = view_->itemOf(source)) {
        tvInputSrc->setCurrentItem(item);
        tvInputSrc->scrollToItem(item);
    }
    if (!filterShown())
        return;
    // The copy is flat, so its top-level items are all there is to search. For a source the filter
    // left out, the copy's selection stays as it was.
    for (int i = 0; i < tvInputSrc2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tvInputSrc2->topLevelItem(i);
        if (sourceOfItem(item) == source) {
            tvInputSrc2->setCurrentItem(item);
            tvInputSrc2->scrollToItem(item);
            return;
        }
    }
}

std::optional<QString> CustomSourcePanel::dragNameFor(const SourceTreeWidget* tree) const {
    const InputSrc* source = sourceOfItem(tree->currentItem());
    // An unset linkBusy counts as an idle link.
    if (!source || source->isGroup() || (linkBusy && linkBusy()))
        return std::nullopt;
    return tree->objectName();
}

void CustomSourcePanel::showFilteredTree(const QString& text) {
    tvInputSrc->hide();
    filterSourceTree(*tvInputSrc2, text, *view_, &inputImages());
}

void CustomSourcePanel::showFullTree() {
    tvInputSrc2->hide();
    tvInputSrc->show();
}

// There is no leaf check here as there is in dragNameFor, so a receiver has to cope with a group.
void CustomSourcePanel::activateSelection() {
    if (InputSrc* source = selectedSource())
        Q_EMIT activated(source);
}

bool CustomSourcePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtInputSrcFilter && event->type() == QEvent::KeyPress)
        return onFilterKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// A key press while the copy is showing first brings the full tree back, so Down, Up and plain
// Enter work on the full tree and its selection. Returning true swallows the key; false leaves it
// to the edit box, as ordinary typing needs.
bool CustomSourcePanel::onFilterKey(QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool ctrlEnter = enter && (key->modifiers() & Qt::ControlModifier);
    if (filterShown()) {
        showFullTree();
        // Ctrl+Enter sends its own signal below, so the thumbnails hear of the change once per
        // key.
        if (!ctrlEnter)
            Q_EMIT thumbnailsChanged(QString());
    }
    const QString text = edtInputSrcFilter->text();
    if (ctrlEnter) {
        if (!text.trimmed().isEmpty()) {
            showFilteredTree(text);
            Q_EMIT thumbnailsChanged(text);
        } else {
            Q_EMIT thumbnailsChanged(QString());
        }
        return true;
    }
    if (tcInputSrc->currentIndex() != 0)
        return false;
    switch (key->key()) {
        case Qt::Key_Down:
            view_->findNext(text, RingSearchMode::Next);
            return true;
        case Qt::Key_Up:
            view_->findNext(text, RingSearchMode::Previous);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activateSelection();
            return true;
        default:
            return false;
    }
}

void CustomSourcePanel::onFilterTextChanged(const QString& text) {
    // start() restarts a running timer: with changes at 0 and 150 ms, the search runs at about 350
    // ms.
    tmrFilterDelay->start();
    if (text.trimmed().isEmpty() && filterShown()) {
        showFullTree();
        Q_EMIT thumbnailsChanged(QString());
    }
}

void CustomSourcePanel::onFilterDelay() {
    // A QTimer repeats unless it is single-shot; without the stop the search would run again at
    // each interval.
    tmrFilterDelay->stop();
    view_->findNext(edtInputSrcFilter->text(), RingSearchMode::FromHere);
}

}  // namespace vx
