/*
 * Three widgets show what the matrix console knows and pass the user's actions back to it. Each
 * listens to MatrixConsole::changed and then refills its controls from the console, keeping the
 * selection where it can. List rows count from 0 and matrix ports from 1, so the panels convert
 * between them at each call. The keypad panel works in two steps: keypadLayout() computes plain
 * rectangles, and rebuild() turns them into buttons and spin boxes.
 */
#include "drivers/matrix/matrix_panels.h"

#include "foundation/delphi/rounding.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::matrix {

namespace {

// Refills the box and selects the same kind again by its stored value, not by its row, since kinds
// may have come or gone. If the second of two kinds was chosen and the first disappears, the
// choice moves to row 0 and stays on the same kind. Clearing and filling emit index changes, so
// the callers raise loading_ around this call.
void fillKinds(QComboBox* box, const QList<ComType>& kinds) {
    const QVariant was = box->currentData();
    box->clear();
    for (ComType k : kinds)
        box->addItem(comTypeToStr(k), toIndex(k));
    const int at = box->findData(was);
    // A kind that is gone gives way to the first one, and an empty box gets no selection.
    box->setCurrentIndex(at >= 0 ? at : (box->count() > 0 ? 0 : -1));
}

std::optional<ComType> kindOf(const QComboBox* box) {
    if (box->currentIndex() < 0)
        return std::nullopt;
    return ComType(box->currentData().toInt());
}

// Unlike the kinds, ports are kept by row, so a port stays chosen after its name changes. Row 5 no
// longer exists when only 4 names come back, and the choice falls to row 0; with no names it is
// -1.
void fillKeepingIndex(QComboBox* box, const QStringList& items) {
    const int was = box->currentIndex();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(was >= 0 && was < items.size() ? was : (items.isEmpty() ? -1 : 0));
}

std::optional<QString> askName(const QString& current, QWidget* parent) {
    TextPromptRequest r;
    r.caption = resText("SRenameCap");
    r.label = resText("SRenamePrompt");
    r.text = current;
    r.parent = parent;
    return askText(r);
}

// Image index of a kind's inputs: plain, or fed by a link of the front matrix.
int inputImage(ComType kind, bool linked) {
    // For these kinds the linked image is the plain one plus 16, for example 4 and 20 for VGA, and
    // both kinds of a signal share the pair. Other kinds get 0, linked or not.
    switch (kind) {
        case ComType::ctMatrixVga:
        case ComType::ctMatrixVga2:
            return linked ? 20 : 4;
        case ComType::ctMatrixVideo:
        case ComType::ctMatrixVideo2:
            return linked ? 22 : 6;
        case ComType::ctMatrixDVI:
        case ComType::ctMatrixDVI2:
            return linked ? 21 : 5;
        case ComType::ctMatrixHDMI:
        case ComType::ctMatrixHDMI2:
            return linked ? 23 : 7;
        case ComType::ctMatrixSDI:
        case ComType::ctMatrixSDI2:
            return linked ? 24 : 8;
        default:
            return 0;
    }
}

}  // namespace

// --- "矩阵切换" -------------------------------------------------------------------------------

MatrixCtrlPanel::MatrixCtrlPanel(MatrixConsole& console, QWidget* parent)
    : QWidget(parent),
      console_(console),
      cbbMatrixCtrl_(new QComboBox(this)),
      cbbMatrixCtrlIn_(new QComboBox(this)),
      cbbMatrixCtrlOut_(new QComboBox(this)),
      chkMatrixAVSync2_(new QCheckBox(QStringLiteral("音视频同步切换"), this)),
      btnMatrixCtrl_(new QPushButton(QStringLiteral("切换至输出"), this)) {
    setObjectName(QStringLiteral("pnlMatrixCtrl"));
    cbbMatrixCtrl_->setObjectName(QStringLiteral("cbbMatrixCtrl"));
    cbbMatrixCtrlIn_->setObjectName(QStringLiteral("cbbMatrixCtrlIn"));
    cbbMatrixCtrlOut_->setObjectName(QStringLiteral("cbbMatrixCtrlOut"));
    chkMatrixAVSync2_->setObjectName(QStringLiteral("chkMatrixAVSync2"));
    btnMatrixCtrl_->setObjectName(QStringLiteral("btnMatrixCtrl"));
    auto* renameIn = new QPushButton(QStringLiteral("..."), this);
    renameIn->setObjectName(QStringLiteral("btnMatrixRename"));
    auto* renameOut = new QPushButton(QStringLiteral("..."), this);
    renameOut->setObjectName(QStringLiteral("btnMatrixOutRename"));
    // Buttons that show no word say what they do.
    renameIn->setToolTip(QStringLiteral("重命名所选的矩阵输入"));
    renameOut->setToolTip(QStringLiteral("重命名所选的矩阵输出"));
    for (QPushButton* b : {renameIn, renameOut})
        b->setFixedWidth(28);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(cbbMatrixCtrl_, 0, 0, 1, 2);
    grid->addWidget(cbbMatrixCtrlIn_, 1, 0);
    grid->addWidget(renameIn, 1, 1);
    grid->addWidget(cbbMatrixCtrlOut_, 2, 0);
    grid->addWidget(renameOut, 2, 1);
    grid->addWidget(chkMatrixAVSync2_, 3, 0, 1, 2);
    grid->addWidget(btnMatrixCtrl_, 4, 0, 1, 2);

    // Filling the box passes through passing selections; the guard keeps the port names from being
    // loaded for each of them.
    connect(cbbMatrixCtrl_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            fillNames();
    });
    connect(btnMatrixCtrl_, &QPushButton::clicked, this, [this] { switchToOutput(); });
    connect(renameIn, &QPushButton::clicked, this, [this] { renameInput(); });
    connect(renameOut, &QPushButton::clicked, this, [this] { renameOutput(); });
    connect(&console_, &MatrixConsole::changed, this, &MatrixCtrlPanel::refresh);
    refresh();
}

