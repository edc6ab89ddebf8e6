/*
 * Dialog in which controller outputs are dragged from a list onto grids of wall cells, and the
 * resulting map is written to the controller. Unless the link is offline, the constructor starts a
 * read, and its answer creates the model and the grids; until then there is nothing to edit or
 * confirm. A drop or double-click changes the model first, and refresh then redraws the grids, the
 * note and the list from it. OK starts a write, and the dialog is accepted only when the write
 * helper calls onWritten.
 */
#include "settings/output_map_form.h"

#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/ctrl_write_wait.h"
#include "settings/ctrlset_texts.h"
#include "settings/form_parts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace vx {

namespace {

const QColor kSelected(55, 141, 221);

QString outputText(int output) {
    return output == OutputMapModel::kNoOutput
               ? QString()
               : ctrlset::text("SOtmOutput") + QString::number(output);
}

// The map as the controller holds it: the read's result (-1 no answer, -2 refused, else the
// reply's field count) and its entries (none unless read).
using MapRead = std::pair<int, QList<int>>;

// The result travels beside the entries because an empty list alone could not tell a controller
// that gave no answer from one that refused.
MapRead readMap(ControllerChannel& ch) {
    OutputMap map;
    const int result = WallAppearanceCommands(ch).readOutputMap(map);
    // Whatever a failed read may have left in the map is dropped, so callers can take a non-empty
    // list as proof of a successful read.
    if (result <= 0)
        map.values.clear();
    return {result, QList<int>(map.values.begin(), map.values.end())};
}

// The most entries the note names one by one.
constexpr int kOutsideNamed = 8;

}  // namespace

// The grid is only a drop target: its cells cannot be typed into, and a drop is passed on as a
// signal. Group numbers count from 0 but object names from 1, so group 0 is dgOutput1.
OutputGrid::OutputGrid(int group, QWidget* parent) : QTableWidget(parent), group_(group) {
    setObjectName(QStringLiteral("dgOutput%1").arg(group + 1));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: %1; color: white; }")
                      .arg(kSelected.name()));
}

