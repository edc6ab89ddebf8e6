/*
 * Lets the operator edit the alarm settings in one dialog: capture, log and mail options, the
 * alarm hosts, and the linkage entries that tie a host's input to a device, scene, screen or plan.
 * The work is done on copies: row i of each tree shows element i of hostCopies_ or linkCopies_, so
 * vector and tree must change together. The stored configuration comes in through the load
 * callback and fillFromConfig, and commit builds a new one for the save callback. A cell edit runs
 * from the delegate through commitLinkCell to a setLink method, then refreshLinkRow rewrites the
 * texts. Host changes wait for a login answer.
 */
#include "alarms/alarm_config_dialog.h"

#include "alarms/alarm_texts.h"
#include "alarms/sound_player.h"
#include "foundation/link/address_fields.h"
#include "foundation/mail/send_mail.h"
#include "foundation/ui/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::alarms {
namespace {

// The position in this table is the id of the split radio button, so the table, the button names
// in buildGeneralTab and the loops that run to 7 must stay in step. Id 2, for example, stands for
// a split style of 9.
constexpr int kSplitStyles[] = {1, 4, 9, 16, 25, 36, 49};

// The values are the tree's column numbers. Their order must match the header labels set in
// buildAlarmTab, and refreshLinkRow counts from the first to the last of them.
enum LinkColumn { kColHost, kColInput, kColDevice, kColScene, kColScreen, kColPlan };

// For messages with nothing to decide: the answer of the prompt is dropped.
void promptBox(PromptKind kind, const QString& caption, const QString& text, QWidget* parent) {
    PromptRequest r;
    r.kind = kind;
    r.caption = caption;
    r.text = text;
    r.parent = parent;
    prompts().ask(r);
}

// No is the default button, and an answer other than Yes counts as a refusal, so the callers
// delete only on an explicit Yes.
bool askDelete(QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::Question;
    r.text = alarmText("sAlarmDlg_DeleteAsk");
    r.buttons = int(PromptButton::Yes) | int(PromptButton::No);
    r.defaultButton = PromptButton::No;
    r.parent = parent;
    return prompts().ask(r) == PromptButton::Yes;
}

// The number before the first "." of a list text ("3. Gate" gives 3); 0 when none.
int leadingNumber(const QString& text) {
    // Text without a dot is read whole, so "12" gives 12, while the none marker is no number and
    // gives 0. Since the lists number from 1, callers can take 0 as "no choice".
    bool ok = false;
    const int n = text.section(u'.', 0, 0).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The editor of one cell of the entry list, made when the operator edits that cell: a
// drop-down of the cell's choices (over the dialog's shared list, not a copy per editor) or
// a number box. A choice is taken as soon as it is picked, a number when the box is left.
class LinkCellDelegate : public QStyledItemDelegate {
public:
    using EditorOf = std::function<AlarmConfigDialog::LinkCellEditor(int row, int column)>;
    using Commit = std::function<void(int row, int column, const QString& value)>;
    // The list becomes the parent and so deletes the delegate, which matters because a view does
    // not take ownership of the delegate it is given.
    LinkCellDelegate(QTreeWidget* list, EditorOf editorOf, Commit commit)
        : QStyledItemDelegate(list), editorOf_(std::move(editorOf)), commit_(std::move(commit)) {}

    // Asks the dialog for a description of the cell and builds the matching widget with its value
    // already in it. The tree is flat, so index.row() is directly the position of the entry in
    // linkCopies_.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const AlarmConfigDialog::LinkCellEditor e =
            editorOf_ ? editorOf_(index.row(), index.column()) : AlarmConfigDialog::LinkCellEditor{};
        if (e.number) {
            auto* spin = new QSpinBox(parent);
            // The range has to be set before the value: a new QSpinBox spans 0 to 99 and clamps
            // what it is given, so a scene number of 205 would turn into 99.
            spin->setRange(0, e.maximum);
            spin->setValue(e.value);
            return spin;
        }
        auto* combo = new QComboBox(parent);
        QStringList choices = e.choices;
        // A value the list does not offer, such as the name of a host that has since been deleted,
        // is added at the end. The editor can then show what the entry really holds instead of
        // jumping to another choice.
        if (!e.current.isEmpty() && !choices.contains(e.current))
            choices << e.current;
        combo->setModel(new QStringListModel(choices, combo));
        // With equal item heights the view need not measure each row, which keeps a long list of
        // choices quick to open.
        if (auto* view = qobject_cast<QListView*>(combo->view()))
            view->setUniformItemSizes(true);
        // Setting the model makes the combo select its first item by itself, so an entry without a
        // value needs an explicit -1. Otherwise leaving the editor untouched would store that
        // first choice.
        combo->setCurrentIndex(e.current.isEmpty() ? -1 : int(choices.indexOf(e.current)));
        // QComboBox emits activated for a pick by the operator but not for setCurrentIndex, so
        // filling the box above commits nothing.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // createEditor is const while the signals of the delegate are not, hence the cast.
            auto* self = const_cast<LinkCellDelegate*>(this);
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }
    // Left empty on purpose: createEditor has already set the value. The base version would copy
    // the cell text into the editor, also while it is open and refreshLinkRow changes that cell.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    // The dialog goes: an editor still open (it commits as it loses the focus) stores nothing.
    void detach() {
        editorOf_ = {};
        commit_ = {};
    }
    // The value goes to the dialog and not into the item model. The dialog may refuse or convert
    // it, and then writes the cell texts itself. A combo without a selection, index -1, commits
    // nothing.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (!commit_)
            return;
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            commit_(index.row(), index.column(), QString::number(spin->value()));
        else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->currentIndex() >= 0)
            commit_(index.row(), index.column(), combo->currentText());
    }

private:
    EditorOf editorOf_;
    Commit commit_;
};

}  // namespace

// The text for "nothing chosen", the first choice of the device and plan columns. setLinkDevice
// and setLinkPlan recognise it by comparing the whole text, so it has to be built here for both
// uses.
QString noneMarker() {
    return u'<' + alarmText("sAlarmDlg_None") + u'>';
}

// Numbers run on across both passes: an input A followed by the cameras B and C gives "1. B", "2.
// C", "3. A". The number is more than decoration, because setLinkDevice turns it back into a
// position in the list; sorting or filtering the result afterwards would make it pick the wrong
// device.
std::vector<KeyNameValueItem> buildDeviceList(const std::vector<DeviceCandidate>& candidates) {
    std::vector<KeyNameValueItem> out;
    int n = 0;
    // Cameras first, then inputs, as the dialog numbers them.
    for (bool cameras : {true, false}) {
        for (const DeviceCandidate& c : candidates) {
            if (c.camera != cameras)
                continue;
            KeyNameValueItem k;
            k.foreText = QString::number(++n) + QStringLiteral(". ") + c.name;
            k.backText = c.name;
            // The meaning of the numbered values depends on the kind. For a camera they are port,
            // user name, password, channel and SDK name, the order in which setLinkDevice reads
            // them back. For an input keyValue2 is the channel.
            k.keyName = QLatin1String(c.camera ? kSourceIpc : kSourceInput);
            k.keyValue = c.address;
            k.keyValue1 = QString::number(c.port);
            if (c.camera) {
                k.keyValue2 = c.userName;
                k.keyValue3 = c.password;
                k.keyValue4 = QString::number(c.channel);
                k.keyValue5 = c.sdkName;
            } else {
                k.keyValue2 = QString::number(c.channel);
            }
            out.push_back(k);
        }
    }
    return out;
}

