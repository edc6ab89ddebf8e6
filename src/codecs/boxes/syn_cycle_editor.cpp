/*
 * Builds a dialog for editing scenes, each pairing decoder outputs or their sub-windows with
 * sources, and for switching the cards to a stored scene. Card rows carry their channel,
 * sub-channel and assigned source id as item data; showScene writes a stored scene into them and
 * collectWindows reads them back on save. mode_ decides which buttons and which scene row accept
 * changes, so handlers test it before touching the cards. Scenes are looked up by list row + 1,
 * which ties the scene numbers to the list order. Calling a scene sends its jobs from a worker
 * thread and prints the outcome for each card in the memo.
 */
#include "codecs/boxes/syn_cycle_editor.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/boxes/box_worker.h"
#include "codecs/decoder_texts.h"
#include "codecs/job_thread.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_inputs.h"
#include "foundation/ini/ini_file.h"
#include "foundation/ui/prompt.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace vx::codecs {
namespace {

const char kSetup[] = "Setup";
// Lowest dwell that save accepts, in seconds. newScene fills in the text "20" separately, so
// raising this value alone would make the default of a new scene fail its own check.
constexpr int kMinDwellSec = 20;
// Card list columns and item data.
enum CardCol { CardName = 0, CardSource = 1 };
// Together with kSubRole this is the key of a card row: showScene matches stored items by the
// pair, and sub-channel 0 is the output itself.
constexpr int kChannelRole = Qt::UserRole;
constexpr int kSubRole = Qt::UserRole + 1;
// Id of the assigned source, kept beside the text in CardSource. The two must be set and cleared
// together, because collectWindows skips a row that has a name but no id.
constexpr int kIdRole = Qt::UserRole + 2;
// Number of windows of the output. It limits which sub-rows fillCards accepts and becomes the
// displayMode of the windows on save.
constexpr int kCountRole = Qt::UserRole + 3;
// True on rows that showScene filled from a stored item. Clearing a row leaves it set, which is
// how collectWindows knows there is an item to remove.
constexpr int kLinkedRole = Qt::UserRole + 4;
// Scene list columns.
enum SceneCol { SceneNo = 0, SceneName, SceneDwell, SceneCycle, SceneCall };
constexpr int kSceneIdxRole = Qt::UserRole;
// Source list.
constexpr int kSourceIdRole = Qt::UserRole;

// Turns a control name into its text key: "btnNew" looks up "TDecSourceSynCycle.btnNew.Caption".
// The temporary byte array lives until boxText returns, so the pointer passed in stays valid for
// the call.
QString synCap(const char* control) {
    return boxText(
        QByteArray("TDecSourceSynCycle.").append(control).append(".Caption").constData());
}

}  // namespace

// Reads the pre-connect settings. A missing file is created with the defaults, so there is
// something to edit by hand, and the same defaults are returned.
SynCycleSetup loadSynCycleSetup(const QString& path) {
    SynCycleSetup s;
    IniFile ini;
    if (!QFileInfo::exists(path)) {
        ini.writeInteger(QString::fromLatin1(kSetup), QStringLiteral("DelayTime"), s.delayTime);
        ini.writeInteger(QString::fromLatin1(kSetup), QStringLiteral("DelayExecute"), 0);
        // A failed write is only logged; the editor still opens, with the defaults held in memory.
        if (!ini.save(path))
            decoderDebugLog(QStringLiteral("%1 cannot be written").arg(path));
        return s;
    }
    ini.load(path);
    s.delayTime = ini.readInteger(QString::fromLatin1(kSetup), QStringLiteral("DelayTime"), 2000);
    // Just the value 1 switches this on; 0, 2 or a missing key all leave it off.
    s.delayExecute =
        ini.readInteger(QString::fromLatin1(kSetup), QStringLiteral("DelayExecute"), 0) == 1;
    return s;
}

int synModeWindowCount(int mode) {
    return paneCount(decModeFromInt(mode));
}

