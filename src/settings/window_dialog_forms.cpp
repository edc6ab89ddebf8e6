/*
 * Holds four small dialogs: the position and size of a window, the crop of a source with live
 * preview, the choice of an input port, and a power countdown. The first three run modally behind
 * a function that hands back a result on OK; on cancel the caller's value stays as it was, or -1
 * is returned. The crop dialog also acts while open, sending crops through its target and putting
 * the first one back on cancel. The countdown is not modal: it disables the main window, ticks
 * once a second, enables the window again and deletes itself.
 */
#include "settings/window_dialog_forms.h"

#include "foundation/delphi/format_text.h"
#include "settings/form_parts.h"
#include "settings/settings_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

namespace {

using form_parts::button;
using form_parts::okCancelRow;
using form_parts::spinBox;

// Wall coordinates a window may take.
constexpr int kMinCoord = -32768;
// Also the upper limit of width and height, whose boxes start at 0.
constexpr int kMaxCoord = 65535;

}  // namespace

// --- Window property -----------------------------------------------------------------------

FrmSProperty::FrmSProperty(const QString& caption, const Rect& rect, QWidget* parent)
    : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("FrmSProperty"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("窗口属性") : caption);
    edtCaption = new QLineEdit(caption, this);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    // For display only: the caption is shown but never handed back.
    edtCaption->setReadOnly(true);
    seX = spinBox("seX", kMinCoord, kMaxCoord, this);
    seY = spinBox("seY", kMinCoord, kMaxCoord, this);
    seW = spinBox("seW", 0, kMaxCoord, this);
    seH = spinBox("seH", 0, kMaxCoord, this);
    // A spin box pulls a value into its range, so a rectangle beyond the limits is shown, and
    // returned on OK, with the nearest allowed number.
    seX->setValue(rect.left);
    seY->setValue(rect.top);
    seW->setValue(rect.width());
    seH->setValue(rect.height());
    btnOK = button(u"确定(&O)", "btnOK", this);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    auto* grid = new QGridLayout;
    // Each label names its editor, so "&X" is the editor's shortcut rather than shown as is.
    const auto labelled = [this, grid](const char* name, const QString& text, QWidget* editor,
                                       int row, int column) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(editor);
        grid->addWidget(l, row, column);
    };
    labelled("lblCaption", QStringLiteral("标题:"), edtCaption, 0, 0);
    grid->addWidget(edtCaption, 0, 1, 1, 3);
    labelled("lblX", QStringLiteral("&X:"), seX, 1, 0);
    grid->addWidget(seX, 1, 1);
    labelled("lblY", QStringLiteral("&Y:"), seY, 1, 2);
    grid->addWidget(seY, 1, 3);
    labelled("lblW", QStringLiteral("&W:"), seW, 2, 0);
    grid->addWidget(seW, 2, 1);
    labelled("lblH", QStringLiteral("&H:"), seH, 2, 2);
    grid->addWidget(seH, 2, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancelRow(btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// Rebuilt from position and size, so a new X moves the window and leaves its width alone.
Rect FrmSProperty::rect() const {
    return Rect::fromSize(seX->value(), seY->value(), seW->value(), seH->value());
}

// `rect` is both input and result; it is written only after OK.
bool editWindowProperty(const QString& caption, Rect& rect, QWidget* parent) {
    FrmSProperty form(caption, rect, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    rect = form.rect();
    return true;
}

// --- Source crop ---------------------------------------------------------------------------

VXSubWinForm::VXSubWinForm(const SourceCrop& crop, std::optional<CropPreviewTarget> target,
                           QWidget* parent)
    : CnTranslateForm(parent), target_(std::move(target)) {
    setObjectName(QStringLiteral("VXSubWinForm"));
    setWindowTitle(QStringLiteral("信号源裁剪"));
    edtCaption = new QLineEdit(crop.caption, this);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    // The boxes take any number typed; a change clamps all four to 0..2048.
    seLeft = spinBox("seLeft", 0, 99999, this);
    seTop = spinBox("seTop", 0, 99999, this);
    seRight = spinBox("seRight", 0, 99999, this);
    seBottom = spinBox("seBottom", 0, 99999, this);
    // A stored margin outside the range is brought in on opening: 3000 shows as 2048. The same
    // limit applies to later edits and to crop().
    seLeft->setValue(std::clamp(crop.left, 0, kMaxMargin));
    seTop->setValue(std::clamp(crop.top, 0, kMaxMargin));
    seRight->setValue(std::clamp(crop.right, 0, kMaxMargin));
    seBottom->setValue(std::clamp(crop.bottom, 0, kMaxMargin));
    tmrPreview = new QTimer(this);
    tmrPreview->setObjectName(QStringLiteral("tmrPreview"));
    // Each change starts the timer afresh, so a preview goes out only once the boxes have rested
    // for the delay, not for each step of a held arrow.
    tmrPreview->setSingleShot(true);
    tmrPreview->setInterval(kPreviewDelayMs);
    btnOK = button(u"确定(&O)", "btnOK", this);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("标题:"), this), 0, 0);
    grid->addWidget(edtCaption, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("左边:"), this), 1, 0);
    grid->addWidget(seLeft, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("上边:"), this), 1, 2);
    grid->addWidget(seTop, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("右边:"), this), 2, 0);
    grid->addWidget(seRight, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("下边:"), this), 2, 2);
    grid->addWidget(seBottom, 2, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancelRow(btnOK, btnCancel));
    // Connected after the boxes have their first values, so filling them does not count as a
    // change.
    for (QSpinBox* s : {seLeft, seTop, seRight, seBottom})
        connect(s, &QSpinBox::valueChanged, this, &VXSubWinForm::marginChanged);
    connect(tmrPreview, &QTimer::timeout, this, &VXSubWinForm::previewNow);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// setValue() on a box that gets clamped emits valueChanged again; clamping_ makes that inner call
