/*
 * Holds the dialogs for saving, recalling, managing and previewing scenes, and the model behind
 * the manager. The manager form edits a SceneManagerModel in place, and nothing reaches the name
 * list, the ini file or the controller until apply is called on that model. Inside the form, a
 * selection change fills the fields through loadSelected and a field change goes to the model
 * through writeBack; the loading_ flag keeps the first from setting off the second. The preview
 * form publishes its canvas through a file-level pointer while it is shown.
 */
#include "scenes/scene_dialogs.h"

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/hot_key_field.h"
#include "foundation/ui/prompt.h"
#include "scenes/scene_files.h"
#include "scenes/scene_operations.h"
#include "wall/wnd_mgr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vx {

namespace {

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(dialog);
    // Named, so the language files translate them.
    box->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnOK"));
    box->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    // QDialog::accept is virtual, so a form's own accept, such as the one of
    // SceneSaveToDeviceForm, runs from this connection too.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// The layout moves the child from the dialog into the group box, which then owns it.
QGroupBox* boxed(const char* name, const QString& title, QWidget* child, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(g);
    l->addWidget(child);
    return g;
}

// These texts are both shown and compared: rightName returns them, the rights box lists them, and
// userPowerOf turns them back into role marks by exact match.
const QString kAdmin = QStringLiteral("管理员");
const QString kSuper = QStringLiteral("超级用户");
const QString kNormal = QStringLiteral("普通用户");

}  // namespace

// Panel scenes and soft scenes have the full range of 255 ids. Otherwise the limit is 64 unless
// the file holds a positive number: "128" with a line break after it gives 128, while "0", "-5" or
// other text leaves 64.
int sceneDialogMaxId(const std::optional<QByteArray>& file, bool panelScene, bool useSoftScene) {
    if (panelScene || useSoftScene)
        return 255;
    int max = 64;
    if (file) {
        bool ok = false;
        const int n = QString::fromLatin1(*file).trimmed().toInt(&ok);
        if (ok && n > 0)
            max = n > 255 ? 254 : n;
    }
    return max;
}

// Returns the raw bytes; sceneDialogMaxId does the trimming and parsing.
std::optional<QByteArray> readSceneNumberFile() {
    return readWholeFile(appFile(QStringLiteral("SceneNumber.txt")), 1024);
}

// --- local scene save ----------------------------------------------------------------------

SceneSaveForm::SceneSaveForm(QWidget* parent) : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("FrmSceneSave"));
    setWindowTitle(QStringLiteral("场景保存"));
    id_ = new QSpinBox(this);
    id_->setRange(1, 255);
    id_->setValue(1);
    name_ = new QLineEdit(scene::defaultSceneName(1), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boxed("gbSceneId", QStringLiteral("场景 ID:"), id_, this));
    layout->addWidget(boxed("gbSceneName", QStringLiteral("场景名称:"), name_, this));
    layout->addWidget(okCancel(this));
    // A change of id replaces the name, including one the user has typed.
    connect(id_, &QSpinBox::valueChanged, this,
            [this](int id) { name_->setText(scene::defaultSceneName(id)); });
    formCreated();
}

int SceneSaveForm::sceneId() const {
    return id_->value();
}

// Gives the text as typed. LocalSceneFiles::namedFileName cleans a name itself, so it can take
// this one directly.
QString SceneSaveForm::sceneName() const {
    return name_->text();
}

// --- controller scene ----------------------------------------------------------------------

SceneSaveToDeviceForm::SceneSaveToDeviceForm(const Options& options, int id, bool planFlag,
                                             SceneNameList* names, QWidget* parent)
    : CnTranslateForm(parent), options_(options), names_(names) {
    setObjectName(QStringLiteral("FrmSceneSaveToDevice"));
    setWindowTitle(options.saveMode ? QStringLiteral("场景保存") : QStringLiteral("调取场景"));
    id_ = new QSpinBox(this);
    // Clamped so that a limit of 0 or less still leaves id 1 to choose.
    id_->setRange(1, std::clamp(options.maxId, 1, 255));
    name_ = new QLineEdit(this);
    // On recall the name is only shown, to tell the user which scene the id stands for.
    name_->setEnabled(options.saveMode);
    plan_ = new QCheckBox(QStringLiteral("同时自动保存为系统预案"), this);
    plan_->setObjectName(QStringLiteral("chkPlan"));
    plan_->setChecked(planFlag);
    const bool planVisible = options.saveMode && !options.panelScene && options.supportProject;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boxed("gbSceneId", QStringLiteral("场景 ID:"), id_, this));
    layout->addWidget(boxed("gbSceneName", QStringLiteral("场景名称:"), name_, this));
    layout->addWidget(plan_);
    plan_->setVisible(planVisible);
    layout->addWidget(okCancel(this));
    connect(id_, &QSpinBox::valueChanged, this, &SceneSaveToDeviceForm::idChanged);
    // An id beyond the range, such as 0 or one above the limit, moves to the nearest end.
    id_->setValue(std::clamp(id, id_->minimum(), id_->maximum()));
    // setValue sends no signal when the value stays the same, as with id 1 in a fresh spin box, so
    // the name is filled in by a direct call.
    idChanged(id_->value());
    formCreated();
}

