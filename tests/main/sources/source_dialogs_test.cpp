/*
 * Drives the source dialogs and the two-picture frame through their public controls, without
 * running a dialog's own event loop. Each test builds plain data, hands it to a widget, clicks or
 * sets controls, then compares both the widget and the data. The input map and the names dialog
 * write their result into the caller's objects on OK. The window list instead works at once,
 * through a close function per window, and drops an entry only when that function returns true.
 * The forms get raw pointers to the channel entries, so the entries are declared before the form.
 */
#include "main/sources/base_map_cfg_form.h"
#include "main/sources/import_names_form.h"
#include "main/sources/input_map_form.h"
#include "main/sources/input_src_sel_form.h"
#include "main/sources/view_imgs_frame.h"

#include "main/channels/channel_data.h"
#include "main/channels/input_pickers.h"
#include "main/support/prompt_recorder.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QSpinBox>
#include <QTreeWidget>

using namespace vx;
using ST = SignalType;

namespace {

// The caller owns the entry and hands the forms only get(), so it has to keep the pointer alive as
// long as the form. Channel and sub-channel are cut to 8 bits, so values must stay within 0 to
// 255.
std::unique_ptr<ChannelData> input(int channel, int sub, ST type, const char* name) {
    auto e = std::make_unique<ChannelData>();
    e->channel = std::uint8_t(channel);
    e->subChannel = std::uint8_t(sub);
    e->signalType = type;
    e->defaultName = QString::fromUtf8(name);
    return e;
}

}  // namespace

TEST(InputMapForm, RowsEditAndApply) {
    vx::test::PromptRecorder prompts;
    auto vga = input(1, 0, ST::VGA, "VGA输入1");
    // inMapDev tells the kind of device: 0 is none, 1 a matrix, 2 a media server. For 2,
    // inMapStrmMediaServer is the index into choices.servers, so index 0 makes the HDMI row read
    // "Main".
    vga->inMapDev = 1;
    vga->inMapPort = 4;
    auto video = input(3, 0, ST::sVideo8, "VIDEO输入1");
    auto hdmi = input(5, 0, ST::HDMI, "HDMI输入1");
    hdmi->inMapDev = 2;
    hdmi->inMapStrmMediaServer = 0;
    InputMapChoices choices;
    choices.enabledMatrices = {ComType::ctMatrixVga};
    choices.servers = {{QStringLiteral("Main"), QStringLiteral("10.0.0.5")}};

    VXInputMapForm form({vga.get(), video.get(), hdmi.get()}, choices);
    QTreeWidget* t = form.lstInput;
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(t->topLevelItem(0)->text(VXInputMapForm::kColInput), QStringLiteral("1"));
    // The sVideo8 input carries its sub-channel in the label even when that is 0; the VGA input
    // shows the channel alone.
    EXPECT_EQ(t->topLevelItem(1)->text(VXInputMapForm::kColInput), QStringLiteral("3.0"));
    EXPECT_EQ(t->topLevelItem(0)->text(VXInputMapForm::kColDevice), QStringLiteral("默认矩阵"));
    EXPECT_EQ(t->topLevelItem(0)->text(VXInputMapForm::kColPort), QStringLiteral("4"));
    EXPECT_EQ(t->topLevelItem(2)->text(VXInputMapForm::kColDevice), QStringLiteral("Main"));

    // The device list follows the row being edited: servers only for VGA and DVI inputs.
    t->setCurrentItem(t->topLevelItem(0));
    EXPECT_TRUE(form.deviceChoices().contains(QStringLiteral("Main")));
    // This row already displays "Main", yet its own list does not offer it: a stored mapping is
    // shown even where it could not be chosen anew.
    t->setCurrentItem(t->topLevelItem(2));
    EXPECT_FALSE(form.deviceChoices().contains(QStringLiteral("Main")));

    // Reset, then edit: a name, a server that is no longer known.
    QTest::mouseClick(form.btnReset, Qt::LeftButton);
    EXPECT_EQ(t->topLevelItem(2)->text(VXInputMapForm::kColDevice), QStringLiteral("无"));
    EXPECT_EQ(t->topLevelItem(2)->text(VXInputMapForm::kColPort), QStringLiteral("0"));
    // The texts are set on the items directly, past the cell editors. OK turns them back into
    // values, so the device has to be spelled exactly as comTypeToStr() gives it.
    t->topLevelItem(0)->setText(VXInputMapForm::kColName, QStringLiteral("Desk"));
    t->topLevelItem(0)->setText(VXInputMapForm::kColDevice, comTypeToStr(ComType::ctMatrixVga));
    t->topLevelItem(0)->setText(VXInputMapForm::kColPort, QStringLiteral("9"));
    t->topLevelItem(1)->setText(VXInputMapForm::kColDevice, QStringLiteral("Old server"));
    QSignalSpy accepted(&form, &QDialog::accepted);
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);

    EXPECT_EQ(vga->getDisplayName(), QStringLiteral("Desk"));
    EXPECT_EQ(vga->inMapDev, 1);
    EXPECT_EQ(vga->inMapMatrix, ComType::ctMatrixVga);
    EXPECT_EQ(vga->inMapPort, 9);
    // "Old server" matches no matrix and no known server. The input ends up without a device, the
    // prompt names the lost server, and the dialog is accepted all the same.
    EXPECT_EQ(video->inMapDev, 0);
    EXPECT_EQ(hdmi->inMapDev, 0);
    EXPECT_EQ(hdmi->inMapPort, 0);
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("I:Old server")});
}

