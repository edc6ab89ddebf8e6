/*
 * Runs the extender tool's main window: two lists of RX and TX boxes, their menus and a status
 * line. Discovery and the status tasks feed records into the model, a timer applies them, and the
 * model's rowsChanged signal redraws the lists. Commands start from the focused or checked rows,
 * check that the box is free, and go out either as a job with its own message or as tasks counted
 * in the status line. Rows move as boxes come and go, so a command that waits for a dialog or an
 * answer finds its box again by MAC.
 */
#include "extender/extender_window.h"

#include "extender/box_dialogs.h"
#include "extender/box_protocol.h"
#include "extender/extender_texts.h"
#include "extender/firmware.h"
#include "extender/firmware_upgrade.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/show_info_dlg.h"
#include "foundation/users/user_mgr.h"
#include "foundation/ui/screen_fit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <tuple>

namespace vx::extender {
namespace {

void windowLog(const QString& text) {
    debugLog(QStringLiteral("tarnix"), text);
}

QString lampStyle(const char* colour) {
    return QStringLiteral("QLabel { color: %1; font-size: 14pt; }").arg(QLatin1String(colour));
}

// A row's name, marked while its box does not answer, or as gone.
QString rowName(const BoxRow& row) {
    if (row.box.online)
        return row.displayName();
    // The gone flag is only looked at for a box that is not online, so a box that answers again
    // loses either mark.
    return row.displayName() + QStringLiteral(" [") +
           kmText(row.gone ? "SKmRowGone" : "SKmRowNoAnswer") + u']';
}

// A telling names this many boxes at the most and counts the others: the status line stays a
// few lines high however many boxes fall silent at once.
constexpr int kNamedBoxes = 5;

// Seven silent boxes give the first five addresses or names, joined by commas, followed by "and 2
// more"; five or fewer are listed in full.
QString boxesText(const QStringList& boxes) {
    QString text = boxes.mid(0, kNamedBoxes).join(QStringLiteral(", "));
    if (boxes.size() > kNamedBoxes)
        text += u' ' + delphiFormat(kmText("SKmMoreBoxes"), {int(boxes.size() - kNamedBoxes)});
    return text;
}

// The item's row in its list and the list's role of every column.
enum TxColumn { TxName, TxNumber, TxIp, TxUsb1, TxUsb2, TxState };
// The values are column positions: they must follow the order of the header texts given to
// makeList in the constructor.
enum RxColumn { RxName, RxNumber, RxIp, RxUsb };

}  // namespace

// Builds the workers first, then the widgets, then the connections, and starts the timers and
// discovery last, so that their first signals already find the model and the window listening.
ExtenderWindow::ExtenderWindow(ExtenderWindowOptions options, QWidget* parent)
    : CnTranslateForm(parent), options_(std::move(options)) {
    setWindowTitle(kmText("SKMAppCaption"));
    resize(1000, 620);
    const ExtenderSettings& s = options_.settings;
    jobs_ = std::make_unique<BoxJobs>(s, this);
    // The status checks share the commands' link: two logins to one box never cross.
    tasks_ = std::make_unique<BoxTaskPool>(s, this, &jobs_->link());
    BoxDiscovery::Options d;
    d.boxPort = s.boxPort;
    d.localPortBase = s.localPortBase;
    d.broadcastAddresses = s.broadcastAddresses;
    d.intervalMs = s.discoveryIntervalMs;
    d.answerWindowMs = s.discoveryAnswerWindowMs;
    discovery_ = std::make_unique<BoxDiscovery>(d, this);

    // Lists.
    auto makeList = [this](const QStringList& headers) {
        auto* list = new QTreeWidget(this);
        list->setRootIsDecorated(false);
        list->setHeaderLabels(headers);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->header()->setSectionResizeMode(QHeaderView::Interactive);
        list->header()->setDefaultSectionSize(90);
        return list;
    };
    // The header order here and in txList is what RxColumn and TxColumn index; a column added or
    // moved needs the same change there.
    rxList = makeList({kmText("SKmColName"), QStringLiteral("#"), QStringLiteral("IP"),
                       kmText("SKmColUsb")});
    txList = makeList({kmText("SKmColName"), QStringLiteral("#"), QStringLiteral("IP"),
                       QStringLiteral("USB1"), QStringLiteral("USB2"), kmText("SKmColState")});
    // The state column is as wide as its texts (the list scrolls sideways if need be).
    txList->header()->setSectionResizeMode(TxState, QHeaderView::ResizeToContents);
    rxList->setObjectName(QStringLiteral("RXTreeList"));
    txList->setObjectName(QStringLiteral("TxTreeList"));
    // Builds one half of the window: title, filter line and list. The filter parameter is a
    // reference to the window's own member, which is set here.
    auto makeSide = [this](const QString& caption, QTreeWidget* list, QLineEdit*& filter,
                           int type) {
        auto* side = new QWidget(this);
        auto* layout = new QVBoxLayout(side);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(caption, side);
        filter = new QLineEdit(side);
        filter->setPlaceholderText(kmText("SKmFilterHint"));
        auto* search = new QPushButton(kmText("SKmSearch"), side);
        auto* row = new QHBoxLayout;
        row->addWidget(filter);
        row->addWidget(search);
        // The handlers keep this copy of the pointer, not the reference parameter, because they
        // run long after makeSide has returned.
        QLineEdit* edit = filter;
        auto run = [this, edit, type] { model_.search(type, edit->text()); };
        connect(search, &QPushButton::clicked, this, run);
        connect(filter, &QLineEdit::returnPressed, this, run);
        // Only the TX side gets this button, since clicking an RX box narrows the TX list and
        // there must be a way back. It clears the filter line as well, so the line and the list
        // agree.
        if (type == kTxBox) {
            auto* all = new QPushButton(kmText("SKmShowAll"), side);
            connect(all, &QPushButton::clicked, this, [this, edit] {
                edit->clear();
                model_.search(kTxBox, {});
            });
            row->addWidget(all);
        }
        layout->addWidget(title);
        layout->addLayout(row);
        layout->addWidget(list);
        return side;
    };
    auto* splitter = new QSplitter(this);
    splitter->addWidget(makeSide(kmText("SKmRxList"), rxList, rxFilter, kRxBox));
    splitter->addWidget(makeSide(kmText("SKmTxList"), txList, txFilter, kTxBox));

    // Status bar: message, cycle progress, discovery and query lamps.
    message_ = new QLabel(this);
    message_->setWordWrap(true);  // the account message is long
    progress_ = new QProgressBar(this);
    progress_->setMaximumWidth(160);
    // A range of 0 to 0 would make the bar show an endless busy animation, so it starts as 0 of 1;
    // refreshFlags keeps the same lower limit.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    discoveryLamp_ = new QLabel(QStringLiteral("●"), this);
    queryLamp_ = new QLabel(QStringLiteral("●"), this);
    keepOwnText(discoveryLamp_);
    keepOwnText(queryLamp_);
    btnAccount = new QPushButton(kmText("SKmAccountButton"), this);
    btnAccount->setObjectName(QStringLiteral("btnAccount"));
    connect(btnAccount, &QPushButton::clicked, this, &ExtenderWindow::setBoxAccount);
    auto* bar = new QHBoxLayout;
    bar->addWidget(message_, 1);
    bar->addWidget(btnAccount);
    bar->addWidget(progress_);
    bar->addWidget(new QLabel(kmText("SKmDiscovery"), this));
    bar->addWidget(discoveryLamp_);
    bar->addWidget(new QLabel(kmText("SKmStatusQuery"), this));
    bar->addWidget(queryLamp_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bar);

    buildMenus();
    // The position arrives in the coordinates of the list's viewport, not of the list with its
    // header, so it is mapped from there. While a search runs menuFor gives null and no menu
    // opens.
    connect(rxList, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* m = menuFor(kRxBox))
            popupMenuOnScreen(m, rxList->viewport()->mapToGlobal(at));
    });
    connect(txList, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* m = menuFor(kTxBox))
            popupMenuOnScreen(m, txList->viewport()->mapToGlobal(at));
    });
    // A click on an RX box shows the TX boxes linked to it (and those without a link).
    connect(rxList, &QTreeWidget::itemClicked, this, [this] {
        // During a search or a status cycle the click only moves the focus and leaves the filter
        // alone.
        if (!model_.discovering() && !model_.cycleBusy())
            model_.filterTxByRx(focusedAddress(kRxBox));
    });
    // itemChanged comes for texts and colours too; only the name column carries the check box, so
    // the others are ignored. Changes made by refreshLists do not arrive here, as it blocks the
    // list's signals.
    connect(txList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == TxName)
            model_.setChecked(txList->indexOfTopLevelItem(item), item->checkState(TxName) == Qt::Checked);
    });
    // The focus follows a box, not a row: rows move when boxes come and go.
    connect(txList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The MAC is stored before the refresh because refreshLists reads it: it finds the TX
        // box's partner and marks that RX box blue and bold.
        txFocusMac_ = macOfItem(kTxBox, item);
        refreshLists();
    });
    // The RX focus changes no colours, so remembering the MAC is enough and no refresh follows.
    connect(rxList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { rxFocusMac_ = macOfItem(kRxBox, item); });

    auto* monitor = new QAction(kmText("SKmMenuMonitor"), this);
    monitor->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Alt+F11")),
                           QKeySequence(QStringLiteral("Ctrl+Alt+Shift+F11")),
                           QKeySequence(QStringLiteral("Alt+Shift+F11"))});
    connect(monitor, &QAction::triggered, this, &ExtenderWindow::showMonitor);
    // The action is in no menu; adding it to the window is what makes its shortcuts work.
    addAction(monitor);

    // Sources of records.
    connect(discovery_.get(), &BoxDiscovery::cycleStarted, &model_, &ExtenderModel::discoveryStarted);
    connect(discovery_.get(), &BoxDiscovery::boxFound, &model_, &ExtenderModel::boxDiscovered);
    connect(discovery_.get(), &BoxDiscovery::cycleEnded, &model_, &ExtenderModel::discoveryEnded);
    connect(tasks_.get(), &BoxTaskPool::boxStatus, &model_, &ExtenderModel::boxStatus);
    connect(tasks_.get(), &BoxTaskPool::boxOffline, &model_, &ExtenderModel::boxOffline);
    connect(tasks_.get(), &BoxTaskPool::taskDone, &model_, &ExtenderModel::taskDone);
    // Results of link and cancel tasks come to the window, which counts them for the batch
    // summary, while taskDone goes to the model.
    connect(tasks_.get(), &BoxTaskPool::actionDone, this,
            &ExtenderWindow::onActionDone);
    connect(&model_, &ExtenderModel::rowsChanged, this, &ExtenderWindow::refreshLists);
    connect(&model_, &ExtenderModel::flagsChanged, this, &ExtenderWindow::refreshFlags);

    clock_.start();
    // The model is given times of this clock, so its mark of the last cycle starts at the clock's
    // own zero.
    model_.setLastCycle(0);
    applyTimer_.setInterval(s.applyTickMs);
    connect(&applyTimer_, &QTimer::timeout, this, &ExtenderWindow::onApplyTick);
    applyTimer_.start();
    // This timer only asks five times a second whether a cycle is due; the distance between cycles
    // is statusCycleMs.
    statusTimer_.setInterval(200);
    connect(&statusTimer_, &QTimer::timeout, this, &ExtenderWindow::onStatusTick);
    statusTimer_.start();
    // A failed start does not close the window: the reason goes to the status line.
    if (!discovery_->start())
        message_->setText(discovery_->errorText());
    if (!s.hasAccount()) {
        // A damaged settings file is named: the account and the broadcast list went with it.
        message_->setText(s.unreadSettings.isEmpty()
                              ? kmText("SKmNoAccount")
                              : s.unreadSettings + u'\n' + kmText("SKmNoAccount"));
    }
    refreshFlags();
    formCreated();
}

