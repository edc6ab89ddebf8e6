/*
 * Checks the dialog that picks a wall's panel protocol and sets up its inputs, together with the
 * value list editor for ports and addresses. A test selects a protocol by its id, which fills the
 * input table and shows or hides the parts that protocol needs, then edits table cells and calls
 * store() to see what lands in the LargeConfig. Input rows are addressed by index, so a protocol
 * has to be selected before any row is touched. Messages go to a recording prompt service, and the
 * port link editor is replaced by a callback, so nothing waits for an operator.
 */
#include "drivers/panels/wall_panel_settings_dialog.h"
#include "drivers/panels/large_scr_registry.h"
#include "drivers/panels/wall_settings_rules.h"
#include "drivers/panels/wall_value_list_dialog.h"
#include "foundation/ui/prompt.h"

#include "panel_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>

using namespace vx;
using Dialog = WallPanelSettingsDialog;

namespace {

// The recording callback captures this fixture, so the previous prompt service is restored before
// the fixture goes away.
class PanelSettingsDialogTest : public test::PanelTest {
protected:
    void SetUp() override {
        test::PanelTest::SetUp();
        previous = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                shown << r.text;
                return PromptButton::Ok;
            }));
    }
    void TearDown() override {
        setPromptService(previous);
        test::PanelTest::TearDown();
    }
    // Turns the offered protocols into their ids, keeping the order in which the dialog offers
    // them.
    static QStringList ids(const Dialog& d) {
        QStringList out;
        for (const LargeScrClass* c : d.offered())
            out << largeScrClassId(*c);
        return out;
    }
    QStringList shown;
    std::shared_ptr<PromptService> previous;
};

TEST_F(PanelSettingsDialogTest, FilterDecidesTheOfferedProtocols) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    Dialog filtered(cfg, 2, 2, wallcfg::defaultLargeScrFilter());
    EXPECT_TRUE(ids(filtered).contains(QStringLiteral("Korvane")));
    EXPECT_FALSE(ids(filtered).contains(QStringLiteral("Virtual")));
    EXPECT_FALSE(ids(filtered).contains(QStringLiteral("OrvaskLCD")));
    // An empty filter hides nothing, so the number offered equals the size of the registry,
    // including the protocols the default filter leaves out.
    Dialog all(cfg, 2, 2, QString());
    EXPECT_EQ(static_cast<int>(all.offered().size()), largeScrRegistrySize());
    EXPECT_EQ(all.rgType->checkedId(), 0);  // "无" for a wall without protocol
}

TEST_F(PanelSettingsDialogTest, StoresProtocolChannelsAndNames) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    // An old name for VGA is there from the start, so the test can show that store() removes it
    // and does not merely skip adding one.
    cfg.channelNames = {QStringLiteral("VGA=Old name")};
    Dialog d(cfg, 2, 2, QString());
    // The id is found in any letter case, but store() writes the registered spelling "Korvane".
    d.selectProtocol(QStringLiteral("korvane"));
    ASSERT_NE(d.selected(), nullptr);
    ASSERT_EQ(d.lstInput->rowCount(), 5);  // AV, Component, VGA, DVI, HDMI
    EXPECT_FALSE(d.lstInput->isColumnHidden(Dialog::ColMerge));
    // The dialog is never shown here, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the group would appear along with the dialog.
    EXPECT_FALSE(d.grpCustom->isVisibleTo(&d));
    d.lstInput->item(2, Dialog::ColSwitch)->setCheckState(Qt::Checked);  // VGA
    d.lstInput->item(2, Dialog::ColShownName)->setText(QStringLiteral("VGA"));
    d.lstInput->item(4, Dialog::ColSwitch)->setCheckState(Qt::Checked);  // HDMI
    d.lstInput->item(4, Dialog::ColMerge)->setCheckState(Qt::Checked);
    d.lstInput->item(4, Dialog::ColShownName)->setText(QStringLiteral("Camera"));
    // The entries carry the channel number as data, while the config keeps the channel by name: 34
    // is stored as "lcHDMI".
    d.cbbCtrlChannel->setCurrentIndex(d.cbbCtrlChannel->findData(34));
    ASSERT_TRUE(d.store());
    EXPECT_EQ(cfg.factory, QStringLiteral("Korvane"));
    EXPECT_EQ(cfg.channels, (LargeChannelSet{LargeChannel::lcVGA, LargeChannel::lcHDMI}));
    EXPECT_EQ(cfg.channelMerges, LargeChannelSet{LargeChannel::lcHDMI});
    EXPECT_EQ(cfg.ctrlChannel, QStringLiteral("lcHDMI"));
    // A name equal to the protocol's drops the entry; another name is kept.
    EXPECT_EQ(cfg.channelNames, QStringList{"HDMI=Camera"});
}