// The number in front keeps two plans with the same caption apart, because setLinkPlan finds a
// plan by its whole text. The guid in backText is what an entry stores.
std::vector<KeyNameValueItem> buildPlanList(const std::vector<PlanCandidate>& plans) {
    std::vector<KeyNameValueItem> out;
    int n = 0;
    for (const PlanCandidate& p : plans) {
        KeyNameValueItem k;
        k.foreText = QString::number(++n) + QStringLiteral(". ") + p.caption;
        k.backText = p.guid;
        out.push_back(k);
    }
    return out;
}

bool keepLinkageEntry(const AlarmCfgItem& i) {
    // Three tests must all pass. A host name is required; an isIpc entry also needs a device
    // address, a screen, a scene or a plan; an isInput entry also needs its input source. So an
    // isIpc entry with a host, no address, scene 0, screen 0 and no plan is refused, and giving it
    // screen 3 is enough to keep it.
    return !i.alarmHostName.isEmpty() &&
           (!i.deviceIP.isEmpty() || i.screenId > 0 || i.sceneId > 0 || !i.vxProjectId.isEmpty() ||
            !i.isIpc()) &&
           (!i.inputSrc.isEmpty() || !i.isInput());
}

// --- The dialog ---------------------------------------------------------------------------

AlarmConfigDialog::AlarmConfigDialog(const AlarmConfig& config, AlarmDialogContext context,
                                     QWidget* parent)
    : QDialog(parent), config_(config), context_(std::move(context)) {
    // Comes first because the choice lists, the title and the controls built below all ask for
    // alarm texts.
    registerAlarmTexts();
    setObjectName(QStringLiteral("FrmParamSet"));
    // The choices of the device and plan columns, and the text of each device and plan, once:
    // every entry's cells read them.
    deviceChoices_ << noneMarker();
    for (const KeyNameValueItem& k : context_.devices) {
        deviceChoices_ << k.foreText;
        const QString key = deviceKey(k.keyName, k.keyValue);
        // When several devices share kind and address, the first one supplies the text shown for
        // that key.
        if (!deviceTexts_.contains(key))
            deviceTexts_.insert(key, k.foreText);
    }
    planChoices_ << noneMarker();
    for (const KeyNameValueItem& k : context_.plans) {
        planChoices_ << k.foreText;
        if (!planTexts_.contains(k.backText))
            planTexts_.insert(k.backText, k.foreText);
    }
    setWindowTitle(alarmText("sAlarmDlg_Caption"));
    sound_ = new SoundPlayer(this);
    // Held as a replaceable function, so the host form can be exchanged without touching onAddHost
    // and onEditHost. It returns false when the operator cancels.
    editHostDialog = [this](HostInfo& h, const QString& caption) {
        return editAlarmHost(h, caption, this);
    };
    // The controls must exist before the configuration is loaded, as fillFromConfig writes
    // straight into them.
    buildUi();
    // The dialog starts from the stored configuration; live alarm states are not touched
    // (the copy here is the dialog's own).
    QString error;
    // A failed load does not stop the dialog: it reports the error, if there is a text for it, and
    // then shows whatever config_ holds. Without a load callback the configuration passed in is
    // used as it is.
    if (context_.load && !context_.load(config_, &error) && !error.isEmpty())
        promptBox(PromptKind::Error, QString(), alarmFormat("sAlarmDlg_LoadFailed", {error}), this);
    fillFromConfig();
}

AlarmConfigDialog::~AlarmConfigDialog() {
    // Child widgets are deleted by the base class destructor, when the members of this class are
    // already gone. An editor that loses the focus at that point would call back into them, so the
    // delegate's callbacks are cut first.
    static_cast<LinkCellDelegate*>(cells_)->detach();
}

// Finds a line edit anywhere below the dialog by its object name and gives null when there is
// none. Callers use the result unchecked, so renaming a control in a build method means changing
// each call with that name too.
QLineEdit* AlarmConfigDialog::field(const char* name) const {
    return findChild<QLineEdit*>(QLatin1String(name));
}

void AlarmConfigDialog::buildUi() {
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(buildGeneralTab(), alarmText("sAlarmDlg_TabGeneral"));
    tabs_->addTab(buildAlarmTab(), alarmText("sAlarmDlg_TabAlarm"));
    tabs_->addTab(buildSmsTab(), alarmText("sAlarmDlg_TabSms"));
    // The index counts the addTab calls above, so a tab inserted before the third one would shift
    // which page is disabled.
    tabs_->setTabEnabled(2, false);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(alarmText("sAlarmDlg_Ok"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(alarmText("sAlarmDlg_Cancel"), QDialogButtonBox::RejectRole);
    // Enter pressed in a text field triggers the default button, so it cancels and stores nothing.
    cancel->setDefault(true);
    // OK closes the dialog only if commit succeeded. After a refused or failed save the dialog
    // stays open with the input intact.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (commit())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* AlarmConfigDialog::buildGeneralTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* capture = new QGroupBox(alarmText("sAlarmDlg_Capture"), page);
    auto* cl = new QFormLayout(capture);
    jpg_ = new QRadioButton(alarmText("sAlarmDlg_Jpeg"), capture);
    jpg_->setObjectName(QStringLiteral("crbtnJPG"));
    bmp_ = new QRadioButton(alarmText("sAlarmDlg_Bmp"), capture);
    bmp_->setObjectName(QStringLiteral("crbtnBMP"));
    // A preset for the exclusive pair; fillFromConfig then sets the button that matches the stored
    // mode.
    jpg_->setChecked(true);
    auto* radios = new QHBoxLayout;
    radios->addWidget(jpg_);
    radios->addWidget(bmp_);
    cl->addRow(radios);
    auto* dir = new QLineEdit(capture);
    dir->setObjectName(QStringLiteral("bedtLocalSaveDir"));
    auto* dirButton = new QPushButton(QStringLiteral("..."), capture);
    connect(dirButton, &QPushButton::clicked, this, [this, dir] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, alarmText("sAlarm_PiceureSelect"), dir->text());
        // An empty result means the operator cancelled, and the old path stays.
        if (!chosen.isEmpty())
            dir->setText(chosen);
    });
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(dir, 1);
    dirRow->addWidget(dirButton);
    cl->addRow(alarmText("sAlarmDlg_SaveDir"), dirRow);
    grid->addWidget(capture, 0, 0);

    auto* logs = new QGroupBox(alarmText("sAlarmDlg_LogKeep"), page);
    auto* ll = new QFormLayout(logs);
    // The position in this list is the stored value: 0 for a month, 1 for half a month, 2 for a
    // week. Reordering the texts would change the meaning of saved configurations.
    const QStringList keep{alarmText("sAlarmDlg_Month"), alarmText("sAlarmDlg_HalfMonth"),
                           alarmText("sAlarmDlg_Week")};
    auto combo = [&](const char* name, const char* label) {
        auto* c = new QComboBox(logs);
        c->setObjectName(QLatin1String(name));
        c->addItems(keep);
        ll->addRow(alarmText(label), c);
        return c;
    };
    aLog_ = combo("xcbALogSaveMode", "sAlarmDlg_ALog");
    oLog_ = combo("xcbOLogSaveMode", "sAlarmDlg_OLog");
    sLog_ = combo("xcbSLogSaveMode", "sAlarmDlg_SLog");
    auto* viewLog = new QPushButton(alarmText("sAlarmDlg_ViewLog"), logs);
    viewLog->setEnabled(false);
    ll->addRow(viewLog);
    grid->addWidget(logs, 0, 1);

    auto* split = new QGroupBox(alarmText("sAlarmDlg_Split"), page);
    split->setObjectName(QStringLiteral("videorgBtn"));
    auto* sl = new QGridLayout(split);
    split_ = new QButtonGroup(this);
    const char* splitNames[] = {"sAlarmDlg_Split1",  "sAlarmDlg_Split4",  "sAlarmDlg_Split9",
                                "sAlarmDlg_Split16", "sAlarmDlg_Split25", "sAlarmDlg_Split36",
                                "sAlarmDlg_Split49"};
    for (int i = 0; i < 7; ++i) {
        auto* b = new QRadioButton(alarmText(splitNames[i]), split);
        // The id given here is what checkedId returns in commit and what setSplitIndex takes.
        split_->addButton(b, i);
        // Four buttons per row: number 5 lands in row 1, column 1.
        sl->addWidget(b, i / 4, i % 4);
    }
    // Stays checked when the stored split style is not in kSplitStyles. Id 1 is the style with 4
    // pictures.
    split_->button(1)->setChecked(true);
    grid->addWidget(split, 1, 0, 1, 2);

    auto* smtp = new QGroupBox(alarmText("sAlarmDlg_Smtp"), page);
    auto* ml = new QFormLayout(smtp);
    // The name given to each line edit is the one field() looks up later, in fillFromConfig,
    // onMailTest and commit.
    auto line = [&](const char* name, const char* label, bool password = false) {
        auto* e = new QLineEdit(smtp);
        e->setObjectName(QLatin1String(name));
        if (password)
            e->setEchoMode(QLineEdit::Password);
        ml->addRow(alarmText(label), e);
        return e;
    };
    line("ctedTo", "sAlarmDlg_To");
    line("ctedFrom", "sAlarmDlg_From");
    line("ctedSMTP", "sAlarmDlg_Server");
    // This port remains in the field unless the configuration holds one above 0.
    line("ctedPort", "sAlarmDlg_Port")->setText(QStringLiteral("25"));
    line("ctedUserName", "sAlarmDlg_User");
    line("ctedPassword", "sAlarmDlg_Password", true);
    auto* test = new QPushButton(alarmText("sAlarmDlg_MailTest"), smtp);
    test->setObjectName(QStringLiteral("btnMailTest"));
    connect(test, &QPushButton::clicked, this, &AlarmConfigDialog::onMailTest);
    ml->addRow(test);
    grid->addWidget(smtp, 2, 0, 1, 2);
    return page;
}