// Silences the sources before the work they feed: first the flag and the timers, then discovery
// and the TFTP service, and last the tasks and the jobs. The tasks stop before the jobs because
// the pool uses the link that jobs_ owns.
ExtenderWindow::~ExtenderWindow() {
    closing_ = true;
    applyTimer_.stop();
    statusTimer_.stop();
    discovery_->stop();
    if (tftp_)
        tftp_->stop();
    tasks_->stop();
    jobs_->stopAll();
}

// Closing comes before destruction, and the timers still run in between. The flag keeps
// onStatusTick from adding tasks to the pool that is stopped here.
void ExtenderWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;
    discovery_->stop();
    tasks_->stop();
    CnTranslateForm::closeEvent(event);
}

QString ExtenderWindow::statusText() const {
    return message_->text();
}

// Fills both menus once. The TX entries collected in txSingleActions_ act on one box and are
// hidden by menuFor when several are checked; link, cancel, the two check commands and the
// versions remain.
void ExtenderWindow::buildMenus() {
    rxMenu_ = new QMenu(this);
    auto add = [this](QMenu* menu, const char* text, std::function<void()> handler) {
        QAction* a = menu->addAction(kmText(text));
        connect(a, &QAction::triggered, this, std::move(handler));
        return a;
    };
    add(rxMenu_, "SKmMenuReset", [this] { factoryReset(kRxBox); });
    rxMenu_->addSeparator();
    add(rxMenu_, "SKmMenuGeneral", [this] { generalConfig(kRxBox); });
    add(rxMenu_, "SKmMenuNet", [this] { netParams(kRxBox); });
    add(rxMenu_, "SKmMenuUsers", [this] { boxUsers(); });
    add(rxMenu_, "SKmMenuStatus", [this] { businessStatus(kRxBox); });
    rxMenu_->addSeparator();
    add(rxMenu_, "SKmMenuUpgrade", [this] { upgrade(kRxBox); });
    add(rxMenu_, "SKmMenuVersions", [this] { versions(kRxBox); });

    txMenu_ = new QMenu(this);
    txSingleActions_ << add(txMenu_, "SKmMenuReset", [this] { factoryReset(kTxBox); });
    // Separators are collected too, otherwise hiding the entries around them would leave stray
    // lines.
    txSingleActions_ << txMenu_->addSeparator();
    txSingleActions_ << add(txMenu_, "SKmMenuGeneral", [this] { generalConfig(kTxBox); });
    txSingleActions_ << add(txMenu_, "SKmMenuNet", [this] { netParams(kTxBox); });
    txSingleActions_ << add(txMenu_, "SKmMenuStatus", [this] { businessStatus(kTxBox); });
    txSingleActions_ << txMenu_->addSeparator();
    add(txMenu_, "SKmMenuLink", [this] { linkBusiness(); });
    add(txMenu_, "SKmMenuCancel", [this] { cancelBusiness(); });
    txSingleActions_ << txMenu_->addSeparator();
    txSingleActions_ << add(txMenu_, "SKmMenuUpgrade", [this] { upgrade(kTxBox); });
    txMenu_->addSeparator();
    add(txMenu_, "SKmMenuAll", [this] { checkAll(); });
    add(txMenu_, "SKmMenuInverse", [this] { invertChecks(); });
    txMenu_->addSeparator();
    add(txMenu_, "SKmMenuVersions", [this] { versions(kTxBox); });
}

