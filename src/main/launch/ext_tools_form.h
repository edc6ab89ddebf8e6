#pragma once
// "外部工具管理": the external tools list. Rows of title and file name, several selectable;
// add (files chosen in a file dialog), delete (after a question), separator, move up and
// down. OK gives the rows back as "title=path" lines.

#include "foundation/ui/cn_translate_form.h"
#include "main/launch/ext_tools.h"

#include <functional>

class QPushButton;
class QTreeWidget;

namespace vx {

class ExtToolsCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `chooseFiles` asks for existing files (a file dialog unless a test gives another).
    explicit ExtToolsCfgForm(const QStringList& lines, QWidget* parent = nullptr,
                             std::function<QStringList()> chooseFiles = {});

    QTreeWidget* lvList = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnSeparator = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void addFiles();
    void deleteSelected();
    void addSeparator();
    void moveSelected(bool up);
    // The rows as lines, in row order.
    QStringList lines() const;

private:
    std::vector<ExtTool> rows() const;
    std::vector<bool> selection() const;
    void showRows(const std::vector<ExtTool>& rows, const std::vector<bool>& selected);

    std::function<QStringList()> chooseFiles_;
};

// Shows the dialog modally; on OK `lines` holds the new list. True on OK.
bool showExtToolsCfg(QStringList& lines, QWidget* parent = nullptr);

}  // namespace vx