QWidget* AlarmConfigDialog::buildAlarmTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* kinds = new QGroupBox(alarmText("sAlarmDlg_LinkKinds"), page);
    auto* kl = new QHBoxLayout(kinds);
    for (const char* disabled : {"sAlarmDlg_MapAlarm", "sAlarmDlg_Sms", "sAlarmDlg_Record"}) {
        auto* c = new QCheckBox(alarmText(disabled), kinds);
        c->setEnabled(false);
        kl->addWidget(c);
    }
    playVoice_ = new QCheckBox(alarmText("sAlarmDlg_Voice"), kinds);
    playVoice_->setObjectName(QStringLiteral("cxcbb_PlayVoice"));
    sendMail_ = new QCheckBox(alarmText("sAlarmDlg_Mail"), kinds);
    sendMail_->setObjectName(QStringLiteral("cxcbb_SendMail"));
    capImg_ = new QCheckBox(alarmText("sAlarmDlg_CapImg"), kinds);
    capImg_->setObjectName(QStringLiteral("cxcbb_capImg"));
    for (QCheckBox* c : {playVoice_, sendMail_, capImg_}) {
        kl->addWidget(c);
        // Uses clicked because it reports the operator's action and not setChecked. One click
        // writes all three flags, and it writes them to the single entry that currentLinkRow
        // names, even when several rows are selected.
        connect(c, &QCheckBox::clicked, this, [this] {
            const int row = currentLinkRow();
            if (row < 0 || loadingFlags_)
                return;
            setLinkFlags(row, playVoice_->isChecked() ? 1 : 0, sendMail_->isChecked() ? 1 : 0,
                         capImg_->isChecked() ? 1 : 0);
        });
    }
    layout->addWidget(kinds);

    auto* linkBox = new QGroupBox(alarmText("sAlarmDlg_Links"), page);
    auto* lb = new QVBoxLayout(linkBox);
    links_ = new QTreeWidget(linkBox);
    links_->setObjectName(QStringLiteral("cxtLAlarmCfg"));
    links_->setRootIsDecorated(false);
    links_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Same order as LinkColumn.
    links_->setHeaderLabels({alarmText("sAlarmDlg_ColHost"), alarmText("sAlarmDlg_ColInput"),
                             alarmText("sAlarmDlg_ColDevice"), alarmText("sAlarmDlg_ColScene"),
                             alarmText("sAlarmDlg_ColScreen"), alarmText("sAlarmDlg_ColPlan")});
    links_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns as wide as the rows in view and a hundred more need: measuring every row of a
    // site's list each time the list is laid out holds the window.
    links_->header()->setResizeContentsPrecision(100);
    // CurrentChanged opens the editor as soon as another cell becomes current, so moving through
    // the list by mouse or keyboard is enough to start editing.
    links_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Both callbacks capture the dialog, which is why the destructor has to detach the delegate.
    cells_ = new LinkCellDelegate(
        links_, [this](int row, int column) { return linkCellEditor(row, column); },
        [this](int row, int column, const QString& value) { commitLinkCell(row, column, value); });
    links_->setItemDelegate(cells_);
    // With this policy Qt builds the context menu from the actions added to the widget, so no menu
    // has to be made by hand.
    links_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* addLinkAction = new QAction(alarmText("sAlarmDlg_AddLink"), links_);
    auto* delLinkAction = new QAction(alarmText("sAlarmDlg_DeleteLinks"), links_);
    links_->addAction(addLinkAction);
    links_->addAction(delLinkAction);
    connect(addLinkAction, &QAction::triggered, this, [this] { addLink(); });
    connect(delLinkAction, &QAction::triggered, this, &AlarmConfigDialog::onDeleteLinks);
    connect(links_, &QTreeWidget::currentItemChanged, this,
            [this] { showFlags(currentLinkRow()); });
    lb->addWidget(links_);
    auto* linkButtons = new QHBoxLayout;
    auto* add = new QPushButton(alarmText("sAlarmDlg_Add"), linkBox);
    add->setObjectName(QStringLiteral("btnAddLink"));
    auto* del = new QPushButton(alarmText("sAlarmDlg_Delete"), linkBox);
    del->setObjectName(QStringLiteral("btnDeleteLink"));
    connect(add, &QPushButton::clicked, this, [this] { addLink(); });
    connect(del, &QPushButton::clicked, this, &AlarmConfigDialog::onDeleteLinks);
    linkButtons->addStretch();
    linkButtons->addWidget(add);
    linkButtons->addWidget(del);
    lb->addLayout(linkButtons);
    layout->addWidget(linkBox, 1);

    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(new QLabel(alarmText("sAlarmDlg_Sound"), page));
    auto* wav = new QLineEdit(page);
    wav->setObjectName(QStringLiteral("cxbtnAlarmWav"));
    soundRow->addWidget(wav, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), page);
    connect(browse, &QPushButton::clicked, this, [this, wav] {
        QString filter = alarmText("sAlarmDlg_SoundFilter");
        // "name|pattern|name|pattern" to Qt's "name (pattern);;..."
        const QStringList parts = filter.split(u'|');
        QStringList qtFilters;
        // Takes the parts in pairs: "Sounds|*.wav;*.mp3" becomes "Sounds (*.wav *.mp3)", as Qt
        // separates patterns by spaces. The i + 1 bound drops a last name that has no pattern.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            qtFilters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
        // Opens at the current sound if that file still exists; an empty start leaves the folder
        // to Qt.
        const QString start = QFileInfo::exists(wav->text()) ? wav->text() : QString();
        const QString chosen = QFileDialog::getOpenFileName(this, alarmText("sAlarmDlg_OpenSound"),
                                                            start, qtFilters.join(QStringLiteral(";;")));
        if (!chosen.isEmpty() && QFileInfo::exists(chosen))
            wav->setText(chosen);
    });
    soundRow->addWidget(browse);
    auto* listen = new QPushButton(alarmText("sAlarmDlg_Listen"), page);
    listen->setObjectName(QStringLiteral("btnListen"));
    connect(listen, &QPushButton::clicked, this, &AlarmConfigDialog::onListen);
    soundRow->addWidget(listen);
    layout->addLayout(soundRow);

    auto* hostBox = new QGroupBox(alarmText("sAlarmDlg_Hosts"), page);
    auto* hl = new QHBoxLayout(hostBox);
    hosts_ = new QTreeWidget(hostBox);
    hosts_->setObjectName(QStringLiteral("cxTlHostList"));
    hosts_->setRootIsDecorated(false);
    hosts_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    hosts_->setHeaderLabels({alarmText("sAlarmDlg_HostList")});
    hosts_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Menu actions here and the buttons further down lead to the same slots, so both ways behave
    // alike.
    for (auto [name, slot] : {std::pair{"sAlarmDlg_AddHost", &AlarmConfigDialog::onAddHost},
                              std::pair{"sAlarmDlg_EditHost", &AlarmConfigDialog::onEditHost},
                              std::pair{"sAlarmDlg_DeleteHosts", &AlarmConfigDialog::onDeleteHosts}}) {
        auto* a = new QAction(alarmText(name), hosts_);
        hosts_->addAction(a);
        connect(a, &QAction::triggered, this, slot);
    }
    hl->addWidget(hosts_, 1);
    auto* hb = new QVBoxLayout;
    for (auto [name, object, slot] :
         {std::tuple{"sAlarmDlg_Add", "btnAddHost", &AlarmConfigDialog::onAddHost},
          std::tuple{"sAlarmDlg_Delete", "btnDeleteHost", &AlarmConfigDialog::onDeleteHosts},
          std::tuple{"sAlarmDlg_Edit", "btnEditHost", &AlarmConfigDialog::onEditHost}}) {
        auto* b = new QPushButton(alarmText(name), hostBox);
        b->setObjectName(QLatin1String(object));
        connect(b, &QPushButton::clicked, this, slot);
        hb->addWidget(b);
    }
    hb->addStretch();
    hl->addLayout(hb);
    layout->addWidget(hostBox);
    return page;
}

