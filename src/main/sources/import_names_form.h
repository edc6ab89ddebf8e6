#pragma once
// "名称导入": the batch names editor. The memo starts with the names, one per line; "默认(&D）"
// puts the default names in their place; OK copies the memo's lines back into the names.

#include "foundation/ui/cn_translate_form.h"

#include <QStringList>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace vx {

class VXImportNamesForm : public CnTranslateForm {
    Q_OBJECT
public:
    VXImportNamesForm(QStringList& names, QStringList defaults, QWidget* parent = nullptr);

    QGroupBox* grpNames = nullptr;
    QPlainTextEdit* mmoList = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The memo's lines.
    QStringList lines() const;

private:
    QStringList& names_;
    QStringList defaults_;
};

// Shows the editor modally with `names` (changed on OK); true on OK.
bool showImportNamesForm(QStringList& names, const QStringList& defaults,
                         QWidget* parent = nullptr);

}  // namespace vx
