/*
 * Builds the base map dialog and keeps its table in step with the row data it edits. The
 * constructor turns the flat triples into rows_, and item i of the table shows rows_[i]
 * throughout. Selecting a row loads it into the show box and the map list; a change of either goes
 * through applyBaseMapChoice into rows_ and back to the table. The two free functions at the end
 * run the dialog modally, and the caller's settings are replaced only after OK.
 */
#include "main/sources/base_map_cfg_form.h"

#include "foundation/settings/ini_setting.h"
#include "settings/form_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

constexpr int kMapColNo = 0;
constexpr int kMapColName = 1;
constexpr int kColState = 2;
constexpr int kColMap = 3;

}  // namespace

VXBaseMapCfgForm::VXBaseMapCfgForm(const QStringList& baseMaps, const QStringList& settings,
                                   const std::array<QString, 4>& wallNames, QWidget* parent)
    : CnTranslateForm(parent), rows_(baseMapRows(settings, wallNames)) {
    setObjectName(QStringLiteral("VXBaseMapCfgForm"));
    setWindowTitle(QStringLiteral("底图设置"));
    grpBaseMap = new QGroupBox(QStringLiteral("底图管理"), this);
    grpBaseMap->setObjectName(QStringLiteral("grpBaseMap"));
    lstSceneList = new QTreeWidget(grpBaseMap);
    lstSceneList->setObjectName(QStringLiteral("lstSceneList"));
    lstSceneList->setRootIsDecorated(false);
    lstSceneList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSceneList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstSceneList->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("大屏名称"),
                                   QStringLiteral("状态"), QStringLiteral("底图编号")});
    chkShow = new QCheckBox(QStringLiteral("显示底图"), grpBaseMap);
    chkShow->setObjectName(QStringLiteral("chkShow"));
    lblType = new QLabel(QStringLiteral("底图列表:"), grpBaseMap);
    lblType->setObjectName(QStringLiteral("lblType"));
    cbType = new QComboBox(grpBaseMap);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(false);
    cbType->addItems(baseMaps);
    // Adding items to an empty combo box makes the first one current; -1 takes that back, so no
    // map looks chosen before a row is selected.
    cbType->setCurrentIndex(-1);
    chkShow->setEnabled(false);
    cbType->setEnabled(false);
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lblNothingToRead = form_parts::nothingToReadNote(this);

    // The items are created empty first because showRow only fills an item that exists already.
    for (size_t i = 0; i < rows_.size(); ++i)
        new QTreeWidgetItem(lstSceneList);
    for (int i = 0; i < int(rows_.size()); ++i)
        showRow(i);

    auto* choice = new QHBoxLayout;
    choice->addWidget(chkShow);
    choice->addStretch();
    choice->addWidget(lblType);
    choice->addWidget(cbType, 1);
    auto* grpLayout = new QVBoxLayout(grpBaseMap);
    grpLayout->addWidget(lstSceneList);
    grpLayout->addLayout(choice);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpBaseMap);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(buttons);
    resize(460, 340);

    // Connected after the controls and rows are filled, so the set-up above runs neither handler.
    // Both list signals are needed: the current item and the selection can change separately, and
    // onRowSelected depends on both.
    connect(lstSceneList, &QTreeWidget::itemSelectionChanged, this,
            &VXBaseMapCfgForm::onRowSelected);
    connect(lstSceneList, &QTreeWidget::currentItemChanged, this, &VXBaseMapCfgForm::onRowSelected);
    connect(chkShow, &QCheckBox::toggled, this, &VXBaseMapCfgForm::onChoiceChanged);
    connect(cbType, &QComboBox::currentIndexChanged, this, &VXBaseMapCfgForm::onChoiceChanged);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

void VXBaseMapCfgForm::showNothingToRead() {
    lblNothingToRead->show();
    btnOK->setEnabled(false);
}

void VXBaseMapCfgForm::showRow(int index) {
    QTreeWidgetItem* item = lstSceneList->topLevelItem(index);
    if (!item || index >= int(rows_.size()))
        return;
    const BaseMapRow& r = rows_[size_t(index)];
    item->setText(kMapColNo, QString::number(r.wall));
    item->setText(kMapColName, r.wallName);
    item->setText(kColState, r.shown ? baseMapOnText() : baseMapOffText());
    item->setText(kColMap, r.baseMap);
}

// Loads the selected row into the two editors, or disables them when there is none.
void VXBaseMapCfgForm::onRowSelected() {
    QTreeWidgetItem* item = lstSceneList->currentItem();
    // Ctrl+click can deselect a row that stays the current item; such a row counts as no selection
    // (-1).
    const int index = item && item->isSelected() ? lstSceneList->indexOfTopLevelItem(item) : -1;
    chkShow->setEnabled(index >= 0);
    cbType->setEnabled(index >= 0);
    if (index < 0)
        return;
    // setChecked and setCurrentIndex emit the signals of onChoiceChanged. Without the flag, moving
    // from a hidden row to a shown one would fire while the combo box still holds the previous
    // row's map, and that map would be written to every row.
    filling_ = true;
    const BaseMapRow& r = rows_[size_t(index)];
    chkShow->setChecked(r.shown);
    // findText gives -1 for a map that is not in the list, such as "-1", so the combo box then
    // shows no choice.
    cbType->setCurrentIndex(cbType->findText(r.baseMap));
    filling_ = false;
}

void VXBaseMapCfgForm::onChoiceChanged() {
    if (filling_)
        return;
    QTreeWidgetItem* item = lstSceneList->currentItem();
    const int index = item && item->isSelected() ? lstSceneList->indexOfTopLevelItem(item) : -1;
    if (index < 0)
        return;
    // Stays empty when nothing is chosen in the list; applyBaseMapChoice then stores "-1" for the
    // row, also when only the show box was toggled.
    std::optional<QString> map;
    if (cbType->currentIndex() >= 0)
        map = cbType->currentText();
    applyBaseMapChoice(rows_, index, chkShow->isChecked(), map);
    // Every row is redrawn, not just the selected one, because a chosen map changes them all.
    for (int i = 0; i < int(rows_.size()); ++i)
        showRow(i);
}

namespace {

std::array<QString, 4> storedWallNames() {
    const IniSetting& s = getIniSetting();
    std::array<QString, 4> names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = s.groupName[i];
    return names;
}

}  // namespace

bool showBaseMapCfgForm(const QStringList& baseMaps, QStringList& settings, QWidget* parent) {
    VXBaseMapCfgForm form(baseMaps, settings, storedWallNames(), parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    settings = form.settings();
    return true;
}

void showBaseMapCfgFormNothingRead(QWidget* parent) {
    // Empty lists give a table without rows, so nothing can be selected and both editors stay
    // disabled.
    VXBaseMapCfgForm form({}, {}, storedWallNames(), parent);
    form.showNothingToRead();
    form.exec();
}

}  // namespace vx
