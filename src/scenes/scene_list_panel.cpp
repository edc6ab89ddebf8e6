/*
 * Shows the scenes of a wall group and carries out recall, delete and rename on them through
 * SceneOperations. Loading gets the names, from the controller for generation 3 and otherwise
 * through readNames, and then rebuild() derives the rows, the list lines, the grey marks and the
 * system hot keys from them in that order. Delete and rename end in a fresh load, so the list
 * follows the stored names. Answers from the controller arrive later through callbacks, which
 * check that the panel still exists.
 */
#include "scenes/scene_list_panel.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/side_panel_buttons.h"
#include "foundation/users/user_mgr.h"
#include "foundation/users/user_rights_rules.h"
#include "scenes/global_hot_key.h"
#include "scenes/scene_operations.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

namespace {}  // namespace

SceneListPanel::SceneListPanel(SceneOperations& operations, GlobalHotKey* hotKeys, QWidget* parent)
    : QWidget(parent), ops_(operations), hotKeys_(hotKeys) {
    setObjectName(QStringLiteral("SceneListPanel"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstScene"));
    change_ = new QPushButton(QStringLiteral("切换"), this);
    change_->setObjectName(QLatin1StringView(side_button::kSceneRecall));
    delete_ = new QPushButton(QStringLiteral("删除"), this);
    delete_->setObjectName(QLatin1StringView(side_button::kSceneDelete));
    rename_ = new QPushButton(QStringLiteral("..."), this);
    rename_->setObjectName(QLatin1StringView(side_button::kSceneRename));
    rename_->setToolTip(QStringLiteral("重命名所选的场景"));  // a button that shows no word
    // The buttons share the width the navigation bar gives: none is cut off by a narrow bar.
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {change_, delete_, rename_}) {
        // Ignored lets the layout go below the size hint; the minimum of text width plus 8 pixels
        // then keeps the label readable.
        b->setSizePolicy(QSizePolicy::Ignored, b->sizePolicy().verticalPolicy());
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 8);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(change_, &QPushButton::clicked, this, [this] { changeToSelected(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { changeToSelected(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(rename_, &QPushButton::clicked, this, [this] { renameSelected(); });
    connect(&keys_, &SceneKeyBuffer::textChanged, this, &SceneListPanel::typedNumberChanged);
    connect(&keys_, &SceneKeyBuffer::numberRefused, this, &SceneListPanel::typedNumberRefused);
}

// The hot key callbacks capture this panel, so they have to go before it does.
SceneListPanel::~SceneListPanel() {
    if (hotKeys_)
        hotKeys_->clear();
}

// For a generation 3 controller true only means that the list was asked for: the rows change when
// the answer comes, and listNotRead is emitted instead if it fails. Otherwise the list is already
// rebuilt on return.
bool SceneListPanel::loadSceneList(int group, int newId) {
    if (ops_.edition().channelVersion || !scene::isValidGroup(group))
        return false;
    if (ops_.host().controllerGeneration() == 3) {
        QPointer<SceneListPanel> self(this);
        ops_.syncSceneListFromDevice(group, [self, group, newId](bool listed) {
            if (!self)
                return;
            if (!listed) {
                Q_EMIT self->listNotRead(group);
                return;
            }
            if (EncryptIniFile* ini = self->ops_.host().deviceData()) {
                self->ops_.channelModeNames(group) =
                    scene::readNamesSection(*ini, scene::channelModeNamesSection(group));
            }
            self->rebuild(group, newId);
        });
        return true;
    }
    ops_.readNames(group);
    rebuild(group, newId);
    return true;
}

void SceneListPanel::rebuild(int group, int newId) {
    // markScenesNotHeld() asks about scenes of group_, so it is set before the lines are built.
    group_ = group;
    const EncryptIniFile* ini = ops_.host().deviceData();
    // Without device data an empty INI stands in, so the names are still listed.
    const EncryptIniFile empty(QString(), false);
    rows_ = buildSceneList(ops_.names(group), ini ? *ini : empty, group, newId, ops_.host().users(),
                           viewer_ ? viewer_() : SceneListViewer{});
    const int selected = list_->currentRow();
    list_->clear();
    for (const SceneListRow& r : rows_) {
        if (!r.visible)
            continue;
        auto* item = new QListWidgetItem(r.text(), list_);
        item->setData(Qt::UserRole, r.position);
    }
    if (selected >= 0 && selected < list_->count())
        list_->setCurrentRow(selected);
    else if (list_->count() > 0)
        list_->setCurrentRow(0);
    markScenesNotHeld();
    rebuildHotKeys();
    Q_EMIT listRebuilt(group, rows_);
}

void SceneListPanel::rebuildHotKeys() {
    if (!hotKeys_)
        return;
    // The previous keys go first; otherwise each rebuild would add them again on top of the old
    // ones.
    hotKeys_->clear();
    for (const SceneListRow& r : rows_) {
        if (!r.systemHotKey)
            continue;
        // The callback passes on a position, not an id; recallAt() looks the scene up in the names
        // when the key is pressed.
        const GlobalHotKeyItem& item = hotKeys_->addHotKey(
            r.attrs.hotKey, shortCutFromText(r.attrs.hotKey),
            [this](const GlobalHotKeyItem& item) { recallAt(item.tag); }, r.position);
        // A key another program (or another scene) holds would never fire: said, not kept
        // as if it worked.
        if (item.refused)
            ops_.host().reportFailure(QStringLiteral("CallScene"),
                                      sceneHotKeyTypingKeyText(r.attrs.hotKey, r.id));
        else if (!item.registered)
            ops_.host().reportFailure(QStringLiteral("CallScene"),
                                      sceneHotKeyTakenText(r.attrs.hotKey, r.id));
    }
}

// The id comes back out of the line's text, which works because SceneListRow::text() puts it
// before the first dot. No current line gives no id.
std::optional<int> SceneListPanel::selectedId() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? sceneIdOfLine(item->text()) : std::nullopt;
}

// Without a mayEdit_ callback editing is allowed here; the checkItemRight() test in delete and
// rename still applies.
bool SceneListPanel::mayEdit() const {
    return mayEdit_ ? mayEdit_() : true;
}

// The return value is the immediate answer of recallSceneChecked(); the outcome comes through the
// callback. The marks are refreshed before recallEnded goes out, so its receivers find the list up
// to date.
bool SceneListPanel::recall(int id, bool preview) {
    QPointer<SceneListPanel> self(this);
    return ops_.recallSceneChecked(id, ops_.host().currentGroup(), preview,
                                   [self, id](SceneRecallResult result) {
                                       if (!self)
                                           return;
                                       self->markScenesNotHeld();
                                       Q_EMIT self->recallEnded(id, result);
                                   });
}

void SceneListPanel::markScenesNotHeld() {
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        const int position = item->data(Qt::UserRole).toInt();
        const auto row = std::find_if(rows_.begin(), rows_.end(),
                                      [position](const SceneListRow& r) { return r.position == position; });
        const bool lacking = row != rows_.end() && ops_.controllerLacks(group_, row->id);
        // Both colours are set explicitly, so a line greyed earlier turns normal again once the
        // controller holds the scene.
        item->setForeground(lacking ? palette().brush(QPalette::Disabled, QPalette::Text)
                                    : palette().brush(QPalette::Active, QPalette::Text));
        item->setToolTip(lacking ? sceneNotHeldText(row->id) : QString());
    }
}

bool SceneListPanel::changeToSelected() {
    const std::optional<int> id = selectedId();
    return id && recall(*id, false);
}

// The selection, the two permission checks and the question all come before deleteSceneData(), so
// each false return leaves the scene untouched.
bool SceneListPanel::deleteSelected() {
    const std::optional<int> id = selectedId();
    if (!id)
        return false;
    if (!mayEdit()) {
        showError(rightsErrorText(), this);
        return false;
    }
    // The edition's user permits apply here as on the button.
    if (!checkItemRight(QLatin1StringView(side_button::kSceneDelete), this))
        return false;
    if (!askYesNo(resText("SDeleteQuery"), true, this))
        return false;
    const int group = ops_.host().currentGroup();
    ops_.deleteSceneData(group, *id);
    loadSceneList(group);
    return true;
}

bool SceneListPanel::renameSelected() {
    const std::optional<int> id = selectedId();
    if (!id)
        return false;
    if (!mayEdit()) {
        showError(rightsErrorText(), this);
        return false;
    }
    // The edition's user permits apply here as on the button.
    if (!checkItemRight(QLatin1StringView(side_button::kSceneRename), this))
        return false;
    const int group = ops_.host().currentGroup();
    TextPromptRequest request;
    request.caption = resText("SRenameCap");
    request.label = resText("SRenamePrompt");
    request.text = ops_.sceneName(group, *id);
    request.parent = this;
    // A cancelled prompt changes nothing, unlike an emptied text, which goes on to the default
    // name below.
    const std::optional<QString> typed = askText(request);
    if (!typed)
        return false;
    QString name = scene::cleanSceneName(*typed);
    if (name.isEmpty())
        name = scene::defaultSceneName(*id);
    // A third-generation controller keeps the names itself; the next list build reads them
    // from there, so the new name goes there too.
    if (ops_.host().controllerGeneration() == 3) {
        QPointer<SceneListPanel> self(this);
        // The local names change only after the controller has confirmed, so a refusal leaves both
        // the list and the stored names as they were. Group, id and name are captured by value
        // because this method has returned by then; its true means only that the request was made.
        ops_.renameInController(*id, group, name, [self, group, id = *id, name](bool named) {
            if (!self)
                return;
            if (!named) {
                showError(sceneSaveFailedText(name), self.data());
                return;
            }
            self->applyRename(group, id, name);
        });
        return true;
    }
    applyRename(group, *id, name);
    return true;
}

// The order matters: the reload gets the names anew, so the changed entry has to be saved before
// it.
void SceneListPanel::applyRename(int group, int id, const QString& name) {
    scene::setEntry(ops_.names(group), id, name);
    ops_.saveSceneNames(group);
    loadSceneList(group);
}

bool SceneListPanel::recallAt(int position) {
    const SceneNameList& names = ops_.names(ops_.host().currentGroup());
    // The names may have become fewer since the position was handed out, so it is checked against
    // the present list.
    if (position < 0 || position >= int(names.size()))
        return false;
    const int id = names[size_t(position)].id;
    // A hot key recall of a positive id passes preview as true, whereas the button, a double click
    // and a typed number pass false.
    return recall(id, id > 0);
}

// Digits and other keys return false, since only an Enter that completes a valid number leads to a
// recall.
bool SceneListPanel::typeKey(QChar key) {
    const std::optional<int> id = keys_.keyPressed(key);
    return id && recall(*id, false);
}

}  // namespace vx
