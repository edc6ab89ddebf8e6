// The screen-capture client dialog: its rows, the checks of OK and the rebuilt list.

#include "main/capture/vnc_clients_form.h"
#include "main/support/prompt_recorder.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace vx {
namespace {

// Checks the dialog that edits the client list, and the row functions behind it. The clients are
// shown as VNCClientRow entries, the dialog edits those, and rebuildVNCClients turns rows back
// into clients. Editing, moving and deleting act on the selected row, so the selection carries
// over from one step of a test to the next. The sample holds an automatic client at index 0 and a
// fixed one at index 1.
VNCClientMgr sampleClients() {
    VNCClientMgr m;
    VNCClient automatic;
    automatic.idStr = QStringLiteral("{AUTO}");
    automatic.ip = QStringLiteral("10.0.0.7");
    automatic.name = QStringLiteral("PC");
    automatic.vncType = VNCType::vtVNC;
    automatic.online = true;
    m.append(automatic);
    VNCClient fixed;
    fixed.idStr = QStringLiteral("_VFX_{F}");
    fixed.ip = QStringLiteral("10.0.0.8");
    fixed.port = 5900;
    m.append(fixed);
    return m;
}

// announced is the kind the row carries in, stored the kind expected after rebuildVNCClients. port
// is text, as in the row, and need not be a number.
struct KindCase {
    bool fixed;
    const char* port;
    VNCType announced;
    VNCType stored;
};

// For a fixed row, port 5900 gives vtVNC, while 5901 and the unparsable x give vtQXDE, whatever
// the row announced. An automatic row keeps the kind it announced.
TEST(VNCClientRows, TheKindComesFromThePortOnlyForFixedClients) {
    for (const KindCase& c : {KindCase{true, "5900", VNCType::vtQXDE, VNCType::vtVNC},
                              KindCase{true, "5901", VNCType::vtVNC, VNCType::vtQXDE},
                              KindCase{true, "x", VNCType::vtVNC, VNCType::vtQXDE},
                              KindCase{false, "0", VNCType::vtVNC, VNCType::vtVNC},
                              KindCase{false, "0", VNCType::vtQXDE, VNCType::vtQXDE}}) {
        VNCClientRow r;
        r.fixed = c.fixed;
        r.idStr = c.fixed ? QStringLiteral("_VFX_{1}") : QStringLiteral("{2}");
        r.ip = QStringLiteral("10.0.0.1");
        r.port = QString::fromLatin1(c.port);
        r.vncType = c.announced;
        VNCClientMgr m;
        rebuildVNCClients(m, {r});
        ASSERT_EQ(m.count(), 1);
        EXPECT_EQ(m.item(0)->vncType, c.stored) << c.fixed << ' ' << c.port;
        EXPECT_FALSE(m.item(0)->online);
    }
}

TEST(VNCClientRows, OnlyFixedRowsMustHoldAUsableAddress) {
    VNCClientRow automatic;
    // The automatic row has an unusable address on purpose: it is skipped, so the result is index
    // 1, that of the fixed row, or -1 when no fixed row fails.
    automatic.ip = QStringLiteral("0.0.0.0");
    for (const char* bad : {"0.0.0.0", "255.255.255.255", "10.0.0.256", "host"}) {
        VNCClientRow fixed = newFixedClientRow();
        fixed.ip = QString::fromLatin1(bad);
        EXPECT_EQ(firstInvalidFixedRow({automatic, fixed}), 1) << bad;
    }
    VNCClientRow good = newFixedClientRow();
    good.ip = QStringLiteral("192.168.0.10");
    EXPECT_EQ(firstInvalidFixedRow({automatic, good}), -1);
}

TEST(VNCClientRows, NewRowsAreFixedWithDistinctIds) {
    const VNCClientRow a = newFixedClientRow();
    const VNCClientRow b = newFixedClientRow();
    EXPECT_TRUE(a.idStr.startsWith(QStringLiteral("_VFX_{")));
    EXPECT_TRUE(a.idStr.endsWith(u'}'));
    EXPECT_NE(a.idStr, b.idStr);
    EXPECT_EQ(a.ip, QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(a.fixed);
}

class VNCClientsFormTest : public ::testing::Test {
protected:
    VNCClientMgr clients = sampleClients();
    VNCClientsForm form{clients};
    test::PromptRecorder prompts;
};

TEST_F(VNCClientsFormTest, ShowsOneRowPerClientWithNothingSelected) {
    ASSERT_EQ(form.lstList->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = form.lstList->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("1"));
    EXPECT_EQ(first->text(3), QStringLiteral("自动"));
    EXPECT_EQ(form.lstList->topLevelItem(1)->text(3), QStringLiteral("固定"));
    EXPECT_EQ(form.selectedRow(), -1);
    EXPECT_FALSE(form.edtName->isEnabled());
    EXPECT_FALSE(form.btnDelete->isEnabled());
}

TEST_F(VNCClientsFormTest, AutomaticRowsKeepAddressAndPortFixedOnes) {
    form.selectRow(0);
    EXPECT_FALSE(form.edtIP->isEnabled());
    EXPECT_TRUE(form.edtName->isEnabled());
    EXPECT_FALSE(form.btnUp->isEnabled());
    form.selectRow(1);
    EXPECT_TRUE(form.edtIP->isEnabled());
    EXPECT_FALSE(form.btnDown->isEnabled());
    // Field edits go into the selected row at once, with no step to apply them, and the texts are
    // trimmed on the way.
    form.edtIP->setText(QStringLiteral(" 10.0.0.9 "));
    form.sePort->setValue(6000);
    form.edtName->setText(QStringLiteral("Wall PC "));
    const VNCClientRow r = form.rows()[1];
    EXPECT_EQ(r.ip, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(r.port, QStringLiteral("6000"));
    EXPECT_EQ(r.displayName, QStringLiteral("Wall PC"));
}

TEST_F(VNCClientsFormTest, MovingTheLastRowUpAndDownRestoresTheOrder) {
    // addRow() leaves the new row selected, so moveRow(-1) lifts it from index 2 to 1 and the
    // selection goes with it. The number column follows the position, not the client.
    form.addRow();
    const std::vector<VNCClientRow> before = form.rows();
    form.moveRow(-1);
    EXPECT_EQ(form.rows()[1], before[2]);
    EXPECT_EQ(form.selectedRow(), 1);
    form.moveRow(1);
    EXPECT_EQ(form.rows(), before);
    EXPECT_EQ(form.lstList->topLevelItem(2)->text(0), QStringLiteral("3"));
}

TEST_F(VNCClientsFormTest, OkIsRefusedForAFixedRowWithoutAUsableAddress) {
    form.addRow();
    // Selects another row, so that the check after the refusal shows tryAccept() jumping to the
    // offending row 2. The address edit that follows relies on that selection.
    form.selectRow(0);
    EXPECT_FALSE(form.tryAccept());
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("E:IP 地址格式不正确！")});
    EXPECT_EQ(form.selectedRow(), 2);
    form.edtIP->setText(QStringLiteral("10.0.0.20"));
    EXPECT_TRUE(form.tryAccept());
}

TEST_F(VNCClientsFormTest, DeletingAsksAndRenumbers) {
    prompts.answerButtons([](const PromptRequest&) { return PromptButton::No; });
    form.selectRow(0);
    form.deleteRow();
    EXPECT_EQ(form.lstList->topLevelItemCount(), 2);
    prompts.answerButtons([](const PromptRequest&) { return PromptButton::Yes; });
    // No new selection is needed: the declined deletion left row 0 selected.
    form.deleteRow();
    ASSERT_EQ(form.lstList->topLevelItemCount(), 1);
    EXPECT_EQ(form.lstList->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(form.rows()[0].idStr, QStringLiteral("_VFX_{F}"));
}

}  // namespace
}  // namespace vx
