// The encoder/decoder system driven like a matrix: switch commands from the names file, the
// names rules and the names dialog offscreen, and the dialog opened from the communication
// dialog.

#include "drivers/matrix/clearone_matrix.h"
#include "drivers/matrix/clearone_names_dialog.h"
#include "drivers/matrix/matrix_cases.h"
#include "drivers/matrix/matrix_dialogs.h"
#include "foundation/ini/ini_file.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/prompt.h"
#include "testsupport/temp_data_root.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

namespace {

const QString kFile = QStringLiteral("Config/ClearOneMM.ini");

QByteArray zeroEnded(const QByteArray& text) {
    return text + QByteArray(1, '\0');
}

QStringList listNames(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + u':' + list->topLevelItem(i)->text(1);
    return out;
}

// Answers every question with `yes` and records the texts.
class ClearOneTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                asked_ << r.text;
                return yes_ ? PromptButton::Yes : PromptButton::No;
            }));
    }
    void TearDown() override { setPromptService(previous_); }

    IniFile stored() const {
        IniFile ini;
        ini.load(root_.file(kFile));
        return ini;
    }

    vx::test::TempDataRoot root_;
    QStringList asked_;
    bool yes_ = true;
    std::shared_ptr<PromptService> previous_;
};

TEST_F(ClearOneTest, SwitchCommandsNameTheDecoderAndTheEncoder) {
    const auto sw = [](int addr, int kind, int in, int out) {
        return run({"ClearOne", Op::Switch, addr, kind, in, out, ""});
    };
    // No file: empty names, the command is still sent.
    EXPECT_EQ(sw(1, 0xA0, 3, 1).bytes, zeroEnded("#@#SRC_SEL "));
    root_.write(kFile,
                "[Input]\r\nCount=2\r\n1=E1\r\n2=Lobby\r\n[Output]\r\nCount=2\r\n1=D1\r\n"
                "2=D2\r\n");
    const struct {
        int addr;
        int kind;
        int in;
        int out;
        QByteArray expected;
    } rows[] = {
        {1, 0xA0, 1, 2, zeroEnded("#@D2#SRC_SEL E1")},
        {7, 0xA1, 2, 1, zeroEnded("#@D1#SRC_SEL Lobby")},  // address and kind play no part
        {0, 0xB0, 2, 2, zeroEnded("#@D2#SRC_SEL Lobby")},
        {1, 0xA0, 9, 2, zeroEnded("#@D2#SRC_SEL ")},  // an unnamed encoder
        {1, 0xA0, 1, 5, zeroEnded("#@#SRC_SEL E1")},  // an unnamed decoder
    };
    for (const auto& r : rows) {
        const MatrixCmd cmd = sw(r.addr, r.kind, r.in, r.out);
        EXPECT_TRUE(cmd.ok());
        EXPECT_EQ(cmd.bytes.toHex(' '), r.expected.toHex(' ')) << r.in << "->" << r.out;
    }
    // Names are sent in the system code page, and the file is read for every command.
    IniFile ini;
    ini.writeString(QStringLiteral("Output"), QStringLiteral("1"), QStringLiteral("大厅"));
    ASSERT_TRUE(ini.save(root_.file(kFile)));
    EXPECT_EQ(sw(1, 0xA0, 1, 1).bytes,
              zeroEnded("#@" + gbk::encode(QStringLiteral("大厅")) + "#SRC_SEL "));

    const std::unique_ptr<MatrixDriver> d = matrixRegistry().create(QStringLiteral("clearone"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->hasAdvancedSettings());
    EXPECT_FALSE(d->supportsScene());
    const MatrixClass* c = matrixRegistry().find(QStringLiteral("ClearOne"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, QStringLiteral("ClearOne View/ViewPro"));
    EXPECT_EQ(c->remark, QStringLiteral("ClearOne View/ViewPro编解码器"));
}

TEST(ClearOneNamesModelTest, ListsFollowTheInputCountAndTheOperator) {
    IniFile ini;
    ini.setText(
        QStringLiteral("[Input]\r\nCount=6\r\n1=A\r\n2=B\r\n3=C\r\n4=D\r\n5=E\r\n6=F\r\n"
                       "[Output]\r\nCount=2\r\n1=X\r\n3=Z\r\n"));
    ClearOneNamesModel m;
    m.load(ini);
    EXPECT_EQ(m.outputs, (QStringList{"X", ""}));  // a missing key is an empty name
    m.fitInputs(4);
    EXPECT_EQ(m.inputs, (QStringList{"A", "B", "C", "D"}));
    m.fitInputs(6);
    EXPECT_EQ(m.inputs, (QStringList{"A", "B", "C", "D", "E5", "E6"}));

    // Saving four inputs writes Count 4 and leaves keys 5 and 6 as they were.
    m.fitInputs(4);
    m.save(ini);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Input"), QStringLiteral("Count"), -1), 4);
    EXPECT_EQ(ini.readString(QStringLiteral("Input"), QStringLiteral("5")), QStringLiteral("E"));
    EXPECT_EQ(ClearOneNames::read(ini, QStringLiteral("Input")), (QStringList{"A", "B", "C", "D"}));
    // The empty output name is not written: one output.
    EXPECT_EQ(ClearOneNames::read(ini, QStringLiteral("Output")), QStringList{"X"});

    // Adding names the row by the new row count; Enter on the last row adds one first.
    ClearOneNamesModel out;
    EXPECT_EQ(out.addOutput(), 0);
    EXPECT_EQ(out.outputs, QStringList{"D1"});
    EXPECT_EQ(out.enterOnOutput(0), 1);
    EXPECT_EQ(out.outputs, (QStringList{"D1", "D2"}));
    EXPECT_EQ(out.enterOnOutput(0), 1);  // not the last row: only the focus moves
    EXPECT_EQ(out.outputs.size(), 2);
    EXPECT_TRUE(out.removeOutput(0));
    EXPECT_FALSE(out.removeOutput(5));
    out.addOutput();
    EXPECT_EQ(out.outputs, (QStringList{"D2", "D2"}));  // named by the count, not unique

    // Cleared names are skipped and the next names move up a key.
    ClearOneNamesModel gaps;
    gaps.outputs = {"P", "", "R", "", "T"};
    IniFile written;
    gaps.save(written);
    EXPECT_EQ(written.readString(QStringLiteral("Output"), QStringLiteral("2")),
              QStringLiteral("R"));
    EXPECT_EQ(ClearOneNames::read(written, QStringLiteral("Output")), (QStringList{"P", "R", "T"}));
    EXPECT_EQ(ClearOneNames::read(written, QStringLiteral("Input")), QStringList{});
}

TEST_F(ClearOneTest, NamesDialogEditsAndStoresBothLists) {
    root_.write(kFile,
                "[Input]\r\nCount=1\r\n1=Cam\r\n[Output]\r\nCount=1\r\n1=Wall\r\n"
                "[Other]\r\nKeep=1\r\n");
    ClearOneNamesDialog d(5, 3);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(d.addr(), 5);
    EXPECT_EQ(listNames(d.inputList()), QStringList{"1:Cam"});
    d.show();  // showing fits the inputs to the count
    EXPECT_EQ(listNames(d.inputList()), (QStringList{"1:Cam", "2:E2", "3:E3"}));
    EXPECT_EQ(listNames(d.outputList()), QStringList{"1:Wall"});

    d.addAction()->trigger();
    EXPECT_EQ(listNames(d.outputList()), (QStringList{"1:Wall", "2:D2"}));
    // Enter on the last row adds a row and moves on; on another row it only moves.
    QTreeWidget* out = d.outputList();
    out->setFocus();
    out->setCurrentItem(out->topLevelItem(1));
    QTest::keyClick(out, Qt::Key_Return);
    EXPECT_EQ(listNames(out), (QStringList{"1:Wall", "2:D2", "3:D3"}));
    EXPECT_EQ(out->indexOfTopLevelItem(out->currentItem()), 2);
    out->setCurrentItem(out->topLevelItem(0));
    QTest::keyClick(out, Qt::Key_Enter);
    EXPECT_EQ(out->topLevelItemCount(), 3);
    EXPECT_EQ(out->indexOfTopLevelItem(out->currentItem()), 1);

    // Delete asks first; "No" keeps the row, Ctrl+Delete on the focused row removes it.
    yes_ = false;
    d.deleteAction()->trigger();
    EXPECT_EQ(asked_, QStringList{QStringLiteral("确定要删除吗？")});
    EXPECT_EQ(out->topLevelItemCount(), 3);
    yes_ = true;
    QTest::keyClick(out, Qt::Key_Delete);  // without Shift or Ctrl: nothing
    EXPECT_EQ(out->topLevelItemCount(), 3);
    QTest::keyClick(out, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(listNames(out), (QStringList{"1:Wall", "2:D3"}));  // renumbered
    // Without a focused row nothing is asked.
    out->setCurrentItem(nullptr);
    asked_.clear();
    d.deleteAction()->trigger();
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_EQ(out->topLevelItemCount(), 2);

    // The operator renames and clears names in the lists.
    d.inputList()->topLevelItem(1)->setText(1, QString());
    out->topLevelItem(0)->setText(1, QStringLiteral("大屏"));
    ASSERT_TRUE(d.applyOk());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const IniFile ini = stored();
    EXPECT_EQ(ClearOneNames::read(ini, QStringLiteral("Input")), (QStringList{"Cam", "E3"}));
    EXPECT_EQ(ClearOneNames::read(ini, QStringLiteral("Output")),
              (QStringList{QStringLiteral("大屏"), "D3"}));
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Keep")), QStringLiteral("1"));
}

TEST_F(ClearOneTest, NamesDialogCancelWritesNothingAndAWriteErrorKeepsItOpen) {
    {
        ClearOneNamesDialog d(1, 2);
        d.show();
        d.addOutput();
        d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(root_.file(kFile)));
    }
    // A folder where the file should be: the operator is told, the dialog stays.
    QDir().mkpath(root_.file(kFile));
    ClearOneNamesDialog d(1, 2);
    d.show();
    EXPECT_FALSE(d.applyOk());
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_[0].contains(QStringLiteral("ClearOneMM.ini")));
}

TEST_F(ClearOneTest, TheCommunicationDialogOpensTheNamesDialog) {
    MatrixComCfgDialog com(ComType::ctMatrixVga, QStringLiteral("ClearOne"), 4, 2, MatrixComSet());
    ASSERT_TRUE(com.advancedSettings()->isVisibleTo(&com));
    QStringList seen;
    int addr = -1;
    // Whatever modal dialog comes up is closed, so the test never waits on it.
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* names = qobject_cast<ClearOneNamesDialog*>(modal)) {
            addr = names->addr();
            seen = listNames(names->inputList());
        }
        if (modal)
            modal->reject();
    });
    com.advancedSettings()->click();
    EXPECT_EQ(addr, 4);
    EXPECT_EQ(seen, (QStringList{"1:E1", "2:E2"}));
    EXPECT_FALSE(QFile::exists(root_.file(kFile)));
}

}  // namespace
