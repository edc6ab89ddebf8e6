/*
 * Edits a LargeConfig through widgets and copies them back to it in one step. The constructor
 * gathers the protocols on offer, builds the widgets, loads the configuration into them and only
 * then connects the change handlers, so the selectProtocol and idModeChanged calls at its end
 * bring the dependent widgets into line. Choosing a protocol runs protocolChanged, which refills
 * the input table and the controller channel list and finishes with updateEnabled. rowChannels_
 * ties table rows to channels, so it must change together with the table. store fills the
 * configuration in memory, while showLargeScrCfg writes it to its file or loads it back.
 */
#include "drivers/panels/wall_panel_settings_dialog.h"

#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/large_scr_registry.h"
#include "drivers/panels/wall_settings_rules.h"
#include "drivers/panels/wall_value_list_dialog.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace vx {
namespace {

// Without the editable flag the cell can be ticked but never opens a text editor.
QTableWidgetItem* checkItem(bool checked) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// The panel-number grid of the custom numbering ("屏幕 ID 定制").
bool editIdCustom(QWidget* parent, QStringList& idCustom, int rows, int cols) {
    QDialog dialog(parent);
    dialog.setWindowTitle(displayWallPanelText("SWallIdCustomCaption"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new QTableWidget(rows, cols, &dialog);
    grid->setObjectName(QStringLiteral("grdID"));
    // The loop below reads one text for each cell, so the grid must have the same rows and cols as
    // the table: a 2 x 3 wall needs two rows of three texts.
    const auto values = wallcfg::idCustomGrid(idCustom, rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid->setItem(
                r, c, new QTableWidgetItem(values[static_cast<size_t>(r)][static_cast<size_t>(c)]));
    layout->addWidget(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Stays empty until the typed numbers have passed the check in the OK handler.
    std::optional<QStringList> result;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Each cell received an item above, so item(r, c) is not null when the texts are
        // collected.
        std::vector<std::vector<QString>> typed(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                typed[static_cast<size_t>(r)].push_back(grid->item(r, c)->text());
        result = wallcfg::idCustomLines(typed);
        // Returning without accept() keeps the dialog open with the typed texts, so they can be
        // corrected.
        if (!result) {
            showError(displayWallPanelText("SWallIdCustomInvalid"), &dialog);
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The caller's list is replaced only after a valid OK; on cancel it keeps its old lines.
    if (dialog.exec() != QDialog::Accepted || !result)
        return false;
    idCustom = *result;
    return true;
}

// A cell without an item counts as not ticked.
bool isChecked(const QTableWidget* t, int row, int col) {
    const QTableWidgetItem* i = t->item(row, col);
    return i && i->checkState() == Qt::Checked;
}

}  // namespace

// Keeps a reference to config, which must therefore outlive the dialog. The custom numbering is
// worked on in the copy idCustom_, so that cancelling leaves the configuration's own lines alone
// until store() hands the copy over.
WallPanelSettingsDialog::WallPanelSettingsDialog(LargeConfig& config, int rows, int cols,
                                                 const QString& filter, QWidget* parent)
    : CnTranslateForm(parent),
      config_(config),
      rows_(rows),
      cols_(cols),
      idCustom_(config.idCustom()),
      editLinks_(&showLargeScrLink) {
    setWindowTitle(QStringLiteral("大屏幕设置"));
    auto* layout = new QVBoxLayout(this);

    const OEMConfig& edition = getOEMConfig();
    for (int i = 0; i < largeScrRegistrySize(); ++i) {
        const LargeScrClass* cls = getLargeScrClass(i);
        const QString id = largeScrClassId(*cls);
        // When the edition brings its own protocol map, the map alone decides what is offered and
        // the filter is ignored; otherwise the filter decides.
        const bool offer = edition.largeScrCustom ? indexOfName(edition.largeScrMap, id) >= 0
                                                  : wallcfg::passesFilter(id, filter);
        if (offer)
            offered_.push_back(cls);
    }
    auto* typeBox = new QGroupBox(QStringLiteral("大屏幕类型"), this);
    auto* typeGrid = new QGridLayout(typeBox);
    rgType = new QButtonGroup(this);
    // One more than the protocols, for the "无" item. It takes button id 0, so the protocol
    // offered_[i] has button id i + 1, which selectProtocol and selected rely on.
    const int items = static_cast<int>(offered_.size()) + 1;
    const int columns = wallcfg::protocolListColumns(items);
    // Division rounded up: 10 items in 3 columns give (10 + 3 - 1) / 3 = 4 rows.
    const int perColumn = (items + columns - 1) / columns;
    for (int i = 0; i < items; ++i) {
        QString caption = QStringLiteral("无");
        if (i > 0) {
            const LargeScrClass* cls = offered_[static_cast<size_t>(i - 1)];
            caption = edition.largeScrCustom
                          ? valueOfName(edition.largeScrMap, largeScrClassId(*cls))
                          : largeScrClassName(*cls);
        }
        auto* b = new QRadioButton(caption, typeBox);
        rgType->addButton(b, i);
        // Fills column by column: with 4 rows, item 5 lands in row 1 of column 1.
        typeGrid->addWidget(b, i % perColumn, i / perColumn);
    }
    layout->addWidget(typeBox);
    lblAddressProblem = new QLabel(this);
    lblAddressProblem->setWordWrap(true);
    lblAddressProblem->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblAddressProblem->hide();
    layout->addWidget(lblAddressProblem);

    auto* functions = new QGroupBox(this);
    auto* f = new QFormLayout(functions);
    chkUseCmdDelay = new QCheckBox(QStringLiteral("指定通讯间隔(ms)"), functions);
    seCmdDelay = new QSpinBox(functions);
    seCmdDelay->setRange(0, 9999);
    f->addRow(chkUseCmdDelay, seCmdDelay);
    chkAllowOpenClose = new QCheckBox(QStringLiteral("允许开关屏 *"), functions);
    chkAllowOpenCloseCell = new QCheckBox(QStringLiteral("允许单独控制开关屏 *"), functions);
    f->addRow(chkAllowOpenClose, chkAllowOpenCloseCell);
    chkOpenCloseDelay = new QCheckBox(QStringLiteral("倒计时(s):"), functions);
    seOpenCloseDelay = new QSpinBox(functions);
    seOpenCloseDelay->setRange(0, 1000);
    f->addRow(chkOpenCloseDelay, seOpenCloseDelay);
    chkAllowChangeLamp = new QCheckBox(QStringLiteral("允许切换灯泡 *"), functions);
    chkAllowAutoAdjust = new QCheckBox(QStringLiteral("允许自动调整屏幕 *"), functions);
    chkAllowAutoColor = new QCheckBox(QStringLiteral("允许自动调整颜色 *"), functions);
    f->addRow(chkAllowChangeLamp);
    f->addRow(chkAllowAutoAdjust);
    f->addRow(chkAllowAutoColor);
    cbbOpenCloseType = new QComboBox(functions);
    // The list index is cast to OpenCloseType when loading and storing, so the order of the texts
    // must follow that enumeration.
    cbbOpenCloseType->addItems({QStringLiteral("默认方式"), QStringLiteral("单屏顺序开关模式"),
                                QStringLiteral("整行顺序开关模式"),
                                QStringLiteral("整列顺序开关模式"),
                                QStringLiteral("多屏同时开关模式")});
    f->addRow(cbbOpenCloseType);
    layout->addWidget(functions);
    // The optional functions are shown only when some offered protocol has them.
    auto anyOffers = [this](auto pred) {
        for (const LargeScrClass* c : offered_)
            if (pred(c->info()))
                return true;
        return false;
    };
    // Visibility is settled here once for all offered protocols; updateEnabled later enables or
    // greys the same boxes for the protocol that is chosen.
    chkAllowChangeLamp->setVisible(
        anyOffers([](const BaseLargeScr& s) { return s.getLampCaps() != 0; }));
    chkAllowAutoAdjust->setVisible(
        anyOffers([](const BaseLargeScr& s) { return s.getAutoAdjustCaps() != 0; }));
    chkAllowAutoColor->setVisible(
        anyOffers([](const BaseLargeScr& s) { return s.getAutoColorCaps() != 0; }));

    auto* idBox = new QGroupBox(QStringLiteral("ID排列方式"), this);
    auto* idLayout = new QHBoxLayout(idBox);
    rgID = new QButtonGroup(this);
    // The position of a name becomes its button id, which is cast to LargeScreenIdMode, so a new
    // name must go where the enumeration has its value.
    const QStringList idNames = {QStringLiteral("先行后列顺序"), QStringLiteral("先列后行顺序"),
                                 QStringLiteral("先行后列矩阵"), QStringLiteral("先列后行矩阵"),
                                 QStringLiteral("自定义")};
    for (int i = 0; i < idNames.size(); ++i) {
        auto* b = new QRadioButton(idNames[i], idBox);
        rgID->addButton(b, i);
        idLayout->addWidget(b);
    }
    lblIdPattern = new QLabel(idBox);
    btnIdCustom = new QPushButton(QStringLiteral("定制"), idBox);
    idLayout->addWidget(lblIdPattern);
    idLayout->addWidget(btnIdCustom);
    layout->addWidget(idBox);

    // The six columns and their titles follow the order of the Column enumeration, which is used
    // as the column index everywhere else.
    lstInput = new QTableWidget(0, 6, this);
    lstInput->setHorizontalHeaderLabels({QStringLiteral("通道名称"), QStringLiteral("允许切换通道"),
                                         QStringLiteral("允许内置拼接 *"),
                                         QStringLiteral("已连接矩阵"), QStringLiteral("端口连接"),
                                         QStringLiteral("显示名称")});
    lstInput->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lstInput);
    auto* ctrlRow = new QHBoxLayout;
    ctrlRow->addWidget(new QLabel(QStringLiteral("拼接器使用通道:"), this));
    cbbCtrlChannel = new QComboBox(this);
    ctrlRow->addWidget(cbbCtrlChannel);
    layout->addLayout(ctrlRow);

    grpCustom = new QGroupBox(QStringLiteral("自定义命令"), this);
    auto* customLayout = new QFormLayout(grpCustom);
    // One command per line, joined with the same character at which store() splits the text again.
    memOpen = new QPlainTextEdit(config.cmdOpen().join(u'\n'), grpCustom);
    memClose = new QPlainTextEdit(config.cmdClose().join(u'\n'), grpCustom);
    const QString help = QStringLiteral(
        "每一行对应一条命令\r\n十六进制格式：A1 B2 33 55\r\nASCII命令以#开头：#<call,2>");
    memOpen->setToolTip(help);
    memClose->setToolTip(help);
    customLayout->addRow(QStringLiteral("开机命令:"), memOpen);
    customLayout->addRow(QStringLiteral("关机命令:"), memClose);
    layout->addWidget(grpCustom);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    // The dialog closes on OK only when store() succeeded; after a failed check it stays open with
    // the entries.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (store())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The values are set before the change handlers below are connected, so loading does not
    // trigger them one by one.
    chkUseCmdDelay->setChecked(config.useCmdDelay);
    seCmdDelay->setValue(config.cmdDelay);
    chkAllowOpenClose->setChecked(config.allowOpenClose);
    chkAllowOpenCloseCell->setChecked(config.allowOpenCloseCell);
    chkOpenCloseDelay->setChecked(config.openCloseDelay);
    seOpenCloseDelay->setValue(config.openCloseDelaySeconds);
    chkAllowChangeLamp->setChecked(config.allowChangeLamp);
    chkAllowAutoAdjust->setChecked(config.allowAutoAdjust);
    chkAllowAutoColor->setChecked(config.allowAutoColor);
    cbbOpenCloseType->setCurrentIndex(static_cast<int>(config.openCloseType));
    // A mode without a button leaves the group unchecked. checkedId() is then -1, which cellIds
    // and store take as mode 0.
    if (QAbstractButton* b = rgID->button(static_cast<int>(config.idMode)))
        b->setChecked(true);

    // idToggled comes for the button that goes off and for the one that goes on; testing for on
    // makes the refill run once per change.
    connect(rgType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            protocolChanged();
    });
    connect(rgID, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            idModeChanged();
    });
    // Other widgets are enabled by the state of these three boxes, so each toggle works the
    // enabling out again.
    for (QCheckBox* c : {chkAllowOpenClose, chkUseCmdDelay, chkOpenCloseDelay})
        connect(c, &QCheckBox::toggled, this, &WallPanelSettingsDialog::updateEnabled);
    // The port links can be typed only while the row's matrix box is ticked. Setting the flags
    // raises itemChanged again for the ports cell, and the column test ends that second round.
    connect(lstInput, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == ColMatrix)
            if (QTableWidgetItem* ports = lstInput->item(item->row(), ColPorts))
                ports->setFlags(item->checkState() == Qt::Checked
                                    ? (Qt::ItemIsEnabled | Qt::ItemIsEditable)
                                    : Qt::ItemIsEnabled);
    });

    // A double click on a row's port links opens their editor (typing edits the text).
    lstInput->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(lstInput, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
        if (item->column() == ColPorts)
            editPortLinks(item->row());
    });

