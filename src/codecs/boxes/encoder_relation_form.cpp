/*
 * Shows the encoder outputs, the four split buttons of the chosen output and the inputs that can
 * be dragged or double-clicked into them. User actions that need the controller go through
 * exchange(): a work function runs on the runner with a link and writes into a shared result, then
 * an apply function updates relation_ and the widgets. Work functions capture shared cells and
 * plain values, not the form, so an exchange cut short by closing has nothing of the form to write
 * to. pending_ counts the exchanges under way and drives the disabled widgets and the busy cursor.
 * The card dialogs first ask the controller for the card's address.
 */
#include "codecs/boxes/encoder_relation_form.h"

#include "codecs/boxes/box_settings_dlg.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/boxes/stream_dialogs.h"
#include "codecs/job_thread.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/ui/prompt.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::codecs {
namespace {

constexpr int kButtonSize = 185;
// Holds an index into relation_.inputs() on the items of the input tree; a crop item has the index
// of the input it belongs to.
constexpr int kInputRole = Qt::UserRole + 1;

// Builds the key of a caption, so "colName" looks up "TInOutSetRelation.colName.Caption". The
// temporary byte array lives until boxText returns, which keeps the pointer valid for the call.
QString rCap(const char* control) {
    return boxText(QByteArray("TInOutSetRelation.").append(control).append(".Caption").constData());
}

// Colours of the split buttons (red, green, blue).
const QColor kSelectedBrush = QColor(0xFE, 0xCA, 0x73).darker(125);
const QColor kPressedBrush = QColor(0xFE, 0xCA, 0x73);
const QColor kActiveFont = QColor(0x6C, 0x48, 0x02);
const QColor kIdleBrush = QColor(0xC4, 0xDA, 0xF1);
const QColor kIdleFont = QColor(0x2B, 0x35, 0x4D);

// The controller sequences of the form, on a worker of its own.
class ControllerRelationRunner final : public EncoderRelationRunner {
public:
    // The cast gives null when the channel is not a DeviceMagr, and DeviceJobs is then built with
    // that null.
    explicit ControllerRelationRunner(ControllerChannel& channel)
        : jobs_(channel, dynamic_cast<DeviceMagr*>(&channel)) {}
    void run(std::function<void(EncoderRelationLink&)> work,
             std::function<void()> done) override {
        jobs_.run(
            [work = std::move(work)](ControllerChannel& ch) {
                // The link is made on the worker for this one job, around the channel the job is
                // given, so nothing of it outlives the work.
                ControllerEncoderLink link(ch);
                work(link);
            },
            std::move(done));
    }
    void cancel() override { jobs_.cancel(); }

private:
    DeviceJobs jobs_;
};

// A link usable from any thread, on a worker thread; cancelling ends the thread.
class ThreadRelationRunner final : public EncoderRelationRunner {
public:
    // The link is kept by reference and used from the worker, so it must outlive the runner and
    // with it the form.
    explicit ThreadRelationRunner(EncoderRelationLink& link)
        : link_(link), thread_(std::make_unique<JobThread>()) {}
    void run(std::function<void(EncoderRelationLink&)> work,
             std::function<void()> done) override {
        EncoderRelationLink* link = &link_;
        thread_->run([link, work = std::move(work)] { work(*link); }, std::move(done));
    }
    // A fresh thread takes the old one's place, so the runner can take new work after a cancel.
    void cancel() override { thread_ = std::make_unique<JobThread>(); }

private:
    EncoderRelationLink& link_;
    std::unique_ptr<JobThread> thread_;
};

}  // namespace

// The channel is not owned; it has to outlive the runner returned.
std::unique_ptr<EncoderRelationRunner> controllerRelationRunner(ControllerChannel& channel) {
    return std::make_unique<ControllerRelationRunner>(channel);
}

std::unique_ptr<EncoderRelationRunner> linkRelationRunner(EncoderRelationLink& link) {
    return std::make_unique<ThreadRelationRunner>(link);
}

// ---- Split buttons ----