// The scene store must exist before build connects the list handlers, since these look scenes up
// through scenes_. The scenes themselves are read later, on the first show.
SynCycleEditor::SynCycleEditor(SynCycleArgs args, QWidget* parent)
    : QDialog(parent), args_(std::move(args)), worker_(std::make_unique<JobThread>()) {
    setObjectName(QStringLiteral("DecSourceSynCycle"));
    setup_ = loadSynCycleSetup(args_.setupPath);
    scenes_ = std::make_unique<CellScenes>(args_.sceneFolder);
    build();
}

// The worker is ended in the destructor body, while the members and child widgets its result
// handler uses still exist.
SynCycleEditor::~SynCycleEditor() {
    worker_.reset();  // stops the calls under way and drops their outcome
}

// Creates the widgets, lays them out and connects them, then enters Browse so that the buttons
// start in a consistent state. The lists stay empty until showEvent.
void SynCycleEditor::build() {
    setWindowTitle(synCap("Form"));
    lst1 = new QTreeWidget(this);
    lst1->setObjectName(QStringLiteral("lst1"));
    lst1->setRootIsDecorated(false);
    lst1->setHeaderLabels({synCap("colNo"), synCap("colName"), synCap("colDwell"),
                           synCap("colCycle"), synCap("colCall")});
    DecCardList = new QTreeWidget(this);
    DecCardList->setObjectName(QStringLiteral("DecCardList"));
    DecCardList->setHeaderLabels({synCap("colCard"), synCap("colSource")});
    lstList = new QTreeWidget(this);
    lstList->setObjectName(QStringLiteral("lstList"));
    lstList->setHeaderLabels({synCap("colSourceNo"), synCap("colSourceName")});
    edtSearch = new QLineEdit(this);
    memoResult = new QPlainTextEdit(this);
    memoResult->setObjectName(QStringLiteral("memoResult"));
    memoResult->setReadOnly(true);
    memoResult->setMaximumHeight(90);
    // One name serves as both the caption key and the object name, so renaming a button here also
    // changes the text it looks up.
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(synCap(name), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnFind = button("btnFind");
    btnAssign = button("btnAssign");
    btnClear = button("btnClear");
    btnAssignAll = button("btnAssignAll");
    btnClearAll = button("btnClearAll");
    btnNew = button("btnNew");
    btnEdit = button("btnEdit");
    btnDelete = button("btnDelete");
    btnSave = button("btnSave");
    btnCancel = button("btnCancel");
    btnClose = button("btnClose");

    auto* sceneGroup = new QGroupBox(synCap("grpScenes"), this);
    auto* sl = new QVBoxLayout(sceneGroup);
    sl->addWidget(lst1);
    auto* sceneButtons = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnDelete, btnSave, btnCancel})
        sceneButtons->addWidget(b);
    sl->addLayout(sceneButtons);
    auto* cardGroup = new QGroupBox(synCap("grpCards"), this);
    auto* cl = new QVBoxLayout(cardGroup);
    cl->addWidget(DecCardList);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    for (QPushButton* b : {btnAssign, btnClear, btnAssignAll, btnClearAll})
        arrows->addWidget(b);
    arrows->addStretch(1);
    auto* sourceGroup = new QGroupBox(synCap("grpSources"), this);
    auto* srl = new QVBoxLayout(sourceGroup);
    auto* find = new QHBoxLayout;
    find->addWidget(edtSearch, 1);
    find->addWidget(btnFind);
    srl->addLayout(find);
    srl->addWidget(lstList);
    auto* lists = new QHBoxLayout;
    lists->addWidget(cardGroup, 3);
    lists->addLayout(arrows);
    lists->addWidget(sourceGroup, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(memoResult, 1);
    bottom->addWidget(btnClose, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sceneGroup, 2);
    layout->addLayout(lists, 3);
    layout->addLayout(bottom);
    resize(900, 700);

    connect(btnFind, &QPushButton::clicked, this, [this] { search(edtSearch->text()); });
    connect(btnAssign, &QPushButton::clicked, this, &SynCycleEditor::assignFocused);
    connect(btnClear, &QPushButton::clicked, this, &SynCycleEditor::clearFocused);
    connect(btnAssignAll, &QPushButton::clicked, this, &SynCycleEditor::assignAll);
    connect(btnClearAll, &QPushButton::clicked, this, &SynCycleEditor::resetCards);
    connect(btnNew, &QPushButton::clicked, this, &SynCycleEditor::newScene);
    connect(btnEdit, &QPushButton::clicked, this, &SynCycleEditor::editScene);
    connect(btnDelete, &QPushButton::clicked, this, &SynCycleEditor::deleteScene);
    connect(btnSave, &QPushButton::clicked, this, &SynCycleEditor::save);
    connect(btnCancel, &QPushButton::clicked, this, &SynCycleEditor::cancel);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The call column acts as a link. A call sends the stored scene and not the rows on screen, so
    // it is refused while changes are pending.
    connect(lst1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        const int row = lst1->indexOfTopLevelItem(item);
        if (column == SceneCall) {
            if (mode_ != Mode::Browse)
                showInformation(boxText("SSynCallWhileEditing"), this);
            else
                callScene(row);
        }
    });
    // Limited to Browse because showScene empties the card rows first; following the selection
    // during an edit would wipe assignments that are not saved yet.
    connect(lst1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (mode_ == Mode::Browse && item)
            showScene(lst1->indexOfTopLevelItem(item) + 1);
    });
    connect(lst1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only the row being edited or added may change; its cycle box too.
        if (mode_ == Mode::Browse && column == SceneCycle && item) {
            // Restoring the check box is itself an item change; without the blocker this handler
            // would be entered again from its own correction.
            const QSignalBlocker block(lst1);
            const CellScene* s = scenes_->findByIdx(lst1->indexOfTopLevelItem(item) + 1);
            item->setCheckState(SceneCycle, s && s->cycle ? Qt::Checked : Qt::Unchecked);
            showInformation(boxText("SSynCycleNotEditing"), this);
        }
    });
    setMode(Mode::Browse);
}