    // Changes only idCustom_; the result of the small dialog counts at once for cellIds but
    // reaches the configuration in store().
    connect(btnIdCustom, &QPushButton::clicked, this,
            [this] { editIdCustom(this, idCustom_, rows_, cols_); });

    // Comes after the connections because checking the button is what runs protocolChanged. The
    // numbering button was checked before its handler existed, so idModeChanged has to be called
    // by hand.
    selectProtocol(config.factory);
    idModeChanged();
    formCreated();
}

// Works from the widgets and idCustom_, not from the configuration, so numbering that is not
// stored yet is already respected.
QStringList WallPanelSettingsDialog::cellIds() const {
    const auto mode = static_cast<LargeScreenIdMode>(std::max(rgID->checkedId(), 0));
    QStringList ids;
    // Rows and columns count from 1 here. A 2 x 3 wall yields six numbers, for (1,1), (1,2),
    // (1,3), (2,1), (2,2) and (2,3).
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            ids << QString::number(wallcfg::cellIdOfDialog(mode, idCustom_, r, c, rows_, cols_));
    return ids;
}

bool WallPanelSettingsDialog::editPortLinks(int row) {
    QTableWidgetItem* matrix = lstInput->item(row, ColMatrix);
    QTableWidgetItem* ports = lstInput->item(row, ColPorts);
    // False is also the answer for a row without items, with no protocol chosen or with the matrix
    // box not ticked; the editor is not opened then.
    if (!matrix || !ports || !selected() || matrix->checkState() != Qt::Checked)
        return false;
    // The editor works on this split copy, and the cell's comma text is rewritten only when it
    // returns true.
    QStringList values = splitCommaText(ports->text());
    if (!editLinks_(cellIds(), values, this))
        return false;
    ports->setText(joinCommaText(values));
    return true;
}