TEST_F(PanelSettingsDialogTest, MatrixFedInputNeedsPorts) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    Dialog d(cfg, 2, 2, QString());
    d.selectProtocol(QStringLiteral("Korvane"));
    // Row 3 is DVI in the Korvane input list.
    d.lstInput->item(3, Dialog::ColSwitch)->setCheckState(Qt::Checked);
    d.lstInput->item(3, Dialog::ColMatrix)->setCheckState(Qt::Checked);
    // The input is switched on and fed by the matrix but has no port links, so store() refuses
    // with a message. The dialog stays usable, and the second store() succeeds once the ports are
    // filled in.
    EXPECT_FALSE(d.store());
    EXPECT_EQ(shown, QStringList{"连接矩阵的通道必须配置矩阵端口连接！"});
    d.lstInput->item(3, Dialog::ColPorts)->setText(QStringLiteral("1=5,2=6"));
    EXPECT_TRUE(d.store());
    EXPECT_EQ(cfg.channelMatrix, LargeChannelSet{LargeChannel::lcDVI});
    // The channel name is put in front of the links with its own equals sign, so only the first
    // one separates the name; the rest, "1=5,2=6", are cell and port pairs.
    EXPECT_EQ(cfg.channelMaps, QStringList{"DVI=1=5,2=6"});
}

TEST_F(PanelSettingsDialogTest, PortLinkEditorNumbersCellsAsTheDialogDoes) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    Dialog d(cfg, 2, 3, QString());
    d.selectProtocol(QStringLiteral("Korvane"));
    QStringList givenIds;
    QStringList givenValues;
    // Stands in for the editor window: it notes what the dialog hands over, writes its result into
    // values and returns true for accepted.
    d.setLinkEditor([&](const QStringList& ids, QStringList& values, QWidget*) {
        givenIds = ids;
        givenValues = values;
        values = {QStringLiteral("11=4"), QStringLiteral("21=5")};
        return true;
    });
    // Only a matrix-fed input has port links.
    EXPECT_FALSE(d.editPortLinks(3));
    // The list is still empty, which shows that the editor was not even opened, not just that its
    // result was dropped.
    EXPECT_TRUE(givenIds.isEmpty());

    d.lstInput->item(3, Dialog::ColMatrix)->setCheckState(Qt::Checked);
    d.lstInput->item(3, Dialog::ColPorts)->setText(QStringLiteral("11=1,12=2"));
    // lmRCM puts row and column side by side, so on this wall of 2 rows and 3 columns the cell in
    // row 2, column 3 is number 23.
    d.rgID->button(static_cast<int>(LargeScreenIdMode::lmRCM))->setChecked(true);
    ASSERT_TRUE(d.editPortLinks(3));
    EXPECT_EQ(givenIds, (QStringList{"11", "12", "13", "21", "22", "23"}));
    // The cell text is split at the commas into one line per link for the editor, and joined with
    // commas again on the way back.
    EXPECT_EQ(givenValues, (QStringList{"11=1", "12=2"}));
    EXPECT_EQ(d.lstInput->item(3, Dialog::ColPorts)->text(), QStringLiteral("11=4,21=5"));

    // A cancelled editor leaves the links alone.
    d.setLinkEditor([](const QStringList&, QStringList& values, QWidget*) {
        // The list is emptied before the refusal, so the test fails if the dialog takes over
        // values without looking at the returned result.
        values.clear();
        return false;
    });
    EXPECT_FALSE(d.editPortLinks(3));
    EXPECT_EQ(d.lstInput->item(3, Dialog::ColPorts)->text(), QStringLiteral("11=4,21=5"));
}