// Fills the dialog on the first show and leaves it alone on later ones, so hiding and showing it
// again does not discard an edit in progress. The cards must be filled before showScene, which
// only writes into existing rows.
void SynCycleEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    edtSearch->clear();
    searchText_.clear();
    fillSources();
    fillCards();
    scenes_->loadAll();
    fillScenes();
    showScene(1);
    setMode(Mode::Browse);
    if (args_.resolveAddresses) {
        // The addresses may arrive after the dialog is gone; the guarded pointer is null by then
        // and the answer is ignored.
        QPointer<SynCycleEditor> self(this);
        args_.resolveAddresses([self](std::map<int, QString> ips) {
            if (self)
                self->setAddresses(ips);
        });
    }
}

// Replaces the whole map, whose key is the channel number. Until it has been filled,
// collectWindows turns down every assigned row for want of a card address.
void SynCycleEditor::setAddresses(const std::map<int, QString>& ips) {
    ips_ = ips;
}

// Sets the mode together with the buttons and row flags that depend on it. editedRow_ must be set
// before entering Edit, and the added row must already be in the list before entering New, because
// both are read here.
void SynCycleEditor::setMode(Mode m) {
    mode_ = m;
    const bool browse = m == Mode::Browse;
    for (QPushButton* b : {btnNew, btnDelete, btnEdit})
        b->setEnabled(browse);
    for (QPushButton* b : {btnSave, btnCancel, btnAssign, btnClear, btnAssignAll, btnClearAll})
        b->setEnabled(!browse);
    const QSignalBlocker block(lst1);
    for (int i = 0; i < lst1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lst1->topLevelItem(i);
        // Edit opens the row at editedRow_, New the last one: with four rows in New, only index 3
        // can be typed into. In Browse none can.
        const bool editable = !browse && i == (m == Mode::Edit ? editedRow_ : lst1->topLevelItemCount() - 1);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (editable)
            f |= Qt::ItemIsEditable;
        item->setFlags(f);
    }
}

