/*
 * Runs the account dialog as a small state machine: Browse shows a chosen account, Edit and Add
 * open its fields, and setMode() enables the widgets to match. Decisions come from the rules
 * object, and refuse() turns a refusal into a message and a reason to stop. A save has two halves:
 * saveAccount() takes a copy of the fields and checks it, then the password work runs off the
 * window's thread and finishSave() applies the result. List rows stand in the order of
 * users_.UserCollection, so a row number is also an account index.
 */
#include "backup/user_mgr_form.h"

#include "backup/backup_texts.h"
#include "foundation/users/user_mgr.h"
#include "foundation/ui/prompt.h"
#include "foundation/util/off_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::backup {
namespace {

// Indexed by the account type and by the row of cbType alike (0 administrator, 1 super user, 2
// normal user). The combo's index is saved as the type, so the order must not change.
const char* const kTypeNames[] = {"SUmTypeAdmin", "SUmTypeSuper", "SUmTypeNormal"};

}  // namespace

UserMgrForm::UserMgrForm(UserMgr& users, UserMgrOptions options, QWidget* parent)
    : CnTranslateForm(parent), users_(users), options_(options), rules_(users) {
    setObjectName(QStringLiteral("FrmUserMgr"));
    grpList = new QGroupBox(this);
    lvUsers = new QTreeWidget(grpList);
    lvUsers->setObjectName(QStringLiteral("lvUsers"));
    lvUsers->setRootIsDecorated(false);
    lvUsers->setColumnCount(4);
    lvUsers->header()->setSectionResizeMode(QHeaderView::Stretch);
    auto* gl = new QVBoxLayout(grpList);
    gl->addWidget(lvUsers);

    edAccount = new QLineEdit(this);
    edAccount->setObjectName(QStringLiteral("edAccount"));
    edFullName = new QLineEdit(this);
    edOldPassword = new QLineEdit(this);
    edOldPassword->setEchoMode(QLineEdit::Password);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword2 = new QLineEdit(this);
    edPassword2->setEchoMode(QLineEdit::Password);
    cbType = new QComboBox(this);
    // The entries start without text because updateHints() only renames existing rows;
    // setItemText() does nothing for a row that is not there.
    for (int i = 0; i < 3; ++i)
        cbType->addItem(QString());
    lblDescription = new QLabel(this);
    lblDescription->setWordWrap(true);
    lblGroup = new QLabel(this);
    auto* groups = new QHBoxLayout;
    for (size_t g = 0; g < chkGroups.size(); ++g) {
        chkGroups[g] = new QCheckBox(this);
        groups->addWidget(chkGroups[g]);
    }
    auto* form = new QFormLayout;
    // The order must match the text keys in updateHints(), since labels_[i] gets its widget here
    // and its text there.
    QWidget* fields[] = {edAccount, edFullName, edOldPassword, edPassword, edPassword2, cbType};
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(this);
        form->addRow(labels_[i], fields[i]);
    }
    form->addRow(lblGroup, groups);
    form->addRow(QString(), lblDescription);
    const bool groupsShown = options_.groupRowShown;
    lblGroup->setVisible(groupsShown);
    for (QCheckBox* c : chkGroups)
        c->setVisible(groupsShown);

    btnAdd = new QPushButton(this);
    btnEdit = new QPushButton(this);
    btnSave = new QPushButton(this);
    btnDelete = new QPushButton(this);
    btnCancel = new QPushButton(this);
    btnClose = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnEdit, btnSave, btnDelete, btnCancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch(1);
    auto* mid = new QHBoxLayout;
    mid->addWidget(grpList, 1);
    mid->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(mid);
    layout->addLayout(buttons);
    resize(760, 400);

    // The item is null when the tree has no current row. Changes made by the code itself do not
    // arrive here, as rebuildList() and showAccount() block the tree's signals.
    connect(lvUsers, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && mode_ == Mode::Browse)
            selectRow(lvUsers->indexOfTopLevelItem(item));
    });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { updateDescription(); });
    connect(btnAdd, &QPushButton::clicked, this, &UserMgrForm::addAccount);
    connect(btnEdit, &QPushButton::clicked, this, &UserMgrForm::editAccount);
    connect(btnSave, &QPushButton::clicked, this, &UserMgrForm::saveAccount);
    connect(btnDelete, &QPushButton::clicked, this, &UserMgrForm::deleteAccount);
    connect(btnCancel, &QPushButton::clicked, this, &UserMgrForm::cancelEdit);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The tree is still empty at this point, so updateHints() skips its own rebuild and the rows
    // are filled once, by the next call. showAccount(0) needs those rows to mark the first one.
    updateHints();
    rebuildList();
    showAccount(0);
    setMode(Mode::Browse);
    formCreated();
}