std::optional<ComType> MatrixCtrlPanel::currentKind() const {
    return kindOf(cbbMatrixCtrl_);
}

void MatrixCtrlPanel::refresh() {
    loading_ = true;
    fillKinds(cbbMatrixCtrl_, console_.validKinds(true));
    loading_ = false;
    // Called even if the kind stayed the same, because the port names may be what changed.
    fillNames();
}

// With no kind both port boxes are emptied, which makes their index -1 and so stops switching and
// renaming as well.
void MatrixCtrlPanel::fillNames() {
    const std::optional<ComType> kind = currentKind();
    if (!kind) {
        cbbMatrixCtrlIn_->clear();
        cbbMatrixCtrlOut_->clear();
        return;
    }
    fillKeepingIndex(cbbMatrixCtrlIn_, console_.inputNames(*kind));
    fillKeepingIndex(cbbMatrixCtrlOut_, console_.outputNames(*kind));
}

bool MatrixCtrlPanel::switchToOutput() {
    const std::optional<ComType> kind = currentKind();
    const int in = cbbMatrixCtrlIn_->currentIndex();
    const int out = cbbMatrixCtrlOut_->currentIndex();
    if (!kind || in < 0 || out < 0)
        return false;
    // Input row 2 and output row 0 ask the console for input 3 on output 1.
    return console_.route(*kind, in + 1, out + 1, chkMatrixAVSync2_->isChecked());
}

// Kind and row are read before the prompt opens, so the new name goes to the port that was chosen
// then, even if the boxes are refilled while the prompt is up.
void MatrixCtrlPanel::renameInput() {
    const std::optional<ComType> kind = currentKind();
    const int in = cbbMatrixCtrlIn_->currentIndex();
    if (!kind || in < 0)
        return;
    if (const std::optional<QString> name = askName(cbbMatrixCtrlIn_->currentText(), this))
        console_.renameInput(*kind, in + 1, *name);
}

void MatrixCtrlPanel::renameOutput() {
    const std::optional<ComType> kind = currentKind();
    const int out = cbbMatrixCtrlOut_->currentIndex();
    if (!kind || out < 0)
        return;
    if (const std::optional<QString> name = askName(cbbMatrixCtrlOut_->currentText(), this))
        console_.renameOutput(*kind, out + 1, *name);
}

// --- "矩阵输入" -------------------------------------------------------------------------------

MatrixInputPanel::MatrixInputPanel(MatrixConsole& console, Hooks hooks, QWidget* parent)
    : QWidget(parent),
      console_(console),
      hooks_(std::move(hooks)),
      cbbMatrixInput_(new QComboBox(this)),
      btnBatchRename_(new QPushButton(QStringLiteral("..."), this)),
      tvMatrixInput_(hooks_.makeTree ? hooks_.makeTree(this) : new QTreeWidget(this)) {
    // hooks_ is declared before tvMatrixInput_, so the hooks are already in place when the
    // initializer list makes the tree. A makeTree hook has to return a tree, since the pointer is
    // used right away.
    setObjectName(QStringLiteral("pnlMatrixInput"));
    cbbMatrixInput_->setObjectName(QStringLiteral("cbbMatrixInput"));
    btnBatchRename_->setObjectName(QStringLiteral("btnBatchRename"));
    btnBatchRename_->setFixedWidth(28);
    btnBatchRename_->setToolTip(QStringLiteral("批量重命名矩阵输入"));
    tvMatrixInput_->setObjectName(QStringLiteral("tvMatrixInput"));
    tvMatrixInput_->setHeaderHidden(true);
    tvMatrixInput_->setRootIsDecorated(false);

    auto* top = new QHBoxLayout;
    top->addWidget(cbbMatrixInput_, 1);
    top->addWidget(btnBatchRename_);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 8, 2, 2);
    v->addLayout(top);
    v->addWidget(tvMatrixInput_, 1);

    // refresh() fills this very box, so without the guard each index change it causes would start
    // another refresh.
    connect(cbbMatrixInput_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            refresh();
    });
    connect(tvMatrixInput_, &QTreeWidget::itemDoubleClicked, this, [this] { activate(); });
    connect(btnBatchRename_, &QPushButton::clicked, this, [this] {
        if (const std::optional<ComType> k = currentKind(); k && hooks_.batchRename)
            hooks_.batchRename(*k);
    });
    connect(&console_, &MatrixConsole::changed, this, &MatrixInputPanel::refresh);
    refresh();
}

