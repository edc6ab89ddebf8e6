/*
 * Edits a list of names as plain text, one name per line. The form works on the caller's list
 * through a reference but changes only the memo until OK is pressed, so Cancel leaves the list as
 * it was.
 */
#include "main/sources/import_names_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

// `names` is held by reference and has to outlive the form; the defaults are the form's own copy.
VXImportNamesForm::VXImportNamesForm(QStringList& names, QStringList defaults, QWidget* parent)
    : CnTranslateForm(parent), names_(names), defaults_(std::move(defaults)) {
    setObjectName(QStringLiteral("VXImportNamesForm"));
    setWindowTitle(QStringLiteral("名称导入"));
    grpNames = new QGroupBox(QStringLiteral("名称批量导入"), this);
    grpNames->setObjectName(QStringLiteral("grpNames"));
    mmoList = new QPlainTextEdit(grpNames);
    mmoList->setObjectName(QStringLiteral("mmoList"));
    // Without wrapping, one row on screen is exactly one name.
    mmoList->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoList->setPlainText(names_.join(u'\n'));
    btnDefault = new QPushButton(QStringLiteral("默认(&D）"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grpLayout = new QVBoxLayout(grpNames);
    grpLayout->addWidget(mmoList);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpNames);
    layout->addLayout(buttons);
    resize(360, 420);

    connect(btnDefault, &QPushButton::clicked, this,
            [this] { mmoList->setPlainText(defaults_.join(u'\n')); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Stored before accept(), so the caller's list is already up to date when exec() returns.
        names_ = lines();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

QStringList VXImportNamesForm::lines() const {
    const QString text = mmoList->toPlainText();
    if (text.isEmpty())
        return {};
    // Blank lines inside the text stay as empty names, which keeps later names at their positions:
    // "A", blank, "C" gives three. Splitting an empty text would give one empty name, hence the
    // early return above.
    QStringList out = text.split(u'\n');
    // A line break at the end starts no further line.
    if (out.last().isEmpty())
        out.removeLast();
    return out;
}

bool showImportNamesForm(QStringList& names, const QStringList& defaults, QWidget* parent) {
    VXImportNamesForm form(names, defaults, parent);
    return form.exec() == QDialog::Accepted;
}

}  // namespace vx