QWidget* AlarmConfigDialog::buildSmsTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* way = new QGroupBox(alarmText("sAlarmDlg_SmsWay"), page);
    auto* wl = new QHBoxLayout(way);
    wl->addWidget(new QRadioButton(alarmText("sAlarmDlg_SmsGateway"), way));
    wl->addWidget(new QRadioButton(alarmText("sAlarmDlg_SmsModem"), way));
    layout->addWidget(way);
    layout->addStretch();
    return page;
}

// Puts config_ into the controls and fills both lists afresh from it. Stored values that cannot be
// shown, such as a missing folder or sound file, leave their control at its preset, and commit
// then keeps the stored one for several of them.
void AlarmConfigDialog::fillFromConfig() {
    (config_.capturePictureMode == 0 ? bmp_ : jpg_)->setChecked(true);
    // A folder that is not there at the moment, on an unplugged drive for example, leaves the
    // field empty. commit takes only an existing folder, so the stored path outlives such a
    // session.
    if (!config_.localSavePath.isEmpty() && QFileInfo(config_.localSavePath).isDir())
        field("bedtLocalSaveDir")->setText(config_.localSavePath);
    for (int i = 0; i < 7; ++i) {
        if (kSplitStyles[i] == config_.splitStyle)
            split_->button(i)->setChecked(true);
    }
    // 0 to 2 select an entry. With another value the box has no selection, index -1, which
    // keptTime in commit uses to tell "not shown" from "chosen".
    aLog_->setCurrentIndex(config_.aLogSaveMode);
    oLog_->setCurrentIndex(config_.oLogSaveMode);
    sLog_->setCurrentIndex(config_.sLogSaveMode);
    if (QFileInfo(config_.alarmVoice).isFile())
        field("cxbtnAlarmWav")->setText(config_.alarmVoice);
    if (!config_.recipientsText().isEmpty())
        field("ctedTo")->setText(config_.recipientsText());
    field("ctedFrom")->setText(config_.sFrom);
    field("ctedSMTP")->setText(config_.smtp);
    field("ctedUserName")->setText(config_.userName);
    field("ctedPassword")->setText(config_.password);
    if (config_.port > 0)
        field("ctedPort")->setText(QString::number(config_.port));

    hostCopies_ = config_.hosts;
    hosts_->clear();
    for (int i = 0; i < int(hostCopies_.size()); ++i) {
        // Creating the item with the tree as parent appends it, so item i belongs to
        // hostCopies_[i].
        new QTreeWidgetItem(hosts_);
        refreshHostRow(i);
    }
    linkCopies_ = config_.items;
    links_->clear();
    for (int i = 0; i < int(linkCopies_.size()); ++i) {
        // A negative scene number becomes 0, the value for "no scene" that the number box can
        // show.
        if (linkCopies_[i].sceneId < 0)
            linkCopies_[i].sceneId = 0;
        newLinkItem();
        refreshLinkRow(i);
    }
    // The first entry is current, so the linkage kinds show and take its ticks.
    if (QTreeWidgetItem* first = links_->topLevelItem(0)) {
        links_->setCurrentItem(first);
        showFlags(0);
    }
}

void AlarmConfigDialog::refreshHostRow(int row) {
    // topLevelItem gives null for a row outside the list, so such a call has no effect.
    if (QTreeWidgetItem* item = hosts_->topLevelItem(row))
        item->setText(0, hostCopies_[std::size_t(row)].hostName);
}

void AlarmConfigDialog::refreshLinkRow(int row) {
    QTreeWidgetItem* item = links_->topLevelItem(row);
    if (!item)
        return;
    // The cells show the entry's values as text; the operator edits one cell at a time in an
    // editor made for it (a widget in every cell costs a site's list minutes to open).
    for (int column = kColHost; column <= kColPlan; ++column) {
        // The texts come from the same description that the editors are built from, so a cell and
        // its editor agree on the value.
        const LinkCellEditor editor = linkCellEditor(row, column);
        const QString shown = editor.number ? QString::number(editor.value) : editor.current;
        if (item->text(column) != shown)
            item->setText(column, shown);
    }
}