// Returns the menu for a list, or null while a search runs. The caller must check for null before
// opening it.
QMenu* ExtenderWindow::menuFor(int deviceType) {
    if (model_.discovering())
        return nullptr;
    if (deviceType == kRxBox)
        return rxMenu_;
    // One checked box still leaves the full menu; from two on the single-box entries go.
    const bool many = model_.checkedTxRows().size() >= 2;
    // Visibility is set at each opening in both directions, so the entries come back once fewer
    // than two boxes are checked.
    for (QAction* a : txSingleActions_)
        a->setVisible(!many);
    return txMenu_;
}

// Brings both lists in line with the model, with item i showing row i, and then puts the focus
// back on the boxes that had it. It reuses the items, so it can run on each change of the model.
void ExtenderWindow::refreshLists() {
    // Without the blocks, setCheckState would report back to the model, and setCurrentItem would
    // call this method again through currentItemChanged.
    const QSignalBlocker blockTx(txList);
    const QSignalBlocker blockRx(rxList);
    // The rows have changed already: the focused boxes are known by their MAC, never by the
    // row they had.
    const QString txFocusMac = txFocusMac_;
    const QString rxFocusMac = rxFocusMac_;
    QTreeWidgetItem* txFocusItem = nullptr;
    QTreeWidgetItem* rxFocusItem = nullptr;
    // Adjusts only the number of items: with five items and three rows the last two are deleted,
    // with two items one is added. Constructing an item with the list as its parent already
    // appends it.
    auto fill = [](QTreeWidget* list, int count) {
        while (list->topLevelItemCount() > count)
            delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
        while (list->topLevelItemCount() < count)
            new QTreeWidgetItem(list);
    };
    fill(txList, int(model_.txRows().size()));
    fill(rxList, int(model_.rxRows().size()));
    QString focusedRelation;
    // The TX rows come first because they yield focusedRelation, the partner address by which the
    // RX rows below are marked.
    for (int i = 0; i < model_.txRows().size(); ++i) {
        const BoxRow& r = model_.txRows()[i];
        QTreeWidgetItem* item = txList->topLevelItem(i);
        item->setText(TxName, rowName(r));
        item->setText(TxNumber, QString::number(i + 1));
        item->setText(TxIp, r.box.address());
        item->setText(TxUsb1, r.usb1Text);
        item->setText(TxUsb2, r.usb2Text);
        item->setText(TxState, r.stateText);
        item->setToolTip(TxState, r.stateText);  // a long state stays readable when cut
        item->setCheckState(TxName, r.checked ? Qt::Checked : Qt::Unchecked);
        item->setHidden(r.hidden);
        // The first matching case decides: a duplicate is red even when it is offline, an offline
        // box is gray even without a link, an online box without a link is green, and a linked one
        // is black.
        const QColor colour = r.box.duplicate              ? QColor(Qt::red)
                              : !r.box.online              ? QColor(Qt::gray)
                              : r.box.relationIp.isEmpty() ? QColor(Qt::darkGreen)
                                                           : QColor(Qt::black);
        for (int c = 0; c < txList->columnCount(); ++c)
            item->setForeground(c, colour);
        // The test for an empty MAC keeps a row without one from taking the focus when nothing is
        // focused.
        if (r.box.mac == txFocusMac && !txFocusMac.isEmpty()) {
            txFocusItem = item;
            focusedRelation = r.box.relationIp;
        }
    }
    for (int i = 0; i < model_.rxRows().size(); ++i) {
        const BoxRow& r = model_.rxRows()[i];
        QTreeWidgetItem* item = rxList->topLevelItem(i);
        item->setText(RxName, rowName(r));
        item->setText(RxNumber, QString::number(i + 1));
        item->setText(RxIp, r.box.address());
        item->setText(RxUsb, r.usb1Text);
        item->setHidden(r.hidden);
        // An RX box counts as linked when its address equals the relation of the focused TX box;
        // with no TX focus the relation is empty and no row is marked.
        const bool linked = !focusedRelation.isEmpty() && r.box.address() == focusedRelation;
        const QColor colour = r.box.duplicate ? QColor(Qt::red)
                              : !r.box.online ? QColor(Qt::gray)
                              : linked        ? QColor(Qt::blue)
                                              : QColor(Qt::black);
        // Items are reused, so the bold setting is written each time: a box that was the partner
        // before must lose it. A duplicate keeps red and normal weight.
        QFont font = item->font(0);
        font.setBold(linked && !r.box.duplicate);
        for (int c = 0; c < rxList->columnCount(); ++c) {
            item->setForeground(c, colour);
            item->setFont(c, font);
        }
        if (r.box.mac == rxFocusMac && !rxFocusMac.isEmpty())
            rxFocusItem = item;
    }
    // A focused box that has gone leaves its list without a focus: a command must not reach
    // the box that took its row.
    for (auto [list, item, mac] : {std::tuple{txList, txFocusItem, &txFocusMac_},
                                   std::tuple{rxList, rxFocusItem, &rxFocusMac_}}) {
        if (!item) {
            // The signals are blocked, so currentItemChanged does not update the remembered MAC;
            // it is cleared by hand. The tuple holds a pointer to the member for this purpose.
            mac->clear();
            list->clearSelection();
        }
        // With a null item this leaves the list without a current item, which makes focusedRow
        // return -1.
        list->setCurrentItem(item);
    }
}

