// The preview preference dialog: choosing per row, following rows with "自动跟随", the
// list rewritten only on OK.

#include "codecs/preview/pre_like_cfg_form.h"

#include "testsupport/event_wait.h"
#include "testsupport/offscreen_screen.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace vx::codecs::test {
namespace {

// Exercises the choice between low delay (0) and high fluency (1) that each channel line carries
// after its equals sign. PreLikeChoices is tested alone for the list logic, then PreLikeCfgForm
// through its widgets, where the selected row decides what the radio buttons show and change.
// showPreLikeCfgForm connects the dialog to a caller's list, with a callback that plays the user
// and returns the dialog result. The shared lines include the value x, which reads as high fluency
// and is written back as 1.
const QStringList kFive{"ch1=0", "ch2=1", "ch3=1", "ch4=x", "ch5=0"};

TEST(PreLikeChoices, AutoFollowSetsTheRowsAfterTheChosenOne) {
    struct Case {
        const char* name;
        int row;
        bool low;
        bool follow;
        QStringList expected;
    };
    // Rows count from 0. The x of ch4 comes back as 1 even where its row was not chosen, and also
    // for row 7, which does not exist and changes nothing else.
    const Case cases[] = {
        {"third row, following", 2, true, true, {"ch1=0", "ch2=1", "ch3=0", "ch4=0", "ch5=0"}},
        {"third row alone", 2, true, false, {"ch1=0", "ch2=1", "ch3=0", "ch4=1", "ch5=0"}},
        {"first row to fluency, following",
         0,
         false,
         true,
         {"ch1=1", "ch2=1", "ch3=1", "ch4=1", "ch5=1"}},
        {"no such row", 7, true, true, {"ch1=0", "ch2=1", "ch3=1", "ch4=1", "ch5=0"}},
    };
    for (const Case& c : cases) {
        PreLikeChoices choices(kFive);
        choices.choose(c.row, c.low, c.follow);
        EXPECT_EQ(choices.lines(), c.expected) << c.name;
    }
}

TEST(PreLikeCfgForm, RadioButtonsFollowTheSelection) {
    PreLikeCfgForm form(kFive);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("预览偏好设置"));
    ASSERT_EQ(form.lstSceneList->topLevelItemCount(), 5);
    EXPECT_EQ(form.lstSceneList->topLevelItem(0)->text(1), QStringLiteral("低延时"));
    EXPECT_EQ(form.lstSceneList->topLevelItem(3)->text(1), QStringLiteral("高流畅"));
    // No row is selected yet, so a click would have nothing to apply to.
    EXPECT_FALSE(form.btnLowDelayTime->isEnabled());
    form.lstSceneList->setCurrentItem(form.lstSceneList->topLevelItem(2));
    EXPECT_TRUE(form.btnHighFluency->isEnabled());
    EXPECT_TRUE(form.btnHighFluency->isChecked());
    // The box is ticked before the click, so the click covers row 2 and the rows below it; row 1,
    // above, keeps its text.
    form.chkAuto->setChecked(true);
    form.btnLowDelayTime->click();
    EXPECT_EQ(form.lstSceneList->topLevelItem(4)->text(1), QStringLiteral("低延时"));
    EXPECT_EQ(form.lstSceneList->topLevelItem(1)->text(1), QStringLiteral("高流畅"));
    // Rewriting the texts must not move the selection, or the next click would change another row.
    EXPECT_EQ(form.lstSceneList->currentItem(), form.lstSceneList->topLevelItem(2));
}

TEST(PreLikeCfgForm, OnlyOkRewritesTheList) {
    QStringList lines = kFive;
    // Makes the same edit whatever the result, so a difference in the list can only come from OK
    // or Cancel. The cast relies on showPreLikeCfgForm passing its own PreLikeCfgForm as the
    // QDialog.
    auto pick = [](int result) {
        return [result](QDialog& d) {
            auto& form = static_cast<PreLikeCfgForm&>(d);
            form.lstSceneList->setCurrentItem(form.lstSceneList->topLevelItem(1));
            form.btnLowDelayTime->click();
            return result;
        };
    };
    EXPECT_FALSE(showPreLikeCfgForm(lines, nullptr, pick(QDialog::Rejected)));
    EXPECT_EQ(lines, kFive);
    EXPECT_TRUE(showPreLikeCfgForm(lines, nullptr, pick(QDialog::Accepted)));
    EXPECT_EQ(lines, (QStringList{"ch1=0", "ch2=0", "ch3=1", "ch4=1", "ch5=0"}));
}

// The dialog opened at (0,0), its title bar off the screen: it opens centred over its
// parent's window (or on the screen without one), its frame inside the available area.
TEST(PreLikeCfgForm, OpensCentredOverItsParentInsideTheScreen) {
    if (!vx::test::onOffscreenScreen(QSize(1366, 768)))
        return;
    const struct Case {
        const char* name;
        std::optional<QRect> parent;  // none: no parent
        // False where centring would push the frame off the screen: the parent at (1100, 600)
        // sized 600x400 has its centre near (1400, 800), beyond 1366x768. Those cases check only
        // that the frame stays inside.
        bool centred;                 // over the parent (or the screen)
    } cases[] = {
        {"over a parent", QRect(200, 150, 900, 500), true},
        {"no parent", std::nullopt, true},
        {"parent half off the screen", QRect(1100, 600, 600, 400), false},
        {"parent above the screen", QRect(-300, -200, 400, 250), false},
    };
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        if (c.parent) {
            parent.setGeometry(*c.parent);
            parent.show();
            vx::test::pumpUntil([&] { return parent.isVisible(); }, 1000);
        }
        QStringList lines = kFive;
        QRect frame;
        QRect client;
        showPreLikeCfgForm(lines, c.parent ? &parent : nullptr, [&](QDialog& d) {
            d.show();
            // The condition never holds, so this simply runs the event loop for 50 ms to let the
            // window frame settle before it is measured.
            vx::test::pumpUntil([] { return false; }, 50);
            frame = d.frameGeometry();
            client = d.geometry();
            d.hide();
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_GT(client.top(), frame.top()) << "the title bar is on the screen";
        if (c.centred) {
            const QPoint centre =
                c.parent ? parent.frameGeometry().center() : available.center();
            EXPECT_LE((frame.center() - centre).manhattanLength(), 4)
                << frame.center().x() << "," << frame.center().y();
        }
    }
}

}  // namespace
}  // namespace vx::codecs::test