SplitButton::SplitButton(EncoderRelationForm& form, int index, QWidget* parent)
    : QPushButton(parent), form_(form), index_(index) {
    // Names run from btnG2_1 to btnG2_4 while index_ runs from 0 to 3.
    setObjectName(QStringLiteral("btnG2_%1").arg(index + 1));
    setFixedSize(kButtonSize, kButtonSize);
    setAcceptDrops(true);
    // Makes a right click emit customContextMenuRequested, which the form answers with PopupMenu1.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// Paints the whole face without the base class, so the text, its colour and the pressed look all
// have to be drawn here. Selection wins over being pressed, and a caption too long for the button
// is cut with an ellipsis.
void SplitButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const bool selected = form_.relation().selectedButton() == index_;
    p.fillRect(inner, selected ? kSelectedBrush : isDown() ? kPressedBrush : kIdleBrush);
    p.setPen(selected || isDown() ? kActiveFont : kIdleFont);
    p.drawText(inner, Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, inner.width()));
}

void SplitButton::dragEnterEvent(QDragEnterEvent* event) {
    // The source is null for a drag from another application, so the cast turns those away along
    // with drags from other widgets.
    if (qobject_cast<QTreeWidget*>(event->source()) && form_.acceptsDrops())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The test is repeated on each move, so a drag already over the button follows acceptsDrops() when
// that changes.
void SplitButton::dragMoveEvent(QDragMoveEvent* event) {
    if (qobject_cast<QTreeWidget*>(event->source()) && form_.acceptsDrops())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SplitButton::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    form_.selectButton(index_);
    // The dropped input is read from the tree's current item, not from the drag's data; pressing
    // an item to drag it makes it current. With no current item the index is -1 and routeInput
    // does nothing.
    form_.routeInput(index_, form_.inputIndexOf(form_.tvCin->currentItem()));
}

// Selects before the base class handles the press. This holds for the right mouse button too, so
// the context menu acts on the button under the pointer.
void SplitButton::mousePressEvent(QMouseEvent* event) {
    form_.selectButton(index_);
    QPushButton::mousePressEvent(event);
}

// ---- The form ----

EncoderRelationForm::EncoderRelationForm(ControllerChannel& controller,
                                         QList<RelationInput> inputs,
                                         EncoderRelationOptions options, QWidget* parent)
    : EncoderRelationForm(controllerRelationRunner(controller), std::move(inputs),
                          std::move(options), parent) {}

EncoderRelationForm::EncoderRelationForm(EncoderRelationLink& link, QList<RelationInput> inputs,
                                         EncoderRelationOptions options, QWidget* parent)
    : EncoderRelationForm(linkRelationRunner(link), std::move(inputs), std::move(options),
                          parent) {}

// The order matters: after the cancel no callback will lower pending_, so setPending(0) has to
// give back the application-wide busy cursor, and it needs the child widgets, which still exist
// here. After a normal close done() has already brought the count to 0 and the call changes
// nothing.
EncoderRelationForm::~EncoderRelationForm() {
    // Nothing that has not finished reaches the form.
    runner_->cancel();
    setPending(0);
    runner_.reset();
}

// The public constructors end up here with a runner of their kind. No exchange is started yet; the
// outputs are read once the form is shown, and the buttons stay blank until then.
EncoderRelationForm::EncoderRelationForm(std::unique_ptr<EncoderRelationRunner> runner,
                                         QList<RelationInput> inputs,
                                         EncoderRelationOptions options, QWidget* parent)
    : QDialog(parent),
      relation_(std::move(inputs)),
      options_(std::move(options)),
      runner_(std::move(runner)) {
    setObjectName(QStringLiteral("InOutSetRelation"));
    setWindowTitle(rCap("Form"));

    DecTreeList = new QTreeWidget(this);
    DecTreeList->setObjectName(QStringLiteral("DecTreeList"));
    DecTreeList->setHeaderLabels({rCap("colName")});
    DecTreeList->setRootIsDecorated(false);
    DecTreeList->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* left = new QGroupBox(rCap("grpEncoders"), this);
    (new QVBoxLayout(left))->addWidget(DecTreeList);

    auto* middle = new QGroupBox(rCap("grpSplit"), this);
    auto* grid = new QGridLayout(middle);
    for (int i = 0; i < EncoderRelation::kButtons; ++i) {
        buttons[size_t(i)] = new SplitButton(*this, i, middle);
        // Two by two: buttons 0 and 1 form the top row, 2 and 3 the bottom one.
        grid->addWidget(buttons[size_t(i)], i / 2, i % 2);
    }

    tvCin = new QTreeWidget(this);
    tvCin->setObjectName(QStringLiteral("tvCin"));
    tvCin->setHeaderHidden(true);
    tvCin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvCin->setDragEnabled(true);
    // The tree only gives items away; dropping onto it would otherwise rearrange the inputs.
    tvCin->setDragDropMode(QAbstractItemView::DragOnly);
    auto* right = new QGroupBox(rCap("grpInputs"), this);
    (new QVBoxLayout(right))->addWidget(tvCin);

    auto* close = new QPushButton(rCap("btnClose"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addWidget(left, 1);
    columns->addWidget(middle, 0);
    columns->addWidget(right, 1);
    lblBusy = new QLabel(this);
    lblBusy->setObjectName(QStringLiteral("lblBusy"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblBusy);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    ENCMenu = new QMenu(this);
    ENCMenu->addAction(rCap("N5"), this, &EncoderRelationForm::openNetwork);
    ENCMenu->addAction(rCap("N6"), this, &EncoderRelationForm::openUsers);
    ENCMenu->addSeparator();
    ENCMenu->addAction(rCap("N2"), this, &EncoderRelationForm::clearAll);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(rCap("N10"), this, &EncoderRelationForm::openVideo);
    PopupMenu1->addAction(rCap("OSD1"), this, &EncoderRelationForm::openOsd);
    PopupMenu1->addAction(rCap("N8"), this, &EncoderRelationForm::openMulticast);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(rCap("N1"), this, &EncoderRelationForm::clearCurrent);
    PopupMenu1->addAction(rCap("N2"), this, &EncoderRelationForm::clearAll);

    // Bound to clicks alone, so making an item current from code does not show its output;
    // loadOutputs calls showOutput itself for that reason.
    connect(DecTreeList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        showOutput(DecTreeList->indexOfTopLevelItem(item));
    });
    connect(DecTreeList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area reports the position relative to its viewport, so the viewport does the
        // mapping; the widget's own mapping would be off by the frame and header.
        if (!busy())
            ENCMenu->popup(DecTreeList->viewport()->mapToGlobal(at));
    });
    for (SplitButton* b : buttons) {
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& at) {
            if (busy())
                return;
            // The button's place in the array is its index. It is selected first because the
            // menu's entries work on the selected button.
            selectButton(int(std::find(buttons.begin(), buttons.end(), b) - buttons.begin()));
            PopupMenu1->popup(b->mapToGlobal(at));
        });
    }
    // A double click routes into the selected button, or into the first one when none is selected.
    connect(tvCin, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { routeToSelected(inputIndexOf(item)); });
    fillInputTree();
    refreshButtons();
}

