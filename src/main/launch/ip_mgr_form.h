#pragma once
// "拼接器管理": the list of wall controllers by IP address with their names and hot keys.
// "添加" adds an empty row (at most 255), selecting a row loads it into the edits, editing
// writes back into the selected row, "删除" removes the selected row after a question. OK
// stores the valid rows (see controller_ips.h).

#include "foundation/ui/cn_translate_form.h"
#include "main/launch/controller_ips.h"

class QKeySequenceEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vx {

class IPMgrForm : public CnTranslateForm {
    Q_OBJECT
public:
    IPMgrForm(const std::vector<ControllerIp>& rows, QWidget* parent = nullptr);

    QTreeWidget* lstIPList = nullptr;
    QLineEdit* edtIP = nullptr;
    QLineEdit* edtName = nullptr;
    QKeySequenceEdit* hkKey = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void addRow();
    void deleteRow();
    std::vector<ControllerIp> rows() const;

private:
    void rowSelected();
    void editChanged();
    void renumber();

    bool guard_ = false;
};

// Shows the dialog over the main configuration file; on OK the list is stored. True on OK.
bool showIPMgr(EncryptIniFile& ini, QWidget* parent = nullptr);

}  // namespace vx
