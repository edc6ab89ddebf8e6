// The matrix settings dialogs driven offscreen: the communication dialog's checks and what it
// stores, the main and front matrix dialogs on the settings, and the scene editor's lines.

#include "drivers/matrix/matrix_dialogs.h"
#include "drivers/matrix/matrix_protocols.h"
#include "drivers/matrix/matrix_registry.h"
#include "foundation/config/oem_config.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace vx;
using namespace vx::matrix;

namespace {

// Gives each dialog test a settings store of its own and a prompt service that answers by itself.
// SetUp drops the cached settings and OEM configuration so that the first getIniSetting() of a
// test loads afresh, and TearDown undoes the global state in turn. A test drives the dialog's
// widgets directly, calls applyOk() and then reads the stored record or messages_.
class MatrixDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeIniSetting();
        freeOEMConfig();
        // A fixed device id, set before a test first asks for the settings; TearDown puts it back
        // to empty.
        setCurrentDeviceId(QStringLiteral("1-2-3-4"));
        // The replaced service is kept because the new one captures this fixture: it must be out
        // of use before the fixture is destroyed.
        previous_ = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                // Records the text and answers at once, so a refused check cannot leave the test
                // waiting for an operator.
                messages_ << r.text;
                return PromptButton::Ok;
            }));
    }
    void TearDown() override {
        // Comes first so that no prompt can reach messages_ once the teardown is under way.
        setPromptService(previous_);
        freeIniSetting();
        freeOEMConfig();
        setCurrentDeviceId(QString());
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both calls of
    // freeIniSetting() run while the temporary root is there.
    vx::test::TempDataRoot root_;
    QStringList messages_;
    std::shared_ptr<PromptService> previous_;
};

// Needs no fixture: these rules take plain values and touch neither settings nor prompts.
TEST(MatrixDialogRulesTest, ChecksAndConversions) {
    struct ComCase {
        int kind;
        const char* com;
        const char* ip;
        ComSetProblem problem;
    } comCases[] = {
        {2, "", "", ComSetProblem::EmptyComName},    {2, "/dev/pts/3", "", ComSetProblem::None},
        {3, "", "0.0.0.0", ComSetProblem::BadIp},    {4, "", "10.1.1", ComSetProblem::BadIp},
        {4, "", " 127.0.0.1 ", ComSetProblem::None}, {1, "", "", ComSetProblem::None},
    };
    for (const ComCase& c : comCases)
        EXPECT_EQ(checkComSet(c.kind, QString::fromLatin1(c.com), QString::fromLatin1(c.ip)),
                  c.problem)
            << c.kind << c.com << c.ip;
    // The box decides first: unticked stores 0 whatever the number, ticked stores the number up to
    // a ceiling of 5000, so 8000 becomes 5000 and 300 stays.
    EXPECT_EQ(storedDelay(true, 8000), 5000);
    EXPECT_EQ(storedDelay(false, 300), 0);
    EXPECT_EQ(storedDelay(true, 300), 300);
    // Of six lines three survive: "5=x" has no number on the right, "7" has no equals sign and
    // "-1=2" is negative. Zero is allowed, and " 4 = 9 " is stored without its spaces.
    EXPECT_EQ(
        sceneEditLines({QStringLiteral("3=2"), QStringLiteral("5=x"), QStringLiteral("7"),
                        QStringLiteral("0=0"), QStringLiteral("-1=2"), QStringLiteral(" 4 = 9 ")}),
        (QStringList{QStringLiteral("3=2"), QStringLiteral("0=0"), QStringLiteral("4=9")}));
    // Entries are trimmed and empty ones left out, so the joined text has no stray comma.
    EXPECT_EQ(relationText({QStringLiteral("1=5"), QStringLiteral(" 2=6 "), QString()}),
              QStringLiteral("1=5,2=6"));
    EXPECT_EQ(relationLines(QStringLiteral("1=5,2=6")),
              (QStringList{QStringLiteral("1=5"), QStringLiteral("2=6")}));
}