void EncoderRelationForm::fillInputTree() {
    tvCin->clear();
    const QList<RelationInput>& inputs = relation_.inputs();
    QTreeWidgetItem* main = nullptr;
    for (int i = 0; i < inputs.size(); ++i) {
        const RelationInput& in = inputs[i];
        // A pane goes under the latest top-level item if both have the same channel, so the list
        // order matters. Inputs given as channel/subChannel 3/0, 3/1, 3/2, 4/0 make two top-level
        // items, the first with two children. A pane without such a predecessor becomes a
        // top-level item itself.
        const bool pane = in.subChannel != 0 && main &&
                          inputs[main->data(0, kInputRole).toInt()].channel == in.channel;
        auto* item = pane ? new QTreeWidgetItem(main) : new QTreeWidgetItem(tvCin);
        if (!pane)
            main = item;
        item->setText(0, in.name);
        item->setData(0, kInputRole, i);
        const bool feeds = mayFeedEncoder(in);
        // New items can be dragged by default, so the flag is taken off first and given back only
        // to inputs that may feed an encoder.
        Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsDragEnabled;
        item->setFlags(feeds ? flags | Qt::ItemIsDragEnabled : flags);
        for (const QString& crop : in.crops) {
            auto* c = new QTreeWidgetItem(item);
            c->setText(0, crop);
            // A crop points at its input and copies its flags, so dragging it routes the input and
            // is possible only when the input's own item can be dragged.
            c->setData(0, kInputRole, i);
            c->setFlags(item->flags());
        }
    }
    tvCin->expandAll();
}