// Rebuilds the source tree under the current search text. Only sources get an id in kSourceIdRole;
// groups are left without one, and the assign methods tell the two apart by that.
void SynCycleEditor::fillSources() {
    lstList->clear();
    if (!args_.sources)
        return;
    int number = 0;
    // Held in a std::function so that it can call itself for nested groups. Groups are added
    // before the sources of the same node, so those inside a group get the lower numbers.
    const std::function<void(const DecSourceNode&, QTreeWidgetItem*)> add =
        [&](const DecSourceNode& node, QTreeWidgetItem* parent) {
            for (const auto& child : node.nodes) {
                const QString name = child->title.isEmpty() ? child->name : child->title;
                if (!searchText_.isEmpty() && !name.contains(searchText_))
                    continue;  // a group that does not match is left out whole
                auto* g = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(lstList);
                g->setText(1, name);
                add(*child, g);
            }
            for (const DecSource* s : node.sources) {
                const QString name = s->dispName();
                if (!searchText_.isEmpty() && !name.contains(searchText_))
                    continue;
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(lstList);
                // The number counts the sources listed, across all groups: if a group shows two,
                // the next source outside it is 3. Filtering therefore renumbers them.
                item->setText(0, QString::number(++number));
                item->setText(1, name);
                item->setData(0, kSourceIdRole, s->idStr());
            }
        };
    add(*args_.sources, nullptr);
    lstList->expandAll();
}

// The filter is kept for later refills; an empty text lists everything again. Matching is
// case-sensitive and applies to group names as well as source names.
void SynCycleEditor::search(const QString& text) {
    searchText_ = text;
    fillSources();
}

// Rebuilds the card tree from the arguments, which drops all assignments and linked marks. The row
// with sub-channel 0 must precede the sub-rows of its channel, since they are attached to it.
void SynCycleEditor::fillCards() {
    DecCardList->clear();
    std::map<int, QTreeWidgetItem*> outputs;
    for (const SynCardRow& r : args_.rows) {
        QTreeWidgetItem* item = nullptr;
        if (r.subChannel == 0) {
            item = new QTreeWidgetItem(DecCardList);
            outputs[r.channel] = item;
        } else {
            const auto it = outputs.find(r.channel);
            // Skips a sub-row whose output has not been seen or whose number exceeds the window
            // count: with 4 windows, sub-channels 1 to 4 stay and 5 is left out.
            if (it == outputs.end() || it->second->data(0, kCountRole).toInt() < r.subChannel)
                continue;
            item = new QTreeWidgetItem(it->second);
        }
        item->setText(CardName,
                      QStringLiteral("%1 (%2.%3)").arg(r.name).arg(r.channel).arg(r.subChannel));
        item->setData(0, kChannelRole, r.channel);
        item->setData(0, kSubRole, r.subChannel);
        item->setData(0, kCountRole, r.windowCount);
    }
    DecCardList->expandAll();
}

// Lists each output followed by its windows, the order seen on screen, so the next element is the
// next row down. The pointers become invalid once fillCards clears the tree.
std::vector<QTreeWidgetItem*> SynCycleEditor::cardRows() const {
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < DecCardList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = DecCardList->topLevelItem(i);
        rows.push_back(top);
        for (int c = 0; c < top->childCount(); ++c)
            rows.push_back(top->child(c));
    }
    return rows;
}

