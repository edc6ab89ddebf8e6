#pragma once
// The names dialog of the encoder/decoder system ("设置"): the encoder names ("输入") and the
// decoder names ("输出") the switch commands use, kept in "Config/ClearOneMM.ini". The rules
// live in ClearOneNamesModel; the dialog shows two editable lists over it.

#include "foundation/ui/cn_translate_form.h"

#include <QStringList>

class QAction;
class QTreeWidget;

namespace vx {
class IniFile;
}

namespace vx::matrix {

// The rows of both lists; row n (1-based) is numbered n.
class ClearOneNamesModel {
public:
    QStringList inputs;
    QStringList outputs;

    // Both lists from their sections (rows 1..Count).
    void load(const IniFile& ini);
    // The input list brought to exactly `count` rows: rows above it go from the end, missing
    // rows are named "E" and their number.
    void fitInputs(int count);
    // A new last output row named "D" and its number; returns its row (0-based).
    int addOutput();
    // Deletes an output row (0-based); false outside the list.
    bool removeOutput(int row);
    // Enter on an output row (0-based): on the last row a new row comes first. Returns the
    // row that gets the focus next.
    int enterOnOutput(int row);
    // Both sections as stored: named rows only, numbered without gaps.
    void save(IniFile& ini) const;
};

class ClearOneNamesDialog : public CnTranslateForm {
    Q_OBJECT
public:
    ClearOneNamesDialog(int addr, int inputCount, QWidget* parent = nullptr);
    ~ClearOneNamesDialog() override;

    int addr() const { return addr_; }
    int inputCount() const { return inputCount_; }
    const ClearOneNamesModel& model() const { return model_; }

    QTreeWidget* inputList() const { return lstListIn_; }
    QTreeWidget* outputList() const { return lstListOut_; }
    QAction* addAction() const { return actAdd_; }
    QAction* deleteAction() const { return actDelete_; }

    // "增加(&A)", "删除(&D)" (asks first; nothing without a focused row).
    void addOutput();
    void deleteOutput();
    // "确定(&O)": writes the file and accepts; false (the dialog stays, the operator is told)
    // when the file cannot be written.
    bool applyOk();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The operator's edits into the model, and the model into the lists.
    void takeEdits();
    void fillList(QTreeWidget* list, const QStringList& names);

    int addr_;
    int inputCount_;
    ClearOneNamesModel model_;
    QTreeWidget* lstListIn_;
    QTreeWidget* lstListOut_;
    QAction* actAdd_;
    QAction* actDelete_;
};

}  // namespace vx::matrix