// Describes one cell for two users: refreshLinkRow takes its current text or number, and the
// delegate makes an editor from the choices or the range. With number set the cell is a number
// box, otherwise a drop-down. A row outside the list gives an empty description.
AlarmConfigDialog::LinkCellEditor AlarmConfigDialog::linkCellEditor(int row, int column) const {
    LinkCellEditor out;
    if (row < 0 || row >= int(linkCopies_.size()))
        return out;
    const AlarmCfgItem& e = linkCopies_[std::size_t(row)];
    switch (column) {
        case kColHost:
            for (const HostInfo& h : hostCopies_)
                out.choices << h.hostName;
            out.current = e.alarmHostName;
            break;
        case kColInput:
            for (const HostInfo& h : hostCopies_) {
                if (h.hostName == e.alarmHostName) {
                    // The two fields with this name differ. On a host, alarmInPortNum is how many
                    // inputs it has; on an entry it is the zero-based number of one input. A host
                    // with 4 inputs offers "1" to "4", which entries store as 0 to 3.
                    for (int i = 1; i <= h.alarmInPortNum; ++i)
                        out.choices << QString::number(i);
                }
            }
            // A stored 0 is shown as "1". Until a host is chosen the cell stays blank, as an input
            // number means nothing without one.
            out.current = e.alarmHostName.isEmpty() ? QString() : QString::number(e.alarmInPortNum + 1);
            break;
        case kColDevice: {
            out.choices = deviceChoices_;
            // Cameras are looked up by deviceIP and inputs by inputSrc. An entry of neither kind
            // shows a blank cell, while one whose device is not in the list shows the none marker.
            const QString key = e.isIpc()     ? deviceKey(QString::fromLatin1(kSourceIpc), e.deviceIP)
                                : e.isInput() ? deviceKey(QString::fromLatin1(kSourceInput), e.inputSrc)
                                              : QString();
            out.current = key.isEmpty() ? QString() : deviceTexts_.value(key, noneMarker());
            break;
        }
        case kColScene:
            out.number = true;
            out.maximum = 10000;
            out.value = std::max(0, e.sceneId);
            break;
        case kColScreen:
            out.number = true;
            // A negative screen count would give an upside-down range, so it counts as 0.
            out.maximum = std::max(0, context_.screenCount);
            out.value = std::max(0, e.screenId);
            break;
        case kColPlan:
            out.choices = planChoices_;
            // No plan at all shows the marker, but an id that is in no listed plan shows a blank
            // cell, so the two cases can be told apart.
            out.current = e.vxProjectId.isEmpty() ? noneMarker() : planTexts_.value(e.vxProjectId);
            break;
        default:
            break;
    }
    return out;
}

// Passes the text of an edited cell to the setter of its column. Text that is not a number turns
// into 0, which the numeric setters refuse.
void AlarmConfigDialog::commitLinkCell(int row, int column, const QString& text) {
    switch (column) {
        case kColHost:
            setLinkHost(row, text);
            break;
        case kColInput:
            setLinkInput(row, text.toInt());
            break;
        case kColDevice:
            setLinkDevice(row, text);
            break;
        case kColScene:
            setLinkScene(row, text.toInt());
            break;
        case kColScreen:
            setLinkScreen(row, text.toInt());
            break;
        case kColPlan:
            setLinkPlan(row, text);
            break;
        default:
            break;
    }
    // A value the entry refused shows what it kept.
    refreshLinkRow(row);
}

QString AlarmConfigDialog::deviceKey(const QString& kind, const QString& address) {
    // The line break keeps the two parts from running together: "ab" with "c" and "a" with "bc"
    // would otherwise give the same key.
    return kind + u'\n' + address;
}

QTreeWidgetItem* AlarmConfigDialog::newLinkItem() {
    auto* item = new QTreeWidgetItem(links_);
    // Items of a QTreeWidget are not editable by default, and without this flag the edit triggers
    // would open no editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// A selected row comes before the current one, since the two can differ in a list with extended
// selection. Returns -1 when there is neither, which callers must check.
int AlarmConfigDialog::currentLinkRow() const {
    const QList<QTreeWidgetItem*> selected = links_->selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? links_->currentItem() : selected.first();
    return item ? links_->indexOfTopLevelItem(item) : -1;
}

std::vector<int> AlarmConfigDialog::selectedRows(QTreeWidget* tree) const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : tree->selectedItems())
        rows.push_back(tree->indexOfTopLevelItem(item));
    // Selected items come in no promised order. The delete methods rely on ascending rows because
    // they walk the list backwards, and onEditHost takes the first as the topmost.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void AlarmConfigDialog::showFlags(int row) {
    if (row < 0 || row >= int(linkCopies_.size()))
        return;
    const AlarmCfgItem& e = linkCopies_[std::size_t(row)];
    // Tells the click handlers that the boxes are being filled and not operated, so nothing is
    // written back to the entry meanwhile.
    loadingFlags_ = true;
    auto show = [](QCheckBox* box, int v) {
        // A flag that is neither 0 nor 1 leaves its box as it was.
        if (v == 0 || v == 1)
            box->setChecked(v == 1);
    };
    show(playVoice_, e.playVoice);
    show(sendMail_, e.sendEmail);
    show(capImg_, e.capturePicture);
    loadingFlags_ = false;
}

// --- Linkage entries ----------------------------------------------------------------------

bool AlarmConfigDialog::addLink() {
    // An entry has to name a host, so without any host there would be nothing to choose in its
    // first column.
    if (hostCopies_.empty()) {
        promptBox(PromptKind::Error, alarmText("sAlarm_HostParametersNone"),
                  alarmText("sAlarm_ConfigHostNone"), this);
        return false;
    }
    // The copy is added before the row is made current, because setCurrentItem runs showFlags and
    // may open an editor, and both read the copy.
    linkCopies_.emplace_back();
    QTreeWidgetItem* item = newLinkItem();
    refreshLinkRow(int(linkCopies_.size()) - 1);
    links_->setCurrentItem(item);
    item->setSelected(true);
    return true;
}

void AlarmConfigDialog::onDeleteLinks() {
    const std::vector<int> rows = selectedRows(links_);
    if (!rows.empty() && askDelete(this))
        deleteLinks(rows);
}

void AlarmConfigDialog::deleteLinks(const std::vector<int>& rows) {
    // Every selected node goes with its copy, last first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // Rows must be ascending for the backward walk to work. With rows 1 and 3, row 3 goes
        // first and row 1 still names the same entry; the other way round, old row 3 would already
        // have moved to 2.
        if (*it < 0 || *it >= int(linkCopies_.size()))
            continue;
        linkCopies_.erase(linkCopies_.begin() + *it);
        // takeTopLevelItem only removes the item from the tree and hands over its ownership, so it
        // has to be deleted here.
        delete links_->takeTopLevelItem(*it);
    }
}

void AlarmConfigDialog::setLinkHost(int row, const QString& hostName) {
    if (row < 0 || row >= int(linkCopies_.size()))
        return;
    // Only the name changes; the input number stays as it was.
    linkCopies_[std::size_t(row)].alarmHostName = hostName;
    refreshLinkRow(row);
}

void AlarmConfigDialog::setLinkInput(int row, int oneBased) {
    if (row < 0 || row >= int(linkCopies_.size()) || oneBased < 1)
        return;
    // The list counts from 1 and the entry from 0: choosing "3" stores 2.
    linkCopies_[std::size_t(row)].alarmInPortNum = oneBased - 1;
    refreshLinkRow(row);
}

