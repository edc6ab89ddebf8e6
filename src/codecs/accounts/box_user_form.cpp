/*
 * Manages the accounts stored on a network box through a local copy, accounts_, which changes only
 * after the box reports success. Reading, adding, changing and deleting go through request(): its
 * job runs on the worker with a client of its own, and its completion runs on the window's thread,
 * where it updates the copy, the list and the mode. The count busy_ and the mode together decide
 * which buttons are enabled. The first read starts once the dialog has been shown, and the later
 * checks for duplicates and old passwords rely on what it fetched.
 */
#include "codecs/accounts/box_user_form.h"

#include "codecs/decoder_helper.h"
#include "codecs/job_thread.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>

namespace vx::codecs {
namespace {

// A row holds the key, the Chinese and the English text. The keys are repeated as literals in the
// code below, and "%s" in the delete question is replaced by the account name, so both must
// survive a change of wording.
constexpr BoxAccountText kBoxAccountTexts[] = {
    {"SBoxUmCaption", u"用户管理", "User accounts"},
    {"SBoxUmUser", u"用户:", "User:"},
    {"SBoxUmOld", u"旧密码:", "Old password:"},
    {"SBoxUmPassword", u"密码:", "Password:"},
    {"SBoxUmPassword2", u"重复密码:", "Repeat password:"},
    {"SBoxUmColNo", u"序号", "No."},
    {"SBoxUmColUser", u"用户", "User"},
    {"SBoxUmAdd", u"增加(&A)", "&Add"},
    {"SBoxUmEdit", u"编辑(&E)", "&Edit"},
    {"SBoxUmSave", u"保存(&S)", "&Save"},
    {"SBoxUmDelete", u"删除(&D)", "&Delete"},
    {"SBoxUmClose", u"关闭(&C)", "&Close"},
    {"SBoxUmListFailed", u"获取用户列表失败!", "Reading the accounts failed!"},
    {"SBoxUmEmpty", u"帐号不能为空！", "The account must not be empty."},
    {"SBoxUmPasswordWrong", u"密码错误，请重新输入！", "The passwords are wrong; type them again."},
    {"SBoxUmExists", u"帐号已经存在，帐号名不能重复！", "The account exists already; names must differ."},
    {"SBoxUmAddFailed", u"新增提交失败!", "Adding the account failed!"},
    {"SBoxUmNoRight", u"你没有权限修改这个用户的信息！", "You may not change this account."},
    {"SBoxUmChangeFailed", u"修改提交失败!", "Changing the password failed!"},
    {"SBoxUmDeleteQuery", u"确定要删除用户 %s 吗？", "Delete the account %s?"},
    {"SBoxUmDeleteFailed", u"删除用户失败!", "Deleting the account failed!"},
    {"SBoxUmBusy", u"正在与设备通讯...", "Talking to the device..."},
};

QString accountText(const char* name) {
    static std::once_flag registered;
    return tableText(kBoxAccountTexts, registered, name);
}

}  // namespace

// The view stays valid for the whole run, since the table is a constant with static lifetime.
std::span<const BoxAccountText> boxAccountTexts() {
    return kBoxAccountTexts;
}

BoxUserForm::BoxUserForm(BoxAccountOptions options, QWidget* parent)
    : CnTranslateForm(parent), options_(std::move(options)), jobs_(std::make_unique<JobThread>()) {
    setObjectName(QStringLiteral("IPEncDecUserMgr"));
    lvUsers = new QTreeWidget(this);
    lvUsers->setRootIsDecorated(false);
    lvUsers->setColumnCount(2);
    lvUsers->header()->setStretchLastSection(true);
    // Names and new passwords are limited to letters, digits and underscore, 16 at most. The old
    // password gets only the length limit, so that one with other characters can still be typed.
    // The pattern also accepts an empty field, which saveAccount() refuses.
    const auto* names = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9_]{0,16}")), this);
    edUser = new QLineEdit(this);
    edUser->setValidator(names);
    edUser->setMaxLength(16);
    edOldPassword = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setValidator(names);
    edPassword2 = new QLineEdit(this);
    for (QLineEdit* e : {edOldPassword, edPassword, edPassword2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(16);
    }
    auto* form = new QFormLayout;
    // Same order as the text keys in updateHints(); labels_ links the two by index.
    QWidget* fields[] = {edUser, edOldPassword, edPassword, edPassword2};
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(this);
        form->addRow(labels_[i], fields[i]);
    }
    lblBusy = new QLabel(this);
    lblBusy->hide();
    btnAdd = new QPushButton(this);
    btnEdit = new QPushButton(this);
    btnSave = new QPushButton(this);
    btnDelete = new QPushButton(this);
    btnClose = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnEdit, btnSave, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* mid = new QHBoxLayout;
    mid->addWidget(lvUsers, 1);
    mid->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(mid);
    layout->addWidget(lblBusy);
    layout->addLayout(buttons);
    resize(560, 320);
    // The item is null when no row is current. selectRow() checks the mode and the range itself.
    connect(lvUsers, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            selectRow(lvUsers->indexOfTopLevelItem(item));
    });
    connect(btnAdd, &QPushButton::clicked, this, &BoxUserForm::addAccount);
    connect(btnEdit, &QPushButton::clicked, this, &BoxUserForm::editAccount);
    connect(btnSave, &QPushButton::clicked, this, &BoxUserForm::saveAccount);
    connect(btnDelete, &QPushButton::clicked, this, &BoxUserForm::deleteAccount);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    QString caption = accountText("SBoxUmCaption");
    const QString suffix = QStringLiteral("[%1]").arg(options_.boxIP);
    // For a box "box1" the title becomes "User accounts - [box1]". The test avoids a second suffix
    // when the text already ends with it.
    if (!caption.endsWith(suffix))
        caption += QStringLiteral(" - ") + suffix;
    setWindowTitle(caption);
    keepOwnTitle(this);  // with the box's address
    updateHints();
    setMode(Mode::Browse);
    formCreated();
}