std::optional<ComType> MatrixInputPanel::currentKind() const {
    return kindOf(cbbMatrixInput_);
}

// A missing selection gives 0. So would an item that is not at the top level, since its index is
// -1 before the 1 is added. The cast is there because Qt's lookup takes a non-const pointer.
int MatrixInputPanel::currentInput() const {
    const QTreeWidgetItem* item = tvMatrixInput_->currentItem();
    return item ? tvMatrixInput_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1 : 0;
}

void MatrixInputPanel::refresh() {
    loading_ = true;
    fillKinds(cbbMatrixInput_, console_.validKinds(false));
    loading_ = false;
    // Read before clear(), which drops the selection. Only the number is kept, so after a change
    // of kind input 3 of the old kind becomes input 3 of the new one.
    const int was = currentInput();
    tvMatrixInput_->clear();
    const std::optional<ComType> kind = currentKind();
    if (!kind)
        return;
    const QStringList names = console_.inputNames(*kind);
    // Links are looked up only when the partner of this kind is a front matrix; otherwise every
    // input gets the plain image.
    const bool front = isFrontMatrixKind(partnerKind(*kind));
    for (int i = 0; i < names.size(); ++i) {
        // The number is filled in first, so a name that itself contains "%1" is shown as typed.
        // Input 3 named Cam reads "3.Cam".
        const QString text =
            hooks_.showIndex ? QStringLiteral("%1.%2").arg(i + 1).arg(names.at(i)) : names.at(i);
        auto* item = new QTreeWidgetItem(tvMatrixInput_, {text});
        const bool linked = front && console_.isPortListed(partnerKind(*kind), i + 1);
        const int image = inputImage(*kind, linked);
        // The image index is stored with the item even when no icon hook is set.
        item->setData(0, Qt::UserRole, image);
        if (hooks_.icon)
            item->setIcon(0, hooks_.icon(image));
    }
    // An input number past the end of the new list is not restored.
    if (was > 0 && was <= names.size())
        tvMatrixInput_->setCurrentItem(tvMatrixInput_->topLevelItem(was - 1));
    // New items start in the default colour, so the red marks have to be set again.
    highlightUsed();
}

void MatrixInputPanel::highlightUsed() {
    const std::optional<ComType> kind = currentKind();
    for (int i = 0; i < tvMatrixInput_->topLevelItemCount(); ++i) {
        const bool used = kind && hooks_.inUse && hooks_.inUse(*kind, i + 1);
        // An empty brush removes an earlier red and returns the item to the palette's colour, so
        // this can run again and again on the same items.
        tvMatrixInput_->topLevelItem(i)->setForeground(0, used ? QBrush(Qt::red) : QBrush());
    }
}

void MatrixInputPanel::activate() {
    const std::optional<ComType> kind = currentKind();
    const int input = currentInput();
    if (kind && input > 0 && hooks_.switchInput)
        hooks_.switchInput(*kind, input);
}

// --- "矩阵面板" -------------------------------------------------------------------------------

namespace {
// The keypad is laid out for at least this client width.
constexpr int kKeypadMinWidth = 168;
}  // namespace