// Without a name list, or with an id that is not in it, the default name is offered.
void SceneSaveToDeviceForm::idChanged(int id) {
    const SceneEntry* e = names_ ? scene::findEntry(*names_, id) : nullptr;
    name_->setText(e ? e->name : scene::defaultSceneName(id));
}

int SceneSaveToDeviceForm::sceneId() const {
    return id_->value();
}

QString SceneSaveToDeviceForm::sceneName() const {
    return scene::cleanSceneName(name_->text());
}

// The box keeps the value given to the constructor while it is hidden, so in that case the
// caller's own flag comes back.
bool SceneSaveToDeviceForm::planFlag() const {
    return plan_->isChecked();
}

// Puts the name into the list before the dialog closes; on recall the list stays as it was. A name
// that cleans to nothing is stored as the default name, though sceneName() still returns the empty
// text afterwards.
void SceneSaveToDeviceForm::accept() {
    if (options_.saveMode && names_) {
        const QString name = sceneName();
        scene::setEntry(*names_, sceneId(),
                        name.isEmpty() ? scene::defaultSceneName(sceneId()) : name);
    }
    CnTranslateForm::accept();
}

// --- scene manager model -------------------------------------------------------------------

SceneManagerModel::SceneManagerModel(int group, const SceneNameList& names,
                                     const EncryptIniFile& ini)
    : group_(group) {
    for (const SceneEntry& e : names) {
        Row r;
        r.id = e.id;
        // An unnamed scene gets its default name here, so it then differs from the list and counts
        // as renamed in controllerChanges and apply.
        r.name = e.name.isEmpty() ? scene::defaultSceneName(e.id) : e.name;
        r.attrs = scene::readListAttrs(ini, group, e.id);
        // The flag is stored with each scene but edited as one setting; apply writes it back to
        // all rows.
        sysHotKey_ = r.attrs.sysHotKey;  // the last row read
        rows_.push_back(r);
    }
}

// Erases from the highest index down, so the indexes still to come stay valid: for 1 and 3, row 3
// goes first and row 1 has not moved. Duplicates are dropped first, because a second erase at the
// same index would remove the row that moved into it.
void SceneManagerModel::removeRows(std::vector<int> indexes) {
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i : indexes) {
        if (i >= 0 && i < int(rows_.size()))
            rows_.erase(rows_.begin() + i);
    }
}

// Lists what apply would ask of the controller, without changing anything. It uses the same tests
// as apply, so a change to one has to be made in the other as well. An id that is missing from
// `names` counts as a rename.
SceneManagerModel::ControllerChanges SceneManagerModel::controllerChanges(
    const SceneNameList& names) const {
    ControllerChanges out;
    for (const Row& r : rows_) {
        const QString name = scene::cleanSceneName(r.name);
        const SceneEntry* e = scene::findEntry(names, r.id);
        if (!e || e->name != name)
            out.renames.emplace_back(r.id, name);
    }
    // Goes from the end of the list, the order in which apply deletes.
    for (int i = int(names.size()) - 1; i >= 0; --i) {
        const int id = names[size_t(i)].id;
        if (std::none_of(rows_.begin(), rows_.end(), [id](const Row& r) { return r.id == id; }))
            out.deletes.push_back(id);
    }
    return out;
}

