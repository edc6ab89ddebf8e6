#pragma once
// The box settings dialogs of the extender window: general configuration, network parameters
// with the address entry, the users of a box, the business link of a TX box to an RX box and
// the entry of an RX login account. Dialogs that talk to a box log in with the account of the
// settings in a job (BoxJobs) and show their busy state meanwhile; every refusal of the box
// is shown, nothing is reported done that the box did not do.

#include "extender/box_accounts.h"
#include "extender/box_jobs.h"
#include "extender/box_records.h"
#include "foundation/ui/cn_translate_form.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vx::extender {

// "通用配置": reads the box's general configuration when shown, applies the alias.
class GeneralConfigDialog : public CnTranslateForm {
    Q_OBJECT
public:
    // `deviceType`: the box's kind as the window lists it (kTxBox or kRxBox), which names it
    // while the box itself was not read.
    GeneralConfigDialog(BoxJobs& jobs, QString address, QString deviceId, int deviceType,
                        QWidget* parent = nullptr);
    // Reads the box (on show; tests call it).
    void readBox();
    // "应用": checks the fields, sends them and closes with OK when the box took them.
    void apply();
    bool wasRead() const { return read_.has_value(); }
    QString alias() const;

    QRadioButton* txButton = nullptr;
    QRadioButton* rxButton = nullptr;
    QLineEdit* aliasEdit = nullptr;
    QLineEdit* idEdit = nullptr;
    QLineEdit* cmdPortEdit = nullptr;
    QLineEdit* lifeEdit = nullptr;
    QLineEdit* udpPortEdit = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    BoxJobs& jobs_;
    QString address_;
    int deviceType_ = 0;
    // Takes the values read from the box into the fields.
    void showRead(const GeneralConfig& config);
    std::optional<GeneralConfig> read_;
    QString readFailure_;  // why the box was not read, when a read failed
    bool readStarted_ = false;
};

// "IP地址": address, netmask and gateway.
class IpEditDialog : public CnTranslateForm {
    Q_OBJECT
public:
    IpEditDialog(const NetParam& values, QWidget* parent = nullptr);
    // "确定(&O)": checks the address and the netmask; closes with OK when both pass.
    void confirm();
    NetParam values() const;

    QLineEdit* ipEdit = nullptr;
    QLineEdit* maskEdit = nullptr;
    QLineEdit* gatewayEdit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "网络参数": one row with the box's first interface; editing sends the new values.
class NetParamDialog : public CnTranslateForm {
    Q_OBJECT
public:
    // `deviceType`: the box's kind (kTxBox or kRxBox), named when its log-in fails.
    NetParamDialog(BoxJobs& jobs, const NetParam& current, int deviceType,
                   QWidget* parent = nullptr);
    // Edits the row; `edit` stands for the address dialog (tests answer it).
    void editRow();
    void setEditor(std::function<std::optional<NetParam>(const NetParam&)> editor) {
        editor_ = std::move(editor);
    }
    // Sends new values for the row (after the checks of editRow).
    void send(const NetParam& values);
    const NetParam& current() const { return current_; }
    // The box took other values elsewhere (another console, seen by discovery): the row and
    // Edit follow it there.
    void followBox(const NetParam& now);

    QTreeWidget* list = nullptr;
    // Held while a request to the box runs, at whatever address the box has now.
    QPushButton* editButton = nullptr;

Q_SIGNALS:
    // The box took new values: it is reached at `now.ip` from here on.
    void boxMoved(const vx::extender::NetParam& now);

private:
    void showRow();
    BoxJobs& jobs_;
    NetParam current_;
    int deviceType_;
    std::function<std::optional<NetParam>(const NetParam&)> editor_;
};

// "用户管理": the users of a box.
class BoxUserDialog : public CnTranslateForm {
    Q_OBJECT
public:
    BoxUserDialog(BoxJobs& jobs, QString address, BoxUserStore& store, QWidget* parent = nullptr);
    void readBox();
    void selectRow(int row);
    void enterEditMode();
    void save();
    bool editMode() const { return editMode_; }

    QTreeWidget* list = nullptr;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* repeatEdit = nullptr;
    QLineEdit* oldPasswordEdit = nullptr;
    QComboBox* groupBox = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* saveButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildList();
    void setEditMode(bool on);
    BoxJobs& jobs_;
    QString address_;
    BoxUserStore& store_;
    int selected_ = -1;  // index into the store
    bool editMode_ = false;
    bool readStarted_ = false;
};

// "配置业务信息": links a TX box to an RX box with an RX account.
class BusinessLinkDialog : public QDialog {
    Q_OBJECT
public:
    BusinessLinkDialog(BoxJobs& jobs, const BoxRecord& rx, QString txAddress, const QString& user,
                       const QString& password, QWidget* parent = nullptr);
    void readRx();
    // "应用": checks the account and sends the link to the TX box; closes with OK only when
    // the box took it.
    void apply();

    QLineEdit* serialEdit = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QPushButton* applyButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    BoxJobs& jobs_;
    BoxRecord rx_;
    QString txAddress_;
    bool readStarted_ = false;
};

// "登录帐户": an RX login account.
class AccountDialog : public CnTranslateForm {
    Q_OBJECT
public:
    AccountDialog(const QString& user, const QString& password, QWidget* parent = nullptr);
    void confirm();

    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
};

// The "应用"/"确定" key filter of the account fields: backspace, 0-9, A-Z, a-z and "_".
bool isAccountKey(const QString& text);

// After a box login: an error answer to the prelogin is shown as "登录失败：%s" with the box's
// message (and logged); other failures are left to the caller.
void reportPreLoginError(const LoginOutcome& login, QWidget* parent);

}  // namespace vx::extender
