#pragma once
// "信息": a small modal box that shows a long text in a read-only memo.

#include "foundation/ui/cn_translate_form.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace vx {

class ShowInfoDlg : public CnTranslateForm {
    Q_OBJECT
public:
    explicit ShowInfoDlg(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

    QGroupBox* groupBox = nullptr;  // "输出内容"
    QPlainTextEdit* cxMemo1 = nullptr;
    QPushButton* btnOk = nullptr;  // "确定(&O)"
};

// Shows the text modally.
void showInfoDlg(const QString& text, QWidget* parent = nullptr);

}  // namespace vx