// The id is compared without regard to case. An empty id, or one that is not among the offered
// protocols, leaves index 0 and so selects "无".
void WallPanelSettingsDialog::selectProtocol(const QString& id) {
    int index = 0;
    for (size_t i = 0; i < offered_.size(); ++i)
        if (!id.isEmpty() && largeScrClassId(*offered_[i]).compare(id, Qt::CaseInsensitive) == 0)
            index = static_cast<int>(i) + 1;
    // A button that is already checked sends no toggle, so the refill is called directly;
    // otherwise setChecked reaches protocolChanged through the idToggled connection.
    if (QAbstractButton* b = rgType->button(index)) {
        if (b->isChecked())
            protocolChanged();
        else
            b->setChecked(true);
    }
}

// Null both for "无" (id 0) and when no button is checked (id -1). Button id 3 gives offered_[2].
const LargeScrClass* WallPanelSettingsDialog::selected() const {
    const int i = rgType->checkedId();
    if (i <= 0 || i > static_cast<int>(offered_.size()))
        return nullptr;
    return offered_[static_cast<size_t>(i - 1)];
}

// Rebuilds what depends on the protocol. The rows are filled from config_, not from the previous
// rows, so ticks and texts entered for another protocol since the last store() are dropped by a
// change.
void WallPanelSettingsDialog::protocolChanged() {
    const LargeScrClass* cls = selected();
    const BaseLargeScr* scr = cls ? &cls->info() : nullptr;
    QString problem;
    // info() is only read through a const reference, so the wall's size is set on a fresh instance
    // that lives just long enough to be asked about its addresses.
    if (cls && cls->create) {
        if (const std::unique_ptr<BaseLargeScr> sized = cls->create()) {
            sized->rows = rows_;
            sized->cols = cols_;
            problem = sized->addressProblem(rows_, cols_);
        }
    }
    lblAddressProblem->setText(problem);
    lblAddressProblem->setVisible(!problem.isEmpty());
    // Filling cells would raise itemChanged for rows that are only half built; the table's signals
    // stay blocked until this method returns.
    const QSignalBlocker block(lstInput);
    lstInput->setRowCount(0);
    // Must keep the order of the table rows, since store() finds a row's channel by its index.
    // Without a protocol it is empty, and so is the table.
    rowChannels_ = scr ? scr->getChannels() : LargeChannelArray{};
    const bool merge = scr && scr->getMergeMode() != MergeMode::None;
    lstInput->setColumnHidden(ColMerge, !merge);
    // The loop has rounds only when a protocol is chosen, so scr is not null inside it.
    for (LargeChannel ch : rowChannels_) {
        const int row = lstInput->rowCount();
        lstInput->insertRow(row);
        const QString defaultName = largeChannelName(ch);
        auto* name = new QTableWidgetItem(scr->getChannelName(static_cast<std::uint8_t>(ch)));
        name->setFlags(Qt::ItemIsEnabled);
        lstInput->setItem(row, ColName, name);
        lstInput->setItem(row, ColSwitch, checkItem(config_.channels.contains(ch)));
        QTableWidgetItem* mergeItem = checkItem(config_.channelMerges.contains(ch));
        // Takes away the user's ability to tick but leaves the state from the configuration in the
        // hidden column; store() therefore tests the merge mode again.
        if (!merge)
            mergeItem->setFlags(Qt::ItemIsEnabled);
        lstInput->setItem(row, ColMerge, mergeItem);
        const bool matrix = config_.channelMatrix.contains(ch);
        lstInput->setItem(row, ColMatrix, checkItem(matrix));
        // Links and shown names are looked up by the channel's default name, not by the name the
        // protocol gives it, and store() writes them under the same key.
        auto* ports = new QTableWidgetItem(valueOfName(config_.channelMaps, defaultName));
        ports->setFlags(matrix ? (Qt::ItemIsEnabled | Qt::ItemIsEditable) : Qt::ItemIsEnabled);
        lstInput->setItem(row, ColPorts, ports);
        // A blank stored name means that the protocol's own name is shown; store() does the
        // reverse and writes an empty text when the two are equal.
        QString shown = valueOfName(config_.channelNames, defaultName);
        if (shown.trimmed().isEmpty())
            shown = scr->getChannelName(static_cast<std::uint8_t>(ch));
        lstInput->setItem(row, ColShownName, new QTableWidgetItem(shown));
    }
    cbbCtrlChannel->clear();
    if (scr) {
        for (LargeChannel ch : rowChannels_)
            cbbCtrlChannel->addItem(scr->getChannelName(static_cast<std::uint8_t>(ch)),
                                    static_cast<int>(ch));
        // Carries 0 as its data, where the other entries carry their channel's number.
        cbbCtrlChannel->addItem(QStringLiteral("无"), 0);
        const int want =
            static_cast<int>(strToLargeChannel(config_.ctrlChannel, LargeChannel::lcDVI));
        // findData gives -1 for a channel this protocol does not offer, which becomes the first
        // entry.
        cbbCtrlChannel->setCurrentIndex(std::max(cbbCtrlChannel->findData(want), 0));
    }
    cbbCtrlChannel->setEnabled(cbbCtrlChannel->count() > 0);
    grpCustom->setVisible(cls && cls->className == QLatin1String("TCustom_LargeScr"));
    updateEnabled();
}