// Carries the edited rows over into the name list and the ini file: first names and attributes of
// the rows kept, then removal of the scenes that have no row left. With renameInController set,
// the list follows the controller, so a change the controller does not confirm is not made in the
// list either. Returns the number of scenes removed. The rows themselves are not changed.
int SceneManagerModel::apply(SceneNameList& names, EncryptIniFile& ini, bool renameInController,
                             bool withRights, const Effects& effects) const {
    for (const Row& r : rows_) {
        const QString name = scene::cleanSceneName(r.name);
        const SceneEntry* e = scene::findEntry(names, r.id);
        const bool changed = !e || e->name != name;
        if (renameInController && changed) {
            // A missing callback counts as a failure. The old name then stays in the list, but the
            // row's attributes are still written below.
            if (effects.renameInController && effects.renameInController(r.id, name))
                scene::setEntry(names, r.id, name);
        } else {
            scene::setEntry(names, r.id, name);
        }
        SceneListAttrs a = r.attrs;
        a.sysHotKey = sysHotKey_;
        scene::writeListAttrs(ini, group_, r.id, a, withRights);
    }
    int deleted = 0;
    // Backwards, because erasing an entry shifts only those behind it, which have been dealt with
    // already.
    for (int i = int(names.size()) - 1; i >= 0; --i) {
        const int id = names[size_t(i)].id;
        const bool kept =
            std::any_of(rows_.begin(), rows_.end(), [id](const Row& r) { return r.id == id; });
        if (kept)
            continue;
        // If the controller does not delete the scene, its section, files and list entry all stay,
        // and it is not counted.
        if (renameInController && !(effects.deleteInController && effects.deleteInController(id)))
            continue;
        ini.eraseSection(scene::sceneSection(group_, id));
        if (effects.removeFiles)
            effects.removeFiles(id);
        names.erase(names.begin() + i);
        ++deleted;
    }
    return deleted;
}

// Role marks are matched without regard to case; other text is taken as a user name and shown as
// it is.
QString SceneManagerModel::rightName(const QString& power) {
    if (power.compare(u"{Admin}", Qt::CaseInsensitive) == 0)
        return kAdmin;
    if (power.compare(u"{Super}", Qt::CaseInsensitive) == 0)
        return kSuper;
    if (power.compare(u"{Normal}", Qt::CaseInsensitive) == 0)
        return kNormal;
    return power;
}

// Reverse of rightName. A mark stored as "{admin}" comes back as "{Admin}" after a round trip.
QString SceneManagerModel::userPowerOf(const QString& name) {
    if (name == kAdmin)
        return QStringLiteral("{Admin}");
    if (name == kSuper)
        return QStringLiteral("{Super}");
    if (name == kNormal)
        return QStringLiteral("{Normal}");
    return name;
}

// --- scene manager form --------------------------------------------------------------------

namespace {
// One provider shared by all manager forms. As a static inside a function it is created on first
// use, so it does not depend on the order in which globals are set up.
std::function<QIcon(int)>& sceneIconProvider() {
    static std::function<QIcon(int)> provider;
    return provider;
}
}  // namespace

// Takes effect for forms created afterwards, since the constructor fetches the icons once.
void SceneMgrForm::setIconProvider(std::function<QIcon(int)> provider) {
    sceneIconProvider() = std::move(provider);
}

// The entry -1, for no icon, has to stay first: loadSelected falls back to position 0 for an icon
// number that is not listed.
const std::vector<int>& SceneMgrForm::iconChoices() {
    static const std::vector<int> icons{-1, 66, 58, 59, 60, 61, 62, 63, 64, 65, 81, 82};
    return icons;
}

