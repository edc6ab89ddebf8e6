/*
 * Shows the wall as a grid of cells and sends the command picked from the context menu to the
 * selected displays. runCommand() puts the frames into a queue; sendNext() hands over one frame
 * and starts the pause timer, whose timeout calls it again until the queue is empty. Results
 * arrive later, so each frame carries the number of its run, by which sendFailed() tells whether
 * the waiting frames are still concerned. The sender is passed in, which keeps the form free of
 * the link behind it.
 */
#include "settings/veltrix_form.h"

#include "foundation/delphi/format_text.h"
#include "foundation/services/large_control.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/screen_fit.h"
#include "settings/ctrlset_texts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

FrmVeltrix::FrmVeltrix(const VeltrixSet& set, int rows, int columns, Send send, QWidget* parent)
    : CnTranslateForm(parent), set_(set), columns_(std::max(1, columns)), send_(std::move(send)) {
    setObjectName(QStringLiteral("VeltrixForm"));
    setWindowTitle(set.title.isEmpty() ? ctrlset::text("SVeltrixCaption") : set.title);
    // At least one row and one column, so the grid has a cell to select even when the wall size is
    // 0.
    grid = new QTableWidget(std::max(1, rows), columns_, this);
    grid->setObjectName(QStringLiteral("dgScreens"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps the selection a single rectangle; selection() reads only the first range and the
    // frames are built from one rectangle.
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setStyleSheet(
        QStringLiteral("QTableWidget::item:selected { background: #378ddd; color: white; }"));
    grid->setMinimumSize(std::min(800, 80 * columns_), std::min(600, 60 * grid->rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < columns_; ++c) {
            auto* item = new QTableWidgetItem(QStringLiteral("%1-%2").arg(r + 1).arg(c + 1));
            item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(r, c, item);
        }
    }
    menu = new QMenu(this);
    // Each action keeps an index into set_.commands. set_ is the form's own copy and must not be
    // reordered or shortened once the menu exists.
    for (int i = 0; i < set_.commands.size(); ++i)
        menu->addAction(set_.commands[i].text, this, [this, i] { runCommand(i); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex cell = grid->indexAt(at);
        if (!cell.isValid())
            return;
        // A right click outside the selection moves it to the clicked cell, so the command does
        // not go to displays chosen earlier. A click inside keeps the whole rectangle.
        if (!grid->selectionModel()->isSelected(cell)) {
            grid->clearSelection();
            grid->setCurrentCell(cell.row(), cell.column());
        }
        popupMenuOnScreen(menu, grid->viewport()->mapToGlobal(at));
    });
    btnClose = new QPushButton(ctrlset::text("SCtrlClose"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ctrlset::text("SVeltrixHint"), this));
    layout->addWidget(grid, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnClose);
    layout->addLayout(row);
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    connect(pause_, &QTimer::timeout, this, [this] { sendNext(); });
    formCreated();
}

// With nothing selected the current cell stands in, and without a current cell the top left one,
// since -1 is raised to 0. The result lists the column before the row.
CellSelection FrmVeltrix::selection() const {
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    if (ranges.isEmpty()) {
        const int r = std::max(0, grid->currentRow());
        const int c = std::max(0, grid->currentColumn());
        return {c, r, c, r};
    }
    const QTableWidgetSelectionRange& s = ranges.first();
    return {s.leftColumn(), s.topRow(), s.rightColumn(), s.bottomRow()};
}

bool FrmVeltrix::runCommand(int index) {
    if (index < 0 || index >= set_.commands.size())
        return false;
    QString error;
    const std::optional<QList<VeltrixFrame>> frames =
        buildVeltrixFrames(set_.product, set_.commands[index], selection(), columns_, &error);
    if (!frames) {
        showError(error, this);
        return false;
    }
    // While frames are waiting, a further command joins their run: its frames queue up behind, and
    // the timer reaches them in turn. Calling sendNext() then would cut the pause short. Only an
    // idle form starts a new run.
    const bool idle = queue_.isEmpty() && !pause_->isActive();
    if (idle)
        ++run_;
    for (const VeltrixFrame& f : *frames)
        queue_.append(f.bytes);
    if (idle)
        sendNext();
    return true;
}

void FrmVeltrix::sendNext() {
    if (queue_.isEmpty())
        return;
    const QByteArray bytes = queue_.takeFirst();
    int pauseMs = 0;
    const quint64 run = run_;
    // The result may come after the form is gone or a later run has begun, so the callback holds a
    // guarded pointer and its own copies of the bytes and run number.
    QPointer<FrmVeltrix> self(this);
    const int queued = send_(bytes, &pauseMs, [self, bytes, run](bool sent) {
        if (self && !sent)
            self->sendFailed(bytes, run);
    });
    // A frame that was not queued gets no callback, so its failure is handled here.
    if (queued != 0) {
        sendFailed(bytes, run);
        return;
    }
    // At least 1 ms, so even without a pause the next frame goes through the event loop and the
    // window keeps responding.
    if (!queue_.isEmpty())
        pause_->start(std::max(1, pauseMs));
}

void FrmVeltrix::sendFailed(const QByteArray& bytes, quint64 run) {
    // A late failure of an earlier run must not drop the frames of the current one.
    if (run == run_) {
        queue_.clear();
        pause_->stop();
    }
    // Runs count from 1, so 0 means that nothing was told yet. Once run 2 has been reported, a
    // late failure of run 1 stays silent as well.
    if (toldRun_ >= run)
        return;
    toldRun_ = run;
    // A long frame is named by its start: the box stays readable.
    QString shown = QString::fromLatin1(bytes.left(kShownFrameBytes).toHex(' ').toUpper());
    // A frame of 40 bytes shows its first 32, followed by the full length, 40.
    if (bytes.size() > kShownFrameBytes)
        shown += QStringLiteral(" … (%1)").arg(bytes.size());
    PromptRequest request;
    request.kind = PromptKind::Error;
    request.text = delphiFormat(ctrlset::text("SVeltrixSendFailedFmt"), {shown});
    request.parent = this;
    prompts().askLater(request, [](PromptButton) {});
}

// Reads the file anew on each call, so an edited file counts from the next call on.
bool isVeltrixEnabled() {
    return loadVeltrixSet(veltrixSetPath()).enabled;
}

// The returned function keeps the bare `wall` pointer, so the wall has to outlive the form that
// uses it.
FrmVeltrix::Send veltrixWallSend(LargeControl* wall) {
    // The wall's own link paces its sends (its command gap): the next frame is handed over
    // at once.
    return [wall](const QByteArray& bytes, int* pauseMs, std::function<void(bool)> sent) {
        if (pauseMs)
            *pauseMs = 0;
        return sendToWallPanels(wall, bytes, std::move(sent));
    };
}

// The form lives only while exec() runs; a send result that comes later finds its guarded pointer
// empty and is ignored.
void showVeltrixForm(int rows, int columns, LargeControl* wall, QWidget* parent) {
    FrmVeltrix form(loadVeltrixSet(veltrixSetPath()), rows, columns, veltrixWallSend(wall),
                    parent);
    form.exec();
}

}  // namespace vx