// Rows are 25 high with gaps of 8 and a margin of 8 above and below. The height follows the
// largest row position, not the number of rows, so skipped positions leave blank space. For
// position 4 it is 100 + 16 + 24 = 140; that row starts at 3 * 33 + 8 = 107 and ends at 132, 8
// above the edge. The places point into the keypad, so they must not outlive it.
KeypadLayout keypadLayout(const RemoteCtrl& keypad, int clientWidth) {
    KeypadLayout out;
    double p = 0;
    for (int r = 0; r < keypad.count(); ++r)
        p = qMax(p, keypad.getRow(r)->position);
    out.panelHeight = int(delphiRound(p * 25 + 16 + (p - 1 > 0 ? (p - 1) * 8 : 0)));
    for (int r = 0; r < keypad.count(); ++r) {
        const RemoteKeyRow* row = keypad.getRow(r);
        // Each row divides the width by its own column count, taken as at least 1 to avoid
        // dividing by zero. At width 168 with 4 columns a key is 160 / 4 - 8 = 32 wide, and column
        // 2 starts at 40 + 8 = 48. What the integer division drops stays free at the right.
        const int w = (clientWidth - 8) / qMax(1, row->colCount) - 8;
        for (int i = 0; i < row->count(); ++i) {
            const RemoteItem* item = row->getItem(i);
            out.places.push_back({item, int(delphiRound((item->position - 1) * (w + 8) + 8)),
                                  int(delphiRound((row->position - 1) * 33 + 8)), w, 25});
        }
    }
    return out;
}

// No keypad is built here. The first build comes with a console change or the first resize, as
// builtWidth_ starts at -1 and matches no real width.
MatrixKeypadPanel::MatrixKeypadPanel(MatrixConsole& console, QWidget* parent)
    : QWidget(parent), console_(console) {
    setObjectName(QStringLiteral("pnlMatrixPan"));
    connect(&console_, &MatrixConsole::changed, this, &MatrixKeypadPanel::rebuild);
}

MatrixKeypadPanel::~MatrixKeypadPanel() = default;

void MatrixKeypadPanel::rebuild() {
    // The controls go before the keypad is replaced, because their handlers hold raw pointers to
    // its keys and parameters.
    qDeleteAll(controls_);
    controls_.clear();
    keypad_ = console_.buildKeypad();
    // The real width is recorded, not the one raised to kKeypadMinWidth. A panel 100 wide would
    // otherwise differ from 168 at every resize and rebuild each time.
    builtWidth_ = width();
    if (keypad_) {
        const KeypadLayout layout = keypadLayout(*keypad_, qMax(width(), kKeypadMinWidth));
        keypadHeight_ = layout.panelHeight;
        setMinimumHeight(layout.panelHeight);
        for (const KeypadPlace& place : layout.places) {
            QWidget* w = nullptr;
            if (auto* key = dynamic_cast<const RemoteKey*>(place.item)) {
                auto* b = new QPushButton(key->caption, this);
                b->setObjectName(QStringLiteral("btnKey%1").arg(key->keyCode));
                if (!key->shortCut.isEmpty())
                    b->setShortcut(key->shortCut);
                // A key goes down when the button does and up when it comes up, however it
                // was pressed: the mouse (a second quick press, a double click, included), Space
                // on the focused key or its shortcut. Dragged off the button, it comes up.
                connect(b, &QPushButton::pressed, this, [this, key] {
                    if (keypad_)
                        console_.sendKey(*keypad_, *key, 0);
                });
                connect(b, &QPushButton::released, this, [this, key] {
                    if (keypad_)
                        console_.sendKey(*keypad_, *key, 1);
                });
                w = b;
            } else if (auto* param = dynamic_cast<const RemoteParam*>(place.item)) {
                auto* s = new QSpinBox(this);
                s->setObjectName(QStringLiteral("spnParam") + param->name);
                // The range comes before the value, since a spin box cuts values to its range:
                // under the default 0 to 99 a value of 120 would become 99. The signal is
                // connected last, so the starting value is not reported as a user's change.
                s->setRange(param->minValue, param->maxValue);
                s->setValue(param->value);
                // The layout hands out const items, but they belong to the panel's own non-const
                // keypad, and setParam() takes the parameter as non-const.
                auto* p = const_cast<RemoteParam*>(param);
                connect(s, &QSpinBox::valueChanged, this,
                        [this, p](int v) { console_.setParam(*p, v); });
                w = s;
            }
            // An item that is neither a key nor a parameter gets no control, and its place stays
            // blank.
            if (!w)
                continue;
            w->setGeometry(place.left, place.top, place.width, place.height);
            // Children added to a parent that is already visible stay hidden until they are shown.
            w->show();
            controls_ << w;
        }
    } else {
        keypadHeight_ = 0;
        setMinimumHeight(0);
    }
    // sizeHint() depends on keypadHeight_, so the surrounding layout must be told to ask again.
    // The signal comes last, when the new keypad and height are in place, and is sent on every
    // rebuild, even if the keypad was present before.
    updateGeometry();
    Q_EMIT keypadChanged(keypad_ != nullptr);
}

QSize MatrixKeypadPanel::sizeHint() const {
    return {qMax(width(), kKeypadMinWidth), keypadHeight_};
}

void MatrixKeypadPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Height changes, such as the one a new minimum height can cause, need no rebuild because the
    // layout depends on the width alone.
    if (width() != builtWidth_)
        rebuild();
}

}  // namespace vx::matrix
