/*
 * Builds and runs a read-only dialog from two string lists that the caller has already prepared.
 * The constructor does all the work: it lays out the captioned values, fills them from the
 * summary, turns the comma rows into list entries and translates the finished form last. Nothing
 * is read back, so the dialog's result is dropped.
 */
#include "codecs/cards/decode_ability_form.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/ui/form_translation.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::codecs {

DecordAblityConfigForm::DecordAblityConfigForm(const QStringList& summary, const QStringList& rows,
                                               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("VXDecordAblityConfigForm"));
    setWindowTitle(QStringLiteral("解码能力配置"));
    auto* grid = new QGridLayout;
    // Adds one captioned line below the existing ones, as the grid's row count grows with every
    // addition. The value starts as a dash, which stays on screen when the summary is too short.
    const auto value = [this, grid](const char* name, const char16_t* caption) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QString::fromUtf16(caption), this), row, 0);
        auto* l = new QLabel(QStringLiteral("-"), this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 1);
        return l;
    };
    lblState = value("lblState", u"状态：");
    lblResource = value("lblResource", u"对应资源：");
    lblTotal = value("lblTotal", u"总解码能力：");
    lblCapbility = value("lblCapbility", u"视频源需求：");
    lblRealUse = value("lblRealUse", u"实际使用：");
    grid->setColumnStretch(1, 1);
    // Five entries or more: conclusion, port, total, in use, demanded.
    if (summary.size() > 4) {
        // The last two entries are crossed against the screen order: entry 3, in use, fills the
        // bottom line, and entry 4, demanded, the line above it.
        lblState->setText(summary[0]);
        lblResource->setText(summary[1]);
        lblTotal->setText(summary[2]);
        lblRealUse->setText(summary[3]);
        lblCapbility->setText(summary[4]);
    }

    auto* group = new QGroupBox(QStringLiteral("详细信息"), this);
    lstSceneList = new QTreeWidget(group);
    lstSceneList->setObjectName(QStringLiteral("lstSceneList"));
    lstSceneList->setRootIsDecorated(false);
    lstSceneList->setHeaderLabels({QStringLiteral("解码通道"), QStringLiteral("宽度"),
                                   QStringLiteral("高度"), QStringLiteral("帧率"),
                                   QStringLiteral("视频源需求"), QStringLiteral("实际使用")});
    for (const QString& row : rows) {
        // Empty fields are kept by the split, so "1,1920,1080,,4,2" still gives six columns, while
        // a row with any other number of fields is left out.
        const QStringList fields = row.split(u',');
        if (fields.size() == 6)
            new QTreeWidgetItem(lstSceneList, fields);
    }
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(lstSceneList);

    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 400);
    // In the chosen language, by the texts' own keys.
    translateForm(this, translationClassName(this), getLangManager());
}

void showDecordAblityConfigForm(const QStringList& summary, const QStringList& rows,
                                QWidget* parent, const std::function<int(QDialog&)>& exec) {
    // The form lives on the stack, so a replacement for exec must not keep the reference after it
    // returns.
    DecordAblityConfigForm form(summary, rows, parent);
    if (exec)
        exec(form);
    else
        form.exec();
}

}  // namespace vx::codecs