int EncoderRelationForm::inputIndexOf(const QTreeWidgetItem* item) const {
    if (!item)
        return -1;
    // An item without the role gives -1, which routeInput ignores.
    const QVariant v = item->data(0, kInputRole);
    return v.isValid() ? v.toInt() : -1;
}

bool EncoderRelationForm::acceptsDrops() const {
    return !busy() && !relation_.outputs().isEmpty();
}

// Runs work on the runner and apply afterwards. The callback uses the form, which is why done()
// and the destructor cancel the runner before the form goes away.
void EncoderRelationForm::exchange(std::function<void(EncoderRelationLink&)> work,
                                   std::function<void()> apply) {
    setPending(pending_ + 1);
    runner_->run(std::move(work), [this, apply = std::move(apply)] {
        // The count drops before apply, so a message or dialog opened there does not start under
        // this exchange's busy cursor. Apply may start another exchange: after loadOutputs the
        // count goes 1, 0, then 1 again for the channel reads, and idle is emitted only when those
        // are applied as well.
        setPending(pending_ - 1);
        apply();
        if (pending_ == 0)
            Q_EMIT idle();
    });
}

void EncoderRelationForm::setPending(int pending) {
    const bool was = busy();
    pending_ = pending;
    // Override cursors stack, so one is pushed when busy() turns true and popped when it turns
    // false. Acting on every change of the count would leave the two out of balance.
    if (was == busy())
        return;
    const bool on = busy();
    DecTreeList->setEnabled(!on);
    tvCin->setEnabled(!on);
    for (SplitButton* b : buttons)
        b->setEnabled(!on);
    lblBusy->setText(on ? boxText("SEncBusy") : QString());
    if (on)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

// Closing through the button or the window frame arrives here by way of reject(). The count is
// reset by hand because cancelled exchanges no longer lower it.
void EncoderRelationForm::done(int result) {
    // Closing cancels the exchanges not finished; nothing of them runs afterwards.
    runner_->cancel();
    setPending(0);
    QDialog::done(result);
}

void EncoderRelationForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A form hidden and shown again keeps what it has; the outputs are read on the first show
    // only.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Read after the form is on screen, from the event loop.
    QMetaObject::invokeMethod(this, &EncoderRelationForm::loadOutputs, Qt::QueuedConnection);
}

void EncoderRelationForm::loadOutputs() {
    // The cell is shared by both functions: the worker fills it, and apply reads it once the work
    // is finished.
    auto read = std::make_shared<std::optional<QList<EncoderOutput>>>();
    exchange([read](EncoderRelationLink& link) { *read = EncoderRelation::readOutputs(link); },
             [this, read] {
                 relation_.setOutputs(*read);
                 DecTreeList->clear();
                 for (const EncoderOutput& out : relation_.outputs())
                     new QTreeWidgetItem(DecTreeList, {encoderOutputCaption(out.number)});
                 refreshButtons();
                 // No answer and an empty list differ: only the first brings a message. In both
                 // cases the old rows are already gone.
                 if (!*read) {
                     showInformation(boxText("SEncCardsUnread"), this);
                     return;
                 }
                 if (DecTreeList->topLevelItemCount() > 0) {
                     DecTreeList->setCurrentItem(DecTreeList->topLevelItem(0));
                     showOutput(0);
                 }
             });
}