// return at once. Typing 5000 sets the box to 2048, the nested call does nothing, and the timer is
// started once, by the outer call.
void VXSubWinForm::marginChanged() {
    if (clamping_)
        return;
    clamping_ = true;
    for (QSpinBox* s : {seLeft, seTop, seRight, seBottom})
        s->setValue(std::clamp(s->value(), 0, kMaxMargin));
    clamping_ = false;
    // Without a target there is no window to show the crop on, and before the dialog is visible
    // nothing has been edited by hand.
    if (isVisible() && target_)
        tmrPreview->start();
}

void VXSubWinForm::previewNow() {
    // accept() calls this directly too; the stop keeps a pending timeout from sending the same
    // crop a second time.
    tmrPreview->stop();
    if (!target_ || !target_->apply)
        return;
    const SourceCrop c = crop();
    // The crop counts as valid as soon as one margin is not 0; four zeros tell the target that
    // there is no crop.
    target_->apply(c.margins(), c.left != 0 || c.top != 0 || c.right != 0 || c.bottom != 0);
}

// Clamps once more, so the result lies within 0 to 2048 even if a box were read before its change
// was handled.
SourceCrop VXSubWinForm::crop() const {
    return {edtCaption->text(), std::clamp(seLeft->value(), 0, kMaxMargin),
            std::clamp(seTop->value(), 0, kMaxMargin), std::clamp(seRight->value(), 0, kMaxMargin),
            std::clamp(seBottom->value(), 0, kMaxMargin)};
}

// An active timer means that the last change has not been previewed yet. It is sent now, so
// pressing OK within the delay still leaves the accepted crop on the wall window.
void VXSubWinForm::accept() {
    if (tmrPreview->isActive())
        previewNow();
    CnTranslateForm::accept();
}

// Esc and the window's close button end up here too, as QDialog routes them to reject(). The timer
// is stopped first so that no preview can follow the restored crop. The opening crop is applied
// even if no preview was sent.
void VXSubWinForm::reject() {
    tmrPreview->stop();
    if (target_ && target_->apply)
        target_->apply(target_->crop, target_->cropValid);
    CnTranslateForm::reject();
}