// Only enables and greys; the ticks and values stay. A greyed box thus keeps its state, and
// store() writes that state too.
void WallPanelSettingsDialog::updateEnabled() {
    const LargeScrClass* cls = selected();
    const LargeScrCaps power = cls ? cls->info().getOpenCloseCaps() : 0;
    chkUseCmdDelay->setEnabled(cls != nullptr);
    seCmdDelay->setEnabled(cls && chkUseCmdDelay->isChecked());
    chkAllowOpenClose->setEnabled(power != 0);
    // Reads the enabled state set one line above, so the two must stay in this order. The cell,
    // order and countdown widgets all hang on this result.
    const bool powerOn = chkAllowOpenClose->isEnabled() && chkAllowOpenClose->isChecked();
    chkAllowOpenCloseCell->setEnabled(powerOn && (power & (kCapCell | kCapRegion)));
    // A switching order needs a protocol that can switch single cells and also the whole wall; the
    // single-cell permission above is content with cells or regions.
    cbbOpenCloseType->setEnabled(powerOn && (power & kCapCell) && (power & kCapAll));
    chkOpenCloseDelay->setEnabled(powerOn);
    seOpenCloseDelay->setEnabled(powerOn && chkOpenCloseDelay->isChecked());
    chkAllowChangeLamp->setEnabled(cls && cls->info().getLampCaps() != 0);
    chkAllowAutoAdjust->setEnabled(cls && cls->info().getAutoAdjustCaps() != 0);
    chkAllowAutoColor->setEnabled(cls && cls->info().getAutoColorCaps() != 0);
    lstInput->setEnabled(cls != nullptr);
}