void EncoderRelationForm::showOutput(int row) {
    // A negative row stands for the first output, or for none when the list is empty.
    if (row < 0)
        row = relation_.outputs().isEmpty() ? -1 : 0;
    relation_.showOutput(row);
    // Puts the numbers 1 to 4 on the buttons at once; the names replace them when the channel
    // reads come back.
    refreshButtons();
    readChannels();
}

void EncoderRelationForm::readChannels() {
    const EncoderOutput* out = relation_.currentOutput();
    if (!out)
        return;
    // The row travels with the read so that applyChannels can drop the answer if another output is
    // shown by then. Row and first channel are copied because the pointer does not survive a new
    // output list.
    const int row = relation_.current();
    const int first = out->channel;
    auto read = std::make_shared<EncoderRelation::ChannelInputs>();
    exchange(
        [read, first](EncoderRelationLink& link) {
            *read = EncoderRelation::readChannels(link, first);
        },
        [this, read, row] {
            relation_.applyChannels(row, *read);
            refreshButtons();
        });
}

void EncoderRelationForm::refreshButtons() {
    for (int i = 0; i < EncoderRelation::kButtons; ++i) {
        buttons[size_t(i)]->setText(relation_.captions()[size_t(i)]);
        // The tooltip carries the full caption, since the painted one may be cut.
        buttons[size_t(i)]->setToolTip(relation_.captions()[size_t(i)]);
        buttons[size_t(i)]->update();
    }
}

void EncoderRelationForm::selectButton(int button) {
    relation_.selectButton(button);
    // All four are repainted, as the button selected before has to lose its colour too.
    for (SplitButton* b : buttons)
        b->update();
}

// Falls back to the first button when none is selected. clearCurrent and openMulticast do not use
// it and do nothing without a selection.
int EncoderRelationForm::chosenButton() const {
    return std::max(relation_.selectedButton(), 0);
}

void EncoderRelationForm::showResult(int result) {
    const QString text = EncoderRelation::resultText(result);
    if (!text.isEmpty())
        showInformation(text, this);
    // Refreshed on failure too; the captions are then unchanged and the buttons go on showing what
    // they did.
    refreshButtons();
}

void EncoderRelationForm::routeInput(int button, int inputIndex) {
    if (inputIndex < 0 || inputIndex >= relation_.inputs().size())
        return;
    // Copied because it is needed again when the result arrives. With an output at channel 5,
    // button 2 and an input on channel 9, the call is writeEncoderInput(7, 9), and on 0 button 2
    // takes the input's name.
    const RelationInput input = relation_.inputs()[inputIndex];
    const std::optional<int> channel = relation_.routeChannel(button, input);
    if (!channel)
        return;
    // Starts as the code for no answer until the work stores the real one.
    auto result = std::make_shared<int>(-1);
    const int to = *channel;
    exchange([result, to, in = input.channel](
                 EncoderRelationLink& link) { *result = link.writeEncoderInput(to, in); },
             [this, result, button, input] {
                 relation_.routed(button, input, *result);
                 showResult(*result);
             });
}

void EncoderRelationForm::routeToSelected(int inputIndex) {
    routeInput(chosenButton(), inputIndex);
}

void EncoderRelationForm::clearCurrent() {
    const int button = relation_.selectedButton();
    const std::optional<int> channel = relation_.clearChannel(button);
    if (!channel)
        return;
    auto result = std::make_shared<int>(-1);
    const int to = *channel;
    // Clearing one channel is a route of input 0 into it.
    exchange([result, to](EncoderRelationLink& link) { *result = link.writeEncoderInput(to, 0); },
             [this, result, button] {
                 relation_.cleared(button, *result);
                 showResult(*result);
             });
}

