#pragma once
// "网络抓屏设置": the administrator reviews the screen-capture clients, enters fixed clients
// by address and port, gives clients display names and changes their order. The client list
// changes only on OK (see vnc_client_rows.h).

#include "foundation/ui/cn_translate_form.h"
#include "main/capture/vnc_client_rows.h"

class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vx {

class VNCClientsForm : public CnTranslateForm {
    Q_OBJECT
public:
    VNCClientsForm(const VNCClientMgr& clients, QWidget* parent = nullptr);

    QTreeWidget* lstList = nullptr;
    QLineEdit* edtIP = nullptr;
    QSpinBox* sePort = nullptr;
    QLineEdit* edtName = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    std::vector<VNCClientRow> rows() const;
    int selectedRow() const;
    void selectRow(int row);

    void addRow();
    void deleteRow();
    void moveRow(int delta);
    // OK: checks the fixed addresses; true when the dialog may close.
    bool tryAccept();
    // Closes only when tryAccept() lets it.
    void accept() override;

private:
    void setRow(int row, const VNCClientRow& r);
    VNCClientRow rowAt(int row) const;
    void rowSelected();
    void editChanged();
    void renumber();

    bool guard_ = false;
};

// Shows the dialog; on OK the list is rebuilt from its rows. True on OK.
bool showVNCClientsForm(VNCClientMgr& clients, QWidget* parent = nullptr);

}  // namespace vx