void SynCycleEditor::fillScenes() {
    // Setting the check boxes in Browse would otherwise trigger the handler that undoes cycle
    // changes. Selection signals are held too, so callers show a scene themselves afterwards.
    const QSignalBlocker block(lst1);
    lst1->clear();
    int n = 0;
    for (const CellScene& s : scenes_->scenes) {
        auto* item = new QTreeWidgetItem(lst1);
        item->setText(SceneNo, QString::number(++n));
        item->setText(SceneName, s.sceneName);
        item->setText(SceneDwell, QString::number(s.delaySec));
        item->setCheckState(SceneCycle, s.cycle ? Qt::Checked : Qt::Unchecked);
        item->setText(SceneCall, synCap("linkCall"));
        item->setForeground(SceneCall, QBrush(Qt::blue));
        item->setData(0, kSceneIdxRole, s.sceneIdx);
    }
}

// Clears all card rows and then writes in the scene with this number; an unknown number just
// leaves them empty. Items are matched on channel and sub-channel.
void SynCycleEditor::showScene(int idx) {
    for (QTreeWidgetItem* row : cardRows()) {
        row->setText(CardSource, QString());
        row->setData(0, kIdRole, QString());
        row->setData(0, kLinkedRole, false);
    }
    CellScene* scene = scenes_->findByIdx(idx);
    if (!scene)
        return;
    const std::vector<QTreeWidgetItem*> rows = cardRows();
    for (CellItem& w : scene->items) {
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItem* r : rows) {
            if (r->data(0, kChannelRole).toInt() == w.channel &&
                r->data(0, kSubRole).toInt() == w.subChannel) {
                found = r;
                break;
            }
        }
        if (!found) {
            // An item without a card row is marked and logged but stays in the scene, so it is not
            // lost from the list when the other rows are edited.
            w.notFound = 1;
            decoderDebugLog(QStringLiteral("%1.%2通道未找到").arg(w.channel).arg(w.subChannel));
            continue;
        }
        found->setText(CardSource, w.displayText);
        found->setData(0, kIdRole, w.idStr);
        found->setData(0, kLinkedRole, true);
    }
}

// Gives the selected source to the selected card row. An output that has windows is refused,
// because its windows take the sources.
void SynCycleEditor::assignFocused() {
    QTreeWidgetItem* source = lstList->currentItem();
    if (!source || source->data(0, kSourceIdRole).toString().isEmpty()) {
        showInformation(boxText("SSynPickSource"), this);
        return;
    }
    QTreeWidgetItem* card = DecCardList->currentItem();
    if (!card || card->childCount() > 0) {
        showInformation(boxText("SSynPickCard"), this);
        return;
    }
    card->setText(CardSource, source->text(1));
    card->setData(0, kIdRole, source->data(0, kSourceIdRole));
    // Both selections move one row down, so repeated clicks pair neighbouring sources and cards in
    // order. On the last row the selection stays where it is.
    const auto rows = cardRows();
    const auto at = std::find(rows.begin(), rows.end(), card);
    if (at != rows.end() && at + 1 != rows.end())
        DecCardList->setCurrentItem(*(at + 1));
    if (QTreeWidgetItem* next = lstList->itemBelow(source))
        lstList->setCurrentItem(next);
}

// Empties the row but keeps its linked mark, so that saving an edited scene removes the stored
// item. Outputs with windows are ignored.
void SynCycleEditor::clearFocused() {
    QTreeWidgetItem* card = DecCardList->currentItem();
    if (!card || card->childCount() > 0)
        return;
    card->setText(CardSource, QString());
    card->setData(0, kIdRole, QString());
    const auto rows = cardRows();
    const auto at = std::find(rows.begin(), rows.end(), card);
    if (at != rows.end() && at + 1 != rows.end())
        DecCardList->setCurrentItem(*(at + 1));
}