// Translates an item to its box through the shared row number, so the list must be in step with
// the model. No item, or a row past the end of the model, gives an empty MAC, which the rest of
// the window reads as no focus.
QString ExtenderWindow::macOfItem(int deviceType, QTreeWidgetItem* item) const {
    const QTreeWidget* list = deviceType == kTxBox ? txList : rxList;
    const int row = item ? list->indexOfTopLevelItem(item) : -1;
    const QList<BoxRow>& rows = model_.rows(deviceType);
    return row >= 0 && row < rows.size() ? rows[row].box.mac : QString();
}

void ExtenderWindow::refreshFlags() {
    discoveryLamp_->setStyleSheet(lampStyle(model_.discovering() ? "red" : "green"));
    queryLamp_->setStyleSheet(lampStyle(model_.cycleBusy() ? "blue" : "green"));
    // The total is at least 1: an idle cycle of 0 gives the range 0 to 1. The value is capped at
    // the same limit, so 6 done of 5 shows as a full bar.
    progress_->setRange(0, qMax(1, model_.cycleTotal()));
    progress_->setValue(qMin(model_.cycleDone(), qMax(1, model_.cycleTotal())));
}

void ExtenderWindow::onApplyTick() {
    // The pending records are applied before the three lists are taken, so the news of this tick
    // is told in this tick.
    model_.applyPending();
    // Told once when a box falls silent (its row keeps the values last read), and once when
    // it answers its checks again.
    const QStringList silent = model_.takeNewlySilent();
    const QStringList gone = model_.takeNewlyGone();
    const QStringList back = model_.takeNewlyBack();
    // Without news the status line is left alone; otherwise a batch summary or a refusal would
    // vanish at the next tick.
    if (silent.isEmpty() && gone.isEmpty() && back.isEmpty())
        return;
    // Boxes that were silent through a whole search are told as gone, once.
    QStringList told;
    if (!gone.isEmpty())
        told << delphiFormat(kmText("SKmBoxesGone"), {boxesText(gone)});
    if (!silent.isEmpty())
        told << delphiFormat(kmText("SKmBoxesSilent"), {boxesText(silent)});
    if (!back.isEmpty())
        told << delphiFormat(kmText("SKmBoxesBack"), {boxesText(back)});
    // Up to three sentences, one per line, replace the previous message: gone, silent, then
    // answering again.
    message_->setText(told.join(u'\n'));
}

// Asks the model whether a cycle is due and hands its tasks to the pool. Both calls use the same
// clock, so the time of the last cycle and the test for the next one fit together.
void ExtenderWindow::onStatusTick() {
    if (closing_ || !model_.statusCycleDue(clock_.elapsed(), options_.settings.statusCycleMs))
        return;
    for (const BoxTaskData& t : model_.startStatusCycle(clock_.elapsed()))
        tasks_->add(t);
}

// Prefers the current item and falls back to the selected one; -1 means no focus. Callers must
// test for it before using it as an index.
int ExtenderWindow::focusedRow(int deviceType) const {
    const QTreeWidget* list = deviceType == kTxBox ? txList : rxList;
    QTreeWidgetItem* item = list->currentItem();
    if (!item && !list->selectedItems().isEmpty())
        item = list->selectedItems().first();
    return item ? list->indexOfTopLevelItem(item) : -1;
}

// The signals are not blocked here, so the remembered MAC follows a change of focus. A row that
// does not exist gives a null item and thereby clears the focus.
void ExtenderWindow::setFocusedRow(int deviceType, int row) {
    QTreeWidget* list = deviceType == kTxBox ? txList : rxList;
    list->setCurrentItem(list->topLevelItem(row));
}

// Points into the model's row list, so it holds only until the rows change. A command that needs
// the box after a dialog keeps something of its own: generalConfig keeps the MAC, upgrade a copy
// of the record.
const BoxRecord* ExtenderWindow::focusedBox(int deviceType) const {
    const int row = focusedRow(deviceType);
    const QList<BoxRow>& rows = model_.rows(deviceType);
    return row >= 0 && row < rows.size() ? &rows[row].box : nullptr;
}

