/*
 * Edits a low-delay or high-fluency preference per channel, read from and written back to
 * "name=value" lines. The dialog works on its own PreLikeChoices: a click on a radio button
 * changes the choices, showRows repaints the list from them, and a change of row sets the radio
 * buttons to match. The updating_ flag keeps these updates from triggering each other. The
 * caller's lines are replaced only when the dialog is accepted.
 */
#include "codecs/preview/pre_like_cfg_form.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/screen_fit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::codecs {
namespace {

// Shared by the radio buttons and the list's second column, so both show the same words.
const QString kLowDelay = QStringLiteral("低延时");
const QString kHighFluency = QStringLiteral("高流畅");

}  // namespace

// Splits at the first '='. Only the exact value "0" means low delay; "A=1", "A=" and a bare "A"
// all give high fluency.
PreLikeChoices::PreLikeChoices(const QStringList& lines) {
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        Row r;
        r.name = eq < 0 ? line : line.left(eq);
        r.lowDelay = (eq < 0 ? QString() : line.mid(eq + 1)) == QLatin1String("0");
        rows_.push_back(r);
    }
}

// With autoFollow the choice also covers the rows below: for five rows, row 2 sets 2, 3 and 4. A
// row out of range, such as the -1 of an item not found, changes nothing.
void PreLikeChoices::choose(int row, bool lowDelay, bool autoFollow) {
    if (row < 0 || row >= int(rows_.size()))
        return;
    const int last = autoFollow ? int(rows_.size()) - 1 : row;
    for (int i = row; i <= last; ++i)
        rows_[size_t(i)].lowDelay = lowDelay;
}

// Writes a normalised form: a line read as "A" or "A=7" comes back as "A=1". Both arguments go
// into one arg() call, so a "%2" inside a name is not taken for a placeholder.
QStringList PreLikeChoices::lines() const {
    QStringList out;
    for (const Row& r : rows_)
        out << QStringLiteral("%1=%2").arg(r.name,
                                           r.lowDelay ? QStringLiteral("0") : QStringLiteral("1"));
    return out;
}

PreLikeCfgForm::PreLikeCfgForm(const QStringList& lines, QWidget* parent)
    : QDialog(parent), choices_(lines) {
    setObjectName(QStringLiteral("VXPreLikeCfgForm"));
    setWindowTitle(QStringLiteral("预览偏好设置"));
    lstSceneList = new QTreeWidget(this);
    lstSceneList->setObjectName(QStringLiteral("lstSceneList"));
    lstSceneList->setRootIsDecorated(false);
    lstSceneList->setHeaderLabels({QStringLiteral("通道"), QStringLiteral("偏好")});
    btnLowDelayTime = new QRadioButton(kLowDelay, this);
    btnLowDelayTime->setObjectName(QStringLiteral("btnLowDelayTime"));
    btnHighFluency = new QRadioButton(kHighFluency, this);
    btnHighFluency->setObjectName(QStringLiteral("btnHighFluency"));
    chkAuto = new QCheckBox(QStringLiteral("自动跟随"), this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* choice = new QHBoxLayout;
    choice->addWidget(btnLowDelayTime);
    choice->addWidget(btnHighFluency);
    choice->addWidget(chkAuto);
    choice->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstSceneList, 1);
    layout->addLayout(choice);
    layout->addLayout(buttons);

    showRows();
    // No row is current yet, so this leaves both radio buttons disabled until one is picked.
    onSelection();
    connect(lstSceneList, &QTreeWidget::currentItemChanged, this, [this] { onSelection(); });
    // clicked, unlike toggled, is not emitted by setChecked, so showing a row's preference does
    // not count as a choice.
    connect(btnLowDelayTime, &QRadioButton::clicked, this, [this] { onChoice(); });
    connect(btnHighFluency, &QRadioButton::clicked, this, [this] { onChoice(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // In the chosen language, by the texts' own keys.
    translateForm(this, translationClassName(this), getLangManager());
}

void PreLikeCfgForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_)
        return;  // a place the operator gives it stays
    // Set before the screen is looked up, so placement is tried on the first show only.
    placed_ = true;
    const QScreen* screen = screenForWindow(this);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(this);
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Centred with the window frame included, over the owner if it is visible, else on the screen.
    // The margins come off again below because setGeometry takes the client area.
    QRect framed(QPoint(), size().grownBy(frame));
    framed.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center()
                                                  : available.center());
    setGeometry(fitClientRect(framed.marginsRemoved(frame), frame, available));
}

void PreLikeCfgForm::showRows() {
    // Remembered as an index, since clear() below deletes the items.
    const int current = lstSceneList->currentItem()
                            ? lstSceneList->indexOfTopLevelItem(lstSceneList->currentItem())
                            : -1;
    // Rebuilding the list and restoring the current row emit currentItemChanged, which onSelection
    // must ignore here.
    updating_ = true;
    // Items are rebuilt only when the row count differs; otherwise just the texts change and the
    // operator's selection stays.
    if (lstSceneList->topLevelItemCount() != int(choices_.rows().size())) {
        lstSceneList->clear();
        for (const auto& r : choices_.rows())
            new QTreeWidgetItem(lstSceneList, {r.name, QString()});
    }
    for (int i = 0; i < int(choices_.rows().size()); ++i)
        lstSceneList->topLevelItem(i)->setText(
            1, choices_.rows()[size_t(i)].lowDelay ? kLowDelay : kHighFluency);
    if (current >= 0)
        lstSceneList->setCurrentItem(lstSceneList->topLevelItem(current));
    updating_ = false;
}

void PreLikeCfgForm::onSelection() {
    if (updating_)
        return;
    updating_ = true;
    QTreeWidgetItem* item = lstSceneList->currentItem();
    // Without a current row there is nothing to apply a choice to.
    btnLowDelayTime->setEnabled(item != nullptr);
    btnHighFluency->setEnabled(item != nullptr);
    if (item) {
        const bool low = choices_.rows()[size_t(lstSceneList->indexOfTopLevelItem(item))].lowDelay;
        btnLowDelayTime->setChecked(low);
        btnHighFluency->setChecked(!low);
    }
    updating_ = false;
}

void PreLikeCfgForm::onChoice() {
    if (updating_ || !lstSceneList->currentItem())
        return;
    // The two radio buttons share a parent and exclude each other, so the state of the low-delay
    // one tells which was clicked.
    choices_.choose(lstSceneList->indexOfTopLevelItem(lstSceneList->currentItem()),
                    btnLowDelayTime->isChecked(), chkAuto->isChecked());
    // Repaints all rows, as auto-follow may have changed more than the current one.
    showRows();
}

bool showPreLikeCfgForm(QStringList& lines, QWidget* parent,
                        const std::function<int(QDialog&)>& exec) {
    // The form copies the lines into its choices, so cancelling leaves the caller's list
    // untouched.
    PreLikeCfgForm form(lines, parent);
    // A given exec stands in for the modal loop and must return QDialog::Accepted for the choices
    // to be taken.
    const int result = exec ? exec(form) : form.exec();
    if (result != QDialog::Accepted)
        return false;
    lines = form.choices().lines();
    return true;
}

}  // namespace vx::codecs