// The port column's editor: a row without a port (0) keeps it when its editor opens and
// closes untouched; a port the operator picks is taken.
TEST(InputMapForm, AnUntouchedPortEditorKeepsARowWithoutPort) {
    auto vga = input(1, 0, ST::VGA, "VGA输入1");
    vga->inMapDev = 1;
    vga->inMapPort = 0;
    auto dvi = input(2, 0, ST::DVI, "DVI输入1");
    dvi->inMapDev = 1;
    dvi->inMapPort = 7;
    InputMapChoices choices;
    choices.enabledMatrices = {ComType::ctMatrixVga};
    VXInputMapForm form({vga.get(), dvi.get()}, choices);
    QTreeWidget* t = form.lstInput;
    QAbstractItemDelegate* delegate = t->itemDelegate();
    struct Case {
        int row;
        std::optional<int> typed;  // nothing: opened and closed untouched
        const char* expected;
    };
    // The cases share one form and build on each other: each row is first opened untouched, while
    // it still has its starting port, and only then given a new one.
    for (const Case c : {Case{0, std::nullopt, "0"}, Case{1, std::nullopt, "7"}, Case{0, 3, "3"},
                         Case{1, 1, "1"}}) {
        SCOPED_TRACE(c.row);
        const QModelIndex index =
            t->model()->index(c.row, VXInputMapForm::kColPort, QModelIndex());
        // The viewport is the editor's parent, but the unique_ptr deletes it first at the end of
        // each round. A deleted child leaves its parent's list, so it is not deleted twice.
        std::unique_ptr<QWidget> editor(delegate->createEditor(t->viewport(), {}, index));
        auto* spin = qobject_cast<QSpinBox*>(editor.get());
        ASSERT_NE(spin, nullptr);
        // Load, edit, commit is the order a view follows for a cell. Without the load the commit
        // would write the spin box's own starting value instead of the row's port.
        delegate->setEditorData(spin, index);
        if (c.typed)
            spin->setValue(*c.typed);
        delegate->setModelData(spin, t->model(), index);
        EXPECT_EQ(t->topLevelItem(c.row)->text(VXInputMapForm::kColPort),
                  QString::fromLatin1(c.expected));
    }
}

TEST(InputSrcSelForm, ClosesTheSelectedWindow) {
    int closed = 0;
    bool refuse = false;
    // Each window has a caption, a number and a close function. An empty caption is replaced by
    // "窗口" and the number, so the second is listed as "窗口 7". The functions capture locals by
    // reference, which therefore have to outlive the form.
    QList<InputSrcWindow> windows{
        {QStringLiteral("DECODER输入1"), 3,
         [&] {
             ++closed;
             return true;
         }},
        {QString(), 7, [&] { return !refuse; }},
    };
    VXInputSrcSelForm form(QStringLiteral("DECODER"), windows);
    EXPECT_TRUE(form.lblInfo->text().contains(QStringLiteral("所有的控制器 DECODER 输入端口")));
    ASSERT_EQ(form.lstWindows->count(), 2);
    EXPECT_EQ(form.lstWindows->item(1)->text(), QStringLiteral("窗口 7"));

    QTest::mouseClick(form.btnClose, Qt::LeftButton);  // nothing selected
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(form.windowCount(), 2);

    form.lstWindows->setCurrentRow(1);
    refuse = true;  // the window stayed open: it stays listed
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    EXPECT_EQ(form.windowCount(), 2);

    form.lstWindows->setCurrentRow(0);
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // The form's windows and the list rows must shrink together, because the selected row decides
    // which close function is called.
    EXPECT_EQ(form.windowCount(), 1);
    EXPECT_EQ(form.lstWindows->count(), 1);
    QSignalSpy accepted(&form, &QDialog::accepted);
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
}

