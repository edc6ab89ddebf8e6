#pragma once
// "IP设置": the additional addresses of a codec (at most 15 besides its main address), listed,
// added, edited and deleted on the codec; and "IP地址", the entry dialog of one address and
// mask. The exchanges run on the dialog's worker.

#include "codecs/boxes/box_worker.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vx::codecs {

inline constexpr int kMaxExtraAddresses = 15;

// Why a new additional address is refused ("" when it passes): empty, the main address, or
// the address of another row (`rows`, skipping `skipRow`).
QString extraAddressRefusal(const QString& ip, const QString& mainIp, const QStringList& rows,
                            int skipRow = -1);

class IpAddEditDlg : public QDialog {
    Q_OBJECT
public:
    IpAddEditDlg(const QString& ip, const QString& mask, QWidget* parent = nullptr);
    QLineEdit* mskedt_ip = nullptr;
    QLineEdit* mskedt_submask = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    void onOk();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class ExtraAddressDlg : public QDialog {
    Q_OBJECT
public:
    ExtraAddressDlg(const BoxTarget& target, BoxEnv env, const BoxDialogHooks& hooks,
                    QWidget* parent = nullptr);

    // After a change the card did not answer (it may still have made it), the list is read
    // again every rereadIntervalMs until the card answers, at most kRereadTries times.
    static constexpr int kRereadTries = 10;
    int rereadIntervalMs = 2000;

    BoxWorker& worker() { return *worker_; }
    void load();
    void add();
    void edit();
    void remove();

    QTreeWidget* lstIPList = nullptr;
    QPushButton* bitBtnAdd = nullptr;
    QPushButton* bitBtnEdit = nullptr;
    QPushButton* BitBtnDelete = nullptr;
    QPushButton* BitBtnCancel = nullptr;

Q_SIGNALS:
    void loaded();
    void changed(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList rowIps() const;
    void renumber();
    void report(int code);
    // Reads the list; `answered` tells whether the card answered (the list then shows it).
    void read(std::function<void(bool answered)> answered);
    void rereadUntilAnswered(int triesLeft);

    BoxTarget target_;
    BoxDialogHooks hooks_;
    BoxWorker* worker_ = nullptr;
    bool loadedOnce_ = false;
};

void showExtraAddressDlg(const BoxTarget& target, const BoxEnv& env, const BoxDialogHooks& hooks,
                         QWidget* parent = nullptr);

}  // namespace vx::codecs
