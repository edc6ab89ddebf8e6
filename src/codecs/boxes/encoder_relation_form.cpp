#include "codecs/boxes/encoder_relation_form.h"

#include "codecs/boxes/box_settings_dlg.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/boxes/stream_dialogs.h"
#include "foundation/ui/prompt.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::codecs {
namespace {

constexpr int kButtonSize = 185;
constexpr int kInputRole = Qt::UserRole + 1;

QString rCap(const char* control) {
    return boxText(QByteArray("TInOutSetRelation.").append(control).append(".Caption").constData());
}

// Colours of the split buttons (red, green, blue).
const QColor kSelectedBrush = QColor(0xFE, 0xCA, 0x73).darker(125);
const QColor kPressedBrush = QColor(0xFE, 0xCA, 0x73);
const QColor kActiveFont = QColor(0x6C, 0x48, 0x02);
const QColor kIdleBrush = QColor(0xC4, 0xDA, 0xF1);
const QColor kIdleFont = QColor(0x2B, 0x35, 0x4D);

}  // namespace

// ---- Split buttons ----

SplitButton::SplitButton(EncoderRelationForm& form, int index, QWidget* parent)
    : QPushButton(parent), form_(form), index_(index) {
    setObjectName(QStringLiteral("btnG2_%1").arg(index + 1));
    setFixedSize(kButtonSize, kButtonSize);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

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
    if (qobject_cast<QTreeWidget*>(event->source()) && form_.acceptsDrops())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SplitButton::dragMoveEvent(QDragMoveEvent* event) {
    if (qobject_cast<QTreeWidget*>(event->source()) && form_.acceptsDrops())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SplitButton::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    form_.selectButton(index_);
    form_.routeInput(index_, form_.inputIndexOf(form_.tvCin->currentItem()));
}

void SplitButton::mousePressEvent(QMouseEvent* event) {
    form_.selectButton(index_);
    QPushButton::mousePressEvent(event);
}

// ---- The form ----

EncoderRelationForm::EncoderRelationForm(EncoderRelationLink& link, QList<RelationInput> inputs,
                                         EncoderRelationOptions options, QWidget* parent)
    : QDialog(parent),
      link_(link),
      relation_(link, std::move(inputs)),
      options_(std::move(options)) {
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
        grid->addWidget(buttons[size_t(i)], i / 2, i % 2);
    }

    tvCin = new QTreeWidget(this);
    tvCin->setObjectName(QStringLiteral("tvCin"));
    tvCin->setHeaderHidden(true);
    tvCin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvCin->setDragEnabled(true);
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
    auto* bottom = new QHBoxLayout;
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

    connect(DecTreeList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        showOutput(DecTreeList->indexOfTopLevelItem(item));
    });
    connect(DecTreeList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!busy_)
            ENCMenu->popup(DecTreeList->viewport()->mapToGlobal(at));
    });
    for (SplitButton* b : buttons) {
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& at) {
            if (busy_)
                return;
            selectButton(int(std::find(buttons.begin(), buttons.end(), b) - buttons.begin()));
            PopupMenu1->popup(b->mapToGlobal(at));
        });
    }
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
        const bool pane = in.subChannel != 0 && main &&
                          inputs[main->data(0, kInputRole).toInt()].channel == in.channel;
        auto* item = pane ? new QTreeWidgetItem(main) : new QTreeWidgetItem(tvCin);
        if (!pane)
            main = item;
        item->setText(0, in.name);
        item->setData(0, kInputRole, i);
        const bool feeds = mayFeedEncoder(in);
        Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsDragEnabled;
        item->setFlags(feeds ? flags | Qt::ItemIsDragEnabled : flags);
        for (const QString& crop : in.crops) {
            auto* c = new QTreeWidgetItem(item);
            c->setText(0, crop);
            c->setData(0, kInputRole, i);
            c->setFlags(item->flags());
        }
    }
    tvCin->expandAll();
}

int EncoderRelationForm::inputIndexOf(const QTreeWidgetItem* item) const {
    if (!item)
        return -1;
    const QVariant v = item->data(0, kInputRole);
    return v.isValid() ? v.toInt() : -1;
}

bool EncoderRelationForm::acceptsDrops() const {
    return !busy_ && !relation_.outputs().isEmpty();
}

bool EncoderRelationForm::whileBusy(const std::function<void()>& work) {
    if (busy_)
        return false;
    busy_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    work();
    QGuiApplication::restoreOverrideCursor();
    busy_ = false;
    return true;
}

void EncoderRelationForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Read after the form is on screen, from the event loop.
    QMetaObject::invokeMethod(this, &EncoderRelationForm::loadOutputs, Qt::QueuedConnection);
}

void EncoderRelationForm::loadOutputs() {
    bool read = false;
    whileBusy([this, &read] { read = relation_.loadOutputs(); });
    DecTreeList->clear();
    for (const EncoderOutput& out : relation_.outputs())
        new QTreeWidgetItem(DecTreeList, {encoderOutputCaption(out.number)});
    if (!read) {
        showInformation(boxText("SEncCardsUnread"), this);
        return;
    }
    if (DecTreeList->topLevelItemCount() > 0) {
        DecTreeList->setCurrentItem(DecTreeList->topLevelItem(0));
        showOutput(0);
    }
}