TEST_F(PanelSettingsDialogTest, PortEditorNumbersTheRowsBelowATypedPort) {
    using Kind = WallValueListDialog::Kind;
    const QStringList lines = {"1=", "2=", "3=", "4=9"};
    WallValueListDialog ports(Kind::MatrixPorts, lines);
    ASSERT_NE(ports.chkAutoUpdate, nullptr);
    EXPECT_TRUE(ports.chkAutoUpdate->isChecked());
    // Setting the text counts as typing. 5 in the first row puts 6, 7 and 8 below it, and the 9
    // that stood in the last row is overwritten.
    ports.lstMap->item(0, 1)->setText(QStringLiteral("5"));
    EXPECT_EQ(ports.lines(), (QStringList{"1=5", "2=6", "3=7", "4=8"}));
    // Retyping the same value numbers nothing again; a word numbers nothing.
    ports.lstMap->item(3, 1)->setText(QStringLiteral("2"));
    // Row 2 already holds 6, so nothing below is numbered and the 2 just typed in the last row
    // survives.
    ports.lstMap->item(1, 1)->setText(QStringLiteral("6"));
    EXPECT_EQ(ports.lines(), (QStringList{"1=5", "2=6", "3=7", "4=2"}));
    ports.lstMap->item(1, 1)->setText(QStringLiteral("x"));
    EXPECT_EQ(ports.lines(), (QStringList{"1=5", "2=x", "3=7", "4=2"}));
    // lines() gives the text as typed, cleanedLines() what may be kept: a value that is no number
    // is emptied, but its line stays, so each id keeps its place.
    EXPECT_EQ(ports.cleanedLines(), (QStringList{"1=5", "2=", "3=7", "4=2"}));
    // Without "自动更新" a typed port changes only its own row.
    ports.chkAutoUpdate->setChecked(false);
    ports.lstMap->item(0, 1)->setText(QStringLiteral("20"));
    EXPECT_EQ(ports.lines(), (QStringList{"1=20", "2=x", "3=7", "4=2"}));

    // The address editor has no numbering and keeps only addresses.
    WallValueListDialog addresses(Kind::Addresses, {"1=10.0.0.1", "2= 10.0.0.2 ", "3=10.0.0.x"});
    // The check box exists only for matrix ports; for addresses the pointer is null and must not
    // be used.
    EXPECT_EQ(addresses.chkAutoUpdate, nullptr);
    EXPECT_EQ(addresses.cleanedLines(), (QStringList{"1=10.0.0.1", "2=10.0.0.2", "3="}));
}

TEST_F(PanelSettingsDialogTest, CustomProtocolShowsItsCommandLines) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    Dialog d(cfg, 2, 2, QString());
    d.selectProtocol(QStringLiteral("Custom"));
    EXPECT_TRUE(d.grpCustom->isVisibleTo(&d));
    // The custom protocol has no input list, so no row may be addressed while it is selected.
    EXPECT_EQ(d.lstInput->rowCount(), 0);
    EXPECT_FALSE(d.chkAllowOpenCloseCell->isEnabled());  // whole wall only
    // An empty id selects "no protocol", which is a valid choice: store() accepts it and clears
    // the factory.
    d.selectProtocol(QString());
    ASSERT_TRUE(d.store());
    EXPECT_TRUE(cfg.factory.isEmpty());
}

TEST_F(PanelSettingsDialogTest, SaysWhenTheProtocolCannotAddressEveryPanel) {
    // The limits differ by protocol. ChangRui is bound by each direction: 15 x 15 with 225 panels
    // fits, while 2 x 16 with only 32 does not. For Korvane the running number counts, and 16 x 16
    // reaches 256, one more than a byte holds.
    const struct {
        const char* protocol;
        int rows, cols;
        bool problem;
    } cases[] = {
        {"ChangRui", 15, 15, false},
        {"ChangRui", 2, 16, true},  // columns beyond what one nibble holds
        {"NEC", 13, 16, true},      // panel numbers beyond the byte
        {"Korvane", 2, 2, false},
        {"Korvane", 16, 16, true},  // panel 256 does not fit the address byte
        {"", 20, 20, false},        // no protocol
    };
    LargeConfig& cfg = *getLargeConfig(0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + std::to_string(c.rows) + "x" +
                     std::to_string(c.cols));
        Dialog d(cfg, c.rows, c.cols, QString());
        d.selectProtocol(QString::fromLatin1(c.protocol));
        // isHidden() reads the label's own flag; isVisible() would be false in any case, as the
        // dialog is not shown.
        EXPECT_EQ(!d.lblAddressProblem->isHidden(), c.problem);
        EXPECT_EQ(!d.lblAddressProblem->text().isEmpty(), c.problem);
        // Another choice replaces what was said.
        d.selectProtocol(QStringLiteral("ChangRui"));
        // On a 2 x 16 wall ChangRui raises the message itself, so choosing no protocol has to take
        // it away again.
        d.selectProtocol(QString());
        EXPECT_TRUE(d.lblAddressProblem->isHidden());
    }
}

}  // namespace
