#pragma once
// The media server dialog ("网络服务器"): choose the capture adapter and local address, find
// the video-conference media servers on it, see each server's terminal streams, correct a
// server's address settings and keep the MCU list a server serves. The chosen adapter is
// remembered in section "Adapter" of the configuration file.

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx {
class EncryptIniFile;
}

namespace vx::codecs {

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

    void search();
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
    void onAdapterChanged(int index);
    void saveAdapter();
    int serverIndexOf(const QTreeWidgetItem* row) const;

    EncryptIniFile* ini_;
    NetworkServerHelper& helper_;
    bool filling_ = false;
};

// Runs the dialog (through `exec`, which tests replace); true when closed with "确定".
bool showMediaServerDlg(EncryptIniFile* ini, NetworkServerHelper& helper, QWidget* parent = nullptr,
                        const std::function<int(QDialog&)>& exec = {});

}  // namespace vx::codecs