void EncoderRelationForm::showOutput(int row) {
    if (row < 0)
        row = relation_.outputs().isEmpty() ? -1 : 0;
    whileBusy([this, row] { relation_.showOutput(row); });
    refreshButtons();
}

void EncoderRelationForm::refreshButtons() {
    for (int i = 0; i < EncoderRelation::kButtons; ++i) {
        buttons[size_t(i)]->setText(relation_.captions()[size_t(i)]);
        buttons[size_t(i)]->setToolTip(relation_.captions()[size_t(i)]);
        buttons[size_t(i)]->update();
    }
}

void EncoderRelationForm::selectButton(int button) {
    relation_.selectButton(button);
    for (SplitButton* b : buttons)
        b->update();
}

int EncoderRelationForm::chosenButton() const {
    return std::max(relation_.selectedButton(), 0);
}

void EncoderRelationForm::showResult(int result) {
    const QString text = EncoderRelation::resultText(result);
    if (!text.isEmpty())
        showInformation(text, this);
    refreshButtons();
}

void EncoderRelationForm::routeInput(int button, int inputIndex) {
    if (inputIndex < 0 || inputIndex >= relation_.inputs().size() || !acceptsDrops())
        return;
    const RelationInput input = relation_.inputs()[inputIndex];
    if (!mayFeedEncoder(input))
        return;
    int result = 0;
    if (whileBusy([&] { result = relation_.route(button, input); }))
        showResult(result);
}

void EncoderRelationForm::routeToSelected(int inputIndex) {
    routeInput(chosenButton(), inputIndex);
}

void EncoderRelationForm::clearCurrent() {
    if (relation_.selectedButton() < 0 || !relation_.currentOutput())
        return;
    int result = 0;
    if (whileBusy([&] { result = relation_.clearButton(relation_.selectedButton()); }))
        showResult(result);
}

void EncoderRelationForm::clearAll() {
    if (!relation_.currentOutput())
        return;
    int result = 0;
    if (whileBusy([&] { result = relation_.clearAll(); }))
        showResult(result);
}

QString EncoderRelationForm::cardAddress() {
    const EncoderOutput* out = relation_.currentOutput();
    if (!out)
        return QString();
    QString ip;
    if (!whileBusy([&] { ip = link_.cardAddress(out->channel); }))
        return QString();
    if (ip.isEmpty())
        showInformation(boxText("SBoxNoIp"), this);
    return ip;
}

void EncoderRelationForm::openVideo() {
    const QString ip = cardAddress();
    if (ip.isEmpty())
        return;
    showVideoParamDlg(ip, chosenButton() + 1, 2, 0, options_.env, options_.hooks, this);
}

void EncoderRelationForm::openOsd() {
    const QString ip = cardAddress();
    if (ip.isEmpty())
        return;
    showOsdParamDlg(ip, chosenButton() + 1, options_.env, options_.hooks, this);
}

void EncoderRelationForm::openMulticast() {
    const EncoderOutput* out = relation_.currentOutput();
    const int button = relation_.selectedButton();
    if (!out || button < 0)
        return;
    BoxTarget target;
    target.cardSlot = out->channel + button;
    target.ctrlPort = EncoderRelation::kCardPort;
    target.useHttp = options_.useHttp;
    if (options_.useHttp) {
        target.ip = cardAddress();
        if (target.ip.isEmpty())
            return;
    }
    showMultiCastDlg(target, button + 1, options_.env, options_.hooks, this);
}

void EncoderRelationForm::openNetwork() {
    const EncoderOutput* out = relation_.currentOutput();
    if (!out)
        return;
    const QString ip = cardAddress();
    if (ip.isEmpty())
        return;
    BoxSettingsArgs args;
    args.target = {ip, out->channel, EncoderRelation::kCardPort,
                   options_.kind3 ? options_.useHttp : true};
    args.deviceKind = 2;
    args.hideBackground = options_.kind3;
    showBoxSettingsDlg(args, options_.env, options_.hooks, this);
}

void EncoderRelationForm::openUsers() {
    const EncoderOutput* out = relation_.currentOutput();
    if (!out)
        return;
    if (!options_.openUsers) {
        showInformation(boxText("SEncNoAccounts"), this);
        return;
    }
    const QString ip = cardAddress();
    if (!ip.isEmpty())
        options_.openUsers(ip, out->channel);
}

void showEncoderRelationForm(EncoderRelationLink& link, QList<RelationInput> inputs,
                             EncoderRelationOptions options, QWidget* parent) {
    const BoxDialogHooks hooks = options.hooks;
    EncoderRelationForm form(link, std::move(inputs), std::move(options), parent);
    hooks.run(form);
}

}  // namespace vx::codecs