// Defined here because JobThread is only declared in the header, and the unique_ptr needs the
// complete type to delete it.
BoxUserForm::~BoxUserForm() = default;

// Leaves the window title alone, as the constructor composes it with the box's address.
void BoxUserForm::updateHints() {
    lvUsers->setHeaderLabels({accountText("SBoxUmColNo"), accountText("SBoxUmColUser")});
    const char* names[] = {"SBoxUmUser", "SBoxUmOld", "SBoxUmPassword", "SBoxUmPassword2"};
    for (size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setText(accountText(names[i]));
    btnAdd->setText(accountText("SBoxUmAdd"));
    btnEdit->setText(accountText("SBoxUmEdit"));
    btnSave->setText(accountText("SBoxUmSave"));
    btnDelete->setText(accountText("SBoxUmDelete"));
    btnClose->setText(accountText("SBoxUmClose"));
    lblBusy->setText(accountText("SBoxUmBusy"));
}

// A dialog can be shown repeatedly, but the accounts are read automatically only the first time.
// The zero timer puts the read off until the event loop runs again, so that showing the dialog is
// finished first, and it is dropped if the form is destroyed before.
void BoxUserForm::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        QTimer::singleShot(0, this, &BoxUserForm::refresh);
    }
}

bool BoxUserForm::busy() const {
    return busy_ > 0;
}

QStringList BoxUserForm::userNames() const {
    QStringList out;
    for (const Account& a : accounts_)
        out << a.user;
    return out;
}

// Counts instead of setting a flag because requests can overlap, as when refresh() is called
// during another one: the count goes 1, 2, 1, 0 and the dialog stays busy until the last has
// ended. Each call with true needs exactly one with false.
void BoxUserForm::setBusy(bool on) {
    busy_ += on ? 1 : -1;
    const bool b = busy_ > 0;
    lblBusy->setVisible(b);
    // Save belongs to Edit and Add, the other three to Browse, and none is enabled during a
    // request. setMode() applies the same rule; the two must stay in step. Close is not touched.
    for (QPushButton* button : {btnAdd, btnEdit, btnSave, btnDelete})
        button->setEnabled(!b && (button == btnSave ? mode_ != Mode::Browse : mode_ == Mode::Browse));
}