// Empty both when no box is focused and when the focused box has no address, so one test covers
// both cases for the callers.
QString ExtenderWindow::focusedAddress(int deviceType) const {
    const BoxRecord* box = focusedBox(deviceType);
    return box ? box->address() : QString();
}

QString ExtenderWindow::kindText(int deviceType) const {
    return deviceType == kTxBox ? kmText("sTxDevice") : kmText("sRxDevice");
}

// The hook decides when it is set. The fallback asks the user manager and shows the refusal
// itself, so callers simply return on false and show nothing more.
bool ExtenderWindow::admin() {
    if (options_.isAdmin)
        return options_.isAdmin(this);
    if (userMgr().isAdmin())
        return true;
    showError(rightsErrorText(), this);
    return false;
}

// Takes every address a command is going to talk to and stops at the first busy one. Callers ask
// before opening a dialog, so the operator does not fill one in for a box that cannot answer yet.
bool ExtenderWindow::boxFree(const QStringList& addresses) const {
    // A refused command says why: a request to that box runs. Other boxes are asked at once.
    for (const QString& address : addresses) {
        if (jobs_->busyWith(address)) {
            message_->setText(delphiFormat(kmText("SKmBoxBusy"), {address}));
            return false;
        }
    }
    return true;
}

// Each dialog of this window goes through here. When the hook is set it replaces exec(), and its
// return value is treated as the dialog's result code.
int ExtenderWindow::runDialog(QDialog& dialog) {
    return options_.runDialog ? options_.runDialog(dialog) : dialog.exec();
}

// Checks come in order of cost to the operator: a focused box, a free box, the right to do it, and
// only then the question. The address is copied, so the command goes to the box that was focused
// at the start.
void ExtenderWindow::factoryReset(int deviceType) {
    const QString address = focusedAddress(deviceType);
    if (address.isEmpty()) {
        windowLog(delphiFormat(kmText("sDeviceNULL"), {kindText(deviceType)}));
        return;
    }
    if (!boxFree({address}))
        return;
    if (!admin() || !askYesNo(kmText("SResetQuery"), true, this))
        return;
    const QString kind = kindText(deviceType);
    jobs_->runLoggedIn<std::monostate>(
        this, address, 3, Logout::Never, 0,
        [](const CallPtr& c, const QString& token, auto next) {
            // The reset brings back no data, so the result type is the empty monostate and the
            // answer is passed on with an empty value.
            c->factoryReset(token, 4, [next](const RpcOutcome& o) { next(o, {}); });
        },
        [this, kind, address](const BoxResult<std::monostate>& d) {
            reportPreLoginError(d.login, this);
            // The login is judged first, because the outcome of the command says nothing if the
            // login failed.
            if (!d.login.ok())
                showInformation(loginFailureText(kind, address, d.login), this);
            else
                showInformation(d.rpc.ok() ? kmText("SActSucc") : kmText("SActFail"), this);
        });
}

void ExtenderWindow::generalConfig(int deviceType) {
    const BoxRecord* box = focusedBox(deviceType);
    if (!box || box->address().isEmpty() || !boxFree({box->address()}))
        return;
    // Copied now because the record may move or vanish while the dialog is open.
    const QString mac = box->mac;
    GeneralConfigDialog dialog(*jobs_, box->address(), box->deviceId, deviceType, this);
    // An empty alias is treated like a cancelled dialog: the row keeps the name it has.
    if (runDialog(dialog) != QDialog::Accepted || dialog.alias().isEmpty())
        return;
    // The rows may have changed meanwhile: only the box's own row, found again by its MAC, is
    // renamed. A box that is not listed now brings its new name when it is listed again.
    const int now = model_.indexOfMac(deviceType, mac);
    if (now >= 0)
        model_.setAlias(deviceType, now, dialog.alias());
}

// Works on the box's first interface only. Two connections keep the row and the dialog together
// while it is open: the dialog reports a new address to the model, and the model reports a move
// seen elsewhere to the dialog.
void ExtenderWindow::netParams(int deviceType) {
    const BoxRecord* box = focusedBox(deviceType);
    if (!box) {
        windowLog(delphiFormat(kmText("sDeviceNULL"), {kindText(deviceType)}));
        return;
    }
    if (box->interfaces.isEmpty() || !boxFree({box->interfaces.first().ip}) || !admin())
        return;
    // A copy, because the handlers below use it while the rows may be changing.
    const BoxInterface itf = box->interfaces.first();
    // The dialog gets the fixed interface name "e0", not the one in the record; the model keeps
    // the recorded name, as the handler below puts itf.name back.
    NetParamDialog dialog(*jobs_, {QStringLiteral("e0"), itf.ip, itf.netmask, itf.gateway},
                          deviceType, this);
    // The row follows its box (by its MAC) to a new address at once: the checks and the
    // commands go there, not to the address the dialog opened with.
    connect(&dialog, &NetParamDialog::boxMoved, this,
            [this, deviceType, mac = box->mac, itf](const NetParam& now) {
                // Only address, netmask and gateway come from the dialog; the interface's name and
                // MAC are carried over from the copy.
                model_.moveBox(deviceType, mac,
                               {itf.name, now.ip, now.netmask, now.gateway, itf.mac});
            });
    // And the dialog follows the box when it moves elsewhere (another console; discovery
    // hears it at its new address).
    connect(&model_, &ExtenderModel::rowsChanged, &dialog,
            [this, &dialog, deviceType, mac = box->mac] {
                // The row is looked up at each change, as its number may differ by now. A box that
                // is not listed, or has no interface, leaves the dialog as it is.
                const int i = model_.indexOfMac(deviceType, mac);
                if (i < 0)
                    return;
                const BoxRecord& now = model_.rows(deviceType)[i].box;
                if (now.interfaces.isEmpty())
                    return;
                const BoxInterface& at = now.interfaces.first();
                dialog.followBox({QStringLiteral("e0"), at.ip, at.netmask, at.gateway});
            });
    // The dialog is the context of the rowsChanged connection, so that connection ends when the
    // dialog is destroyed at the end of this method.
    runDialog(dialog);
}