void OutputGrid::dragEnterEvent(QDragEnterEvent* event) {
    // For a drag from another application source() is null, so the cast fails and the drag is
    // refused.
    if (qobject_cast<QListWidget*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void OutputGrid::dragMoveEvent(QDragMoveEvent* event) {
    // The position is checked on each move, so the cursor shows a refusal over parts of the grid
    // that hold no cell.
    if (qobject_cast<QListWidget*>(event->source()) &&
        indexAt(event->position().toPoint()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void OutputGrid::dropEvent(QDropEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!qobject_cast<QListWidget*>(event->source()) || !at.isValid()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The base class handler is not called, so the table inserts nothing itself. The signal
    // carries just the target cell; the form takes the output from the list's current item, and
    // refresh then writes the cell's text.
    Q_EMIT outputDropped(group_, at.row(), at.column());
}

OutChlCfgForm::OutChlCfgForm(const Walls& walls, CtrlLink& link, QWidget* parent)
    : CnTranslateForm(parent), walls_(walls), link_(link) {
    setObjectName(QStringLiteral("OutChlCfgForm"));
    setWindowTitle(ctrlset::text("SOtmCaption"));
    setMinimumSize(640, 420);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcGroups"));
    lbOutputs = new QListWidget(this);
    lbOutputs->setObjectName(QStringLiteral("lbOutputs"));
    lbOutputs->setDragEnabled(true);
    lbOutputs->setMaximumWidth(160);
    btnRestore = new QPushButton(ctrlset::text("SOtmRestore"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    lblBusy = form_parts::busyLine(this);
    lblNothingToRead = form_parts::nothingToReadNote(this);
    lblOutside = new QLabel(this);
    lblOutside->setObjectName(QStringLiteral("lblOutside"));
    lblOutside->setStyleSheet(QStringLiteral("color: #c00000"));
    lblOutside->setWordWrap(true);
    lblOutside->hide();
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(ctrlset::text("SOtmList"), this));
    listColumn->addWidget(lbOutputs);
    auto* body = new QHBoxLayout;
    body->addWidget(pages, 1);
    body->addLayout(listColumn);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestore);
    buttons->addWidget(lblBusy);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblOutside);
    layout->addLayout(body);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(buttons);

    connect(btnRestore, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click puts the output into the current cell of the visible page. Before the map has
    // been read there are no pages, so the cast gives null and nothing happens.
    connect(lbOutputs, &QListWidget::itemDoubleClicked, this, [this] {
        OutputGrid* g = qobject_cast<OutputGrid*>(pages->currentWidget());
        if (g && g->currentIndex().isValid())
            assignFromList(g->group(), g->currentRow(), g->currentColumn());
    });
    writes_ = new CtrlWriteWait(
        link_, this, [this](bool busy) { setBusy(busy); }, [this] { onWritten(); });
    // After an unanswered write the grids show the map the controller holds once it answers.
    writes_->setReread([this](std::function<void(bool)> done) {
        link_.read(readMap,
                   [this, done = std::move(done)](const MapRead& read) {
                       if (read.first == -1) {
                           done(false);
                           return;
                       }
                       // A refused read still counts as an answer: the grids keep what they show
                       // and done receives true. Only a result of -1 reports false.
                       if (!read.second.isEmpty())
                           showMap(read.second);
                       done(true);
                   },
                   this);
    });
    // Offline no read is started, so model_ stays null, and assigning, restoring and confirming
    // all return at once.
    if (link_.offlineMode()) {
        lblNothingToRead->show();
        setBusy(false);
        formCreated();
        return;
    }
    setBusy(true);
    link_.read(
        readMap,
        [this](const MapRead& read) {
            if (read.first == -1) {
                // No answer is a failed read, not a controller without the map.
                showError(ctrlset::text("SCtrlReadFailed"), this);
                reject();
                return;
            }
            if (read.second.isEmpty()) {
                showError(ctrlset::text("SCtrlNotSupported"), this);
                reject();
                return;
            }
            build(read.second);
        },
        this);
    formCreated();
}

OutChlCfgForm::~OutChlCfgForm() {
    link_.cancelReads();  // a read still running ends without coming back here
}

bool OutChlCfgForm::mayHaveChanged() const {
    return writes_->unanswered();
}

// Cancel is left out on purpose of this switch: it stays usable while a read or write is running.
void OutChlCfgForm::setBusy(bool busy) {
    lblBusy->setVisible(busy);
    btnOK->setEnabled(!busy && ready());
    btnRestore->setEnabled(!busy && ready());
}

// Creates the pages once, from the first successful read. Later reads go through showMap, since
// the grid sizes come from walls_ and do not change, and calling this again would add a second set
// of tabs.
void OutChlCfgForm::build(QList<int> entries) {
    model_ = std::make_unique<OutputMapModel>(std::move(entries), walls_.rows, walls_.columns);
    const int count = walls_.hasGroups ? 4 : 1;
    for (int g = 0; g < count; ++g) {
        auto* grid = new OutputGrid(g, pages);
        grid->setRowCount(model_->rows(g));
        grid->setColumnCount(model_->columns(g));
        connect(grid, &OutputGrid::outputDropped, this,
                [this](int group, int row, int column) { assignFromList(group, row, column); });
        grids_.append(grid);
        const QString title =
            walls_.hasGroups ? ctrlset::text("SCombGroupPageFmt")
                                   .replace(QStringLiteral("%d"), QString::number(g + 1))
                             : ctrlset::text("SOtmPage");
        const int tab = pages->addTab(grid, title);
        // Pages of groups not in use are hidden rather than skipped, so page and group numbers
        // stay equal. A hidden group still takes up its cells in the map: if group 0 is 2 by 3,
        // group 1 starts at entry 6 either way.
        pages->setTabVisible(tab, !walls_.hasGroups || walls_.valid[size_t(g)]);
    }
    refresh();
    setBusy(writes_->busy());
}

// The map read again (after an unanswered write) on the grids built for it.
void OutChlCfgForm::showMap(QList<int> entries) {
    model_ = std::make_unique<OutputMapModel>(std::move(entries), walls_.rows, walls_.columns);
    refresh();
}

// Must run after every change to the model, because one assignment affects the list too: putting
// output 7 on a cell that held 3 takes 7 off the list and, if no other cell uses 3, puts 3 back.
// Needs model_ to be set.
void OutChlCfgForm::refresh() {
    for (OutputGrid* grid : grids_) {
        const int g = grid->group();
        for (int r = 0; r < grid->rowCount(); ++r) {
            for (int c = 0; c < grid->columnCount(); ++c) {
                QString text = outputText(model_->outputAt(g, r, c));
                if (walls_.showScreenIds)
                    text = QStringLiteral("sid:%1\n").arg(r + 1) + text;
                auto* item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignCenter);
                // The table takes ownership of the item and deletes the one it replaces, so
                // repeated refreshes do not pile up items.
                grid->setItem(r, c, item);
            }
        }
    }
    QStringList outside;
    const QList<int> invalid = model_->invalidEntries();
    // Positions are given from 1, so a bad value in entry 0 is named as entry 1. With ten such
    // entries the first eight are named and an ellipsis stands for the other two.
    for (int k : invalid.mid(0, kOutsideNamed))
        outside << delphiFormat(ctrlset::text("SOtmOutsideItemFmt"),
                                {k + 1, model_->entries().value(k)});
    if (invalid.size() > kOutsideNamed)
        outside << QStringLiteral("…");
    lblOutside->setText(outside.isEmpty()
                            ? QString()
                            : ctrlset::text("SOtmOutsideFmt")
                                  .replace(QStringLiteral("%s"),
                                           outside.join(QStringLiteral(", "))));
    lblOutside->setVisible(!outside.isEmpty());
    lbOutputs->clear();
    for (int output : model_->freeOutputs()) {
        auto* item = new QListWidgetItem(output == OutputMapModel::kNoOutput
                                             ? ctrlset::text("SOtmNone")
                                             : outputText(output),
                                         lbOutputs);
        // The number is stored with the item, so an assignment never has to parse the shown text;
        // the "none" item carries 255.
        item->setData(Qt::UserRole, output);
    }
}

bool OutChlCfgForm::assignFromList(int group, int row, int column) {
    const QListWidgetItem* item = lbOutputs->currentItem();
    if (!model_ || !item)
        return false;
    // The output is read from the item before refresh, which clears the list and deletes the item;
    // the pointer must not be used after that.
    if (!model_->assign(group, row, column, item->data(Qt::UserRole).toInt()))
        return false;
    refresh();
    return true;
}

void OutChlCfgForm::restoreDefaults() {
    if (!model_ || !askYesNo(ctrlset::text("SOtmRestoreQuery"), true, this))
        return;
    // Only the model changes here; the controller keeps its map until OK is pressed.
    model_->restoreDefaults();
    refresh();
}

// True means that a write was started, not that it succeeded; the dialog stays open until
// onWritten. A second press during a write is turned away by the busy check.
bool OutChlCfgForm::confirm() {
    if (!model_ || writes_->busy())
        return false;
    // Entries that name no output were read so (the operator can set none): they go back as
    // the controller holds them, as the note says.
    if (const std::optional<int> dup = model_->firstDuplicate()) {
        showError(ctrlset::text("SOtmDuplicateFmt").replace(QStringLiteral("%d"),
                                                            QString::number(*dup)),
                  this);
        return false;
    }
    OutputMap map;
    for (int v : model_->entries())
        map.values.append(v);
    // Kept in a member because onWritten takes no argument and needs the map for the snapshot
    // hook.
    written_ = map;
    writes_->write([this, &map] { return WallAppearanceCommands(link_).writeOutputMap(map) >= 0; },
                   QStringLiteral("wotm"));
    return true;
}

void OutChlCfgForm::onWritten() {
    // The tests run in order, so the hook is not called when offline. If it returns false the user
    // is only warned, and the dialog is still accepted because the write is already done.
    if (hooks_.outputMap && !link_.offlineMode() && !hooks_.outputMap(written_))
        showWarning(ctrlset::text("SCtrlSnapshotFailed"), this);
    accept();
}

bool editOutputChannels(const OutChlCfgForm::Walls& walls, QWidget* parent,
                        SnapshotHooks hooks) {
    DeviceMagr& magr = getDeviceMagr();
    // The link is declared before the form so that it is destroyed after it: the form's destructor
    // still calls cancelReads on it.
    CtrlLink link(magr, &magr);
    OutChlCfgForm form(walls, link, parent);
    form.setSnapshotHooks(std::move(hooks));
    const bool ok = form.exec() == QDialog::Accepted;
    // A write left unanswered may still be carried out: the console reads the wall again.
    return ok || form.mayHaveChanged();
}

}  // namespace vx