// The job must not touch the form or its widgets, because it runs on the worker; callers capture
// copies of what it needs. The completion may use both.
void BoxUserForm::request(std::function<int(DecoderHelper&)> job, std::function<void(int)> done) {
    setBusy(true);
    // Copied here so that the worker does not read the form's members.
    const BoxAccountOptions o = options_;
    const std::atomic<bool>* stop = jobs_->stopFlag();
    jobs_->run(
        [o, stop, job = std::move(job)] {
            // A new client for each request, so nothing is left over from the one before.
            DecoderHelper d;
            d.baseUrl = codecBaseUrl(o.boxIP, o.port);
            d.useHttp = true;
            d.setStopFlag(stop);
            d.setTimeouts(o.connectTimeoutMs, o.readTimeoutMs);
            return job(d);
        },
        [this, done = std::move(done)](int result) {
            // Must come before done(): a completion that calls setMode(Browse) would otherwise
            // find busy() true and leave Add, Edit and Delete disabled. requestDone comes last, so
            // its receivers see the updated accounts.
            setBusy(false);
            done(result);
            Q_EMIT requestDone();
        });
}

void BoxUserForm::refresh() {
    // Shared by job and completion: the worker fills the list, and the window's thread reads it
    // only after the job has ended, so no lock is needed.
    auto list = std::make_shared<QList<UserAccount>>();
    const QString su = options_.superUser, sp = options_.superPass;
    request([list, su, sp](DecoderHelper& d) { return d.getUserList(su, sp, *list); },
            [this, list](int result) {
                // Only a negative result is a failure here, whereas the other requests count
                // anything but 0 as one. The accounts read earlier stay listed after a failure.
                if (result < 0) {
                    showInformation(accountText("SBoxUmListFailed"), this);
                    return;
                }
                accounts_.clear();
                for (const UserAccount& u : *list)
                    accounts_.append({u.userName, u.userPass});
                rebuildList();
                // rebuildList() blocks the tree's signals, so no row change fills the name and it
                // is set here.
                edUser->setText(accounts_.isEmpty() ? QString() : accounts_.first().user);
            });
}

// Rows follow the order of accounts_, which lets selectRow() use the row as an index; the number
// shown is one higher. Afterwards no row is current, and edUser alone tells which account is
// meant.
void BoxUserForm::rebuildList() {
    lvUsers->blockSignals(true);
    lvUsers->clear();
    for (int i = 0; i < accounts_.size(); ++i)
        new QTreeWidgetItem(lvUsers, {QString::number(i + 1), accounts_[i].user});
    lvUsers->blockSignals(false);
}