SceneMgrForm::SceneMgrForm(SceneManagerModel& model, const QStringList& userNames, bool showRights,
                           QWidget* parent)
    : CnTranslateForm(parent), model_(model), showRights_(showRights) {
    setObjectName(QStringLiteral("SceneMgrForm"));
    setWindowTitle(QStringLiteral("场景管理"));
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers{QStringLiteral("序号"), QStringLiteral("场景名"), QStringLiteral("按钮"),
                        QStringLiteral("热键")};
    if (showRights)
        headers << QStringLiteral("用户权限");
    list_->setHeaderLabels(headers);
    // Column 4 exists only when rights are shown.
    if (showRights) {
        list_->setColumnWidth(1, 100);
        list_->setColumnWidth(4, 70);
    }
    icon_ = new QComboBox(this);
    icon_->setObjectName(QStringLiteral("cbIcon"));
    const std::function<QIcon(int)>& iconOf = sceneIconProvider();
    // Each entry carries its icon number as item data, which loadSelected searches and writeBack
    // reads; the position in the box is never stored. Without a provider, or when it returns a
    // null icon, the number is shown as text.
    for (int index : iconChoices()) {
        if (index < 0)
            icon_->addItem(textInLanguage(QStringLiteral("(无)")), index);
        else if (const QIcon icon = iconOf ? iconOf(index) : QIcon(); !icon.isNull())
            icon_->addItem(icon, QString(), index);
        else
            icon_->addItem(QString::number(index), index);
    }
    name_ = new QLineEdit(this);
    button_ = new QCheckBox(QStringLiteral("添加为快速按钮"), this);
    hotKey_ = new HotKeyField(this);
    rights_ = new QComboBox(this);
    rights_->addItems({kAdmin, kSuper, kNormal});
    rights_->addItems(userNames);
    delete_ = new QPushButton(QStringLiteral("删除"), this);
    sysHotKey_ = new QCheckBox(QStringLiteral("允许添加为系统热键使用"), this);
    // Set before the signal is connected, so that opening the form does not write to the model.
    sysHotKey_->setChecked(model.sysHotKey());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("图标:"), icon_);
    form->addRow(QStringLiteral("名称:"), name_);
    form->addRow(QString(), button_);
    form->addRow(QStringLiteral("热键:"), hotKey_);
    rightsLabel_ = new QLabel(QStringLiteral("用户权限:"), this);
    form->addRow(rightsLabel_, rights_);
    rightsLabel_->setVisible(showRights);
    rights_->setVisible(showRights);
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addWidget(delete_);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sysHotKey_);
    layout->addWidget(okCancel(this));

    connect(list_, &QTreeWidget::itemSelectionChanged, this, &SceneMgrForm::loadSelected);
    connect(icon_, &QComboBox::currentIndexChanged, this, &SceneMgrForm::writeBack);
    connect(name_, &QLineEdit::textChanged, this, &SceneMgrForm::writeBack);
    connect(button_, &QCheckBox::toggled, this, &SceneMgrForm::writeBack);
    connect(hotKey_, &QKeySequenceEdit::keySequenceChanged, this, &SceneMgrForm::writeBack);
    connect(rights_, &QComboBox::currentIndexChanged, this, &SceneMgrForm::writeBack);
    connect(sysHotKey_, &QCheckBox::toggled, this, [this](bool on) { model_.setSysHotKey(on); });
    connect(delete_, &QPushButton::clicked, this, &SceneMgrForm::deleteSelected);
    // Comes after the connections, so selecting the first row can already fill the fields.
    showRows();
    formCreated();
}

void SceneMgrForm::showRows() {
    loading_ = true;
    list_->clear();
    // List row n is model row n. loadSelected, writeBack and deleteSelected turn list positions
    // straight into model indexes, so the list must not be sorted or filtered on its own.
    for (const SceneManagerModel::Row& r : model_.rows()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(r.id));
        item->setText(1, r.name);
        item->setText(2, r.attrs.button ? sceneListYesText() : QString());
        item->setText(3, r.attrs.hotKey);
        if (showRights_)
            item->setText(4, SceneManagerModel::rightName(r.attrs.userPower));
    }
    loading_ = false;
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    // Called directly as well, because an empty list selects nothing and its fields would
    // otherwise stay enabled.
    loadSelected();
}

void SceneMgrForm::loadSelected() {
    // The current item can be unselected, for example after a Ctrl+click on it, and then counts as
    // no row. With several rows selected the fields show the current one.
    const int row = list_->currentItem() && list_->currentItem()->isSelected()
                        ? list_->indexOfTopLevelItem(list_->currentItem())
                        : -1;
    const bool has = row >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{icon_, name_, button_, delete_})
        w->setEnabled(has);
    if (!has)
        return;
    // Each setter below can fire writeBack, which copies all fields at once. Without the flag,
    // setting the icon would write the previous row's name and hot key into the new row.
    loading_ = true;
    const SceneManagerModel::Row& r = model_.rows()[size_t(row)];
    const int iconIndex = icon_->findData(r.attrs.imageIndex);
    icon_->setCurrentIndex(iconIndex < 0 ? 0 : iconIndex);
    name_->setText(r.name);
    button_->setChecked(r.attrs.button);
    // The portable form does not depend on the display language or platform, and writeBack stores
    // the same form.
    hotKey_->setKeySequence(QKeySequence::fromString(r.attrs.hotKey, QKeySequence::PortableText));
    // A user who is not in the box gives index -1, which leaves it blank; writeBack then keeps the
    // stored right.
    rights_->setCurrentIndex(rights_->findText(SceneManagerModel::rightName(r.attrs.userPower)));
    loading_ = false;
}

// Runs on any field change and copies all fields into the current row of the model, then updates
// the list texts. The model changes at once, even if the dialog is cancelled later, so it is up to
// the caller to call apply only after OK.
void SceneMgrForm::writeBack() {
    QTreeWidgetItem* item = list_->currentItem();
    if (loading_ || !item)
        return;
    const int row = list_->indexOfTopLevelItem(item);
    SceneManagerModel::Row& r = model_.rows()[size_t(row)];
    r.attrs.imageIndex = icon_->currentData().toInt();
    r.name = name_->text();
    r.attrs.button = button_->isChecked();
    r.attrs.hotKey = hotKey_->keySequence().toString(QKeySequence::PortableText);
    if (showRights_ && rights_->currentIndex() >= 0)
        r.attrs.userPower = SceneManagerModel::userPowerOf(rights_->currentText());
    item->setText(1, r.name);
    item->setText(2, r.attrs.button ? sceneListYesText() : QString());
    item->setText(3, r.attrs.hotKey);
    if (showRights_)
        item->setText(4, SceneManagerModel::rightName(r.attrs.userPower));
}