TEST_F(MatrixDialogsTest, CommunicationDialogStoresOnlyTheChosenLinkKind) {
    MatrixComSet c;
    c.comType = 3;
    c.remoteIP = QStringLiteral("10.0.0.5");
    c.remotePort = 4001;
    c.pass = QStringLiteral("secret");
    MatrixComCfgDialog d(ComType::ctMatrixVga, QStringLiteral("Korvane"), 1, 16, c);
    EXPECT_EQ(d.password()->echoMode(), QLineEdit::NoEcho);
    // isVisibleTo() asks whether the widget would show if the dialog did; isVisible() would be
    // false for every child here, as the dialog is never shown.
    EXPECT_FALSE(d.advancedSettings()->isVisibleTo(&d));
    EXPECT_FALSE(d.loginGroup()->isVisibleTo(&d));
    d.toggleLoginGroup();
    EXPECT_TRUE(d.loginGroup()->isVisibleTo(&d));

    // TCP -> COM keeps the network fields; an empty port name is refused first.
    d.linkButton(2)->setChecked(true);
    d.comName()->setCurrentText(QString());
    EXPECT_FALSE(d.applyOk());
    // An assertion that ends the test, since the next line indexes the first message.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("COM 口为空")));
    d.comName()->setCurrentText(QStringLiteral("/dev/pts/7"));
    // Not a number: the stored rate falls back to 9600, and the dialog still accepts.
    d.baudRate()->setCurrentText(QStringLiteral("fast"));
    d.delayBox()->setChecked(true);
    d.delay()->setValue(8000);
    d.portStart()->setValue(16);
    EXPECT_TRUE(d.applyOk());
    const MatrixComSet& out = d.comSet();
    EXPECT_EQ(out.comType, 2);
    EXPECT_EQ(out.comName, QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(out.comBaund, 9600);
    // The address and port given to the constructor survive although the link is now a serial one,
    // so switching back later loses nothing.
    EXPECT_EQ(out.remoteIP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(out.remotePort, 4001);
    EXPECT_EQ(out.delay, 5000);
    EXPECT_EQ(out.portStart, 16);
    EXPECT_EQ(out.pass, QStringLiteral("secret"));
}

TEST_F(MatrixDialogsTest, CommunicationDialogRefusesBadAddresses) {
    MatrixComCfgDialog d(ComType::ctMatrixVga, QString(), 1, 16, MatrixComSet());
    d.linkButton(4)->setChecked(true);
    d.ipAddress()->setText(QStringLiteral("0.0.0.0"));
    EXPECT_FALSE(d.applyOk());
    // Comparing the whole list also proves that the refusal was told exactly once.
    EXPECT_EQ(messages_, QStringList{QStringLiteral("IP 地址格式不正确！")});
    d.ipAddress()->setText(QStringLiteral("127.0.0.1"));
    d.port()->setValue(5005);
    // With the box off, the 300 entered next must be stored as 0.
    d.delayBox()->setChecked(false);
    d.delay()->setValue(300);
    EXPECT_TRUE(d.applyOk());
    EXPECT_EQ(d.comSet().comType, 4);
    EXPECT_EQ(d.comSet().remotePort, 5005);
    EXPECT_EQ(d.comSet().delay, 0);
}

TEST_F(MatrixDialogsTest, MainDialogKeepsProtocolsWhileTheBoxesAreHidden) {
    IniSetting& s = getIniSetting();
    s.matrix(ComType::ctMatrixVga).factory = QStringLiteral("no-longer-listed");
    s.matrix(ComType::ctMatrixDVI).factory = QStringLiteral("Korvane");
    {
        MatrixCfgDialog d(s);
        // The stored id matches no item, so nothing is selected; OK must not take that for a
        // choice and wipe the id.
        EXPECT_EQ(d.group(ComType::ctMatrixVga)->protocol->currentIndex(), -1);
        EXPECT_FALSE(d.group(ComType::ctMatrixDVI)->protocol->isVisibleTo(&d));
        d.group(ComType::ctMatrixDVI)->protocol->setCurrentIndex(0);  // hidden: not stored
        d.group(ComType::ctMatrixVga)->enabled->setChecked(true);
        d.group(ComType::ctMatrixVga)->inCount->setValue(16);
        EXPECT_TRUE(d.applyOk());
    }
    EXPECT_EQ(s.matrix(ComType::ctMatrixVga).factory, QStringLiteral("no-longer-listed"));
    EXPECT_EQ(s.matrix(ComType::ctMatrixDVI).factory, QStringLiteral("Korvane"));
    EXPECT_TRUE(s.matrix(ComType::ctMatrixVga).valid);
    EXPECT_EQ(s.matrix(ComType::ctMatrixVga).inCount, 16);

    // Shown boxes store their selection; the empty last item keeps the stored id.
    MatrixCfgDialog d(s);
    d.showProtocolBoxes();
    // The position in matrixProtocols() is used as the box's index, so the box must list the
    // protocols in that order.
    const int korvane = matrixProtocols().indexOf(QStringLiteral("Korvane"));
    d.group(ComType::ctMatrixVga)->protocol->setCurrentIndex(korvane);
    QComboBox* dvi = d.group(ComType::ctMatrixDVI)->protocol;
    dvi->setCurrentIndex(dvi->count() - 1);
    EXPECT_TRUE(d.applyOk());
    EXPECT_EQ(s.matrix(ComType::ctMatrixVga).factory, QStringLiteral("Korvane"));
    EXPECT_EQ(s.matrix(ComType::ctMatrixDVI).factory, QStringLiteral("Korvane"));
}

TEST_F(MatrixDialogsTest, MainDialogEditsItsOwnCopyOfTheLink) {
    IniSetting& s = getIniSetting();
    MatrixCfgDialog d(s);
    // Stands in for the communication dialog: it changes the link passed by reference, and
    // returning true accepts the change.
    d.editComSet = [](ComType, const QString&, int, int, MatrixComSet& c) {
        c.comType = 4;
        c.remoteIP = QStringLiteral("127.0.0.9");
        c.remotePort = 6001;
        return true;
    };
    d.editLink(ComType::ctMatrixHDMI);
    // The summary text follows the dialog's pending copy, while the settings still hold the old
    // link.
    EXPECT_EQ(d.group(ComType::ctMatrixHDMI)->linkText->text(),
              QStringLiteral("UDP,127.0.0.9:6001"));
    EXPECT_NE(s.matrix(ComType::ctMatrixHDMI).comSet.remotePort, 6001);  // not before OK
    d.reject();
    EXPECT_NE(s.matrix(ComType::ctMatrixHDMI).comSet.remotePort, 6001);
}

TEST_F(MatrixDialogsTest, FrontDialogSavesRelationsAtOnce) {
    IniSetting& s = getIniSetting();
    s.matrix(ComType::ctMatrixVga2).link = QStringLiteral("1=5,2=6");
    MatrixCfg2Dialog d(s, ComType::ctMatrixVga, ComType::ctMatrixVga2);
    EXPECT_EQ(d.relations()->toPlainText(), QStringLiteral("1=5\n2=6"));
    d.enabled()->setChecked(true);
    // The blank line and the trailing space must not reach the stored text, which becomes
    // "3=7,4=8".
    d.relations()->setPlainText(QStringLiteral("3=7\n\n4=8 "));
    EXPECT_TRUE(d.applyOk());
    EXPECT_EQ(s.matrix(ComType::ctMatrixVga2).link, QStringLiteral("3=7,4=8"));
    // Drops the settings held in memory, so the values read next must come from what OK saved. The
    // setting is fetched again instead of using the earlier reference.
    freeIniSetting();
    EXPECT_EQ(getIniSetting().matrix(ComType::ctMatrixVga2).link, QStringLiteral("3=7,4=8"));
    EXPECT_TRUE(getIniSetting().matrix(ComType::ctMatrixVga2).valid);
}

// The front matrix dialog edits the front kind's record: its caption, group and check box
// name the front kind as the link kinds' display names do, never the main matrix.
TEST_F(MatrixDialogsTest, FrontDialogIsNamedAfterTheFrontKind) {
    const std::pair<ComType, ComType> pairs[] = {
        {ComType::ctMatrixVga, ComType::ctMatrixVga2},
        {ComType::ctMatrixVideo, ComType::ctMatrixVideo2},
        {ComType::ctMatrixDVI, ComType::ctMatrixDVI2},
        {ComType::ctMatrixHDMI, ComType::ctMatrixHDMI2},
        {ComType::ctMatrixSDI, ComType::ctMatrixSDI2},
    };
    for (const auto& [main, front] : pairs) {
        const QString name = comTypeToStr(front);
        SCOPED_TRACE(name.toStdString());
        // If both kinds had the same name, the checks below could not tell a front caption from a
        // main one.
        ASSERT_NE(name, comTypeToStr(main));
        MatrixCfg2Dialog d(getIniSetting(), main, front);
        EXPECT_EQ(d.windowTitle(), name + QStringLiteral("设置"));
        EXPECT_EQ(d.enabled()->text(), name + QStringLiteral("已连接"));
        const QList<QGroupBox*> groups = d.findChildren<QGroupBox*>();
        // One matching group is enough; the dialog may hold others with different titles.
        EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [&](const QGroupBox* g) {
            return g->title() == QString(name + QStringLiteral("配置"));
        }));
    }
}

TEST_F(MatrixDialogsTest, SceneEditorKeepsTheAcceptedLines) {
    MatrixSceneEditDialog d({QStringLiteral("1=2")});
    EXPECT_EQ(d.memo()->toPlainText(), QStringLiteral("1=2"));
    // Lines that are no number pair are dropped without a refusal: applyOk() still succeeds, and
    // "3=2" and "0=0" remain in their order.
    d.memo()->setPlainText(QStringLiteral("3=2\n5=x\n7\n0=0"));
    EXPECT_TRUE(d.applyOk());
    EXPECT_EQ(d.lines(), (QStringList{QStringLiteral("3=2"), QStringLiteral("0=0")}));
}

}  // namespace