// Letter case is ignored, so "Guest" and "guest" count as one account. Returns -1 for an unknown
// name.
int BoxUserForm::indexOf(const QString& user) const {
    for (int i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].user.compare(user, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void BoxUserForm::selectRow(int row) {
    if (mode_ != Mode::Browse || row < 0 || row >= accounts_.size())
        return;
    edUser->setText(accounts_[row].user);
}

// The name can be typed only for a new account and the old password only for an existing one. The
// buttons also look at busy(), so a change of mode during a request does not reopen them.
void BoxUserForm::setMode(Mode mode) {
    mode_ = mode;
    const bool editing = mode != Mode::Browse;
    edUser->setEnabled(mode == Mode::Add);
    edPassword->setEnabled(editing);
    edPassword2->setEnabled(editing);
    edOldPassword->setEnabled(mode == Mode::Edit);
    lvUsers->setEnabled(!editing);
    btnAdd->setEnabled(!editing && !busy());
    btnEdit->setEnabled(!editing && !busy());
    btnDelete->setEnabled(!editing && !busy());
    btnSave->setEnabled(editing && !busy());
}

void BoxUserForm::addAccount() {
    for (QLineEdit* e : {edUser, edOldPassword, edPassword, edPassword2})
        e->clear();
    setMode(Mode::Add);
}

// Works on the name in edUser and does nothing if it is blank. The password fields are emptied so
// that nothing left from an earlier attempt is sent.
void BoxUserForm::editAccount() {
    if (edUser->text().trimmed().isEmpty())
        return;
    for (QLineEdit* e : {edOldPassword, edPassword, edPassword2})
        e->clear();
    setMode(Mode::Edit);
}

void BoxUserForm::saveAccount() {
    if (busy())
        return;
    const QString user = edUser->text().trimmed();
    if (user.isEmpty()) {
        showError(accountText("SBoxUmEmpty"), this);
        return;
    }
    const QString pass = edPassword->text();
    // Unlike in the console's own account dialog, an empty password cannot be confirmed here; it
    // gets the same message as two that differ.
    if (pass.isEmpty() || pass != edPassword2->text()) {
        showError(accountText("SBoxUmPasswordWrong"), this);
        edPassword->clear();
        edPassword2->clear();
        return;
    }
    const QString su = options_.superUser, sp = options_.superPass;
    if (mode_ == Mode::Add) {
        // Answered from the local list, without asking the box.
        if (indexOf(user) >= 0) {
            showError(accountText("SBoxUmExists"), this);
            return;
        }
        request([su, sp, user, pass](DecoderHelper& d) { return d.addUser(su, sp, user, pass); },
                [this, user, pass](int result) {
                    // On failure the mode stays Add and the fields keep their content, so the
                    // operator can try again. The change of a password below behaves the same way.
                    if (result != 0) {
                        showInformation(accountText("SBoxUmAddFailed"), this);
                        return;
                    }
                    // The password is kept with the name, since a later change compares the old
                    // password with it.
                    accounts_.append({user, pass});
                    rebuildList();
                    setMode(Mode::Browse);
                });
        return;
    }
    const int index = indexOf(user);
    const QString old = edOldPassword->text();
    // The old password is compared, in exact letter case, with the copy in accounts_ before
    // anything is sent. A name that is not in the list gets the same message.
    if (index < 0 || accounts_[index].pass != old) {
        showError(accountText("SBoxUmNoRight"), this);
        return;
    }
    request([su, sp, user, old, pass](DecoderHelper& d) {
        return d.changePassword(su, sp, user, old, pass);
    },
            [this, user, pass](int result) {
                if (result != 0) {
                    showInformation(accountText("SBoxUmChangeFailed"), this);
                    return;
                }
                // Looked up again by name, because the list may have been read anew while the
                // request ran and an index from before could point to another account.
                const int i = indexOf(user);
                if (i >= 0)
                    accounts_[i].pass = pass;
                rebuildList();
                setMode(Mode::Browse);
            });
}

void BoxUserForm::deleteAccount() {
    const QString user = edUser->text().trimmed();
    if (user.isEmpty() || busy())
        return;
    if (!askYesNo(accountText("SBoxUmDeleteQuery").replace(QStringLiteral("%s"), user), false, this))
        return;
    const QString su = options_.superUser, sp = options_.superPass;
    request([su, sp, user](DecoderHelper& d) { return d.deleteUser(su, sp, user); },
            [this, user](int result) {
                if (result != 0) {
                    showInformation(accountText("SBoxUmDeleteFailed"), this);
                    return;
                }
                // Found by name after the answer, for the same reason as in saveAccount(). If the
                // account is already gone from the list, nothing is removed.
                const int i = indexOf(user);
                if (i >= 0)
                    accounts_.removeAt(i);
                rebuildList();
                // Without this the field would still name the deleted account, and Edit or Delete
                // would act on it.
                edUser->setText(accounts_.isEmpty() ? QString() : accounts_.first().user);
            });
}

}  // namespace vx::codecs
