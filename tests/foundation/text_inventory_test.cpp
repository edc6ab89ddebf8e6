#include "foundation/lang/text_inventory.h"
#include "foundation/ui/form_translation.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace vx;

namespace {

LanguageFile fileOf(const char* text) {
    return *LanguageFile::parse(QByteArray(text));
}

TEST(TextInventory, OnlyTextsBeyondLatin1NeedATranslation) {
    const std::pair<const char16_t*, bool> rows[] = {
        {u"", false}, {u"OK", false}, {u"&X:", false}, {u"100%", false},
        {u"确定", true}, {u"VGA 输入属性", true}, {u"Größe", false}, {u"“quoted”", true},
    };
    for (const auto& [text, needs] : rows)
        EXPECT_EQ(needsTranslation(QString::fromUtf16(text)), needs) << QString::fromUtf16(text).toStdString();
}

TEST(TextInventory, MissingTextsNameEachKeyOnceWithItsChineseText) {
    const LanguageFile file = fileOf("!LanguageID=1033\nSHave=Have\nsempty=\nTFrmA.lbl.Caption=Label\n");
    const std::vector<TextEntry> entries{
        {QStringLiteral("SHave"), QStringLiteral("有")},
        {QStringLiteral("SEmpty"), QStringLiteral("空")},
        {QStringLiteral("SLacking"), QStringLiteral("缺")},
        {QStringLiteral("slacking"), QStringLiteral("缺")},
        {QStringLiteral("tfrma.LBL.caption"), QStringLiteral("标签")},
    };
    EXPECT_EQ(missingTexts(entries, file),
              (QStringList{QStringLiteral("SEmpty (空)"), QStringLiteral("SLacking (缺)")}));
}

TEST(TextInventory, BuiltFileTakesShippedValuesThenFallsBackThenKeepsTheRest) {
    const std::vector<TextEntry> entries{
        {QStringLiteral("SOne"), QStringLiteral("一")},
        {QStringLiteral("STwo"), QStringLiteral("二\r\n行")},
        {QStringLiteral("SOne"), QStringLiteral("一")},
    };
    const QString shipped = QStringLiteral(
        "!LanguageID=1033\r\n!LanguageName=Old\r\nTFrmX.lbl.Caption=Form text\r\nsone=One<BR>x\r\n");
    struct Row {
        bool fallback;
        const char* expected;
    };
    const Row rows[] = {
        {false, "!LanguageID=1033\n!LanguageName=English\nSOne=One<BR>x\nTFrmX.lbl.Caption=Form text\n"},
        {true,
         "!LanguageID=1033\n!LanguageName=English\nSOne=One<BR>x\nSTwo=二<BR>行\n"
         "TFrmX.lbl.Caption=Form text\n"},
    };
    for (const Row& r : rows) {
        const QByteArray built = buildLanguageFile(1033, QStringLiteral("English"), entries, shipped, r.fallback);
        EXPECT_EQ(QString::fromUtf8(built), QString::fromUtf8(r.expected)) << r.fallback;
        const std::optional<LanguageFile> parsed = LanguageFile::parse(built);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->value(QStringLiteral("SOne")), QStringLiteral("One\r\nx"));
    }
}

TEST(TextInventory, FormEntriesUseTheKeysTheFormIsTranslatedBy) {
    QDialog form;
    form.setWindowTitle(QStringLiteral("窗口"));
    auto* layout = new QVBoxLayout(&form);
    auto* label = new QLabel(QStringLiteral("名称:"), &form);
    label->setObjectName(QStringLiteral("lblName"));
    auto* unnamed = new QLabel(QStringLiteral("无名"), &form);
    auto* ascii = new QPushButton(QStringLiteral("OK"), &form);
    ascii->setObjectName(QStringLiteral("btnOK"));
    auto* box = new QGroupBox(QStringLiteral("分组"), &form);
    box->setObjectName(QStringLiteral("gbBox"));
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPage"));
    tabs->addTab(page, QStringLiteral("页"));
    auto* tree = new QTreeWidget(&form);
    tree->setObjectName(QStringLiteral("tvList"));
    tree->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("ID")});
    auto* fixed = new QComboBox(&form);
    fixed->setObjectName(QStringLiteral("cbMode"));
    fixed->addItems({QStringLiteral("全部"), QStringLiteral("窗口")});
    auto* data = new QComboBox(&form);
    data->setObjectName(QStringLiteral("cbUser"));
    data->addItems({QStringLiteral("全部"), QStringLiteral("Admin")});
    auto* action = new QAction(QStringLiteral("删除"), &form);
    action->setObjectName(QStringLiteral("actDelete"));
    for (QWidget* w : std::initializer_list<QWidget*>{label, unnamed, ascii, box, tabs, tree, fixed, data})
        layout->addWidget(w);

    std::vector<std::pair<QString, QString>> got;
    for (const TextEntry& e : formTextEntries(&form, QStringLiteral("TFrmTest")))
        got.emplace_back(e.key, e.chinese);
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("TFrmTest.Caption"), QStringLiteral("窗口")},
        {QStringLiteral("TFrmTest.lblName.Caption"), QStringLiteral("名称:")},
        {QStringLiteral("无名"), QStringLiteral("无名")},  // by its own text
        {QStringLiteral("TFrmTest.gbBox.Caption"), QStringLiteral("分组")},
        {QStringLiteral("TFrmTest.tsPage.Caption"), QStringLiteral("页")},
        {QStringLiteral("TFrmTest.tvList.Columns"), QStringLiteral("名称,ID")},
        {QStringLiteral("TFrmTest.cbMode.Items"), QStringLiteral("全部,窗口")},
        {QStringLiteral("TFrmTest.actDelete.Caption"), QStringLiteral("删除")},
    };
    EXPECT_EQ(got, expected);
}

}  // namespace