// Finds the device by the number at the start of its text, so "3. Gate" takes context_.devices[2].
// The none marker and numbers outside the list change nothing, and the entry keeps its device.
void AlarmConfigDialog::setLinkDevice(int row, const QString& foreText) {
    if (row < 0 || row >= int(linkCopies_.size()) || foreText == noneMarker())
        return;
    const int n = leadingNumber(foreText);
    if (n < 1 || n > int(context_.devices.size()))
        return;
    const KeyNameValueItem& k = context_.devices[std::size_t(n - 1)];
    AlarmCfgItem& e = linkCopies_[std::size_t(row)];
    // The new kind has to be in place before isInput is asked, as the answer decides which fields
    // are filled.
    e.sourceType = k.keyName;
    if (e.isInput()) {
        // An input leaves no room for a picture target, so scene, screen, plan and all camera
        // fields are reset, with -1 as "no port" and "no channel". The camera branch below leaves
        // scene, screen and plan alone.
        e.sceneId = 0;
        e.screenId = 0;
        e.vxProjectId.clear();
        e.inputSrc = k.keyValue;
        e.deviceIP.clear();
        e.deviceUserName.clear();
        e.devicePassword.clear();
        e.sdkName.clear();
        e.devicePort = -1;
        e.deviceChannel = -1;
    } else {
        e.deviceIP = k.keyValue;
        e.devicePort = k.keyValue1.toInt();
        e.deviceUserName = k.keyValue2;
        e.devicePassword = k.keyValue3;
        e.deviceChannel = k.keyValue4.toInt();
        e.sdkName = k.keyValue5;
    }
    refreshLinkRow(row);
}

void AlarmConfigDialog::setLinkScene(int row, int sceneId) {
    if (row < 0 || row >= int(linkCopies_.size()) || sceneId <= 0)
        return;
    // Only values that name a scene of a wall group (group * 100 + id, or (group + 1) * 1000
    // + id for ids 100..255).
    int group = 0, scene = 0;
    // Only whether the number can be decoded matters here; group and scene themselves are not
    // used. A refused number is replaced in the cell by the one the entry kept.
    if (!decodeSceneId(sceneId, &group, &scene)) {
        refreshLinkRow(row);
        return;
    }
    AlarmCfgItem& e = linkCopies_[std::size_t(row)];
    // Scene, screen and plan exclude each other: setting one clears the other two. An entry
    // showing screen 3 that gets a valid scene ends with that scene and screen 0.
    e.sceneId = sceneId;
    e.screenId = 0;
    e.vxProjectId.clear();
    refreshLinkRow(row);
}

// Takes over the entry's target in the same way as setLinkScene. There is no upper bound here; the
// limit of context_.screenCount comes from the range of the number box.
void AlarmConfigDialog::setLinkScreen(int row, int screenId) {
    if (row < 0 || row >= int(linkCopies_.size()) || screenId <= 0)
        return;
    AlarmCfgItem& e = linkCopies_[std::size_t(row)];
    e.screenId = screenId;
    e.sceneId = 0;
    e.vxProjectId.clear();
    refreshLinkRow(row);
}

void AlarmConfigDialog::setLinkPlan(int row, const QString& foreText) {
    if (row < 0 || row >= int(linkCopies_.size()) || foreText == noneMarker())
        return;
    AlarmCfgItem& e = linkCopies_[std::size_t(row)];
    // The old target is cleared before the search, so a text that matches no plan leaves the entry
    // without scene, screen and plan.
    e.screenId = 0;
    e.sceneId = 0;
    e.vxProjectId.clear();
    for (const KeyNameValueItem& k : context_.plans) {
        if (k.foreText == foreText) {
            e.vxProjectId = k.backText;
            break;
        }
    }
    // An input source and a plan do not go together, just as setLinkDevice drops the plan when an
    // input is chosen. The kind is cleared along with the source, so the entry no longer counts as
    // an input with its source missing.
    if (e.isInput()) {
        e.inputSrc.clear();
        e.sourceType.clear();
    }
    refreshLinkRow(row);
}

// No refresh of the row is needed, because none of its columns shows these flags.
void AlarmConfigDialog::setLinkFlags(int row, int playVoice, int sendEmail, int capturePicture) {
    if (row < 0 || row >= int(linkCopies_.size()))
        return;
    AlarmCfgItem& e = linkCopies_[std::size_t(row)];
    e.playVoice = playVoice;
    e.sendEmail = sendEmail;
    e.capturePicture = capturePicture;
}

// --- Hosts ---------------------------------------------------------------------------------

bool AlarmConfigDialog::hostTaken(const HostInfo& host, int exceptRow, QString* name) const {
    // Either an equal name or an equal address is enough for a clash. Editing passes the host's
    // own row so that it does not clash with itself; adding passes -1, which skips no row.
    for (int i = 0; i < int(hostCopies_.size()); ++i) {
        if (i == exceptRow)
            continue;
        const HostInfo& h = hostCopies_[std::size_t(i)];
        if (h.hostName == host.hostName || h.host == host.host) {
            *name = host.hostName;
            return true;
        }
    }
    return false;
}

void AlarmConfigDialog::loginThen(const HostInfo& host,
                                  std::function<void(const AlarmRuntime::LoginResult&)> then) {
    // Without a login callback the caller goes on at once with a default result, so "then" may run
    // before loginThen returns.
    if (!context_.login) {
        then(AlarmRuntime::LoginResult{});
        return;
    }
    // The flag and the disabled window hold off further host changes until the answer comes. The
    // flag is needed as well because addHost and editHost can be called from code, which a
    // disabled window does not stop.
    loggingIn_ = true;
    setEnabled(false);
    // The dialog may be gone when the answer arrives. The handler then ends without calling
    // "then", whose lambdas use the dialog. As it touches widgets, the login callback must deliver
    // its answer on the UI thread.
    QPointer<AlarmConfigDialog> self(this);
    context_.login(host, [self, then = std::move(then)](const AlarmRuntime::LoginResult& r) {
        if (!self)
            return;
        // Lifted before "then" runs, as that step may open a prompt over the dialog or start
        // another login.
        self->loggingIn_ = false;
        self->setEnabled(true);
        then(r);
    });
}

// The outcome is reported through "done", not by return, since the login may answer later. Each
// way out of the steps below calls it once, with true only if the host was added.
void AlarmConfigDialog::addHost(const HostInfo& edited, std::function<void(bool)> done) {
    auto tell = [done](bool added) {
        if (done)
            done(added);
    };
    QString name;
    // While another login is running the request is refused without a message; a clash of name or
    // address is explained to the operator.
    if (loggingIn_ || hostTaken(edited, -1, &name)) {
        if (!loggingIn_)
            promptBox(PromptKind::Error, QStringLiteral("Repeat"),
                      alarmFormat("sAlarm_HostNameRepeat", {name}), this);
        tell(false);
        return;
    }
    loginThen(edited, [this, edited, tell](const AlarmRuntime::LoginResult& login) {
        HostInfo host = edited;
        // Another add may have taken the name meanwhile (a test, a queued click).
        QString taken;
        if (hostTaken(host, -1, &taken)) {
            promptBox(PromptKind::Error, QStringLiteral("Repeat"),
                      alarmFormat("sAlarm_HostNameRepeat", {taken}), this);
            tell(false);
            return;
        }
        // A host that does not answer can still be added if the operator agrees, for instance
        // before the device is installed.
        if (!login.ok) {
            QString question = alarmText("sAlarm_HostConnectFail");
            if (!login.error.isEmpty())
                question = login.error + u'\n' + question;
            PromptRequest r;
            r.kind = PromptKind::Question;
            r.text = question;
            r.buttons = int(PromptButton::Yes) | int(PromptButton::No);
            r.parent = this;
            if (prompts().ask(r) != PromptButton::Yes) {
                tell(false);
                return;
            }
        }
        // The input and output counts come from the device. After a failed login they are 0, so
        // the input column offers no numbers for this host yet.
        host.alarmInPortNum = login.ok ? login.inputs : 0;
        host.alarmOutPortNum = login.ok ? login.outputs : 0;
        hostCopies_.push_back(host);
        new QTreeWidgetItem(hosts_);
        refreshHostRow(int(hostCopies_.size()) - 1);
        for (int i = 0; i < int(linkCopies_.size()); ++i)
            refreshLinkRow(i);
        tell(true);
    });
}