// Collects the row numbers first, because showRows destroys the list items. Their order does not
// matter, as removeRows sorts them. An empty selection returns without asking.
void SceneMgrForm::deleteSelected() {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems())
        rows.push_back(list_->indexOfTopLevelItem(item));
    if (rows.empty() || !askYesNo(resText("SDeleteQuery"), true, this))
        return;
    model_.removeRows(rows);
    showRows();
}

// --- preview -------------------------------------------------------------------------------

namespace {
// The preview form on the screen; a modal dialog, so at most one.
ScenePreviewForm* gShownPreview = nullptr;
}  // namespace

// Null also while the preview shows its "undefined scene" picture, since the canvas is hidden
// then. The form owns the canvas, so the pointer must not be kept after the dialog has closed.
WndMgr* ScenePreviewForm::shownCanvas() {
    return gShownPreview && gShownPreview->canvas_->isVisible() ? gShownPreview->canvas_ : nullptr;
}

ScenePreviewForm::~ScenePreviewForm() {
    // Needed besides hideEvent: once this destructor has run, a hide from the base class no longer
    // reaches the override, and the pointer would be left dangling.
    if (gShownPreview == this)
        gShownPreview = nullptr;
}

void ScenePreviewForm::showEvent(QShowEvent* event) {
    gShownPreview = this;
    CnTranslateForm::showEvent(event);
}

void ScenePreviewForm::hideEvent(QHideEvent* event) {
    // Compared with this form, so that a form being hidden cannot clear the entry of another.
    if (gShownPreview == this)
        gShownPreview = nullptr;
    CnTranslateForm::hideEvent(event);
}

ScenePreviewForm::ScenePreviewForm(QWidget* parent) : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("ScenePreviewForm"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(634, 418);
    auto* panel = new QWidget(this);
    // A disabled parent disables its children, so canvas and picture take no mouse or keyboard
    // input, while the buttons outside the panel still work.
    panel->setEnabled(false);
    canvas_ = new WndMgr(panel);
    picture_ = new QLabel(panel);
    picture_->setFixedSize(634, 363);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    // Both share the panel; showSceneLayout leaves exactly one of them visible.
    pl->addWidget(canvas_);
    pl->addWidget(picture_);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(box);
    formCreated();
}

// Shows the stored layout of a scene as it would look on the wall of `source`, and returns true.
// If the file cannot be read or does not fit that wall, a placeholder picture is shown and the
// result is false.
bool ScenePreviewForm::showSceneLayout(const QString& caption, const WndMgr& source, int sceneId,
                                       const QString& deviceFolder) {
    setWindowTitle(caption);
    if (source.ledWallMode())
        canvas_->setupLEDWall(source.subRowCount(), source.subColCount());
    canvas_->setOwner(source.owner());
    const bool read =
        SceneLayoutFiles(deviceFolder).getSceneDataFromFile(source.group(), sceneId, *canvas_);
    // Reading alone is not enough: a layout for 2 rows and 3 columns is not shown for a wall of 3
    // by 3, nor one with another total size in pixels.
    if (read && canvas_->colCount() == source.colCount() &&
        canvas_->rowCount() == source.rowCount() && canvas_->fullWidth() == source.fullWidth() &&
        canvas_->fullHeight() == source.fullHeight()) {
        // The colours are taken from the source wall.
        canvas_->setDesktopColor(source.desktopColor());
        canvas_->setScreenBackColor(source.screenBackColor());
        picture_->hide();
        canvas_->show();
        canvas_->setLocked(true);
        canvas_->setViewMode(true);
        canvas_->fitAll();
        return true;
    }
    // The canvas may already hold windows from a layout that did not fit, so it is hidden, which
    // also makes shownCanvas return null.
    canvas_->hide();
    picture_->show();
    QPixmap pm(picture_->size());
    pm.fill(QColor(0x87, 0xCE, 0xEB));
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is still being painted on.
        QPainter p(&pm);
        QFont f = font();
        f.setPointSize(18);
        p.setFont(f);
        p.setPen(Qt::red);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("(未定义场景)"));
    }
    picture_->setPixmap(pm);
    return false;
}

}  // namespace vx