TEST(ImportNamesForm, DefaultsAndOK) {
    QStringList names{QStringLiteral("A"), QStringLiteral("B")};
    {
        // The inner scope ends this form before a second one is opened on the same list. Both the
        // defaults and the typed text stay in the box until OK, so reject() leaves the names as
        // they were.
        VXImportNamesForm form(names, {QStringLiteral("D1"), QStringLiteral("D2")});
        EXPECT_EQ(form.lines(), names);
        QTest::mouseClick(form.btnDefault, Qt::LeftButton);
        EXPECT_EQ(form.mmoList->toPlainText(), QStringLiteral("D1\nD2"));
        form.mmoList->setPlainText(QStringLiteral("X\nY\nZ\n"));
        form.reject();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    VXImportNamesForm form(names, {});
    form.mmoList->setPlainText(QStringLiteral("X\n\nZ\n"));
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    // The empty middle line stays as an empty name, so "Z" keeps position three, while the final
    // line break adds no fourth name. The list may also grow, here from two names to three.
    EXPECT_EQ(names, (QStringList{QStringLiteral("X"), QString(), QStringLiteral("Z")}));
}

TEST(BaseMapCfgForm, ChoicesEditTheRows) {
    const QStringList settings{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                               QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("2"),
                               QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("5")};
    // The first list fills the base map box, so index 1 is "2" and index 2 is "3". Of the three
    // settings groups the one for wall 5 is dropped, which leaves two rows.
    VXBaseMapCfgForm form({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, settings,
                          {QStringLiteral("Hall"), QString(), QString(), QString()});
    ASSERT_EQ(form.lstSceneList->topLevelItemCount(), 2);
    EXPECT_EQ(form.lstSceneList->topLevelItem(0)->text(2), QStringLiteral("开启"));
    EXPECT_EQ(form.lstSceneList->topLevelItem(1)->text(1), QStringLiteral("大屏幕2"));
    EXPECT_FALSE(form.chkShow->isEnabled());
    EXPECT_FALSE(form.cbType->isEnabled());

    QTreeWidgetItem* second = form.lstSceneList->topLevelItem(1);
    // Selecting a row loads its values into the check box and the combo box. Their change signals
    // must not count as edits here, or merely selecting wall 2 would give its base map to every
    // wall.
    form.lstSceneList->setCurrentItem(second);
    EXPECT_TRUE(form.chkShow->isEnabled());
    EXPECT_FALSE(form.chkShow->isChecked());
    EXPECT_EQ(form.cbType->currentText(), QStringLiteral("2"));
    // Filling the controls from the row changed nothing.
    EXPECT_EQ(form.settings(),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("2")}));

    form.chkShow->setChecked(true);
    EXPECT_EQ(second->text(2), QStringLiteral("开启"));
    form.cbType->setCurrentIndex(2);  // base map "3" for every wall
    EXPECT_EQ(form.lstSceneList->topLevelItem(0)->text(3), QStringLiteral("3"));
    EXPECT_EQ(second->text(3), QStringLiteral("3"));
    form.cbType->setCurrentIndex(-1);  // none: only the selected wall
    EXPECT_EQ(second->text(3), QStringLiteral("-1"));
    EXPECT_EQ(form.lstSceneList->topLevelItem(0)->text(3), QStringLiteral("3"));
    EXPECT_EQ(form.settings(),
              (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("2")}));
    form.accept();
}

TEST(ViewImgsFram, KeepsItsProportions) {
    QWidget parent;
    ViewImgsFram frame(&parent);
    frame.LStaticText->setText(
        QStringLiteral("A caption long enough to wrap over several lines "
                       "of the narrow strip above the picture"));
    frame.resize(600, 50);
    parent.show();
    QCoreApplication::sendPostedEvents();
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is asked
    // for again now that the frame is visible.
    frame.resize(600, 50);
    QCoreApplication::sendPostedEvents();
    // The height is a third of the width, whatever height was asked for: 600 gives 200, and 150
    // further down gives 50.
    EXPECT_EQ(frame.height(), 200);
    EXPECT_EQ(frame.LPanel->width(), 300);
    EXPECT_EQ(frame.RPanel->x(), 300);

    frame.fixLeftCaptionHeight();
    EXPECT_LE(frame.LStaticText->height(), 200 / 5);
    frame.resize(150, 10);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame.height(), 50);
    // The caption may take a fifth of the height, 50 / 5 = 10. This time fixLeftCaptionHeight() is
    // not called, so the resize has to apply the limit itself.
    EXPECT_LE(frame.LStaticText->height(), 10);
    EXPECT_EQ(frame.LImage->y(), frame.LStaticText->y() + frame.LStaticText->height());
}

TEST(InputSrcSelForm, FreeInputCandidatesCloseTheirInput) {
    auto entry = input(4, 0, ST::DECODER, "DECODER输入1");
    std::vector<ChannelData*> closed;
    // Both candidates share one entry. The one without a caption takes the entry's name, and
    // closing a window passes its entry to the callback.
    const QList<InputSrcWindow> windows =
        inputSrcWindows({{QStringLiteral("W1"), entry.get()}, {QString(), entry.get()}},
                        [&closed](ChannelData* e) { closed.push_back(e); });
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[1].caption, QStringLiteral("DECODER输入1"));
    EXPECT_TRUE(windows[0].close());
    EXPECT_EQ(closed, std::vector<ChannelData*>{entry.get()});
    // An empty std::function throws when called, so close() has to check for it. Returning false
    // keeps the window listed in the dialog.
    EXPECT_FALSE(inputSrcWindows({{QStringLiteral("W"), entry.get()}}, {})[0].close());
}