// The label and the custom button take turns: a mode with a pattern text shows the label, a mode
// without one, or no mode at all, shows the button.
void WallPanelSettingsDialog::idModeChanged() {
    const int mode = rgID->checkedId();
    const QString pattern =
        mode < 0 ? QString() : wallcfg::idPatternText(static_cast<LargeScreenIdMode>(mode));
    lblIdPattern->setText(pattern);
    lblIdPattern->setVisible(!pattern.isEmpty());
    btnIdCustom->setVisible(pattern.isEmpty());
}

// The check of the port links comes before the first assignment, so a refusal leaves the
// configuration as it was. Nothing is written to the file here.
bool WallPanelSettingsDialog::store() {
    for (int row = 0; row < lstInput->rowCount(); ++row)
        if (isChecked(lstInput, row, ColMatrix) &&
            lstInput->item(row, ColPorts)->text().trimmed().isEmpty()) {
            showError(resText("SChannelMustLink"), this);
            return false;
        }
    config_.useCmdDelay = chkUseCmdDelay->isChecked();
    config_.cmdDelay = seCmdDelay->value();
    config_.allowOpenClose = chkAllowOpenClose->isChecked();
    config_.allowOpenCloseCell = chkAllowOpenCloseCell->isChecked();
    config_.openCloseDelay = chkOpenCloseDelay->isChecked();
    config_.openCloseDelaySeconds = seOpenCloseDelay->value();
    config_.allowChangeLamp = chkAllowChangeLamp->isChecked();
    config_.allowAutoAdjust = chkAllowAutoAdjust->isChecked();
    config_.allowAutoColor = chkAllowAutoColor->isChecked();
    // No current entry gives index -1, which is stored as the first value.
    config_.openCloseType =
        static_cast<OpenCloseType>(std::max(cbbOpenCloseType->currentIndex(), 0));
    config_.idMode = static_cast<LargeScreenIdMode>(std::max(rgID->checkedId(), 0));
    config_.setIdCustom(idCustom_);
    config_.setCmdOpen(memOpen->toPlainText().split(u'\n'));
    config_.setCmdClose(memClose->toPlainText().split(u'\n'));
    // These are rebuilt from the table below, so channels of a former protocol do not linger.
    // channelNames is not emptied: names of channels outside this table, and of rows not switched
    // on, remain.
    config_.channels = {};
    config_.channelMerges = {};
    config_.channelMatrix = {};
    config_.channelMaps.clear();
    const LargeScrClass* cls = selected();
    // With "无" chosen the general settings above are still stored, and the channel sets stay
    // empty.
    if (!cls) {
        config_.factory.clear();
        return true;
    }
    const BaseLargeScr& scr = cls->info();
    config_.factory = largeScrClassId(*cls);
    const int ctrl =
        cbbCtrlChannel->currentIndex() >= 0 ? cbbCtrlChannel->currentData().toInt() : 30;
    config_.ctrlChannel = largeChannelToStr(static_cast<LargeChannel>(ctrl));
    for (int row = 0; row < lstInput->rowCount(); ++row) {
        const LargeChannel ch = rowChannels_[static_cast<size_t>(row)];
        const QString defaultName = largeChannelName(ch);
        // Tiling, matrix and links are stored only for inputs the operator may switch to; the
        // other rows contribute nothing.
        if (!isChecked(lstInput, row, ColSwitch))
            continue;
        config_.channels.insert(ch);
        // The mode is tested as well because the hidden column may still hold a tick that came
        // from the configuration.
        if (scr.getMergeMode() != MergeMode::None && isChecked(lstInput, row, ColMerge))
            config_.channelMerges.insert(ch);
        if (isChecked(lstInput, row, ColMatrix)) {
            config_.channelMatrix.insert(ch);
            setValueOfName(config_.channelMaps, defaultName, lstInput->item(row, ColPorts)->text());
        } else {
            setValueOfName(config_.channelMaps, defaultName, QString());
        }
        const QString shown = lstInput->item(row, ColShownName)->text().trimmed();
        setValueOfName(
            config_.channelNames, defaultName,
            shown != scr.getChannelName(static_cast<std::uint8_t>(ch)) ? shown : QString());
    }
    return true;
}

// One dialog object serves every round of the loop, so after a failed save the widgets come back
// just as they were left.
bool showLargeScrCfg(LargeConfig& config, int rows, int cols, const QString& filter,
                     QWidget* parent) {
    WallPanelSettingsDialog dialog(config, rows, cols, filter, parent);
    // Settings that cannot be written are told and the dialog comes again with them, until
    // they are written or the operator cancels (the file's settings come back).
    while (dialog.exec() == QDialog::Accepted) {
        if (config.save())
            return true;
        showError(fileNotWrittenText(config.getFileName()), parent);
    }
    // Needed even after an accepted round, since store() had already put the edits into config
    // before the save failed.
    config.load();
    return false;
}

}  // namespace vx