// `crop` is written only after OK. The target is moved into the form, which calls it for previews
// and for the restore on cancel.
bool editSourceCrop(SourceCrop& crop, std::optional<CropPreviewTarget> target, QWidget* parent) {
    VXSubWinForm form(crop, std::move(target), parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    crop = form.crop();
    return true;
}

// --- Input choice --------------------------------------------------------------------------

QString channelIdText(int channel, int subChannel) {
    // Sub-channel 0 stands for none: channel 5 gives "5", with sub-channel 2 it gives "5.2".
    return subChannel != 0 ? QStringLiteral("%1.%2").arg(channel).arg(subChannel)
                           : QString::number(channel);
}

VXSelectInputChlForm::VXSelectInputChlForm(const QString& kindName,
                                           const QList<InputPortChoice>& ports, QWidget* parent)
    : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("VXSelectInputChlForm"));
    setWindowTitle(QStringLiteral("选择通道"));
    lblPrompt = new QLabel(delphiFormat(settings_text::allPortsBusyFormat(), {kindName}), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lvPorts = new QTreeWidget(this);
    lvPorts->setObjectName(QStringLiteral("lvPorts"));
    lvPorts->setRootIsDecorated(false);
    lvPorts->setHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("通道ID"), QStringLiteral("通道名称")});
    // Rows are added in the order of `ports` and never sorted, because selectedIndex() hands the
    // row position back as an index into that list. The first column counts from 1, the index from
    // 0.
    for (int i = 0; i < ports.size(); ++i) {
        const InputPortChoice& p = ports[i];
        // The tree given as parent takes the item and owns it.
        new QTreeWidgetItem(
            lvPorts, {QString::number(i + 1), channelIdText(p.channel, p.subChannel), p.name});
    }
    // The first port is chosen beforehand, so OK right after opening gives index 0.
    if (lvPorts->topLevelItemCount() > 0)
        lvPorts->setCurrentItem(lvPorts->topLevelItem(0));
    lvPorts->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btnOK = button(u"确定(&O)", "btnOK", this);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(lvPorts, 1);
    layout->addLayout(okCancelRow(btnOK, btnCancel));
    resize(420, 320);
    connect(lvPorts, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// An empty list has no current item, and the lookup then gives -1.
int VXSelectInputChlForm::selectedIndex() const {
    return lvPorts->indexOfTopLevelItem(lvPorts->currentItem());
}

// Returns a 0-based index into `ports`. -1 covers both cancel and OK with no row to choose, so the
// caller has to test for it before indexing.
int selectInputChannel(const QString& kindName, const QList<InputPortChoice>& ports,
                       QWidget* parent) {
    VXSelectInputChlForm form(kindName, ports, parent);
    if (form.exec() != QDialog::Accepted)
        return -1;
    return form.selectedIndex();
}

// --- Power countdown -----------------------------------------------------------------------

VXScrOpenDelayForm::VXScrOpenDelayForm(bool opening, int seconds, QWidget* mainWindow,
                                       QWidget* parent)
    : CnTranslateForm(parent), opening_(opening), remaining_(seconds), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("VXScrOpenDelayForm"));
    setWindowTitle(opening ? QStringLiteral("开机") : QStringLiteral("关机"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The form frees itself on closing, so whoever keeps the pointer from showScrOpenDelay() must
    // not use it after that.
    setAttribute(Qt::WA_DeleteOnClose, true);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    // The maximum is at least 1, because a progress bar with the range 0 to 0 shows a busy
    // animation instead of a position.
    pbProgress->setRange(0, std::max(seconds, 1));
    pbProgress->setValue(0);
    tmrTick = new QTimer(this);
    tmrTick->setObjectName(QStringLiteral("tmrTick"));
    tmrTick->setInterval(1000);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addWidget(pbProgress);
    resize(320, 90);
    connect(tmrTick, &QTimer::timeout, this, &VXScrOpenDelayForm::tick);
    formCreated();
}

// Covers a form destroyed without being hidden first, which would leave the main window disabled.
VXScrOpenDelayForm::~VXScrOpenDelayForm() {
    releaseMainWindow();
}

// started_ lets the countdown begin on the first show only; a later show event neither resets the
// bar nor disables the main window again.
void VXScrOpenDelayForm::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (started_)
        return;
    started_ = true;
    if (mainWindow_)
        mainWindow_->setEnabled(false);
    pbProgress->setValue(0);
    // The first tick is made by hand, so the text is there at once and not after a second.
    tick();
    // With 0 seconds or less that first tick has already closed the form, and the timer must stay
    // off.
    if (isVisible())
        tmrTick->start();
}

// With 3 seconds, the call from showEvent() shows 3 and the next two ticks show 2 and 1, while the
// bar goes 1, 2, 3. The tick after that finds remaining_ at 0 and closes the form, three seconds
// after it appeared.
void VXScrOpenDelayForm::tick() {
    pbProgress->setValue(std::min(pbProgress->value() + 1, pbProgress->maximum()));
    if (remaining_ <= 0) {
        tmrTick->stop();
        // Before close(), so the main window is enabled and can become active when this one
        // disappears.
        releaseMainWindow();
        close();
        return;
    }
    lblInfo->setText(delphiFormat(
        opening_ ? settings_text::openDelayFormat() : settings_text::closeDelayFormat(),
        {remaining_}));
    --remaining_;
}

void VXScrOpenDelayForm::hideEvent(QHideEvent* event) {
    // However it goes away, early too: the main window must not stay disabled.
    tmrTick->stop();
    releaseMainWindow();
    CnTranslateForm::hideEvent(event);
}

// Runs from tick(), hideEvent() and the destructor, so it may be called several times for one
// countdown. Clearing the pointer makes only the first call act; a later one cannot enable a main
// window that something else has disabled since.
void VXScrOpenDelayForm::releaseMainWindow() {
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    mainWindow_ = nullptr;
}

// Returns at once while the countdown goes on in the event loop. The form has no parent, and its
// own delete on close is what frees it.
VXScrOpenDelayForm* showScrOpenDelay(bool opening, int seconds, QWidget* mainWindow) {
    // Not a child of the main window: disabling the main window would disable it too.
    auto* form = new VXScrOpenDelayForm(opening, seconds, mainWindow, nullptr);
    form->show();
    return form;
}

}  // namespace vx