void UserMgrForm::updateHints() {
    setWindowTitle(text("SUmCaption"));
    grpList->setTitle(text("SUmList"));
    lvUsers->setHeaderLabels({text("SUmColAccount"), text("SUmColFullName"), text("SUmColType"),
                              text("SUmColGroup")});
    const char* names[] = {"SUmAccount", "SUmFullName", "SUmOldPassword",
                           "SUmPassword", "SUmPassword2", "SUmType"};
    for (size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setText(text(names[i]));
    for (int i = 0; i < 3; ++i)
        cbType->setItemText(i, text(kTypeNames[i]));
    // Seen while the index is -1, as after addAccount(), until a type is chosen.
    cbType->setPlaceholderText(text("SUmDescNone"));
    lblGroup->setText(text("SUmGroup"));
    // The boxes count from 0 but are labelled from 1: chkGroups[0] is group 1 and stands for bit 0
    // of the mask.
    for (size_t g = 0; g < chkGroups.size(); ++g)
        chkGroups[g]->setText(text("SUmGroupFmt").replace(QStringLiteral("%d"), QString::number(g + 1)));
    btnAdd->setText(text("SUmAdd"));
    btnEdit->setText(text("SUmEdit"));
    btnSave->setText(text("SUmSave"));
    btnDelete->setText(text("SUmDelete"));
    btnCancel->setText(text("SUmCancelEdit"));
    btnClose->setText(text("SUmClose"));
    updateDescription();
    // The rows hold translated type names, so new texts need new rows. The rebuild drops the
    // current row, while the fields keep what they show.
    if (lvUsers->topLevelItemCount() > 0)
        rebuildList();
}

// Runs on a change of the type and from updateHints(), since a new language changes the text
// without changing the index. Index -1 falls to the default.
void UserMgrForm::updateDescription() {
    switch (cbType->currentIndex()) {
    case 0:
        lblDescription->setText(text("SUmDescAdmin"));
        break;
    case 1:
        lblDescription->setText(text("SUmDescSuper"));
        break;
    case 2:
        lblDescription->setText(text(options_.minUserPermit ? "SUmDescNormalMin" : "SUmDescNormal"));
        break;
    default:
        lblDescription->setText(text("SUmDescNone"));
    }
}

// Signals stay blocked so that losing the current row is not taken for a choice by the operator.
// The tree owns its items: clear() deletes the old ones, and the parent argument hands over the
// new ones.
void UserMgrForm::rebuildList() {
    lvUsers->blockSignals(true);
    lvUsers->clear();
    for (int i = 0; i < users_.UserCollection.count(); ++i) {
        const UserItem& u = users_.UserCollection.at(i);
        // Keeps the index inside kTypeNames: a stored type of 5 is listed as 2, a normal user.
        // showAccount() clamps the same way, so list and combo agree.
        const int type = qBound(0, u.UserType, 2);
        new QTreeWidgetItem(lvUsers, {u.UserName, u.FullName, text(kTypeNames[type]),
                                      QString::number(u.group())});
    }
    lvUsers->blockSignals(false);
}

// Empties the password fields first, so nothing typed for one account is carried to the next. An
// index outside the collection blanks the editor and ticks every group; the type is then
// administrator if there are no accounts, otherwise none.
void UserMgrForm::showAccount(int index) {
    edOldPassword->clear();
    edPassword->clear();
    edPassword2->clear();
    if (index < 0 || index >= users_.UserCollection.count()) {
        edAccount->clear();
        edFullName->clear();
        cbType->setCurrentIndex(users_.UserCollection.count() == 0 ? 0 : -1);
        setGroupMask(15);
        return;
    }
    const UserItem& u = users_.UserCollection.at(index);
    edAccount->setText(u.UserName);
    edFullName->setText(u.FullName);
    cbType->setCurrentIndex(qBound(0, u.UserType, 2));
    setGroupMask(u.group());
    // Without the block, setCurrentItem() would come back through currentItemChanged and
    // selectRow() into this method.
    lvUsers->blockSignals(true);
    lvUsers->setCurrentItem(lvUsers->topLevelItem(index));
    lvUsers->blockSignals(false);
}

void UserMgrForm::selectRow(int row) {
    if (mode_ != Mode::Browse)
        return;  // the row is locked while it is edited
    showAccount(row);
}

// Builds the mask from the ticked boxes: groups 1 and 3 give 1 + 4 = 5. With the row hidden the
// boxes are not read and the result is 15, all four groups.
int UserMgrForm::groupMask() const {
    if (!options_.groupRowShown)
        return 15;
    int mask = 0;
    for (size_t g = 0; g < chkGroups.size(); ++g)
        if (chkGroups[g]->isChecked())
            mask |= 1 << g;
    return mask;
}

// The reverse of groupMask(): 5 ticks groups 1 and 3. Bits above the fourth are ignored.
void UserMgrForm::setGroupMask(int mask) {
    for (size_t g = 0; g < chkGroups.size(); ++g)
        chkGroups[g]->setChecked(mask & (1 << g));
}

// For Edit, edAccount must already hold the account's name, because the name decides whether the
// old password can be typed. Save and Cancel follow the mode alone here, so a running save has to
// be ended with setSaving(false) first.
void UserMgrForm::setMode(Mode mode) {
    mode_ = mode;
    const bool editing = mode != Mode::Browse;
    btnAdd->setEnabled(!editing);
    btnEdit->setEnabled(!editing);
    btnDelete->setEnabled(!editing);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    lvUsers->setEnabled(!editing);
    edAccount->setEnabled(mode == Mode::Add);
    edFullName->setEnabled(editing);
    edPassword->setEnabled(editing);
    edPassword2->setEnabled(editing);
    // The old password matters only for a change of one's own account; for another's account and
    // for a new one the field stays closed.
    edOldPassword->setEnabled(mode == Mode::Edit && isOwnAccount(edAccount->text()));
    cbType->setEnabled(editing);
    for (QCheckBox* c : chkGroups)
        c->setEnabled(editing);
}

bool UserMgrForm::isOwnAccount(const QString& name) const {
    return rules_.isOwnAccount(name);
}

// Returns true for every value but None, so callers can write "if (refuse(...)) return". A new
// AccountRefusal needs a row in kTexts, or the action would stop without a message. Differing and
// empty passwords share one text.
bool UserMgrForm::refuse(AccountRefusal refusal) {
    static const std::pair<AccountRefusal, const char*> kTexts[] = {
        {AccountRefusal::OnlyAdminAdd, "SUmOnlyAdminAdd"},
        {AccountRefusal::NoRight, "SUmNoRight"},
        {AccountRefusal::AccountEmpty, "SUmAccountEmpty"},
        {AccountRefusal::PasswordsDiffer, "SUmPasswordWrong"},
        {AccountRefusal::ChooseType, "SUmChooseType"},
        {AccountRefusal::Exists, "SUmExists"},
        {AccountRefusal::NoRaise, "SUmNoRaise"},
        {AccountRefusal::OldPasswordWrong, "SUmOldWrong"},
        {AccountRefusal::LastAdmin, "SUmLastAdmin"},
        {AccountRefusal::EmptyPassword, "SUmPasswordWrong"},
        {AccountRefusal::AdminNoDelete, "SUmAdminNoDelete"},
        {AccountRefusal::OnlyAdminDelete, "SUmOnlyAdminDelete"},
        {AccountRefusal::SaveFailed, "SUmSaveFailed"},
    };
    if (refusal == AccountRefusal::None)
        return false;
    for (const auto& [r, key] : kTexts)
        if (r == refusal)
            showError(text(key), this);
    return true;
}

void UserMgrForm::addAccount() {
    if (refuse(rules_.mayAdd()))
        return;
    edAccount->clear();
    edFullName->clear();
    edOldPassword->clear();
    edPassword->clear();
    edPassword2->clear();
    // No type is preselected, so that the operator has to choose one.
    cbType->setCurrentIndex(-1);
    setGroupMask(15);
    setMode(Mode::Add);
}

// The account is known by the name in edAccount, not by the tree's row. The fields already show
// its values and are simply opened.
void UserMgrForm::editAccount() {
    if (refuse(rules_.mayEdit(edAccount->text())))
        return;
    setMode(Mode::Edit);
}

// After Edit the locked name finds the account again and its stored values replace the typed ones.
// After Add the typed name usually matches nothing, and the first account is shown.
void UserMgrForm::cancelEdit() {
    const int index = rules_.exactIndex(edAccount->text());
    setMode(Mode::Browse);
    showAccount(index >= 0 ? index : 0);
}

void UserMgrForm::clearRefusedFields(AccountRefusal refused) {
    if (refused == AccountRefusal::PasswordsDiffer) {
        edPassword->clear();
        edPassword2->clear();
    } else if (refused == AccountRefusal::OldPasswordWrong) {
        edOldPassword->clear();
    }
}

// Going back to false reopens Save and Cancel only if the dialog is still in Edit or Add, which is
// what a refused save needs.
void UserMgrForm::setSaving(bool saving) {
    saving_ = saving;
    btnSave->setEnabled(!saving && mode_ != Mode::Browse);
    btnCancel->setEnabled(!saving && mode_ != Mode::Browse);
    if (saving)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void UserMgrForm::saveAccount() {
    // The disabled button does not stop a direct call of this public method; the flag does.
    if (saving_)
        return;
    AccountEdit e;
    e.adding = mode_ == Mode::Add;
    e.name = edAccount->text();
    e.fullName = edFullName->text();
    e.oldPassword = edOldPassword->text();
    e.password = edPassword->text();
    e.password2 = edPassword2->text();
    e.type = cbType->currentIndex();
    e.groupMask = groupMask();
    // Null means that the old password is not judged yet, since that is part of the slow work. The
    // quick refusals come first, so no hash is computed for an edit that fails them.
    const AccountRefusal refused = rules_.check(e, nullptr);
    if (refuse(refused)) {
        clearRefusedFields(refused);
        emit saveFinished(false);
        return;
    }
    if (e.password.isEmpty() && !askYesNo(text("SUmEmptyPasswordQuery"), false, this)) {
        emit saveFinished(false);
        return;
    }
    setSaving(true);
    // The edit is captured by value: the fields stay open during the work, and what is typed
    // meanwhile must not mix with the password already being hashed.
    runOffWindow<UserAccountRules::Passwords>(
        this, rules_.passwordWork(e),
        [this, e](UserAccountRules::Passwords passwords) { finishSave(e, passwords); });
}

void UserMgrForm::finishSave(const AccountEdit& e, const UserAccountRules::Passwords& passwords) {
    setSaving(false);
    // Here the old password's result counts for the first time, so an edit that passed
    // saveAccount() can still be refused.
    const AccountRefusal refused = rules_.save(e, passwords);
    if (refuse(refused)) {
        clearRefusedFields(refused);
        emit saveFinished(false);  // still editing; the accounts are as they were
        return;
    }
    // The rows must be new before showAccount(0) marks one by its index. The signal comes last,
    // when list, mode and fields agree.
    rebuildList();
    setMode(Mode::Browse);
    showAccount(0);
    emit saveFinished(true);
}

void UserMgrForm::deleteAccount() {
    const QString name = edAccount->text();
    // Asked before the question, so that nobody confirms a deletion that the rules refuse anyway.
    if (refuse(rules_.mayDelete(name)))
        return;
    if (!askYesNo(text("SUmDeleteQuery").replace(QStringLiteral("%s"), name), false, this))
        return;
    // A refusal is shown but does not end the method: the list is read again either way, and the
    // first account is shown.
    refuse(rules_.remove(name));
    rebuildList();
    showAccount(0);
}

}  // namespace vx::backup