// Fills the empty rows from the top with the sources in list order and leaves existing assignments
// alone. Only listed sources count, so an active search narrows the choice.
void SynCycleEditor::assignAll() {
    std::vector<QTreeWidgetItem*> free;
    for (QTreeWidgetItem* r : cardRows()) {
        if (r->childCount() == 0 && r->text(CardSource).isEmpty())
            free.push_back(r);
    }
    size_t next = 0;
    // Stops when the free rows run out: with 3 free rows and 5 sources, the first 3 are used.
    // Groups have no id, so they use up no row and are only walked through.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (next >= free.size())
            return;
        const QString id = item->data(0, kSourceIdRole).toString();
        if (!id.isEmpty()) {
            free[next]->setText(CardSource, item->text(1));
            free[next]->setData(0, kIdRole, id);
            ++next;
        }
        for (int c = 0; c < item->childCount(); ++c)
            walk(item->child(c));
    };
    for (int i = 0; i < lstList->topLevelItemCount(); ++i)
        walk(lstList->topLevelItem(i));
}

void SynCycleEditor::resetCards() {
    fillCards();
}

// Adds a row to the list only; the scene enters scenes_ when it is saved. The mode changes before
// the row is selected, so the selection handler does not try to show a scene that does not exist
// yet.
void SynCycleEditor::newScene() {
    if (mode_ != Mode::Browse)
        return;
    const int position = lst1->topLevelItemCount() + 1;
    {
        // The mode is still Browse here, so ticking the cycle box unblocked would be undone and
        // answered with a message.
        const QSignalBlocker block(lst1);
        auto* item = new QTreeWidgetItem(lst1);
        item->setText(SceneNo, QString::number(position));
        item->setText(SceneName, boxText("SSynSceneName", {position}));
        item->setText(SceneDwell, QStringLiteral("20"));
        item->setCheckState(SceneCycle, Qt::Checked);
        item->setText(SceneCall, synCap("linkCall"));
    }
    fillCards();
    setMode(Mode::New);
    lst1->setCurrentItem(lst1->topLevelItem(position - 1));
}

void SynCycleEditor::editScene() {
    if (mode_ != Mode::Browse)
        return;
    QTreeWidgetItem* item = lst1->currentItem();
    if (!item) {
        showInformation(boxText("SSynPickScene"), this);
        return;
    }
    // Must be set before setMode, which uses it to choose the row that can be edited.
    editedRow_ = lst1->indexOfTopLevelItem(item);
    setMode(Mode::Edit);
}

// The row that save reads its name, dwell and cycle from; null in Browse, which makes save do
// nothing.
QTreeWidgetItem* SynCycleEditor::editedRow() const {
    if (mode_ == Mode::Edit)
        return lst1->topLevelItem(editedRow_);
    if (mode_ == Mode::New)
        return lst1->topLevelItem(lst1->topLevelItemCount() - 1);
    return nullptr;
}

void SynCycleEditor::deleteScene() {
    if (mode_ != Mode::Browse)
        return;
    QTreeWidgetItem* item = lst1->currentItem();
    if (!item || !askYesNo(boxText("SBoxDeleteQuery"), true, this))
        return;
    const int row = lst1->indexOfTopLevelItem(item);
    const CellScene* s = scenes_->findByIdx(row + 1);
    scenes_->deleteByIdx(s ? s->sceneIdx : row + 1);
    // Rows are mapped to scenes by position, so the numbers have to follow the new order before
    // the scenes are saved and listed again.
    scenes_->renumber();
    scenes_->saveAll();
    fillScenes();
    showScene(1);
}

