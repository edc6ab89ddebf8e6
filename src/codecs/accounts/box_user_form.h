#pragma once
// The account dialog of a network encoder or decoder box: the box's own accounts, read,
// added, changed and deleted through the codec client with the console's box super
// account. Requests run off the window's thread; the dialog shows that it waits, and the
// list changes only after the box accepted a change. Passwords are never shown.

#include "foundation/lang/text_table.h"
#include "foundation/ui/cn_translate_form.h"

#include <QList>
#include <array>
#include <functional>
#include <memory>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;


namespace vx::codecs {

class DecoderHelper;
class JobThread;

using BoxAccountText = TranslatedText;
// The dialog's texts, for the language files.
std::span<const BoxAccountText> boxAccountTexts();

struct BoxAccountOptions {
    QString boxIP;
    int port = 8088;
    QString superUser;  // the console's box account
    QString superPass;
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 5000;
};

class BoxUserForm : public CnTranslateForm {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, Add };

    explicit BoxUserForm(BoxAccountOptions options, QWidget* parent = nullptr);
    ~BoxUserForm() override;

    // Reads the box's accounts (the dialog does it when shown).
    void refresh();
    void addAccount();
    void editAccount();
    void saveAccount();
    void deleteAccount();
    void selectRow(int row);
    Mode mode() const { return mode_; }
    bool busy() const;
    QStringList userNames() const;

    QTreeWidget* lvUsers = nullptr;
    QLineEdit* edUser = nullptr;
    QLineEdit* edOldPassword = nullptr;
    QLineEdit* edPassword = nullptr;
    QLineEdit* edPassword2 = nullptr;
    QLabel* lblBusy = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

Q_SIGNALS:
    // A request to the box ended (its outcome is shown).
    void requestDone();

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TIPEncDecUserMgr"); }
    void showEvent(QShowEvent* event) override;

private:
    struct Account {
        QString user;
        QString pass;
    };
    void setMode(Mode mode);
    void rebuildList();
    void setBusy(bool busy);
    int indexOf(const QString& user) const;
    // Runs `request` on the worker; `done` gets its result on this thread.
    void request(std::function<int(DecoderHelper&)> request, std::function<void(int)> done);

    BoxAccountOptions options_;
    std::unique_ptr<JobThread> jobs_;
    QList<Account> accounts_;
    Mode mode_ = Mode::Browse;
    bool shownOnce_ = false;
    int busy_ = 0;
    std::array<QLabel*, 4> labels_{};
};

}  // namespace vx::codecs
