#pragma once
// The media server dialog ("网络服务器"): choose the capture adapter and local address, find
// the video-conference media servers on it, see each server's terminal streams, correct a
// server's address settings and keep the MCU list a server serves. The chosen adapter is
// remembered in section "Adapter" of the configuration file.

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx {
class EncryptIniFile;
}

namespace vx::codecs {

class JobThread;
class NetworkServerHelper;

class MediaServerDlg : public QDialog {
    Q_OBJECT
public:
    MediaServerDlg(EncryptIniFile* ini, NetworkServerHelper& helper, QWidget* parent = nullptr);
    ~MediaServerDlg() override;

    QComboBox* cxcbbAdapterList = nullptr;
    QComboBox* cxcbbLocalIPList = nullptr;
    QPushButton* cxBtnSearchIP = nullptr;
    QTreeWidget* cxTreeListIP = nullptr;
    QTreeWidget* cxTreeListTerm = nullptr;
    QTreeWidget* cxTreeListMCU = nullptr;
    QPushButton* cxbtnRefreshMCUList = nullptr;
    QPushButton* cxbtnAddNewMCUIP = nullptr;
    QPushButton* cxBtnOK = nullptr;
    QPushButton* cxBtnclose = nullptr;

    // Discovery time-out of a search (ms).
    int searchTimeoutMs = 5000;

    // Runs the discovery off the window's thread: the search button and the lists wait, the
    // servers show when it is done.
    void search();
    // A discovery (a search, or the check after re-addressing) is in progress.
    bool searching() const { return searching_; }
    // The "修改" cell of a server row.
    void applyServerRow(QTreeWidgetItem* row);
    // A cell of a server row was edited: refused texts get the stored value back.
    void checkEditedCell(QTreeWidgetItem* row, int column);
    void refreshMcuList();
    void addMcu();
    void deleteMcu(QTreeWidgetItem* mcuRow);
    void showTermsOfFocusedServer();
    void showTermsOfMcu(QTreeWidgetItem* mcuRow);

private:
    void discover(const QString& adapter, std::function<void(int found)> then);
    void endDiscovery();
    void onAdapterChanged(int index);
    void saveAdapter();
    int serverIndexOf(const QTreeWidgetItem* row) const;

    EncryptIniFile* ini_;
    NetworkServerHelper& helper_;
    bool filling_ = false;
    bool searching_ = false;
    int mcuRequest_ = 0;  // the last MCU list asked for; a focus change counts too
    std::unique_ptr<JobThread> jobs_;
};

// Runs the dialog (through `exec`, which tests replace); true when closed with "确定".
bool showMediaServerDlg(EncryptIniFile* ini, NetworkServerHelper& helper, QWidget* parent = nullptr,
                        const std::function<int(QDialog&)>& exec = {});

}  // namespace vx::codecs