// Moves the card rows into the scene's items. A new scene starts empty; an edited one is updated
// in place, so items whose row is skipped here stay as they were.
void SynCycleEditor::collectWindows(CellScene& scene, bool isNew) {
    if (isNew)
        scene.items.clear();
    for (QTreeWidgetItem* r : cardRows()) {
        if (r->childCount() > 0)
            continue;
        const bool child = r->parent() != nullptr;
        const QString suffix = child ? QStringLiteral("(1)") : QStringLiteral("(2)");
        const int channel = r->data(0, kChannelRole).toInt();
        const int sub = r->data(0, kSubRole).toInt();
        const auto ipIt = ips_.find(channel);
        const QString ip = ipIt == ips_.end() ? QString() : ipIt->second;
        const QString name = r->text(CardSource);
        const QString id = r->data(0, kIdRole).toString();
        // An assigned row without a card address is reported and skipped, while the remaining rows
        // are still collected.
        if (!name.isEmpty() && ip.isEmpty()) {
            showInformation(boxText("SSynNoCardIp") + suffix, this);
            continue;
        }
        if (!name.isEmpty() && id.isEmpty())
            continue;
        if (name.isEmpty()) {
            // An empty row removes its stored item only when the card address is known and
            // showScene had linked the row; otherwise there is nothing to do.
            if (!ip.isEmpty() && r->data(0, kLinkedRole).toBool() && scene.deleteItem(channel, sub))
                decoderDebugLog(QStringLiteral("通道路:%1 子通道路:%2 未配置视频源, 从列表删除.")
                                    .arg(channel)
                                    .arg(sub) +
                                suffix);
            continue;
        }
        CellItem* w = nullptr;
        if (!isNew) {
            for (CellItem& existing : scene.items) {
                if (existing.channel == channel && existing.subChannel == sub)
                    w = &existing;
            }
        }
        // The pointer is taken after push_back, since growing the list can move its items, and it
        // is not used beyond this row.
        if (!w) {
            scene.items.push_back({});
            w = &scene.items.back();
        }
        w->displayText = name;
        w->cardIp = ip;
        w->channel = channel;
        w->subChannel = sub;
        w->idStr = id;
        // A window records how many windows its output is split into, an undivided output records
        // 1: sub-channel 3 of a four-window output gets 4.
        w->displayMode = child ? r->parent()->data(0, kCountRole).toInt() : 1;
    }
}

// Checks the sources, name and dwell before changing any scene; a refusal returns with the mode
// unchanged, so the user can correct the input.
void SynCycleEditor::save() {
    QTreeWidgetItem* row = editedRow();
    if (!row)
        return;
    bool any = false;
    for (QTreeWidgetItem* r : cardRows())
        any = any || !r->text(CardSource).isEmpty();
    if (!any) {
        showInformation(boxText("SSynNoSources"), this);
        return;
    }
    const QString name = row->text(SceneName).trimmed();
    bool dwellOk = false;
    // Only the first five characters are read, so "123456" gives 12345. Text such as "20s" fails
    // to convert and is refused, as is 19, while 20 passes.
    const int dwell = row->text(SceneDwell).trimmed().left(5).toInt(&dwellOk);
    if (name.isEmpty()) {
        showInformation(boxText("SSynNoName"), this);
        return;
    }
    if (!dwellOk || dwell < kMinDwellSec) {
        showInformation(boxText("SSynDwellTooShort"), this);
        return;
    }
    const bool cycle = row->checkState(SceneCycle) == Qt::Checked;
    const int position = lst1->indexOfTopLevelItem(row) + 1;
    if (mode_ == Mode::Edit) {
        CellScene* scene = scenes_->findByIdx(position);
        if (!scene)
            return;
        scene->delaySec = dwell;
        scene->sceneName = name;
        scene->cycle = cycle;
        collectWindows(*scene, false);
    } else {
        CellScene scene;
        scene.sceneIdx = position;
        scene.sceneName = name;
        scene.delaySec = dwell;
        scene.cycle = cycle;
        collectWindows(scene, true);
        // Needed despite the earlier check: rows can have a source and still all be skipped for
        // lack of a card address, and an empty scene must not be added.
        if (scene.items.empty()) {
            showInformation(boxText("SSynNoSources"), this);
            return;
        }
        scenes_->scenes.push_back(std::move(scene));
    }
    // A return other than 1 is reported, but the scene stays in memory and the editor still goes
    // back to Browse.
    if (scenes_->saveAll() != 1)
        showInformation(boxText("SBoxCannotWrite", {scenes_->folder()}), this);
    setMode(Mode::Browse);
    fillScenes();
    lst1->setCurrentItem(lst1->topLevelItem(position - 1));
    // Reloading the cards from the saved scene sets the linked marks afresh, ready for the next
    // edit.
    showScene(position);
}