// Replaces the host in one row after trying to log in with the new data. Unlike addHost, a failed
// login only brings a warning and the change is applied all the same.
void AlarmConfigDialog::editHost(int row, const HostInfo& edited, std::function<void(bool)> done) {
    auto tell = [done](bool applied) {
        if (done)
            done(applied);
    };
    if (loggingIn_ || row < 0 || row >= int(hostCopies_.size())) {
        tell(false);
        return;
    }
    QString name;
    if (hostTaken(edited, row, &name)) {
        promptBox(PromptKind::Error, QStringLiteral("Repeat"),
                  alarmFormat("sAlarm_HostNameRepeat", {name}), this);
        tell(false);
        return;
    }
    loginThen(edited, [this, row, edited, tell](const AlarmRuntime::LoginResult& login) {
        // The row was captured before the wait, so it is checked again in case the list became
        // shorter.
        if (row >= int(hostCopies_.size())) {
            tell(false);
            return;
        }
        HostInfo& host = hostCopies_[std::size_t(row)];
        // Must be saved before the next line overwrites the host, as the renaming below still
        // needs it.
        const QString oldName = host.hostName;
        host = edited;
        // After a failed login the counts are those in "edited". onEditHost starts from a copy of
        // the stored host, so the earlier counts survive there.
        if (login.ok) {
            host.alarmInPortNum = login.inputs;
            host.alarmOutPortNum = login.outputs;
        } else if (!login.error.isEmpty()) {
            promptBox(PromptKind::Warning, QString(), login.error, this);
        }
        // Entries follow a renamed host.
        if (oldName != host.hostName) {
            // Entries refer to their host by name alone. After "Gate" is renamed to "North", an
            // entry still saying "Gate" would point to no host in the list.
            for (AlarmCfgItem& e : linkCopies_) {
                if (e.alarmHostName == oldName)
                    e.alarmHostName = host.hostName;
            }
        }
        refreshHostRow(row);
        for (int i = 0; i < int(linkCopies_.size()); ++i)
            refreshLinkRow(i);
        tell(true);
    });
}

// Expects ascending rows, like deleteLinks. An entry left behind keeps showing the old name,
// because the drop-down adds a current value it does not know, but it gets no input numbers to
// choose from.
void AlarmConfigDialog::deleteHosts(const std::vector<int>& rows) {
    // The linkage entries that name a deleted host stay: the operator may point them at
    // another host.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= int(hostCopies_.size()))
            continue;
        hostCopies_.erase(hostCopies_.begin() + *it);
        delete hosts_->takeTopLevelItem(*it);
    }
}

void AlarmConfigDialog::onAddHost() {
    HostInfo host;
    // Presets for the form; the operator can change both before the host is added.
    host.hostName = QStringLiteral("Hikvision Network Alarm Host");
    host.port = 8000;
    // No built-in login: the operator types user name and password.
    if (editHostDialog && editHostDialog(host, alarmText("sAlarm_AddDevice")))
        addHost(host);
}

void AlarmConfigDialog::onEditHost() {
    const std::vector<int> rows = selectedRows(hosts_);
    if (rows.empty())
        return;
    // With several hosts selected the topmost is edited. The form works on a copy, so cancelling
    // leaves the list as it was.
    HostInfo host = hostCopies_[std::size_t(rows.front())];
    if (editHostDialog && editHostDialog(host, alarmText("sAlarm_ModifyDevice")))
        editHost(rows.front(), host);
}

void AlarmConfigDialog::onDeleteHosts() {
    const std::vector<int> rows = selectedRows(hosts_);
    if (!rows.empty() && askDelete(this))
        deleteHosts(rows);
}

void AlarmConfigDialog::setSplitIndex(int index) {
    // The index is a position in kSplitStyles and not a number of pictures: 2 selects the split of
    // 9. An unknown id gives a null button and is ignored.
    if (QAbstractButton* b = split_->button(index))
        b->setChecked(true);
}

// --- Other controls -----------------------------------------------------------------------

void AlarmConfigDialog::onListen() {
    const QString file = field("cxbtnAlarmWav")->text();
    // An empty field or a missing file is passed over in silence; only a failure to play is
    // reported.
    if (!QFileInfo(file).isFile())
        return;
    QString error;
    if (!sound_->play(file, &error))
        promptBox(PromptKind::Error, QString(), alarmFormat("sAlarmDlg_SoundFailed", {error}), this);
}

// Sends a test mail with what the fields hold now, so the settings can be tried before they are
// saved. All six fields must be filled.
void AlarmConfigDialog::onMailTest() {
    const QString to = field("ctedTo")->text().trimmed();
    const QString from = field("ctedFrom")->text().trimmed();
    const QString server = field("ctedSMTP")->text().trimmed();
    const QString port = field("ctedPort")->text().trimmed();
    // User name and password are not trimmed like the fields above, since a blank can be part of
    // them.
    const QString user = field("ctedUserName")->text();
    const QString password = field("ctedPassword")->text();
    if (to.isEmpty() || from.isEmpty() || server.isEmpty() || port.isEmpty() || user.isEmpty() ||
        password.isEmpty()) {
        promptBox(PromptKind::Warning, QStringLiteral("info"), alarmText("sAlarm_ParametersNone2"),
                  this);
        return;
    }
    MailRequest mail;
    mail.host = server;
    bool ok = false;
    const int p = port.toInt(&ok);
    // Text that is no port from 1 to 65535 falls back to 25. "70000" therefore gives 25 instead of
    // being cut down by the cast to 16 bits.
    mail.port = quint16(ok && p > 0 && p <= 65535 ? p : 25);
    mail.userName = user;
    mail.password = password;
    mail.recipients = to;
    mail.sender = from;
    mail.subject = alarmText("sAlarm_EmailNotice") + alarmText("sAlarmDlg_MailTestSuffix");
    mail.body = alarmText("sAlarmDlg_MailTestBody");
    auto* button = findChild<QPushButton*>(QStringLiteral("btnMailTest"));
    if (button)
        button->setEnabled(false);  // busy until the server answered
    sendMailAsync(mail, configuredMailSettings(), this, [this, button](int result, const QString& error) {
        if (button)
            button->setEnabled(true);
        // 0 is the success code; with other values the error text is turned into a message for the
        // operator.
        if (result == 0)
            promptBox(PromptKind::Information, QString(), alarmText("sAlarm_EmailSendSucc"), this);
        else
            promptBox(PromptKind::Error, QString(), mailFailureText(error), this);
    });
}