// Only the RX menu offers this command, so the RX focus is used without a type parameter.
void ExtenderWindow::boxUsers() {
    const QString address = focusedAddress(kRxBox);
    if (address.isEmpty() || !boxFree({address}))
        return;
    BoxUserDialog dialog(*jobs_, address, users_, this);
    runDialog(dialog);
}

// Logs in, reads the list of links and shows it as one text: the type, the box's own address, then
// one line per linked address. The lines are built with "\r" and turned into "\n" at the end.
void ExtenderWindow::businessStatus(int deviceType) {
    const QString address = focusedAddress(deviceType);
    if (address.isEmpty()) {
        windowLog(delphiFormat(kmText("sDeviceNULL"), {kindText(deviceType)}));
        return;
    }
    if (!boxFree({address}))
        return;
    const QString kind = kindText(deviceType);
    jobs_->runLoggedIn<BusinessStatus>(
        this, address, 3, Logout::Always, 4,
        [](const CallPtr& c, const QString& token, auto next) { c->getBusinessStatus(token, 9, next); },
        [this, kind, address, deviceType](const BoxResult<BusinessStatus>& d) {
            if (!d.login.ok()) {
                reportPreLoginError(d.login, this);
                showInformation(loginFailureText(kind, address, d.login), this);
                return;
            }
            if (!d.rpc.ok()) {
                showInformation(kmText("sQueryFail"), this);
                return;
            }
            QString text;
            // A type other than TX or RX adds no line, so the text then starts with the address.
            if (d.value.deviceType == kTxBox || d.value.deviceType == kRxBox)
                text = delphiFormat(kmText("sDeviceType"),
                                    {d.value.deviceType == kTxBox ? QStringLiteral("TX")
                                                                   : QStringLiteral("RX")}) +
                       u'\r';
            text += delphiFormat(kmText("sLinkedDevice"), {address});
            for (const BusinessItem& item : d.value.businessList) {
                text += item.targetIp;
                // The link state is shown only when a TX box was asked; for an RX box the
                // addresses stand alone.
                if (deviceType == kTxBox)
                    text += u' ' + linkStateText(item.state, QString());
                text += u'\r';
            }
            // A language file's "<BR>" is "\r\n": one line break too.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(u'\r', u'\n');
            showInfoDlg(text, this);
        });
}

// Shows what the record already holds and sends nothing to the box, so neither boxFree nor admin
// is asked.
void ExtenderWindow::versions(int deviceType) {
    const BoxRecord* box = focusedBox(deviceType);
    if (!box)
        return;
    // A language file's "<BR>" is "\r\n": one line break, not two.
    showInformation(delphiFormat(kmText("SKmVersions"),
                                 {box->bootVer, box->appVer, box->softwareVer, box->hardwareVer})
                        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                        .replace(u'\r', u'\n'),
                    this);
}