// Leaves New or Edit without touching scenes_. An edit is undone by rebuilding the list from the
// stored scenes.
void SynCycleEditor::cancel() {
    if (mode_ == Mode::New) {
        // Taking the item out of the tree hands its ownership to the caller, so it has to be
        // deleted here.
        delete lst1->takeTopLevelItem(lst1->topLevelItemCount() - 1);
        fillCards();
        setMode(Mode::Browse);
        showScene(1);
        return;
    }
    if (mode_ == Mode::Edit) {
        fillCards();
        const int row = editedRow_;
        setMode(Mode::Browse);
        fillScenes();
        showScene(row + 1);
    }
}

// Builds the jobs here and hands copies to the worker. The background part uses no widget and no
// member of the editor; only the result handler does.
void SynCycleEditor::callScene(int row) {
    const CellScene* scene = scenes_->findByIdx(row + 1);
    if (!scene)
        return;
    const int port = args_.cardPort;
    std::vector<SendJob> jobs = sceneSendJobs(
        *scene, args_.lookup, SendMode::Switch,
        [port](const QString& ip) { return codecBaseUrl(ip, port); });
    for (SendJob& j : jobs) {
        j.preConnect = setup_.delayExecute;
        j.preConnectDelayMs = setup_.delayTime;
    }
    memoResult->setPlainText(boxText("SSynCalling", {scene->sceneName}));
    // The delay is added to 15 seconds: with 2000 ms the wait ends after about 17000 ms, counted
    // in slices of 50 ms so that a stop is noticed quickly.
    const int waitMs = setup_.delayTime + 15000;
    // The common start waits for the slowest card's pre-connection and its delay too.
    const int readyMs =
        SendBatch::kGateReadyMs + (setup_.delayExecute ? std::max(0, setup_.delayTime) : 0);
    JobThread* thread = worker_.get();
    thread->run(
        [jobs, waitMs, readyMs, thread] {
            SendBatch batch;
            // The cards take their sources together: every card's last request (the switch, or
            // the apply after pre-connecting) is ready on an open connection before any is sent.
            batch.startTogether(jobs, readyMs, [thread] { return thread->stopping(); });
            // The editor going away stops the wait and the cards' exchanges.
            for (int waited = 0; waited < waitMs && !thread->stopping(); waited += 50) {
                if (batch.waitAll(50))
                    break;
            }
            std::vector<SynCallOutcome> out;
            for (int i = 0; i < int(jobs.size()); ++i) {
                SynCallOutcome o;
                o.ip = jobs[size_t(i)].url.section(u'/', 2).section(u':', 0, 0);
                o.hdmiId = jobs[size_t(i)].hdmiId;
                o.result = batch.result(i);
                out.push_back(o);
            }
            return out;
        },
        [this](const std::vector<SynCallOutcome>& out) {
            QStringList lines;
            for (const SynCallOutcome& o : out) {
                lines << QStringLiteral("%1 HDMI%2: %3")
                             .arg(o.ip)
                             .arg(o.hdmiId)
                             .arg(o.result == 0 ? boxText("SBoxDone") : boxResultText(o.result));
            }
            // A scene that yields no jobs gives an empty outcome, which gets its own message
            // instead of a blank memo.
            if (lines.isEmpty())
                lines << boxText("SSynNothingToCall");
            memoResult->setPlainText(lines.join(u'\n'));
            Q_EMIT called(out);
        });
}

// Runs the editor modally, or through exec when one is given. Close rejects the dialog and so
// returns false, even if scenes were saved, because save writes them at once.
bool showSynCycleEditor(SynCycleArgs args, QWidget* parent,
                        const std::function<int(QDialog&)>& exec) {
    SynCycleEditor editor(std::move(args), parent);
    return (exec ? exec(editor) : editor.exec()) == QDialog::Accepted;
}

}  // namespace vx::codecs