// Gathers the controls into a new configuration, saves it and returns true only if that worked.
// Starting from config_ carries over the settings that have no control here. Until the save
// succeeds neither config_ nor result_ is changed, so a refusal part way leaves nothing half
// applied.
bool AlarmConfigDialog::commit() {
    AlarmConfig c = config_;
    c.capturePictureMode = jpg_->isChecked() ? 1 : 0;
    const QString dir = field("bedtLocalSaveDir")->text();
    // An empty or missing folder is not taken over, and the stored path stays. The sound file
    // below is handled the same way.
    if (QFileInfo(dir).isDir())
        c.localSavePath = dir;
    // checkedId is -1 when no button is checked, which must not be used as an index into the
    // table.
    if (split_->checkedId() >= 0)
        c.splitStyle = kSplitStyles[split_->checkedId()];
    // A stored keep time the lists do not hold (the default, 7) shows no entry and stays until
    // the operator chooses one.
    const auto keptTime = [](const QComboBox* box, int stored) {
        return box->currentIndex() >= 0 ? box->currentIndex() : stored;
    };
    c.aLogSaveMode = keptTime(aLog_, c.aLogSaveMode);
    c.oLogSaveMode = keptTime(oLog_, c.oLogSaveMode);
    c.sLogSaveMode = keptTime(sLog_, c.sLogSaveMode);
    const QString wav = field("cxbtnAlarmWav")->text();
    if (QFileInfo(wav).isFile())
        c.alarmVoice = wav;
    bool portOk = false;
    const int port = field("ctedPort")->text().toInt(&portOk);
    const QString to = field("ctedTo")->text();
    // The mail settings are taken all together or not at all. If one field is empty or the port is
    // not a number above 0, all six stored values stay, so a half-filled form cannot mix old and
    // new data.
    if (!to.isEmpty() && !field("ctedFrom")->text().isEmpty() &&
        !field("ctedSMTP")->text().isEmpty() && !field("ctedUserName")->text().isEmpty() &&
        !field("ctedPassword")->text().isEmpty() && portOk && port > 0) {
        c.setRecipientsText(to);
        c.smtp = field("ctedSMTP")->text();
        c.port = port;
        c.sFrom = field("ctedFrom")->text();
        c.userName = field("ctedUserName")->text();
        c.password = field("ctedPassword")->text();
    }
    c.hosts.clear();
    for (const HostInfo& h : hostCopies_) {
        HostInfo copy = h;
        copy.factory = QStringLiteral("HKNETSDK");
        // Handles belong to a running session and mean nothing once stored, so the saved hosts
        // carry -1 for both.
        copy.loginHandle = -1;
        copy.setupAlarmHandle = -1;
        copy.remark.clear();
        c.hosts.push_back(copy);
    }
    c.items.clear();
    QStringList dropped;  // 1-based rows
    int firstDropped = -1;
    for (size_t i = 0; i < linkCopies_.size(); ++i) {
        if (keepLinkageEntry(linkCopies_[i])) {
            c.items.push_back(linkCopies_[i]);
            continue;
        }
        // Two ways of counting: firstDropped is the zero-based row for the tree, while the names
        // shown to the operator start at 1.
        if (firstDropped < 0)
            firstDropped = int(i);
        dropped << QString::number(i + 1);
    }
    // Entries that cannot be kept are named before they go: the operator may complete them.
    if (!dropped.isEmpty()) {
        constexpr int kRowsNamed = 20;
        // With 25 incomplete entries the first 20 row numbers are listed and ", …" follows; the
        // message also gets the full count of 25.
        QString rows = dropped.mid(0, kRowsNamed).join(QStringLiteral(", "));
        if (dropped.size() > kRowsNamed)
            rows += QStringLiteral(", …");
        // Answering yes leaves the incomplete entries out of the saved configuration. Otherwise
        // the first of them is brought up for completion, nothing is saved and the dialog stays
        // open.
        if (!askYesNo(alarmFormat("sAlarmDlg_IncompleteLinks", {int(dropped.size()), rows}), false,
                      this)) {
            if (QTreeWidgetItem* item = links_->topLevelItem(firstDropped)) {
                for (int t = 0; t < tabs_->count(); ++t) {
                    // Looks for the page that contains the list, so this keeps working if the tabs
                    // are reordered.
                    if (tabs_->widget(t)->isAncestorOf(links_))
                        tabs_->setCurrentIndex(t);
                }
                links_->setCurrentItem(item);
            }
            return false;
        }
    }
    QString error;
    // A missing save callback counts as success: the caller then gets the new configuration
    // through result() alone.
    if (context_.save && !context_.save(c, &error)) {
        promptBox(PromptKind::Error, QString(), alarmFormat("sAlarmDlg_SaveFailed", {error}), this);
        return false;
    }
    // Set last, so result() gives the new configuration only after a successful save.
    result_ = c;
    return true;
}

// --- The host dialog ----------------------------------------------------------------------

bool editAlarmHost(HostInfo& host, const QString& caption, QWidget* parent) {
    // Shows a modal form for one host and writes to "host" only after OK. Fields the form does not
    // show, such as the input counts, keep the values they came with, and editHost depends on
    // that.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FrmAlarmHostAddorEdit"));
    dialog.setWindowTitle(caption);
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(host.hostName, &dialog);
    auto* address = new QLineEdit(host.host, &dialog);
    // The validator only limits typing. A beginning such as "10.0." is allowed as unfinished
    // input, so the address is checked in full when OK is pressed.
    address->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}")), address));
    auto* port = new QLineEdit(QString::number(host.port), &dialog);
    port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,5}")), port));
    auto* user = new QLineEdit(host.userName, &dialog);
    auto* password = new QLineEdit(host.password, &dialog);
    password->setEchoMode(QLineEdit::Password);
    auto* factory = new QComboBox(&dialog);
    factory->addItem(alarmText("sAlarmDlg_FactoryHik"));
    factory->setCurrentIndex(0);
    form->addRow(alarmText("sAlarmDlg_HostName"), name);
    form->addRow(alarmText("sAlarmDlg_HostIP"), address);
    form->addRow(alarmText("sAlarmDlg_HostPort"), port);
    form->addRow(alarmText("sAlarmDlg_User"), user);
    form->addRow(alarmText("sAlarmDlg_Password"), password);
    form->addRow(alarmText("sAlarmDlg_HostFactory"), factory);
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* ok = buttons->addButton(alarmText("sAlarmDlg_Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(alarmText("sAlarmDlg_Cancel"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // Capturing the local variables by reference works because exec() below does not return while
    // the form is open, and the connection ends with the dialog.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        if (name->text().isEmpty() || address->text().isEmpty() || port->text().isEmpty() ||
            user->text().isEmpty() || password->text().isEmpty()) {
            promptBox(PromptKind::Warning, QStringLiteral("Info"), alarmText("sAlarm_ParametersNone2"),
                      &dialog);
            return;
        }
        // The field's pattern lets "1.2.3.999" and "01.2.3.4" through: read as every address.
        if (!acceptsAddress(AddressField::AlarmHost, address->text())) {
            QString caption = alarmText("sAlarmDlg_HostIP");
            // The form label doubles as the field name in the message, so trailing colons, plain
            // or full-width, are cut off: "Address:" becomes "Address".
            while (caption.endsWith(u':') || caption.endsWith(u'：'))
                caption.chop(1);
            promptBox(PromptKind::Warning, QStringLiteral("Info"),
                      invalidAddressText(caption, address->text()), &dialog);
            address->setFocus();
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancelling or closing the form leaves "host" untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    host.hostName = name->text();
    host.host = address->text();
    bool portOk = false;
    const int p = port->text().toInt(&portOk);
    host.port = portOk ? p : 8000;
    // An empty field stays empty: there is no built-in login.
    host.userName = user->text();
    host.password = password->text();
    host.factory = QStringLiteral("HKNetSDK");
    return true;
}

// Runs the dialog modally and copies the result to "config" after OK; on cancel "config" stays as
// it was. The save callback has already run by then, because the dialog is accepted only after
// commit succeeded.
bool showAlarmConfigDialog(AlarmConfig& config, AlarmDialogContext context, QWidget* parent) {
    AlarmConfigDialog dialog(config, std::move(context), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    config = dialog.result();
    return true;
}

}  // namespace vx::alarms