// Links the focused RX box with the checked TX boxes or, if none is checked, with the focused one.
// The account is asked for once in both cases. Checked boxes go through linkChecked and its tasks,
// a single box through its own dialog.
void ExtenderWindow::linkBusiness() {
    const BoxRecord* rxBox = focusedBox(kRxBox);
    if (!rxBox) {
        showInformation(kmText("SSelectRXDevice"), this);
        return;
    }
    // A link to the focused TX box talks to it too (checked boxes are linked by tasks, each
    // after what its box is doing).
    QStringList talkedTo{rxBox->address()};
    if (model_.checkedTxRows().isEmpty() && !focusedAddress(kTxBox).isEmpty())
        talkedTo << focusedAddress(kTxBox);
    if (!boxFree(talkedTo) || !admin())
        return;
    // A copy, because the account dialog runs next and the rows can change under it.
    const BoxRecord rx = *rxBox;
    LoginAccount account{rx.address(), rx.deviceId, {}, {}};
    // An account entered earlier for this RX box, found by its device id, fills the dialog in
    // advance; otherwise both fields start empty.
    if (const auto known = accounts_.find(rx.deviceId)) {
        account.userName = known->userName;
        account.password = known->password;
    }
    AccountDialog accountDialog(account.userName, account.password, this);
    if (runDialog(accountDialog) != QDialog::Accepted)
        return;
    account.userName = accountDialog.userEdit->text();
    account.password = accountDialog.passwordEdit->text();
    // Remembered before the link is tried, so a failed attempt does not make the operator type it
    // again.
    accounts_.add(account);
    // The checks are read again after the dialog, and checked boxes take precedence over the
    // focused one.
    if (!model_.checkedTxRows().isEmpty()) {
        linkChecked(rx, account);
        return;
    }
    const QString tx = focusedAddress(kTxBox);
    if (tx.isEmpty()) {
        showInformation(delphiFormat(kmText("sGetDeviceIPNULL"), {kmText("sTxDevice")}), this);
        return;
    }
    // The box exists here, since its address was just found not to be empty. The MAC is taken
    // before the dialog opens, to find the row afterwards.
    const QString txMac = focusedBox(kTxBox)->mac;
    BusinessLinkDialog dialog(*jobs_, rx, tx, account.userName, account.password, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;  // a refused link was reported and is not recorded
    // A box that left the list during the dialog has no row, and nothing is recorded for it.
    const int row = model_.indexOfMac(kTxBox, txMac);
    if (row >= 0)
        model_.setRelation(row, rx.address());
}

// One login to the RX box reads its UDP port, which all tasks then share. If that fails, no task
// is created and the checks stay set, so the command can be repeated.
void ExtenderWindow::linkChecked(const BoxRecord& rx, const LoginAccount& account) {
    // The RX box's link port first, then one task per checked TX box.
    jobs_->runLoggedIn<GeneralConfig>(
        this, rx.address(), 1, Logout::Always, 4,
        [](const CallPtr& c, const QString& token, auto next) { c->getGeneralConfig(token, 5, next); },
        [this, rx, account](const BoxResult<GeneralConfig>& p) {
            reportPreLoginError(p.login, this);
            if (!p.login.ok() || !p.rpc.ok()) {
                showInformation(loginFailureText(kmText("sRxDevice"), rx.address(), p.login), this);
                return;
            }
            // The checked rows are read when the answer arrives, not when the command was given.
            const QList<int> checked = model_.checkedTxRows();
            // The counters are reset before the first task is added, because results are counted
            // into batch_ as they come in.
            startBatch(int(checked.size()));
            int k = 0;
            for (const int row : checked) {
                const BoxRow& tx = model_.txRows()[row];
                BoxTaskData t;
                t.kind = TaskKind::Link;
                // For a link, idx is the running number and seq the size of the batch: three boxes
                // give idx 1, 2, 3, each with seq 3. In cancelBusiness idx is the row and seq the
                // running number.
                t.idx = ++k;
                t.rxPassword = account.password;
                t.rxUserName = account.userName;
                t.rxUdpPort = QString::number(p.value.udpPort);
                t.txIp = tx.box.address();
                t.rxIp = rx.address();
                // In a link task mac is the RX box's and txMac the TX box's; a cancel task carries
                // the TX box's in mac.
                t.mac = rx.mac;
                t.txMac = tx.box.mac;
                t.displayName = rx.alias;
                t.deviceType = rx.deviceType;
                t.deviceId = rx.deviceId;
                t.seq = int(checked.size());
                tasks_->add(t);
                windowLog(QStringLiteral("加入一个新业务关联任务 %1 , ").arg(k) + t.txIp);
            }
            // The checks are cleared after the tasks are built, by the row numbers copied into the
            // list.
            for (const int row : checked)
                model_.setChecked(row, false);
        });
}

// Has two ways: checked boxes become tasks whose results are counted in the status line, while a
// single focused box is handled by a job that ends with a message of its own.
void ExtenderWindow::cancelBusiness() {
    const QList<int> checked = model_.checkedTxRows();
    if (!checked.isEmpty()) {
        // Rights and the question are settled once for the whole batch, not per box.
        if (!admin() || !askYesNo(kmText("sCancelQuery"), true, this))
            return;
        startBatch(int(checked.size()));
        int k = 0;
        for (const int row : checked) {
            const BoxRow& tx = model_.txRows()[row];
            BoxTaskData t;
            t.kind = TaskKind::Cancel;
            t.idx = row;
            t.txIp = tx.box.address();
            t.mac = tx.box.mac;
            t.deviceType = kTxBox;
            t.seq = ++k;
            tasks_->add(t);
        }
        for (const int row : checked)
            model_.setChecked(row, false);
        return;
    }
    const QString address = focusedAddress(kTxBox);
    if (address.isEmpty() || !boxFree({address}))
        return;
    if (!admin() || !askYesNo(kmText("sCancelQuery"), true, this))
        return;
    const QString mac = focusedBox(kTxBox)->mac;
    jobs_->runLoggedIn<std::monostate>(
        this, address, 3, Logout::Always, 6,
        [](const CallPtr& c, const QString& token, auto next) {
            c->cancelBusiness(token, 11, [next](const RpcOutcome& o) { next(o, {}); });
        },
        [this, address, mac](const BoxResult<std::monostate>& d) {
            if (!d.login.ok()) {
                reportPreLoginError(d.login, this);
                showInformation(loginFailureText(kmText("sTxDevice"), address, d.login), this);
                return;
            }
            if (!d.rpc.ok()) {
                showInformation(kmText("SActFail"), this);
                return;
            }
            // The relation is cleared only after the box has confirmed, and on the row that holds
            // the box now.
            const int row = model_.indexOfMac(kTxBox, mac);
            if (row >= 0)
                model_.setRelation(row, {});
            showInformation(kmText("SActSucc"), this);
        });
}

// Starts the count of a new batch from zero and forgets the last failure of the one before.
void ExtenderWindow::startBatch(int count) {
    batch_ = {};
    batch_.total = count;
    message_->clear();
}

void ExtenderWindow::onActionDone(const QString& ip, bool ok, const QString& text) {
    (ok ? batch_.succeeded : batch_.failed) += 1;
    // Only the latest failure is kept, and a later success does not erase it, so it remains
    // readable when the batch ends.
    if (!ok)
        batch_.lastFailure = ip + u' ' + text;
    const int done = batch_.succeeded + batch_.failed;
    // The total is raised to the number done if more results come in than the batch announced: 3
    // results for a total of 2 show as "3 of 3".
    QString shown = delphiFormat(kmText("SKmBatchSummary"),
                                 {QString::number(done), QString::number(std::max(done, batch_.total)),
                                  QString::number(batch_.succeeded), QString::number(batch_.failed)});
    if (!batch_.lastFailure.isEmpty())
        shown += u' ' + batch_.lastFailure;
    message_->setText(shown);
}

// Starts the TFTP service when it is first needed and keeps it for later upgrades. Port, folder
// and address are read only at a start, so a service that is listening goes on with the values it
// has. On false the operator has already been told why.
bool ExtenderWindow::ensureTftp() {
    if (tftp_ && tftp_->isListening())
        return true;
    TftpServer::Options o;
    o.port = options_.settings.tftpPort;
    o.folder = options_.settings.firmwareDir();
    o.offer = isOfferableFirmware;
    // A burst of every box the lists hold finds room in the request queue.
    o.boxes = int(model_.rows(kTxBox).size() + model_.rows(kRxBox).size());
    // Boxes fetch over the LAN: every address unless the settings name one.
    const QString address = options_.settings.tftpAddress;
    o.address = address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(address);
    // Text that is not an address gives a null QHostAddress, and an IPv6 address is refused as
    // well. The message quotes the entry, such as "TftpAddress=abc", so it can be found in the
    // settings file.
    if (o.address.isNull() || o.address.protocol() != QAbstractSocket::IPv4Protocol) {
        showInformation(kmText("sTFTPStartFail") + u'\n' +
                            delphiFormat(kmText("SKmTftpPortBusy"),
                                         {o.port, QStringLiteral("TftpAddress=%1").arg(address)}),
                        this);
        return false;
    }
    tftp_ = std::make_unique<TftpServer>(o);
    if (!tftp_->start()) {
        showInformation(kmText("sTFTPStartFail") + u'\n' +
                            delphiFormat(kmText("SKmTftpPortBusy"), {o.port, tftp_->errorText()}),
                        this);
        // Dropped after its error text was used, so the next upgrade makes a new attempt.
        tftp_.reset();
        return false;
    }
    windowLog(kmText("sTFTPStartSucc"));
    return true;
}

// Goes from the chosen file to a running upgrade: check the file, show its kind and version, make
// sure the TFTP service listens, publish the file in its folder, then start the job. Each step
// that fails reports or logs the reason and ends the command before the box has been asked for
// anything.
void ExtenderWindow::upgrade(int deviceType) {
    const BoxRecord* box = focusedBox(deviceType);
    if (!box) {
        windowLog(delphiFormat(kmText("sDeviceNULL"), {kindText(deviceType)}));
        return;
    }
    if (!boxFree({box->address()}))
        return;
    // A copy, because the file dialog and the messages below let the rows change.
    const BoxRecord target = *box;
    const QString folder = options_.settings.firmwareDir();
    // The folder is created if it is missing, as the firmware is published into it later.
    QDir().mkpath(folder);
    const QString file = options_.chooseFirmware
                             ? options_.chooseFirmware(this)
                             : QFileDialog::getOpenFileName(this, kmText("SKmChooseFirmware"));
    if (file.isEmpty()) {
        windowLog(kmText("sSelectFileNULL"));
        return;
    }
    // The plain "TX" or "RX" is used, not the translated kindText, because it is compared with the
    // kind the firmware file is for.
    const QString kind = deviceType == kTxBox ? QStringLiteral("TX") : QStringLiteral("RX");
    FirmwareHead head;
    switch (checkFirmwareFile(file, kind, &head)) {
    case FirmwareCheck::Unreadable:
        showInformation(kmText("sFileCopyErr"), this);
        return;
    case FirmwareCheck::TooLarge:
        showInformation(kmText("sFileSizeErr"), this);
        return;
    case FirmwareCheck::NotFirmware:
        showInformation(kmText("sFileInvalid"), this);
        return;
    case FirmwareCheck::WrongKind:
        showInformation(delphiFormat(kmText("sFileTypeInvalid"), {kind}), this);
        return;
    case FirmwareCheck::Ok:
        break;
    }
    showInformation(delphiFormat(kmText("sFirmwareInfo"), {head.deviceKind, head.version})
                        .replace(u'\r', u'\n'),
                    this);
    // The service must listen before the job starts, since the box fetches the file from it.
    if (!ensureTftp())
        return;
    const PublishedFirmware published = publishFirmware(file, folder, QDate::currentDate());
    if (published.path.isEmpty()) {
        showInformation(published.error, this);
        return;
    }
    if (options_.settings.upgradeSalt.isEmpty()) {
        showInformation(kmText("SKmNoSalt"), this);
        return;
    }
    UpgradeJob job;
    job.address = target.address();
    job.deviceId = target.deviceId;
    job.firmware = published;
    job.date = QDate::currentDate();
    // The port is asked from the running service rather than taken from the settings.
    job.tftpPort = tftp_->port();
    const ExtenderSettings settings = options_.settings;
    // Progress reports can arrive after the window is gone; the guarded pointer is null by then
    // and the report is dropped.
    QPointer<ExtenderWindow> self(this);
    // Uses run and not runLoggedIn: runUpgrade gets the call object and the settings, and the
    // missing token comes back as an outcome of its own. Steps on the way go to the status line,
    // the end is told in a message.
    jobs_->run<UpgradeResult>(
        this, job.address,
        [job, settings, self](const CallPtr& c, std::function<void(UpgradeResult)> finish) {
            runUpgrade(
                c, job, settings,
                [self](const QString& hardId, int code) {
                    if (self)
                        self->upgradeProgress(hardId, code);
                },
                finish);
        },
        [this](const UpgradeResult& r) {
            if (r.outcome == UpgradeResult::NoToken) {
                showInformation(kmText("sGetTokenFail"), this);
                return;
            }
            showInformation(r.outcome == UpgradeResult::Fetched ? kmText("sFirmwareDownSucc")
                                                                : kmText("sFirmwareDownFail"),
                            this);
        });
}

// Turns a progress code into a sentence: 0 is a failure, 1 a received request, 2 a fetched file.
// Another code clears the line.
void ExtenderWindow::upgradeProgress(const QString& hardId, int code) {
    const char* name = code == 0 ? "sFirmwareUpdateFail"
                       : code == 1 ? "sGetUpdateRequestSucc"
                       : code == 2 ? "sFirmwareDownOK"
                                   : nullptr;
    message_->setText(name ? delphiFormat(kmText(name), {hardId}) : QString());
}

void ExtenderWindow::checkAll() {
    model_.checkAllShown();
}

void ExtenderWindow::invertChecks() {
    model_.invertShown();
}

// Stores the account first and takes it into use only when that worked, so the running tool and
// the settings do not hold different accounts.
void ExtenderWindow::setBoxAccount() {
    if (!admin())
        return;
    // A reference to the window's own settings: the assignments below are what the next opening of
    // this dialog shows.
    ExtenderSettings& s = options_.settings;
    AccountDialog dialog(s.boxUser, s.boxPassword, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    const QString user = dialog.userEdit->text().trimmed();
    const QString password = dialog.passwordEdit->text();
    const bool stored = options_.storeAccount ? options_.storeAccount(user, password)
                                              : storeBoxAccount(user, password);
    if (!stored) {
        showError(kmText("SKmAccountNotStored"), this);
        return;
    }
    s.boxUser = user;
    s.boxPassword = password;
    // Jobs and status tasks both log in to boxes, so both get the new account, and the window need
    // not be reopened.
    jobs_->setAccount(user, password);
    tasks_->setAccount(user, password);
    // The test looks at the end of the text, since a damaged settings file puts its own line
    // before the account message. Other messages stay.
    if (message_->text().endsWith(kmText("SKmNoAccount")))
        message_->clear();
}

void ExtenderWindow::showMonitor() {
    if (options_.showMonitor)
        options_.showMonitor(this);
}

// Runs the window as a modal dialog and returns when it is closed; its destructor then stops the
// remaining work.
bool showExtenderWindow(ExtenderWindowOptions options, QWidget* parent) {
    ExtenderWindow window(std::move(options), parent);
    return window.exec() == QDialog::Accepted;
}

}  // namespace vx::extender