void EncoderRelationForm::clearAll() {
    const std::optional<int> first = relation_.clearAllChannel();
    if (!first)
        return;
    auto result = std::make_shared<int>(-1);
    const int from = *first;
    // One call with the output's first channel clears all four, so there is a single result for
    // the whole output.
    exchange([result, from](EncoderRelationLink& link) { *result = link.clearEncoderOutput(from); },
             [this, result] {
                 relation_.clearedAll(*result);
                 showResult(*result);
             });
}

// Asks for the address anew each time and calls then only if there is one; an empty address ends
// in a message. It runs as the apply step, when this exchange no longer counts as pending.
void EncoderRelationForm::withCardAddress(std::function<void(const QString&)> then) {
    const EncoderOutput* out = relation_.currentOutput();
    if (!out)
        return;
    auto ip = std::make_shared<QString>();
    const int channel = out->channel;
    exchange([ip, channel](EncoderRelationLink& link) { *ip = link.cardAddress(channel); },
             [this, ip, then = std::move(then)] {
                 if (ip->isEmpty()) {
                     showInformation(boxText("SBoxNoIp"), this);
                     return;
                 }
                 then(*ip);
             });
}

void EncoderRelationForm::openVideo() {
    // The card's own channel number, 1 to 4, not the controller's channel.
    const int channel = chosenButton() + 1;
    withCardAddress([this, channel](const QString& ip) {
        showVideoParamDlg(ip, channel, 2, 0, options_.env, options_.hooks, this);
    });
}

void EncoderRelationForm::openOsd() {
    const int channel = chosenButton() + 1;
    withCardAddress([this, channel](const QString& ip) {
        showOsdParamDlg(ip, channel, options_.env, options_.hooks, this);
    });
}

void EncoderRelationForm::openMulticast() {
    const EncoderOutput* out = relation_.currentOutput();
    const int button = relation_.selectedButton();
    if (!out || button < 0)
        return;
    BoxTarget target;
    // The slot is the controller's channel and the dialog's number the card's: for an output at
    // channel 5 and button 2 they are 7 and 3.
    target.cardSlot = out->channel + button;
    target.ctrlPort = EncoderRelation::kCardPort;
    target.useHttp = options_.useHttp;
    // Without HTTP the slot and port are enough to reach the card, so the address is not asked for
    // and target.ip stays empty.
    if (!options_.useHttp) {
        showMultiCastDlg(target, button + 1, options_.env, options_.hooks, this);
        return;
    }
    withCardAddress([this, target, button](const QString& ip) mutable {
        target.ip = ip;
        showMultiCastDlg(target, button + 1, options_.env, options_.hooks, this);
    });
}

void EncoderRelationForm::openNetwork() {
    const EncoderOutput* out = relation_.currentOutput();
    if (!out)
        return;
    const int channel = out->channel;
    withCardAddress([this, channel](const QString& ip) {
        BoxSettingsArgs args;
        // The slot is the output's first channel, whichever button is selected. useHttp counts
        // only with kind3; otherwise the card is asked over HTTP.
        args.target = {ip, channel, EncoderRelation::kCardPort,
                       options_.kind3 ? options_.useHttp : true};
        args.deviceKind = 2;
        args.hideBackground = options_.kind3;
        showBoxSettingsDlg(args, options_.env, options_.hooks, this);
    });
}

void EncoderRelationForm::openUsers() {
    const EncoderOutput* out = relation_.currentOutput();
    if (!out)
        return;
    // Tested before the address is requested, so no exchange is spent when nothing could open the
    // accounts.
    if (!options_.openUsers) {
        showInformation(boxText("SEncNoAccounts"), this);
        return;
    }
    const int channel = out->channel;
    withCardAddress([this, channel](const QString& ip) { options_.openUsers(ip, channel); });
}

void showEncoderRelationForm(ControllerChannel& controller, QList<RelationInput> inputs,
                             EncoderRelationOptions options, QWidget* parent) {
    // Copied before options is moved into the form, as the hooks are still needed to run it.
    const BoxDialogHooks hooks = options.hooks;
    EncoderRelationForm form(controller, std::move(inputs), std::move(options), parent);
    hooks.run(form);
}

}  // namespace vx::codecs
